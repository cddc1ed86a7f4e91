/*
 * Runs the renderer's bucket passes and keeps the settings, split layout, post-effect targets and
 * colour curves around them. Draws enter through FileShader, which files them in the render list
 * or draws them at once; a pass then sets the device state it needs and hands its bucket to
 * DrawBucket. Split layouts change in two steps: SetSplitLayout records the request and handles
 * the second particle system, and ApplySplitLayout rebuilds the targets. Target creation reads the
 * requested layout and the stored post-effect size, so both must be set before it.
 */
#include "render/Frame/REDrawHelpers.h"
#include "render/Frame/RERenderer.h"

#include <cmath>
#include <cstring>

#include "render/Device/REDevice.h"
#include "render/Device/REFormatLists.h"


namespace {

// Render-target mask bits: first and second extra colour outputs, third
// output.
constexpr uint32_t kMaskGBuffer1AndThird = 5;
constexpr uint32_t kMaskAll = 7;

}  // namespace

TRERenderer::TRERenderer() {
  // Every record gets its defaults first; the lines further down change only the fields in which a
  // pass differs.
  for (TRERenderStateRecord* record :
       {&distortionRecord, &prePassRecord, &opaqueRecord, &lateRecord, &alphaRecord, &lightingRecord})
    InitRenderStateRecord(record);
  // If the arenas cannot be had, their capacities stay 0 and AllocateRenderListShader answers null
  // for every request.
  renderList.SetCapacities(kObjectArenaBytes, kParameterArenaBytes);
  renderList.renderer = this;

  distortionRecord.alphaTestEnable = 1;
  distortionRecord.alphaReference = 0.0f;
  distortionRecord.depthWriteEnable = 0;
  distortionRecord.addressModes[0] = kAddressClamp;
  distortionRecord.filters[0] = kFilterPoint;
  prePassRecord.colorWriteEnable = 0;
  lateRecord.blendMode = kBlendAdd;
  lateRecord.depthWriteEnable = 0;
  alphaRecord.depthWriteEnable = 0;
  for (int32_t stage : {0, 5, 6}) lightingRecord.filters[stage] = kFilterPoint;
  lightingRecord.mipFilters[5] = 0;  // none

  // Identity curves, each value in the byte of its channel (0xAARRGGBB).
  for (int32_t i = 0; i < 256; ++i) {
    // Entry 128 becomes 0x00800000 in the first table, 0x00008000 in the second and 0x00000080 in
    // the third.
    curveTables[0][i] = static_cast<uint32_t>(i) << 16;
    curveTables[1][i] = static_cast<uint32_t>(i) << 8;
    curveTables[2][i] = static_cast<uint32_t>(i);
  }
  for (int32_t t = 0; t < 3; ++t) curvePointers[t] = curveTables[t];
}

TRERenderer::~TRERenderer() {
  Shutdown();
  // Done in the destructor's body, while the renderer's members still exist for the objects' own
  // destructors.
  ResetRenderList(&renderList);
}

TREDevice* TRERenderer::GetDevice() const { return static_cast<TREDevice*>(device.Get()); }

HRESULT TRERenderer::DrawBucket(int32_t bucket) {
  // The bucket number doubles as the drawing mode, which picks the sort order and the operation
  // called. A null device gives -1 here, which covers the passes that do not check for one
  // themselves.
  return DrawRenderListBucket(bucket, bucket, &renderList, this, GetDevice());
}

// ---- Bucket passes ---------------------------------------------------------------

HRESULT TRERenderer::RenderBucket11() {
  TREDevice* d = GetDevice();
  if (d == nullptr) return -1;
  currentBucket = 11;
  d->FlushDebugGeometry();
  VT_CHECKED(d->ApplyStateBlock(prePassRecord));
  VT_CHECKED(d->SetColorWriteEnable(0));
  VT_CHECKED(d->SetAlphaWriteEnable(0));
  VT_CHECKED(d->SetTexture(kDitherStage, DitherTexture()));
  return DrawBucket(11);
}

