// Counted start-up of the render engine module and the registration of its
// classes.
#pragma once
#include <cstdint>

#include "base/System/ETypes.h"

// First call starts the base library, registers the render classes, installs
// the engine's pixel conversion into the graphics extension library and
// registers the engine's shader names; later calls only count.
HRESULT StartupRenderModule();
// The call that brings the count to 0 removes the pixel conversion and shuts
// the base library down. Nothing when never started.
HRESULT ShutdownRenderModule();
// The floating-point control word the first start-up set on its thread
// (single precision, infinity control); the end of every outermost scene puts
// its exception masks back.
uint16_t GetSavedFloatControlWord();
int32_t GetRenderModuleCount();

// Counted: the first call starts the module and registers the two devices
// the display shell creates by class id (TDXDevice, TPCDXDevice, both on the
// render device); later calls only count. The first failure is answered
// without counting. A class already registered is not a failure.
HRESULT RegisterDirect3DDeviceClasses();
// Lowers that count; the call that brings it to 0 shuts the module down
// once, balancing the start of the first registration.
HRESULT ReleaseDirect3DDeviceClasses();
int32_t GetDirect3DDeviceClassesCount();
