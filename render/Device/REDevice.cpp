/*
 * Keeps the device's cached states and bindings, and moves it through its lifecycle by the bits of
 * stateFlags. InitializeAdapter and CreateDevice set their bits, ReleaseDeviceObjects and
 * RestoreDeviceObjects set and clear kReleased, and BeginScene refuses to start unless the device
 * is created and not released. References let go of on other threads wait in a locked queue, which
 * the render thread empties at the start of a scene, in ReleaseDevice and in the destructor. Debug
 * drawing goes through the first of two debug renderers, whose queued geometry is flushed as the
 * scene ends.
 */
#include "render/Device/REDevice.h"

#include <mutex>
#include <utility>
#include <vector>

#include "platform/Thread.h"
#include "render/Device/REDebugRenderer.h"
#include "render/Device/REShaderProgram.h"

// ---------------------------------------------------------------------------
// Construction and destruction

struct TREHandedOverObjects {
  // Guards the vector below: other threads append to it while the render thread takes its
  // contents.
  std::mutex lock;
  std::vector<TERef> objects;
};

// The constructing thread becomes the render thread for the device's whole life, so the device has
// to be made on the thread that will draw.
TREDevice::TREDevice() : renderThreadId(plat::CurrentThreadId()), handedOver_(new TREHandedOverObjects) {
  // The stage record has no default initialisers, so its pointers are indeterminate until this
  // loop has run.
  for (TRETextureStage& stage : stages) stage.texture = nullptr;
  dynamicFormat.AddElement(kElementPosition);
  dynamicFormat.AddElement(kElementTexCoord);
  dynamicFormat.AddElement(kElementColor);
  // A second device finds the class registered already: not an error.
  RegisterObjectClass<TREDXDebugRenderer>();
  for (TERef& renderer : debugRenderers) {
    CreateObjectByClassId(TREDXDebugRenderer::kClassId, renderer);
    // A slot whose renderer could not be made is skipped here; later users get null from
    // GetDebugRenderer and test for it.
    if (TREDXDebugRenderer* debug = renderer.As<TREDXDebugRenderer>()) debug->AttachToDevice(this);
  }
  // Called from a constructor, this runs TREDevice's own version even when a derived class
  // overrides it.
  ResetStateCache();
}

TREDevice::~TREDevice() {
  // Comes first, while the device's lists and bindings are still whole, because the last release
  // of an object takes it off those lists.
  ReleaseHandedOverObjects();
  if (stateFlags & kCreated) {
    // Derived parts are already destroyed at this point, so the base version is named outright. If
    // the objects were released before, it returns kDeviceFailed at once and the teardown goes on.
    TREDevice::ReleaseDeviceObjects();
    stateFlags &= ~kCreated;
  }
  stateFlags &= ~kAdapterReady;
  // Cleared only after ReleaseDeviceObjects, which still has to call the release callbacks.
  restoreCallbacks.Clear();
  releaseCallbacks.Clear();
  for (int i = 1; i >= 0; --i) debugRenderers[i].ReleaseRef();
  // What the device holds goes while its lists still exist; objects others
  // still hold forget the device, so none reaches it once it is gone.
  dynamicVertexBuffer.ReleaseRef();
  positionColorTextureDeclaration.ReleaseRef();
  positionTextureColorDeclaration.ReleaseRef();
  positionTextureDeclaration.ReleaseRef();
  depthBuffer.ReleaseRef();
  renderTarget.ReleaseRef();
  // Needed even after ReleaseDeviceObjects has a chance to run: a device that was never created
  // skips that call and may still hold default objects.
  defaultDeclarations.SetCapacity(0);
  defaultPixelShaders.SetCapacity(0);
  defaultVertexShaders.SetCapacity(0);
  for (TREDeviceResourceList* list : {&vertexBuffers, &indexBuffers, &textures, &renderTargets,
                                      &vertexShaders, &pixelShaders, &vertexDeclarations}) {
    for (int32_t i = 0; i < list->GetCount(); ++i) {
      TREDeviceResource* object = list->GetResource(i);
      object->device = nullptr;
      object->number = 0;
    }
  }
  // The surfaces are not owned by this list, so they are not released; only their pointer back to
  // the device is cleared.
  for (int32_t i = 0; i < displaySurfaces.GetCount(); ++i)
    reinterpret_cast<TREDisplaySurface*>(displaySurfaces.GetAt(i))->device = nullptr;
  delete handedOver_;
}

