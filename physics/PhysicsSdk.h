// The physics SDK object: one per process, created at start-up and released
// at shut-down. It hands out the two physics world places. The physics back
// end is not part of this build yet: the SDK is an empty stand-in.
#pragma once
#include <cstdint>

#include "base/System/ETypes.h"

struct TPhysicsSdk {
  int32_t worldPlacesTaken = 0;
};

// Creates the SDK into `out` and makes it the process's SDK. E_FAIL when one
// exists already.
HRESULT CreatePhysicsSdk(TPhysicsSdk** out);
// Releases the SDK (null does nothing) and forgets it when it is the process's.
void ReleasePhysicsSdk(TPhysicsSdk* sdk);
// The process's SDK, or null.
TPhysicsSdk* GetPhysicsSdk();
