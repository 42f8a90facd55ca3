#include "mym/decode_mym.h"

#include <array>
#include <bit>
#include <cstring>
#include <utility>

#include "mym/bit_reader.h"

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

// Copies `run` frames from 128 - offset frames back into `array` from entry `to` on. Returns how
// many it copied, or 0 when the copy reaches back before frame 0. Kept out of line: copies are
// rare next to the other codes, and inlined the copy would crowd them out of the registers.
[[gnu::noinline]] std::size_t copy_frames(std::uint8_t* array, std::size_t length, std::size_t to,
                                          std::size_t offset, std::size_t run) {
    if (to + offset < block_length) {
        return 0;
    }
    std::size_t from = to + offset - block_length;
    // Only the last block can run past the array; what it cuts lies beyond the tune's end.
    std::size_t kept = run < length - to ? run : length - to;
    // Byte by byte from the front: a copy from fewer frames back than its run repeats them.
    for (std::size_t k = 0; k < kept; ++k) {
        array[to + k] = array[from + k];
    }
    return kept;
}

// Decodes one register's section of the block that starts at `block_start` into `array`, whose
// length is `length`. Returns false when a copy reaches back before frame 0. The register's width
// is a constant so that the shifts and masks of a new value are too.
template <unsigned width>
bool decode_section(bit_reader& reader, std::uint8_t* array, std::size_t length,
                    std::size_t block_start, std::uint8_t& last_value) {
    if (read_bit(reader) == 0) {
        std::memset(array + block_start, last_value, block_length);
        return true;
    }
    // The cursor and the last value live in locals while the section is decoded: the compiler could
    // not hold the reader's fields in registers, since a store into `array` might change them.
    bit_cursor cursor = reader.cursor;
    std::uint8_t last = last_value;
    std::uint8_t* block = array + block_start;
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
            block[j++] = last;
            cursor.used += 2 + width;
            return true;
        }
        if (bits < copy_code) {
            block[j++] = last;
            bits <<= 1;
            cursor.used += 1;
            return true;
        }
        std::size_t offset = (bits >> (62 - copy_field_width)) & 0x7F;
        std::size_t run = ((bits >> (62 - 2 * copy_field_width)) & 0x7F) + 1;
        bits <<= copy_code_length;
        cursor.used += copy_code_length;
        std::size_t to = block_start + j;
        std::size_t kept = copy_frames(array, length, to, offset, run);
        in_tune = kept > 0;
        last = in_tune ? array[to + kept - 1] : last;
        j += run;
        return false;
    };
    using run = new_value_run<width>;
    while (in_tune && j <= block_length - codes_per_top_up) {
        top_up_bits(reader, cursor);
        std::uint64_t& bits = cursor.bits;
        if (j <= block_length - run::length && (bits | ~run::code_bits) == ~std::uint64_t{0}) {
            for (std::size_t k = 0; k < run::length; ++k) {
                bits = std::rotl(bits, run::code_length);
                last = static_cast<std::uint8_t>(bits & ((1u << width) - 1));
                block[j + k] = last;
            }
            cursor.used += run::length * run::code_length;
            j += run::length;
            continue;
        }
        for (std::size_t k = 0; k < codes_per_top_up && decode_code(); ++k) {
        }
    }
    // Near the section's end one code at a time: the section ends with the code that covers its
    // last frame.
    while (in_tune && j < block_length) {
        top_up_bits(reader, cursor);
        decode_code();
    }
    reader.cursor = cursor;
    last_value = last;
    return in_tune;
}

using section_decoder = bool (*)(bit_reader& reader, std::uint8_t* array, std::size_t length,
                                 std::size_t block_start, std::uint8_t& last_value);

template <std::size_t... r>
constexpr std::array<section_decoder, register_count> decoders_for(
    std::index_sequence<r...> /*registers*/) {
    return {&decode_section<register_widths[r]>...};
}

// decode_section for each register, R0 first.
constexpr std::array<section_decoder, register_count> section_decoders =
    decoders_for(std::make_index_sequence<register_count>{});

}  // namespace

status decode_mym(byte_source source, register_streams& streams, allocate_function allocate) {
    std::uint8_t header[2];
    if (read_fully(source, header, sizeof header) != static_cast<std::ptrdiff_t>(sizeof header)) {
        return status::source_read_failed;
    }
    // cppcheck loses track of read_fully filling the header and takes its bytes for unread.
    // cppcheck-suppress [redundantInitialization, unreadVariable]
    std::size_t frame_count = header[0] + std::size_t{256} * header[1];
    if (status result = allocate_register_streams(streams, frame_count, allocate);
        result != status::ok) {
        return result;
    }

    bit_reader reader;
    start_bit_reader(reader, source);
    std::array<std::uint8_t, register_count> last_value{};
    for (std::size_t block_start = 0; block_start < frame_count; block_start += block_length) {
        for (unsigned r = 0; r < register_count; ++r) {
            if (!section_decoders[r](reader, streams.values[r], stream_length(streams), block_start,
                                     last_value[r])) {
                // A copy whose fields the source failed to give is a read error, not corruption.
                return read_past_failure(reader) ? status::source_read_failed
                                                 : status::source_corrupt;
            }
        }
    }
    return read_past_failure(reader) ? status::source_read_failed : status::ok;
}

}  // namespace tonvert
