// The memory that the program's register streams live in, with their pages mapped at once.
#pragma once

#include <cstddef>

namespace tonvert {

// Allocates `size` bytes, releasable with std::free, for the arrays of the register streams, and
// where the system offers it (Linux 5.14 on), has all their whole pages mapped in one call.
// Otherwise each page is mapped by a fault when the decoder first writes to it, and for the longest
// tunes those faults add much to the decoding's time. Arrays of a quarter of a transparent huge
// page or more (512 KiB where huge pages are 2 MiB: tunes of some 37,000 frames on) start at a huge
// page and are asked to be given huge pages: mapping one costs a fraction of mapping its 512 small
// pages, though the whole huge page is then resident. Should any of the calls fail, the pages are
// small ones, or are simply mapped as they are written. A few dozen bytes of stack.
void* allocate_mapped(std::size_t size);

}  // namespace tonvert