HRESULT TRERenderer::RenderBucket0() {
  TREDevice* d = GetDevice();
  if (d == nullptr) return -1;
  // No state block is applied and currentBucket is not set, so the bucket draws with whatever the
  // caller left in both.
  VT_CHECKED(d->SetTexture(kDitherStage, DitherTexture()));
  VT_CHECKED(d->SetAlphaWriteEnable(1));
  // Raised only around the draw, together with alpha writes; both are back at 0 when the pass
  // succeeds.
  d->glowPassActive = 1;
  VT_CHECKED(DrawBucket(0));
  d->glowPassActive = 0;
  return d->SetAlphaWriteEnable(0);
}

HRESULT TRERenderer::RenderBucket1() {
  TREDevice* d = GetDevice();
  if (d == nullptr) return -1;
  // Like bucket 0, this relies on the state block and dither texture already on the device.
  VT_CHECKED(d->SetAlphaWriteEnable(1));
  d->glowPassActive = 1;
  VT_CHECKED(DrawBucket(1));
  d->glowPassActive = 0;
  return d->SetAlphaWriteEnable(0);
}

HRESULT TRERenderer::RenderBucket2() {
  TREDevice* d = GetDevice();
  if (d == nullptr) return -1;
  VT_CHECKED(d->ApplyStateBlock(opaqueRecord));
  VT_CHECKED(d->SetColorWriteEnable(1));
  VT_CHECKED(d->SetAlphaWriteEnable(0));
  VT_CHECKED(d->SetTexture(kDitherStage, DitherTexture()));
  VT_CHECKED(d->SetAlphaWriteEnable(1));
  d->glowPassActive = 1;
  VT_CHECKED(DrawBucket(2));
  d->glowPassActive = 0;
  VT_CHECKED(d->SetAlphaWriteEnable(0));
  // Bucket 3 follows as part of this pass, so a caller that runs RenderBucket2 has drawn it
  // already.
  return RenderBucket3Pass();
}

HRESULT TRERenderer::RenderBucket3() { return DrawBucket(3); }

HRESULT TRERenderer::RenderBucket3Pass() {
  TREDevice* d = GetDevice();
  if (d == nullptr) return -1;
  currentBucket = 3;
  VT_CHECKED(d->ApplyStateBlock(opaqueRecord));
  VT_CHECKED(d->SetColorWriteEnable(1));
  VT_CHECKED(d->SetAlphaWriteEnable(0));
  VT_CHECKED(d->SetTexture(kDitherStage, DitherTexture()));
  d->FlushDebugGeometry();
  // Mask 5 sets bits 0 and 2 for the bucket's draws only, and 0 follows them. Debug geometry is
  // flushed before the change, under the earlier mask.
  VT_CHECKED(d->SetRenderTargetMask(kMaskGBuffer1AndThird));
  VT_CHECKED(RenderBucket3());
  VT_CHECKED(d->SetRenderTargetMask(0));
  currentBucket = kNoRenderBucket;
  return 0;
}

HRESULT TRERenderer::RenderBuckets14And4() {
  TREDevice* d = GetDevice();
  if (d == nullptr) return -1;
  // Each bucket is reported as the other while it is drawn.
  currentBucket = 4;
  VT_CHECKED(d->ApplyStateBlock(lateRecord));
  VT_CHECKED(d->SetColorWriteEnable(1));
  VT_CHECKED(d->SetAlphaWriteEnable(0));
  VT_CHECKED(d->SetTexture(kDitherStage, DitherTexture()));
  VT_CHECKED(DrawBucket(14));
  // Objects that read currentBucket see 14 here, while PrepareForBucket is still given the true
  // number, 4.
  currentBucket = 14;
  // The state is set again because the entries of bucket 14 were handed the device and may have
  // changed it.
  VT_CHECKED(d->ApplyStateBlock(lateRecord));
  VT_CHECKED(d->SetColorWriteEnable(1));
  VT_CHECKED(d->SetAlphaWriteEnable(0));
  VT_CHECKED(d->SetTexture(kDitherStage, DitherTexture()));
  return DrawBucket(4);
}