bool TREDevice::IsRenderThread() const { return plat::CurrentThreadId() == renderThreadId; }

void TREDevice::ReleaseOnRenderThread(TERef& held) {
  if (!held) return;
  if (IsRenderThread()) {
    held.ReleaseRef();
    return;
  }
  // Several threads may hand over references at the same time, and the render thread may be
  // emptying the queue meanwhile.
  std::lock_guard<std::mutex> guard(handedOver_->lock);
  handedOver_->objects.push_back(std::move(held));
}

void TREDevice::ReleaseHandedOverObjects() {
  // The queue is swapped into this local vector, so the lock is held only for the exchange.
  // std::mutex is not recursive: releasing under the lock would deadlock if a release came back to
  // the queue. Whatever is handed over during the release waits for the next call.
  std::vector<TERef> objects;
  {
    std::lock_guard<std::mutex> guard(handedOver_->lock);
    objects.swap(handedOver_->objects);
  }
  // Released outside the lock: a release may hand over what it held.
  objects.clear();
}

void ReleaseDeviceObject(TERef& held, TREDevice* device) {
  // A device resource's own device replaces the argument, even when it is null. An object that
  // ~TREDevice detached is therefore released on the spot, and the device pointer passed in, which
  // may be out of date, is not used.
  if (auto* object = held.As<TREDeviceResource>()) device = object->device;
  if (device) device->ReleaseOnRenderThread(held);
  else held.ReleaseRef();
}

TREDXDebugRenderer* TREDevice::DebugRenderer(int32_t index) const {
  return index >= 0 && index < 2 ? debugRenderers[index].As<TREDXDebugRenderer>() : nullptr;
}

TREDebugRenderer* TREDevice::GetDebugRenderer(int32_t index) const {
  // An index other than 0 or 1 gives null instead of reading outside the array.
  return index >= 0 && index < 2 ? debugRenderers[index].As<TREDebugRenderer>() : nullptr;
}

// ---------------------------------------------------------------------------
// Device objects

HRESULT TREDevice::ReleaseDeviceObjects() {
  // A second call fails here, so the release callbacks run once for each loss.
  if (stateFlags & kReleased) return kDeviceFailed;
  // The declaration and shader bindings are uncounted pointers, so they are cleared before the
  // default objects they may point to are let go. Null bindings leave the change counters alone.
  SetVertexDeclaration(nullptr);
  SetVertexShader(nullptr);
  SetPixelShader(nullptr);
  renderTarget.ReleaseRef();
  depthBuffer.ReleaseRef();
  for (int32_t stage = 0; stage < 4; ++stage) SetTexture(stage, nullptr);
  ReleaseDefaultObjects();
  defaultVertexShaders.SetCapacity(0);
  defaultPixelShaders.SetCapacity(0);
  // Set before the callbacks run, so a callback sees IsReleased as true and a nested call returns
  // at the check above.
  stateFlags |= kReleased;
  releaseCallbacks.CallAll(this);
  return 0;
}

HRESULT TREDevice::RestoreDeviceObjects() {
  if (!(stateFlags & kReleased)) return kDeviceFailed;
  // Cleared before the callbacks, so that they find the device usable when they make their objects
  // again.
  stateFlags &= ~kReleased;
  // Runs before CreateDefaultObjects, so a callback must not count on the default declarations
  // being there yet.
  restoreCallbacks.CallAll(this);
  CreateDefaultObjects();
  return 0;
}

