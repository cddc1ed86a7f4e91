// Replaces the global operator new and delete of a test binary so that a
// test can count the operator new calls its own thread makes while counting
// is on. Include it in exactly one source of the binary (the replacements
// are ordinary definitions).
#pragma once
#include <cstdint>
#include <cstdlib>
#include <new>

namespace testsupport {
thread_local bool countingNew = false;
thread_local int64_t newCalls = 0;

// The operator new calls the callable makes on this thread.
template <class F>
int64_t CountNewCalls(F&& f) {
  newCalls = 0;
  countingNew = true;
  f();
  countingNew = false;
  return newCalls;
}
}  // namespace testsupport

void* operator new(size_t size) {
  if (testsupport::countingNew) ++testsupport::newCalls;
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](size_t size) {
  if (testsupport::countingNew) ++testsupport::newCalls;
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void* operator new(size_t size, const std::nothrow_t&) noexcept {
  if (testsupport::countingNew) ++testsupport::newCalls;
  return std::malloc(size ? size : 1);
}
void* operator new[](size_t size, const std::nothrow_t&) noexcept {
  if (testsupport::countingNew) ++testsupport::newCalls;
  return std::malloc(size ? size : 1);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