HRESULT TRERenderer::RenderBucket5() {
  TREDevice* d = GetDevice();
  if (d == nullptr) return -1;
  VT_CHECKED(d->ApplyStateBlock(alphaRecord));
  VT_CHECKED(d->SetColorWriteEnable(0));
  VT_CHECKED(d->SetAlphaWriteEnable(1));
  // The result is kept rather than checked on the spot, so colour and alpha writes are set back
  // even when an entry fails.
  const HRESULT result = DrawBucket(5);
  d->SetColorWriteEnable(1);
  d->SetAlphaWriteEnable(0);
  return result;
}

HRESULT TRERenderer::RenderBucket12Pass() {
  TREDevice* d = GetDevice();
  if (d == nullptr) return -1;
  currentBucket = 12;
  VT_CHECKED(d->ApplyStateBlock(alphaRecord));
  VT_CHECKED(d->SetColorWriteEnable(1));
  VT_CHECKED(d->SetAlphaWriteEnable(0));
  VT_CHECKED(d->SetTexture(kDitherStage, DitherTexture()));
  d->FlushDebugGeometry();
  VT_CHECKED(d->SetRenderTargetMask(0));
  // Must follow ApplyStateBlock, since the record carries a blend mode of its own.
  VT_CHECKED(d->SetBlendMode(kBlendAdd));
  VT_CHECKED(DrawBucket(12));
  VT_CHECKED(d->SetColorWriteEnable(1));
  VT_CHECKED(d->SetAlphaWriteEnable(0));
  currentBucket = kNoRenderBucket;
  return 0;
}

HRESULT TRERenderer::RenderBucket8() {
  currentBucket = 8;
  // Buckets 8 and 9 call the same operation on their entries; 8 is sorted by state and 9 from back
  // to front.
  return DrawBucket(8);
}

HRESULT TRERenderer::RenderBucket9() {
  currentBucket = 9;
  return DrawBucket(9);
}

HRESULT TRERenderer::RenderBucket7() {
  currentBucket = 7;
  // Buckets 7 and 6 both call DrawShadowCaster, with map 1 and map 0.
  return DrawBucket(7);
}

HRESULT TRERenderer::RenderBucket6() {
  currentBucket = 6;
  return DrawBucket(6);
}

HRESULT TRERenderer::RenderBucket10() {
  currentBucket = 10;
  return DrawBucket(10);
}

HRESULT TRERenderer::RenderBucket13() {
  currentBucket = 13;
  const HRESULT result = DrawBucket(13);
  // After a failure currentBucket stays at 13; only success sets it to kNoRenderBucket.
  if (result < 0) return result;
  currentBucket = kNoRenderBucket;
  return 0;
}

void TRERenderer::GatherStatistics() {
  // Must run before ResetRenderList, which sets the counts to 0. Chained objects have slots of
  // their own and are counted too.
  const TREShaderBucket* b = renderList.buckets;
  statistics[0] = static_cast<float>(b[7].count);
  statistics[1] = static_cast<float>(b[8].count);
  statistics[2] = static_cast<float>(b[9].count);
  statistics[3] = static_cast<float>(b[0].count);
  statistics[4] = static_cast<float>(b[4].count + b[14].count);
  statistics[5] = static_cast<float>(b[5].count);
}

// ---- Filing and settings -----------------------------------------------------------

HRESULT TRERenderer::FileShader(TREShader* shader, int32_t bucket) {
  if (shader == nullptr) return -1;
  // Immediate drawing ignores the bucket, takes no reference and leaves the list alone.
  if (drawAtOnce) return GetDevice() ? shader->Draw(this, GetDevice()) : -1;
  // The second question is asked only after a yes to the first. An object that overrides neither
  // answers yes and no, and so lands in bucket 1.
  if (bucket == 0 && shader->WritesExtraOutput()) bucket = shader->WritesSecondExtraOutput() ? 2 : 1;
  return AddToBucket(bucket, shader, &renderList);
}