HRESULT TREDevice::RemoveDisplaySurface(TREDisplaySurface* surface) {
  // A negative result from Remove means the surface was not listed; the current surface is then
  // left alone.
  if (displaySurfaces.Remove(surface) < 0) return kDeviceFailed;
  // The pointer holds no reference and would dangle once the surface is gone.
  if (currentDisplaySurface == surface) currentDisplaySurface = nullptr;
  return 0;
}

HRESULT TREDevice::ReleaseDefaultObjects() {
  for (int32_t i = 0; i < 2; ++i) {
    if (TREDebugRenderer* debug = GetDebugRenderer(i)) {
      const HRESULT result = debug->ReleaseDeclaration();
      if (result < 0) return result;
    }
  }
  defaultDeclarations.SetCapacity(0);
  positionTextureDeclaration.ReleaseRef();
  positionTextureColorDeclaration.ReleaseRef();
  positionColorTextureDeclaration.ReleaseRef();
  return 0;
}

HRESULT TREDevice::CreateInternalObjects() {
  for (int32_t i = 0; i < 2; ++i) {
    if (TREDebugRenderer* debug = GetDebugRenderer(i)) {
      const HRESULT result = debug->CreateVertexBuffer();
      // Returns at the first failure. A buffer already made for renderer 0 stays until
      // ReleaseInternalObjects.
      if (result < 0) return result;
    }
  }
  return 0;
}

HRESULT TREDevice::ReleaseInternalObjects() {
  for (int32_t i = 0; i < 2; ++i)
    if (TREDebugRenderer* debug = GetDebugRenderer(i)) debug->ReleaseVertexBuffer();
  return 0;
}

HRESULT TREDevice::AdaptVertexFormat(TREVertexFormat* out, const TREVertexFormat& format) {
  // An element without a size would give the elements after it wrong offsets, since
  // TREVertexDeclarationDesc::FromFormat adds up the sizes. Other formats pass through unchanged.
  if (format.HasUnsizedElement()) return kDeviceFailed;
  out->CopyFrom(format);
  return 0;
}

HRESULT TREDevice::CreateVertexBufferFromList(TERef& out, const TREVertexList& list, int32_t usage,
                                              uint8_t noFill) {
  // An instance count of 0 asks for a plain buffer, here in the list's own format.
  return CreateInstancedVertexBuffer(out, list, list.GetFormat(), 0, usage, noFill);
}

HRESULT TREDevice::CreateIndexBufferFromList(TERef& out, const TREIndexList& list, int32_t usage,
                                             uint8_t noFill) {
  return CreateRepeatedIndexBuffer(out, list, 1, usage, noFill);
}

HRESULT TREDevice::IsDepthBufferFormatSupported(int32_t, int32_t, int32_t format) {
  // The base ignores the first two arguments and looks only for the format code.
  return depthBufferFormats.IndexOf(format) >= 0 ? 0 : kDeviceFailed;
}

HRESULT TREDevice::SetDepthBuffer(TREDepthBuffer* value) {
  depthBuffer = value;
  return 0;
}

HRESULT TREDevice::AdjustTextureFormat(int32_t* out, int32_t format) {
  *out = format;
  return 0;
}

HRESULT TREDevice::BeginRenderTarget(TRERenderTarget* target, const TREBindingRecord& record) {
  if (record.targetIndex != 0) return 0;
  binding = record;
  renderTarget = target;
  // Auxiliary textures 2 and 3 are matched with colour outputs 1 and 2. The mask 15 sets all four
  // low bits. The base hook does nothing, so this matters only to a device that overrides it.
  if (target && target->GetAuxiliaryTexture2()) SetColorWriteMaskOfTarget(1, 15);
  if (target && target->GetAuxiliaryTexture3()) SetColorWriteMaskOfTarget(2, 15);
  return 0;
}

