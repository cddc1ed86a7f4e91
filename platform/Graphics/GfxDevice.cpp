/*
 * Keeps a graphics device's state in memory, checks calls against it, and passes accepted draws,
 * clears, copies and presents to an executor that does the pixel work. Setters store states and
 * bindings; a draw validates them, snapshots them into a record, logs that record and then hands
 * it to the executor. Bound objects and the device's own surfaces are kept by internal holds,
 * apart from the reference count callers see, so a count of zero means that no caller owns the
 * object. A lost device must be allowed a reset and then be reset before it works again, and a
 * reset is refused while callers still own device-memory objects. Many entry points also write a
 * text line to a bounded call log, which can be searched and counted.
 */
#include "platform/Graphics/GfxDevice.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cmath>
#include <cstring>
#include <utility>

#include "platform/Debug.h"
#include "platform/Desktop.h"
#include "platform/Graphics/GfxExecutor.h"

namespace plat::gfx {

void SetLastLiveObjectReport(LiveObjectReport report);

namespace {

// Log text names an object by its trace id, and a null pointer becomes the word null, so a call
// that unbinds something stays readable in the log.
std::string Ref(const Object* object) { return object ? TraceId(object->Id()) : "null"; }

std::string Num(uint32_t value) { return std::to_string(value); }

// The %g form drops trailing zeros: 1.0f is logged as 1 and 0.5f as 0.5. FindCall compares whole
// entries, so changing this format changes what searches have to ask for.
std::string Float(float value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
  return text;
}

std::string RectText(const Rect* rect) {
  if (!rect) return "null";
  char text[64];
  // The casts to long make the arguments match %ld whatever integer type the rectangle uses. Four
  // 32-bit values need at most 52 characters with braces and separators, so they fit the buffer.
  std::snprintf(text, sizeof text, "{%ld, %ld, %ld, %ld}", static_cast<long>(rect->left), static_cast<long>(rect->top),
                static_cast<long>(rect->right), static_cast<long>(rect->bottom));
  return text;
}

// Render states are stored as 32-bit integers, so float-valued ones are kept as their bit pattern:
// 1.0f becomes 0x3F800000. Copying the bytes avoids reading a float through an integer pointer,
// which the language does not allow.
uint32_t FloatBits(float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

// Describes the surface for the executor at this moment, including the pointer to its pixels. The
// callers in this code run TouchMemory on the surface first and take the view afterwards.
SurfaceView View(Surface* surface) {
  return {surface->Width(), surface->Height(), surface->Format(), surface->Pitch(), surface->Bits()};
}

bool IsBackBufferFormat(uint32_t format) {
  return format == kFormatA8R8G8B8 || format == kFormatX8R8G8B8 || format == kFormatR5G6B5 ||
         format == kFormatX1R5G5B5 || format == kFormatA1R5G5B5;
}

// Whole values are compared, not bits, so a combination such as 3 is refused although 2 is
// accepted.
bool IsPresentInterval(uint32_t interval) {
  return interval == kPresentIntervalDefault || interval == kPresentIntervalOne || interval == 2 ||
         interval == 4 || interval == 8 || interval == kPresentIntervalImmediate;
}

// Right and bottom are exclusive: {0, 0, width, height} covers the whole surface and passes. Empty
// or inverted rectangles fail because left must be below right and top below bottom.
bool InsideSurface(const Rect& rect, const Surface& surface) {
  return rect.left >= 0 && rect.top >= 0 && rect.left < rect.right && rect.top < rect.bottom &&
         rect.right <= surface.Width() && rect.bottom <= surface.Height();
}

// Accepts view, projection, eight consecutive texture transforms and 256 consecutive world
// transforms. The upper bounds are exclusive, so kTransformWorld + 255 is the last valid type.
bool IsTransformType(uint32_t type) {
  return type == kTransformView || type == kTransformProjection ||
         (type >= kTransformTexture0 && type < kTransformTexture0 + 8) ||
         (type >= kTransformWorld && type < kTransformWorld + 256);
}

// The configured executor; VT_GFX_EXECUTOR=gl makes every device use the GL
// one (the renderer's trace tests run so under a display).
uint32_t ExecutorKindOf(const AdapterConfig& config) {
  const char* forced = std::getenv("VT_GFX_EXECUTOR");
  // The comparison is exact and case-sensitive. With the variable unset or holding another value,
  // the adapter's configured kind is used.
  return forced && std::strcmp(forced, "gl") == 0 ? kExecutorGl : config.executor;
}

}  // namespace

// ---------------------------------------------------------------------------
// Construction, release, parameters

Device::Device(Adapter* adapter, WindowHandle focusWindow, uint32_t flags, const PresentParameters& parameters,
               uint32_t id)
    : Object(ObjectKind::kDevice, adapter),
      adapter_(adapter),
      focusWindow_(focusWindow),
      createFlags_(flags),
      parameters_(parameters),
      executor_(ExecutorKindOf(adapter->Config()) == kExecutorGl ? MakeGlExecutor(focusWindow) : nullptr) {
  // Covers two cases: the chosen kind was not GL, or MakeGlExecutor returned nothing. Either way
  // later code starts from a device that has an executor.
  if (!executor_) executor_ = MakeRecordingExecutor();
  // The device's own id is supplied by whoever creates it, while the objects it makes get theirs
  // from NextId in Register.
  id_ = id;
  for (uint32_t i = 0; i < 256; ++i) {
    // Multiplying by 257 spreads 0..255 evenly over the full 16-bit range: 0 stays 0, 128 becomes
    // 32896 and 255 becomes 65535. The starting ramp is therefore a straight line.
    const uint16_t value = static_cast<uint16_t>(i * 257);
    gamma_.red[i] = gamma_.green[i] = gamma_.blue[i] = value;
  }
}

Device::~Device() = default;

// Brings the desktop in line with parameters_, so those must be stored before the call.
// fullScreenWindow_ is non-null while this device has a window in full screen, and that is what
// tells later calls there is a mode to undo.
void Device::ApplyDisplayMode() {
  const WindowHandle window = parameters_.deviceWindow ? parameters_.deviceWindow : focusWindow_;
  // The old mode is undone when the device turns windowed or moves to another window. When the
  // same window stays full screen this is skipped and the new mode is set directly over the old
  // one.
  if (fullScreenWindow_ && (parameters_.windowed || fullScreenWindow_ != window)) {
    plat::SetDesktopFullScreen(fullScreenWindow_, nullptr);
    fullScreenWindow_ = nullptr;
  }
  if (parameters_.windowed) return;
  const plat::DisplayMode mode{static_cast<int32_t>(parameters_.backBufferWidth),
                               static_cast<int32_t>(parameters_.backBufferHeight),
                               static_cast<int32_t>(parameters_.fullScreenRefreshRate), 0};
  // The window is remembered only when the switch succeeded, so a failed switch from windowed mode
  // leaves nothing for OnLastRelease to restore.
  if (plat::SetDesktopFullScreen(window, &mode)) fullScreenWindow_ = window;
}

// Runs the teardown in a fixed order: desktop mode, live-object report, then bindings and own
// surfaces. The report has to come before the drops, because dropping holds can remove objects
// from objects_.
void Device::OnLastRelease() {
  // The desktop's mode comes back with the device gone.
  if (fullScreenWindow_) plat::SetDesktopFullScreen(fullScreenWindow_, nullptr);
  fullScreenWindow_ = nullptr;
  LiveObjectReport report;
  for (Object* object : objects_) {
    // A count of zero means the object survives through internal holds alone, such as a bound
    // texture its caller has already released. That is not a leak by the caller, so it stays out
    // of the report.
    if (object->RefCount() == 0) continue;
    ++report.liveObjects;
    report.text += object->Describe() + "\n";
  }
  if (report.liveObjects > 0)
    plat::DebugOutput(("Graphics device released with " + std::to_string(report.liveObjects) + " live objects:\n" +
                       report.text)
                          .c_str());
  // The text is moved out here, so the debug output that reads it must come earlier.
  SetLastLiveObjectReport(std::move(report));
  // Marked before the drops, so anything torn down by them already finds the device released.
  released_ = true;
  DropBindings();
  DropOwnSurfaces();
}

std::string Device::Describe() const { return Object::Describe(); }

// Gives the object its id and lists it for the live counts and the release report. The list stores
// a plain pointer and takes no reference, so an object has to be unregistered before its memory
// goes away.
void Device::Register(Object* object) {
  object->id_ = NextId();
  objects_.push_back(object);
}

void Device::Unregister(Object* object) {
  // The executor is told first, while the object is still intact, so that it can let go of
  // whatever it keeps for it.
  if (executor_) executor_->Forget(*object);
  objects_.erase(std::remove(objects_.begin(), objects_.end(), object), objects_.end());
}

// Fills the zero or unknown fields of *p and then checks the result. Fields may already have been
// changed when it returns false, which is why Reset and CreateAdditionalSwapChain pass a copy and
// write it back only on success.
bool Device::CompleteParameters(const Adapter& adapter, WindowHandle focusWindow, PresentParameters* p) {
  if (p->swapEffect < kSwapDiscard || p->swapEffect > kSwapCopy || p->backBufferCount > 3) return false;
  // Zero back buffers means one, so the accepted counts end up as 1 to 3.
  if (p->backBufferCount == 0) p->backBufferCount = 1;
  if (!IsPresentInterval(p->presentationInterval)) return false;
  const WindowHandle window = p->deviceWindow ? p->deviceWindow : focusWindow;
  if (p->windowed) {
    // The window is queried only if a dimension is missing, and a given dimension is kept. A width
    // of 800 with height 0 over a 640 by 480 client area gives 800 by 480.
    if (p->backBufferWidth == 0 || p->backBufferHeight == 0) {
      Rect client;
      if (!plat::GetClientRect(window, &client)) return false;
      // A client area can be empty, for example with a minimized window; raising the size to at
      // least 1 avoids a back buffer without pixels.
      if (p->backBufferWidth == 0) p->backBufferWidth = static_cast<uint32_t>(std::max(1, client.Width()));
      if (p->backBufferHeight == 0) p->backBufferHeight = static_cast<uint32_t>(std::max(1, client.Height()));
    }
    if (p->backBufferFormat == kFormatUnknown) p->backBufferFormat = adapter.Config().desktop.format;
  } else {
    // Full screen takes nothing from the window: it must exist, and both dimensions must be given
    // because they select a display mode.
    if (!plat::IsWindow(window) || p->backBufferWidth == 0 || p->backBufferHeight == 0) return false;
    // A back buffer with alpha is looked up as its X8R8G8B8 counterpart, since display modes are
    // listed without an alpha channel. Only the lookup uses the substitute; the requested format
    // stays in *p.
    if (!adapter.HasMode(p->backBufferWidth, p->backBufferHeight,
                         p->backBufferFormat == kFormatA8R8G8B8 ? kFormatX8R8G8B8 : p->backBufferFormat,
                         p->fullScreenRefreshRate))
      return false;
  }
  // Must follow the windowed branch, where an unknown format has been replaced by the desktop's.
  if (!IsBackBufferFormat(p->backBufferFormat)) return false;
  // Back buffers may be up to four times the texture limit on each side: with a limit of 2048,
  // 8192 passes and 8193 fails.
  if (p->backBufferWidth > adapter.Config().maxTextureSize * 4 || p->backBufferHeight > adapter.Config().maxTextureSize * 4)
    return false;
  // Multisampling requires the discard swap effect as well as the adapter's support for that type
  // in the chosen windowed or full-screen mode.
  if (p->multiSampleType != kMultiSampleNone &&
      (p->swapEffect != kSwapDiscard || !adapter.IsMultiSampleSupported(p->multiSampleType, p->windowed != 0)))
    return false;
  if (p->multiSampleQuality > 0) return false;
  if (p->enableAutoDepthStencil && !adapter.IsDepthFormat(p->autoDepthStencilFormat)) return false;
  return true;
}

// Builds the swap chain and the optional depth surface from parameters_. It overwrites both
// pointers without dropping old ones, so DropOwnSurfaces has to run first when the device already
// has surfaces.
int32_t Device::MakeOwnSurfaces() {
  swapChain_ = new SwapChain(this, parameters_, true);
  // A new object starts with a reference meant for a caller. Holding it and then releasing that
  // reference leaves it owned internally with a count of zero, so it neither appears as live nor
  // blocks Reset. Releasing first would leave nothing to keep it alive.
  swapChain_->Hold();
  swapChain_->Release();
  if (parameters_.enableAutoDepthStencil) {
    SurfaceDesc desc;
    desc.format = parameters_.autoDepthStencilFormat;
    desc.usage = kUsageDepthStencil;
    // Size and sample type follow the back buffer, because the two are bound together as the
    // default targets.
    desc.multiSampleType = parameters_.multiSampleType;
    desc.width = parameters_.backBufferWidth;
    desc.height = parameters_.backBufferHeight;
    // The lockable flag follows from the format: kFormatD16Lockable is the one depth format made
    // lockable here.
    autoDepthStencil_ = new Surface(this, desc, desc.format == kFormatD16Lockable, nullptr);
    autoDepthStencil_->Hold();
    autoDepthStencil_->Release();
  }
  return kOk;
}

void Device::DropOwnSurfaces() {
  // The member is cleared before Drop runs, so code reached during the teardown sees null and not
  // a pointer to an object that is going away.
  if (swapChain_) std::exchange(swapChain_, nullptr)->Drop();
  if (autoDepthStencil_) std::exchange(autoDepthStencil_, nullptr)->Drop();
}

// Replaces a binding and moves the internal hold with it. The new object is held before the old
// one is dropped; in the other order, binding the object already in the slot could destroy it
// while it is being bound.
template <class T>
void Device::Rebind(T*& slot, T* object) {
  if (object) object->Hold();
  if (T* old = std::exchange(slot, object)) old->Drop();
}

// Releases every binding, which lets objects that callers have already released go away. Render
// states, constants, transforms and lights are left alone; ResetStates handles those.
void Device::DropBindings() {
  // The type is spelled out because a bare nullptr gives the compiler nothing to deduce the object
  // type from.
  for (Surface*& target : targets_) Rebind<Surface>(target, nullptr);
  Rebind<Surface>(depthStencil_, nullptr);
  for (BaseTexture*& texture : textures_) Rebind<BaseTexture>(texture, nullptr);
  for (StreamBinding& stream : streams_) {
    Rebind<VertexBuffer>(stream.buffer, nullptr);
    stream.offset = stream.stride = 0;
  }
  Rebind<IndexBuffer>(indices_, nullptr);
  Rebind<VertexDeclaration>(declaration_, nullptr);
  Rebind<VertexShader>(vertexShader_, nullptr);
  Rebind<PixelShader>(pixelShader_, nullptr);
  fvf_ = 0;
}

// Puts states, constants, lights and default targets back to their starting values. It reads
// parameters_, swapChain_ and autoDepthStencil_, so those must be in place first. Calling it
// earlier would bind null targets.
void Device::ResetStates() {
  // Everything starts at zero, so the assignments below list just the states whose default differs
  // or depends on the parameters.
  std::memset(renderStates_, 0, sizeof renderStates_);
  uint32_t* rs = renderStates_;
  // Depth testing starts enabled only when the device made its own depth surface.
  rs[kRsZEnable] = parameters_.enableAutoDepthStencil ? 1 : 0;
  rs[kRsFillMode] = 3;
  rs[kRsShadeMode] = 2;
  rs[kRsZWriteEnable] = 1;
  rs[16] = 1;  // last pixel
  rs[kRsSrcBlend] = 2;
  rs[kRsDestBlend] = 1;
  rs[kRsCullMode] = 3;
  rs[kRsZFunc] = 4;
  rs[kRsAlphaFunc] = 8;
  rs[37] = FloatBits(1.0f);  // fog end
  rs[38] = FloatBits(1.0f);  // fog density
  rs[kRsStencilFail] = rs[kRsStencilZFail] = rs[kRsStencilPass] = 1;
  rs[kRsStencilFunc] = 8;
  rs[kRsStencilMask] = rs[kRsStencilWriteMask] = 0xFFFFFFFFu;
  rs[60] = 0xFFFFFFFFu;  // texture factor
  rs[kRsClipping] = rs[kRsLighting] = rs[kRsColorVertex] = 1;
  rs[142] = 1;  // local viewer
  rs[145] = 1;  // diffuse material source: colour 1
  rs[146] = 2;  // specular material source: colour 2
  rs[154] = rs[155] = rs[158] = FloatBits(1.0f);
  rs[161] = 1;
  rs[162] = 0xFFFFFFFFu;
  rs[166] = FloatBits(64.0f);
  rs[kRsColorWriteEnable] = rs[kRsColorWriteEnable1] = rs[kRsColorWriteEnable2] = rs[kRsColorWriteEnable3] = 0xF;
  rs[kRsBlendOp] = rs[kRsBlendOpAlpha] = 1;
  rs[kRsCcwStencilFail] = rs[kRsCcwStencilZFail] = rs[kRsCcwStencilPass] = 1;
  rs[kRsCcwStencilFunc] = 8;
  rs[193] = 0xFFFFFFFFu;  // blend factor
  rs[kRsSrcBlendAlpha] = 2;
  rs[kRsDestBlendAlpha] = 1;
  // Covers the whole table, so the vertex sampler slots that follow the ordinary ones get the same
  // defaults.
  for (auto& sampler : samplerStates_) {
    std::memset(sampler, 0, sizeof sampler);
    sampler[kSampAddressU] = sampler[kSampAddressV] = sampler[kSampAddressW] = 1;
    sampler[kSampMagFilter] = sampler[kSampMinFilter] = kFilterPoint;
    sampler[kSampMaxAnisotropy] = 1;
  }
  for (uint32_t stage = 0; stage < kTextureStageCount; ++stage) {
    uint32_t* s = stageStates_[stage];
    std::memset(s, 0, sizeof stageStates_[stage]);
    s[1] = stage == 0 ? 4 : 1;  // colour operation: modulate, else disabled
    s[2] = 2;
    s[3] = 1;
    s[4] = stage == 0 ? 2 : 1;  // alpha operation: first argument, else disabled
    s[5] = 2;
    s[6] = 1;
    // Each stage starts with the coordinate set of its own number: stage 0 uses set 0, stage 3
    // uses set 3.
    s[kTssTexCoordIndex] = stage;
  }
  // An empty table stands for the defaults: GetTransform then answers with the identity matrix,
  // and GetLight fails until a light is set or enabled.
  transforms_.clear();
  lights_.clear();
  material_ = {};
  std::memset(clipPlanes_, 0, sizeof clipPlanes_);
  std::memset(vertexConstants_, 0, sizeof vertexConstants_);
  std::memset(pixelConstants_, 0, sizeof pixelConstants_);
  // Only target 0 is bound here. The higher targets keep their value, so Reset relies on
  // DropBindings having emptied them.
  Rebind<Surface>(targets_[0], swapChain_ ? swapChain_->BackBuffer(0) : nullptr);
  // Without an automatic depth surface this pointer is null, and the call unbinds depth.
  Rebind<Surface>(depthStencil_, autoDepthStencil_);
  viewport_ = {0, 0, parameters_.backBufferWidth, parameters_.backBufferHeight, 0.0f, 1.0f};
  scissor_ = {0, 0, static_cast<int32_t>(parameters_.backBufferWidth), static_cast<int32_t>(parameters_.backBufferHeight)};
}

uint64_t Device::Now() const { return adapter_->Now(); }

// ---------------------------------------------------------------------------
// Call log

void Device::Log(const char* name, const std::string& arguments) {
  // With logging off, neither the counts nor the entries change, though callers have already built
  // the argument text.
  if (!logCalls_) return;
  // Counts are kept apart from the entries, so CallCount still includes calls whose text has been
  // trimmed from the log.
  ++callCounts_[name];
  calls_.push_back(std::string(name) + "(" + arguments + ")");
  while (calls_.size() > logLimit_) calls_.pop_front();
}

int64_t Device::CallCount(const std::string& name) const {
  const auto found = callCounts_.find(name);
  return found == callCounts_.end() ? 0 : found->second;
}

// Matches the complete text of an entry, arguments included, such as BeginScene() or
// SetRenderState(7, 1). A negative start means the beginning, and passing the last result plus one
// finds the next match. Positions shift when old entries are trimmed, so a stored index is good
// only until more calls are logged at the limit.
int32_t Device::FindCall(const std::string& entry, int32_t from) const {
  for (size_t i = from > 0 ? static_cast<size_t>(from) : 0; i < calls_.size(); ++i)
    if (calls_[i] == entry) return static_cast<int32_t>(i);
  return -1;
}

// Recorded draws are not touched; this empties just the call text and the counts.
void Device::ClearCallLog() {
  calls_.clear();
  callCounts_.clear();
}

// One limit governs both call entries and draw records. Lowering it trims the oldest at once, and
// zero keeps none.
void Device::SetCallLogLimit(size_t entries) {
  logLimit_ = entries;
  while (calls_.size() > logLimit_) calls_.pop_front();
  while (draws_.size() > logLimit_) draws_.pop_front();
}

// ---------------------------------------------------------------------------
// Lifecycle

int32_t Device::TestCooperativeLevel() const {
  switch (state_) {
    case State::kOperational:
      return kOk;
    case State::kLost:
      return resetAllowed_ ? kDeviceNotReset : kDeviceLost;
    case State::kNeedsReset:
      return kDeviceNotReset;
  }
  return kOk;
}

void Device::LoseDevice() {
  Log("LoseDevice", "");
  state_ = State::kLost;
  // Withdraws a permission left over from before, so each loss needs its own AllowReset.
  resetAllowed_ = false;
}

// Gives permission without changing state_: the device stays lost until Reset succeeds.
void Device::AllowReset() {
  Log("AllowReset", "");
  resetAllowed_ = true;
}

// Counts the caller-owned objects that make Reset fail. The device's own swap chain and depth
// surface have a count of zero unless a caller fetched them and still has the reference.
int32_t Device::LiveDeviceMemoryObjects() const {
  int32_t live = 0;
  for (const Object* object : objects_) {
    if (object->RefCount() == 0) continue;
    switch (object->Kind()) {
      // Swap chains and queries count whatever memory they use, while buffers, textures and
      // surfaces count only when they live in device memory. Other kinds, such as shaders and
      // declarations, never block a reset.
      case ObjectKind::kSwapChain:
      case ObjectKind::kQuery:
        ++live;
        break;
      case ObjectKind::kVertexBuffer:
      case ObjectKind::kIndexBuffer:
      case ObjectKind::kTexture:
      case ObjectKind::kCubeTexture:
      case ObjectKind::kSurface:
        live += static_cast<const Resource*>(object)->IsDeviceMemory() ? 1 : 0;
        break;
      default:
        break;
    }
  }
  return live;
}

int32_t Device::LiveObjects() const {
  return static_cast<int32_t>(
      std::count_if(objects_.begin(), objects_.end(), [](const Object* o) { return o->RefCount() > 0; }));
}

// Rebuilds the device with new parameters. Everything that can refuse is checked before the first
// drop, so a refused reset leaves bindings and surfaces in place.
int32_t Device::Reset(PresentParameters* parameters) {
  Log("Reset", parameters ? Num(parameters->backBufferWidth) + ", " + Num(parameters->backBufferHeight) + ", " +
                                Num(parameters->backBufferFormat) + ", " + Num(parameters->windowed)
                          : "null");
  if (!parameters) return kInvalidCall;
  // While loss is still in force the state stays as it is, so the caller can simply try again
  // later.
  if (state_ == State::kLost && !resetAllowed_) return kDeviceLost;
  // Work on a copy, so a refused reset does not leave half-completed values in the caller's
  // structure.
  PresentParameters completed = *parameters;
  if (!CompleteParameters(*adapter_, focusWindow_, &completed) || LiveDeviceMemoryObjects() > 0) {
    // A refused reset also takes a working device out of service: it stays in this state until a
    // later Reset succeeds.
    state_ = State::kNeedsReset;
    return kInvalidCall;
  }
  // From here the order matters: release the old bindings and surfaces, store the parameters,
  // build new surfaces from them, and then let ResetStates bind those surfaces.
  DropBindings();
  DropOwnSurfaces();
  parameters_ = completed;
  *parameters = completed;
  MakeOwnSurfaces();
  ApplyDisplayMode();
  ResetStates();
  // A scene left open before the reset is forgotten, so the next BeginScene succeeds.
  inScene_ = false;
  state_ = State::kOperational;
  resetAllowed_ = false;
  return kOk;
}

// Scenes do not nest: a second call without EndScene fails and leaves the scene count unchanged.
// Draws are refused outside a scene, while Clear and StretchRect do not test for one.
int32_t Device::BeginScene() {
  Log("BeginScene", "");
  if (inScene_) return kInvalidCall;
  inScene_ = true;
  ++scenes_;
  return kOk;
}

int32_t Device::EndScene() {
  Log("EndScene", "");
  if (!inScene_) return kInvalidCall;
  inScene_ = false;
  return kOk;
}

// Leaves the work to the device's own swap chain and writes no log entry itself.
int32_t Device::Present(const Rect* source, const Rect* destination, WindowHandle windowOverride,
                        const void* region) {
  return swapChain_ ? swapChain_->Present(source, destination, windowOverride, region, 0) : kInvalidCall;
}

// Shows a chain's first back buffer in its own window, or in the focus window if it has none. The
// executor fills the chain's front image, which is then assigned to screen_.
int32_t Device::PresentChain(SwapChain* chain) {
  WindowHandle window = chain->parameters_.deviceWindow ? chain->parameters_.deviceWindow : focusWindow_;
  TouchMemory(chain->BackBuffer(0));
  executor_->Present(View(chain->BackBuffer(0)), window, &chain->front_);
  // screen_ follows whichever chain presented last, additional ones included, and
  // GetFrontBufferData reads from it.
  screen_ = chain->front_;
  ++chain->presents_;
  return kOk;
}

const char* Device::ExecutorName() const { return executor_->Name(); }

void Device::TouchMemory(Object* resource) {
  if (executor_) executor_->Touch(*resource);
}

int32_t Device::GetDeviceCaps(Caps* caps) const {
  return adapter_->GetDeviceCaps(kDefaultAdapter, kDeviceHal, caps);
}

// The caller receives a reference of its own. Until it is released the swap chain counts as live,
// and Reset fails.
int32_t Device::GetSwapChain(uint32_t index, SwapChain** out) {
  if (!out) return kInvalidCall;
  *out = nullptr;
  if (index != 0 || !swapChain_) return kInvalidCall;
  swapChain_->AddRef();
  *out = swapChain_;
  return kOk;
}

int32_t Device::CreateAdditionalSwapChain(PresentParameters* parameters, SwapChain** out) {
  Log("CreateAdditionalSwapChain", parameters ? Num(parameters->backBufferWidth) + ", " +
                                                    Num(parameters->backBufferHeight) + ", " +
                                                    Num(parameters->backBufferFormat)
                                              : "null");
  if (!out) return kInvalidCall;
  *out = nullptr;
  if (!parameters) return kInvalidCall;
  PresentParameters completed = *parameters;
  // Additional chains get no depth surface, and clearing the flag first also keeps a bad depth
  // format from failing the check.
  completed.enableAutoDepthStencil = 0;
  if (!CompleteParameters(*adapter_, focusWindow_, &completed)) return kInvalidCall;
  *parameters = completed;
  *out = new SwapChain(this, completed, false);
  return kOk;
}

int32_t Device::GetBackBuffer(uint32_t swapChain, uint32_t index, uint32_t type, Surface** out) {
  if (!out) return kInvalidCall;
  *out = nullptr;
  if (swapChain != 0 || !swapChain_) return kInvalidCall;
  return swapChain_->GetBackBuffer(index, type, out);
}

int32_t Device::GetFrontBufferData(uint32_t swapChain, Surface* destination) {
  Log("GetFrontBufferData", Num(swapChain) + ", " + Ref(destination));
  if (swapChain != 0 || !swapChain_) return kInvalidCall;
  // Copies what was last presented by any chain, not the current back buffer.
  return CopyFrontBuffer(screen_, destination);
}

void Device::SetGammaRamp(uint32_t swapChain, uint32_t flags, const GammaRamp* ramp) {
  Log("SetGammaRamp", Num(swapChain) + ", " + Num(flags));
  // Stores the ramp for GetGammaRamp. Another chain number or a null ramp is ignored silently,
  // since the method has no result to report it with.
  if (swapChain == 0 && ramp) gamma_ = *ramp;
}

void Device::GetGammaRamp(uint32_t swapChain, GammaRamp* ramp) const {
  if (swapChain == 0 && ramp) *ramp = gamma_;
}

// ---------------------------------------------------------------------------
// Resources

int32_t Device::CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, uint32_t pool,
                                   VertexBuffer** out) {
  Log("CreateVertexBuffer", Num(length) + ", " + TraceHex(usage) + ", " + TraceHex(fvf) + ", " + Num(pool));
  if (!out) return kInvalidCall;
  *out = nullptr;
  // Scratch memory is refused for buffers, as are usage bits outside the three listed. Dynamic
  // usage cannot be combined with the managed pool.
  if (length == 0 || pool > kPoolScratch || pool == kPoolScratch ||
      (usage & ~(kUsageWriteOnly | kUsageSoftwareProcessing | kUsageDynamic)) ||
      ((usage & kUsageDynamic) && pool == kPoolManaged))
    return kInvalidCall;
  *out = new VertexBuffer(this, length, usage, fvf, pool);
  return kOk;
}

int32_t Device::CreateIndexBuffer(uint32_t length, uint32_t usage, uint32_t format, uint32_t pool,
                                  IndexBuffer** out) {
  Log("CreateIndexBuffer", Num(length) + ", " + TraceHex(usage) + ", " + Num(format) + ", " + Num(pool));
  if (!out) return kInvalidCall;
  *out = nullptr;
  // The same pool and usage rules as for vertex buffers, plus a format that must be one of the two
  // index sizes.
  if (length == 0 || pool >= kPoolScratch || (format != kFormatIndex16 && format != kFormatIndex32) ||
      (usage & ~(kUsageWriteOnly | kUsageSoftwareProcessing | kUsageDynamic)) ||
      ((usage & kUsageDynamic) && pool == kPoolManaged))
    return kInvalidCall;
  *out = new IndexBuffer(this, length, usage, format, pool);
  return kOk;
}

namespace {

// The texture rules shared by plain and cube textures; `levels` becomes the
// count made.
int32_t CheckTexture(const Adapter& adapter, uint32_t width, uint32_t height, uint32_t* levels, uint32_t usage,
                     uint32_t format, uint32_t pool) {
  if (width == 0 || height == 0 || width > adapter.Config().maxTextureSize ||
      height > adapter.Config().maxTextureSize || pool > kPoolScratch)
    return kInvalidCall;
  if (usage & ~(kUsageRenderTarget | kUsageDynamic)) return kInvalidCall;
  // Render targets must be in the default pool, and dynamic textures may be in any accepted pool
  // except the managed one.
  if ((usage & kUsageRenderTarget) && pool != kPoolDefault) return kInvalidCall;
  if ((usage & kUsageDynamic) && pool == kPoolManaged) return kInvalidCall;
  const uint32_t full = static_cast<uint32_t>(FullChainLevels(static_cast<int32_t>(width), static_cast<int32_t>(height)));
  // Zero levels asks for the full chain. The resolved count is written back so the texture is made
  // with it, and a request for more levels than the chain has is refused.
  if (*levels == 0) *levels = full;
  if (*levels > full) return kInvalidCall;
  // Scratch textures skip the adapter's format lists; it is enough that the format has a known bit
  // size or is block compressed.
  if (pool == kPoolScratch) return FormatBits(format) || IsBlockCompressed(format) ? kOk : kInvalidCall;
  const bool ok = (usage & kUsageRenderTarget) ? adapter.IsRenderTargetFormat(format) : adapter.IsTextureFormat(format);
  return ok ? kOk : kInvalidCall;
}

}  // namespace

int32_t Device::CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, uint32_t format,
                              uint32_t pool, Texture** out) {
  Log("CreateTexture", Num(width) + ", " + Num(height) + ", " + Num(levels) + ", " + TraceHex(usage) + ", " +
                           Num(format) + ", " + Num(pool));
  if (!out) return kInvalidCall;
  *out = nullptr;
  // The levels parameter is a local copy that this call may rewrite, so the constructor receives
  // the real count while the log shows the number the caller asked for.
  const int32_t result = CheckTexture(*adapter_, width, height, &levels, usage, format, pool);
  if (result < 0) return result;
  *out = new Texture(this, width, height, levels, usage, format, pool);
  return kOk;
}

