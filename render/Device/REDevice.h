// TREDevice: the render engine's device, the one object through which
// everything that draws reaches the graphics hardware. It is platform
// independent: it caches every render state, the bindings, the view and
// projection transforms with their derived matrices and shadow copies of the
// shader constant registers, lists the device objects it created, and keeps
// the lifecycle of the hardware device (adapter, device, scene, loss and
// restore). The base answers "not supported" (-2) where only hardware can act
// and -1 to creation requests; a platform device overrides what must reach
// the hardware. Main thread only; no locks.
//
// Data members are public: the renderer, materials, terrain and interface
// read the matrices, the constant shadows and the cached states directly.
#pragma once
#include <cstdint>
#include <string>

#include "base/Object/EList.h"
#include "base/System/EDebug.h"
#include "render/Device/REDeclaration.h"
#include "render/Device/REDeviceResource.h"
#include "render/Device/REDisplayMode.h"
#include "render/Device/REHelpers.h"
#include "render/Device/RERenderTarget.h"
#include "render/Device/REStateRecord.h"
#include "render/Device/REVertexFormat.h"

struct TPlatformWindow;
class TEResourceList;
class TEStrings;
class TREDebugRenderer;
class TREDXDebugRenderer;
struct TREHandedOverObjects;

// Device results.
constexpr int32_t kDeviceFailed = -1;        // failure or invalid argument
constexpr int32_t kDeviceNotSupported = -2;  // only hardware can do it, or a value outside a table
constexpr int32_t kDeviceNotCreated = -3;
constexpr int32_t kDeviceLost = -4;

struct TREViewport {
  int32_t left, right, top, bottom;
  float minDepth, maxDepth;
};

struct TRETextureStage {
  TRETexture* texture;  // not counted
  int32_t filter;
  int32_t mipFilter;
  int32_t addressMode;
  uint32_t borderColor;
  float lodBias;
  uint8_t flag;
};

// A shadow of the shader constant registers: `uploaded` while the hardware
// registers 0..count-1 hold its contents; every write clears it.
struct TREConstantShadow {
  uint8_t uploaded = 0;
  TREConstantList registers;
};

class TREDevice : public TEObject {
  TE_CLASS_INFO(TREDevice, TEObject, 0x41000f)

 public:
  // State flags.
  static constexpr uint32_t kAdapterReady = 0x1;
  static constexpr uint32_t kCreated = 0x2;
  static constexpr uint32_t kInScene = 0x4;
  static constexpr uint32_t kReleased = 0x8;  // device objects released (lost)
  // Clear flags.
  static constexpr int32_t kClearAll = 7;
  // Vertex registers holding the transposed view-projection while the shadow
  // has more than nine; pixel registers of the fog colour and the fog and
  // alpha-test values.
  static constexpr int32_t kViewProjectionRegister = 6;
  static constexpr int32_t kFogColorRegister = 200;
  static constexpr int32_t kFogAlphaRegister = 201;

  TREDevice();
  TREDevice(const TREDevice&) = delete;
  TREDevice& operator=(const TREDevice&) = delete;
  // A created device releases its device objects first.
  ~TREDevice() override;

  // --- Device objects let go of off the render thread ----------------------
  // The thread that made the device draws with it; a device object's last
  // release unbinds it and takes it off the device's lists, which only that
  // thread may touch. A holder on another thread hands its reference over
  // (the object's count untouched; `held` ends empty); on the render thread
  // the reference is released at once.
  void ReleaseOnRenderThread(TERef& held);
  // Render thread: releases what was handed over. Each scene's start, the
  // release of the device and its end call it; at shut-down the device's
  // end runs after the other threads stopped.
  void ReleaseHandedOverObjects();
  bool IsRenderThread() const;
  uint32_t renderThreadId = 0;

