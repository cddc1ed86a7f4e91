// What the program's start-up leaves unset for now: each hook a lower folder
// declares (base/System/EHooks.h) that no landed subsystem fills yet, with
// the subsystem that will fill it. The start-up check (tests) fails on a
// hook neither set by the start-up nor listed here, and on a listed hook
// the start-up sets or nothing declares: the list shrinks as subsystems land.
#pragma once
#include <cstdint>

struct TStartUpWait {
  const char* hook;      // the hook's name as it declares itself
  const char* waitsFor;  // the subsystem whose arrival fills it
};

const TStartUpWait* GetStartUpWaits(int32_t* count);