int32_t Device::CreateCubeTexture(uint32_t edge, uint32_t levels, uint32_t usage, uint32_t format, uint32_t pool,
                                  CubeTexture** out) {
  Log("CreateCubeTexture", Num(edge) + ", " + Num(levels) + ", " + TraceHex(usage) + ", " + Num(format) + ", " + Num(pool));
  if (!out) return kInvalidCall;
  *out = nullptr;
  // A cube face is square, so the shared rules are applied with the edge as both width and height.
  const int32_t result = CheckTexture(*adapter_, edge, edge, &levels, usage, format, pool);
  if (result < 0) return result;
  *out = new CubeTexture(this, edge, levels, usage, format, pool);
  return kOk;
}

int32_t Device::CreateRenderTarget(uint32_t width, uint32_t height, uint32_t format, uint32_t multiSample,
                                   uint32_t quality, uint32_t lockable, Surface** out) {
  Log("CreateRenderTarget", Num(width) + ", " + Num(height) + ", " + Num(format) + ", " + Num(multiSample) + ", " +
                                Num(lockable));
  if (!out) return kInvalidCall;
  *out = nullptr;
  // Sample support depends on whether the device runs windowed, so the same request can give a
  // different answer after a Reset. A multisampled target cannot be lockable.
  if (width == 0 || height == 0 || width > adapter_->Config().maxTextureSize ||
      height > adapter_->Config().maxTextureSize || !adapter_->IsRenderTargetFormat(format) || quality > 0 ||
      !adapter_->IsMultiSampleSupported(multiSample, parameters_.windowed != 0) ||
      (lockable && multiSample != kMultiSampleNone))
    return kInvalidCall;
  SurfaceDesc desc;
  desc.format = format;
  desc.usage = kUsageRenderTarget;
  desc.multiSampleType = multiSample;
  desc.width = width;
  desc.height = height;
  *out = new Surface(this, desc, lockable != 0, nullptr);
  return kOk;
}

