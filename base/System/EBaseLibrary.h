// Counted start-up and shut-down of the base library.
#pragma once
#include "base/System/ETypes.h"

// Only the first start-up and the last shut-down do work; both run on the main
// thread and always return 0.
HRESULT StartupBaseLibrary();
HRESULT ShutdownBaseLibrary();
int32_t GetBaseLibraryStartupCount();