// ---------------------------------------------------------------------------
// Bindings and shaders

HRESULT TREDevice::SetVertexDeclaration(TREVertexDeclaration* declaration) {
  vertexDeclaration = declaration;
  // Binding the same declaration twice counts twice, and unbinding counts nothing. BeginScene sets
  // this counter and the two shader counters back to 0.
  if (declaration) ++declarationChanges;
  return 0;
}

HRESULT TREDevice::SetVertexShader(TREVertexShader* shader) {
  vertexShader = shader;
  if (shader) ++vertexShaderChanges;
  return 0;
}

HRESULT TREDevice::SetPixelShader(TREPixelShader* shader) {
  pixelShader = shader;
  if (shader) ++pixelShaderChanges;
  return 0;
}

// ---------------------------------------------------------------------------
// Lifecycle

HRESULT TREDevice::InitializeAdapter() {
  if (stateFlags & kAdapterReady) return kDeviceFailed;
  // The ids go into a global record shared by all devices, not into this one.
  g_engineShaders.filter4Vertex = RegisterVertexShaderName("Filter4");
  g_engineShaders.filter4Pixel = RegisterPixelShaderName("Filter4");
  stateFlags |= kAdapterReady;
  return 0;
}

HRESULT TREDevice::ReleaseAdapter() {
  if (!(stateFlags & kAdapterReady)) return kDeviceFailed;
  stateFlags &= ~kAdapterReady;
  return 0;
}

HRESULT TREDevice::CreateDevice(TPlatformWindow* focusWindow) {
  if (stateFlags & kCreated) return kDeviceFailed;
  // Only the window and the flag are recorded. kReleased is not touched, so after an earlier
  // ReleaseDevice the scene calls report a lost device until RestoreDeviceObjects has run.
  window = focusWindow;
  stateFlags |= kCreated;
  return 0;
}

HRESULT TREDevice::ReleaseDevice() {
  // Done before the check, so references handed over by other threads are released even if the
  // device was never created.
  ReleaseHandedOverObjects();
  if (!(stateFlags & kCreated)) return kDeviceNotCreated;
  // When the objects were already released through a loss, this fails harmlessly and the created
  // flag is still cleared.
  ReleaseDeviceObjects();
  stateFlags &= ~kCreated;
  return 0;
}

HRESULT TREDevice::SetViewport(const TREViewport& value) {
  viewport = value;
  return 0;
}

HRESULT TREDevice::BeginScene() {
  // Empties the queue even when the scene is then refused, so handed-over objects do not pile up
  // while the device is lost.
  ReleaseHandedOverObjects();
  // Checked before kReleased, so a device that was created, lost and then released answers
  // kDeviceNotCreated, not kDeviceLost.
  if (!(stateFlags & kCreated)) return kDeviceNotCreated;
  if (stateFlags & kReleased) return kDeviceLost;
  stateFlags |= kInScene;
  sceneVertexCount = 0;
  scenePrimitiveCount = 0;
  vertexShaderChanges = 0;
  pixelShaderChanges = 0;
  declarationChanges = 0;
  return 0;
}

HRESULT TREDevice::EndScene() {
  if (!(stateFlags & kCreated)) return kDeviceNotCreated;
  // Runs while kInScene is still set, because the debug geometry has to be drawn as part of the
  // scene.
  FinishScene();
  stateFlags &= ~kInScene;
  return 0;
}

// ---------------------------------------------------------------------------
// Debug drawing

HRESULT TREDevice::DrawDebugTriangle(const TEVector3& p0, const TEVector3& p1, const TEVector3& p2,
                                     uint32_t colour) {
  // Renderer 0 alone serves the debug drawing calls. Without it a draw request fails, whereas
  // FlushDebugGeometry and ClearDebugGeometry answer 0 because there is nothing to flush or clear.
  TREDebugRenderer* debug = GetDebugRenderer(0);
  return debug ? debug->AddTriangle(p0, p1, p2, colour) : kDeviceFailed;
}