int32_t Device::CreateDepthStencilSurface(uint32_t width, uint32_t height, uint32_t format, uint32_t multiSample,
                                          uint32_t quality, uint32_t discard, Surface** out) {
  Log("CreateDepthStencilSurface", Num(width) + ", " + Num(height) + ", " + Num(format) + ", " + Num(multiSample) +
                                       ", " + Num(discard));
  if (!out) return kInvalidCall;
  *out = nullptr;
  // There is no lockable argument here: being lockable follows from the format, as with the
  // automatic depth surface.
  if (width == 0 || height == 0 || width > adapter_->Config().maxTextureSize ||
      height > adapter_->Config().maxTextureSize || !adapter_->IsDepthFormat(format) || quality > 0 ||
      !adapter_->IsMultiSampleSupported(multiSample, parameters_.windowed != 0))
    return kInvalidCall;
  SurfaceDesc desc;
  desc.format = format;
  desc.usage = kUsageDepthStencil;
  desc.multiSampleType = multiSample;
  desc.width = width;
  desc.height = height;
  *out = new Surface(this, desc, format == kFormatD16Lockable, nullptr);
  return kOk;
}

// Copies elements until the end marker, so count is an upper limit on what may be read and not the
// exact length. A list with just the marker gives an empty declaration.
int32_t Device::CreateVertexDeclaration(const VertexElement* elements, uint32_t count, VertexDeclaration** out) {
  Log("CreateVertexDeclaration", Num(count));
  if (!out) return kInvalidCall;
  *out = nullptr;
  if (!elements || count == 0) return kInvalidCall;
  std::vector<VertexElement> kept;
  // The bound is inclusive, so a list with the full kMaxDeclElements entries still has room for
  // its end marker.
  for (uint32_t i = 0; i < count && i <= kMaxDeclElements; ++i) {
    const VertexElement& e = elements[i];
    // Stream 0xFF marks the end, and its type must be kDeclUnused as well. Elements after the
    // marker are not looked at.
    if (e.stream == 0xFF) {
      if (e.type != kDeclUnused) return kInvalidCall;
      *out = new VertexDeclaration(this, std::move(kept));
      return kOk;
    }
    // Offsets must be multiples of four: 12 passes and 14 is refused.
    if (e.stream >= kStreamCount || e.type >= kDeclUnused || e.method > 6 || e.usage > kUsageSample ||
        e.offset % 4 != 0)
      return kInvalidCall;
    // A usage and index pair may appear once, even across different streams; otherwise a shader
    // input would have two sources.
    for (const VertexElement& other : kept)
      if (other.usage == e.usage && other.usageIndex == e.usageIndex) return kInvalidCall;
    kept.push_back(e);
  }
  return kInvalidCall;  // no end element
}

