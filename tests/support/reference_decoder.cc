// The reference decoder's rules, each code read and applied on its own.
#include "reference_decoder.h"

#include <algorithm>
#include <iterator>

#include "core/register_streams.h"

namespace tonvert {

namespace {

// The stream's bits, most significant bit of each byte first; the next unread ones are at the top
// of `word`, `held` of them.
struct reference_bits {
    const std::uint8_t* stream;
    std::size_t readable;  // bytes that are given; the rest read as 0xFF
    // Counts on past `readable` while 0xFF bytes are supplied, and runs ahead of what has been
    // read; `taken` is the count to test against a limit.
    std::size_t next_byte = 0;
    std::uint64_t word = 0;
    unsigned held = 0;
    std::uint64_t taken = 0;  // bits read so far
};

// Returns the next `count` bits as a number, the first one read being the highest. `count` must be
// at least 1, since a shift of a 64-bit word by 64 is undefined.
unsigned read_bits(reference_bits& bits, unsigned count) {
    // Topped up only when it runs short, and then with as many whole bytes as the word holds.
    if (bits.held < count) {
        // With 3 bits held, seven bytes go in, at shifts 53, 45 and so on down to 5, which leaves
        // 59 held and no room for another whole byte.
        for (; bits.held <= 56; bits.held += 8, ++bits.next_byte) {
            std::uint64_t byte =
                bits.next_byte < bits.readable ? bits.stream[bits.next_byte] : 0xFF;
            bits.word |= byte << (56 - bits.held);
        }
    }
    auto value = static_cast<unsigned>(bits.word >> (64 - count));
    // The shift brings in zeros from below, which the OR of the next top-up relies on.
    bits.word <<= count;
    bits.held -= count;
    bits.taken += count;
    return value;
}

}  // namespace

status reference_decode(std::size_t frame_count, const std::uint8_t* stream, std::size_t size,
                        std::size_t good, std::vector<std::uint8_t>& values,
                        std::size_t* failing_block, std::vector<std::uint64_t>* bits_read,
                        std::uint8_t starting_value) {
    // The extra block_length entries give room for the last block's frames after the tune's end
    // and for copies that spill out of a block.
    std::size_t length = frame_count + block_length;
    values.assign(register_count * length, 0);
    if (bits_read != nullptr) bits_read->clear();
    reference_bits bits{stream, good < size ? good : size};
    // Bits from beyond `good` are reads past the failure; a plain end of the stream is no error.
    auto outcome = [&](status otherwise, std::size_t block_start) {
        if (bits_read != nullptr) bits_read->push_back(bits.taken);
        // Only bits the rules used count, not bytes loaded ahead: with `good` at 2, reading 16
        // bits is fine and the 17th is a failure. This also takes precedence over a corrupt copy.
        status result = good < size && bits.taken > 8 * std::uint64_t{good}
                            ? status::source_read_failed
                            : otherwise;
        // Set after every block, failed or not, so it means something only when the result is a
        // failure.
        if (failing_block != nullptr) *failing_block = block_start / block_length;
        return result;
    };

    // Carried from block to block; only a new value or a copy alters it.
    std::uint8_t last_value[register_count];
    std::fill(std::begin(last_value), std::end(last_value), starting_value);
    for (std::size_t block_start = 0; block_start < frame_count; block_start += block_length) {
        for (unsigned r = 0; r < register_count; ++r) {
            std::uint8_t* array = values.data() + r * length;
            if (read_bits(bits, 1) == 0) {
                // This overwrites whatever a copy in the previous block spilled here, with the
                // last value that copy reached.
                for (std::size_t k = 0; k < block_length; ++k) {
                    array[block_start + k] = last_value[r];
                }
                continue;
            }
            std::size_t j = 0;
            while (j < block_length) {
                if (read_bits(bits, 1) == 0) {
                    array[block_start + j++] = last_value[r];
                } else if (read_bits(bits, 1) == 1) {
                    last_value[r] = static_cast<std::uint8_t>(read_bits(bits, register_widths[r]));
                    array[block_start + j++] = last_value[r];
                } else {
                    std::size_t offset = read_bits(bits, 7);
                    std::size_t run = read_bits(bits, 7) + 1u;
                    // A copy starts block_length - offset frames back. In block 0 at frame 3,
                    // offset block_length - 3 reads from frame 0 and one less is corrupt. Testing
                    // before the subtraction keeps `from` from wrapping around.
                    if (block_start + j + offset < block_length) {
                        return outcome(status::source_corrupt, block_start);
                    }
                    std::size_t from = block_start + j + offset - block_length;
                    // One frame at a time, in rising order, because a copy may read frames it has
                    // just written: from 2 frames back, after A B, it gives A B A B. Past the
                    // array's end it is cut.
                    for (std::size_t k = 0; k < run && block_start + j + k < length; ++k) {
                        last_value[r] = array[from + k];
                        array[block_start + j + k] = last_value[r];
                    }
                    // A run beyond the block ends the section; the next block still starts at its
                    // own first frame and writes over the spill.
                    j += run;
                }
            }
        }
        // The first block that reads past a read error is the one that fails.
        if (outcome(status::ok, block_start) != status::ok) {
            return status::source_read_failed;
        }
    }
    return status::ok;
}

status reference_decode(const std::vector<std::uint8_t>& file, tune_values& frames,
                        std::uint8_t starting_value) {
    if (file.size() < 2) {
        return status::source_read_failed;
    }
    // The count is stored low byte first: 0x34 0x12 is 0x1234, or 4660 frames.
    std::size_t frame_count = file[0] + 256u * file[1];
    std::vector<std::uint8_t> values;
    status result = reference_decode(frame_count, file.data() + 2, file.size() - 2, file.size() - 2,
                                     values, nullptr, nullptr, starting_value);
    // On a failure `frames` is left as it was.
    if (result == status::ok) {
        frames.assign(register_count, {});
        for (unsigned r = 0; r < register_count; ++r) {
            auto array =
                values.begin() + static_cast<std::ptrdiff_t>(r * (frame_count + block_length));
            frames[r].assign(array, array + static_cast<std::ptrdiff_t>(frame_count));
        }
    }
    return result;
}

std::string broken_portable_rule(const std::vector<std::uint8_t>& file, std::uint64_t* bits) {
    if (file.size() < 2) return "no header";
    std::size_t frame_count = file[0] + 256u * file[1];
    std::size_t size = file.size() - 2;
    reference_bits stream{file.data() + 2, size};
    // `j` is counted from the start of the block, not of the tune.
    auto where = [](std::size_t block_start, unsigned r, std::size_t j) {
        return " in block " + std::to_string(block_start / block_length) + ", R" +
               std::to_string(r) + ", frame " + std::to_string(j);
    };
    for (std::size_t block_start = 0; block_start < frame_count; block_start += block_length) {
        bool last_block = block_start + block_length >= frame_count;
        for (unsigned r = 0; r < register_count; ++r) {
            bool changed = read_bits(stream, 1) == 1;
            if (!changed) {
                // Its frames would all be the decoder's starting value.
                if (block_start == 0) return "an unchanged section" + where(0, r, 0);
                continue;
            }
            std::size_t j = 0;
            while (j < block_length) {
                if (read_bits(stream, 1) == 0) {
                    if (block_start + j == 0) return "a repeat first" + where(0, r, 0);
                    ++j;
                } else if (read_bits(stream, 1) == 1) {
                    // The value itself doesn't matter here, but its bits must be consumed to stay
                    // in step with the codes.
                    read_bits(stream, register_widths[r]);
                    ++j;
                } else {
                    if (block_start + j == 0) return "a copy first" + where(0, r, 0);
                    std::size_t offset = read_bits(stream, 7);
                    std::size_t run = read_bits(stream, 7) + 1u;
                    if (block_start + j + offset < block_length) {
                        return "a copy from before frame 0" + where(block_start, r, j);
                    }
                    // Running past the tune's last frame is allowed as long as the copy stays
                    // inside the block; in earlier blocks a spill is allowed too.
                    if (last_block && j + run > block_length) {
                        return "a copy past the last block's end" + where(block_start, r, j);
                    }
                    j += run;
                }
            }
        }
    }
    // Missing bytes read as 1 bits and don't stop the walk, so the total is compared only here;
    // unused padding bits are accepted.
    if (stream.taken > 8 * std::uint64_t{size}) return "codes beyond the file's end";
    if (bits != nullptr) *bits = stream.taken;
    return "";
}

}  // namespace tonvert
