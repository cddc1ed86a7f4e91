/*
 * Runs the PC's Direct3D 9 device: it lists modes and formats, creates the device and its swap
 * chains, and brings them back after a loss. Frames are drawn into an off-screen target that
 * Present copies into the back buffer of the current display surface's swap chain, or of the
 * device itself in full-screen mode. InitializeAdapter has to come before CreateDevice, which
 * needs the adapter object and the mode list. TestDeviceLost and SetFullScreenMode share one
 * order: release the device objects, reset, upload the states, restore. The fog, shade and
 * transform setters store their value even before creation, so UploadRenderStates can send it to a
 * new or reset device.
 */
#include "render/D3D9/PCDXDevice.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/System/ETime.h"
#include "platform/File.h"
#include "platform/Graphics/GfxExtensions.h"
#include "platform/Window.h"
#include "render/D3D9/DXFormats.h"
#include "render/D3D9/DXResources.h"
#include "render/Device/REFormatLists.h"
#include "render/Device/REImmediate.h"

using namespace plat::gfx;

namespace {

// Width over height, 1280 by 720 giving about 1.78; a height of 0 or less yields 4:3 instead of a
// division by zero.
float AspectOf(int32_t width, int32_t height) {
  return height > 0 ? static_cast<float>(width) / static_cast<float>(height) : 1.3333334f;
}

// The list holds its own reference to the mode, so the one from creation is given back here.
void AppendMode(TREDisplayModeList& list, int32_t width, int32_t height, int32_t format, int32_t refresh) {
  TREDisplayMode* mode = new TREDisplayMode(width, height, format, refresh);
  list.Add(mode);
  mode->Release();
}

// Null for a null surface as well as for one of another class, so callers test a single pointer.
TPCDXDisplaySurface* AsPCSurface(TREDisplaySurface* surface) {
  return surface && surface->IsKindOf(TPCDXDisplaySurface::kClassId) ? static_cast<TPCDXDisplaySurface*>(surface)
                                                                      : nullptr;
}

// A render surface's or a texture's top level, with a reference.
Surface* OutputSurface(TEObject* output) {
  if (!output) return nullptr;
  // The added reference makes both branches alike: the caller releases whatever it gets, whether
  // it came from a render surface or a texture.
  if (output->IsKindOf(TPCDXRenderSurface::kClassId)) {
    Surface* surface = static_cast<TPCDXRenderSurface*>(output)->surface;
    if (surface) surface->AddRef();
    return surface;
  }
  return output->IsKindOf(TRETexture::kClassId) ? TopLevelSurface(static_cast<TRETexture*>(output)) : nullptr;
}

// Copies the bytes as they are, without transposing; the assertion stops the build if the two
// matrix types ever differ in size.
void MatrixOf(const TEMatrix4x4& from, Matrix* to) {
  static_assert(sizeof(TEMatrix4x4) == sizeof(Matrix));
  std::memcpy(to, &from, sizeof *to);
}

constexpr uint32_t kFogNone = 0, kFogLinear = 3;
constexpr uint32_t kRsFogVertexModeState = kRsFogVertexMode;

}  // namespace

// The target goes first, while the graphics device still exists.
TPCDXDevice::~TPCDXDevice() {
  backBufferTarget.ReleaseRef();
  if (IsCreated()) ReleaseDevice();
  ReleaseEventQuery();
}

// The result is copied into a parameter record when that record is filled, so a later change of
// vsync does not reach records already made.
uint32_t TPCDXDevice::PresentInterval() const { return vsync ? kPresentIntervalOne : kPresentIntervalImmediate; }

// ---------------------------------------------------------------------------
// Adapter and device

HRESULT TPCDXDevice::InitializeAdapter() {
  queryPending = 0;
  HRESULT result = TREDevice::InitializeAdapter();
  if (result < 0) return result;
  // CreateDevice and DiscoverFormats work through this adapter object, so without it
  // initialization fails here.
  direct3D = CreateAdapter(kSdkVersion);
  if (!direct3D) return E_FAIL;
  DisplayMode desktop;
  if ((result = direct3D->GetAdapterDisplayMode(kDefaultAdapter, &desktop)) < 0) return result;
  // The desktop as it is comes first.
  AppendMode(displayModes, 0, 0, CodeOfDeviceFormat(desktop.format), static_cast<int32_t>(desktop.refreshRate));
  // The 15-bit family is asked for as A1R5G5B5 both times.
  for (uint32_t format : {kFormatX8R8G8B8, kFormatR5G6B5, kFormatA1R5G5B5}) {
    const uint32_t count = direct3D->GetAdapterModeCount(kDefaultAdapter, format);
    for (uint32_t i = 0; i < count; ++i) {
      DisplayMode mode;
      // A mode that cannot be read is skipped and the enumeration goes on with the next one.
      if (direct3D->EnumAdapterModes(kDefaultAdapter, format, i, &mode) < 0) continue;
      AppendMode(displayModes, static_cast<int32_t>(mode.width), static_cast<int32_t>(mode.height),
                 CodeOfDeviceFormat(mode.format), static_cast<int32_t>(mode.refreshRate));
    }
  }
  return 0;
}