int32_t Device::CreateVertexShader(const void* code, uint32_t size, VertexShader** out) {
  Log("CreateVertexShader", Num(size));
  if (!out) return kInvalidCall;
  *out = nullptr;
  // Must pass before the code is copied, since the lines below rely on a readable pointer and at
  // least one whole token.
  if (CheckShaderCode(code, size, true) < 0) return kInvalidCall;
  std::vector<uint32_t> copy(size / 4);
  std::memcpy(copy.data(), code, size);
  // The low 16 bits of the first token hold the shader version, with the major number in the upper
  // byte. If the adapter offers 2.0, the limit is 0x200: 0x0200 passes and 0x0300 is refused.
  if ((copy[0] & 0xFFFFu) > (adapter_->Config().shaderMajor << 8 | adapter_->Config().shaderMinor))
    return kInvalidCall;
  // An executor that builds programs of its own may refuse one, as a
  // compile would.
  if (!executor_->AcceptShader(code, size, true)) return kInvalidCall;
  *out = new VertexShader(this, std::move(copy));
  return kOk;
}

int32_t Device::CreatePixelShader(const void* code, uint32_t size, PixelShader** out) {
  Log("CreatePixelShader", Num(size));
  if (!out) return kInvalidCall;
  *out = nullptr;
  // Passing false asks for the pixel shader rules; the remaining steps match CreateVertexShader.
  if (CheckShaderCode(code, size, false) < 0) return kInvalidCall;
  std::vector<uint32_t> copy(size / 4);
  std::memcpy(copy.data(), code, size);
  if ((copy[0] & 0xFFFFu) > (adapter_->Config().shaderMajor << 8 | adapter_->Config().shaderMinor))
    return kInvalidCall;
  // An executor that builds programs of its own may refuse one, as a
  // compile would.
  if (!executor_->AcceptShader(code, size, false)) return kInvalidCall;
  *out = new PixelShader(this, std::move(copy));
  return kOk;
}

