#include "base/Storage/EEmbeddedClasses.h"

#include <atomic>
#include <mutex>

namespace {
// Few classes are embedded only: a fixed table, read without locks (a slot
// is filled before the count that publishes it).
constexpr int32_t kMaxEmbeddedOnlyClasses = 16;
std::atomic<uint32_t> embeddedOnlyClasses[kMaxEmbeddedOnlyClasses];
std::atomic<int32_t> embeddedOnlyCount{0};
}  // namespace

bool MarkClassEmbeddedOnly(uint32_t classId) {
  static std::mutex marking;
  const std::lock_guard<std::mutex> lock(marking);
  if (IsClassEmbeddedOnly(classId)) return true;
  const int32_t n = embeddedOnlyCount.load(std::memory_order_acquire);
  if (n >= kMaxEmbeddedOnlyClasses) return false;
  embeddedOnlyClasses[n].store(classId, std::memory_order_relaxed);
  embeddedOnlyCount.store(n + 1, std::memory_order_release);
  return true;
}

bool IsClassEmbeddedOnly(uint32_t classId) {
  const int32_t n = embeddedOnlyCount.load(std::memory_order_acquire);
  for (int32_t i = 0; i < n; ++i)
    if (embeddedOnlyClasses[i].load(std::memory_order_relaxed) == classId) return true;
  return false;
}
