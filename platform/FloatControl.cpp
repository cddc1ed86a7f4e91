/*
 * Keeps a per-thread control word as plain data; only ClearFloatExceptions touches the thread's
 * real floating-point environment.
 */
#include "platform/FloatControl.h"

#include <cfenv>

namespace plat {

namespace {
thread_local uint16_t t_controlWord = kFloatDefaultControlWord;
}

uint16_t GetFloatControlWord() { return t_controlWord; }

void SetFloatControlWord(uint16_t word) { t_controlWord = word; }

void ClearFloatExceptions() { std::feclearexcept(FE_ALL_EXCEPT); }

}  // namespace plat