// A null out is allowed and turns the call into a question: kOk means the query type is available,
// and no object is made.
int32_t Device::CreateQuery(uint32_t type, Query** out) {
  Log("CreateQuery", Num(type) + (out ? "" : ", null"));
  if (out) *out = nullptr;
  if (type != kQueryEvent || !adapter_->Config().eventQueries) return kNotAvailable;
  if (out) *out = new Query(this, type);
  return kOk;
}

// ---------------------------------------------------------------------------
// Bindings

int32_t Device::SetRenderTarget(uint32_t index, Surface* surface) {
  Log("SetRenderTarget", Num(index) + ", " + Ref(surface));
  // Target 0 can be replaced but not removed, while the higher ones accept null. Each surface must
  // have been made as a render target.
  if (index >= kRenderTargetCount || (index == 0 && !surface) || (surface && !surface->IsRenderTarget()))
    return kInvalidCall;
  Rebind(targets_[index], surface);
  // A new first target resets viewport and scissor to its full size, so callers must set their own
  // viewport after the target, not before. The other targets leave both alone.
  if (index == 0) {
    viewport_ = {0, 0, static_cast<uint32_t>(surface->Width()), static_cast<uint32_t>(surface->Height()), 0.0f, 1.0f};
    scissor_ = {0, 0, surface->Width(), surface->Height()};
  }
  return kOk;
}

int32_t Device::GetRenderTarget(uint32_t index, Surface** out) {
  if (!out) return kInvalidCall;
  *out = nullptr;
  if (index >= kRenderTargetCount) return kInvalidCall;
  // An empty slot gives kNotFound, which sets it apart from a target number that does not exist.
  if (!targets_[index]) return kNotFound;
  targets_[index]->AddRef();
  *out = targets_[index];
  return kOk;
}

int32_t Device::SetDepthStencilSurface(Surface* surface) {
  Log("SetDepthStencilSurface", Ref(surface));
  if (surface && !surface->IsDepthStencil()) return kInvalidCall;
  Rebind(depthStencil_, surface);
  return kOk;
}

int32_t Device::GetDepthStencilSurface(Surface** out) {
  if (!out) return kInvalidCall;
  *out = nullptr;
  if (!depthStencil_) return kNotFound;
  depthStencil_->AddRef();
  *out = depthStencil_;
  return kOk;
}

// Maps a sampler number to a position in the texture and sampler tables. Ordinary samplers keep
// their number and vertex samplers follow them: kVertexSampler0 + 1 becomes kSamplerCount + 1.
// Vertex samplers need shader major version 3 or higher, and on failure *slot is not written.
bool Device::SamplerSlot(uint32_t sampler, uint32_t* slot) const {
  if (sampler < kSamplerCount) {
    *slot = sampler;
    return true;
  }
  if (sampler < kVertexSampler0 || sampler >= kVertexSampler0 + kVertexSamplerCount ||
      adapter_->Config().shaderMajor < 3)
    return false;
  *slot = kSamplerCount + sampler - kVertexSampler0;
  return true;
}

int32_t Device::SetTexture(uint32_t sampler, BaseTexture* texture) {
  Log("SetTexture", Num(sampler) + ", " + Ref(texture));
  uint32_t slot;
  if (!SamplerSlot(sampler, &slot)) return kInvalidCall;
  // The slot holds the texture, so a caller may release its own reference while it is bound.
  Rebind(textures_[slot], texture);
  return kOk;
}

