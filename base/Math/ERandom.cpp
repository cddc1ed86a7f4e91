/*
 * Draws pseudo-random numbers by stepping a 31-bit state that is itself the value drawn, then
 * scaling it to a unit double and on to the range asked for. The per-thread functions read and
 * write the state through the thread-local slot, so the slot has to be allocated before a seed can
 * stick. The process-wide functions step one of two shared atomic words instead and need no
 * set-up.
 */
#include "base/Math/ERandom.h"

#include <atomic>

#include "platform/Tls.h"

namespace {

int g_randomSlot = -1;

// The process-wide states. Users race on them by design; relaxed atomics keep
// the race well-defined without adding a lock.
std::atomic<uint32_t> g_globalStates[2] = {4660, 4660};

constexpr double kUnitScale = 1.0 / 2147483648.0;  // 2^-31

// Subtracting state * 1043968403 equals adding state * 1103515245 modulo 2^31, because the two
// factors sum to 2^31. State 0 gives 12345, so an unseeded generator still moves on.
inline uint32_t Step(uint32_t state) { return (12345u - state * 1043968403u) & 0x7FFFFFFFu; }
inline double UnitOf(uint32_t state) { return static_cast<double>(state) * kUnitScale; }

uint32_t ThreadState() {
  if (g_randomSlot < 0) return 0;
  // The slot's pointer value is the state itself, not an address, so no per-thread memory has to
  // be allocated or released.
  return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(plat::TlsGetValue(g_randomSlot)));
}

void StoreThreadState(uint32_t state) {
  if (g_randomSlot >= 0) plat::TlsSetValue(g_randomSlot, reinterpret_cast<void*>(static_cast<uintptr_t>(state)));
}

uint32_t NextThreadState() {
  const uint32_t state = Step(ThreadState());
  StoreThreadState(state);
  return state;
}

uint32_t NextGlobalState(int generator) {
  std::atomic<uint32_t>& word = g_globalStates[generator];
  // Load and store are separate operations: two threads drawing at once may get the same value and
  // advance the word once. The index is not checked here; callers pass 0 or 1.
  const uint32_t state = Step(word.load(std::memory_order_relaxed));
  word.store(state, std::memory_order_relaxed);
  return state;
}

// low + truncate(unit * (high - low + 1)). The span and the sum are formed in
// 128 bits so that full-width ranges cannot overflow; |unit * span| <= 2^64.
__int128 OffsetInRange(int64_t low, int64_t high, double unit) {
  // For 1 to 6 the span is 6, and a unit of 0.5 gives 1 + 3 = 4.
  const __int128 span = static_cast<__int128>(high) - low + 1;
  return static_cast<__int128>(low) + static_cast<__int128>(unit * static_cast<double>(span));
}

// Raised to low when below it, then cut to high when above it.
int64_t ClampRange(__int128 value, int64_t low, int64_t high) {
  // The cut to high comes last, so a reversed range yields high: 5 to 3 returns 3.
  if (value < low) value = low;
  if (value > high) value = high;
  return static_cast<int64_t>(value);
}

float ClampedRangeFloat(double unit, float low, float high) {
  const double r = static_cast<double>(low) + unit * (static_cast<double>(high) - static_cast<double>(low));
  // Compared in double before rounding. With low above high, r cannot exceed low, so low is
  // returned.
  if (static_cast<double>(low) >= r) return low;
  if (static_cast<double>(high) <= r) return high;
  return static_cast<float>(r);
}

}  // namespace

bool AllocRandomSlot() {
  if (g_randomSlot < 0) g_randomSlot = plat::TlsAlloc();
  return g_randomSlot >= 0;
}

void FreeRandomSlot() {
  if (g_randomSlot >= 0) plat::TlsFree(g_randomSlot);
  // Back to -1, so a second call frees nothing and later draws start from state 0.
  g_randomSlot = -1;
}

int GetRandomSlotIndex() { return g_randomSlot; }

