// The block decoder that the streaming decoder and decode_mym share, each for its own layout of
// the frames: this folder's own, never installed. A template, so that each decoder's object file
// holds only its own layout's code.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

#include "core/byte_streams.h"
#include "core/registers.h"
#include "core/status.h"
#include "mym/bit_reader.h"
#include "mym/block_decoder.h"

namespace tonvert {

inline constexpr unsigned copy_field_width = 7;

// The longest code, a copy: its two code bits and two 7-bit fields.
inline constexpr unsigned copy_code_length = 2 + 2 * copy_field_width;

// With the next code in the top bits of the cursor: from `new_value_code` on it is a new value
// (1 1), below `copy_code` a repeat (0), in between a copy (1 0).
inline constexpr bit_word new_value_code = bit_word{0b11} << (word_bits - 2);
inline constexpr bit_word copy_code = bit_word{0b10} << (word_bits - 2);

// How many codes one top-up surely holds: new values or repeats, of at most 10 bits each, with room
// left for a last code of any kind.
inline constexpr std::size_t codes_per_top_up =
    (bits_after_top_up - copy_code_length) / (2 + 8) + 1;

// A run of new values, which is what a register that changes in every frame is made of: as many
// new values of a register `width` bits wide as one top-up surely holds, recognised by one test of
// their code bits and stored without a branch.
constexpr std::size_t new_value_run_length(unsigned width) {
    return bits_after_top_up / (2 + width);
}

// The code bits 1 1 of each of the run's new values.
constexpr bit_word new_value_run_code_bits(unsigned width) {
    bit_word bits = 0;
    for (std::size_t k = 0; k < new_value_run_length(width); ++k) {
        bits |= new_value_code >> (k * (2 + width));
    }
    return bits;
}

// Makes sure that the whole of the next code is the stream's own bits, for the reader's cursor
// loaded short, in a section of a register `width` bits wide: its first bit tells a repeat, its
// second a new value from a copy, and only the bits of the code found are waited for. The reader's
// cursor rather than the decoder's copy, which thus stays in registers.
[[gnu::noinline]] inline void read_whole_code(bit_reader& reader, unsigned width) {
    for (;;) {
        bit_cursor cursor = cursor_of(reader);
        unsigned unread = stream_bits_unread(reader, cursor);
        unsigned needed = 1;
        if (unread >= 1 && cursor.bits >= copy_code) {
            needed = unread < 2 ? 2 : cursor.bits >= new_value_code ? 2 + width : copy_code_length;
        }
        if (needed <= unread) return;
        read_more_bits(reader);
    }
}

// Copies `run` frames from 128 - offset frames back into the column from the block's frame j on,
// and returns the value the copy leaves as the register's last value. Returns -1, copying nothing,
// when the copy reaches back before the tune's first frame. Kept out of line: copies are rare next
// to the other codes, and inlined the copy would crowd them out of the registers. The last value
// comes back as the result rather than through a reference, which would keep the decoder's copy of
// it in memory rather than in a register.
//
// The column is laid out one of two ways. Its frames `stride` bytes apart (stride 14), it is the
// stream's block, where a frame's 14 values lie side by side so that a frame is given in one copy,
// and the previous block's frame j lies where the block's frame j goes, until the section writes
// over it. One byte apart (stride 1), it is the register's array of the whole tune, the previous
// block's frames lying just before the block's.
template <std::size_t stride>
[[gnu::noinline]] int copy_frames(std::uint8_t* column, bool first_block, std::size_t j,
                                  std::size_t offset, std::size_t run) {
    if (first_block && j + offset < block_length) {
        return -1;
    }
    // Byte by byte from the front: a copy from fewer frames back than its run repeats them. Frames
    // past the block's end are not stored, since the next block's section rewrites them.
    std::size_t distance = block_length - offset;
    std::size_t kept = run < block_length - j ? run : block_length - j;
    std::uint8_t* to = column + j * stride;
    if constexpr (stride == 1) {
        // In the array the frame copied lies `distance` bytes back, whichever block holds it.
        for (const std::uint8_t* end = to + kept; to != end; ++to) {
            *to = *(to - distance);
        }
    } else if (offset != 0) {
        // In the ring, the frames that lie in the previous block are still there from frame j on,
        // which the copy has not yet written over. From the ring's frame (j + offset) mod 128 on,
        // one of the previous block's or one of the block's own, until the ring wraps to its
        // frame 0, which it does at most once. A copy from 128 frames back, the commonest in tunes
        // that repeat whole blocks, takes every frame from the place it goes to, where the ring
        // holds it already.
        std::size_t from = (j + offset) % block_length;
        std::size_t before_wrap = block_length - from < kept ? block_length - from : kept;
        for (const std::uint8_t* source : {column + from * stride, column}) {
            for (const std::uint8_t* end = to + before_wrap * stride; to != end;
                 to += stride, source += stride) {
                *to = *source;
            }
            before_wrap = kept - before_wrap;
        }
    }
    // Each frame past the block's end would hold the frame `distance` before it; stepping back so
    // far as to come inside the block finds the value the copy's last frame would hold. Step by
    // step rather than by a division, which a machine without a divide instruction makes a call.
    std::size_t last = j + run - 1;
    while (last >= block_length) {
        last -= distance;
    }
    return column[last * stride];
}

// One register's section of a block while it is decoded. The functions below take it with their
// own copy of the reader's cursor beside it, both of which the compiler holds in registers: it
// could not hold the reader's fields there, since a store into `column` might change them, and
// it holds the cursor less well as a member of this record.
struct section_state {
    std::uint8_t* column;  // frame j of the block is at column[j * stride]
    bool first_block;
    unsigned width;     // how many bits the register's values have
    std::uint8_t last;  // the register's last value
    std::size_t j;      // the next frame to decode
    // The codes in bulk go on while j is at most bulk_end: codes_per_top_up frames short of the
    // block's end, or short of share_end, the last frame of a share, which each copy brings
    // copy_work frames nearer.
    std::ptrdiff_t bulk_end;
    std::ptrdiff_t share_end;
    std::ptrdiff_t copy_work;  // copy_work for a share, 0 for a whole block
    bool in_tune = true;       // false once a copy reached back before the tune's first frame
};

// Where the code is optimised for speed, each register's width has a section decoder of its own,
// the functions below taking the width as their template's `width`, so that the shifts and masks of
// a new value are constants. Optimised for size, as for a microcontroller, one decoder serves every
// width, its `width` being 0 and the section's width a number, in far less code. (The sanitize
// preset builds so, to test it.)
#if defined(__OPTIMIZE_SIZE__)
inline constexpr bool one_decoder_for_all_widths = true;
#else
inline constexpr bool one_decoder_for_all_widths = false;
#endif

// Whether blocks decoded whole have section decoders of their own, which hold the end of their
// codes in bulk as a constant rather than in a register, as those that decode in shares must:
// where the code is optimised for speed, but not for WebAssembly, whose module is downloaded and
// so kept small.
#if defined(__wasm__)
inline constexpr bool whole_block_decoders_apart = false;
#else
inline constexpr bool whole_block_decoders_apart = !one_decoder_for_all_widths;
#endif

// The register's width: the template's, or the section's in the decoder for every width.
template <unsigned width>
[[gnu::always_inline]] inline unsigned width_of(const section_state& section) {
    return width != 0 ? width : section.width;
}

// Where the codes in bulk end: section.bulk_end for a section decoded in shares, and a constant,
// which takes no register, for one decoded whole by the decoders apart.
template <bool in_shares>
[[gnu::always_inline]] inline std::ptrdiff_t bulk_end_of(const section_state& section) {
    if constexpr (in_shares) {
        return section.bulk_end;
    } else {
        return block_length - codes_per_top_up;
    }
}

// Decodes the code at the front of the cursor into frame j of the block on. Returns true for a
// repeat or a new value, which cover one frame, and false for a copy.
template <unsigned width, std::size_t stride, bool in_shares>
[[gnu::always_inline]] inline bool decode_code(bit_cursor& cursor, section_state& section) {
    const unsigned value_width = width_of<width>(section);
    bit_word& bits = cursor.bits;
    if (bits >= new_value_code) {
        // Rotated, the code's bits come to the bottom; what lies beyond the unread bits is never
        // looked at.
        bits = bits << (2 + value_width) | bits >> (word_bits - 2 - value_width);
        section.last = static_cast<std::uint8_t>(bits & ((1u << value_width) - 1));
        section.column[section.j++ * stride] = section.last;
        cursor.used += 2 + value_width;
        return true;
    }
    if (bits < copy_code) {
        section.column[section.j++ * stride] = section.last;
        bits <<= 1;
        cursor.used += 1;
        return true;
    }
    std::size_t offset = (bits >> (word_bits - 2 - copy_field_width)) & 0x7F;
    std::size_t run = ((bits >> (word_bits - 2 - 2 * copy_field_width)) & 0x7F) + 1;
    bits <<= copy_code_length;
    cursor.used += copy_code_length;
    int copied_last =
        copy_frames<stride>(section.column, section.first_block, section.j, offset, run);
    section.in_tune = copied_last >= 0;
    section.last = section.in_tune ? static_cast<std::uint8_t>(copied_last) : section.last;
    section.j += run;
    if constexpr (in_shares) {
        section.share_end -= section.copy_work;
        section.bulk_end =
            section.bulk_end < section.share_end ? section.bulk_end : section.share_end;
    }
    return false;
}

// Decodes the new_value_run at the front of the cursor, where there is one and the block has room
// for it, and returns whether there was.
template <unsigned width, std::size_t stride>
[[gnu::always_inline]] inline bool decode_new_value_run(bit_cursor& cursor,
                                                        section_state& section) {
    constexpr std::size_t length = new_value_run_length(width);
    constexpr bit_word code_bits = new_value_run_code_bits(width);
    bit_word& bits = cursor.bits;
    if (section.j > block_length - length || (bits | ~code_bits) != ~bit_word{0}) {
        return false;
    }
    for (std::size_t k = 0; k < length; ++k) {
        bits = std::rotl(bits, 2 + width);
        section.last = static_cast<std::uint8_t>(bits & ((1u << width) - 1));
        section.column[(section.j + k) * stride] = section.last;
    }
    cursor.used += length * (2 + width);
    section.j += length;
    return true;
}

// Decodes the section, top-up after top-up, a run of new values or up to codes_per_top_up codes
// from each, while it is short of its last codes_per_top_up frames and of its share's end. Returns
// false when a top-up was short, true when the section ended, failed, came near its end or to its
// share's end. The section must be in the tune: only a copy takes it out, which ends the codes of a
// top-up.
template <unsigned width, std::size_t stride, bool in_shares>
[[gnu::always_inline]] inline bool decode_codes_in_bulk(bit_reader& reader, bit_cursor& cursor,
                                                        section_state& section) {
    while (static_cast<std::ptrdiff_t>(section.j) <= bulk_end_of<in_shares>(section)) {
        if (!top_up_bits(reader, cursor)) {
            return false;
        }
        // Runs of new values need the width as a constant: the decoder for every width has none.
        if constexpr (width != 0) {
            if (decode_new_value_run<width, stride>(cursor, section)) {
                continue;
            }
        }
        for (std::size_t k = 0;
             k < codes_per_top_up && decode_code<width, stride, in_shares>(cursor, section); ++k) {
        }
        if (!section.in_tune) {
            break;
        }
    }
    return true;
}

// Decodes the section's last codes, near its end, one code to a top-up: the section ends with the
// code that covers its last frame. Returns false when a top-up was short, true otherwise.
template <unsigned width, std::size_t stride, bool in_shares>
[[gnu::always_inline]] inline bool decode_last_codes(bit_reader& reader, bit_cursor& cursor,
                                                     section_state& section) {
    while (section.in_tune && section.j < block_length) {
        if (!top_up_bits(reader, cursor)) {
            return false;
        }
        decode_code<width, stride, in_shares>(cursor, section);
    }
    return true;
}

// Decodes code by code, reading no more than each needs, after the source has given too few bytes
// to load the cursor in full, and may give no more for a while, as a pipe does: until the cursor is
// loaded in full again, the section ends or its share does.
template <unsigned width, std::size_t stride, bool in_shares>
[[gnu::always_inline]] inline void decode_codes_of_short_load(bit_reader& reader,
                                                              bit_cursor& cursor,
                                                              section_state& section) {
    do {
        keep_cursor(reader, cursor);
        read_whole_code(reader, width_of<width>(section));
        cursor = cursor_of(reader);
        decode_code<width, stride, in_shares>(cursor, section);
    } while (section.in_tune && section.j < block_length &&
             static_cast<std::ptrdiff_t>(section.j) <= bulk_end_of<in_shares>(section) &&
             reader.end - cursor.next < std::ptrdiff_t{word_bytes});
}

// How a section's decoding ended: with the section, when a copy reached back before the tune's
// first frame, which only a copy in the first block can, or at the end of its share, the section
// going on at decoder.frame.
enum class section_end : std::uint8_t { done, out_of_tune, paused };

// How many frames of a share a copy takes besides those it covers: a copy's code costs about as
// much as that many repeats or new values.
inline constexpr std::size_t copy_work = 3;

// A share that takes a whole block, whatever its codes.
inline constexpr std::size_t whole_block = std::size_t(-1);

// Decodes the section of the decoder's register decoder.section, `register_width` bits wide, from
// its frame decoder.frame on, into its column of the block, whose frames lie `stride` bytes apart
// (copy_frames says where the previous block's are), and takes from `share`, at least 1, the work
// it does: frames, each of which takes at most one code, and copy_work more for each copy; a
// section that keeps its last value, a single bit, takes 128. The section stops once its share is
// spent, past it by at most the codes of one top-up.
template <unsigned width, std::size_t stride, bool in_shares>
section_end decode_section(block_decoder& decoder, std::uint8_t* column, unsigned register_width,
                           std::size_t& share) {
    static_assert(in_shares || whole_block_decoders_apart);
    bit_reader& reader = decoder.reader;
    std::uint8_t& last_value = decoder.last_value[decoder.section];
    std::size_t j = decoder.frame;
    if (j == 0 && read_bits(reader, 1) == 0) {
        if constexpr (stride == 1) {
            std::memset(column, last_value, block_length);
        } else {
#pragma GCC unroll 16
            for (std::size_t k = 0; k < block_length; ++k) {
                column[k * stride] = last_value;
            }
        }
        if (share != whole_block) {
            share -= share < block_length ? share : block_length;
        }
        return section_end::done;
    }
    constexpr std::size_t near_end = block_length - codes_per_top_up;
    bool whole = !in_shares || share == whole_block;
    // Past the block's end by far for a whole block.
    auto share_end = static_cast<std::ptrdiff_t>(whole ? 2 * block_length : j + share - 1);
    auto bulk_end = static_cast<std::ptrdiff_t>(near_end) < share_end
                        ? static_cast<std::ptrdiff_t>(near_end)
                        : share_end;
    bit_cursor cursor = cursor_of(reader);
    section_state section{
        column,    decoder.blocks_decoded == 0,          register_width, last_value, j, bulk_end,
        share_end, whole ? 0 : std::ptrdiff_t{copy_work}};
    // A top-up that comes short leaves code after code to be read as it comes, until the cursor is
    // loaded in full again or the section ends, in the tune or out of it, or its share does.
    for (;;) {
        bool whole_loads = decode_codes_in_bulk<width, stride, in_shares>(reader, cursor, section);
        if (!section.in_tune) {
            break;
        }
        if (whole_loads) {
            if (section.j <= near_end ||
                decode_last_codes<width, stride, in_shares>(reader, cursor, section)) {
                break;  // the share spent short of the section's last codes, or the section done
            }
        }
        decode_codes_of_short_load<width, stride, in_shares>(reader, cursor, section);
        if (!section.in_tune || section.j >= block_length ||
            (static_cast<std::ptrdiff_t>(section.j) > bulk_end_of<in_shares>(section) &&
             section.j <= near_end)) {
            break;
        }
    }
    keep_cursor(reader, cursor);
    last_value = section.last;
    if (!whole) {
        std::size_t work = (section.j < block_length ? section.j : block_length) - j +
                           static_cast<std::size_t>(share_end - section.share_end);
        share -= share < work ? share : work;
    }
    if (!section.in_tune) {
        return section_end::out_of_tune;
    }
    if (section.j < block_length) {
        decoder.frame = static_cast<std::uint8_t>(section.j);
        return section_end::paused;
    }
    decoder.frame = 0;
    return section_end::done;
}

using section_decoder = section_end (*)(block_decoder& decoder, std::uint8_t* column,
                                        unsigned register_width, std::size_t& share);

template <std::size_t stride, bool in_shares, std::size_t... r>
constexpr std::array<section_decoder, register_count> decoders_for(
    std::index_sequence<r...> /*registers*/) {
    return {&decode_section<(one_decoder_for_all_widths ? 0 : register_widths[r]), stride,
                            in_shares>...};
}

// The two layouts of a block's frames that copy_frames describes. A stream's block, frame j's 14
// values at block[14 * j] on, written over the previous block's.
struct interleaved_frames {
    static constexpr std::size_t stride = register_count;
    std::uint8_t* block;
    std::uint8_t* column(unsigned r) const { return block + r; }
};

// The registers' arrays of the whole tune, register r's frames of the block from columns[r] on,
// the previous block's just before them.
struct register_arrays {
    static constexpr std::size_t stride = 1;
    std::uint8_t* const* columns;
    std::uint8_t* column(unsigned r) const { return columns[r]; }
};

// Sets `decoder` at the start of a tune whose header came `opened`: status::ok, or the failure
// that every later block gives.
inline void start_block_decoder(block_decoder& decoder, status opened) {
    decoder.result = opened;
    decoder.blocks_decoded = 0;
    decoder.section = 0;
    decoder.frame = 0;
    std::memset(decoder.last_value, 0, sizeof decoder.last_value);
}

// The frame count in the 2 header bytes at `header`, low byte first.
inline std::uint16_t frame_count_of(const std::uint8_t* header) {
    return static_cast<std::uint16_t>(header[0] | header[1] << 8);
}

// Reads the 2-byte header of the tune that `source` gives from its next byte, puts its frame count
// in `frame_count` and starts `decoder` on the bits after it, read through the buffer of
// `buffer_size` bytes at `buffer`, as start_bit_reader says. Returns status::ok, or, the source
// giving fewer than 2 bytes or failing first, status::source_read_failed, frame_count being 0.
inline status open_block_decoder(block_decoder& decoder, byte_source source, std::uint8_t* buffer,
                                 std::size_t buffer_size, std::uint16_t& frame_count) {
    std::uint8_t header[2];
    bool whole = read_fully(source, header, sizeof header) == std::ptrdiff_t{sizeof header};
    frame_count = whole ? frame_count_of(header) : 0;
    start_block_decoder(decoder, whole ? status::ok : status::source_read_failed);
    if (whole) {
        start_bit_reader(decoder.reader, source, buffer, buffer_size);
    }
    return decoder.result;
}

// open_block_decoder for the tune in the `size` bytes at `data`, read in place, as
// start_bit_reader says; data may be null when size is 0.
inline status open_block_decoder(block_decoder& decoder, const std::uint8_t* data, std::size_t size,
                                 std::uint8_t* buffer, std::size_t buffer_size,
                                 std::uint16_t& frame_count) {
    bool whole = size >= 2;
    frame_count = whole ? frame_count_of(data) : 0;
    start_block_decoder(decoder, whole ? status::ok : status::source_read_failed);
    if (whole) {
        start_bit_reader(decoder.reader, data + 2, size - 2, buffer, buffer_size);
    }
    return decoder.result;
}

// Decodes the tune's next block, or `share` more of it as decode_section counts the work, into
// `frames`, laid out as copy_frames says; decoder.blocks_decoded counts the block once it is
// whole. Returns status::ok, or the failure, which the decoder keeps in its result and returns from
// then on: status::source_read_failed when a bit read stood in for a byte the source failed to
// give, status::source_corrupt when a copy reaches back before the tune's first frame.
template <class layout>
[[gnu::always_inline]] inline status decode_block(block_decoder& decoder, const layout& frames,
                                                  std::size_t share) {
    if (decoder.result != status::ok) {
        return decoder.result;
    }
    // decode_section for each register, R0 first: those that decode in shares, and those of a
    // whole block where they are apart.
    // NOLINTNEXTLINE(bugprone-dynamic-static-initializers): constants, as constexpr makes them
    static constexpr std::array<section_decoder, register_count> in_shares =
        decoders_for<layout::stride, true>(std::make_index_sequence<register_count>{});
    const section_decoder* section_decoders = in_shares.data();
    if constexpr (whole_block_decoders_apart) {
        // NOLINTNEXTLINE(bugprone-dynamic-static-initializers)
        static constexpr std::array<section_decoder, register_count> whole =
            decoders_for<layout::stride, false>(std::make_index_sequence<register_count>{});
        if (share == whole_block) {
            section_decoders = whole.data();
        }
    }
    while (decoder.section < register_count) {
        unsigned r = decoder.section;
        section_end end = section_decoders[r](decoder, frames.column(r), register_widths[r], share);
        if (end == section_end::out_of_tune) {
            // A copy whose fields the source failed to give is a read error, not corruption.
            decoder.result = read_past_failure(decoder.reader) ? status::source_read_failed
                                                               : status::source_corrupt;
            return decoder.result;
        }
        if (end == section_end::paused) {
            return status::ok;
        }
        ++decoder.section;
        if (share == 0 && decoder.section < register_count) {
            return status::ok;
        }
    }
    decoder.section = 0;
    ++decoder.blocks_decoded;
    if (read_past_failure(decoder.reader)) {
        decoder.result = status::source_read_failed;
    }
    return decoder.result;
}

}  // namespace tonvert