// Rebuilds the texture, depth and multisample lists. It needs the adapter object and the filled
// windowed parameters, and the depth list must be complete before the multisample loop, which
// walks it.
void TPCDXDevice::DiscoverFormats() {
  const uint32_t adapterFormat = windowedParameters.backBufferFormat;
  textureFormats.SetCount(0);
  // The list keeps this order, less the formats the adapter refuses as textures. CreateTexture
  // later accepts a nonzero format only if it is in this list.
  for (int32_t code : {1, 6, 4, 5, 13, 7, 8, 9, 10, 11, 18, 17, 23, 24}) {
    if (direct3D->CheckDeviceFormat(kDefaultAdapter, kDeviceHal, adapterFormat, 0, kResourceTexture,
                                    DeviceFormatOfCode(code)) < 0)
      continue;
    TRETextureFormat* format = new TRETextureFormat(code);
    textureFormats.Add(format);
    format->Release();
  }
  // Depth formats are tested against the format of the display in use, which in full-screen mode
  // can differ from the desktop's.
  const uint32_t displayFormat = fullScreenMode ? fullScreenParameters.backBufferFormat : adapterFormat;
  depthBufferFormats.SetCount(0);
  for (int32_t code = 1; code <= 7; ++code)
    if (direct3D->CheckDeviceFormat(kDefaultAdapter, kDeviceHal, displayFormat, kUsageDepthStencil, kResourceSurface,
                                    DeviceDepthFormatOfCode(code)) >= 0)
      depthBufferFormats.Add(code);
  multiSampleFormats.SetCount(0);
  for (int32_t i = 0; i < depthBufferFormats.GetCount(); ++i) {
    const int32_t depth = depthBufferFormats.GetAt(i);
    // Three sample codes, full-screen and windowed, for each depth format found: two depth formats
    // give at most 12 entries.
    for (int32_t sampleCode = 1; sampleCode <= 3; ++sampleCode) {
      for (uint8_t windowed : {0, 1}) {
        const uint32_t samples = DeviceMultiSampleOfCode(sampleCode);
        // Colour and depth must both support the sample type, since CreateRenderTarget gives the
        // colour surface and the depth buffer of a target the same one.
        if (direct3D->CheckDeviceMultiSampleType(kDefaultAdapter, kDeviceHal, kFormatA8R8G8B8, windowed, samples,
                                                 nullptr) < 0 ||
            direct3D->CheckDeviceMultiSampleType(kDefaultAdapter, kDeviceHal, DeviceDepthFormatOfCode(depth), windowed,
                                                 samples, nullptr) < 0)
          continue;
        TREMultiSampleFormat* format = new TREMultiSampleFormat(sampleCode, windowed, 5, depth);
        multiSampleFormats.Add(format);
        format->Release();
      }
    }
  }
}

// Returns 0 without a graphics device when there is no desktop mode. IsCreated() therefore does
// not imply a device pointer, and methods that use direct3DDevice test it separately.
HRESULT TPCDXDevice::CreateDevice(TPlatformWindow* focus) {
  focusWindow = focus;
  if (IsCreated()) return kDeviceFailed;
  window = focus;
  // Set before the states are uploaded below, because SetFogMode and SetFogColor send nothing
  // while the device does not count as created.
  stateFlags |= kCreated;
  const TREDisplayMode* desktop = FindDesktopDisplayMode();
  if (!desktop) return 0;
  windowedParameters = PresentParameters{};
  // The device's own windowed back buffer can stay this small: windowed pictures go to the swap
  // chains of the display surfaces, which have their own sizes.
  windowedParameters.backBufferWidth = 64;
  windowedParameters.backBufferHeight = 64;
  windowedParameters.backBufferFormat = DeviceFormatOfCode(desktop->format);
  windowedParameters.backBufferCount = 1;
  windowedParameters.swapEffect = kSwapDiscard;
  windowedParameters.windowed = 1;
  // Depth buffers come with the render targets, so Direct3D makes none itself and ignores the
  // format on the next line.
  windowedParameters.enableAutoDepthStencil = 0;
  windowedParameters.autoDepthStencilFormat = kFormatD16;
  windowedParameters.presentationInterval = PresentInterval();
  // A display without a window of its own (a headless one) has the
  // desktop's.
  if (!focusWindow) windowedParameters.deviceWindow = plat::GetDesktopWindow();
  if (!direct3D) return E_FAIL;
  // Hardware vertex processing on the hardware device, or nothing: there is
  // no fall-back.
  HRESULT result = direct3D->CreateDevice(kDefaultAdapter, kDeviceHal, focusWindow, kCreateHardwareVertexProcessing,
                                          &windowedParameters, &direct3DDevice);
  if (result < 0) return result;
  // A new device starts with Direct3D's default states, so the values stored here have to be sent
  // once.
  UploadRenderStates();
  DiscoverFormats();
  if ((result = CreateDefaultObjects()) < 0) return result;
  if ((result = CreateInternalObjects()) < 0) return result;
  CreateEventQuery();
  // A failed query leaves the version numbers as they were and does not fail the creation.
  if (direct3D->GetDeviceCaps(kDefaultAdapter, kDeviceHal, &caps) >= 0) {
    // The low byte is the minor version and the next one the major: 0xFFFE0300 gives minor 0 and
    // major 3.
    vertexShaderMinor = static_cast<int32_t>(caps.vertexShaderVersion & 0xFF);
    vertexShaderMajor = static_cast<int32_t>((caps.vertexShaderVersion >> 8) & 0xFF);
    pixelShaderMinor = static_cast<int32_t>(caps.pixelShaderVersion & 0xFF);
    pixelShaderMajor = static_cast<int32_t>((caps.pixelShaderVersion >> 8) & 0xFF);
    // The renderer decides on multiple render targets (and with them the
    // shadow maps) from this count; Direct3D 9 binds at most four.
    simultaneousRenderTargets = static_cast<int32_t>(std::clamp<uint32_t>(caps.numSimultaneousRTs, 1, 4));
  }
  return result;
}

// Does nothing when a query is held or there is no device, so both creation and restore can call
// it.
void TPCDXDevice::CreateEventQuery() {
  if (eventQuery || !direct3DDevice) return;
  // The first call, with no output pointer, only asks whether event queries are supported. Where
  // they are not, eventQuery stays null and Present does not wait.
  if (direct3DDevice->CreateQuery(kQueryEvent, nullptr) >= 0) direct3DDevice->CreateQuery(kQueryEvent, &eventQuery);
}

