// The device's render-state cache: defaults, the stencil filters, and the
// render-state record replayed through the device's own setters.
#include "render/Device/REDevice.h"

namespace {

// The test passes for any stencil value, and with the keep operations below the stencil buffer
// stays unchanged even when stencil is enabled.
constexpr TREStencilFunction kDefaultStencilFunction = {kCompareAlways, 0, 0xFF};
constexpr TREStencilOperations kDefaultStencilOperations = {kStencilKeep, kStencilKeep, kStencilKeep};

}  // namespace

// Leaves backStencilOperations unwritten, so a record that was never initialised needs
// InitRenderStateRecord instead.
void InitRenderStateRecordBody(TRERenderStateRecord* record) {
  record->vertexBuffer = nullptr;
  record->indexBuffer = nullptr;
  record->vertexDeclaration = nullptr;
  record->vertexShaderId = -1;
  record->pixelShaderId = -1;
  for (int32_t stage = 0; stage < kTextureStageCount; ++stage) {
    record->textures[stage] = nullptr;
    record->addressModes[stage] = kAddressWrap;
    record->borderColors[stage] = 0;
    record->filters[stage] = kFilterLinear;
    record->mipFilters[stage] = kMipLinear;
    record->lodBiases[stage] = 0.0f;
  }
  record->fogMode = kFogOff;
  record->color = 0xFFFFFF;
  record->cullMode = kCullCounterClockwise;
  record->depthFunction = kCompareLessEqual;
  record->depthEnable = 1;
  record->depthWriteEnable = 1;
  record->shadeMode = kShadeSmooth;
  record->alphaTestEnable = 0;
  record->alphaReference = 0.7f;
  record->blendMode = kBlendOff;
  record->colorWriteEnable = 1;
  record->stencilEnable = 0;
  record->twoSidedStencil = 0;
  record->stencilFunction = kDefaultStencilFunction;
  record->backStencilFunction = kDefaultStencilFunction;
  record->stencilOperations = kDefaultStencilOperations;
  record->word = 2;
}

void InitRenderStateRecord(TRERenderStateRecord* record) {
  InitRenderStateRecordBody(record);
  // Without this, a record on the stack, such as the one in ResetStates, would pass indeterminate
  // back operations to ApplyStateBlock.
  record->backStencilOperations = kDefaultStencilOperations;
}

// Writes the cached fields directly and calls no apply hook. The stencil setters then compare
// against these values: after this, SetStencilEnable(0) does nothing, so the cache has to match
// what the device really holds.
HRESULT TREDevice::ResetStateCache() {
  for (TREAlignedMatrix* m :
       {&view, &projection, &viewProjection, &viewProjectionTransposed, &viewProjectionInverseTransposed,
        &viewProjectionInverse, &projectionInverseTransposed})
    SetAlignedMatrixIdentity(*m);
  alphaTestEnable = 0;
  alphaReference = 0.7f;
  renderTarget.ReleaseRef();
  drawingEnabled = 1;
  fogMode = kFogOff;
  fogColor = 0x808080;
  fillMode = kFillSolid;
  // Differs from the record's default, which culls counter-clockwise faces; ResetStates therefore
  // asks for another cull mode than this one.
  cullMode = kCullNone;
  shadeMode = kShadeSmooth;
  depthFunction = kCompareLessEqual;
  depthEnable = 1;
  blendMode = kBlendOff;
  depthWriteEnable = 1;
  for (TRETextureStage& stage : stages) {
    stage.filter = kFilterLinear;
    stage.mipFilter = kMipLinear;
    stage.addressMode = kAddressWrap;
    stage.borderColor = 0;
    stage.lodBias = 0.0f;
    stage.flag = 0;
  }
  stencilEnable = 0;
  twoSidedStencil = 0;
  stencilFunction = kDefaultStencilFunction;
  backStencilFunction = kDefaultStencilFunction;
  stencilOperations = kDefaultStencilOperations;
  backStencilOperations = kDefaultStencilOperations;
  glowPassActive = 0;
  glowEnabledOnce = 0;
  return 0;
}

namespace {

// Stores the value and calls the apply hook only when it changes.
template <class T>
void SetFiltered(TREDevice* device, T& cached, const T& value, void (TREDevice::*apply)()) {
  // For the stencil structs this uses the operator== overloads in REStateRecord.h. A field added
  // to a struct but not compared there would have its changes dropped here.
  if (value == cached) return;
  // Must come before the hook, which receives no value and can only take it from the device's
  // fields.
  cached = value;
  (device->*apply)();
}

}  // namespace

void TREDevice::SetStencilEnable(uint8_t enable) {
  SetFiltered(this, stencilEnable, enable, &TREDevice::ApplyStencilEnable);
}

