/*
 * Answers what the display adapter can do and creates devices on it, from a configuration rather
 * than by asking a driver. SetAdapterConfig stores the process-wide configuration under a mutex,
 * and CreateAdapter hands a copy to each new adapter, so a later change reaches only adapters
 * created afterwards. The constructor fills in a missing desktop mode and sorts the screen modes
 * into three lists by format, which the mode queries then read. CreateDevice completes the
 * caller's parameters on a copy and writes them back only on success.
 */
#include <algorithm>
#include <mutex>

#include "platform/Clock.h"
#include "platform/Debug.h"
#include "platform/Graphics/GfxDevice.h"

namespace plat::gfx {

void SetLastLiveObjectReport(LiveObjectReport report);

namespace {

std::mutex g_configMutex;
AdapterConfig g_config;

// The window layer numbers its screen formats as the render engine does.
void AddWindowMode(const plat::DisplayMode& mode, std::vector<DisplayMode>* to32, std::vector<DisplayMode>* to16,
                   std::vector<DisplayMode>* to15) {
  std::vector<DisplayMode>* list = nullptr;
  uint32_t format = kFormatUnknown;
  switch (mode.format) {
    case 4:
    case 5:
      list = to32;
      format = kFormatX8R8G8B8;
      break;
    case 1:
      list = to16;
      format = kFormatR5G6B5;
      break;
    case 2:
    case 6:
      list = to15;
      format = kFormatX1R5G5B5;
      break;
    default:
      return;
  }
  // Checked before the casts to unsigned below, where a width of -1 would turn into 4294967295.
  if (mode.width <= 0 || mode.height <= 0) return;
  const DisplayMode entry{static_cast<uint32_t>(mode.width), static_cast<uint32_t>(mode.height),
                          static_cast<uint32_t>(mode.refresh > 0 ? mode.refresh : 0), format};
  // Two window-layer formats can share a list, so the same mode may arrive twice: 800x600 at 60 Hz
  // as format 4 and again as 5 gives one entry.
  if (std::find(list->begin(), list->end(), entry) == list->end()) list->push_back(entry);
}

bool Contains(const std::vector<uint32_t>& list, uint32_t value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

}  // namespace

void SetAdapterConfig(const AdapterConfig& config) {
  std::lock_guard<std::mutex> lock(g_configMutex);
  g_config = config;
}

AdapterConfig GetAdapterConfig() {
  std::lock_guard<std::mutex> lock(g_configMutex);
  return g_config;
}

void ResetAdapterConfig() { SetAdapterConfig(AdapterConfig{}); }

// Null when the caller was built for another SDK version or the configuration says there is no
// adapter.
Adapter* CreateAdapter(uint32_t sdkVersion) {
  const AdapterConfig config = GetAdapterConfig();
  if (sdkVersion != kSdkVersion || !config.available) return nullptr;
  return new Adapter(config);
}

Adapter::Adapter(const AdapterConfig& config) : Object(ObjectKind::kAdapter, nullptr), config_(config) {
  // A width of 0 marks the desktop mode as not configured; the desktop window's size at 60 Hz and
  // 32 bits then replaces the whole entry, a configured height included.
  if (config_.desktop.width == 0) {
    Rect desktop;
    plat::GetWindowRect(plat::GetDesktopWindow(), &desktop);
    config_.desktop = {static_cast<uint32_t>(desktop.Width()), static_cast<uint32_t>(desktop.Height()), 60,
                       kFormatX8R8G8B8};
  }
  if (config_.modes.empty()) {
    for (const plat::DisplayMode& mode : plat::GetDisplayModes()) AddWindowMode(mode, &modes32_, &modes16_, &modes15_);
  } else {
    // Configured modes keep their order and duplicates; one in a format outside these three lists
    // is dropped.
    for (const DisplayMode& mode : config_.modes) {
      if (mode.format == kFormatX8R8G8B8) modes32_.push_back(mode);
      if (mode.format == kFormatR5G6B5) modes16_.push_back(mode);
      if (mode.format == kFormatX1R5G5B5 || mode.format == kFormatA1R5G5B5) modes15_.push_back(mode);
    }
  }
}

void Adapter::OnLastRelease() {
  // Devices outlive the adapter while their callers hold them.
  LiveObjectReport report;
  for (Object* object : devices_) {
    // A device that nobody holds any more is still listed here but does not count as live.
    if (object->RefCount() == 0) continue;
    ++report.liveObjects;
    report.text += object->Describe() + "\n";
  }
  if (report.liveObjects > 0) {
    plat::DebugOutput(("Graphics adapter released with " + std::to_string(report.liveObjects) +
                       " live devices:\n" + report.text)
                          .c_str());
  }
  // Passed on even when it counts no devices, whereas the debug text is written only when there
  // are some.
  SetLastLiveObjectReport(std::move(report));
}

std::string Adapter::Describe() const { return "adapter"; }

// A configured clock takes precedence and its value is returned unconverted. Otherwise the
// performance counter is converted to microseconds, with 0 when it cannot be read.
uint64_t Adapter::Now() const {
  if (config_.clock) return config_.clock();
  int64_t frequency = 0, count = 0;
  if (!plat::QueryPerformanceFrequency(&frequency) || frequency <= 0 || !plat::QueryPerformanceCounter(&count))
    return 0;
  const uint64_t ticks = static_cast<uint64_t>(count);
  const uint64_t rate = static_cast<uint64_t>(frequency);
  // Whole seconds and the remainder are converted apart, because ticks * 1000000 would overflow 64
  // bits on a long-running counter. With 25000000 ticks at 10000000 per second: 2 * 1000000 +
  // 5000000 * 1000000 / 10000000 = 2500000.
  return ticks / rate * 1000000u + ticks % rate * 1000000u / rate;
}

const std::vector<DisplayMode>& Adapter::ModeList(uint32_t format) const {
  // Static, so that the reference returned for an unknown format stays valid after the call.
  static const std::vector<DisplayMode> kNone;
  switch (format) {
    case kFormatX8R8G8B8:
      return modes32_;
    case kFormatR5G6B5:
      return modes16_;
    case kFormatX1R5G5B5:
    case kFormatA1R5G5B5:
      return modes15_;
    default:
      return kNone;
  }
}

bool Adapter::IsDisplayFormat(uint32_t format) const {
  return format == kFormatX8R8G8B8 || format == kFormatR5G6B5 || format == kFormatX1R5G5B5 ||
         format == kFormatA1R5G5B5;
}

bool Adapter::IsTextureFormat(uint32_t format) const { return Contains(config_.textureFormats, format); }
bool Adapter::IsRenderTargetFormat(uint32_t format) const { return Contains(config_.renderTargetFormats, format); }
bool Adapter::IsDepthFormat(uint32_t format) const { return Contains(config_.depthFormats, format); }

// No multisampling needs no entry in the configuration; another type must be listed for the same
// windowed or full-screen case, as one does not imply the other.
bool Adapter::IsMultiSampleSupported(uint32_t type, bool windowed) const {
  if (type == kMultiSampleNone) return true;
  return std::any_of(config_.multiSample.begin(), config_.multiSample.end(), [&](const MultiSampleSupport& s) {
    return s.type == type && s.windowed == windowed;
  });
}

// A refresh rate of 0 accepts a mode of the right size at whatever rate it has.
bool Adapter::HasMode(uint32_t width, uint32_t height, uint32_t format, uint32_t refreshRate) const {
  for (const DisplayMode& mode : ModeList(format))
    if (mode.width == width && mode.height == height && (refreshRate == 0 || mode.refreshRate == refreshRate))
      return true;
  return false;
}

int32_t Adapter::GetAdapterDisplayMode(uint32_t adapter, DisplayMode* mode) const {
  if (adapter != kDefaultAdapter || !mode) return kInvalidCall;
  *mode = config_.desktop;
  return kOk;
}

uint32_t Adapter::GetAdapterModeCount(uint32_t adapter, uint32_t format) const {
  return adapter == kDefaultAdapter ? static_cast<uint32_t>(ModeList(format).size()) : 0;
}

int32_t Adapter::EnumAdapterModes(uint32_t adapter, uint32_t format, uint32_t index, DisplayMode* mode) const {
  const std::vector<DisplayMode>& list = ModeList(format);
  if (adapter != kDefaultAdapter || !mode || index >= list.size()) return kInvalidCall;
  *mode = list[index];
  // The 15-bit list serves two formats and its entries may carry either, so the caller gets back
  // the one it asked for.
  mode->format = format;
  return kOk;
}

int32_t Adapter::CheckDeviceFormat(uint32_t adapter, uint32_t deviceType, uint32_t adapterFormat, uint32_t usage,
                                   uint32_t resourceType, uint32_t format) const {
  if (adapter != kDefaultAdapter || deviceType != kDeviceHal) return kInvalidCall;
  if (!IsDisplayFormat(adapterFormat)) return kNotAvailable;
  bool ok;
  // Depth usage is tested first and wins when both usage bits are set. It is granted for surfaces
  // only, so a depth texture is reported as not available. Without either bit, a plain surface may
  // have a texture or a render target format, while other resources need a texture format.
  if (usage & kUsageDepthStencil)
    ok = resourceType == kResourceSurface && IsDepthFormat(format);
  else if (usage & kUsageRenderTarget)
    ok = IsRenderTargetFormat(format);
  else
    ok = resourceType == kResourceSurface ? IsTextureFormat(format) || IsRenderTargetFormat(format)
                                          : IsTextureFormat(format);
  return ok ? kOk : kNotAvailable;
}

int32_t Adapter::CheckDeviceMultiSampleType(uint32_t adapter, uint32_t deviceType, uint32_t surfaceFormat,
                                            uint32_t windowed, uint32_t type, uint32_t* qualityLevels) const {
  // Cleared before the checks, so a caller that ignores the result still reads 0 levels after a
  // failure.
  if (qualityLevels) *qualityLevels = 0;
  if (adapter != kDefaultAdapter || deviceType != kDeviceHal) return kInvalidCall;
  if (!IsRenderTargetFormat(surfaceFormat) && !IsDepthFormat(surfaceFormat)) return kNotAvailable;
  if (!IsMultiSampleSupported(type, windowed != 0)) return kNotAvailable;
  if (qualityLevels) *qualityLevels = 1;
  return kOk;
}

int32_t Adapter::GetDeviceCaps(uint32_t adapter, uint32_t deviceType, Caps* caps) const {
  if (adapter != kDefaultAdapter || deviceType != kDeviceHal || !caps) return kInvalidCall;
  *caps = Caps{};
  caps->deviceType = kDeviceHal;
  caps->maxTextureWidth = config_.maxTextureSize;
  caps->maxTextureHeight = config_.maxTextureSize;
  caps->maxSimultaneousTextures = 8;
  caps->maxStreams = kStreamCount;
  caps->maxUserClipPlanes = kClipPlaneCount;
  caps->numSimultaneousRTs = kRenderTargetCount;
  // Both shader versions come from the same configured pair, so vertex and pixel support cannot
  // differ.
  caps->vertexShaderVersion = VertexShaderVersion(config_.shaderMajor, config_.shaderMinor);
  caps->maxVertexShaderConst = kVertexConstantCount;
  caps->pixelShaderVersion = PixelShaderVersion(config_.shaderMajor, config_.shaderMinor);
  caps->maxPixelShaderConst = kPixelConstantCount;
  return kOk;
}

int32_t Adapter::CreateDevice(uint32_t adapter, uint32_t deviceType, WindowHandle focusWindow, uint32_t flags,
                              PresentParameters* parameters, Device** out) {
  if (!out) return kInvalidCall;
  *out = nullptr;
  if (adapter != kDefaultAdapter || !parameters) return kInvalidCall;
  if (deviceType != kDeviceHal) return kNotAvailable;
  // Exactly one of the three processing flags must be set; none or a combination matches no
  // comparison below and is refused.
  const uint32_t processing =
      flags & (kCreateSoftwareVertexProcessing | kCreateHardwareVertexProcessing | kCreateMixedVertexProcessing);
  if (processing != kCreateSoftwareVertexProcessing && processing != kCreateHardwareVertexProcessing &&
      processing != kCreateMixedVertexProcessing)
    return kInvalidCall;
  // One valid window is enough, either the focus window or the device window.
  if (!plat::IsWindow(focusWindow) && !plat::IsWindow(parameters->deviceWindow)) return kInvalidCall;
  // A configured non-zero result stands in for device creation, but only once the arguments have
  // passed the checks above.
  if (config_.createDeviceResult != 0) return config_.createDeviceResult;
  // Completed on a copy, so the caller's parameters stay as they were when completion fails.
  PresentParameters completed = *parameters;
  if (!Device::CompleteParameters(*this, focusWindow, &completed)) return kInvalidCall;
  // The device number is used up only here, so refused calls leave no gaps in the numbering.
  Device* device = new Device(this, focusWindow, flags, completed, nextDeviceId_++);
  device->MakeOwnSurfaces();
  device->ApplyDisplayMode();
  device->ResetStates();
  *parameters = completed;
  *out = device;
  return kOk;
}

}  // namespace plat::gfx
