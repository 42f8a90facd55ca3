// The PSG writer: the file's bytes, the frame adjustments, the sink's pieces and refused bytes.
#include "psg/write_psg.h"

#include <gtest/gtest.h>

#include <vector>

#include "psg_frames.h"

namespace tonvert {
namespace {

// The expected files below are built up from a copy of this, and the size sums count 16 bytes
// ahead of the first record.
const std::vector<std::uint8_t> header = {'P', 'S', 'G', 0x1A, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};

// Streams of `frame_count` frames in which register r holds `fill[r]` everywhere, the arrays'
// spare room included.
void fill_streams(register_streams& streams, std::size_t frame_count,
                  const std::array<std::uint8_t, register_count>& fill) {
    // A failed ASSERT returns from this helper alone, so the calling test would go on after it
    // with its failure recorded.
    ASSERT_EQ(allocate_register_streams(streams, frame_count, std::malloc), status::ok);
    for (unsigned r = 0; r < register_count; ++r) {
        std::fill_n(streams.values[r], stream_length(streams), fill[r]);
    }
}

// With no frames there is no closing 0xFF either: the marker that ends the other files is left out
// here.
TEST(write_psg, no_frames_is_the_header_alone) {
    register_streams streams;
    fill_streams(streams, 0, {});
    std::vector<std::uint8_t> out;
    ASSERT_EQ(write_psg(memory_sink(out), streams), status::ok);
    EXPECT_EQ(out, header);
}

// A record is the marker 0xFF, then a register number and a value for each register: 1 + 2 * 14 =
// 29 bytes, or 27 when R13 holds 0xFF and its pair is left out.
TEST(write_psg, every_value_is_written_unchanged_and_r13_0xff_drops_its_pair) {
    struct frame_case {
        const char* what;
        std::array<std::uint8_t, register_count> values;
        std::size_t record_length;
    };
    // 0xFF drops a pair in R13 alone: the other registers hold it in the last two cases and it is
    // written like any value. 0xFE in R13 is written too, so the rule is for that one value.
    const frame_case cases[] = {
        {"shape 0xFF is not written", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 0xFF}, 27},
        {"shape 0x00",
         {0xFF, 0x0F, 0, 0, 0, 0, 0x1F, 0x3F, 0x10, 0x1F, 0x1F, 0xFF, 0xFF, 0x00},
         29},
        {"shape 0xFE and values wider than the chip's registers",
         {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE},
         29},
    };
    for (const frame_case& c : cases) {
        SCOPED_TRACE(c.what);
        register_streams streams;
        fill_streams(streams, 3, c.values);
        std::vector<std::uint8_t> expected = header;
        for (int frame = 0; frame < 3; ++frame) {
            expected.push_back(0xFF);
            // Integer division gives the number of pairs, the marker being the odd byte: 27 / 2 =
            // 13 stops before R13, and 29 / 2 = 14 includes it.
            for (std::uint8_t r = 0; r < c.record_length / 2; ++r) {
                expected.push_back(r);
                expected.push_back(c.values[r]);
            }
        }
        expected.push_back(0xFF);
        std::vector<std::uint8_t> out;
        ASSERT_EQ(write_psg(memory_sink(out), streams), status::ok);
        // The length is worked out apart from the expected bytes: 16 + 3 * 27 + 1 = 98 for the
        // first case and 16 + 3 * 29 + 1 = 104 for the others.
        EXPECT_EQ(out.size(), 16 + 3 * c.record_length + 1);
        EXPECT_EQ(out, expected);
    }
}

TEST(write_psg, writes_each_frame_in_order_then_one_closing_marker) {
    // Register r in frame f holds 16 * f + r; the spare room beyond the last frame holds 0xEE, and
    // none of it is written: after the last record comes the closing 0xFF alone.
    register_streams streams;
    fill_streams(
        streams, 5,
        {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE});
    std::vector<std::uint8_t> expected = header;
    for (std::size_t f = 0; f < 5; ++f) {
        expected.push_back(0xFF);
        for (std::uint8_t r = 0; r < register_count; ++r) {
            // The largest value is 16 * 4 + 13 = 77, so no R13 here is 0xFF and each record keeps
            // all its pairs, and no frame's value can be taken for the 0xEE of the spare room.
            streams.values[r][f] = static_cast<std::uint8_t>(16 * f + r);
            expected.push_back(r);
            expected.push_back(streams.values[r][f]);
        }
    }
    expected.push_back(0xFF);
    std::vector<std::uint8_t> out;
    ASSERT_EQ(write_psg(memory_sink(out), streams), status::ok);
    EXPECT_EQ(out, expected);
}

TEST(write_psg, records_come_out_the_same_whichever_way_they_are_put) {
    // The writer puts whole groups of 16 frames at a time and the frames left over one by one, so
    // each of these lengths ends a group, or a piece, somewhere else. Every value is
    // different from its neighbours, and R13 is 0xFF in a pattern that falls differently in each
    // group.
    for (std::size_t frame_count : {1u, 15u, 16u, 17u, 33u, 255u, 2261u, 5000u}) {
        SCOPED_TRACE(frame_count);
        register_streams streams;
        fill_streams(streams, frame_count, {});
        std::vector<std::uint8_t> expected = header;
        for (std::size_t f = 0; f < frame_count; ++f) {
            for (unsigned r = 0; r < register_count; ++r) {
                streams.values[r][f] = static_cast<std::uint8_t>(f * 7 + std::size_t{r} * 31);
            }
            // The pattern repeats every 21 frames, which shares no factor with 16. Frames 0, 2, 3,
            // 6, 9, 12 and 15 of the first group of 16 lose their shape, but places 0, 2, 5, 7, 8,
            // 11 and 14 of the second.
            if (f % 3 == 0 || f % 7 == 2) streams.values[envelope_shape][f] = 0xFF;
            expected.push_back(0xFF);
            for (std::uint8_t r = 0; r < register_count; ++r) {
                // This looks at the stored value and not at the pattern above, because the formula
                // gives 0xFF by itself now and then: in frame 52, R13 is 52 * 7 + 13 * 31 = 767,
                // which is 0xFF in a byte.
                if (r == envelope_shape && streams.values[r][f] == 0xFF) continue;
                expected.push_back(r);
                expected.push_back(streams.values[r][f]);
            }
        }
        expected.push_back(0xFF);
        std::vector<std::uint8_t> out;
        ASSERT_EQ(write_psg(memory_sink(out), streams), status::ok);
        EXPECT_EQ(out, expected);
    }
}

// The caller's tune as it was: the writer reads it and never changes it, with an adjustment too.
std::vector<std::vector<std::uint8_t>> copy_of(const register_streams& streams) {
    // The copy takes in the spare room after the last frame, so comparing two copies also shows a
    // write beyond the frames.
    std::vector<std::vector<std::uint8_t>> copy;
    for (const std::uint8_t* array : streams.values) {
        copy.emplace_back(array, array + stream_length(streams));
    }
    return copy;
}

TEST(write_psg, adjustment_changes_a_copy_of_each_frame_once_before_its_record) {
    register_streams streams;
    // Each register holds its own number, which lets the adjustment check a value against the
    // register's index. R13 is 13, so every record has its full 29 bytes.
    fill_streams(streams, 4, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13});
    const auto tune = copy_of(streams);
    std::vector<std::size_t> frames_seen;
    // Only the function for single frames is given here; the next test sets the one for runs as
    // well. The lambda captures nothing and reaches frames_seen through the context.
    frame_adjustment mark_frame{
        [](const frame_adjustment& self, std::size_t frame, std::uint8_t* registers) {
            static_cast<std::vector<std::size_t>*>(self.context)->push_back(frame);
            EXPECT_EQ(registers[mixer], mixer) << "the copy holds the frame's values";
            // 0x20 to 0x23 appear nowhere in the tune, so finding them in the file shows that the
            // record was made after the adjustment.
            registers[amplitude_a] = static_cast<std::uint8_t>(frame + 0x20);
        },
        &frames_seen};
    std::vector<std::uint8_t> out;
    ASSERT_EQ(write_psg(memory_sink(out), streams, mark_frame), status::ok);
    EXPECT_EQ(frames_seen, (std::vector<std::size_t>{0, 1, 2, 3}));
    // Register r's value is at 2 * r + 2 in its record, after the marker and r's own number. For
    // frame 3 the byte looked at is 16 + 87 + 18 = 121.
    for (std::size_t f = 0; f < 4; ++f) {
        // R8's value is byte 2 * 8 + 2 of the 29-byte record.
        EXPECT_EQ(out[16 + 29 * f + 18], f + 0x20) << "frame " << f;
    }
    // The adjustment wrote to R8 in each frame, so an equal tune shows that it was given a copy
    // and not the streams' own arrays.
    EXPECT_EQ(copy_of(streams), tune);
}

