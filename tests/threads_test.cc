// Conversions on threads of their own: a whole conversion on a thread with a small stack, and
// writers and decoders of one tune at once, through the C interface too, which ThreadSanitizer
// watches in the thread preset.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <thread>
#include <vector>

#if !defined(_WIN32)
#include <pthread.h>
#include <climits>
#endif

#include "interface/tonvert.h"
#include "mym/decode_mym.h"
#include "mym/mym_stream.h"
#include "mym_encoder.h"
#include "psg/write_psg.h"
#include "psg_frames.h"
#include "rescale/rescale_frame.h"

namespace tonvert {
namespace {

const double spectrum_to_st = 2000000.0 / 1773400;

// A tune of every kind of code, long enough for many blocks and many of the writer's pieces.
const std::vector<std::uint8_t>& test_file() {
    static const std::vector<std::uint8_t> file = random_file(3000, 2026);
    return file;
}

// The tune decoded whole and written rescaled, as the program converts it.
std::vector<std::uint8_t> convert_whole(const std::vector<std::uint8_t>& file) {
    memory_bytes bytes{file.data(), file.size()};
    register_streams streams;
    std::vector<std::uint8_t> psg;
    if (decode_mym(memory_source(bytes), streams) != status::ok ||
        write_psg(memory_sink(psg), streams, rescale_adjustment(spectrum_to_st)) != status::ok) {
        psg.clear();
    }
    return psg;
}

// The same conversion a frame at a time, from the bytes in place, as a player would write it.
std::vector<std::uint8_t> convert_streaming(const std::vector<std::uint8_t>& file) {
    mym_stream stream;
    std::vector<std::uint8_t> psg(psg_header_length);
    put_psg_header(psg.data());
    (void)open_mym_stream(stream, file.data(), file.size());
    std::uint8_t registers[register_count];
    std::uint8_t record[psg_longest_record];
    while (next_mym_frame(stream, registers)) {
        rescale_frame(registers, spectrum_to_st);
        psg.insert(psg.end(), record, record + put_psg_record(registers, record));
    }
    if (mym_frame_count(stream) > 0) psg.push_back(psg_frame_marker);
    return stream.decoder.result == status::ok ? psg : std::vector<std::uint8_t>{};
}

// The same conversion through the C interface, which keeps its decoder and its buffer on its stack.
std::vector<std::uint8_t> convert_c(const std::vector<std::uint8_t>& file) {
    memory_bytes bytes{file.data(), file.size()};
    byte_source source = memory_source(bytes);
    std::vector<std::uint8_t> psg;
    byte_sink sink = memory_sink(psg);
    tonvert_status result =
        tonvert_convert(source.read, source.context, sink.write, sink.context, spectrum_to_st);
    return result == TONVERT_OK ? psg : std::vector<std::uint8_t>{};
}

#if !defined(_WIN32)
// Runs `work` on a thread whose stack is the `size` bytes at `stack`, or, with `stack` null, on a
// thread given a stack of `size` bytes by the system.
template <typename function>
void run_on_stack(void* stack, std::size_t size, function& work) {
    pthread_attr_t attributes;
    ASSERT_EQ(pthread_attr_init(&attributes), 0);
    ASSERT_EQ(stack != nullptr ? pthread_attr_setstack(&attributes, stack, size)
                               : pthread_attr_setstacksize(&attributes, size),
              0);
    pthread_t thread;
    auto start = [](void* argument) -> void* {
        (*static_cast<function*>(argument))();
        return nullptr;
    };
    ASSERT_EQ(pthread_create(&thread, &attributes, start, &work), 0);
    ASSERT_EQ(pthread_join(thread, nullptr), 0);
    pthread_attr_destroy(&attributes);
}
#endif

// Players decode on audio threads, whose stacks are often small. Where the system allows a thread
// of 16 KiB, both conversions run on one; everywhere, they run on a stack painted with a pattern,
// and the depth to which the pattern was written over is the most stack they took, the thread's
// own records at its top included.
TEST(threads, a_whole_conversion_fits_a_16_kib_stack) {
#if defined(TONVERT_SANITIZED)
    GTEST_SKIP() << "the sanitizers' own code needs far more stack than the library";
#elif defined(_WIN32)
    GTEST_SKIP() << "Windows gives a thread's stack whole 64 KiB at the least";
#else
    const std::size_t small_stack = std::size_t{16} * 1024;
    const std::vector<std::uint8_t> whole = convert_whole(test_file());
    const std::vector<std::uint8_t> streamed = convert_streaming(test_file());
    ASSERT_FALSE(whole.empty());
    ASSERT_EQ(streamed, whole);

    std::vector<std::uint8_t> on_thread[3];
    auto convert_all = [&] {
        on_thread[0] = convert_whole(test_file());
        on_thread[1] = convert_streaming(test_file());
        on_thread[2] = convert_c(test_file());
    };
    if (static_cast<std::size_t>(PTHREAD_STACK_MIN) <= small_stack) {
        run_on_stack(nullptr, small_stack, convert_all);
        for (const std::vector<std::uint8_t>& psg : on_thread) EXPECT_EQ(psg, whole);
    }

    const std::size_t painted_size =
        std::max(std::size_t{64} * 1024, static_cast<std::size_t>(PTHREAD_STACK_MIN));
    const std::uint8_t paint = 0xA5;
    void* stack = std::aligned_alloc(4096, painted_size);
    ASSERT_NE(stack, nullptr);
    std::fill_n(static_cast<std::uint8_t*>(stack), painted_size, paint);
    for (std::vector<std::uint8_t>& psg : on_thread) psg.clear();
    run_on_stack(stack, painted_size, convert_all);
    const auto* bytes = static_cast<const std::uint8_t*>(stack);
    std::size_t untouched = 0;
    while (untouched < painted_size && bytes[untouched] == paint) ++untouched;
    std::size_t depth = painted_size - untouched;
    std::free(stack);
    RecordProperty("stack_depth", static_cast<int>(depth));
    std::printf("deepest stack of a whole conversion: %zu bytes\n", depth);
    EXPECT_LE(depth, small_stack);
    for (const std::vector<std::uint8_t>& psg : on_thread) EXPECT_EQ(psg, whole);
#endif
}

// The writer only reads the tune, so one tune may be written by several threads at once, one of
// them rescaling; and decoders of one file in memory, each with its own state, never meet.
TEST(threads, writers_of_one_tune_and_decoders_of_one_file_at_once) {
    const std::vector<std::uint8_t>& file = test_file();
    memory_bytes bytes{file.data(), file.size()};
    register_streams streams;
    ASSERT_EQ(decode_mym(memory_source(bytes), streams), status::ok);
    std::vector<std::uint8_t> plain_alone;
    ASSERT_EQ(write_psg(memory_sink(plain_alone), streams), status::ok);
    const std::vector<std::uint8_t> rescaled_alone = convert_whole(file);
    ASSERT_NE(plain_alone, rescaled_alone);

    std::vector<std::uint8_t> plain;
    std::vector<std::uint8_t> rescaled;
    std::vector<std::uint8_t> streamed[4];
    status plain_written = status::source_corrupt;
    status rescaled_written = status::source_corrupt;
    {
        std::thread threads[] = {
            std::thread([&] { plain_written = write_psg(memory_sink(plain), streams); }),
            std::thread([&] {
                rescaled_written =
                    write_psg(memory_sink(rescaled), streams, rescale_adjustment(spectrum_to_st));
            }),
            std::thread([&] { streamed[0] = convert_streaming(file); }),
            std::thread([&] { streamed[1] = convert_streaming(file); }),
            std::thread([&] { streamed[2] = convert_c(file); }),
            std::thread([&] { streamed[3] = convert_c(file); }),
        };
        for (std::thread& thread : threads) thread.join();
    }
    EXPECT_EQ(plain_written, status::ok);
    EXPECT_EQ(rescaled_written, status::ok);
    EXPECT_EQ(plain, plain_alone);
    EXPECT_EQ(rescaled, rescaled_alone);
    for (const std::vector<std::uint8_t>& psg : streamed) EXPECT_EQ(psg, rescaled_alone);
}

}  // namespace
}  // namespace tonvert
