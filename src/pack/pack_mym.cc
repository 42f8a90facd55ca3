// The MYM packer: each block's sections searched for their fewest bits, and written as codes.
#include "pack/pack_mym.h"

#include <algorithm>
#include <cstring>

namespace tonvert {
namespace {

// The block's length as the unsigned numbers of frames it is counted in here.
constexpr unsigned block_frames = block_length;

// The bits of each code, but for a new value's own bits.
constexpr unsigned repeat_bits = 1;
constexpr unsigned new_value_bits = 2;
constexpr unsigned copy_bits = 16;
constexpr unsigned flag_bits = 1;

// More bits than any section can have: a way that cannot be taken.
constexpr std::uint16_t no_way = 0x7FFF;

// A register's frames around one block: frame j of the block at values[j], the block before at
// values[-128] to values[-1].
struct section_frames {
    const std::uint8_t* values;
    unsigned given;  // frames of the block inside the tune; the rest are free
    bool first_block;
};

std::uint8_t mask_of(unsigned r) {
    return static_cast<std::uint8_t>((1u << register_widths[r]) - 1);
}

unsigned frames_in_block(const mym_packer& packer, std::size_t block) {
    return static_cast<unsigned>(
        std::min<std::size_t>(block_frames, packer.frame_count - block * block_frames));
}

// Finds, for every frame j of the section, the longest copy that gives frames j on, and for
// every distance the first frame from which a copy gives the frames to the block's end. Goes
// from the block's last frame back, keeping for each distance d the length of the match at d from
// the frame at hand: one more than from the frame after it where the frame equals the one d
// frames back, else none. The frames d back of frame j are those of `reversed` from 128 - j on,
// so that each frame is one pass over 128 bytes side by side, which compilers vectorise. Under
// 800 bytes of stack.
void search_section(section_frames frames, std::uint8_t* longest, std::uint8_t* reach) {
    std::uint8_t reversed[2 * block_frames];
    for (unsigned i = 0; i < 2 * block_frames; ++i) {
        reversed[i] = frames.values[static_cast<int>(block_frames) - 1 - static_cast<int>(i)];
    }
    // within[k] is all ones for k < 128: within[128 - n + e] says whether e < n.
    std::uint8_t within[2 * block_frames];
    std::memset(within, 0xFF, block_frames);
    std::memset(within + block_frames, 0, block_frames);
    // Free frames match anything, so that a copy giving the tune's last frames covers them too.
    std::uint8_t run[block_frames];
    std::uint8_t first_to_end[block_frames];
    std::memset(run, static_cast<int>(block_frames - frames.given), sizeof run);
    std::memset(first_to_end, block_frames, sizeof first_to_end);
    for (unsigned j = frames.given; j < block_frames; ++j) {
        longest[j] = static_cast<std::uint8_t>(block_frames - j);
    }
    for (unsigned j = frames.given; j-- > 0;) {
        std::uint8_t value = frames.values[j];
        const std::uint8_t* before = reversed + block_frames - j;  // before[e]: e + 1 frames back
        // In block 0 a copy reaches back no further than frame 0.
        const std::uint8_t* allowed = within + (frames.first_block ? block_frames - j : 0);
        auto to_end = static_cast<std::uint8_t>(block_frames - j);
        auto here = static_cast<std::uint8_t>(j);
        std::uint8_t most = 0;
        for (unsigned e = 0; e < block_frames; ++e) {
            auto matches = static_cast<std::uint8_t>((before[e] == value ? 0xFF : 0) & allowed[e]);
            auto length = static_cast<std::uint8_t>((run[e] + 1) & matches);
            run[e] = length;
            first_to_end[e] = length == to_end ? here : first_to_end[e];
            most = std::max(most, length);
        }
        longest[j] = most;
    }
    std::memcpy(reach, first_to_end, sizeof first_to_end);
}

// The fewest bits for the frames from j to the block's end, at best[j], for j from 1 on: a frame
// equal to the one before it is a repeat, any other a new value, and a copy reaches as far as the
// longest match. Free frames cost a repeat each or, for more than 16, one copy from a frame back.
// best[0] is the same with a new value at frame 0. Under 100 bytes of stack.
void best_to_end(section_frames frames, const std::uint8_t* longest, unsigned width,
                 std::uint16_t* best) {
    best[block_frames] = 0;
    for (unsigned j = frames.given; j < block_frames; ++j) {
        best[j] = static_cast<std::uint16_t>(std::min(block_frames - j, copy_bits));
    }
    for (unsigned j = frames.given; j-- > 0;) {
        bool repeats = j > 0 && frames.values[j] == frames.values[j - 1];
        unsigned bits = (repeats ? repeat_bits : new_value_bits + width) + best[j + 1];
        if (longest[j] > 0) bits = std::min(bits, copy_bits + best[j + longest[j]]);
        best[j] = static_cast<std::uint16_t>(bits);
    }
}

// The first frame from which a copy can give the frames to the end of a block that lies wholly in
// the tune and run on past its end so as to leave `wanted` as the last value, or 128 if none can.
// A copy from d frames back run on past the end copies the block's last d frames over and over,
// so it can end at any of them that it reaches: the frame i places after the first of them once
// it starts i + 1 frames or more before the end. Under 50 bytes of stack.
unsigned first_spilling_start(section_frames frames, const std::uint8_t* reach,
                              std::uint8_t wanted) {
    unsigned first = block_frames;
    unsigned wanted_at = block_frames;  // the first frame from `from` on that holds `wanted`
    for (unsigned from = block_frames; from-- > 0;) {
        if (frames.values[from] == wanted) wanted_at = from;
        if (wanted_at < block_frames) {
            unsigned distance = block_frames - from;
            first = std::min(first, std::max<unsigned>(reach[distance - 1], wanted_at - from + 1));
        }
    }
    return first;
}

// best_to_end for the codes that end with a copy run on past the block so as to leave the wanted
// value, spilling from `spill_start` on: such a copy costs 16 bits from there, and a copy before
// it may not reach the block's end. Under 100 bytes of stack.
void best_to_spill(section_frames frames, const std::uint8_t* longest, unsigned width,
                   unsigned spill_start, std::uint16_t* best) {
    best[block_frames] = no_way;
    for (unsigned j = spill_start; j < block_frames; ++j) best[j] = copy_bits;
    for (unsigned j = spill_start; j-- > 0;) {
        bool repeats = j > 0 && frames.values[j] == frames.values[j - 1];
        unsigned bits = (repeats ? repeat_bits : new_value_bits + width) + best[j + 1];
        unsigned reached = std::min<unsigned>(j + longest[j], block_frames - 1);
        if (reached > j) bits = std::min(bits, copy_bits + best[reached]);
        best[j] = static_cast<std::uint16_t>(std::min<unsigned>(bits, no_way));
    }
}

// One way to write a section: its frames, what the search found of them, the fewest bits from
// each frame on (best_to_end's, or best_to_spill's when the section is to end with a spilling
// copy), and how it starts.
struct section_plan {
    section_frames frames;
    const std::uint8_t* longest;
    const std::uint8_t* reach;
    const std::uint16_t* best;
    unsigned width;
    bool starts_matching;  // the last value at the section's start is frame 0's, so it repeats
    bool spilling;
    unsigned spill_start;
    std::uint8_t wanted;  // the last value that a spilling copy leaves
};

unsigned single_bits(const section_plan& plan, unsigned j) {
    bool repeats =
        j == 0 ? plan.starts_matching : plan.frames.values[j] == plan.frames.values[j - 1];
    return repeats ? repeat_bits : new_value_bits + plan.width;
}

// Where the longest copy from frame j ends under the plan: before the last frame when spilling,
// since only the spilling copy may reach the end then.
unsigned copy_end(const section_plan& plan, unsigned j) {
    unsigned end = j + plan.longest[j];
    return plan.spilling ? std::min<unsigned>(end, block_frames - 1) : end;
}

// The section's bits under the plan, its flag included: 1 for an unchanged section where one
// fits, or the flag and the cheapest first code with the fewest bits after it.
unsigned section_bits(const section_plan& plan, bool unchanged_fits) {
    if (unchanged_fits && !plan.spilling) return flag_bits;
    unsigned bits = single_bits(plan, 0) + plan.best[1];
    unsigned end = copy_end(plan, 0);
    if (end > 0) bits = std::min(bits, copy_bits + plan.best[end]);
    return flag_bits + bits;
}

void flush_out(mym_packer& packer) {
    if (packer.out_length > 0 && packer.result == status::ok &&
        !packer.sink.write(packer.sink.context, packer.out, packer.out_length)) {
        packer.result = status::destination_write_failed;
    }
    packer.out_length = 0;
}

// Puts the low `count` bits of `value`, at most 32, most significant first.
void put_bits(mym_packer& packer, std::uint32_t value, unsigned count) {
    packer.pending = packer.pending << count | value;
    packer.pending_bits += count;
    while (packer.pending_bits >= 8) {
        packer.pending_bits -= 8;
        packer.out[packer.out_length++] =
            static_cast<std::uint8_t>(packer.pending >> packer.pending_bits);
    }
    if (packer.out_length > sizeof packer.out - 8) flush_out(packer);
}

// A copy of `length` frames from `distance` frames back.
void put_copy(mym_packer& packer, unsigned distance, unsigned length) {
    auto offset = static_cast<std::uint32_t>(block_frames - distance);
    put_bits(packer, 0b10u << 14 | offset << 7 | (length - 1), copy_bits);
}

// The first distance from which a copy gives the `length` frames from frame j (the free ones
// match anything). The search found that one does.
unsigned copy_distance(section_frames frames, unsigned j, unsigned length) {
    unsigned given = std::min(j + length, frames.given) - j;
    unsigned distances = frames.first_block ? j : block_frames;
    auto gives = [&](unsigned distance) {
        for (unsigned k = 0; k < given; ++k) {
            if (frames.values[j + k] !=
                frames.values[static_cast<int>(j + k) - static_cast<int>(distance)]) {
                return false;
            }
        }
        return true;
    };
    unsigned distance = 1;
    while (distance < distances && !gives(distance)) ++distance;
    return distance;
}

// Puts the copy from frame j that gives the frames to the block's end and runs on past it until
// it leaves the wanted value: from the first distance that gives them and reaches that value in
// time, which first_spilling_start found there is.
void put_spilling_copy(mym_packer& packer, const section_plan& plan, unsigned j) {
    const std::uint8_t* values = plan.frames.values;
    unsigned distances = plan.frames.first_block ? j : block_frames;
    for (unsigned distance = 1; distance <= distances; ++distance) {
        if (plan.reach[distance - 1] > j) continue;
        unsigned from = block_frames - distance;
        for (unsigned i = 0; i < distance && i < j; ++i) {
            if (values[from + i] == plan.wanted) {
                put_copy(packer, distance, block_frames - j + i + 1);
                return;
            }
        }
    }
}

// Writes the section's codes under the plan: at each frame the code that the fewest bits after
// it were counted with.
void write_section(mym_packer& packer, const section_plan& plan, bool unchanged_fits) {
    if (unchanged_fits && !plan.spilling) {
        put_bits(packer, 0, flag_bits);
        return;
    }
    put_bits(packer, 1, flag_bits);
    const section_frames& frames = plan.frames;
    unsigned j = 0;
    while (j < block_frames) {
        if (j >= frames.given) {
            unsigned free = block_frames - j;
            if (free <= copy_bits) {
                put_bits(packer, 0, free);
            } else {
                put_copy(packer, 1, free);
            }
            return;
        }
        if (plan.spilling && j >= plan.spill_start) {
            put_spilling_copy(packer, plan, j);
            return;
        }
        unsigned end = copy_end(plan, j);
        if (end > j && copy_bits + plan.best[end] < single_bits(plan, j) + plan.best[j + 1]) {
            put_copy(packer, copy_distance(frames, j, end - j), end - j);
            j = end;
        } else if (single_bits(plan, j) == repeat_bits) {
            put_bits(packer, 0, repeat_bits);
            ++j;
        } else {
            put_bits(packer, 0b11, new_value_bits);
            put_bits(packer, frames.values[j], plan.width);
            ++j;
        }
    }
}

bool holds_only(section_frames frames, std::uint8_t value) {
    return std::all_of(frames.values, frames.values + frames.given,
                       [value](std::uint8_t v) { return v == value; });
}

// Writes the block to write next, and, when the block after it is known (`next_known`), moves on
// to it. Each register's section ends as it naturally does, or with a copy run on past the block
// that leaves the next block's first value, whichever makes this section and the next together
// smaller. Under 1.5 KiB of stack.
void write_block(mym_packer& packer, bool next_known) {
    std::size_t block = packer.blocks_written;
    const mym_packer::block_search& search = packer.searches[block % 2];
    const mym_packer::block_search& next_search = packer.searches[(block + 1) % 2];
    for (unsigned r = 0; r < register_count; ++r) {
        section_frames frames{packer.values[r] + block_frames, frames_in_block(packer, block),
                              block == 0};
        unsigned width = register_widths[r];
        std::uint8_t last = packer.last_value[r];
        std::uint16_t best[block_frames + 1];
        best_to_end(frames, search.longest[r], width, best);
        section_plan plan{frames,
                          search.longest[r],
                          search.reach[r],
                          best,
                          width,
                          block > 0 && last == frames.values[0],
                          false,
                          block_frames,
                          0};
        bool unchanged_fits = block > 0 && holds_only(frames, last);

        std::uint16_t spill_best[block_frames + 1];
        section_plan spill_plan = plan;
        std::uint8_t next_first = frames.values[block_frames];
        if (next_known && frames.values[block_frames - 1] != next_first) {
            spill_plan.spill_start = first_spilling_start(frames, search.reach[r], next_first);
        }
        if (spill_plan.spill_start < block_frames) {
            best_to_spill(frames, search.longest[r], width, spill_plan.spill_start, spill_best);
            spill_plan.best = spill_best;
            spill_plan.spilling = true;
            spill_plan.wanted = next_first;
            // The next section, from either last value: the block's last frame's, which differs
            // from its first, or the first's.
            section_frames next{frames.values + block_frames, frames_in_block(packer, block + 1),
                                false};
            std::uint16_t next_best[block_frames + 1];
            best_to_end(next, next_search.longest[r], width, next_best);
            section_plan next_plan{next,
                                   next_search.longest[r],
                                   next_search.reach[r],
                                   next_best,
                                   width,
                                   false,
                                   false,
                                   block_frames,
                                   0};
            unsigned natural = section_bits(plan, unchanged_fits) + section_bits(next_plan, false);
            next_plan.starts_matching = true;
            unsigned spilled = section_bits(spill_plan, false) +
                               section_bits(next_plan, holds_only(next, next_first));
            spill_plan.spilling = spilled < natural;
        }
        const section_plan& chosen = spill_plan.spilling ? spill_plan : plan;
        write_section(packer, chosen, unchanged_fits);
        packer.last_value[r] = chosen.spilling ? next_first : frames.values[frames.given - 1];
    }
    if (next_known) {
        for (auto& values : packer.values) {
            std::memmove(values, values + block_length, 2 * block_length);
        }
    }
    ++packer.blocks_written;
}

// Searches the block that the last frame taken completed, and writes the block before it.
void complete_block(mym_packer& packer) {
    std::size_t block = (packer.frames_taken - 1) / block_frames;
    std::size_t slot = block == packer.blocks_written ? 1 : 2;
    mym_packer::block_search& search = packer.searches[block % 2];
    for (unsigned r = 0; r < register_count; ++r) {
        section_frames frames{packer.values[r] + slot * block_frames,
                              frames_in_block(packer, block), block == 0};
        search_section(frames, search.longest[r], search.reach[r]);
    }
    if (slot == 2) write_block(packer, true);
}

// The bits of a file's stream, read as the decoder reads them, but with no 1 bits past the end:
// reading there only marks the stream as cut short.
struct stream_bits {
    const std::uint8_t* bytes;
    std::uint64_t size_in_bits;
    std::uint64_t next = 0;
    bool cut_short = false;
};

unsigned read_bits(stream_bits& bits, unsigned count) {
    if (bits.next + count > bits.size_in_bits) {
        bits.cut_short = true;
        bits.next = bits.size_in_bits;
        return 0;
    }
    unsigned value = 0;
    for (unsigned k = 0; k < count; ++k, ++bits.next) {
        value = value << 1 | (bits.bytes[bits.next / 8] >> (7 - bits.next % 8) & 1u);
    }
    return value;
}

// Whether one section keeps the portable rules, read from its flag on.
bool section_is_portable(stream_bits& bits, unsigned r, bool first_block, bool last_block) {
    if (read_bits(bits, flag_bits) == 0) return !first_block;
    unsigned j = 0;
    while (j < block_frames && !bits.cut_short) {
        if (read_bits(bits, 1) == 0) {
            if (first_block && j == 0) return false;
            ++j;
        } else if (read_bits(bits, 1) == 1) {
            read_bits(bits, register_widths[r]);
            ++j;
        } else {
            unsigned offset = read_bits(bits, 7);
            unsigned length = read_bits(bits, 7) + 1;
            if (first_block && j + offset < block_frames) return false;
            if (last_block && j + length > block_frames) return false;
            j += length;
        }
    }
    return true;
}

}  // namespace

bool is_portable_mym(const std::uint8_t* file, std::size_t size) {
    if (size < 2) return false;
    std::size_t frame_count = file[0] + 256u * file[1];
    stream_bits bits{file + 2, 8 * std::uint64_t{size - 2}};
    for (std::size_t block = 0; block * block_length < frame_count; ++block) {
        bool last_block = (block + 1) * block_length >= frame_count;
        for (unsigned r = 0; r < register_count; ++r) {
            if (!section_is_portable(bits, r, block == 0, last_block)) return false;
        }
    }
    return !bits.cut_short;
}

status open_mym_packer(mym_packer& packer, std::size_t frame_count, byte_sink sink) {
    std::memset(packer.values, 0, sizeof packer.values);
    std::memset(packer.last_value, 0, sizeof packer.last_value);
    packer.frame_count = static_cast<std::uint32_t>(frame_count);
    packer.frames_taken = 0;
    packer.blocks_written = 0;
    packer.result = status::ok;
    packer.finished = false;
    packer.sink = sink;
    packer.pending = 0;
    packer.pending_bits = 0;
    packer.out[0] = static_cast<std::uint8_t>(frame_count & 0xFF);
    packer.out[1] = static_cast<std::uint8_t>(frame_count >> 8);
    packer.out_length = 2;
    flush_out(packer);
    return packer.result;
}

status pack_mym_frame(mym_packer& packer, const std::uint8_t* registers) {
    if (packer.result != status::ok) return packer.result;
    std::size_t frame = packer.frames_taken;
    std::size_t slot = frame / block_frames == packer.blocks_written ? 1 : 2;
    for (unsigned r = 0; r < register_count; ++r) {
        packer.values[r][slot * block_frames + frame % block_frames] = registers[r] & mask_of(r);
    }
    ++packer.frames_taken;
    if (packer.frames_taken % block_frames == 0) complete_block(packer);
    return packer.result;
}

status finish_mym_packer(mym_packer& packer) {
    packer.finished = true;
    if (packer.result != status::ok) return packer.result;
    if (packer.frames_taken % block_frames != 0) complete_block(packer);
    if (packer.frame_count > 0) write_block(packer, false);
    if (packer.pending_bits > 0) {
        put_bits(packer, 0, 8 - packer.pending_bits);
    }
    flush_out(packer);
    return packer.result;
}

}  // namespace tonvert
