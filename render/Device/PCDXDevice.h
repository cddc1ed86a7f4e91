// TPCDXDevice: the device the PC display shell creates by class id. Until a
// graphics back end exists it is headless: the lifecycle runs as on the
// hardware device, the adapter offers the window layer's screen modes,
// display surfaces take the size of their window, nothing is drawn and the
// device is never lost. It logs the shell-facing operations into the process
// call log.
#pragma once
#include <cstdint>

#include "render/Device/REDevice.h"

class TPCDXDevice : public TREDevice {
  TE_CLASS_INFO(TPCDXDevice, TREDevice, 0x411301)

 public:
  // Lists the desktop (width and height 0, format 4, its refresh rate), then
  // the window layer's screen modes in their order.
  HRESULT InitializeAdapter() override;
  HRESULT CreateDevice(TPlatformWindow* window) override;
  // Release, reset to windowed operation (no full-screen mode), restore.
  HRESULT SetWindowedMode() override;
  // -1 before CreateDevice, without a mode or for a mode the adapter does
  // not list; else the listed mode becomes current.
  HRESULT SetFullScreenMode(TREDisplayMode* mode, TPlatformWindow* window) override;
  // -1 before CreateDevice or when no listed mode fits the request; a
  // width of 0 asks for the window's client size (without a window: the
  // device's window, else the desktop's size).
  HRESULT CreateDisplaySurface(TERef& out, const TREDisplaySurfaceRequest& request) override;
  // -1 in full-screen operation or without a surface; else the surface is
  // presented to and gives the aspect ratio.
  HRESULT SetDisplaySurface(TREDisplaySurface* surface) override;
  HRESULT Clear(int32_t, uint32_t, float, int32_t) override { return 0; }
  void SetVSync(uint8_t on) override { vsync_ = on; }
  uint8_t GetVSync() const { return vsync_; }

 private:
  uint8_t vsync_ = 1;
};
