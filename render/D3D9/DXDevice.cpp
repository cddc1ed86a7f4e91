// TDXDevice: construction, the lifecycle it shares with the PC form, scenes
// and every render state through the engine's value tables.
#include "render/D3D9/DXDevice.h"

#include <cmath>
#include <cstring>

#include "platform/FloatControl.h"
#include "platform/Graphics/GfxDevice.h"
#include "render/Device/REImmediate.h"
#include "render/Module/RenderModule.h"

using namespace plat::gfx;

namespace {

// Direct3D 9 values of the engine's codes.
constexpr uint32_t kCullTable[] = {1, 2, 3};  // none, clockwise, counter-clockwise
// The engine's code is the index into each of these tables, so the order of entries is fixed by
// the engine.
constexpr uint32_t kFillTable[] = {1, 2, 3};  // point, wireframe, solid
// Direct3D's value 2, mirror, has no engine code, which is why the values jump from 1 to 3.
constexpr uint32_t kAddressTable[] = {1, 3, 4};  // wrap, clamp, border
constexpr uint32_t kMipTable[] = {plat::gfx::kFilterNone, plat::gfx::kFilterPoint, plat::gfx::kFilterLinear};

struct FilterPair {
  uint32_t magnify, minify;
};
// Magnification comes first. The last pair is anisotropic only when minifying and stays linear
// when magnifying.
constexpr FilterPair kFilterTable[] = {
    {plat::gfx::kFilterPoint, plat::gfx::kFilterPoint}, {plat::gfx::kFilterLinear, plat::gfx::kFilterLinear}, {plat::gfx::kFilterLinear, plat::gfx::kFilterPoint},
    {plat::gfx::kFilterLinear, plat::gfx::kFilterAnisotropic}};

// Blend factors.
constexpr uint32_t kZero = 1, kOne = 2, kSrcColor = 3, kInvSrcColor = 4, kSrcAlpha = 5, kInvSrcAlpha = 6,
                   kDestColor = 9, kInvDestColor = 10;
struct BlendEntry {
  uint32_t enable, source, destination;
};
// The position is the engine's blend mode, 0 to 12, so entries can be added only at the end. Mode
// 0 turns blending off but still carries valid factors, as ApplyBlendMode sends all three values.
// Mode 1 is ordinary transparency: source alpha against inverse source alpha.
constexpr BlendEntry kBlendTable[] = {
    {0, kOne, kZero},          {1, kSrcAlpha, kInvSrcAlpha}, {1, kOne, kOne},          {1, kZero, kSrcColor},
    {1, kOne, kSrcColor},      {1, kSrcAlpha, kZero},        {1, kSrcAlpha, kOne},     {1, kSrcAlpha, kInvSrcColor},
    {1, kDestColor, kOne},     {1, kOne, kInvSrcColor},      {1, kInvDestColor, kOne}, {1, kOne, kSrcAlpha},
    {1, kOne, kInvSrcAlpha}};

constexpr uint32_t kCmpGreaterEqual = 7;

// N comes from the array itself, so a longer table widens the accepted range without further
// change. Every lookup by an engine code must pass this first.
template <size_t N, class T>
bool InTable(const T (&)[N], int32_t value) {
  return value >= 0 && static_cast<size_t>(value) < N;
}

// Unknown codes become "always", so this has no failing input and SetDepthFunction needs no range
// check.
uint32_t CompareOf(int32_t function) {
  switch (function) {
    case kCompareLessEqual: return 4;
    case kCompareLess: return 2;
    case kCompareGreater: return 5;
    case kCompareGreaterEqual: return kCmpGreaterEqual;
    case kCompareNever: return 1;
    case kCompareEqual: return 3;
    case kCompareNotEqual: return 6;
    default: return 8;  // always
  }
}

// Codes 0 to 4 map to the value one higher, 5 and 6 to the wrapping increment and decrement, and 7
// to invert, which Direct3D places before those two. An unknown code gives 0, which is no Direct3D
// operation.
uint32_t StencilOperationOf(int32_t operation) {
  constexpr uint32_t kTable[] = {1, 2, 3, 4, 5, 7, 8, 6};
  return InTable(kTable, operation) ? kTable[operation] : 0;
}

// Direct3D 9 takes float states as their bit pattern in an integer: 1.0f is passed as 0x3F800000.
// Copying the bytes avoids both a numeric conversion and an invalid pointer cast.
uint32_t FloatBits(float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

bool ValidStage(int32_t stage) { return stage >= 0 && stage < ::kTextureStageCount; }

}  // namespace

// The class id is tested first because static_cast checks nothing at run time. A null device or
// one of another class gives null.
TDXDevice* AsDXDevice(TREDevice* device) {
  return device && device->IsKindOf(TDXDevice::kClassId) ? static_cast<TDXDevice*>(device) : nullptr;
}

TDXDevice::TDXDevice() {
  quadFormat.SetKind(TREVertexFormat::kKindTransformedTexture);
  maxAnisotropy = 1;
}

// The device goes before the adapter, and each step runs only if its state flag says there is
// something to release. Any derived part is already destroyed here, so these calls cannot reach an
// override in a derived class.
TDXDevice::~TDXDevice() {
  // What was handed over unbinds itself from this device while it is one.
  ReleaseHandedOverObjects();
  if (IsCreated()) ReleaseDevice();
  if (stateFlags & kAdapterReady) ReleaseAdapter();
  quadBuffer.ReleaseRef();
}

// ---------------------------------------------------------------------------
// Lifecycle

void TDXDevice::ApplyGammaRamp() {
  GammaRamp ramp;
  for (int i = 0; i < 256; ++i) {
    // The factor is 1/255 rounded slightly up, so step 255 lands just above 65535 and the cap
    // below brings it back. With gamma 1 the ramp is linear: step 1 gives 257 and step 128 gives
    // 32896.
    const double value = std::pow(i * 0.003921569, 1.0 / gamma) * 65535.0;
    // Truncated toward zero; a ramp value beyond the 16 bits is the top.
    const uint16_t entry = value >= 65535.0 ? 65535 : value > 0.0 ? static_cast<uint16_t>(value) : 0;
    ramp.red[i] = ramp.green[i] = ramp.blue[i] = entry;
  }
  if (direct3DDevice) direct3DDevice->SetGammaRamp(0, kGammaNoCalibration, &ramp);
}

HRESULT TDXDevice::ReleaseAdapter() {
  const HRESULT result = TREDevice::ReleaseAdapter();
  // If the base class refuses, the Direct3D object is kept, so the adapter is not left half
  // released.
  if (result < 0) return result;
  if (direct3D) direct3D->Release();
  direct3D = nullptr;
  return 0;
}

HRESULT TDXDevice::ReleaseDevice() {
  // Runs before the created check, so handed-over objects are let go even when no device exists.
  ReleaseHandedOverObjects();
  if (!IsCreated()) return kDeviceNotCreated;
  // The device's objects go while the device still exists and counts as created. Clearing the flag
  // afterwards turns RenderState and SamplerState into no-ops, and only then is the device itself
  // released.
  ReleaseDeviceObjects();
  stateFlags &= ~kCreated;
  if (direct3DDevice) direct3DDevice->Release();
  direct3DDevice = nullptr;
  return 0;
}

HRESULT TDXDevice::SetWindowedMode() {
  if (!IsCreated()) return kDeviceNotCreated;
  // Direct3D 9 refuses a Reset while resources in its default pool are alive, so they are released
  // first. If the Reset fails, they stay released and fullScreenMode keeps its value.
  ReleaseDeviceObjects();
  const HRESULT result = direct3DDevice ? direct3DDevice->Reset(&windowedParameters) : E_FAIL;
  if (result >= 0) {
    // A Reset puts the device's states back to their defaults, so the recorded ones are sent again
    // before the objects are restored.
    UploadRenderStates();
    fullScreenMode = nullptr;
    RestoreDeviceObjects();
  }
  return result;
}

HRESULT TDXDevice::BeginScene() {
  sceneDrawCount = 0;
  HRESULT result = TREDevice::BeginScene();
  // A refusal by the base class leaves sceneDepth alone, so such a call needs no EndScene to
  // balance it.
  if (result < 0) return result;
  result = direct3DDevice ? direct3DDevice->BeginScene() : E_FAIL;
  if (sceneDepth == 0) {
    // Exceptions stay masked for the scene's arithmetic; the word is only
    // written when it changes.
    const uint16_t word = plat::GetFloatControlWord();
    if ((word & plat::kFloatExceptionMasks) != plat::kFloatExceptionMasks)
      plat::SetFloatControlWord(word | plat::kFloatExceptionMasks);
  }
  // Counted even when the device's own BeginScene failed, so once past the base class each call
  // has to be paired with an EndScene.
  ++sceneDepth;
  return result;
}

HRESULT TDXDevice::EndScene() {
  if (!IsCreated()) return kDeviceNotCreated;
  FinishScene();
  stateFlags &= ~kInScene;
  if (direct3DDevice) direct3DDevice->EndScene();
  // Only the outermost scene restores the masks: with two nested scenes the first EndScene takes
  // the depth from 2 to 1 and skips this. The test for a positive depth keeps an extra EndScene
  // from counting below zero.
  if (sceneDepth > 0 && --sceneDepth == 0) {
    // Arithmetic under masked exceptions leaves its flags set, and on the x87 a set flag raises
    // its exception once unmasked. They are therefore cleared before the masks change.
    plat::ClearFloatExceptions();
    const uint16_t saved = GetSavedFloatControlWord();
    // Only the mask bits come from the saved word; the other bits, such as rounding, stay as they
    // are now.
    plat::SetFloatControlWord((plat::GetFloatControlWord() & ~plat::kFloatExceptionMasks) |
                              (saved & plat::kFloatExceptionMasks));
  }
  return 0;
}

// ---------------------------------------------------------------------------
// States onto the device

HRESULT TDXDevice::RenderState(uint32_t state, uint32_t value) {
  return IsCreated() && direct3DDevice ? direct3DDevice->SetRenderState(state, value) : 0;
}

HRESULT TDXDevice::SamplerState(int32_t stage, uint32_t type, uint32_t value) {
  return IsCreated() && direct3DDevice ? direct3DDevice->SetSamplerState(static_cast<uint32_t>(stage), type, value)
                                       : 0;
}

void TDXDevice::ApplyStencilEnable() { RenderState(kRsStencilEnable, stencilEnable); }

void TDXDevice::ApplyTwoSidedStencil() { RenderState(kRsTwoSidedStencilMode, twoSidedStencil); }

// Stops at the first state the device refuses, leaving the later ones unsent.
void TDXDevice::ApplyStencilFunction() {
  if (RenderState(kRsStencilFunc, CompareOf(stencilFunction.function)) < 0) return;
  if (RenderState(kRsStencilRef, static_cast<uint32_t>(stencilFunction.reference)) < 0) return;
  RenderState(kRsStencilMask, stencilFunction.mask);
}

// Direct3D 9 has one reference and one mask for both faces, so only the comparison is sent for the
// back.
void TDXDevice::ApplyBackStencilFunction() { RenderState(kRsCcwStencilFunc, CompareOf(backStencilFunction.function)); }

void TDXDevice::ApplyStencilOperations() {
  if (RenderState(kRsStencilFail, StencilOperationOf(stencilOperations.fail)) < 0) return;
  if (RenderState(kRsStencilZFail, StencilOperationOf(stencilOperations.depthFail)) < 0) return;
  RenderState(kRsStencilPass, StencilOperationOf(stencilOperations.pass));
}

void TDXDevice::ApplyBackStencilOperations() {
  if (RenderState(kRsCcwStencilFail, StencilOperationOf(backStencilOperations.fail)) < 0) return;
  if (RenderState(kRsCcwStencilZFail, StencilOperationOf(backStencilOperations.depthFail)) < 0) return;
  RenderState(kRsCcwStencilPass, StencilOperationOf(backStencilOperations.pass));
}

HRESULT TDXDevice::SetViewport(const TREViewport& value) {
  if (!IsCreated() || !direct3DDevice) return kDeviceNotCreated;
  // The engine stores edges and Direct3D wants an origin and a size: left 100 and right 740 become
  // x 100 and width 640.
  const Viewport device = {static_cast<uint32_t>(value.left), static_cast<uint32_t>(value.top),
                           static_cast<uint32_t>(value.right - value.left),
                           static_cast<uint32_t>(value.bottom - value.top), value.minDepth, value.maxDepth};
  const HRESULT result = direct3DDevice->SetViewport(&device);
  // Recorded only once the device accepts it, so the stored viewport is one that was really set.
  if (result >= 0) viewport = value;
  return result;
}

HRESULT TDXDevice::Clear(int32_t flags, uint32_t colour, float depth, int32_t stencil) {
  if (!IsCreated() || !direct3DDevice) return kDeviceNotCreated;
  // Without a depth buffer the depth and stencil requests are dropped, and stencil also needs
  // buffer format 2 or 4. Flags 7 without a depth buffer clear just the colour target; flags 6
  // leave nothing to clear and fail.
  const TREDepthBuffer* current = depthBuffer.As<TREDepthBuffer>();
  uint32_t clear = 0;
  if (flags & 1) clear |= kClearTarget;
  if ((flags & 2) && current) clear |= kClearZBuffer;
  if ((flags & 4) && current && (current->format == 2 || current->format == 4)) clear |= kClearStencil;
  if (clear == 0) return kDeviceFailed;
  // Opens all four colour channels, and the state stays at 15 after the call.
  const HRESULT result = direct3DDevice->SetRenderState(kRsColorWriteEnable, 15);
  if (result < 0) return result;
  return direct3DDevice->Clear(0, nullptr, clear, HardwareColor(colour), depth, static_cast<uint32_t>(stencil));
}

// Range first, then the check against the recorded mode. Repeating the current mode costs no
// device call, so the record has to stay in step with the device; code that writes the state
// directly would break that.
HRESULT TDXDevice::SetCullMode(int32_t mode) {
  if (!InTable(kCullTable, mode)) return kDeviceNotSupported;
  if (mode == cullMode) return 0;
  cullMode = mode;
  return RenderState(kRsCullMode, kCullTable[mode]);
}

HRESULT TDXDevice::SetDepthFunction(int32_t function) {
  if (function == depthFunction) return 0;
  depthFunction = function;
  // While the depth test is off the function is only recorded.
  return depthEnable ? RenderState(kRsZFunc, CompareOf(function)) : 0;
}

HRESULT TDXDevice::SetDepthEnable(uint8_t enable) {
  if (enable == depthEnable) return 0;
  depthEnable = enable;
  return RenderState(kRsZEnable, enable ? 1 : 0);
}

HRESULT TDXDevice::SetDepthWriteEnable(uint8_t enable) {
  if (enable == depthWriteEnable) return 0;
  depthWriteEnable = enable;
  if (!enable) return RenderState(kRsZWriteEnable, 0);
  // The function may have been changed while the depth test was off and so never sent, which is
  // why it goes out again before writing is enabled.
  if (depthEnable) {
    const HRESULT result = RenderState(kRsZFunc, CompareOf(depthFunction));
    if (result < 0) return result;
  }
  return RenderState(kRsZWriteEnable, 1);
}

HRESULT TDXDevice::SetFillMode(int32_t mode) {
  if (!InTable(kFillTable, mode)) return kDeviceNotSupported;
  if (mode == fillMode) return 0;
  fillMode = mode;
  return RenderState(kRsFillMode, kFillTable[mode]);
}

// No render state is written here; the change goes out through UploadFogAlphaConstant.
HRESULT TDXDevice::SetAlphaTestEnable(uint8_t enable) {
  if (enable == alphaTestEnable) return 0;
  alphaTestEnable = enable;
  if (IsCreated()) UploadFogAlphaConstant();
  return 0;
}

HRESULT TDXDevice::SetAlphaReference(float reference) {
  // Clamped before the comparison, so 1.5 after 1.0 counts as no change.
  reference = reference < 0.0f ? 0.0f : reference > 1.0f ? 1.0f : reference;
  if (reference == alphaReference) return 0;
  alphaReference = reference;
  if (IsCreated()) {
    UploadFogAlphaConstant();
    // The device takes the reference as 0 to 255, cut toward zero: 0.5 becomes 127.
    RenderState(kRsAlphaRef, static_cast<uint32_t>(reference * 255.0f));
  }
  return 0;
}

// Does no range check, so callers must have tested mode with InTable.
HRESULT TDXDevice::ApplyBlendMode(int32_t mode) {
  const BlendEntry& entry = kBlendTable[mode];
  HRESULT result = RenderState(kRsAlphaBlendEnable, entry.enable);
  if (result >= 0) result = RenderState(kRsSrcBlend, entry.source);
  if (result >= 0) result = RenderState(kRsDestBlend, entry.destination);
  return result;
}

HRESULT TDXDevice::SetBlendMode(int32_t mode) {
  if (!InTable(kBlendTable, mode)) return kDeviceNotSupported;
  if (mode == blendMode) return 0;
  blendMode = mode;
  return ApplyBlendMode(mode);
}

// Takes any level without a range check and reports success whatever the device answers. The level
// affects sampling only in stages whose filter is anisotropic.
HRESULT TDXDevice::SetMaxAnisotropy(int32_t level) {
  if (level == maxAnisotropy) return 0;
  maxAnisotropy = level;
  SamplerState(0, kSampMaxAnisotropy, static_cast<uint32_t>(level));
  for (int32_t stage = 0; stage < ::kTextureStageCount; ++stage)
    SamplerState(stage, kSampMaxAnisotropy, static_cast<uint32_t>(level));
  return 0;
}

// Planes are not recorded. A call without a device reports success but leaves nothing for
// UploadRenderStates to send, so the plane has to be set again later.
HRESULT TDXDevice::SetClipPlane(int32_t index, const float* plane) {
  if (!IsCreated() || !direct3DDevice) return 0;
  if (index < 0 || !plane) return kDeviceFailed;
  return direct3DDevice->SetClipPlane(static_cast<uint32_t>(index), plane);
}

HRESULT TDXDevice::EnableClipPlane(int32_t index, uint8_t enable) {
  // Planes beyond the device's six are refused rather than shifted out.
  if (index < 0 || index >= static_cast<int32_t>(kClipPlaneCount)) return kDeviceFailed;
  return RenderState(kRsClipPlaneEnable, enable ? 1u << index : 0u);
}

// One mode serves both directions, U and V. V is not attempted if U fails.
HRESULT TDXDevice::SetTextureAddressMode(int32_t stage, int32_t mode) {
  if (!ValidStage(stage)) return kDeviceFailed;
  if (!InTable(kAddressTable, mode)) return kDeviceNotSupported;
  if (stages[stage].addressMode == mode) return 0;
  stages[stage].addressMode = mode;
  const HRESULT result = SamplerState(stage, kSampAddressU, kAddressTable[mode]);
  return result < 0 ? result : SamplerState(stage, kSampAddressV, kAddressTable[mode]);
}

HRESULT TDXDevice::SetTextureBorderColor(int32_t stage, uint32_t colour) {
  if (!ValidStage(stage)) return kDeviceFailed;
  if (stages[stage].borderColor == colour) return 0;
  stages[stage].borderColor = colour;
  return SamplerState(stage, kSampBorderColor, colour);
}

// The engine has one filter code for what Direct3D splits in two, while the filter between mip
// levels is set separately by SetTextureMipFilter.
HRESULT TDXDevice::SetTextureFilter(int32_t stage, int32_t filter) {
  if (!ValidStage(stage)) return kDeviceFailed;
  if (!InTable(kFilterTable, filter)) return kDeviceNotSupported;
  if (stages[stage].filter == filter) return 0;
  stages[stage].filter = filter;
  const HRESULT result = SamplerState(stage, kSampMagFilter, kFilterTable[filter].magnify);
  return result < 0 ? result : SamplerState(stage, kSampMinFilter, kFilterTable[filter].minify);
}

HRESULT TDXDevice::SetTextureMipFilter(int32_t stage, int32_t filter) {
  if (!ValidStage(stage)) return kDeviceFailed;
  if (!InTable(kMipTable, filter)) return kDeviceNotSupported;
  if (stages[stage].mipFilter == filter) return 0;
  stages[stage].mipFilter = filter;
  return SamplerState(stage, kSampMipFilter, kMipTable[filter]);
}

HRESULT TDXDevice::SetTextureLodBias(int32_t stage, float bias) {
  if (!ValidStage(stage)) return kDeviceFailed;
  if (stages[stage].lodBias == bias) return 0;
  stages[stage].lodBias = bias;
  return SamplerState(stage, kSampMipMapLodBias, FloatBits(bias));
}

void TDXDevice::SetColorWriteMaskOfTarget(int32_t target, uint32_t mask) {
  const uint32_t state = target == 1 ? kRsColorWriteEnable2 : target == 2 ? kRsColorWriteEnable3 : kRsColorWriteEnable1;
  // Moves the engine's bit 0 up to bit 3 and bits 1 to 3 down by one, as Direct3D keeps alpha in
  // the top bit. A mask of 3 becomes 9, red and alpha.
  const uint32_t value = ((mask >> 1) & 1) | (((mask >> 2) & 1) << 1) | (((mask >> 3) & 1) << 2) | ((mask & 1) << 3);
  RenderState(state, value);
}

HRESULT TDXDevice::SetDepthBias(float bias) {
  if (bias == depthBias) return 0;
  depthBias = bias;
  RenderState(kRsDepthBias, FloatBits(bias));
  return 0;
}

// Sends a stage's recorded values without comparing them, because after a creation or Reset the
// device no longer matches the record. A code outside its table is skipped and the device keeps
// its own value.
HRESULT TDXDevice::ApplyStage(int32_t stage) {
  const TRETextureStage& s = stages[stage];
  HRESULT result = 0;
  if (InTable(kAddressTable, s.addressMode)) {
    if ((result = SamplerState(stage, kSampAddressU, kAddressTable[s.addressMode])) < 0) return result;
    if ((result = SamplerState(stage, kSampAddressV, kAddressTable[s.addressMode])) < 0) return result;
  }
  if (InTable(kFilterTable, s.filter)) {
    if ((result = SamplerState(stage, kSampMagFilter, kFilterTable[s.filter].magnify)) < 0) return result;
    if ((result = SamplerState(stage, kSampMinFilter, kFilterTable[s.filter].minify)) < 0) return result;
  }
  if (InTable(kMipTable, s.mipFilter) && (result = SamplerState(stage, kSampMipFilter, kMipTable[s.mipFilter])) < 0)
    return result;
  if ((result = SamplerState(stage, kSampBorderColor, s.borderColor)) < 0) return result;
  return SamplerState(stage, kSampMipMapLodBias, FloatBits(s.lodBias));
}

// Brings a fresh or reset device in line with the recorded states. The setters cannot do this,
// since they skip values equal to the record. The first failure ends the upload and is returned.
HRESULT TDXDevice::UploadRenderStates() {
  HRESULT result;
// Expands to a bare if statement, so an else written after a use of it would attach to the macro's
// if, not to the one in front.
#define VT_UPLOAD(call)         \
  if ((result = (call)) < 0) { \
    return result;              \
  }
  VT_UPLOAD(RenderState(kRsAlphaFunc, kCmpGreaterEqual));
  if (InTable(kCullTable, cullMode)) VT_UPLOAD(RenderState(kRsCullMode, kCullTable[cullMode]));
  UploadFogAlphaConstant();
  VT_UPLOAD(RenderState(kRsAlphaRef, static_cast<uint32_t>(alphaReference * 255.0f)));
  if (InTable(kFillTable, fillMode)) VT_UPLOAD(RenderState(kRsFillMode, kFillTable[fillMode]));
  if (InTable(kBlendTable, blendMode)) VT_UPLOAD(ApplyBlendMode(blendMode));
  VT_UPLOAD(RenderState(kRsZEnable, depthEnable ? 1 : 0));
  // The function follows the same rule as in SetDepthFunction and is sent only while the depth
  // test is on.
  if (depthEnable) VT_UPLOAD(RenderState(kRsZFunc, CompareOf(depthFunction)));
  VT_UPLOAD(RenderState(kRsZWriteEnable, depthWriteEnable ? 1 : 0));
  for (int32_t stage = 0; stage < ::kTextureStageCount; ++stage)
    VT_UPLOAD(SamplerState(stage, kSampMaxAnisotropy, static_cast<uint32_t>(maxAnisotropy)));
  for (int32_t stage = 0; stage < ::kTextureStageCount; ++stage) VT_UPLOAD(ApplyStage(stage));
#undef VT_UPLOAD
  return 0;
}
