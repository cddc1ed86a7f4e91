#include "platform/CallLog.h"

#include <map>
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

std::map<std::string, int64_t, std::less<>>& Counts() {
  static std::map<std::string, int64_t, std::less<>> counts;
  return counts;
}

}  // namespace

void CallLogCount(const char* entry) {
  std::lock_guard<std::mutex> guard(LogLock());
  const std::string_view name = entry ? entry : "";
  auto at = Counts().find(name);
  if (at == Counts().end())
    Counts().emplace(std::string(name), 1);
  else
    ++at->second;
}

int64_t CallLogCountOf(const char* entry) {
  std::lock_guard<std::mutex> guard(LogLock());
  auto at = Counts().find(std::string_view(entry ? entry : ""));
  return at == Counts().end() ? 0 : at->second;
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
