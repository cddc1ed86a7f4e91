// The hooks a folder declares for a higher one to fill (a callback or a
// service record the program's start-up sets): each names itself here with
// a test of whether it is set, so that a start-up check can list every hook
// and see which the program installs.
#pragma once
#include <cstdint>
#include <cstring>

using TEHookInstalledTest = bool (*)();

// Called during static initialisation (VT_HOOK); answers true.
bool RegisterHook(const char* name, TEHookInstalledTest installed);
int32_t GetHookCount();
// Null and false outside 0 .. count - 1.
const char* GetHookName(int32_t index);
bool IsHookInstalled(int32_t index);

#define VT_HOOK_JOIN2(a, b) a##b
#define VT_HOOK_JOIN(a, b) VT_HOOK_JOIN2(a, b)
// Beside the hook's storage, at file scope: VT_HOOK("TCTriggerAE::SetWorldBlockTest", g_test != nullptr)
#define VT_HOOK(name, installed)                                                              \
  namespace {                                                                                 \
  [[maybe_unused]] const bool VT_HOOK_JOIN(kHookNamed, __COUNTER__) = RegisterHook(name, [] { \
    return static_cast<bool>(installed);                                                      \
  });                                                                                         \
  }

// A service record (a struct of function pointers) counts as set when any
// of its pointers is.
template <class T>
bool IsSetRecord(const T& record) {
  static const T kEmpty{};
  return std::memcmp(&record, &kEmpty, sizeof(T)) != 0;
}