HRESULT TREDevice::DrawDebugLine(const TEVector3& from, const TEVector3& to, uint32_t colour,
                                 uint8_t immediate) {
  TREDebugRenderer* debug = GetDebugRenderer(0);
  return debug ? debug->DrawLine(from, to, colour, immediate) : kDeviceFailed;
}

HRESULT TREDevice::DrawDebugLines(const TEVector3* pairs, int32_t count, uint32_t colour, uint8_t immediate) {
  TREDebugRenderer* debug = GetDebugRenderer(0);
  return debug ? debug->DrawLines(pairs, count, colour, immediate) : kDeviceFailed;
}

HRESULT TREDevice::DrawDebugScreenLine(const TEVector2& from, const TEVector2& to, uint32_t colour) {
  TREDebugRenderer* debug = GetDebugRenderer(0);
  return debug ? debug->DrawScreenLine(from, to, colour) : kDeviceFailed;
}

HRESULT TREDevice::FlushDebugGeometry() {
  TREDebugRenderer* debug = GetDebugRenderer(0);
  if (!debug) return 0;
  // Triangles go before lines; if they fail, the lines are not flushed in this call.
  HRESULT result = debug->FlushTriangles();
  if (result < 0) return result;
  result = debug->FlushLines();
  // Positive results are folded to 0, so callers see either 0 or a negative failure.
  return result < 0 ? result : 0;
}

HRESULT TREDevice::ClearDebugGeometry() {
  TREDebugRenderer* debug = GetDebugRenderer(0);
  return debug ? debug->ClearAll() : 0;
}

HRESULT TREDevice::FinishScene() {
  const HRESULT result = FlushDebugGeometry();
  return result < 0 ? result : 0;
}

// ---------------------------------------------------------------------------
// Scalar states

HRESULT TREDevice::SetFogMode(int32_t mode) {
  // Like the plain setters below, this only records the value; a platform device overrides it to
  // reach the hardware.
  fogMode = mode;
  return 0;
}

HRESULT TREDevice::SetFogColor(uint32_t colour) {
  fogColor = colour;
  return 0;
}

HRESULT TREDevice::SetCullMode(int32_t mode) {
  cullMode = mode;
  return 0;
}

HRESULT TREDevice::SetDepthFunction(int32_t function) {
  depthFunction = function;
  return 0;
}

HRESULT TREDevice::SetDepthEnable(uint8_t enable) {
  depthEnable = enable;
  return 0;
}

HRESULT TREDevice::SetDepthWriteEnable(uint8_t enable) {
  depthWriteEnable = enable;
  return 0;
}

HRESULT TREDevice::SetDepthRangeValues(int32_t a, int32_t b) {
  depthRange[0] = a;
  depthRange[1] = b;
  return 0;
}

HRESULT TREDevice::SetFillMode(int32_t mode) {
  fillMode = mode;
  return 0;
}

HRESULT TREDevice::SetShadeMode(int32_t mode) {
  shadeMode = mode;
  return 0;
}

HRESULT TREDevice::SetAlphaTestEnable(uint8_t enable) {
  alphaTestEnable = enable;
  return 0;
}

HRESULT TREDevice::SetAlphaReference(float reference) {
  alphaReference = reference;
  return 0;
}

HRESULT TREDevice::SetBlendMode(int32_t mode) {
  // Modes 0-12 pair blend factors; any other number is refused, as the
  // hardware device refuses it.
  constexpr int32_t kBlendLast = 12;
  // A refused mode leaves the cached one in place: 13 answers kDeviceNotSupported and blendMode
  // keeps the last accepted value.
  if (mode < kBlendOff || mode > kBlendLast) return kDeviceNotSupported;
  blendMode = mode;
  return 0;
}

