// TPCDXDevice: the device the PC display shell creates by class id. Until a
// graphics back end exists it is headless: the lifecycle runs as on the
// hardware device, nothing is drawn, and the device is never lost. It logs
// the shell-facing operations into the process call log.
#pragma once
#include <cstdint>

#include "render/Device/REDevice.h"

class TPCDXDevice : public TREDevice {
  TE_CLASS_INFO(TPCDXDevice, TREDevice, 0x411301)

 public:
  HRESULT InitializeAdapter() override;
  HRESULT CreateDevice(TPlatformWindow* window) override;
  // Release, reset to windowed operation (no full-screen mode), restore.
  HRESULT SetWindowedMode() override;
  // The headless adapter offers any mode: one not yet listed joins the
  // display-mode list. -1 before CreateDevice or without a mode.
  HRESULT SetFullScreenMode(TREDisplayMode* mode, TPlatformWindow* window) override;
  HRESULT Clear(int32_t, uint32_t, float, int32_t) override { return 0; }
  void SetVSync(uint8_t on) override { vsync_ = on; }
  uint8_t GetVSync() const { return vsync_; }

 private:
  uint8_t vsync_ = 1;
};