int32_t Device::SetStreamSource(uint32_t stream, VertexBuffer* buffer, uint32_t offset, uint32_t stride) {
  Log("SetStreamSource", Num(stream) + ", " + Ref(buffer) + ", " + Num(offset) + ", " + Num(stride));
  if (stream >= kStreamCount) return kInvalidCall;
  Rebind(streams_[stream].buffer, buffer);
  // Unbinding also clears offset and stride. The range is not compared with the buffer's size
  // here; DrawChecks does that once the vertex count is known.
  streams_[stream].offset = buffer ? offset : 0;
  streams_[stream].stride = buffer ? stride : 0;
  return kOk;
}

int32_t Device::SetIndices(IndexBuffer* buffer) {
  Log("SetIndices", Ref(buffer));
  Rebind(indices_, buffer);
  return kOk;
}

int32_t Device::SetVertexDeclaration(VertexDeclaration* declaration) {
  Log("SetVertexDeclaration", Ref(declaration));
  Rebind(declaration_, declaration);
  // A declaration and a vertex format code exclude each other, so the last one set wins. Setting a
  // null declaration leaves fvf_ as it is.
  if (declaration) fvf_ = 0;
  return kOk;
}

int32_t Device::SetFVF(uint32_t fvf) {
  Log("SetFVF", TraceHex(fvf));
  fvf_ = fvf;
  // A non-zero code replaces the declaration, whereas zero just clears the code and keeps it. A
  // draw with neither is refused.
  if (fvf) Rebind<VertexDeclaration>(declaration_, nullptr);
  return kOk;
}

int32_t Device::SetVertexShader(VertexShader* shader) {
  Log("SetVertexShader", Ref(shader));
  Rebind(vertexShader_, shader);
  return kOk;
}

int32_t Device::SetPixelShader(PixelShader* shader) {
  Log("SetPixelShader", Ref(shader));
  Rebind(pixelShader_, shader);
  return kOk;
}

namespace {

int32_t CopyConstants(float (*to)[4], uint32_t limit, uint32_t start, const float* data, uint32_t count) {
  // Comparing count with limit - start avoids overflow. With a limit of 256, start 250 and count
  // 10 fail because 10 is more than 6. A sum such as 4 + 0xFFFFFFFF would wrap to 3 and pass. The
  // start test comes first so that the subtraction cannot wrap.
  if ((!data && count) || start > limit || count > limit - start) return kInvalidCall;
  // Each constant is four floats. A zero count succeeds without copying, even with null data or
  // with start equal to limit.
  if (count) std::memcpy(to[start], data, static_cast<size_t>(count) * 4 * sizeof(float));
  return kOk;
}

int32_t ReadConstants(const float (*from)[4], uint32_t limit, uint32_t start, float* data, uint32_t count) {
  // The same limits as for writing, so a read cannot go past the table either.
  if ((!data && count) || start > limit || count > limit - start) return kInvalidCall;
  if (count) std::memcpy(data, from[start], static_cast<size_t>(count) * 4 * sizeof(float));
  return kOk;
}

}  // namespace

int32_t Device::SetVertexShaderConstantF(uint32_t start, const float* data, uint32_t count) {
  Log("SetVertexShaderConstantF", Num(start) + ", " + Num(count));
  return CopyConstants(vertexConstants_, kVertexConstantCount, start, data, count);
}

int32_t Device::GetVertexShaderConstantF(uint32_t start, float* data, uint32_t count) const {
  return ReadConstants(vertexConstants_, kVertexConstantCount, start, data, count);
}

int32_t Device::SetPixelShaderConstantF(uint32_t start, const float* data, uint32_t count) {
  Log("SetPixelShaderConstantF", Num(start) + ", " + Num(count));
  return CopyConstants(pixelConstants_, kPixelConstantCount, start, data, count);
}

int32_t Device::GetPixelShaderConstantF(uint32_t start, float* data, uint32_t count) const {
  return ReadConstants(pixelConstants_, kPixelConstantCount, start, data, count);
}

// ---------------------------------------------------------------------------
// States

int32_t Device::SetRenderState(uint32_t state, uint32_t value) {
  Log("SetRenderState", Num(state) + ", " + Num(value));
  // State 0 is not a valid state. The value itself is stored unchecked, so an odd one is accepted
  // here and seen by later draws.
  if (state == 0 || state >= kRenderStateCount) return kInvalidCall;
  renderStates_[state] = value;
  return kOk;
}

int32_t Device::GetRenderState(uint32_t state, uint32_t* value) const {
  if (state == 0 || state >= kRenderStateCount || !value) return kInvalidCall;
  *value = renderStates_[state];
  return kOk;
}

int32_t Device::SetSamplerState(uint32_t sampler, uint32_t type, uint32_t value) {
  Log("SetSamplerState", Num(sampler) + ", " + Num(type) + ", " + Num(value));
  uint32_t slot;
  // SamplerSlot must come first: slot has a value only if it succeeds, and the order of the tests
  // keeps it from being used otherwise.
  if (!SamplerSlot(sampler, &slot) || type == 0 || type >= kSamplerStateCount) return kInvalidCall;
  samplerStates_[slot][type] = value;
  return kOk;
}

int32_t Device::GetSamplerState(uint32_t sampler, uint32_t type, uint32_t* value) const {
  uint32_t slot;
  if (!SamplerSlot(sampler, &slot) || type == 0 || type >= kSamplerStateCount || !value) return kInvalidCall;
  *value = samplerStates_[slot][type];
  return kOk;
}

int32_t Device::SetTextureStageState(uint32_t stage, uint32_t type, uint32_t value) {
  Log("SetTextureStageState", Num(stage) + ", " + Num(type) + ", " + Num(value));
  if (stage >= kTextureStageCount || type == 0 || type >= kTextureStageStateCount) return kInvalidCall;
  stageStates_[stage][type] = value;
  return kOk;
}

int32_t Device::GetTextureStageState(uint32_t stage, uint32_t type, uint32_t* value) const {
  if (stage >= kTextureStageCount || type == 0 || type >= kTextureStageStateCount || !value) return kInvalidCall;
  *value = stageStates_[stage][type];
  return kOk;
}

int32_t Device::SetTransform(uint32_t type, const Matrix* matrix) {
  Log("SetTransform", Num(type));
  if (!matrix || !IsTransformType(type)) return kInvalidCall;
  // Only transforms that were set take up an entry; the valid types are too spread out for a plain
  // array.
  transforms_[type] = *matrix;
  return kOk;
}

int32_t Device::GetTransform(uint32_t type, Matrix* matrix) const {
  if (!matrix || !IsTransformType(type)) return kInvalidCall;
  const auto found = transforms_.find(type);
  // A transform that was never set, or not since ResetStates, reads as the identity matrix, with
  // ones on the diagonal and zeros elsewhere.
  if (found != transforms_.end()) {
    *matrix = found->second;
  } else {
    *matrix = {};
    for (int i = 0; i < 4; ++i) matrix->m[i][i] = 1.0f;
  }
  return kOk;
}

int32_t Device::SetClipPlane(uint32_t index, const float* plane) {
  Log("SetClipPlane", Num(index));
  if (index >= kClipPlaneCount || !plane) return kInvalidCall;
  // The size is that of one stored plane, so the caller's pointer must supply that many floats.
  std::memcpy(clipPlanes_[index], plane, sizeof clipPlanes_[index]);
  return kOk;
}

int32_t Device::GetClipPlane(uint32_t index, float* plane) const {
  if (index >= kClipPlaneCount || !plane) return kInvalidCall;
  std::memcpy(plane, clipPlanes_[index], sizeof clipPlanes_[index]);
  return kOk;
}

int32_t Device::SetViewport(const Viewport* viewport) {
  Log("SetViewport", viewport ? Num(viewport->x) + ", " + Num(viewport->y) + ", " + Num(viewport->width) + ", " +
                                    Num(viewport->height) + ", " + Float(viewport->minZ) + ", " + Float(viewport->maxZ)
                              : "null");
  if (!viewport || !targets_[0]) return kInvalidCall;
  // Adding in 64 bits keeps large values from wrapping: x = 0xFFFFFFFF with width 2 would come to
  // 1 in 32 bits and pass the test below.
  const uint64_t right = uint64_t{viewport->x} + viewport->width;
  const uint64_t bottom = uint64_t{viewport->y} + viewport->height;
  if (right > static_cast<uint64_t>(targets_[0]->Width()) || bottom > static_cast<uint64_t>(targets_[0]->Height()))
    return kInvalidCall;
  viewport_ = *viewport;
  return kOk;
}

int32_t Device::GetViewport(Viewport* viewport) const {
  if (!viewport) return kInvalidCall;
  *viewport = viewport_;
  return kOk;
}

