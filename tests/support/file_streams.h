// Byte sources and sinks over C stdio files.
#pragma once

#include <cstdio>

#include "core/byte_streams.h"

namespace tonvert {

// A source over a file open for reading in binary mode. The file stays the caller's to close.
byte_source file_source(std::FILE* file);

// A sink into a file open for writing in binary mode. The file stays the caller's to close.
byte_sink file_sink(std::FILE* file);

}  // namespace tonvert