// Clearing the pointer lets this run again without a second release, as happens when the
// destructor follows a release of the device objects.
void TPCDXDevice::ReleaseEventQuery() {
  if (eventQuery) eventQuery->Release();
  eventQuery = nullptr;
}

// ---------------------------------------------------------------------------
// Loss, release and restore

HRESULT TPCDXDevice::ReleaseDeviceObjects() {
  // Direct3D 9 refuses a reset while default-pool resources or additional swap chains remain, so
  // this gives them up. The display surface objects stay, with the parameters their chains are
  // made from again. A failing step ends the release there and returns its result.
  const HRESULT result = TREDevice::ReleaseDeviceObjects();
  if (result < 0) return result;
  HRESULT step = ReleaseDefaultObjects();
  if (step < 0) return step;
  if (direct3DDevice) {
    // A bound object is kept alive by the device's own reference, so unbinding comes before the
    // releases further down.
    if ((step = direct3DDevice->SetIndices(nullptr)) < 0) return step;
    if ((step = direct3DDevice->SetStreamSource(0, nullptr, 0, 0)) < 0) return step;
    if ((step = direct3DDevice->SetTexture(0, nullptr)) < 0) return step;
    if ((step = direct3DDevice->SetDepthStencilSurface(nullptr)) < 0) return step;
  }
  // The remembered bindings follow the device; otherwise they would name buffers that are no
  // longer bound.
  boundIndexBuffer = nullptr;
  boundVertexBuffers[0] = nullptr;
  // Its textures lie in the default pool and would block the reset.
  backBufferTarget.ReleaseRef();
  ReleaseInternalObjects();
  ReleaseEventQuery();
  for (int32_t i = 0; i < displaySurfaces.GetCount(); ++i)
    if (TPCDXDisplaySurface* surface = AsPCSurface(reinterpret_cast<TREDisplaySurface*>(displaySurfaces.GetAt(i))))
      surface->ReleaseSwapChain();
  return result;
}

// The counterpart of ReleaseDeviceObjects. Swap chains are made again only in windowed mode,
// because Direct3D 9 has no additional chains beside a full-screen one.
HRESULT TPCDXDevice::RestoreDeviceObjects() {
  HRESULT result = TREDevice::RestoreDeviceObjects();
  if (result < 0) return result;
  if (!fullScreenMode && direct3DDevice) {
    for (int32_t i = 0; i < displaySurfaces.GetCount(); ++i) {
      TPCDXDisplaySurface* surface = AsPCSurface(reinterpret_cast<TREDisplaySurface*>(displaySurfaces.GetAt(i)));
      // A surface that still has its chain keeps it; making another would lose the reference held
      // in the pointer.
      if (!surface || surface->swapChain) continue;
      // Direct3D writes the values it settled on into the record it is given, so it gets a copy
      // and the surface's original request stays intact.
      PresentParameters parameters = surface->parameters;
      result = direct3DDevice->CreateAdditionalSwapChain(&parameters, &surface->swapChain);
    }
  }
  CreateInternalObjects();
  CreateEventQuery();
  // Comes after the base class's restore, because EnsureBackBufferTarget makes nothing while the
  // device counts as released.
  EnsureBackBufferTarget();
  return result;
}

// Three outcomes: a lost device has its objects released and the loss is reported; one ready for
// reset is reset and restored; any other level is returned unchanged.
HRESULT TPCDXDevice::TestDeviceLost() {
  if (!IsCreated()) return kDeviceNotCreated;
  if (!direct3DDevice) return 0;
  const HRESULT level = direct3DDevice->TestCooperativeLevel();
  // The namespace is spelled out because the engine has a kDeviceLost of its own, which Present
  // returns.
  if (level == plat::gfx::kDeviceLost) {
    // The device may stay lost over many calls; the objects are released only on the first.
    if (!IsReleased()) ReleaseDeviceObjects();
    return level;
  }
  if (level != kDeviceNotReset) return level;
  ReleaseDeviceObjects();
  TREDisplaySurface* previous = currentDisplaySurface;
  const HRESULT result = direct3DDevice->Reset(fullScreenMode ? &fullScreenParameters : &windowedParameters);
  // After a failed reset the objects stay released, and a later call can try again.
  if (result < 0) return result;
  // A reset puts the device's states back to their defaults, so they are sent again before the
  // objects return.
  UploadRenderStates();
  RestoreDeviceObjects();
  // The surface has a new swap chain by now, so it is selected again to bind that chain's back
  // buffer and set the viewport.
  if (!fullScreenMode && previous) {
    currentDisplaySurface = nullptr;
    SetDisplaySurface(previous);
  }
  return result;
}

// ---------------------------------------------------------------------------
// Display surfaces and modes

