#include "platform/CallLog.h"

#include <mutex>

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

}  // namespace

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
}

}  // namespace plat
