#include "mym/mym_stream.h"

#include <array>
#include <bit>
#include <cstring>
#include <utility>

#include "mym/bit_reader.h"
#include "mym/decode_mym.h"

namespace tonvert {

namespace {

constexpr unsigned copy_field_width = 7;

// The longest code, a copy: its two code bits and two 7-bit fields.
constexpr unsigned copy_code_length = 2 + 2 * copy_field_width;

// With the next code in the top bits of the cursor: from `new_value_code` on it is a new value
// (1 1), below `copy_code` a repeat (0), in between a copy (1 0).
constexpr std::uint64_t new_value_code = std::uint64_t{0b11} << 62;
constexpr std::uint64_t copy_code = std::uint64_t{0b10} << 62;

// How many codes one top-up surely holds: new values or repeats, of at most 10 bits each, with room
// left for a last code of any kind.
constexpr std::size_t codes_per_top_up = (bits_after_top_up - copy_code_length) / (2 + 8) + 1;

// A run of new values, which is what a register that changes in every frame is made of: as many
// new values as one top-up surely holds, recognised by one test of their code bits and
// stored without a branch.
template <unsigned width>
struct new_value_run {
    static constexpr unsigned code_length = 2 + width;
    static constexpr std::size_t length = bits_after_top_up / code_length;
    // The code bits 1 1 of each of the run's new values.
    static constexpr std::uint64_t code_bits = [] {
        std::uint64_t bits = 0;
        for (std::size_t k = 0; k < length; ++k) {
            bits |= new_value_code >> (k * code_length);
        }
        return bits;
    }();
};

// Makes sure that the whole of the next code is the stream's own bits, for the reader's cursor
// loaded short: its first bit tells a repeat, its second a new value from a copy, and only the bits
// of the code found are waited for. The reader's cursor rather than the decoder's copy, which thus
// stays in registers.
template <unsigned width>
[[gnu::noinline]] void read_whole_code(bit_reader& reader) {
    const bit_cursor& cursor = reader.cursor;
    for (;;) {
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
    // far as to come inside the block finds the value the copy's last frame would hold.
    std::size_t last = j + run - 1;
    if (last >= block_length) {
        last -= ((last - block_length) / distance + 1) * distance;
    }
    return column[last * stride];
}

// Decodes one register's section of the next block into its column of the block, whose frames lie
// `stride` bytes apart. Returns false when a copy reaches back before frame 0, which only a copy in
// the first block can. The register's width is a constant so that the shifts and masks of a new
// value are too.
template <unsigned width, std::size_t stride>
bool decode_section(bit_reader& reader, std::uint8_t* column, bool first_block,
                    std::uint8_t& last_value) {
    if (read_bit(reader) == 0) {
        if constexpr (stride == 1) {
            std::memset(column, last_value, block_length);
        } else {
#pragma GCC unroll 16
            for (std::size_t j = 0; j < block_length; ++j) {
                column[j * stride] = last_value;
            }
        }
        return true;
    }
    // The cursor and the last value live in locals while the section is decoded: the compiler could
    // not hold the reader's fields in registers, since a store into `column` might change them.
    bit_cursor cursor = reader.cursor;
    std::uint8_t last = last_value;
    std::size_t j = 0;
    bool in_tune = true;
    // Decodes the code at the front of the cursor into frame j of the block on. Returns true for a
    // repeat or a new value, which cover one frame, and false for a copy.
    auto decode_code = [&] {
        std::uint64_t& bits = cursor.bits;
        if (bits >= new_value_code) {
            // Rotated, the code's bits come to the bottom; what lies beyond the unread bits is
            // never looked at.
            bits = std::rotl(bits, 2 + width);
            last = static_cast<std::uint8_t>(bits & ((1u << width) - 1));
            column[j++ * stride] = last;
            cursor.used += 2 + width;
            return true;
        }
        if (bits < copy_code) {
            column[j++ * stride] = last;
            bits <<= 1;
            cursor.used += 1;
            return true;
        }
        std::size_t offset = (bits >> (62 - copy_field_width)) & 0x7F;
        std::size_t run = ((bits >> (62 - 2 * copy_field_width)) & 0x7F) + 1;
        bits <<= copy_code_length;
        cursor.used += copy_code_length;
        int copied_last = copy_frames<stride>(column, first_block, j, offset, run);
        in_tune = copied_last >= 0;
        last = in_tune ? static_cast<std::uint8_t>(copied_last) : last;
        j += run;
        return false;
    };
    using run = new_value_run<width>;
    for (;;) {
        bool loaded = true;
        while (in_tune && j <= block_length - codes_per_top_up &&
               (loaded = top_up_bits(reader, cursor))) {
            std::uint64_t& bits = cursor.bits;
            if (j <= block_length - run::length && (bits | ~run::code_bits) == ~std::uint64_t{0}) {
                for (std::size_t k = 0; k < run::length; ++k) {
                    bits = std::rotl(bits, run::code_length);
                    last = static_cast<std::uint8_t>(bits & ((1u << width) - 1));
                    column[(j + k) * stride] = last;
                }
                cursor.used += run::length * run::code_length;
                j += run::length;
                continue;
            }
            for (std::size_t k = 0; k < codes_per_top_up && decode_code(); ++k) {
            }
        }
        // Near the section's end one code at a time: the section ends with the code that covers
        // its last frame.
        while (loaded && in_tune && j < block_length && (loaded = top_up_bits(reader, cursor))) {
            decode_code();
        }
        if (loaded || !in_tune || j >= block_length) {
            break;
        }
        // The source has given too few bytes to load the cursor in full, and may give no more for
        // a while, as a pipe does: code by code, reading no more than each needs, until the cursor
        // is loaded in full again or the section ends.
        do {
            reader.cursor = cursor;
            read_whole_code<width>(reader);
            cursor = reader.cursor;
            decode_code();
            // cppcheck does not see that decode_code may clear in_tune.
            // cppcheck-suppress knownConditionTrueFalse
        } while (in_tune && j < block_length && reader.end - cursor.next < 8);
    }
    reader.cursor = cursor;
    last_value = last;
    return in_tune;
}

using section_decoder = bool (*)(bit_reader& reader, std::uint8_t* column, bool first_block,
                                 std::uint8_t& last_value);

template <std::size_t stride, std::size_t... r>
constexpr std::array<section_decoder, register_count> decoders_for(
    std::index_sequence<r...> /*registers*/) {
    return {&decode_section<register_widths[r], stride>...};
}

// decode_section for each register, R0 first, for frames `stride` bytes apart.
template <std::size_t stride>
constexpr std::array<section_decoder, register_count> section_decoders =
    decoders_for<stride>(std::make_index_sequence<register_count>{});

// Decodes the stream's next block into `columns`, register r's frames from columns[r] on, laid
// out as copy_frames says.
template <std::size_t stride>
status decode_block(mym_stream& stream, std::uint8_t* const* columns) {
    if (stream.result != status::ok) {
        return stream.result;
    }
    bool first_block = stream.blocks_decoded == 0;
    for (unsigned r = 0; r < register_count; ++r) {
        if (!section_decoders<stride>[r](stream.reader, columns[r], first_block,
                                         stream.last_value[r])) {
            // A copy whose fields the source failed to give is a read error, not corruption.
            stream.result = read_past_failure(stream.reader) ? status::source_read_failed
                                                             : status::source_corrupt;
            return stream.result;
        }
    }
    ++stream.blocks_decoded;
    if (read_past_failure(stream.reader)) {
        stream.result = status::source_read_failed;
    }
    return stream.result;
}

// Sets the stream at the start of the tune whose 2 header bytes are at `header`, or, with `header`
// null, makes it a stream whose opening failed. Returns whether the tune's bits are to be read.
bool start_stream(mym_stream& stream, const std::uint8_t* header) {
    stream.result = header != nullptr ? status::ok : status::source_read_failed;
    stream.frame_count =
        header != nullptr ? static_cast<std::uint16_t>(header[0] | header[1] << 8) : 0;
    stream.blocks_decoded = 0;
    stream.next_frame = 0;
    std::memset(stream.last_value, 0, sizeof stream.last_value);
    return header != nullptr;
}

}  // namespace

status open_mym_stream(mym_stream& stream, byte_source source) {
    return open_mym_stream(stream, source, stream.buffer, sizeof stream.buffer);
}

status open_mym_stream(mym_stream& stream, byte_source source, std::uint8_t* buffer,
                       std::size_t buffer_size) {
    std::uint8_t header[2];
    bool whole = read_fully(source, header, sizeof header) == std::ptrdiff_t{sizeof header};
    if (start_stream(stream, whole ? header : nullptr)) {
        start_bit_reader(stream.reader, source, buffer, buffer_size);
    }
    return stream.result;
}

status open_mym_stream(mym_stream& stream, const std::uint8_t* data, std::size_t size) {
    if (start_stream(stream, size >= 2 ? data : nullptr)) {
        start_bit_reader(stream.reader, data + 2, size - 2, stream.buffer, sizeof stream.buffer);
    }
    return stream.result;
}

std::size_t mym_frame_count(const mym_stream& stream) {
    return stream.frame_count;
}

status decode_mym_block(mym_stream& stream) {
    std::uint8_t* columns[register_count];
    for (unsigned r = 0; r < register_count; ++r) {
        columns[r] = stream.block + r;
    }
    return decode_block<register_count>(stream, columns);
}

bool next_mym_frame_of_new_block(mym_stream& stream, std::uint8_t* registers) {
    if (stream.next_frame == stream.frame_count || decode_mym_block(stream) != status::ok) {
        return false;
    }
    give_mym_frame(stream, registers);
    return true;
}

status decode_mym(byte_source source, register_streams& streams, allocate_function allocate) {
    // Through a buffer eight times the stream's own, the source is called an eighth as often,
    // which matters for the largest tunes; with the stream, the stack stays well under 4 KiB.
    std::uint8_t buffer[1024];
    return decode_mym(source, streams, allocate, buffer, sizeof buffer);
}

status decode_mym(byte_source source, register_streams& streams, allocate_function allocate,
                  std::uint8_t* buffer, std::size_t buffer_size) {
    mym_stream stream;
    if (status opened = open_mym_stream(stream, source, buffer, buffer_size);
        opened != status::ok) {
        return opened;
    }
    if (status result = allocate_register_streams(streams, mym_frame_count(stream), allocate);
        result != status::ok) {
        return result;
    }
    // Block by block, each register's section straight into its array, which has room for the
    // whole of the last block.
    for (std::size_t block_start = 0; block_start < streams.frame_count;
         block_start += block_length) {
        std::uint8_t* columns[register_count];
        for (unsigned r = 0; r < register_count; ++r) {
            columns[r] = streams.values[r] + block_start;
        }
        if (status result = decode_block<1>(stream, columns); result != status::ok) {
            return result;
        }
    }
    return status::ok;
}

}  // namespace tonvert
