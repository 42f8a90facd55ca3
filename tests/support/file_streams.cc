// Reading and writing C stdio files through a byte source and sink.
#include "file_streams.h"

namespace tonvert {

namespace {

std::ptrdiff_t read_file(void* context, std::uint8_t* buffer, std::size_t capacity) {
    auto* file = static_cast<std::FILE*>(context);
    std::size_t got = std::fread(buffer, 1, capacity, file);
    if (got > 0) {
        return static_cast<std::ptrdiff_t>(got);
    }
    // fread gives 0 both at the end and on an error, so ferror tells them apart.
    return std::ferror(file) ? -1 : 0;
}

bool write_file(void* context, const std::uint8_t* bytes, std::size_t count) {
    return std::fwrite(bytes, 1, count, static_cast<std::FILE*>(context)) == count;
}

}  // namespace

byte_source file_source(std::FILE* file) {
    return {file, read_file};
}

byte_sink file_sink(std::FILE* file) {
    return {file, write_file};
}

}  // namespace tonvert
