// The thread entry points' way into a memory space, kept out of the memory
// space header that nearly every source includes.
#pragma once

struct TEMemorySpace;

// Free of a block the caller holds from this space and from nowhere else (the
// thread heap's entry points, whose block header names the heap): a small
// block whose own head reads in use goes straight to its quick list; anything
// else takes MemorySpaceFree's checks.
void MemorySpaceFreeHeld(TEMemorySpace* space, void* block);