TEST(write_psg, an_adjustment_of_runs_changes_a_copy_of_every_frame_once_in_order) {
    // 5000 frames take many pieces, so the writer adjusts them in many runs.
    register_streams streams;
    fill_streams(streams, 5000, {});
    const auto tune = copy_of(streams);
    struct seen {
        std::vector<std::pair<std::size_t, std::size_t>> runs;
        bool single_frame_called = false;
    } adjusted;
    // Both functions are set, to show that the writer prefers adjust_frames: adjust must not be
    // called even for a short run at the end.
    frame_adjustment add_frame_number;
    add_frame_number.context = &adjusted;
    add_frame_number.adjust = [](const frame_adjustment& self, std::size_t, std::uint8_t*) {
        static_cast<seen*>(self.context)->single_frame_called = true;
    };
    add_frame_number.adjust_frames = [](const frame_adjustment& self, const frame_run& run) {
        // Runs are kept as half-open ranges, first to one past the last, so that each must begin
        // where the one before it ended.
        static_cast<seen*>(self.context)->runs.emplace_back(run.first, run.first + run.count);
        for (std::size_t k = 0; k < run.count; ++k) {
            // The index k counts from the start of the run, so the frame's number is run.first +
            // k. The 1 added sets frame 0 apart from the zeros of the tune; the value wraps, and
            // frame 255 gets 0.
            run.values[amplitude_a][k] = static_cast<std::uint8_t>(run.first + k + 1);
        }
    };
    std::vector<std::uint8_t> out;
    ASSERT_EQ(write_psg(memory_sink(out), streams, add_frame_number), status::ok);
    EXPECT_FALSE(adjusted.single_frame_called);
    ASSERT_GT(adjusted.runs.size(), 1u);
    std::size_t next = 0;
    // Starting at 0, leaving no gap or overlap, and ending at 5000 together prove that each frame
    // was adjusted exactly once and in order. No run may be empty or longer than frame_run_length.
    for (auto [first, last] : adjusted.runs) {
        EXPECT_EQ(first, next);
        EXPECT_LT(first, last);
        EXPECT_LE(last - first, frame_run_length);
        next = last;
    }
    EXPECT_EQ(next, 5000u);
    // This stops the test on a wrong length, before the loop below indexes up to the last record:
    // 16 + 145000 + 1 = 145017 bytes.
    ASSERT_EQ(out.size(), 16 + 29 * 5000u + 1);
    for (std::size_t f = 0; f < 5000; ++f) {
        // R8's value is byte 2 * 8 + 2 of the 29-byte record.
        ASSERT_EQ(out[16 + 29 * f + 18], static_cast<std::uint8_t>(f + 1)) << "frame " << f;
    }
    EXPECT_EQ(copy_of(streams), tune);
}

