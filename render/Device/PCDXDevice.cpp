/*
 * Runs the device lifecycle, mode switching and display surface bookkeeping without drawing.
 * InitializeAdapter fills the mode list that both SetFullScreenMode and CreateDisplaySurface
 * search, so it has to run before either can succeed. A mode switch releases the device objects,
 * changes the state and then restores them. Full-screen and surface operation exclude each other:
 * a full-screen switch drops the current surface, and SetDisplaySurface refuses until
 * SetWindowedMode has cleared the mode.
 */
#include "render/Device/PCDXDevice.h"

#include "platform/CallLog.h"
#include "platform/Window.h"

namespace {

// A height of 0 or less takes the 4:3 ratio instead of dividing; 1920 x 1080 gives about 1.778.
float AspectOf(int32_t width, int32_t height) {
  return height > 0 ? static_cast<float>(width) / static_cast<float>(height) : 1.3333334f;
}

void AppendMode(TREDisplayModeList& list, int32_t width, int32_t height, int32_t format, int32_t refresh) {
  TREDisplayMode* mode = new TREDisplayMode(width, height, format, refresh);
  list.Add(mode);
  // Gives up the creating reference, so the list alone keeps the mode alive.
  mode->Release();
}

}  // namespace

HRESULT TPCDXDevice::InitializeAdapter() {
  plat::CallLogAdd("InitializeAdapter");
  const HRESULT result = TREDevice::InitializeAdapter();
  if (result < 0) return result;
  AppendMode(displayModes, 0, 0, 4, 60);
  for (const plat::DisplayMode& mode : plat::GetDisplayModes())
    AppendMode(displayModes, mode.width, mode.height, mode.format, mode.refresh);
  return 0;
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
  // The lookup compares values, so the caller may pass a mode object of its own; the one kept
  // below is the list's.
  const int32_t index =
      FindDisplayModeIndex(displayModes, mode->width, mode->height, mode->format, mode->refreshRate);
  if (index < 0) return kDeviceFailed;
  ReleaseDeviceObjects();
  aspect = AspectOf(mode->width, mode->height);
  SetViewport({0, mode->width, 0, mode->height, 0.0f, 1.0f});
  fullScreenMode = displayModes.GetMode(index);
  currentDisplaySurface = nullptr;
  RestoreDeviceObjects();
  return 0;
}

HRESULT TPCDXDevice::CreateDisplaySurface(TERef& out, const TREDisplaySurfaceRequest& request) {
  if (!IsCreated()) return kDeviceFailed;
  // The chosen mode only proves that the request can be met and supplies the refresh rate; size
  // and format come from the request.
  const TREDisplayMode* mode =
      ChooseDisplayMode(displayModes, request.width, request.height, request.format, request.refreshRate);
  if (!mode) return kDeviceFailed;
  vsync_ = request.vsync;
  TREDisplaySurface* surface = new TREDisplaySurface;
  surface->device = this;
  surface->width = request.width;
  surface->height = request.height;
  if (request.width == 0) {
    // The window's client size; without a window the device's, else the
    // desktop's.
    plat::Rect client;
    if (plat::GetClientRect(request.window, &client) || plat::GetClientRect(window, &client) ||
        plat::GetWindowRect(plat::GetDesktopWindow(), &client)) {
      surface->width = client.Width();
      surface->height = client.Height();
    }
  }
  surface->backBufferCount = request.backBufferCount;
  surface->format = request.format;
  // A surface sized from a window records refresh rate 0 instead of the matched mode's.
  surface->refreshRate = request.width == 0 ? 0 : mode->refreshRate;
  surface->value = request.value;
  surface->window = request.window;
  displaySurfaces.Add(surface);
  out = surface;
  surface->Release();
  return 0;
}

HRESULT TPCDXDevice::SetDisplaySurface(TREDisplaySurface* surface) {
  if (fullScreenMode || !surface) return kDeviceFailed;
  SetViewport({0, surface->width, 0, surface->height, 0.0f, 1.0f});
  currentDisplaySurface = surface;
  aspect = AspectOf(surface->width, surface->height);
  return 0;
}
