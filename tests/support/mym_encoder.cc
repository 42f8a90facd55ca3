// The test-side MYM encoder: codes as bits, and whole tunes encoded plainly or with random codes.
#include "mym_encoder.h"

#include <algorithm>
#include <cmath>

#include "core/register_streams.h"

namespace tonvert {

// Builds MYM files for tests, from single codes up to whole tunes and deliberately damaged input.
// The put_ functions append codes to a mym_encoder, highest bit first, and mym_file puts the frame
// count in front of the finished bits. A block holds one section per register, in register order,
// and a section must be opened with put_unchanged or put_changed before its codes, because that
// step moves section_register on, from which put_new_value takes its width. The tune encoders
// differ in how they choose codes: plainly, by searching for long copies, or at random while
// tracking what a decoder would hold.
void put_bits(mym_encoder& encoder, unsigned value, unsigned count) {
    while (count > 0) {
        --count;
        // A new zero byte is started only when a bit needs it, so the last byte is never an empty
        // spare. Unused low bits of the last byte stay 0.
        if (encoder.bits_in_last_byte == 8) {
            encoder.bytes.push_back(0);
            encoder.bits_in_last_byte = 0;
        }
        if ((value >> count) & 1) {
            // The first bit lands in 0x80: value 0b101 with count 3 makes a fresh byte 0xA0.
            encoder.bytes.back() |= static_cast<std::uint8_t>(0x80 >> encoder.bits_in_last_byte);
        }
        ++encoder.bits_in_last_byte;
    }
}

void put_unchanged(mym_encoder& encoder) {
    // After the last register this wraps to register 0, which begins the next block.
    encoder.section_register = (encoder.section_register + 1) % register_count;
    put_bits(encoder, 0, 1);
}

void put_changed(mym_encoder& encoder) {
    encoder.section_register = (encoder.section_register + 1) % register_count;
    put_bits(encoder, 1, 1);
}

void put_repeat(mym_encoder& encoder) {
    put_bits(encoder, 0, 1);
}

// The value takes as many bits as its register is wide, so higher bits of `value` are dropped
// without notice.
void put_new_value(mym_encoder& encoder, unsigned value) {
    put_bits(encoder, 0b11, 2);
    put_bits(encoder, value, register_widths[encoder.section_register]);
}

// `offset` counts forward from 128 frames back, and `more` is the number of frames after the
// first. Offset 127 with more = 3 repeats the frame just before over 4 frames; offset 0 with more
// = 127 copies 128 frames from a block back. Both fields must fit in 7 bits.
void put_copy(mym_encoder& encoder, unsigned offset, unsigned more) {
    put_bits(encoder, 0b10, 2);
    put_bits(encoder, offset, 7);
    put_bits(encoder, more, 7);
}

// Fills up to the last register's section. When that section is already the current one, this puts
// nothing.
void put_unchanged_to_block_end(mym_encoder& encoder) {
    while (encoder.section_register != register_count - 1) {
        put_unchanged(encoder);
    }
}

std::vector<std::uint8_t> mym_file(std::size_t frame_count, const mym_encoder& encoder) {
    std::vector<std::uint8_t> file(2 + encoder.bytes.size());
    // The count is stored low byte first in 16 bits, so 300 becomes 0x2C, 0x01, and 65535 is the
    // largest that fits.
    file[0] = static_cast<std::uint8_t>(frame_count & 0xFF);
    file[1] = static_cast<std::uint8_t>(frame_count >> 8);
    std::copy(encoder.bytes.begin(), encoder.bytes.end(), file.begin() + 2);
    return file;
}

// Semitones count from 55 Hz, and the period is the clock over 16 times the frequency, rounded
// down. 0 semitones gives 1773400 / 880, so 2015, and 12 gives 1007.
unsigned tone_period(int semitones) {
    double hertz = 55.0 * std::pow(2.0, semitones / 12.0);
    return static_cast<unsigned>(1773400.0 / (16.0 * hertz));
}

// The high byte goes to the register after `fine`: period 2015, 0x07DF, is stored as 0xDF and then
// 0x07.
void set_period(tune_values& tune, unsigned fine, std::size_t frame, unsigned period) {
    tune[fine][frame] = static_cast<std::uint8_t>(period & 0xFF);
    tune[fine + 1][frame] = static_cast<std::uint8_t>(period >> 8);
}

std::vector<std::uint8_t> encode_mym(const tune_values& tune) {
    std::size_t frame_count = tune.empty() ? 0 : tune[0].size();
    mym_encoder encoder;
    for (std::size_t block_start = 0; block_start < frame_count; block_start += block_length) {
        std::size_t block_end = std::min(block_start + block_length, frame_count);
        for (unsigned r = 0; r < register_count; ++r) {
            const std::vector<std::uint8_t>& values = tune[r];
            // A decoder's value carries over from block to block and starts at 0, so a register
            // that is 0 throughout the first block counts as unchanged.
            std::uint8_t last = block_start == 0 ? 0 : values[block_start - 1];
            bool same_as_before = true;
            for (std::size_t f = block_start; f < block_end; ++f) {
                same_as_before = same_as_before && values[f] == last;
            }
            if (same_as_before) {
                put_unchanged(encoder);
                continue;
            }
            put_changed(encoder);
            std::size_t f = block_start;
            // A changed section must code all frames of its block, also those past the tune's end
            // in the last one.
            while (f < block_start + block_length) {
                // The longest run, up to 128 frames, that equals the previous block's frames.
                std::size_t run = 0;
                // Compares only with the frame exactly one block back, which is offset 0. The run
                // ends with the tune's real frames, so the frames after them are coded as repeats.
                while (block_start > 0 && run < block_length && f + run < block_end &&
                       values[f + run] == values[f + run - block_length]) {
                    ++run;
                }
                // A copy takes 16 bits and a single new value at most 10, so one matching frame is
                // not worth a copy.
                if (run >= 2) {
                    put_copy(encoder, 0, static_cast<unsigned>(run - 1));
                    // The copied frames equal the tune's, so the run's final frame is the value
                    // that a following repeat would hold.
                    last = values[f + run - 1];
                    f += run;
                } else if (f >= block_end || values[f] == last) {
                    put_repeat(encoder);
                    ++f;
                } else {
                    last = values[f];
                    put_new_value(encoder, last);
                    ++f;
                }
            }
        }
    }
    return mym_file(frame_count, encoder);
}

std::vector<std::uint8_t> encode_mym_greedy(const tune_values& tune) {
    std::size_t frame_count = tune.empty() ? 0 : tune[0].size();
    mym_encoder encoder;
    for (std::size_t block_start = 0; block_start < frame_count; block_start += block_length) {
        std::size_t block_end = std::min(block_start + block_length, frame_count);
        for (unsigned r = 0; r < register_count; ++r) {
            const std::vector<std::uint8_t>& values = tune[r];
            std::uint8_t last = block_start == 0 ? 0 : values[block_start - 1];
            // Unlike in encode_mym, a section of the first block is coded in full even when it is
            // all 0.
            if (block_start > 0 &&
                std::all_of(values.begin() + static_cast<std::ptrdiff_t>(block_start),
                            values.begin() + static_cast<std::ptrdiff_t>(block_end),
                            [last](std::uint8_t v) { return v == last; })) {
                put_unchanged(encoder);
                continue;
            }
            put_changed(encoder);
            std::size_t f = block_start;
            while (f < block_start + block_length) {
                // Frames past the tune's end match anything; a copy stays inside the block.
                std::size_t longest = 0;
                std::size_t longest_distance = 1;
                // Tries all distances up to a block, but none that would reach before frame 0. At
                // frame 0 the loop does not run, so the first frame gets no copy.
                for (std::size_t distance = 1; distance <= block_length && distance <= f;
                     ++distance) {
                    std::size_t run = 0;
                    // The run may be longer than the distance, in which case the copy repeats its
                    // own output; comparing within the tune covers this, as the earlier frames of
                    // the run have already matched. The end of the tune is tested first so that
                    // values is not read beyond its size.
                    while (
                        f + run < block_start + block_length &&
                        (f + run >= block_end || values[f + run] == values[f + run - distance])) {
                        ++run;
                    }
                    // Of equally long runs the nearest wins, as only a longer one replaces it.
                    if (run > longest) {
                        longest = run;
                        longest_distance = distance;
                    }
                }
                if (longest >= 2) {
                    // Turns the distance into the offset field: 1 frame back is 127, and 128 back
                    // is 0.
                    put_copy(encoder, static_cast<unsigned>(block_length - longest_distance),
                             static_cast<unsigned>(longest - 1));
                    f += longest;
                } else if (f >= block_end || (f > 0 && values[f] == last)) {
                    put_repeat(encoder);
                    ++f;
                } else {
                    last = values[f];
                    put_new_value(encoder, last);
                    ++f;
                }
            }
        }
    }
    return mym_file(frame_count, encoder);
}

namespace {

constexpr unsigned copy_offset_count = 128;  // a copy's offset field holds 0 to 127

// Gives 0 and the register's largest value a chance of at least 1 in 8 each, so the ends of the
// range turn up often. A 4-bit register has top = 15.
std::uint8_t random_value(unsigned r, std::mt19937& random) {
    unsigned top = (1u << register_widths[r]) - 1;
    switch (random() % 8) {
    case 0: return 0;
    case 1: return static_cast<std::uint8_t>(top);
    default: return static_cast<std::uint8_t>(random() % (top + 1));
    }
}

// What the decoder holds for one register while the codes are put: its whole array, as long as
// the decoder's, and the register's last value.
struct decoded_register {
    // One block longer than the tune, which leaves room for the last block's spare frames and for
    // copies that run on past a block.
    std::vector<std::uint8_t> values;
    std::uint8_t last_value = 0;
};

// How many frames, up to a block, a copy from `from` into `to` may run and still give the tune's
// values in all frames before `must_match_end`. A copy repeats the d = to - from frames before
// `to`, so frame to + k gets the value of frame from + k % d.
std::size_t longest_copy(const decoded_register& decoded, const std::vector<std::uint8_t>& values,
                         std::size_t from, std::size_t to, std::size_t must_match_end) {
    std::size_t distance = to - from;
    for (std::size_t k = 0; k < block_length && to + k < must_match_end; ++k) {
        // The remainder keeps the read below `to`, since later frames are not filled in yet: with
        // a distance of 2, frames to + 0, 1, 2, 3 come from from + 0, 1, 0, 1.
        if (decoded.values[from + k % distance] != values[to + k]) {
            return k;
        }
    }
    // Nothing beyond must_match_end limits the copy, so it may run a full block. In a block ending
    // at 128, a copy that fits from frame 100 on may cover frames 100 to 227; the next block's
    // section then codes its own frames again.
    return block_length;
}

// Puts a copy into `to` from one of a few distances worth trying, if one of them fits, and returns
// how many frames it covers; 0 when none fits.
std::size_t put_random_copy(mym_encoder& encoder, decoded_register& decoded,
                            const std::vector<std::uint8_t>& values, std::size_t block_start,
                            std::size_t to, std::size_t must_match_end, std::mt19937& random,
                            code_counts& counts) {
    // An offset o copies from 128 - o frames back; the copy must not reach before frame 0.
    std::size_t lowest = to < block_length ? block_length - to : 0;
    // True only at frame 0, which has nothing before it. It also keeps the remainder below from
    // dividing by 0.
    if (lowest >= copy_offset_count) {
        return 0;
    }
    // The same frame a block back, one frame back, a few frames back, anywhere.
    std::size_t offsets[] = {0, copy_offset_count - 1, copy_offset_count - 2 - random() % 15,
                             lowest + random() % (copy_offset_count - lowest)};
    // The first offset that fits is used, so the shuffle decides between them. The standard does
    // not fix how std::shuffle draws, so one seed may give different files with different
    // libraries.
    std::shuffle(std::begin(offsets), std::end(offsets), random);
    for (std::size_t offset : offsets) {
        if (offset < lowest) {
            continue;
        }
        // `offset` is at least `lowest`, so this cannot fall below 0: at frame 5 the lowest offset
        // is 123, which gives frame 0.
        std::size_t from = to + offset - block_length;
        std::size_t longest = longest_copy(decoded, values, from, to, must_match_end);
        if (longest == 0) {
            continue;
        }
        // Half the copies run as far as they can, which favours spilling ones, and the others stop
        // at a random length.
        std::size_t run = random() % 2 ? longest : 1 + random() % longest;
        put_copy(encoder, static_cast<unsigned>(offset), static_cast<unsigned>(run - 1));

        // A copy may run past the end of the array and is cut there. `to` always lies inside the
        // array, so at least one frame is kept.
        std::size_t kept = std::min(run, decoded.values.size() - to);
        // Must go upwards one frame at a time, because an overlapping copy reads frames that this
        // loop has just written.
        for (std::size_t k = 0; k < kept; ++k) {
            decoded.values[to + k] = decoded.values[from + k];
        }
        // Includes spilled frames: the next section of this register starts from this value, not
        // from the tune's previous frame.
        decoded.last_value = decoded.values[to + kept - 1];
        counts.copies_from_previous_block += from < block_start;
        counts.overlapping_copies += to - from < run;
        counts.spilling_copies += to + run > block_start + block_length;
        counts.copies_cut_at_the_end += kept < run;
        return run;
    }
    return 0;
}

}  // namespace

tune_values random_tune(std::size_t frame_count, std::mt19937& random) {
    tune_values tune(register_count, std::vector<std::uint8_t>(frame_count));
    for (unsigned r = 0; r < register_count; ++r) {
        std::vector<std::uint8_t>& values = tune[r];
        for (std::size_t block_start = 0; block_start < frame_count; block_start += block_length) {
            std::size_t block_end = std::min(block_start + block_length, frame_count);
            std::uint8_t pattern[16];
            for (std::uint8_t& value : pattern) value = random_value(r, random);
            std::size_t period = 1 + random() % std::size(pattern);
            // Each register picks a new style for each block: hold, hold with rare changes, a
            // short loop, the previous block with rare changes, or noise. They give the encoders
            // material for unchanged sections, repeats, near copies, copies from a block back and
            // new values.
            std::uint_fast32_t style = random() % 5;
            for (std::size_t f = block_start; f < block_end; ++f) {
                std::uint8_t previous = f > 0 ? values[f - 1] : 0;
                switch (style) {
                case 0: values[f] = previous; break;
                case 1: values[f] = random() % 8 ? previous : random_value(r, random); break;
                case 2: values[f] = pattern[(f - block_start) % period]; break;
                case 3:
                    // The first block has none before it, so this style gives random values there.
                    values[f] = block_start > 0 && random() % 16 ? values[f - block_length]
                                                                 : random_value(r, random);
                    break;
                default: values[f] = random_value(r, random); break;
                }
            }
        }
    }
    return tune;
}

std::vector<std::uint8_t> encode_mym_randomly(const tune_values& tune, std::mt19937& random,
                                              code_counts& counts) {
    std::size_t frame_count = tune.empty() ? 0 : tune[0].size();
    std::vector<decoded_register> decoded(
        register_count, {std::vector<std::uint8_t>(frame_count + block_length), 0});
    mym_encoder encoder;
    for (std::size_t block_start = 0; block_start < frame_count; block_start += block_length) {
        // Frames from here on, in the last block, lie past the tune's end and may take any value.
        std::size_t must_match_end = std::min(block_start + block_length, frame_count);
        for (unsigned r = 0; r < register_count; ++r) {
            decoded_register& d = decoded[r];
            const std::vector<std::uint8_t>& values = tune[r];
            // Compares with the tracked decoder value rather than the tune's previous frame, since
            // a copy that spilled over may have left another value behind.
            bool holds_still =
                std::all_of(values.begin() + static_cast<std::ptrdiff_t>(block_start),
                            values.begin() + static_cast<std::ptrdiff_t>(must_match_end),
                            [&](std::uint8_t v) { return v == d.last_value; });
            // One section in four that could be unchanged is coded frame by frame all the same, so
            // that both forms occur.
            if (holds_still && random() % 4 != 0) {
                put_unchanged(encoder);
                std::fill_n(d.values.begin() + static_cast<std::ptrdiff_t>(block_start),
                            block_length, d.last_value);
                ++counts.unchanged_sections;
                continue;
            }
            put_changed(encoder);
            std::size_t j = 0;
            // A spilling copy may take j beyond the block, which ends the section.
            while (j < block_length) {
                std::size_t to = block_start + j;
                bool any_value = to >= must_match_end;
                std::uint_fast32_t choice = random() % 3;
                std::size_t run = choice == 0 ? put_random_copy(encoder, d, values, block_start, to,
                                                                must_match_end, random, counts)
                                              : 0;
                if (run > 0) {
                    j += run;
                    continue;
                }
                // Choice 2 forces a new value even where a repeat would do, and choice 0 comes
                // here when no copy fitted. Frames past the tune's end accept anything, so they
                // get a repeat or a random value.
                if (choice != 2 && (any_value || values[to] == d.last_value)) {
                    put_repeat(encoder);
                    ++counts.repeats;
                } else {
                    d.last_value = any_value ? random_value(r, random) : values[to];
                    put_new_value(encoder, d.last_value);
                    ++counts.new_values;
                }
                d.values[to] = d.last_value;
                ++j;
            }
        }
    }
    return mym_file(frame_count, encoder);
}

std::vector<std::uint8_t> random_file(std::size_t frame_count, unsigned seed) {
    std::mt19937 random(seed);
    code_counts counts;
    // One generator makes the tune first and then picks its codes, so both follow from the seed.
    return encode_mym_randomly(random_tune(frame_count, random), random, counts);
}

std::vector<std::uint8_t> copy_before_frame_0(std::size_t frame_count) {
    mym_encoder e;
    put_changed(e);
    // The first code of the file copies from 128 frames back while still at frame 0, so its source
    // lies wholly before the tune.
    put_copy(e, 0, 127);
    for (std::size_t block_start = 0; block_start < frame_count; block_start += block_length) {
        put_unchanged_to_block_end(e);
    }
    return mym_file(frame_count, e);
}

std::vector<std::uint8_t> random_mym_input(std::mt19937& random, std::size_t frame_count) {
    std::vector<std::uint8_t> file;
    // One input in four is raw random bytes; the others are a proper encoding that is then cut
    // short or has bits flipped.
    switch (random() % 4) {
    case 0: {
        file.resize(2 + random() % (frame_count * 12 + 1));
        unsigned bias = random() % 4;
        for (std::uint8_t& byte : file) {
            byte = static_cast<std::uint8_t>(random());
            // Each extra OR makes 1 bits likelier, from 1/2 with none to 15/16 with three. More 1
            // bits mean more changed sections and more new values.
            for (unsigned k = 0; k < bias; ++k) byte |= static_cast<std::uint8_t>(random());
        }
        // Overwrites the random header so that the file still declares the frame count asked for.
        file[0] = static_cast<std::uint8_t>(frame_count & 0xFF);
        file[1] = static_cast<std::uint8_t>(frame_count >> 8);
        return file;
    }
    default: {
        code_counts counts;
        file = encode_mym_randomly(random_tune(frame_count, random), random, counts);
        if (random() % 2 == 0) {
            // Keeps the two header bytes and from none to all of the bytes after them.
            file.resize(2 + random() % (file.size() - 1));
        } else {
            // Flips up to three bits after the header. The size test avoids a remainder by 0 when
            // there is nothing there, and a bit hit twice returns to what it was.
            for (int k = 0; k < 3 && file.size() > 2; ++k) {
                file[2 + random() % (file.size() - 2)] ^=
                    static_cast<std::uint8_t>(1u << (random() % 8));
            }
        }
        return file;
    }
    }
}

}  // namespace tonvert