  // --- Virtual operations, in slot order ----------------------------------
  virtual HRESULT ReleaseDeviceObjects();
  virtual HRESULT RestoreDeviceObjects();
  // Recomputes the derived matrices.
  virtual void UpdateTransforms();
  virtual void ApplyGammaRamp() {}
  // -1 when not listed.
  virtual HRESULT RemoveDisplaySurface(TREDisplaySurface* surface);
  virtual HRESULT ReleaseDefaultObjects();
  // The numbered default declarations (2 and 3), the debug renderers'
  // declarations and the three immediate-drawing declarations; the first
  // failure is returned and what was made stays.
  virtual HRESULT CreateDefaultObjects();
  virtual HRESULT CreateInternalObjects();
  virtual HRESULT ReleaseInternalObjects();
  // Called when a stencil setter changes the cached value.
  virtual void ApplyStencilEnable() {}
  virtual void ApplyTwoSidedStencil() {}
  virtual void ApplyStencilFunction() {}
  virtual void ApplyBackStencilFunction() {}
  virtual void ApplyStencilOperations() {}
  virtual void ApplyBackStencilOperations() {}
  // Every cached state to its default; no hook runs, nothing reaches the
  // hardware.
  virtual HRESULT ResetStateCache();
  virtual HRESULT AdaptVertexFormat(TREVertexFormat* out, const TREVertexFormat& format);
  virtual HRESULT ValidateVertexFormat(const TREVertexFormat&) { return kDeviceFailed; }
  virtual HRESULT CreateVertexBuffer(TERef&, const TREVertexBufferRequest&) { return kDeviceFailed; }
  // A buffer of the list's vertices in the list's format (adapted when the
  // device refuses it), filled unless asked not to. With instances, a buffer
  // of that many copies of the list, each vertex carrying its instance
  // number in one more float element, always filled. Any failure is
  // returned and leaves `out` empty.
  virtual HRESULT CreateVertexBufferFromList(TERef& out, const TREVertexList& list, int32_t usage,
                                             uint8_t noFill);
  virtual HRESULT CreateInstancedVertexBuffer(TERef& out, const TREVertexList& list,
                                              const TREVertexFormat& format, int32_t instances, int32_t usage,
                                              uint8_t noFill);
  virtual HRESULT SetVertexBuffer(int32_t, TREVertexBuffer*) { return kDeviceFailed; }
  virtual HRESULT CreateIndexBuffer(TERef&, const TREIndexBufferRequest&) { return kDeviceFailed; }
  // A buffer of the list's indices written `copies` times (at least once),
  // unchanged; failures as for vertex buffers.
  virtual HRESULT CreateRepeatedIndexBuffer(TERef& out, const TREIndexList& list, int32_t copies,
                                            int32_t usage, uint8_t noFill);
  virtual HRESULT CreateIndexBufferFromList(TERef& out, const TREIndexList& list, int32_t usage,
                                            uint8_t noFill);
  virtual HRESULT SetIndexBuffer(TREIndexBuffer*) { return kDeviceFailed; }
  // 0 when the code is in the depth-buffer format list, else -1.
  virtual HRESULT IsDepthBufferFormatSupported(int32_t, int32_t, int32_t format);
  virtual HRESULT CreateDepthBuffer(TERef&, const TREDepthBufferRequest&) { return kDeviceFailed; }
  virtual HRESULT SetDepthBuffer(TREDepthBuffer* depthBuffer);
  virtual HRESULT CreateTexture(TERef&, const TRETextureRequest&) { return kDeviceFailed; }
  virtual HRESULT CreateTextureFromFileData(TERef&, const void*, int32_t) { return kDeviceNotSupported; }
  virtual const char* GetTextureFileExtension() const { return ""; }
  virtual HRESULT SetTexture(int32_t stage, TRETexture* texture);
  virtual HRESULT AdjustTextureFormat(int32_t* out, int32_t format);
  virtual HRESULT CreateCubeTexture(TERef&, int32_t, int32_t, int32_t, int32_t) {
    return kDeviceNotSupported;
  }
  virtual HRESULT CreateCubeTextureFromDesc(TERef&, const TRETextureRequest&) { return kDeviceNotSupported; }
  virtual HRESULT CreateRenderTarget(TERef&, const TRERenderTargetRequest&) { return kDeviceFailed; }
  // For target index 0: keeps a copy of the record and binds the target
  // (counted); other indices change nothing here. 0.
  virtual HRESULT BeginRenderTarget(TRERenderTarget* target, const TREBindingRecord& binding);
  virtual HRESULT CopyCurrentTargetTo(TRERenderTarget*, int32_t, int32_t) { return 0; }
  virtual HRESULT CopyCurrentTargetToTexture(TRETexture*, int32_t, int32_t) { return 0; }
  virtual HRESULT ResolveCurrentTarget() { return 0; }
  virtual HRESULT ResolveCurrentTargetIfAny() { return 0; }
  virtual HRESULT SetFogMode(int32_t mode);
  virtual HRESULT SetFogColor(uint32_t colour);
  virtual HRESULT CreateVertexDeclaration(TERef&, const TREVertexDeclarationDesc&) { return kDeviceFailed; }
  // Counts a change for every declaration that is not none.
  virtual HRESULT SetVertexDeclaration(TREVertexDeclaration* declaration);
  // Binds default declaration 2 or 3; -1 for any other number.
  virtual HRESULT SetDefaultVertexDeclaration(uint8_t number);
  virtual HRESULT CreateVertexShader(TERef&, const void*, int32_t) { return kDeviceFailed; }
  // The whole file's bytes (none when it cannot be read) to the create
  // operation; its result.
  virtual HRESULT CreateVertexShaderFromFile(TERef& out, const char* fileName);
  // Source text, include shader resources, the sink of the compiler's
  // message lines (may be null).
  virtual HRESULT CompileVertexShader(TERef&, const char*, TEResourceList*, TEStrings*) { return kDeviceFailed; }
  virtual HRESULT CompileVertexShaderAlternate(TERef&, const char*, TEResourceList*, TEStrings*) {
    return kDeviceNotSupported;
  }
  virtual HRESULT SetVertexShader(TREVertexShader* shader);
  // Puts registers on the hardware directly; nothing in the base.
  virtual HRESULT SetVertexShaderConstants(int32_t, const TEVector4*, int32_t) { return 0; }
  // Into the shadow; -1 outside it.
  virtual HRESULT WriteVertexShaderConstants(int32_t first, const TEVector4* data, int32_t count);
  virtual HRESULT SetVertexShaderConstantCount(int32_t count);
  virtual HRESULT CreatePixelShader(TERef&, const void*, int32_t) { return kDeviceFailed; }
  // The source compiled as CompileVertexShader or CompilePixelShader compile
  // it, with the defines ("NAME" or "NAME=VALUE"; none for null), its code
  // into `code`. Nothing to compile with in the base.
  virtual HRESULT CompileShaderCode(const char*, TEResourceList*, const TEStrings*, uint8_t /*vertex*/,
                                    std::string* /*code*/, TEStrings*) {
    return kDeviceFailed;
  }
  virtual HRESULT CreatePixelShaderFromFile(TERef& out, const char* fileName);
  virtual HRESULT CompilePixelShader(TERef&, const char*, TEResourceList*, TEStrings*) { return kDeviceFailed; }
  virtual HRESULT CompilePixelShaderAlternate(TERef&, const char*, TEResourceList*, TEStrings*) {
    return kDeviceNotSupported;
  }
  virtual HRESULT SetPixelShader(TREPixelShader* shader);
  virtual HRESULT SetPixelShaderConstants(int32_t, const TEVector4*, int32_t) { return 0; }
  virtual HRESULT WritePixelShaderConstants(int32_t first, const TEVector4* data, int32_t count);
  virtual HRESULT SetPixelShaderConstantCount(int32_t count);
  // Binds the variant of the named pixel program (-1: none), with the
  // device's own variant bits added: "DISABLE_ALPHA_TEST" while alpha testing
  // is off (when the program has it), the glow bits in a glow pass, the
  // extra-output bits. A variant not built is logged and replaced by the
  // glow variant or the basic one; -1 when that is missing too.
  virtual HRESULT SelectPixelShader(int32_t shaderId, int32_t variantKey);
  virtual HRESULT ReportShaderVersions(TEStrings*) { return 0; }
  virtual HRESULT InitializeAdapter();
  virtual HRESULT ReleaseAdapter();
  virtual HRESULT CreateDevice(TPlatformWindow* window);
  virtual HRESULT ReleaseDevice();
  // A surface to present to, listed on the device; the platform device's.
  virtual HRESULT CreateDisplaySurface(TERef&, const TREDisplaySurfaceRequest&) {
    return kDeviceNotSupported;
  }
  // Makes the surface the one presented to; the platform device's.
  virtual HRESULT SetDisplaySurface(TREDisplaySurface*) { return 0; }
  virtual HRESULT SetFullScreenMode(TREDisplayMode*, TPlatformWindow*) { return kDeviceNotSupported; }
  virtual TREDisplayMode* GetFullScreenMode() const { return fullScreenMode; }
  virtual HRESULT SetWindowedMode() { return kDeviceNotSupported; }
  virtual HRESULT SetViewport(const TREViewport& value);
  virtual HRESULT Clear(int32_t, uint32_t, float, int32_t) { return kDeviceNotSupported; }
  virtual HRESULT BeginScene();
  virtual HRESULT EndScene();
  virtual HRESULT Present() { return (stateFlags & kCreated) ? 0 : kDeviceNotCreated; }
  // Non-zero while the device is lost.
  virtual HRESULT TestDeviceLost() { return 0; }
  virtual HRESULT DrawDebugTriangle(const TEVector3& p0, const TEVector3& p1, const TEVector3& p2,
                                    uint32_t colour);
  virtual HRESULT DrawDebugLine(const TEVector3& from, const TEVector3& to, uint32_t colour,
                                uint8_t immediate);
  virtual HRESULT DrawDebugLines(const TEVector3* pairs, int32_t count, uint32_t colour, uint8_t immediate);
  // The first debug renderer draws its queued triangles, then its lines.
  virtual HRESULT FlushDebugGeometry();
  virtual HRESULT ClearDebugGeometry();
  // FlushDebugGeometry: debug geometry lands on top of the scene.
  virtual HRESULT FinishScene();
  virtual HRESULT DrawUserPrimitives(int32_t, const TREVertexList&, int32_t) { return kDeviceNotSupported; }
  virtual HRESULT DrawPrimitives(int32_t, int32_t, int32_t) { return kDeviceNotSupported; }
  virtual HRESULT DrawIndexedPrimitives(int32_t, int32_t, int32_t, int32_t, int32_t) {
    return kDeviceNotSupported;
  }
  // Streams the vertices (input vertices, or ring-layout ones when
  // preformatted; at most 16,384) through the dynamic ring and draws them:
  // 0, or the failure of the lock (nothing drawn).
  virtual HRESULT DrawDynamic(int32_t primitiveType, const void* vertices, int32_t vertexCount,
                              int32_t primitiveCount, uint8_t preformatted);
  // A rectangle of the viewport with its texture matrices in vertex
  // registers 20-27, the record's vertex program and the stage-0 address
  // mode clamped for the draw; the coloured form draws the colour with depth
  // testing off.
  virtual HRESULT DrawColoredRectangle(const TRERectangleRecord& record, uint32_t colour);
  virtual HRESULT DrawRectangle(const TRERectangleRecord& record);
  virtual HRESULT FillRectangle(const TRERect&, uint32_t) { return kDeviceNotSupported; }
  virtual HRESULT DrawScreenQuad(const TRERectF&, const TRERectF&, float) { return kDeviceNotSupported; }
  // Sprites in viewport pixels with the "Minimap" program, depth testing
  // and culling off for the draw; stage texture matrices in vertex registers
  // 20-35, the two colours in pixel registers 0 and 1.
  virtual HRESULT DrawScreenSprites(const TRESpriteBatch& batch);
  // Blurs the source horizontally into the intermediate target, then (unless
  // horizontal only) vertically into the final one, with "Filter4"; a pass
  // whose target cannot be bound is skipped.
  virtual HRESULT BlurTexture(TRETexture* source, TRERenderTarget* target, TRERenderTarget* intermediate,
                              const TREBlurParameters& parameters, TRETexture* stage1Texture);
  virtual HRESULT DrawDebugScreenLine(const TEVector2& from, const TEVector2& to, uint32_t colour);
  virtual HRESULT RecreateDeviceObjects() { return kDeviceNotSupported; }
  // Copy the matrix, then UpdateTransforms.
  virtual HRESULT SetViewTransform(const TEMatrix4x4& matrix);
  virtual HRESULT SetProjectionTransform(const TEMatrix4x4& matrix);
  virtual HRESULT SetCullMode(int32_t mode);
  virtual HRESULT SetDepthFunction(int32_t function);
  virtual HRESULT SetDepthEnable(uint8_t enable);
  virtual HRESULT SetDepthWriteEnable(uint8_t enable);
  virtual uint8_t GetDepthWriteEnable() const { return depthWriteEnable; }
  // Kept; no device reads them.
  virtual HRESULT SetDepthRangeValues(int32_t a, int32_t b);
  virtual HRESULT SetFillMode(int32_t mode);
  virtual HRESULT SetShadeMode(int32_t mode);
  virtual HRESULT SetAlphaTestEnable(uint8_t enable);
  virtual HRESULT SetAlphaReference(float reference);
  virtual HRESULT SetBlendMode(int32_t mode);
  virtual HRESULT SetMaxAnisotropy(int32_t level);
  virtual TRERenderTarget* GetBackBufferTarget() const { return nullptr; }
  virtual HRESULT SetClipPlane(int32_t, const float*) { return 0; }
  virtual HRESULT EnableClipPlane(int32_t, uint8_t) { return 0; }
  // Stage setters: -1 for a stage outside 0-7.
  virtual HRESULT SetTextureStageFlag(int32_t stage, uint8_t flag);
  virtual HRESULT SetTextureAddressMode(int32_t stage, int32_t mode);
  virtual HRESULT SetTextureBorderColor(int32_t stage, uint32_t colour);
  virtual HRESULT SetTextureFilter(int32_t stage, int32_t filter);
  virtual HRESULT SetTextureMipFilter(int32_t stage, int32_t filter);
  virtual HRESULT SetTextureLodBias(int32_t stage, float bias);
  virtual int32_t GetSceneDrawCount() const { return 0; }
  virtual HRESULT SaveScreenshot(const char*) { return kDeviceFailed; }
  // Store, then ApplyColorWriteMask.
  virtual HRESULT SetColorWriteEnable(uint8_t enable);
  virtual HRESULT SetAlphaWriteEnable(uint8_t enable);
  virtual void ApplyColorWriteMask() {}
  // Bits 0-2 become the three render-target mask flags; returns bit 2.
  virtual HRESULT SetRenderTargetMask(uint32_t bits);
  virtual void SetColorWriteMaskOfTarget(int32_t, uint32_t) {}
  virtual void SetVSync(uint8_t) {}
  virtual HRESULT SetDepthBias(float bias);
  // Draws the colour (and depth) texture into the current target, then
  // applies the default render-state record and answers its result; -1
  // without either texture.
  virtual HRESULT CopyRenderTarget(TRETexture* colour, TRETexture* depth, int32_t sourceOffset,
                                   int32_t height, int32_t destinationOffset);
  virtual int32_t GetSplitScreenGap() const { return 0; }
  virtual void SetAuxiliaryFlag() { auxiliaryFlag = 1; }
  virtual void ClearAuxiliaryFlag() { auxiliaryFlag = 0; }
  // The next fog colour and fog set re-apply them.
  virtual void InvalidateFogState();