TEST(write_psg, hands_the_sink_whole_pieces) {
    // A sink that buffers whole 64 KiB grows its file by aligned pieces, which costs the kernel
    // much less, when every piece but the last is of the same length, one that divides 64 KiB; and
    // together they are the whole file.
    static_assert(std::size_t{64} * 1024 % psg_piece_length == 0);
    register_streams streams;
    fill_streams(streams, 10000, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14});
    // Dropping every third shape mixes records of 27 and 29 bytes, so piece ends fall at changing
    // places within the records.
    for (std::size_t f = 0; f < 10000; f += 3) streams.values[envelope_shape][f] = 0xFF;
    struct pieces {
        std::vector<std::size_t> lengths;
        std::vector<std::uint8_t> bytes;
    } out;
    byte_sink recording{&out, [](void* context, const std::uint8_t* bytes, std::size_t count) {
                            auto& p = *static_cast<pieces*>(context);
                            p.lengths.push_back(count);
                            p.bytes.insert(p.bytes.end(), bytes, bytes + count);
                            return true;
                        }};
    ASSERT_EQ(write_psg(recording, streams), status::ok);
    // The division rounds up, since frames 0, 3, ... 9999 are 3334 in number. Each saves two
    // bytes, so the file has 16 + 290000 - 6668 + 1 = 283349.
    std::size_t frames_without_shape = (10000 + 2) / 3;
    ASSERT_EQ(out.bytes.size(), 16 + 29 * 10000 - 2 * frames_without_shape + 1);
    // The one added is for the shorter last piece. The sum holds as long as the file is not a
    // whole number of pieces; a length that divides 64 KiB is a power of two, and 283349 is odd.
    ASSERT_EQ(out.lengths.size(), out.bytes.size() / psg_piece_length + 1);
    for (std::size_t i = 0; i + 1 < out.lengths.size(); ++i) {
        EXPECT_EQ(out.lengths[i], psg_piece_length) << "piece " << i;
    }
    std::vector<std::uint8_t> whole;
    ASSERT_EQ(write_psg(memory_sink(whole), streams), status::ok);
    EXPECT_EQ(out.bytes, whole);
}

