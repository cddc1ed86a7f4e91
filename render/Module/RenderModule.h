// Counted start-up of the render engine module and the registration of its
// classes.
#pragma once
#include <cstdint>

#include "base/System/ETypes.h"

// First call starts the base library and the module; later calls only count.
HRESULT StartupRenderModule();
// The call that brings the count to 0 shuts the module down, then the base
// library. Nothing when never started.
HRESULT ShutdownRenderModule();
int32_t GetRenderModuleCount();

// Starts the module (counted) and registers the render classes, among them
// the devices created by class id. Balanced by one ShutdownRenderModule.
HRESULT RegisterRenderClasses();