  // --- Routines -------------------------------------------------------------
  // Replays the record through the device's own setters in a fixed order;
  // 0, or the first negative result of a checked step (the states set before
  // it stay set).
  HRESULT ApplyStateBlock(const TRERenderStateRecord& record);
  // Applies the default record.
  HRESULT ResetStates();
  // Binds the variant of the named vertex program (-1: none).
  HRESULT SelectVertexShader(int32_t shaderId, int32_t variantKey);
  // Each stores the value and calls its apply hook only when it changes.
  void SetStencilEnable(uint8_t enable);
  void SetStencilFunction(const TREStencilFunction& function);
  void SetBackStencilFunction(const TREStencilFunction& function);
  void SetStencilOperations(const TREStencilOperations& operations);
  void SetBackStencilOperations(const TREStencilOperations& operations);
  // (f, f, f, a) into pixel register 201: f 1 with fog on, a the alpha
  // reference with alpha testing on; clears the fog constant stale flag.
  void UploadFogAlphaConstant();
  // Uploads the whole shadow when it is not uploaded.
  HRESULT FlushVertexShaderConstants();
  HRESULT FlushPixelShaderConstants();
  // -1 on an empty stack; else sets the top matrix and removes it.
  HRESULT PopViewTransform();
  HRESULT PopProjectionTransform();
  // The last mode of width and height 0 (the desktop), or null.
  TREDisplayMode* FindDesktopDisplayMode() const;
  // Appends every display mode, in list order.
  HRESULT CopyDisplayModes(TEObjectList* out) const;
  TREDebugRenderer* GetDebugRenderer(int32_t index) const;
  bool IsCreated() const { return (stateFlags & kCreated) != 0; }
  bool IsReleased() const { return (stateFlags & kReleased) != 0; }