int32_t Device::SetScissorRect(const Rect* rect) {
  Log("SetScissorRect", RectText(rect));
  if (!rect) return kInvalidCall;
  // Any rectangle is accepted, even one outside the target; Clear intersects it with the viewport
  // when the scissor test is on.
  scissor_ = *rect;
  return kOk;
}

int32_t Device::GetScissorRect(Rect* rect) const {
  if (!rect) return kInvalidCall;
  *rect = scissor_;
  return kOk;
}

int32_t Device::SetLight(uint32_t index, const Light* light) {
  Log("SetLight", Num(index));
  if (!light || light->type < kLightPoint || light->type > kLightDirectional) return kInvalidCall;
  // The negated form also refuses NaN, because a comparison with NaN is false. Directional lights
  // skip the test.
  if (light->type != kLightDirectional && !(light->range >= 0.0f && std::isfinite(light->range))) return kInvalidCall;
  // Replaces the description but not the enabled flag, so a light that is on stays on with its new
  // values.
  lights_[index].light = *light;
  return kOk;
}

int32_t Device::GetLight(uint32_t index, Light* light) const {
  const auto found = lights_.find(index);
  if (!light || found == lights_.end()) return kInvalidCall;
  *light = found->second.light;
  return kOk;
}

int32_t Device::LightEnable(uint32_t index, int32_t enable) {
  Log("LightEnable", Num(index) + ", " + std::to_string(enable));
  // An index that was never set gets a default light with white diffuse colour, pointing along
  // positive z. This happens even when disabling, so GetLight succeeds for that index afterwards.
  // An existing light keeps its description.
  auto [slot, made] = lights_.try_emplace(index);
  if (made) {
    slot->second.light.diffuse = {1.0f, 1.0f, 1.0f, 0.0f};
    slot->second.light.direction = {0.0f, 0.0f, 1.0f};
  }
  slot->second.enabled = enable != 0;
  return kOk;
}

int32_t Device::GetLightEnable(uint32_t index, int32_t* enable) const {
  const auto found = lights_.find(index);
  if (!enable || found == lights_.end()) return kInvalidCall;
  *enable = found->second.enabled ? 1 : 0;
  return kOk;
}

int32_t Device::SetMaterial(const Material* material) {
  Log("SetMaterial", "");
  if (!material) return kInvalidCall;
  material_ = *material;
  return kOk;
}

int32_t Device::GetMaterial(Material* material) const {
  if (!material) return kInvalidCall;
  *material = material_;
  return kOk;
}

// Copies the enabled lights up to kMaxActiveLights; enabled ones beyond that are left out without
// an error.
std::vector<Light> Device::ActiveLights() const {
  std::vector<Light> active;
  for (const auto& [index, slot] : lights_)
    if (slot.enabled && active.size() < kMaxActiveLights) active.push_back(slot.light);
  return active;
}

// ---------------------------------------------------------------------------
// Drawing

int32_t Device::DrawChecks(uint32_t type, uint32_t primitiveCount, int64_t firstVertex, int64_t vertexCount) const {
  // PrimitiveVertexCount gives zero for input it has no count for, so this line turns away bad
  // primitive types as well as empty draws.
  if (!inScene_ || primitiveCount == 0 || PrimitiveVertexCount(type, primitiveCount) == 0) return kInvalidCall;
  if (!declaration_ && fvf_ == 0) return kInvalidCall;
  // The first vertex can be negative because an indexed draw adds a signed base to it.
  if (!targets_[0] || firstVertex < 0) return kInvalidCall;
  for (uint32_t stream = 0; stream < kStreamCount; ++stream) {
    // Stream 0 must be usable for every draw, even if the declaration does not read it. Other
    // streams matter only if the declaration uses them.
    if (stream != 0 && !(declaration_ && declaration_->UsesStream(stream))) continue;
    const StreamBinding& binding = streams_[stream];
    if (!binding.buffer || binding.stride == 0 || binding.buffer->IsLocked()) return kInvalidCall;
    // The end of the last vertex in bytes, computed in 64 bits. With offset 16, first vertex 10,
    // three vertices and stride 20 it is 16 + 13 * 20 = 276, so a buffer of 276 bytes passes and
    // one of 275 fails.
    const int64_t end = int64_t{binding.offset} + (firstVertex + vertexCount) * int64_t{binding.stride};
    if (end > int64_t{binding.buffer->Size()}) return kInvalidCall;
  }
  return kOk;
}

// Completes the record with everything bound at this moment, so later state changes do not alter
// it. Callers fill in the primitive fields first and have passed DrawChecks.
void Device::RecordDraw(DrawRecord& record) {
  // Incremented before use, so the first draw has number 1.
  record.sequence = static_cast<uint64_t>(++drawCount_);
  record.vertexShader = vertexShader_ ? vertexShader_->Id() : 0;
  record.pixelShader = pixelShader_ ? pixelShader_->Id() : 0;
  record.declaration = declaration_ ? declaration_->Id() : 0;
  record.fvf = fvf_;
  record.streamBuffer = streams_[0].buffer ? streams_[0].buffer->Id() : 0;
  record.streamOffset = streams_[0].offset;
  record.streamStride = streams_[0].stride;
  // Depends on record.indexed being set by the caller; a plain draw records 0 even if an index
  // buffer is bound.
  record.indexBuffer = record.indexed && indices_ ? indices_->Id() : 0;
  // Covers the ordinary samplers only; textures in the vertex sampler slots are not part of the
  // record.
  for (uint32_t i = 0; i < kSamplerCount; ++i) record.textures[i] = textures_[i] ? textures_[i]->Id() : 0;
  for (uint32_t i = 0; i < kRenderTargetCount; ++i) record.renderTargets[i] = targets_[i] ? targets_[i]->Id() : 0;
  record.depthStencil = depthStencil_ ? depthStencil_->Id() : 0;
  record.viewport = viewport_;
  const uint32_t* rs = renderStates_;
  const uint32_t blend[8] = {rs[kRsAlphaBlendEnable], rs[kRsSrcBlend],      rs[kRsDestBlend],
                             rs[kRsBlendOp],          rs[kRsSeparateAlphaBlendEnable],
                             rs[kRsSrcBlendAlpha],    rs[kRsDestBlendAlpha], rs[kRsBlendOpAlpha]};
  std::copy(blend, blend + 8, record.blend);
  record.depth[0] = rs[kRsZEnable];
  record.depth[1] = rs[kRsZWriteEnable];
  record.depth[2] = rs[kRsZFunc];
  record.cullMode = rs[kRsCullMode];
  record.colorWrite[0] = rs[kRsColorWriteEnable];
  record.colorWrite[1] = rs[kRsColorWriteEnable1];
  record.colorWrite[2] = rs[kRsColorWriteEnable2];
  record.colorWrite[3] = rs[kRsColorWriteEnable3];
  // ToString prints this array, like the blend array above, by position, so a change in order or
  // length has to be carried over there and to the record's fields.
  const uint32_t stencil[13] = {rs[kRsStencilEnable],  rs[kRsStencilFunc],        rs[kRsStencilRef],
                                rs[kRsStencilMask],    rs[kRsStencilWriteMask],   rs[kRsStencilFail],
                                rs[kRsStencilZFail],   rs[kRsStencilPass],        rs[kRsTwoSidedStencilMode],
                                rs[kRsCcwStencilFunc], rs[kRsCcwStencilFail],     rs[kRsCcwStencilZFail],
                                rs[kRsCcwStencilPass]};
  std::copy(stencil, stencil + 13, record.stencil);
  // Draws are recorded whether or not call logging is on. The executor gets the caller's record
  // and not the stored copy, which may already be trimmed when the limit is zero.
  draws_.push_back(record);
  while (draws_.size() > logLimit_) draws_.pop_front();
  executor_->Draw(*this, record);
}

int32_t Device::DrawPrimitive(uint32_t type, uint32_t startVertex, uint32_t primitiveCount) {
  Log("DrawPrimitive", Num(type) + ", " + Num(startVertex) + ", " + Num(primitiveCount));
  // A lost device accepts draws and ignores them. The test comes before validation, so even a bad
  // draw returns kOk while lost.
  if (IsLost()) return kOk;
  const int64_t vertices = PrimitiveVertexCount(type, primitiveCount);
  const int32_t result = DrawChecks(type, primitiveCount, startVertex, vertices);
  if (result < 0) return result;
  DrawRecord record;
  record.primitiveType = type;
  record.primitiveCount = primitiveCount;
  record.startVertex = startVertex;
  record.vertexCount = static_cast<uint32_t>(vertices);
  RecordDraw(record);
  return kOk;
}

