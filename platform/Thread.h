// Threads with the attributes the engine sets: stack size, processor affinity,
// priority and a debugger name.
#pragma once
#include <cstdint>

namespace plat {

struct ThreadHandle;  // opaque

using ThreadEntry = uint32_t (*)(void* argument);

// Starts a thread running entry(argument). `stackSize` 0 takes the default.
// Returns null when the thread could not be created.
ThreadHandle* CreateThread(ThreadEntry entry, void* argument, uint32_t stackSize);
// Waits for the thread to end (timeoutMs < 0: for ever). True when it ended.
bool WaitThread(ThreadHandle* thread, int32_t timeoutMs);
// Exit code of an ended thread; 0 while it still runs.
uint32_t ThreadExitCode(ThreadHandle* thread);
// Frees the handle; the thread must have ended (or is detached when it has not).
void CloseThread(ThreadHandle* thread);

// Records the affinity mask and applies the processors of it that exist on this
// machine (a mask naming none that exists is recorded only). Returns the
// previous recorded mask (a new thread starts with the process mask), 0 for a
// null handle.
uint64_t SetThreadAffinity(ThreadHandle* thread, uint64_t mask);
uint64_t GetThreadAffinity(ThreadHandle* thread);
// Affinity of the calling thread (main thread pinning).
uint64_t SetCurrentThreadAffinity(uint64_t mask);
// Priority is recorded; Linux threads of one process share a scheduling class.
void SetThreadPriority(ThreadHandle* thread, int priority);
int GetThreadPriority(ThreadHandle* thread);
// Names the thread for debuggers, cut to the 15 characters Linux keeps.
void SetThreadName(ThreadHandle* thread, const char* name);
void SetCurrentThreadName(const char* name);

// Processors the process may run on, one bit each. Tests may fake it.
uint64_t GetProcessAffinityMask();
void SetFakeProcessAffinityMask(uint64_t mask);  // 0 restores the real mask

uint32_t CurrentThreadId();
void SleepMs(uint32_t milliseconds);  // 0 yields the processor

}  // namespace plat