  // --- Data, in this order ----------------------------------------------------
  int32_t sceneVertexCount = 0;
  int32_t scenePrimitiveCount = 0;
  uint32_t stateFlags = 0;
  TREViewport viewport = {0, 0, 0, 0, 0.0f, 1.0f};
  TRETextureFormatList textureFormats;
  TREMultiSampleFormatList multiSampleFormats;
  TREDepthBufferFormatList depthBufferFormats;
  TREDisplayModeList displayModes;
  TEList displaySurfaces;                              // not counted
  TREDisplaySurface* currentDisplaySurface = nullptr;  // not counted
  TREDisplayMode* fullScreenMode = nullptr;            // none: windowed; owned by displayModes
  int32_t fogMode = kFogOff;
  uint32_t fogColor = 0x808080;
  TREDeviceResourceList vertexBuffers{this};
  TREDeviceResourceList indexBuffers{this};
  TRETextureStage stages[kTextureStageCount];
  TREDeviceResourceList textures{this};
  TREBindingRecord binding;
  TERef renderTarget;
  TREDeviceResourceList renderTargets{this};
  uint8_t drawingEnabled = 1;
  float aspect = 1.3333334f;
  int32_t blendMode = kBlendOff;
  int32_t fillMode = kFillSolid;
  int32_t cullMode = kCullNone;
  int32_t shadeMode = kShadeSmooth;
  TERef depthBuffer;
  int32_t depthFunction = kCompareLessEqual;
  uint8_t depthEnable = 1;
  uint8_t depthWriteEnable = 1;
  uint8_t colorWriteEnable = 1;
  uint8_t alphaWriteEnable = 1;
  int32_t maxAnisotropy = 0;
  float depthBias = 0.0f;
  uint8_t alphaTestEnable = 0;
  float alphaReference = 0.7f;
  TERef positionTextureDeclaration;
  TERef positionTextureColorDeclaration;
  TERef positionColorTextureDeclaration;
  TERef dynamicVertexBuffer;
  TREVertexFormat dynamicFormat;
  int32_t dynamicPosition = 0;
  int32_t vertexShaderMajor = 0;
  int32_t vertexShaderMinor = 0;
  TREConstantShadow vertexConstants;
  TREVertexShader* vertexShader = nullptr;  // not counted
  int32_t vertexShaderChanges = 0;
  TREDeviceResourceList vertexShaders{this};
  TREDefaultVertexShaderList defaultVertexShaders;
  int32_t pixelShaderMajor = 0;
  int32_t pixelShaderMinor = 0;
  TREConstantShadow pixelConstants;
  TREPixelShader* pixelShader = nullptr;  // not counted
  int32_t pixelShaderChanges = 0;
  TREDeviceResourceList pixelShaders{this};
  TREDefaultPixelShaderList defaultPixelShaders;
  TREVertexDeclarationList defaultDeclarations;
  TREVertexDeclaration* vertexDeclaration = nullptr;  // not counted
  int32_t declarationChanges = 0;
  TREDeviceResourceList vertexDeclarations{this};
  TPlatformWindow* window = nullptr;
  TEMatrixList4x4 projectionStack;
  TEMatrixList4x4 viewStack;
  TREAlignedMatrix view;
  TREAlignedMatrix projection;
  TREAlignedMatrix viewProjection;
  TREAlignedMatrix viewProjectionTransposed;
  TREAlignedMatrix viewProjectionInverseTransposed;
  TREAlignedMatrix viewProjectionInverse;
  TREAlignedMatrix projectionInverseTransposed;
  float gamma = 1.0f;
  TERef debugRenderers[2];
  uint8_t stencilEnable = 0;
  uint8_t twoSidedStencil = 0;
  TREStencilFunction stencilFunction = {kCompareAlways, 0, 0xFF};
  TREStencilFunction backStencilFunction = {kCompareAlways, 0, 0xFF};
  TREStencilOperations stencilOperations = {kStencilKeep, kStencilKeep, kStencilKeep};
  TREStencilOperations backStencilOperations = {kStencilKeep, kStencilKeep, kStencilKeep};
  uint8_t extraColorOutput1 = 0;
  uint8_t extraColorOutput2 = 0;
  uint8_t thirdOutput = 0;
  uint8_t glowPassActive = 0;
  uint8_t glowEnabledOnce = 0;
  uint8_t fogColorStale = 1;
  uint8_t fogConstantStale = 1;
  TECallbackList releaseCallbacks;
  TECallbackList restoreCallbacks;
  int32_t depthRange[2] = {0, 0};
  uint8_t auxiliaryFlag = 0;
  // Render targets the device can draw into at once.
  int32_t simultaneousRenderTargets = 1;
  // The texture the renderer names as the device's default (its white
  // texture); kept, not bound by the device.
  TERef defaultTexture;

 private:
  HRESULT PopTransform(TEMatrixList4x4& stack, HRESULT (TREDevice::*set)(const TEMatrix4x4&));
  HRESULT FlushConstants(TREConstantShadow& shadow,
                         HRESULT (TREDevice::*set)(int32_t, const TEVector4*, int32_t));
  HRESULT WriteConstants(TREConstantShadow& shadow, int32_t first, const TEVector4* data, int32_t count);
  HRESULT SetConstantCount(TREConstantShadow& shadow, int32_t count);
  TREDXDebugRenderer* DebugRenderer(int32_t index) const;

  TREHandedOverObjects* handedOver_;
};

// Lets go of a held device object, or of an object holding device objects
// of `device` (the held object's own device when it is one): on the device's
// render thread, see TREDevice::ReleaseOnRenderThread. Without a device the
// reference is released here.
void ReleaseDeviceObject(TERef& held, TREDevice* device = nullptr);
