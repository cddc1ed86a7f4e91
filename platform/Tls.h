// Thread-local slots addressed by index, as the base library's per-thread heap
// and random generator use them.
#pragma once

namespace plat {

// Allocates a slot; every thread's value starts null. Returns -1 when none is free.
int TlsAlloc();
bool TlsFree(int index);
// Value of the calling thread; null for an invalid index.
void* TlsGetValue(int index);
bool TlsSetValue(int index, void* value);

}  // namespace plat