HRESULT TPCDXDevice::SetFullScreenMode(TREDisplayMode* mode, TPlatformWindow* target) {
  if (!IsCreated() || !mode) return kDeviceFailed;
  // The mode has to match an enumerated one. From here on the list's own entry is used, so the
  // caller's object need not outlive the call.
  const int32_t index = FindDisplayModeIndex(displayModes, mode->width, mode->height, mode->format, mode->refreshRate);
  if (index < 0) return kDeviceFailed;
  TREDisplayMode* listed = displayModes.GetMode(index);
  // Must come before the reset, which fails while default-pool objects exist.
  ReleaseDeviceObjects();
  fullScreenParameters = PresentParameters{};
  fullScreenParameters.backBufferWidth = static_cast<uint32_t>(listed->width);
  fullScreenParameters.backBufferHeight = static_cast<uint32_t>(listed->height);
  fullScreenParameters.backBufferFormat = DeviceFormatOfCode(listed->format);
  fullScreenParameters.backBufferCount = 1;
  fullScreenParameters.swapEffect = kSwapDiscard;
  fullScreenParameters.deviceWindow = target;
  fullScreenParameters.multiSampleType = kMultiSampleNone;
  fullScreenParameters.windowed = 0;
  fullScreenParameters.presentationInterval = PresentInterval();
  // A rate of 0 leaves the choice to Direct3D.
  fullScreenParameters.fullScreenRefreshRate = listed->refreshRate > 0 ? static_cast<uint32_t>(listed->refreshRate) : 0;
  const HRESULT result = direct3DDevice ? direct3DDevice->Reset(&fullScreenParameters) : E_FAIL;
  aspect = AspectOf(listed->width, listed->height);
  // On failure the objects stay released, no display surface is current and fullScreenMode keeps
  // its former value.
  if (result < 0) {
    currentDisplaySurface = nullptr;
    return result;
  }
  SetViewport({0, listed->width, 0, listed->height, 0.0f, 1.0f});
  UploadRenderStates();
  // Set before the restore, which reads it twice: to leave the additional swap chains unmade, and
  // to size the back buffer target, as no display surface is current.
  fullScreenMode = listed;
  currentDisplaySurface = nullptr;
  RestoreDeviceObjects();
  return result;
}

HRESULT TPCDXDevice::CreateDisplaySurface(TERef& out, const TREDisplaySurfaceRequest& request) {
  if (!IsCreated()) return kDeviceFailed;
  // The chosen mode decides whether the request is accepted and supplies the refresh rate; size
  // and format are taken from the request itself.
  const TREDisplayMode* mode =
      ChooseDisplayMode(displayModes, request.width, request.height, request.format, request.refreshRate);
  if (!mode) return kDeviceFailed;
  // Width 0 asks for a windowed surface, which has no refresh rate of its own.
  const int32_t refresh = request.width == 0 ? 0 : mode->refreshRate;
  // Has to precede PresentInterval() below. The setting belongs to the whole device, so the latest
  // request also decides for later full-screen parameters.
  vsync = request.vsync;
  PresentParameters parameters;
  parameters.backBufferWidth = static_cast<uint32_t>(request.width);
  parameters.backBufferHeight = static_cast<uint32_t>(request.height);
  parameters.backBufferFormat = DeviceFormatOfCode(request.format);
  parameters.backBufferCount = static_cast<uint32_t>(request.backBufferCount);
  parameters.multiSampleType = kMultiSampleNone;
  parameters.swapEffect = kSwapDiscard;
  // Without a window of its own the surface shows in the device's, and a
  // display without any window gets the desktop's size.
  parameters.deviceWindow = request.window ? request.window : window ? window : plat::GetDesktopWindow();
  parameters.windowed = request.width == 0 ? 1 : 0;
  parameters.fullScreenRefreshRate = static_cast<uint32_t>(refresh);
  parameters.presentationInterval = PresentInterval();
  if (!direct3DDevice) return E_FAIL;
  // The creation fills in this copy, while the surface keeps the untouched request. With 0 by 0 in
  // an 800 by 600 window the copy ends up with 800 by 600; the kept record stays 0 by 0, so a
  // chain made again takes the window's size at that time.
  PresentParameters completed = parameters;
  SwapChain* chain = nullptr;
  HRESULT result = direct3DDevice->CreateAdditionalSwapChain(&completed, &chain);
  if (result < 0) return result;
  Surface* back = nullptr;
  SurfaceDesc desc;
  // The true size is read from the back buffer, since the request may have said 0.
  if ((result = chain->GetBackBuffer(0, kBackBufferMono, &back)) < 0 || (result = back->GetDesc(&desc)) < 0) {
    if (back) back->Release();
    chain->Release();
    return result;
  }
  back->Release();
  auto* surface = new TPCDXDisplaySurface;
  // The surface needs its device for the destructor, which takes it out of the device's list.
  surface->device = this;
  surface->width = static_cast<int32_t>(desc.width);
  surface->height = static_cast<int32_t>(desc.height);
  surface->backBufferCount = request.backBufferCount;
  surface->format = request.format;
  surface->refreshRate = refresh;
  // The requested window, possibly null; the window actually shown in is in
  // parameters.deviceWindow.
  surface->window = request.window;
  surface->value = request.value;
  surface->parameters = parameters;
  // The chain's reference passes to the surface, so there is no release here.
  surface->swapChain = chain;
  displaySurfaces.Add(surface);
  // Hands the creation reference to the caller. The list entry does not keep the surface alive.
  out.Adopt(surface);
  return 0;
}

HRESULT TPCDXDevice::SetDisplaySurface(TREDisplaySurface* surface) {
  // In full-screen mode the device's own back buffer is shown, so no surface can be selected.
  if (fullScreenMode || !surface) return kDeviceFailed;
  HRESULT result = 0;
  TPCDXDisplaySurface* pc = AsPCSurface(surface);
  // A surface without a chain still becomes current below; its back buffer is bound once
  // TestDeviceLost has restored the chain and selects it again.
  if (pc && pc->swapChain && direct3DDevice) {
    Surface* back = nullptr;
    result = pc->swapChain->GetBackBuffer(0, kBackBufferMono, &back);
    if (result >= 0) {
      direct3DDevice->SetRenderTarget(0, back);
      // Follows SetRenderTarget, which in Direct3D 9 resets the viewport itself.
      SetViewport({0, surface->width, 0, surface->height, 0.0f, 1.0f});
      back->Release();
    }
  }
  // EnsureBackBufferTarget reads the size from this pointer, so it is set first.
  currentDisplaySurface = surface;
  aspect = AspectOf(surface->width, surface->height);
  EnsureBackBufferTarget();
  return result;
}

