// The floating-point control word the engine sets and restores around its
// scenes (the x87 layout: bits 0-5 exception masks, 8-9 precision, 10-11
// rounding, 12 infinity control), kept per thread. The program's arithmetic
// runs on SSE in IEEE single and double precision whatever the word says,
// so results stay reproducible; the word keeps what the engine asked for.
#pragma once
#include <cstdint>

namespace plat {

constexpr uint16_t kFloatExceptionMasks = 0x003F;  // all six masked
constexpr uint16_t kFloatPrecisionMask = 0x0300;
constexpr uint16_t kFloatPrecision24 = 0x0000;
constexpr uint16_t kFloatPrecision53 = 0x0200;
constexpr uint16_t kFloatPrecision64 = 0x0300;
constexpr uint16_t kFloatInfinityControl = 0x1000;
// What every thread starts with: exceptions masked, 53-bit precision,
// rounding to nearest.
constexpr uint16_t kFloatDefaultControlWord = 0x027F;

uint16_t GetFloatControlWord();
void SetFloatControlWord(uint16_t word);
// Clears the thread's pending floating-point exception flags.
void ClearFloatExceptions();

}  // namespace plat