void SeedRandom(uint32_t state) { StoreThreadState(state & 0x7FFFFFFFu); }
uint32_t GetRandomState() { return ThreadState(); }

int32_t RandomInt() { return static_cast<int32_t>(NextThreadState()); }

float RandomUnit() {
  // Rounding to float can reach 1: the 64 highest states all become 1.0f.
  const float unit = static_cast<float>(UnitOf(NextThreadState()));
  if (unit < 0.0f) return 0.0f;
  if (unit > 1.0f) return 1.0f;
  return unit;
}

int32_t RandomIndex(int32_t n) {
  if (n <= 0) return 0;
  const int64_t r = static_cast<int64_t>(UnitOf(NextThreadState()) * n);
  if (r < 0) return 0;
  if (r > n - 1) return n - 1;
  return static_cast<int32_t>(r);
}

int32_t RandomRange(int32_t low, int32_t high) {
  return static_cast<int32_t>(ClampRange(OffsetInRange(low, high, UnitOf(NextThreadState())), low, high));
}

int64_t RandomRange64(int64_t low, int64_t high) {
  return ClampRange(OffsetInRange(low, high, UnitOf(NextThreadState())), low, high);
}

float RandomRangeFloat(float low, float high) { return ClampedRangeFloat(UnitOf(NextThreadState()), low, high); }

bool RandomBool() { return RandomInt() < 0x3FFFFFFF; }

bool RandomChance(float probability) {
  // Probability 0 is never true and 1 is always true, since the largest draw is 2^31 - 1. The draw
  // is made either way.
  return static_cast<double>(probability) * 2147483648.0 > static_cast<double>(RandomInt());
}

float RandomUnitFromState(uint32_t* state) {
  *state = Step(*state);
  return static_cast<float>(UnitOf(*state));
}

float RandomUnitFromSeed(uint32_t seed) {
  const uint32_t kept = NextThreadState();
  double unit = UnitOf(Step(seed & 0x7FFFFFFFu));
  if (unit > 1.0) unit = 1.0;
  // Scaling by 1001 gives 1000 the same share as the other steps: 0.5 becomes 500.5, cut to 500,
  // and returns 0.5.
  int64_t c = static_cast<int64_t>(unit * 1001.0);
  if (c < 0) c = 0;
  if (c > 1000) c = 1000;
  StoreThreadState(kept);
  return static_cast<float>(static_cast<double>(c) * 0.001);
}

// For n = 3 the results are 0 to 3, but 0 and 3 each come up about half as often as 1 or 2.
int32_t GlobalRandomRound(int32_t n) {
  // |unit * n + 0.49999| stays within n + 0.5, so the truncation fits.
  return static_cast<int32_t>(UnitOf(NextGlobalState(0)) * n + 0.49999);
}

float GlobalRandomUnit() { return static_cast<float>(UnitOf(NextGlobalState(0))); }

float GlobalRandomRangeFloat(float low, float high) {
  const double unit = UnitOf(NextGlobalState(0));
  return static_cast<float>(static_cast<double>(low) + unit * (static_cast<double>(high) - static_cast<double>(low)));
}

int32_t GlobalRandomRange(int32_t low, int32_t high) {
  const __int128 c = OffsetInRange(low, high, UnitOf(NextGlobalState(0)));
  // A reversed range ends here and returns low, unlike RandomRange, which returns high.
  if (c <= low) return low;
  return static_cast<int32_t>(c < high ? c : high);
}

float EffectsRandomRangeFloat(float low, float high) { return ClampedRangeFloat(UnitOf(NextGlobalState(1)), low, high); }

void SetGlobalRandomState(int generator, uint32_t state) {
  // Stored unmasked; bit 31 reads back until the next step drops it.
  if (generator == 0 || generator == 1) g_globalStates[generator].store(state, std::memory_order_relaxed);
}

uint32_t GetGlobalRandomState(int generator) {
  if (generator != 0 && generator != 1) return 0;
  return g_globalStates[generator].load(std::memory_order_relaxed);
}
