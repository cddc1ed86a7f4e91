#include "render/Device/PCDXDevice.h"

#include "platform/CallLog.h"

HRESULT TPCDXDevice::InitializeAdapter() {
  plat::CallLogAdd("InitializeAdapter");
  return TREDevice::InitializeAdapter();
}

HRESULT TPCDXDevice::CreateDevice(TPlatformWindow* focusWindow) {
  plat::CallLogAdd("CreateDevice");
  return TREDevice::CreateDevice(focusWindow);
}

HRESULT TPCDXDevice::SetWindowedMode() {
  plat::CallLogAdd("SetWindowedMode");
  if (!IsCreated()) return kDeviceNotCreated;
  ReleaseDeviceObjects();
  fullScreenMode = nullptr;
  RestoreDeviceObjects();
  return 0;
}

HRESULT TPCDXDevice::SetFullScreenMode(TREDisplayMode* mode, TPlatformWindow*) {
  plat::CallLogAdd("SetFullScreenMode");
  if (!IsCreated() || !mode) return kDeviceFailed;
  int32_t index =
      FindDisplayModeIndex(displayModes, mode->width, mode->height, mode->format, mode->refreshRate);
  if (index < 0) index = displayModes.Add(mode);
  ReleaseDeviceObjects();
  aspect = mode->height > 0 ? static_cast<float>(mode->width) / static_cast<float>(mode->height) : 1.3333334f;
  SetViewport({0, mode->width, 0, mode->height, 0.0f, 1.0f});
  fullScreenMode = displayModes.GetMode(index);
  currentDisplaySurface = nullptr;
  RestoreDeviceObjects();
  return 0;
}
