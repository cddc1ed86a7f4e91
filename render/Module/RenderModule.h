// Counted start-up of the render engine module and the registration of its
// classes.
#pragma once
#include <cstdint>

#include "base/System/ETypes.h"

// First call: starts the base library, sets the thread's floating-point
// control word to single precision with infinity control and keeps it,
// registers the image readers (BMP, DDS, TGA, TIFF), the render classes in
// the engine's table order and the engine's shader names, and lends the
// graphics extension library the engine's pixel conversion and image
// decoding. Returns the base library's result; later calls only count and
// return 0.
HRESULT InitRenderEngineModule();
// The call that brings the count to 0 removes the image readers and what was
// lent to the graphics extension library and returns the base library's
// shut-down; other calls return 0. Class registrations and shader names stay.
HRESULT ShutdownRenderEngineModule();
int32_t GetRenderEngineModuleCount();
// The floating-point control word the first start-up set on its thread; the
// end of every outermost scene puts its exception masks back.
uint16_t GetSavedFloatControlWord();

// The shader name ids of the lightning and sword-trail drawing, registered
// at start-up (-1 before).
struct TRETrailShaderIds {
  int32_t lightningPixel = -1;
  int32_t lightningVertex = -1;
  int32_t swordTrailPixel = -1;
  int32_t swordTrailVertex = -1;
};
const TRETrailShaderIds& GetTrailShaderIds();

// Counted: the first call starts the module and registers the two devices
// the display shell creates by class id (TDXDevice, TPCDXDevice, both on the
// render device); later calls only count. The first failure is answered
// without counting. A class already registered is not a failure.
HRESULT RegisterDirect3DDeviceClasses();
// Lowers that count; the call that brings it to 0 shuts the module down
// once, balancing the start of the first registration.
HRESULT ReleaseDirect3DDeviceClasses();
int32_t GetDirect3DDeviceClassesCount();
