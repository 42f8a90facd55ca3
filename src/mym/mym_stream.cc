// The streaming MYM decoder: opening, a frame at a time, paced, and frames in bulk.
#include "mym/mym_stream.h"

#include <cstring>

#include "mym/bit_reader.h"
#include "mym/block_decoder_internal.h"

namespace tonvert {

namespace {

static_assert(mym_paced_share * (block_length - 1) >=
              block_length * register_count * (1 + copy_work));

// Sets the stream at the start of the tune, unpaced.
void start_stream(mym_stream& stream) {
    stream.next_frame = 0;
    stream.cut_short = false;
    stream.decoding_ahead = false;
    stream.paced_block = nullptr;
    stream.frames = stream.block;
}

// Decodes the next block into the stream's block, or `share` more of it.
status decode_share(mym_stream& stream, std::size_t share) {
    return decode_block(stream.decoder, interleaved_frames{stream.block}, share);
}

}  // namespace

status open_mym_stream(mym_stream& stream, byte_source source) {
    return open_mym_stream(stream, source, stream.buffer, sizeof stream.buffer);
}

status open_mym_stream(mym_stream& stream, byte_source source, std::uint8_t* buffer,
                       std::size_t buffer_size) {
    start_stream(stream);
    return open_block_decoder(stream.decoder, source, buffer, buffer_size, stream.frame_count);
}

status open_mym_stream(mym_stream& stream, const std::uint8_t* data, std::size_t size) {
    start_stream(stream);
    return open_block_decoder(stream.decoder, data, size, stream.buffer, sizeof stream.buffer,
                              stream.frame_count);
}

bool pace_mym_stream(mym_stream& stream, std::uint8_t* paced_block) {
    if (stream.next_frame != 0) {
        return false;
    }
    if (stream.decoder.result == status::ok) {
        stream.paced_block = paced_block;
        stream.frames = paced_block;
    }
    return true;
}

std::size_t mym_frame_count(const mym_stream& stream) {
    return stream.frame_count;
}

bool mym_truncated(const mym_stream& stream) {
    return stream.paced_block != nullptr ? stream.cut_short : read_past_end(stream.decoder.reader);
}

status decode_mym_block(mym_stream& stream) {
    return decode_share(stream, whole_block);
}

bool next_mym_frame_out_of_line(mym_stream& stream, std::uint8_t* registers) {
    if (stream.next_frame == stream.frame_count) {
        return false;
    }
    std::size_t number = stream.next_frame / block_length;
    std::size_t frame = stream.next_frame % block_length;
    const block_decoder& decoder = stream.decoder;
    if (frame == 0) {
        // The block is decoded now, or what a paced stream left of it when it was decoded ahead:
        // nothing but for the first block, or a failure found in it, which is given now.
        if (decoder.blocks_decoded <= number) {
            decode_mym_block(stream);
        }
        stream.cut_short = read_past_end(decoder.reader);
        if (decoder.result != status::ok) {
            return false;
        }
        // Paced, the block's frames are given from the second block, while the next block is
        // decoded over them in the stream's own from the block's second frame on.
        if (stream.paced_block != nullptr) {
            std::memcpy(stream.paced_block, stream.block, sizeof stream.block);
            stream.decoding_ahead = (number + 1) * block_length < stream.frame_count;
        }
    } else if (stream.decoding_ahead) {
        stream.decoding_ahead = decode_share(stream, mym_paced_share) == status::ok &&
                                decoder.blocks_decoded == number + 1;
    }
    std::memcpy(registers, stream.frames + frame * register_count, register_count);
    ++stream.next_frame;
    return true;
}

std::size_t read_mym_frames(mym_stream& stream, std::uint8_t* frames, std::size_t capacity) {
    std::size_t count = 0;
    while (count < capacity) {
        std::size_t frame = stream.next_frame % block_length;
        if (frame != 0 && !stream.decoding_ahead && stream.next_frame < stream.frame_count) {
            std::size_t run = block_length - frame;
            run = run < capacity - count ? run : capacity - count;
            std::size_t left = stream.frame_count - stream.next_frame;
            run = run < left ? run : left;
            std::memcpy(frames + count * register_count, stream.frames + frame * register_count,
                        run * register_count);
            stream.next_frame = static_cast<std::uint16_t>(stream.next_frame + run);
            count += run;
        } else if (next_mym_frame(stream, frames + count * register_count)) {
            ++count;
        } else {
            break;
        }
    }
    return count;
}

}  // namespace tonvert
