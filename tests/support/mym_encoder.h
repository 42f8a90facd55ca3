// The test-side MYM encoder: MYM files written code by code, and tunes encoded whole or at random.
#pragma once

#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

#include "core/registers.h"

namespace tonvert {

// Writes MYM bit streams code by code, so that test fixtures are spelled as what they mean:
// put_changed(e); put_new_value(e, 0x5A); put_repeat(e); put_copy(e, 127, 125);
// Sections come in register order, R0 first, 14 to a block; a value is written as wide as the
// register of the section it is in.
struct mym_encoder {
    std::vector<std::uint8_t> bytes;
    unsigned bits_in_last_byte = 8;
    unsigned section_register = register_count - 1;
};

void put_bits(mym_encoder& encoder, unsigned value, unsigned count);
void put_unchanged(mym_encoder& encoder);
void put_changed(mym_encoder& encoder);
void put_repeat(mym_encoder& encoder);
void put_new_value(mym_encoder& encoder, unsigned value);
void put_copy(mym_encoder& encoder, unsigned offset, unsigned more);

// Puts unchanged sections for the registers left in the current block.
void put_unchanged_to_block_end(mym_encoder& encoder);

// The largest frame count a tune can have: the file stores the count in 16 bits.
inline constexpr std::size_t max_frame_count = 0xFFFF;

// The whole file: the frame count, low byte first, then the bit stream, its last byte padded with
// 0 bits.
std::vector<std::uint8_t> mym_file(std::size_t frame_count, const mym_encoder& encoder);

// A tune as plain values: tune[r][f] is register r in frame f; all 14 have the same length.
using tune_values = std::vector<std::vector<std::uint8_t>>;

// The tone period, at a 1.7734 MHz clock, of the note `semitones` above the A at 55 Hz.
unsigned tone_period(int semitones);

// Puts `period` into the fine register `fine` and the coarse register after it.
void set_period(tune_values& tune, unsigned fine, std::size_t frame, unsigned period);

// Encodes a tune compactly: unchanged sections, copies of the previous block, repeats and new
// values. The last block is filled up with repeats.
std::vector<std::uint8_t> encode_mym(const tune_values& tune);

// Encodes a tune as quick packers do, portably: a section unchanged where it can be (never in
// block 0), else at each frame the longest copy there is, of 2 frames or more, from any distance
// that stays inside the tune's blocks, else a repeat, else a new value. The frames after the
// tune's end are covered as the first frame after it is.
std::vector<std::uint8_t> encode_mym_greedy(const tune_values& tune);

// A tune of frame_count frames drawn at random, every register over its full width. In each block
// each register holds still, changes now and then, plays a short pattern over and over, follows
// the previous block with a few frames changed, or takes a new value every frame; 0 and the top
// value are drawn often, so R13 is 0xFF in some frames.
tune_values random_tune(std::size_t frame_count, std::mt19937& random);

// How many codes of each kind encode_mym_randomly drew, so that a test can tell it met them all.
struct code_counts {
    std::size_t unchanged_sections = 0;
    std::size_t repeats = 0;
    std::size_t new_values = 0;
    std::size_t copies_from_previous_block = 0;
    std::size_t overlapping_copies = 0;     // copies from fewer frames back than they run
    std::size_t spilling_copies = 0;        // copies that run past their block's end
    std::size_t copies_cut_at_the_end = 0;  // copies in the last block that run past the arrays
};

// Encodes a tune with codes drawn at random among those that decode to it: unchanged sections,
// repeats, new values and copies from any distance and of any length that fits, those that run on
// into the next block's room included. The frames after the tune's end, up to the end of its last
// block, are given whatever the drawn codes give them.
std::vector<std::uint8_t> encode_mym_randomly(const tune_values& tune, std::mt19937& random,
                                              code_counts& counts);

// The file of a random_tune of frame_count frames, encoded by encode_mym_randomly, both drawing
// from one generator seeded with `seed`, so that the same arguments give the same file again.
std::vector<std::uint8_t> random_file(std::size_t frame_count, unsigned seed);

// A corrupt tune of `frame_count` frames, at least 1: its first code copies R0's values from before
// frame 0, the one way a MYM stream can be corrupt, and the rest of its blocks' sections are
// unchanged.
std::vector<std::uint8_t> copy_before_frame_0(std::size_t frame_count = 1);

// Input for a decoder to fail on, if it can: random bytes, often biased towards 1 bits so that
// long runs of new values and copies occur, or a random encoding of a random tune, cut short or
// with a few bits flipped. The header says frame_count frames.
std::vector<std::uint8_t> random_mym_input(std::mt19937& random, std::size_t frame_count);

}  // namespace tonvert