TEST(write_psg, gathers_in_the_callers_buffer_the_largest_pieces_it_holds) {
    register_streams streams;
    fill_streams(streams, 10000, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14});
    for (std::size_t f = 0; f < 10000; f += 3) streams.values[envelope_shape][f] = 0xFF;
    std::vector<std::uint8_t> whole;
    ASSERT_EQ(write_psg(memory_sink(whole), streams), status::ok);
    struct size_case {
        std::size_t buffer_size;
        std::size_t piece_length;
    };
    // The buffer must hold a piece and the overflow room behind it, and pieces grow by whole steps
    // of psg_piece_length: one byte too few for a second step still gives a single one. With 64
    // KiB pieces the 283349 bytes come as four full pieces and one of 21205.
    const size_case cases[] = {
        {psg_gather_minimum, psg_piece_length},
        {psg_gather_minimum + psg_piece_length - 1, psg_piece_length},
        {psg_gather_minimum + psg_piece_length, 2 * psg_piece_length},
        {std::size_t{64} * 1024 + psg_gather_overflow, std::size_t{64} * 1024},
    };
    for (const size_case& c : cases) {
        SCOPED_TRACE(c.buffer_size);
        std::vector<std::uint8_t> buffer(c.buffer_size);
        struct pieces {
            const std::vector<std::uint8_t>& buffer;
            std::vector<std::size_t> lengths;
            std::vector<std::uint8_t> bytes;
            bool all_from_buffer = true;
        } out{buffer, {}, {}};
        byte_sink recording{&out, [](void* context, const std::uint8_t* bytes, std::size_t count) {
                                auto& p = *static_cast<pieces*>(context);
                                // Every piece must start at the front of the caller's buffer. The
                                // result is carried along, so one piece from elsewhere makes it
                                // false for good.
                                p.all_from_buffer = p.all_from_buffer && bytes == p.buffer.data();
                                p.lengths.push_back(count);
                                p.bytes.insert(p.bytes.end(), bytes, bytes + count);
                                return true;
                            }};
        ASSERT_EQ(write_psg(recording, streams, {}, buffer.data(), buffer.size()), status::ok);
        EXPECT_EQ(out.bytes, whole);
        EXPECT_TRUE(out.all_from_buffer);
        ASSERT_EQ(out.lengths.size(), whole.size() / c.piece_length + 1);
        for (std::size_t i = 0; i + 1 < out.lengths.size(); ++i) {
            EXPECT_EQ(out.lengths[i], c.piece_length) << "piece " << i;
        }
    }
}

// Records a sink's pieces: their lengths and, together, the file.
struct recorded_pieces {
    std::vector<std::size_t> lengths;
    std::vector<std::uint8_t> bytes;
};

// The sink keeps a pointer to `out`, which must therefore outlive it and any writer started with
// it.
byte_sink recording_sink(recorded_pieces& out) {
    return {&out, [](void* context, const std::uint8_t* bytes, std::size_t count) {
                auto& p = *static_cast<recorded_pieces*>(context);
                p.lengths.push_back(count);
                p.bytes.insert(p.bytes.end(), bytes, bytes + count);
                return true;
            }};
}

