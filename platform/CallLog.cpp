#include "platform/CallLog.h"

#include <atomic>
#include <cstdint>
#include <deque>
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

// Counts by name, kept per thread: each thread that counts a name gets a cell
// of its own, which only that thread writes, so counting needs no lock and
// no locked instruction. A name's count is the sum of its cells since each
// cell's clearing mark. Cells are never removed, so their addresses stay
// valid for the per-thread caches below, and counts of ended threads stay.
struct Cell {
  explicit Cell(std::string_view text) : name(text) {}
  std::string name;
  std::atomic<int64_t> count{0};
  std::atomic<int64_t> clearedAt{0};
};
std::deque<Cell>& Cells() {
  static std::deque<Cell> cells;
  return cells;
}

// Per-frame callers pass the same literal every time: each thread remembers
// its cell of a literal by the literal's address.
struct CachedCount {
  const char* pointer = nullptr;
  Cell* cell = nullptr;
};
constexpr size_t kCachedCounts = 64;
thread_local CachedCount t_cachedCounts[kCachedCounts];
// Every cell this thread owns (a literal may leave the small cache).
thread_local std::vector<Cell*> t_cells;

// This thread's cell of a literal not in its cache, which then holds it.
[[gnu::noinline]] Cell* FindCell(const char* entry, CachedCount& cached) {
  Cell* found = nullptr;
  for (Cell* cell : t_cells) {
    if (cell->name == entry) {
      found = cell;
      break;
    }
  }
  if (!found) {
    std::lock_guard<std::mutex> guard(LogLock());
    found = &Cells().emplace_back(entry);
    t_cells.push_back(found);
  }
  cached.pointer = entry;
  cached.cell = found;
  return found;
}

}  // namespace

void CallLogCount(const char* entry) {
  if (!entry) entry = "";
  CachedCount& cached = t_cachedCounts[(reinterpret_cast<uintptr_t>(entry) >> 3) % kCachedCounts];
  Cell* cell = cached.pointer == entry ? cached.cell : FindCell(entry, cached);
  cell->count.store(cell->count.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
}

int64_t CallLogCountOf(const char* entry) {
  std::lock_guard<std::mutex> guard(LogLock());
  const std::string_view name = entry ? entry : "";
  int64_t total = 0;
  for (const Cell& cell : Cells())
    if (cell.name == name)
      total += cell.count.load(std::memory_order_relaxed) - cell.clearedAt.load(std::memory_order_relaxed);
  return total;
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
  for (Cell& cell : Cells())
    cell.clearedAt.store(cell.count.load(std::memory_order_relaxed), std::memory_order_relaxed);
}

}  // namespace plat
