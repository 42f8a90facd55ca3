// Decodes a three-frame MYM tune held in memory and checks its frames, then writes it as a PSG
// file for a chip at twice the clock into memory and checks the periods doubled.
#include <tonvert/tonvert.hpp>

#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

// The frame count, 3, low byte first, then the bit stream. R0: new value 0x10, new value 0x20,
// copy of the frame before to the end of the block. R1 to R6 unchanged. R7: new value 0x3E (tone
// on channel A only), copy. R8: new value 15, copy. R9 to R13 unchanged.
const std::uint8_t tune[] = {0x03, 0x00, 0xE2, 0x19, 0x05, 0xFF, 0xE8, 0x1C,
                             0xFA, 0xFF, 0xFB, 0xBE, 0xFF, 0xF8, 0x00};

// The registers of each frame; an unchanged register holds 0 from the start.
const std::uint8_t frames[3][tonvert::register_count] = {
    {0x10, 0, 0, 0, 0, 0, 0, 0x3E, 15, 0, 0, 0, 0, 0},
    {0x20, 0, 0, 0, 0, 0, 0, 0x3E, 15, 0, 0, 0, 0, 0},
    {0x20, 0, 0, 0, 0, 0, 0, 0x3E, 15, 0, 0, 0, 0, 0},
};

bool append(void* context, const std::uint8_t* bytes, std::size_t count) {
    auto& file = *static_cast<std::vector<std::uint8_t>*>(context);
    file.insert(file.end(), bytes, bytes + count);
    return true;
}

}  // namespace

int main() {
    tonvert::memory_bytes bytes{tune, sizeof tune};
    tonvert::register_streams streams;
    if (tonvert::decode_mym(tonvert::memory_source(bytes), streams) != tonvert::status::ok ||
        streams.frame_count != 3) {
        std::puts("consumer: the tune does not decode to 3 frames");
        return 1;
    }
    for (std::size_t f = 0; f < 3; ++f) {
        for (unsigned r = 0; r < tonvert::register_count; ++r) {
            if (streams.values[r][f] != frames[f][r]) {
                std::printf("consumer: frame %zu has %u in R%u, not %u\n", f,
                            unsigned{streams.values[r][f]}, r, unsigned{frames[f][r]});
                return 1;
            }
        }
    }

    // Every period times freq_to / freq_from; the writer calls the rescaler frame by frame.
    std::vector<std::uint8_t> psg;
    double rescale_ratio = 2.0;
    tonvert::status written =
        tonvert::write_psg({&psg, append}, streams, tonvert::rescale_adjustment(rescale_ratio));
    // A 16-byte header, then per frame the marker 0xFF and 14 pairs, R0's first, then one more
    // 0xFF that closes the last frame.
    bool doubled =
        written == tonvert::status::ok && psg.size() == 16 + 3 * 29 + 1 && psg.back() == 0xFF;
    for (std::size_t f = 0; doubled && f < 3; ++f) {
        const std::uint8_t* record = &psg[16 + 29 * f];
        doubled = record[0] == 0xFF && record[1] == 0 && record[2] == 2 * frames[f][0];
    }
    if (!doubled) {
        std::puts("consumer: the PSG file does not hold the tune at twice the clock");
        return 1;
    }
    std::puts("consumer: decoded 3 frames and wrote them at twice the clock");
    return 0;
}
