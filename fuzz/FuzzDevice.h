// The program's own Direct3D 9 device over the headless graphics stand-in, for
// fuzz targets that make device objects from pack data: a hidden window, the
// adapter and the device, made once per fuzz process the way the display
// makes them, so the checks the program relies on when it creates buffers,
// declarations and textures are the ones fuzzed.
#pragma once
#include <cstdlib>

#include "platform/Window.h"
#include "render/D3D9/PCDXDevice.h"

namespace fuzzdevice {

inline plat::LResult WindowProc(plat::WindowHandle window, uint32_t message, plat::WParam w, plat::LParam l) {
  return plat::DefWindowProc(window, message, w, l);
}

// The device; the render module must be started first. Ends the process when
// the stand-in cannot give one (a broken harness, not a finding).
inline TPCDXDevice* Device() {
  static TPCDXDevice* device = [] {
    if (!plat::RegisterWindowClass("Fuzz Device", 0, &WindowProc, 0)) std::abort();
    plat::WindowHandle window =
        plat::CreateWindow(0, "Fuzz Device", "Fuzz", plat::kWsOverlappedWindow, 0, 0, 640, 480, nullptr);
    auto* made = new TPCDXDevice;
    if (!window || made->InitializeAdapter() != 0 || made->CreateDevice(window) != 0) std::abort();
    return made;
  }();
  return device;
}

}  // namespace fuzzdevice