// Keeps the off-screen target at the size of what is shown: the current display surface first,
// then the full-screen mode, and no target when there is neither.
void TPCDXDevice::EnsureBackBufferTarget() {
  int32_t width, height;
  if (currentDisplaySurface) {
    width = currentDisplaySurface->width;
    height = currentDisplaySurface->height;
  } else if (fullScreenMode) {
    width = fullScreenMode->width;
    height = fullScreenMode->height;
  } else {
    backBufferTarget.ReleaseRef();
    return;
  }
  const TRERenderTarget* target = backBufferTarget.As<TRERenderTarget>();
  const TRETexture* colour = target ? target->GetColorTexture() : nullptr;
  // A target of the right size and format is kept, so repeated calls cost nothing.
  if (colour && target->width == width && target->height == height && colour->format == 5) return;
  backBufferTarget.ReleaseRef();
  // Device memory made while released would only block the next reset: the
  // restore makes it.
  if (IsReleased() || !direct3DDevice) return;
  TRERenderTargetRequest request;
  request.name = "Back buffer";
  request.width = width;
  request.height = height;
  request.colorFormat = 5;
  const int32_t depth = ChooseDepthBufferFormat(this);
  // Without a usable depth format the request says 0, and CreateRenderTarget then makes no depth
  // buffer.
  request.depthFormat = depth > 0 ? depth : 0;
  request.sharing = -1;
  // If this fails the reference stays empty, and Present shows the frame without copying a picture
  // into it.
  CreateRenderTarget(backBufferTarget, request);
}

// ---------------------------------------------------------------------------
// Frames

HRESULT TPCDXDevice::Present() {
  // Answers with the engine's code, so callers see a released device and a lost one alike.
  if (IsReleased()) return ::kDeviceLost;
  HRESULT result = IsCreated() ? 0 : kDeviceNotCreated;
  if (eventQuery) {
    // The previous frame first, for at most a second; without a clock the
    // query is asked once.
    eventQuery->Issue(kIssueEnd);
    const uint64_t start = GetMicroseconds();
    // Only kFalse means still pending: success and errors, such as a device lost meanwhile, both
    // end the wait. The flush flag sends queued commands to the driver, without which the event
    // might not arrive.
    while (eventQuery->GetData(nullptr, 0, kGetDataFlush) == kFalse) {
      const uint64_t now = GetMicroseconds();
      // A start of all ones stands for no clock; without this test the time limit could not be
      // relied on to end the loop.
      if (start == ~0ull || now - start > kPresentWaitMicroseconds) break;
    }
    queryPending = 0;
  }
  TPCDXDisplaySurface* surface = AsPCSurface(currentDisplaySurface);
  SwapChain* chain = surface ? surface->swapChain : nullptr;
  Surface* destination = nullptr;
  // The windowed chain is preferred. In windowed mode without a chain there is no destination, and
  // nothing is copied.
  if (chain)
    chain->GetBackBuffer(0, kBackBufferMono, &destination);
  else if (fullScreenMode && direct3DDevice)
    direct3DDevice->GetBackBuffer(0, 0, kBackBufferMono, &destination);
  if (result >= 0 && destination) {
    const TRERenderTarget* target = GetBackBufferTarget();
    if (Surface* source = target ? TopLevelSurface(target->GetColorTexture()) : nullptr) {
      // Null rectangles copy the whole target over the whole back buffer, scaled by point sampling
      // should the sizes differ.
      result = direct3DDevice->StretchRect(source, nullptr, destination, nullptr, plat::gfx::kFilterPoint);
      source->Release();
    }
  }
  if (destination) destination->Release();
  if (result >= 0 && direct3DDevice) {
    result = chain ? chain->Present(nullptr, nullptr, nullptr, nullptr, 0)
                   : direct3DDevice->Present(nullptr, nullptr, nullptr, nullptr);
    // Turns the graphics layer's loss code into the engine's.
    if (result == plat::gfx::kDeviceLost) result = ::kDeviceLost;
    if (result >= 0) ++presentedFrames;
  }
  if (eventQuery) queryPending = 1;
  return result;
}

// Takes the first free number: with base "shot" and "shot 0000.bmp" present, it writes "shot
// 0001.bmp".
HRESULT TPCDXDevice::SaveScreenshot(const char* base) {
  if (!base) return kDeviceFailed;
  if (!direct3DDevice) return kDeviceNotCreated;
  std::string name;
  for (int32_t n = 0;; ++n) {
    char buffer[1024];
    std::snprintf(buffer, sizeof buffer, "%s %.4i.bmp", base, n);
    plat::FindData found;
    plat::FindHandle* find = plat::FindFirstFile(buffer, &found);
    if (!find) {
      name = buffer;
      break;
    }
    plat::FindClose(find);
    // Stops before the counter would overflow.
    if (n == INT32_MAX) return kDeviceFailed;
  }
  plat::Rect desktop;
  // In windowed mode the front buffer read returns the entire desktop, not one window, so the
  // picture has to be as large as the desktop.
  if (!plat::GetWindowRect(plat::GetDesktopWindow(), &desktop) || desktop.right <= 0 || desktop.bottom <= 0)
    return E_FAIL;
  Texture* texture = nullptr;
  HRESULT result = direct3DDevice->CreateTexture(static_cast<uint32_t>(desktop.right),
                                                 static_cast<uint32_t>(desktop.bottom), 1, 0, kFormatA8R8G8B8,
                                                 kPoolScratch, &texture);
  if (result < 0) return result;
  Surface* surface = nullptr;
  result = texture->GetSurfaceLevel(0, &surface);
  if (result >= 0) result = direct3DDevice->GetFrontBufferData(0, surface);
  if (result >= 0) result = ext::SaveSurfaceToFile(name.c_str(), kImageFileBmp, surface, nullptr, nullptr);
  if (surface) surface->Release();
  texture->Release();
  // Any success code becomes 0.
  return result < 0 ? result : 0;
}

// ---------------------------------------------------------------------------
// States of the PC form

