/*
 * Keeps one process-wide list of named hooks, each with a test of whether it is set. Registration
 * appends, and the queries address entries by their position in that order.
 */
#include "base/System/EHooks.h"

#include <vector>

namespace {

struct THookEntry {
  const char* name;
  TEHookInstalledTest installed;
};

// Filled during static initialisation, read afterwards.
std::vector<THookEntry>& Hooks() {
  // Built on first use, so a static initialiser can register before this file's own have run.
  static auto* hooks = new std::vector<THookEntry>();
  return *hooks;
}

}  // namespace

bool RegisterHook(const char* name, TEHookInstalledTest installed) {
  Hooks().push_back({name, installed});
  return true;
}

int32_t GetHookCount() { return static_cast<int32_t>(Hooks().size()); }

const char* GetHookName(int32_t index) {
  return index >= 0 && index < GetHookCount() ? Hooks()[static_cast<size_t>(index)].name : nullptr;
}

bool IsHookInstalled(int32_t index) {
  if (index < 0 || index >= GetHookCount()) return false;
  const THookEntry& entry = Hooks()[static_cast<size_t>(index)];
  return entry.installed && entry.installed();
}