int32_t Device::DrawIndexedPrimitive(uint32_t type, int32_t baseVertex, uint32_t minVertex, uint32_t vertexCount,
                                     uint32_t startIndex, uint32_t primitiveCount) {
  Log("DrawIndexedPrimitive", Num(type) + ", " + std::to_string(baseVertex) + ", " + Num(minVertex) + ", " +
                                  Num(vertexCount) + ", " + Num(startIndex) + ", " + Num(primitiveCount));
  if (IsLost()) return kOk;
  if (vertexCount == 0) return kInvalidCall;
  // The first vertex is computed in 64 bits and may start from a negative base: base -4 with
  // minVertex 4 begins at vertex 0 and is accepted.
  const int32_t result =
      DrawChecks(type, primitiveCount, int64_t{baseVertex} + minVertex, static_cast<int64_t>(vertexCount));
  if (result < 0) return result;
  if (!indices_ || indices_->IsLocked()) return kInvalidCall;
  const int64_t indexCount = PrimitiveVertexCount(type, primitiveCount);
  if (int64_t{startIndex} + indexCount > int64_t{indices_->IndexCount()}) return kInvalidCall;
  // DrawChecks has verified only the declared vertex range, so each index must fall inside it.
  // With minVertex 4 and vertexCount 3, the indices 4, 5 and 6 pass. Testing the lower bound first
  // keeps the subtraction from wrapping. The cost grows with the number of indices.
  for (int64_t i = 0; i < indexCount; ++i) {
    const uint32_t index = indices_->IndexAt(static_cast<uint32_t>(startIndex + i));
    if (index < minVertex || index - minVertex >= vertexCount) return kInvalidCall;
  }
  DrawRecord record;
  record.primitiveType = type;
  record.primitiveCount = primitiveCount;
  record.indexed = true;
  record.baseVertex = baseVertex;
  // This is the lowest index without the base, which is recorded separately in baseVertex.
  record.startVertex = minVertex;
  record.vertexCount = vertexCount;
  record.startIndex = startIndex;
  RecordDraw(record);
  return kOk;
}

int32_t Device::Clear(uint32_t count, const Rect* rects, uint32_t flags, uint32_t color, float z, uint32_t stencil) {
  Log("Clear", Num(count) + ", " + TraceHex(flags) + ", " + TraceHex(color) + ", " + Float(z) + ", " + Num(stencil));
  if (flags == 0 || (flags & ~(kClearTarget | kClearZBuffer | kClearStencil)) || (count > 0 && !rects))
    return kInvalidCall;
  if ((flags & kClearZBuffer) && !depthStencil_) return kInvalidCall;
  if ((flags & kClearStencil) && (!depthStencil_ || !HasStencil(depthStencil_->Format()))) return kInvalidCall;
  // Tested after validation, unlike in the draw calls, so a bad Clear still fails on a lost
  // device.
  if (IsLost()) return kOk;
  ClearCommand command;
  if (flags & kClearTarget)
    for (Surface* target : targets_)
      if (target) {
        TouchMemory(target);
        command.targets[command.targetCount++] = View(target);
      }
  // Depth and stencil share one surface, so either flag is enough to pass its view; the flags tell
  // the executor which part to clear.
  if (flags & (kClearZBuffer | kClearStencil)) {
    TouchMemory(depthStencil_);
    command.depth = View(depthStencil_);
  }
  command.flags = flags;
  command.color = color;
  command.z = z;
  command.stencil = stencil;
  // The viewport bounds every clear, with or without rectangles.
  Rect view{static_cast<int32_t>(viewport_.x), static_cast<int32_t>(viewport_.y),
            static_cast<int32_t>(viewport_.x + viewport_.width), static_cast<int32_t>(viewport_.y + viewport_.height)};
  // The scissor test keeps clears in its rectangle as it keeps draws.
  if (renderStates_[kRsScissorTestEnable]) {
    view.left = std::max(view.left, scissor_.left);
    view.top = std::max(view.top, scissor_.top);
    view.right = std::min(view.right, scissor_.right);
    view.bottom = std::min(view.bottom, scissor_.bottom);
  }
  // Without rectangles the loop runs once and clears the whole allowed area.
  for (uint32_t i = 0; i < (count ? count : 1); ++i) {
    Rect area = view;
    if (count) {
      // Each rectangle is cut down to the allowed area. With a 640 by 480 viewport, {600, 400,
      // 700, 500} becomes {600, 400, 640, 480}.
      area.left = std::max(area.left, rects[i].left);
      area.top = std::max(area.top, rects[i].top);
      area.right = std::min(area.right, rects[i].right);
      area.bottom = std::min(area.bottom, rects[i].bottom);
    }
    // A rectangle wholly outside leaves nothing to clear. It is skipped, and the call still
    // succeeds.
    if (area.left >= area.right || area.top >= area.bottom) continue;
    command.area = area;
    executor_->Clear(command);
  }
  return kOk;
}

int32_t Device::StretchRect(Surface* source, const Rect* sourceRect, Surface* destination,
                            const Rect* destinationRect, uint32_t filter) {
  Log("StretchRect", Ref(source) + ", " + RectText(sourceRect) + ", " + Ref(destination) + ", " +
                         RectText(destinationRect) + ", " + Num(filter));
  if (!source || !destination || source == destination || filter > kFilterLinear) return kInvalidCall;
  // The two formats store colour in the same bits and differ only in whether the top byte is
  // alpha, so they can be copied to each other.
  const auto xrgb = [](uint32_t format) { return format == kFormatA8R8G8B8 || format == kFormatX8R8G8B8; };
  const bool sameLayout =
      source->Format() == destination->Format() || (xrgb(source->Format()) && xrgb(destination->Format()));
  // Formats are not converted, block-compressed and depth sources are refused, and the destination
  // must be a render target. Neither surface may be locked, since the copy works on their memory.
  if (!sameLayout || IsBlockCompressed(source->Format()) ||
      IsDepthFormat(source->Format()) || !destination->IsRenderTarget() || source->GetPool() != kPoolDefault ||
      source->IsLocked() || destination->IsLocked())
    return kInvalidCall;
  // A null rectangle means the whole surface. The two rectangles may differ in size, which is what
  // makes the copy stretch.
  const Rect from = sourceRect ? *sourceRect : Rect{0, 0, source->Width(), source->Height()};
  const Rect to = destinationRect ? *destinationRect : Rect{0, 0, destination->Width(), destination->Height()};
  if (!InsideSurface(from, *source) || !InsideSurface(to, *destination)) return kInvalidCall;
  if (IsLost()) return kOk;
  TouchMemory(source);
  TouchMemory(destination);
  // Any accepted filter other than linear is passed on as point sampling.
  executor_->Copy({View(source), from, View(destination), to, filter == kFilterLinear ? kFilterLinear : kFilterPoint});
  return kOk;
}

// ---------------------------------------------------------------------------
// Draw records

std::string DrawRecord::ToString() const {
  auto list = [](const uint32_t* values, size_t count) {
    std::string text;
    for (size_t i = 0; i < count; ++i) {
      if (i) text += ',';
      text += std::to_string(values[i]);
    }
    return text;
  };
  char head[256];
  std::snprintf(head, sizeof head,
                "draw %llu: type %u count %u %s base %d start %u vertices %u index %u vs %u ps %u decl %u fvf 0x%X "
                "stream %u+%u/%u ib %u",
                static_cast<unsigned long long>(sequence), primitiveType, primitiveCount,
                indexed ? "indexed" : "plain", baseVertex, startVertex, vertexCount, startIndex, vertexShader,
                pixelShader, declaration, fvf, streamBuffer, streamOffset, streamStride, indexBuffer);
  char view[128];
  std::snprintf(view, sizeof view, " viewport %u,%u,%u,%u,%g,%g", viewport.x, viewport.y, viewport.width,
                viewport.height, static_cast<double>(viewport.minZ), static_cast<double>(viewport.maxZ));
  std::string text(head);
  // The lengths given to list must match the arrays RecordDraw fills: 8 blend, 3 depth and 13
  // stencil values.
  for (const std::string& part :
       {std::string(" textures "), list(textures, kSamplerCount), std::string(" targets "),
        list(renderTargets, kRenderTargetCount), std::string(" depth "), std::to_string(depthStencil),
        std::string(view), std::string(" blend "), list(blend, 8), std::string(" z "), list(depth, 3),
        std::string(" cull "), std::to_string(cullMode), std::string(" write "), list(colorWrite, kRenderTargetCount),
        std::string(" stencil "), list(stencil, 13)})
    text += part;
  return text;
}

}  // namespace plat::gfx