HRESULT TPCDXDevice::SetFogMode(int32_t mode) {
  if (mode < kFogOff || mode > kFogTableLinear) return kDeviceNotSupported;
  // A repeated mode is filtered out unless the constant is marked stale, as it is after a reset.
  if (mode == fogMode && !fogConstantStale) return 0;
  fogMode = mode;
  // Before creation the mode is only remembered; UploadRenderStates sends it later.
  if (!IsCreated()) return 0;
  UploadFogAlphaConstant();
  HRESULT result = RenderState(kRsFogEnable, mode != kFogOff ? 1 : 0);
  if (result < 0 || mode == kFogOff) return result;
  // Table and vertex fog exclude each other: whichever is not chosen is set to none, so fog is not
  // applied twice.
  if ((result = RenderState(kRsFogTableMode, mode == kFogTableLinear ? kFogLinear : kFogNone)) < 0) return result;
  return RenderState(kRsFogVertexModeState, mode == kFogVertexLinear ? kFogLinear : kFogNone);
}

HRESULT TPCDXDevice::SetFogColor(uint32_t colour) {
  if (colour == fogColor && !fogColorStale) return 0;
  fogColor = colour;
  if (!IsCreated()) return 0;
  TREColor unpacked;
  UnpackColor(colour, &unpacked);
  const TEVector4 value = {unpacked.r, unpacked.g, unpacked.b, 1.0f};
  // The colour goes out twice: as floats with alpha 1 for pixel shaders here, and as the packed
  // fog state below.
  SetPixelShaderConstants(kFogColorRegister, &value, 1);
  fogColorStale = 0;
  return RenderState(kRsFogColor, HardwareColor(colour));
}

// The base class stores the matrix, and the stored one is sent. Before creation that is enough, as
// UploadRenderStates sends it to the new device.
HRESULT TPCDXDevice::SetViewTransform(const TEMatrix4x4& matrix) {
  TREDevice::SetViewTransform(matrix);
  if (!IsCreated() || !direct3DDevice) return 0;
  Matrix device;
  MatrixOf(view.Get(), &device);
  return direct3DDevice->SetTransform(kTransformView, &device);
}

HRESULT TPCDXDevice::SetProjectionTransform(const TEMatrix4x4& matrix) {
  TREDevice::SetProjectionTransform(matrix);
  if (!IsCreated() || !direct3DDevice) return 0;
  Matrix device;
  MatrixOf(projection.Get(), &device);
  return direct3DDevice->SetTransform(kTransformProjection, &device);
}

HRESULT TPCDXDevice::SetShadeMode(int32_t mode) {
  // An unknown mode is ignored and reported as success, leaving the current one in force.
  if (mode != kShadeSmooth && mode != kShadeFlat) return 0;
  if (mode == shadeMode) return 0;
  shadeMode = mode;
  // Direct3D's own values: 1 is flat, 2 is Gouraud.
  return RenderState(kRsShadeMode, mode == kShadeSmooth ? 2 : 1);
}

void TPCDXDevice::ApplyColorWriteMask() {
  // Red, green and blue are bits 1, 2 and 4, alpha is 8: colour alone gives 7, both give 15.
  if (RenderState(kRsColorWriteEnable, (colorWriteEnable ? 7u : 0u) | (alphaWriteEnable ? 8u : 0u)) < 0) return;
  if (alphaWriteEnable) {
    RenderState(kRsSeparateAlphaBlendEnable, 0);
    return;
  }
  // Without alpha writes the target's alpha keeps its value: a separate
  // alpha blend of zero and zero.
  constexpr uint32_t kBlendOpAdd = 1, kBlendZero = 1;
  if (RenderState(kRsSeparateAlphaBlendEnable, 1) < 0) return;
  if (RenderState(kRsBlendOpAlpha, kBlendOpAdd) < 0) return;
  if (RenderState(kRsSrcBlendAlpha, kBlendZero) < 0) return;
  RenderState(kRsDestBlendAlpha, kBlendZero);
}

HRESULT TPCDXDevice::UploadRenderStates() {
  const HRESULT first = TDXDevice::UploadRenderStates();
  // Sent even if the base upload failed; the first failure is then the one returned.
  const HRESULT colourVertex = RenderState(kRsColorVertex, 1);
  if (first < 0) return first;
  if (colourVertex < 0) return colourVertex;
  if (IsCreated() && direct3DDevice) {
    Matrix device;
    MatrixOf(view.Get(), &device);
    direct3DDevice->SetTransform(kTransformView, &device);
    MatrixOf(projection.Get(), &device);
    direct3DDevice->SetTransform(kTransformProjection, &device);
  }
  // Set directly, because SetShadeMode would drop a mode equal to the stored one although the
  // device has lost it.
  HRESULT result = RenderState(kRsShadeMode, shadeMode == kShadeFlat ? 1 : 2);
  if (result < 0) return result;
  // The fog values go on unfiltered.
  fogConstantStale = 1;
  fogColorStale = 1;
  if ((result = SetFogMode(fogMode)) < 0) return result;
  return SetFogColor(fogColor);
}

// ---------------------------------------------------------------------------
// Textures and render targets

HRESULT TPCDXDevice::CreateTexture(TERef& out, const TRETextureRequest& request) {
  out.ReleaseRef();
  // Format 0 skips the check; any other must be in the list DiscoverFormats made.
  if (request.format != 0) {
    bool listed = false;
    for (int32_t i = 0; i < textureFormats.GetCount() && !listed; ++i) {
      const auto* format = static_cast<const TRETextureFormat*>(textureFormats.GetItem(i));
      listed = format && format->format == request.format;
    }
    if (!listed) return kDeviceNotSupported;
  }
  // Managed textures survive a reset, so they need no part in the release and restore.
  return CreateTextureObject(out, request, 0, kPoolManaged);
}

