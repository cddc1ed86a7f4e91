#include "platform/CallLog.h"

#include <mutex>
#include <string_view>

namespace plat {
namespace {

std::mutex& LogLock() {
  static std::mutex lock;
  return lock;
}

std::vector<std::string>& Entries() {
  static std::vector<std::string> entries;
  return entries;
}

// Counts by name; per-frame callers pass the same literal every time, so the
// pointer is compared first and the text only for a new pointer.
struct Count {
  const char* pointer;
  std::string name;
  int64_t count;
};
std::vector<Count>& Counts() {
  static std::vector<Count> counts;
  return counts;
}

}  // namespace

void CallLogCount(const char* entry) {
  if (!entry) entry = "";
  std::lock_guard<std::mutex> guard(LogLock());
  for (Count& count : Counts()) {
    if (count.pointer == entry) {
      ++count.count;
      return;
    }
  }
  for (Count& count : Counts()) {
    if (count.name == entry) {
      count.pointer = entry;
      ++count.count;
      return;
    }
  }
  Counts().push_back(Count{entry, entry, 1});
}

int64_t CallLogCountOf(const char* entry) {
  std::lock_guard<std::mutex> guard(LogLock());
  const std::string_view name = entry ? entry : "";
  for (const Count& count : Counts())
    if (count.name == name) return count.count;
  return 0;
}

void CallLogAdd(const char* entry) {
  std::lock_guard<std::mutex> guard(LogLock());
  Entries().emplace_back(entry ? entry : "");
}

std::vector<std::string> CallLogEntries() {
  std::lock_guard<std::mutex> guard(LogLock());
  return Entries();
}

int CallLogFind(const char* entry, int from) {
  std::lock_guard<std::mutex> guard(LogLock());
  const std::vector<std::string>& entries = Entries();
  for (size_t i = from < 0 ? 0 : static_cast<size_t>(from); i < entries.size(); ++i) {
    if (entries[i] == entry) return static_cast<int>(i);
  }
  return -1;
}

void CallLogClear() {
  std::lock_guard<std::mutex> guard(LogLock());
  Entries().clear();
  Counts().clear();
}

}  // namespace plat