HRESULT TREDevice::SetMaxAnisotropy(int32_t level) {
  maxAnisotropy = level;
  return 0;
}

HRESULT TREDevice::SetDepthBias(float bias) {
  depthBias = bias;
  return 0;
}

HRESULT TREDevice::SetColorWriteEnable(uint8_t enable) {
  colorWriteEnable = enable;
  // The hook takes no arguments, so the flag must be stored first. It runs on each call, even when
  // the value is unchanged.
  ApplyColorWriteMask();
  return 0;
}

HRESULT TREDevice::SetAlphaWriteEnable(uint8_t enable) {
  alphaWriteEnable = enable;
  ApplyColorWriteMask();
  return 0;
}

HRESULT TREDevice::SetRenderTargetMask(uint32_t bits) {
  // Bits 5 (binary 101), for example, set extraColorOutput1 to 1, extraColorOutput2 to 0 and
  // thirdOutput to 1, and the call returns 1. The result is that flag, not an error code.
  extraColorOutput1 = bits & 1;
  extraColorOutput2 = (bits >> 1) & 1;
  thirdOutput = (bits >> 2) & 1;
  return thirdOutput;
}

void TREDevice::InvalidateFogState() {
  fogColorStale = 1;
  fogConstantStale = 1;
}

// ---------------------------------------------------------------------------
// Texture stages

namespace {

// Stores a value into one field of a texture stage record; -1 outside 0-7.
template <class T>
HRESULT SetStageField(TRETextureStage* stages, int32_t stage, T TRETextureStage::*field, T value) {
  // The field is chosen by a pointer to member, so the stage setters share this one range check.
  // Stage 7 is the last accepted; -1 and 8 fail and write nothing.
  if (stage < 0 || stage >= kTextureStageCount) return kDeviceFailed;
  stages[stage].*field = value;
  return 0;
}

}  // namespace

HRESULT TREDevice::SetTexture(int32_t stage, TRETexture* texture) {
  // No reference is taken, so the texture has to be unbound from its stage before it is destroyed.
  return SetStageField(stages, stage, &TRETextureStage::texture, texture);
}

HRESULT TREDevice::SetTextureStageFlag(int32_t stage, uint8_t flag) {
  return SetStageField(stages, stage, &TRETextureStage::flag, flag);
}

HRESULT TREDevice::SetTextureAddressMode(int32_t stage, int32_t mode) {
  return SetStageField(stages, stage, &TRETextureStage::addressMode, mode);
}

HRESULT TREDevice::SetTextureBorderColor(int32_t stage, uint32_t colour) {
  return SetStageField(stages, stage, &TRETextureStage::borderColor, colour);
}

HRESULT TREDevice::SetTextureFilter(int32_t stage, int32_t filter) {
  return SetStageField(stages, stage, &TRETextureStage::filter, filter);
}

HRESULT TREDevice::SetTextureMipFilter(int32_t stage, int32_t filter) {
  return SetStageField(stages, stage, &TRETextureStage::mipFilter, filter);
}

HRESULT TREDevice::SetTextureLodBias(int32_t stage, float bias) {
  return SetStageField(stages, stage, &TRETextureStage::lodBias, bias);
}

// ---------------------------------------------------------------------------
// Display modes

TREDisplayMode* TREDevice::FindDesktopDisplayMode() const {
  // Walks from the end, so the last matching mode wins when several have width and height 0; null
  // entries are skipped.
  for (int32_t i = displayModes.GetCount() - 1; i >= 0; --i) {
    TREDisplayMode* mode = displayModes.GetMode(i);
    if (mode && mode->width == 0 && mode->height == 0) return mode;
  }
  return nullptr;
}

HRESULT TREDevice::CopyDisplayModes(TEObjectList* out) const {
  // Adds to whatever the list already holds; it is not emptied first.
  for (int32_t i = 0; i < displayModes.GetCount(); ++i) out->Add(displayModes.GetItem(i));
  return 0;
}