HRESULT TPCDXDevice::CreateRenderTarget(TERef& out, const TRERenderTargetRequest& request) {
  const int32_t key = RenderTargetKey(request);
  // Requests with the same key share one target instead of making another.
  if (TRERenderTarget* existing = FindRenderTargetByKey(this, key)) {
    out = existing;
    return 0;
  }
  out.ReleaseRef();
  if (!direct3DDevice) return kDeviceNotCreated;
  if (request.width < 1 || request.height < 1) return kDeviceFailed;
  // Local references: a return after a failed step releases whatever was already made.
  TERef surface, colour, floatTarget, second, third, depth;
  HRESULT result = 0;
  TRETextureRequest texture;
  texture.width = request.width;
  texture.height = request.height;
  texture.levels = 1;
  // Direct3D 9 textures cannot be multisampled, so such a target draws into a plain surface; it
  // has no colour texture and gets none of the extra outputs.
  if (request.multiSample && request.colorFormat) {
    Surface* made = nullptr;
    result = direct3DDevice->CreateRenderTarget(static_cast<uint32_t>(request.width),
                                                static_cast<uint32_t>(request.height),
                                                DeviceFormatOfCode(request.colorFormat),
                                                DeviceMultiSampleOfCode(request.multiSample), 0, 0, &made);
    if (result < 0) return result;
    auto* render = new TPCDXRenderSurface;
    render->surface = made;
    render->width = request.width;
    render->height = request.height;
    render->format = request.colorFormat;
    render->multiSample = request.multiSample;
    surface.Adopt(render);
  } else if (request.colorFormat) {
    texture.format = request.colorFormat;
    // Render target textures have to lie in the default pool, which is why they must be gone
    // before a reset.
    if ((result = CreateTextureObject(colour, texture, kUsageRenderTarget, kPoolDefault)) < 0) return result;
    if (request.extraFloatOutput) {
      texture.format = 18;
      if ((result = CreateTextureObject(floatTarget, texture, kUsageRenderTarget, kPoolDefault)) < 0) return result;
    }
    if (request.extraColorOutputs) {
      texture.format = 5;
      if ((result = CreateTextureObject(second, texture, kUsageRenderTarget, kPoolDefault)) < 0) return result;
      if ((result = CreateTextureObject(third, texture, kUsageRenderTarget, kPoolDefault)) < 0) return result;
    }
  }
  if (request.depthFormat) {
    TREDepthBufferRequest depthRequest;
    depthRequest.width = request.width;
    depthRequest.height = request.height;
    depthRequest.format = request.depthFormat;
    // Colour and depth bound together must have the same multisampling.
    depthRequest.multiSample = request.multiSample;
    if ((result = CreateDepthBuffer(depth, depthRequest)) < 0) return result;
  }
  auto* target = new TRERenderTarget;
  target->name = request.name;
  target->width = request.width;
  target->height = request.height;
  target->renderSurface = surface;
  target->depthBuffer = depth;
  target->colorTexture = colour;
  target->multiSample = request.multiSample;
  target->flags = (request.flags[2] ? TRERenderTarget::kFlagFromRequest : 0u) |
                  (request.flags[1] ? TRERenderTarget::kFlagColorNotCounted : 0u);
  target->SetAuxiliaryTexture1(floatTarget.As<TRETexture>());
  target->SetAuxiliaryTexture2(second.As<TRETexture>());
  target->SetAuxiliaryTexture3(third.As<TRETexture>());
  // Registered only now that every part exists, so a search by key does not find a half-made
  // target.
  AddDeviceResource(&renderTargets, target, key);
  out.Adopt(target);
  return 0;
}

HRESULT TPCDXDevice::BindOutput(int32_t index, TEObject* output) {
  if (!direct3DDevice) return kDeviceNotCreated;
  Surface* surface = OutputSurface(output);
  // Output 0 must always have a surface in Direct3D 9. For outputs 1 to 3 a null surface is the
  // way to unbind them.
  if (!surface && index == 0) return kDeviceFailed;
  const HRESULT result = direct3DDevice->SetRenderTarget(static_cast<uint32_t>(index), surface);
  // The device holds its own reference to a bound surface, so the one from OutputSurface goes
  // back.
  if (surface) surface->Release();
  return result;
}

HRESULT TPCDXDevice::SetColorTarget(TRERenderSurface* surface) { return BindOutput(0, surface); }

