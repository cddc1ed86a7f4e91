// Pseudo-random generators: one per thread (state in a thread-local slot) and
// two process-wide ones for audio-visual feedback and effects.
//
// Every generator steps as next = (12345 - state * 1043968403) & 0x7FFFFFFF in
// 32-bit unsigned arithmetic, i.e. next = (1103515245 * state + 12345) mod 2^31;
// the new state is the value drawn. A unit value is state * 2^-31, computed
// exactly in double; functions that return float round their final result once.
#pragma once
#include <cstdint>

// Per-thread generator slot (base-library start-up and shut-down). While the
// slot is unallocated (index -1) every thread draws from state 0 and nothing
// is stored. Allocating an allocated slot keeps it.
bool AllocRandomSlot();
void FreeRandomSlot();
int GetRandomSlotIndex();

// State of the calling thread's generator; seeding keeps the low 31 bits.
void SeedRandom(uint32_t state);
uint32_t GetRandomState();

// Per-thread draws; each advances the thread's generator one step.
int32_t RandomInt();                                 // 0 .. 2^31 - 1
float RandomUnit();                                  // [0, 1]
int32_t RandomIndex(int32_t n);                      // 0 .. n - 1; 0 without a step for n <= 0
int32_t RandomRange(int32_t low, int32_t high);      // low .. high
int64_t RandomRange64(int64_t low, int64_t high);    // low .. high
float RandomRangeFloat(float low, float high);       // [low, high]
bool RandomBool();                                   // true when a draw < 0x3FFFFFFF
bool RandomChance(float probability);                // true with `probability` for 0..1

// A draw from a generator whose state the caller keeps: advances *state one
// step and returns the new state times 2^-31, in [0, 1).
float RandomUnitFromState(uint32_t* state);

// A value in {0, 0.001, ..., 1} that depends only on `seed`; the thread's own
// sequence advances by exactly one step.
float RandomUnitFromSeed(uint32_t seed);

// Process-wide generators without a lock, both starting at 4660. Their
// sequences are shared by all users and not reproducible.
int32_t GlobalRandomRound(int32_t n);                 // truncate(unit * n + 0.49999)
float GlobalRandomUnit();                             // not clamped
float GlobalRandomRangeFloat(float low, float high);  // not clamped
int32_t GlobalRandomRange(int32_t low, int32_t high);
float EffectsRandomRangeFloat(float low, float high);  // second generator, clamped

// Direct access to the process-wide states (0: the first, 1: the second).
void SetGlobalRandomState(int generator, uint32_t state);
uint32_t GetGlobalRandomState(int generator);