TEST(psg_writer, frames_and_runs_of_frames_make_write_psgs_file_in_whole_pieces) {
    register_streams streams;
    fill_streams(streams, 2261, {});
    for (std::size_t f = 0; f < 2261; ++f) {
        for (unsigned r = 0; r < register_count; ++r) {
            streams.values[r][f] = static_cast<std::uint8_t>(f * 7 + std::size_t{r} * 31);
        }
        if (f % 3 == 0 || f % 7 == 2) streams.values[envelope_shape][f] = 0xFF;
    }
    std::vector<std::uint8_t> whole;
    ASSERT_EQ(write_psg(memory_sink(whole), streams), status::ok);
    // From a piece no longer than the header, which a run of 16 records fills many times over, to
    // write_psg's own.
    for (std::size_t piece_length :
         {std::size_t{16}, std::size_t{100}, std::size_t{995}, psg_piece_length}) {
        SCOPED_TRACE(piece_length);
        // The room past piece_length is for records that run over the end of a piece before it is
        // handed on.
        std::vector<std::uint8_t> buffer(piece_length + psg_gather_overflow);
        recorded_pieces out;
        psg_writer writer = start_psg(recording_sink(out), buffer.data(), piece_length);
        // Runs of 0 to 40 frames, each followed by one frame put alone.
        std::size_t frame = 0;
        // Since 41 is prime, steps of 7 go through every length from 0 to 40 before one repeats:
        // 0, 7, 14, 21, 28, 35, 1 and so on. A full round puts 820 + 41 = 861 frames, so 2261
        // frames hold two rounds, and the very first call puts an empty run.
        for (std::size_t run = 0; frame < streams.frame_count; run = (run + 7) % 41) {
            std::size_t last = std::min(streams.frame_count, frame + run);
            ASSERT_EQ(put_psg_frames(writer, streams.values, frame, last), status::ok);
            frame = last;
            // The run just put may have been cut to the end of the tune, which leaves no frame to
            // put alone.
            if (frame < streams.frame_count) {
                std::array<std::uint8_t, register_count> registers{};
                for (unsigned r = 0; r < register_count; ++r)
                    registers[r] = streams.values[r][frame];
                ASSERT_EQ(put_psg_frame(writer, registers.data()), status::ok);
                ++frame;
            }
        }
        ASSERT_EQ(finish_psg(writer), status::ok);
        EXPECT_EQ(writer.frames_put, streams.frame_count);
        EXPECT_EQ(out.bytes, whole);
        // The file is 63636 bytes long, which leaves a remainder for each length: 4 after 3977
        // pieces of 16, 36 after 636 of 100 and 951 after 63 of 995. So there is a shorter last
        // piece to count each time.
        ASSERT_EQ(out.lengths.size(), whole.size() / piece_length + 1);
        for (std::size_t i = 0; i + 1 < out.lengths.size(); ++i) {
            ASSERT_EQ(out.lengths[i], piece_length) << "piece " << i;
        }
    }
}

TEST(psg_writer, a_file_cut_short_has_no_closing_marker) {
    register_streams streams;
    fill_streams(streams, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14});
    std::vector<std::uint8_t> whole;
    ASSERT_EQ(write_psg(memory_sink(whole), streams), status::ok);
    std::vector<std::uint8_t> buffer(psg_gather_minimum);
    std::vector<std::uint8_t> out;
    psg_writer writer = start_psg(memory_sink(out), buffer.data(), psg_piece_length);
    ASSERT_EQ(put_psg_frames(writer, streams.values, 0, 3), status::ok);
    // flush_psg hands on the bytes gathered so far without ending the file, where finish_psg would
    // add the marker. What comes out is the first 103 bytes of the 104 that write_psg makes.
    ASSERT_EQ(flush_psg(writer), status::ok);
    whole.pop_back();
    EXPECT_EQ(out, whole);
}

TEST(write_psg, refused_bytes_are_a_write_failure) {
    register_streams streams;
    // The file would be 290017 bytes, which is several pieces, so a writer that went on after the
    // refusal would call the sink more than once.
    fill_streams(streams, 10000, {});
    struct counting {
        std::size_t calls = 0;
    } sink_state;
    byte_sink refusing{&sink_state, [](void* context, const std::uint8_t*, std::size_t) {
                           ++static_cast<counting*>(context)->calls;
                           return false;
                       }};
    EXPECT_EQ(write_psg(refusing, streams), status::destination_write_failed);
    EXPECT_EQ(sink_state.calls, 1u) << "the writer stops at the first refusal";
}

}  // namespace
}  // namespace tonvert
