// The bit reader: fields most significant bit first, across refills, and read errors as 1 bits.
#include "mym/bit_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace tonvert {
namespace {

struct bit_case {
    const char* what;
    std::vector<std::uint8_t> bytes;
    std::vector<unsigned> widths;    // read_bits calls, in order
    std::vector<unsigned> expected;  // what each returns
};

TEST(bit_reader, reads_fields_most_significant_bit_first) {
    const bit_case cases[] = {
        {"single bits, high bit first", {0b10110000}, {1, 1, 1, 1, 1}, {1, 0, 1, 1, 0}},
        {"a field across a byte boundary", {0x0F, 0xF0}, {4, 8, 4}, {0x0, 0xFF, 0x0}},
        {"fields of odd widths", {0b11001010, 0b01110000}, {3, 5, 7}, {0b110, 0b01010, 0b0111000}},
        {"zero bits read nothing", {0x80}, {0, 1, 0, 1}, {0, 1, 0, 0}},
        {"past the end every bit is 1", {0x00}, {4, 4, 8, 3}, {0x0, 0x0, 0xFF, 0x7}},
        {"an empty source reads as 1 bits", {}, {8, 7}, {0xFF, 0x7F}},
    };
    for (const bit_case& c : cases) {
        for (bool in_place : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (in_place ? ", in place" : ", from a source"));
            // Exactly as large as the bytes, so that reading past them is seen by the sanitizers.
            std::unique_ptr<std::uint8_t[]> data(new std::uint8_t[c.bytes.size()]);
            std::copy(c.bytes.begin(), c.bytes.end(), data.get());
            memory_bytes bytes{data.get(), c.bytes.size()};
            std::uint8_t buffer[min_bit_reader_buffer];
            bit_reader reader;
            if (in_place) {
                start_bit_reader(reader, data.get(), c.bytes.size(), buffer, sizeof buffer);
            } else {
                start_bit_reader(reader, memory_source(bytes), buffer, sizeof buffer);
            }
            for (std::size_t i = 0; i < c.widths.size(); ++i) {
                EXPECT_EQ(read_bits(reader, c.widths[i]), c.expected[i]) << "read " << i;
            }
            EXPECT_FALSE(reader.failed);
        }
    }
}

TEST(bit_reader, reads_across_buffer_refills) {
    // More bytes than the buffer holds, each its own index, read back in 8- and 1-bit pieces, from
    // a source and in place: where the bytes in memory run out, their last few are read from the
    // buffer.
    std::uint8_t buffer[3 * min_bit_reader_buffer];
    std::vector<std::uint8_t> data(5 * sizeof buffer + 5);
    for (std::size_t i = 0; i < data.size(); ++i) {
        data[i] = static_cast<std::uint8_t>(i * 7);
    }
    for (bool in_place : {false, true}) {
        SCOPED_TRACE(in_place ? "in place" : "from a source");
        memory_bytes bytes{data.data(), data.size()};
        bit_reader reader;
        if (in_place) {
            start_bit_reader(reader, data.data(), data.size(), buffer, sizeof buffer);
        } else {
            start_bit_reader(reader, memory_source(bytes), buffer, sizeof buffer);
        }
        for (std::size_t i = 0; i < data.size(); ++i) {
            unsigned value =
                i % 2 ? read_bits(reader, 8) : (read_bits(reader, 5) << 3) | read_bits(reader, 3);
            ASSERT_EQ(value, data[i]) << "byte " << i;
        }
        EXPECT_EQ(read_bits(reader, 8), 0xFFu);
    }
}

TEST(bit_reader, reads_a_source_that_gives_a_few_bytes_at_a_time) {
    // A source that hands over at most 3 bytes a call, as a pipe may: fields of every width that
    // read_bits reads, read across all its pieces and past its end, against the bits read one by
    // one.
    struct dribble {
        const std::vector<std::uint8_t>* data;
        std::size_t at;
    };
    std::vector<std::uint8_t> data(1000);
    for (std::size_t i = 0; i < data.size(); ++i) {
        data[i] = static_cast<std::uint8_t>(i * 37 + (i >> 3));
    }
    dribble state{&data, 0};
    byte_source source{
        &state, [](void* context, std::uint8_t* buffer, std::size_t capacity) {
            auto& d = *static_cast<dribble*>(context);
            std::size_t count = std::min({capacity, std::size_t{3}, d.data->size() - d.at});
            std::copy_n(d.data->begin() + static_cast<std::ptrdiff_t>(d.at), count, buffer);
            d.at += count;
            return static_cast<std::ptrdiff_t>(count);
        }};
    auto bit_at = [&](std::size_t bit) {
        return bit / 8 < data.size() ? (data[bit / 8] >> (7 - bit % 8)) & 1u : 1u;
    };
    std::uint8_t buffer[64];
    bit_reader reader;
    start_bit_reader(reader, source, buffer, sizeof buffer);
    std::size_t bit = 0;
    for (unsigned width = 1; bit < data.size() * 8 + 100; width = width % longest_read + 1) {
        unsigned expected = 0;
        for (unsigned k = 0; k < width; ++k) expected = expected << 1 | bit_at(bit++);
        ASSERT_EQ(read_bits(reader, width), expected) << "field of " << width << " at " << bit;
    }
    EXPECT_FALSE(reader.failed);
}

TEST(bit_reader, read_error_marks_reader_failed_and_reads_as_1_bits) {
    byte_source failing{nullptr,
                        [](void*, std::uint8_t*, std::size_t) -> std::ptrdiff_t { return -1; }};
    std::uint8_t buffer[min_bit_reader_buffer];
    bit_reader reader;
    start_bit_reader(reader, failing, buffer, sizeof buffer);
    EXPECT_EQ(read_bits(reader, 8), 0xFFu);
    EXPECT_TRUE(reader.failed);
}

}  // namespace
}  // namespace tonvert
