// The register streams: moving them, and an allocation too large for a size.
#include "core/register_streams.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <utility>

namespace tonvert {
namespace {

TEST(register_streams, moving_hands_the_arrays_over) {
    register_streams first;
    ASSERT_EQ(allocate_register_streams(first, 3, std::malloc), status::ok);
    first.values[mixer][2] = 0x38;
    // Comparing addresses later proves that the array itself changed hands, as equal contents
    // would also fit a copy.
    const std::uint8_t* mixer_array = first.values[mixer];

    register_streams second(std::move(first));
    EXPECT_EQ(second.frame_count, 3u);
    EXPECT_EQ(second.values[mixer], mixer_array);
    EXPECT_EQ(second.values[mixer][2], 0x38);
    EXPECT_EQ(first.frame_count, 0u);  // NOLINT(bugprone-use-after-move): what a move leaves
    for (const std::uint8_t* array : first.values) EXPECT_EQ(array, nullptr);

    // Assigned, the streams release the arrays they held (the sanitizers see a leak otherwise).
    register_streams third;
    ASSERT_EQ(allocate_register_streams(third, 200, std::malloc), status::ok);
    third = std::move(second);
    EXPECT_EQ(third.frame_count, 3u);
    EXPECT_EQ(third.values[mixer], mixer_array);
    EXPECT_EQ(second.values[mixer], nullptr);  // NOLINT(bugprone-use-after-move)
}

TEST(register_streams, a_frame_count_whose_arrays_overflow_a_size_is_out_of_memory) {
    // A lambda that captures nothing can still set a static. It is cleared by hand because it
    // outlives the test, which may be run repeatedly.
    static bool asked;
    asked = false;
    register_streams streams;
    // The smallest count that overflows once a block of slack is added per register: the sum is
    // SIZE_MAX / register_count + 1, and register_count times that exceeds SIZE_MAX.
    std::size_t too_many = SIZE_MAX / register_count - block_length + 1;
    EXPECT_EQ(allocate_register_streams(streams, too_many,
                                        [](std::size_t) -> void* {
                                            asked = true;
                                            return nullptr;
                                        }),
              status::out_of_memory);
    // The size must be refused before the allocator is called, since a wrapped product could look
    // like a small, valid request.
    EXPECT_FALSE(asked);
    EXPECT_EQ(streams.frame_count, 0u);
}
}  // namespace
}  // namespace tonvert