void TREDevice::SetStencilFunction(const TREStencilFunction& function) {
  SetFiltered(this, stencilFunction, function, &TREDevice::ApplyStencilFunction);
}

void TREDevice::SetBackStencilFunction(const TREStencilFunction& function) {
  SetFiltered(this, backStencilFunction, function, &TREDevice::ApplyBackStencilFunction);
}

void TREDevice::SetStencilOperations(const TREStencilOperations& operations) {
  SetFiltered(this, stencilOperations, operations, &TREDevice::ApplyStencilOperations);
}

void TREDevice::SetBackStencilOperations(const TREStencilOperations& operations) {
  SetFiltered(this, backStencilOperations, operations, &TREDevice::ApplyBackStencilOperations);
}

// Replays the record in a fixed order and stops at the first negative result. There is no
// rollback: states set before the failure stay set, and the later ones, stencil included, are not
// touched.
HRESULT TREDevice::ApplyStateBlock(const TRERenderStateRecord& r) {
  HRESULT result;
// Returns from ApplyStateBlock itself. Only negative results count as failures, so a positive
// success code carries on.
#define VT_CHECKED(call)       \
  if ((result = (call)) < 0) { \
    return result;             \
  }
  VT_CHECKED(SetVertexBuffer(0, r.vertexBuffer));
  VT_CHECKED(SetIndexBuffer(r.indexBuffer));
  VT_CHECKED(SetVertexDeclaration(r.vertexDeclaration));
  for (int32_t stage = 0; stage < kTextureStageCount; ++stage) {
    VT_CHECKED(SetTexture(stage, r.textures[stage]));
    VT_CHECKED(SetTextureAddressMode(stage, r.addressModes[stage]));
    VT_CHECKED(SetTextureBorderColor(stage, r.borderColors[stage]));
    VT_CHECKED(SetTextureFilter(stage, r.filters[stage]));
    VT_CHECKED(SetTextureMipFilter(stage, r.mipFilters[stage]));
    VT_CHECKED(SetTextureLodBias(stage, r.lodBiases[stage]));
  }
  VT_CHECKED(SetFogMode(r.fogMode));
  VT_CHECKED(SetCullMode(r.cullMode));
  VT_CHECKED(SetDepthFunction(r.depthFunction));
  VT_CHECKED(SetDepthEnable(r.depthEnable));
  VT_CHECKED(SetDepthWriteEnable(r.depthWriteEnable));
  VT_CHECKED(SetShadeMode(r.shadeMode));
  VT_CHECKED(SetAlphaTestEnable(r.alphaTestEnable));
  VT_CHECKED(SetAlphaReference(r.alphaReference));
  VT_CHECKED(SetBlendMode(r.blendMode));
  VT_CHECKED(SelectVertexShader(r.vertexShaderId, 1));
  // Comes after the alpha test state because SelectPixelShader reads alphaTestEnable to choose the
  // variant. With the test off, no glow pass or extra outputs, and a program that has the 0x8 bit,
  // key 1 becomes 9 and then 8 once the basic bit is dropped.
  VT_CHECKED(SelectPixelShader(r.pixelShaderId, 1));
#undef VT_CHECKED
  SetColorWriteEnable(r.colorWriteEnable);
  SetStencilEnable(r.stencilEnable);
  // Goes straight through the filter, so the hook runs only when the flag differs from the cached
  // one.
  SetFiltered(this, twoSidedStencil, r.twoSidedStencil, &TREDevice::ApplyTwoSidedStencil);
  SetStencilFunction(r.stencilFunction);
  SetBackStencilFunction(r.backStencilFunction);
  SetStencilOperations(r.stencilOperations);
  SetBackStencilOperations(r.backStencilOperations);
  return 0;
}

// Unlike ResetStateCache, this goes through the setters, with shader ids of -1 that unbind both
// shaders.
HRESULT TREDevice::ResetStates() {
  TRERenderStateRecord record;
  InitRenderStateRecord(&record);
  return ApplyStateBlock(record);
}

// Packs fog and alpha test into one register: fog off with alpha testing at 0.7 gives (0, 0, 0,
// 0.7), and either linear fog mode without alpha testing gives (1, 1, 1, 0). A change to fogMode,
// alphaTestEnable or alphaReference reaches the shader only through another upload.
void TREDevice::UploadFogAlphaConstant() {
  const float f = fogMode != kFogOff ? 1.0f : 0.0f;
  const TEVector4 values = {f, f, f, alphaTestEnable ? alphaReference : 0.0f};
  SetPixelShaderConstants(kFogAlphaRegister, &values, 1);
  fogConstantStale = 0;
}