namespace {

void Normalise(float* v) {
  const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  // (3, 0, 4) has length 5 and becomes (0.6, 0, 0.8).
  if (length > 0.0f) {
    for (int32_t i = 0; i < 3; ++i) v[i] /= length;
  }
}

// Any nonzero `on` sets the bit, and the other bits keep their values. That matters for
// effectFlags[1], which also holds kCurvesChanged.
void SetBit(uint8_t* flags, uint8_t bit, uint8_t on) {
  *flags = on ? static_cast<uint8_t>(*flags | bit) : static_cast<uint8_t>(*flags & ~bit);
}

}  // namespace

void TRERenderer::SetRenderSettings(const TRERenderSettings& record) {
  // Works on the renderer's own copy, so the caller's record keeps its directions as given.
  settings = record;
  // A zero direction stays zero rather than turning into NaNs.
  shadowMaps.SetShadowSettings(settings.shadows, this);
  Normalise(settings.directionA);
  Normalise(settings.directionB);
  // Reaches the first particle system; the second takes the setting when SetSplitLayout turns
  // splitting on.
  particlePools[0].enabled = settings.particles;
  SetBit(&effectFlags[0], kEffectChainFlag, settings.effectByte1);
  SetBit(&effectFlags[1], kEffectByte2, settings.effectByte2);
  SetBit(&effectFlags[1], kLitMaterials, settings.effectByte3);
  SetBit(&effectFlags[1], kHeatDistortion, settings.effectByte4);
}

void TRERenderer::GetLightingSettings(TRELightingSettings* out) const {
  if (out == nullptr) return;
  // The directions come from the stored copy, so they are the normalised ones rather than those
  // passed in.
  out->colourA = settings.colourA;
  out->wordA = settings.wordA;
  std::memcpy(out->directionA, settings.directionA, sizeof(out->directionA));
  out->colourB = settings.colourB;
  out->wordB = settings.wordB;
  std::memcpy(out->directionB, settings.directionB, sizeof(out->directionB));
  out->colourC = settings.colourC;
}

HRESULT TRERenderer::SetPostEffectTargetSize(int32_t width, int32_t height) {
  // An unchanged size keeps the existing targets. Without a device the new size is only stored,
  // for a later CreatePostEffectTargets.
  if (width == postEffectWidth && height == postEffectHeight) return 0;
  postEffectWidth = width;
  postEffectHeight = height;
  // 1280 x 720 gives 40 and 22.5; the fraction is kept.
  postEffectWidth32 = static_cast<float>(width) / 32.0f;
  postEffectHeight32 = static_cast<float>(height) / 32.0f;
  return GetDevice() != nullptr ? CreatePostEffectTargets() : 0;
}

void TRERenderer::SetSplitLayout(int32_t layout) {
  TREParticles& second = particlePools[1];
  // Only a step between no split and some split touches the second particle system. Going from
  // layout 1 to 3 just records the request.
  if (requestedSplitLayout == 0 && layout != 0) {
    TREDevice* first = particlePools[0].GetDevice();
    // A missing particle map is not a failure here: the second system
    // shares the first one's table.
    if (second.GetDevice() == nullptr && first != nullptr)
      second.Initialize(first, TREParticles::kPieCount, TREParticles::kParticleCount, &particlePools[0]);
    second.enabled = settings.particles;
  } else if (requestedSplitLayout != 0 && layout == 0) {
    second.enabled = 0;
    second.Release();
  }
  requestedSplitLayout = layout;
}

HRESULT TRERenderer::ApplySplitLayout() {
  // Targets are rebuilt only when the layout has really changed since the last call, so repeated
  // calls cost nothing.
  if (appliedSplitLayout == requestedSplitLayout) return 0;
  const HRESULT result = GetDevice() != nullptr ? CreatePostEffectTargets() : 0;
  appliedSplitLayout = requestedSplitLayout;
  return result;
}