// Binds colour, then depth, then narrows the viewport, clears, and last copies in the requested
// contents. A failed colour binding does not stop the sequence; it skips the clear and is returned
// at the end.
HRESULT TPCDXDevice::BeginRenderTarget(TRERenderTarget* target, const TREBindingRecord& request) {
  if (!target) return kDeviceFailed;
  const int32_t index = request.targetIndex;
  HRESULT bound = 0;
  if (target->GetRenderSurface()) {
    bound = BindOutput(index, target->GetRenderSurface());
  } else if (TRETexture* colour = target->GetColorTexture()) {
    if (request.clearFlags && direct3DDevice) {
      // The auxiliary outputs start from their own clear colours, with no
      // depth buffer bound while they are cleared.
      TEObject* first = target->GetAuxiliarySurface();
      if (!first) first = target->GetAuxiliaryTexture1();
      struct Auxiliary {
        TEObject* output;
        uint32_t colour;
      };
      const Auxiliary auxiliaries[] = {{first, 0xFFFFFFFFu},
                                       {target->GetAuxiliaryTexture2(), 0xF07FFF7Fu},
                                       {target->GetAuxiliaryTexture3(), 0x77000000u}};
      direct3DDevice->SetDepthStencilSurface(nullptr);
      for (const Auxiliary& auxiliary : auxiliaries) {
        // Each output is bound as output 0 in turn, so it can have its own clear colour; missing
        // ones or those that fail to bind are passed over.
        if (!auxiliary.output || BindOutput(0, auxiliary.output) < 0) continue;
        direct3DDevice->Clear(0, nullptr, kClearTarget, HardwareColor(auxiliary.colour), 1.0f, 0);
      }
      TREDepthBuffer* current = depthBuffer.As<TREDepthBuffer>();
      direct3DDevice->SetDepthStencilSurface(
          current && current->IsKindOf(TDXDepthBuffer::kClassId) ? static_cast<TDXDepthBuffer*>(current)->surface
                                                                  : nullptr);
    }
    // Output 0 may still hold the last auxiliary cleared, so the real colour texture is bound
    // after that loop.
    bound = BindOutput(index, colour);
  }
  if (bound >= 0 && index == 0) SetViewport({0, target->width, 0, target->height, 0.0f, 1.0f});
  HRESULT result = TREDevice::BeginRenderTarget(target, request);
  if (result < 0) return result;
  if (index == 0) SetDepthBuffer(target->GetDepthBuffer());
  // Comes before the clear, which Direct3D 9 confines to the viewport: one view of a split screen
  // leaves the others alone.
  SetSplitViewport(this, request.splitLayout, request.viewIndex);
  if (request.clearFlags && bound >= 0)
    Clear(static_cast<int32_t>(request.clearFlags), request.clearColor, request.clearDepth, request.clearStencil);
  TRERenderTarget* current = renderTarget.As<TRERenderTarget>();
  if (current) {
    TEObject* first = current->GetAuxiliarySurface();
    if (!first) first = current->GetAuxiliaryTexture1();
    const bool extras = current->GetAuxiliaryTexture2() != nullptr;
    BindOutput(1, first);
    BindOutput(2, extras ? current->GetAuxiliaryTexture2() : nullptr);
    BindOutput(3, extras ? current->GetAuxiliaryTexture3() : nullptr);
  }
  // Leaves outputs 1 to 3 unbound; they are bound when SetRenderTargetMask is called with their
  // bits.
  SetRenderTargetMask(0);
  // True when either source is set: a depth source alone differs from the null colour source.
  if (request.copySource || request.copySource != request.copyDepthSource)
    CopyRenderTarget(request.copySource, request.copyDepthSource, 0, -1, 0);
  return bound < 0 ? bound : result;
}

// Bit 0 stands for output 2, bit 1 for output 3 and bit 2 for output 1. A mask of 5 binds outputs
// 1 and 2 and unbinds output 3.
HRESULT TPCDXDevice::SetRenderTargetMask(uint32_t bits) {
  const HRESULT result = TREDevice::SetRenderTargetMask(bits);
  TRERenderTarget* current = renderTarget.As<TRERenderTarget>();
  if (!current || !direct3DDevice) return result;
  TEObject* first = current->GetAuxiliarySurface();
  if (!first) first = current->GetAuxiliaryTexture1();
  BindOutput(2, (bits & 1) ? current->GetAuxiliaryTexture2() : nullptr);
  BindOutput(3, (bits & 2) ? current->GetAuxiliaryTexture3() : nullptr);
  BindOutput(1, (bits & 4) ? first : nullptr);
  return result;
}

HRESULT TPCDXDevice::CopyRenderTarget(TRETexture* colour, TRETexture* depth, int32_t sourceOffset, int32_t height,
                                      int32_t destinationOffset) {
  if (const TRERenderTarget* current = renderTarget.As<TRERenderTarget>()) {
    // A texture cannot be read while it is being drawn into, so a source that is the current
    // target's own is dropped; with nothing left the copy succeeds at once.
    if (colour == current->GetColorTexture()) colour = nullptr;
    if (depth == current->GetAuxiliaryTexture1()) depth = nullptr;
  }
  if (!colour && !depth) return 0;
  return TREDevice::CopyRenderTarget(colour, depth, sourceOffset, height, destinationOffset);
}

HRESULT TPCDXDevice::DrawScreenQuad(const TRERectF& source, const TRERectF& target, float depth) {
  const TRETexture* texture = stages[0].texture;
  // Also keeps the divisions by width and height below from dividing by zero.
  if (!texture || texture->width <= 0 || texture->height <= 0) return kDeviceFailed;
  const float w = static_cast<float>(texture->width), h = static_cast<float>(texture->height);
  struct QuadVertex {
    float x, y, z, rhw, u, v;
  };
  // Positions are in pixels, already transformed, and source coordinates in texels: 128 of a 256
  // wide texture becomes u 0.5. Direct3D 9 puts pixel centres on whole numbers, so the half-pixel
  // shift (left 10 becomes 9.5) lines texels up with pixels; without it the picture would blur
  // under linear filtering.
  const QuadVertex vertices[4] = {
      {target.left - 0.5f, target.top - 0.5f, depth, 1.0f, source.left / w, source.top / h},
      {target.right - 0.5f, target.top - 0.5f, depth, 1.0f, source.right / w, source.top / h},
      {target.left - 0.5f, target.bottom - 0.5f, depth, 1.0f, source.left / w, source.bottom / h},
      {target.right - 0.5f, target.bottom - 0.5f, depth, 1.0f, source.right / w, source.bottom / h}};
  // The vertices carry one coordinate set, so stage 1 reads set 0 for this draw; afterwards it
  // returns to set 1.
  if (direct3DDevice) direct3DDevice->SetTextureStageState(1, kTssTexCoordIndex, 0);
  SetDefaultVertexDeclaration(3);
  // Without a vertex shader the positions are used as given; rhw 1 marks them as screen
  // coordinates.
  SetVertexShader(nullptr);
  const HRESULT result = DrawQuad(vertices);
  if (direct3DDevice) direct3DDevice->SetTextureStageState(1, kTssTexCoordIndex, 1);
  return result;
}
