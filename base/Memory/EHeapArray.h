// Arrays of 4-byte elements from the calling thread's heap, the allocation
// the system's containers of such elements share.
#pragma once
#include <cstddef>

// `count` 4-byte elements, as ThreadHeapAlloc gives them (count 0 asks for 0
// bytes). Throws std::bad_alloc, allocating nothing, when count x 4 does not
// fit in 32 bits.
void* ThreadHeapAllocArray4(size_t count);