void TRERenderer::InitRenderTargetRequest(TRERenderTargetRequest* request) {
  if (request == nullptr) return;
  *request = TRERenderTargetRequest();
  // These replace the defaults just assigned; callers override them again for their own target, so
  // this must run before they fill anything in.
  request->colorFormat = 4;
  request->flags[0] = 1;
  request->sharing = -1;
}

void TRERenderer::ReleasePostEffectTargets() {
  mainTarget = nullptr;
  viewCopyTarget = nullptr;
  halfTargetA = nullptr;
  halfTargetB = nullptr;
}

HRESULT TRERenderer::CreatePostEffectTargets() {
  TREDevice* d = GetDevice();
  if (d == nullptr) return -1;
  // All four are cleared first, so if a creation fails, the targets not yet reached are null
  // rather than left from the old layout.
  ReleasePostEffectTargets();
  const int32_t layout = requestedSplitLayout;
  // Layout 1 halves the width, 2 the height and 3 both.
  const int32_t widthDivisor = layout == 1 || layout == 3 ? 2 : 1;
  const int32_t heightDivisor = layout == 2 || layout == 3 ? 2 : 1;
  const int32_t width = postEffectWidth / widthDivisor;
  int32_t height = postEffectHeight / heightDivisor;
  // Layout 3 at 1280 x 720 gives 640 x 360. As 360 is not a multiple of 32, half the gap comes off
  // the height: a gap of 16 leaves 352. A height of 512 would stay as it is.
  if (heightDivisor != 1 && height % 32 != 0) height -= d->GetSplitScreenGap() / 2;
  const int32_t depthFormat = ChooseDepthBufferFormat(d);
  const uint8_t sideBySide = layout == 1 ? 1 : 0;

  TRERenderTargetRequest main;
  InitRenderTargetRequest(&main);
  main.name = "Scratch";
  main.width = width;
  main.height = height;
  main.colorFormat = 5;
  main.secondFormat = 5;
  main.depthFormat = depthFormat;
  // The last argument is 1 when the device has no full-screen mode set.
  main.multiSample =
      ReduceMultiSampleCode(d, settings.multisampleKind, depthFormat, d->GetFullScreenMode() == nullptr ? 1 : 0);
  main.flags[0] = 1;
  main.flags[1] = 0;
  main.flags[2] = 1;
  main.flags[3] = sideBySide;
  main.extraFloatOutput = 1;
  main.extraColorOutputs = 1;
  VT_CHECKED(d->CreateRenderTarget(mainTarget, main));
  // Split layouts get a second target from the same request; without a split viewCopyTarget stays
  // null.
  if (layout != 0) VT_CHECKED(d->CreateRenderTarget(viewCopyTarget, main));

  TRERenderTargetRequest half;
  InitRenderTargetRequest(&half);
  half.name = "Scratch";
  half.width = width / 2;
  half.height = height / 2;
  half.colorFormat = 5;
  half.secondFormat = 5;
  half.flags[0] = 1;
  half.flags[3] = sideBySide;
  VT_CHECKED(d->CreateRenderTarget(halfTargetA, half));
  // Set only after the first half-size target is made, so just the second one has a depth buffer.
  half.depthFormat = depthFormat;
  return d->CreateRenderTarget(halfTargetB, half);
}

void TRERenderer::SetColorCurves(const uint32_t* red, const uint32_t* green, const uint32_t* blue, float weight) {
  // Raised on every call, also when the curves are being switched off.
  effectFlags[1] |= kCurvesChanged;
  const uint32_t* sources[3] = {red, green, blue};
  for (int32_t t = 0; t < 3; ++t) {
    // A weight of 0 or less turns off all three curves, and a null source only its own. The
    // pointer then becomes null while the table keeps its old contents.
    if (weight > 0.0f && sources[t] != nullptr) {
      // Copies a whole table, so the source must hold as many entries as one; the caller's array
      // is not needed afterwards.
      std::memcpy(curveTables[t], sources[t], sizeof(curveTables[t]));
      curvePointers[t] = curveTables[t];
    } else {
      curvePointers[t] = nullptr;
    }
  }
  curveWeight = weight;
}
