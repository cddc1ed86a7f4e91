// The graphics adapter and device the render engine is written against (the
// Direct3D 9 programming model), headless: a configurable adapter, and a
// device whose resources live in memory, whose states and bindings are
// recorded, whose draws are validated and traced, and which can be made lost
// on demand. Device-memory (default pool) objects are counted as the real
// interface counts them, so a reset is refused while any is held.
//
// The device is one core (state tables, resources, validation); what carries
// out a draw, a clear, a copy or a present sits behind a small internal
// interface (GfxExecutor.h). Main thread only, like the interface it stands
// in for.
#pragma once
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/Graphics/GfxObjects.h"

namespace plat::gfx {

class Executor;

// --- Adapter configuration -------------------------------------------------

struct MultiSampleSupport {
  uint32_t type = 0;  // sample count
  bool windowed = true;
};

// What carries out a device's draws, clears, copies and presents.
enum ExecutorKind : uint32_t {
  kExecutorRecording = 0,  // in memory, draws recorded only
  kExecutorGl = 1,         // OpenGL into the device's real window; recording when GL is not there
};

// What the adapter offers; taken when the adapter is created.
struct AdapterConfig {
  // False: CreateAdapter answers null.
  bool available = true;
  // The desktop mode; width 0 takes the window layer's desktop size at 60 Hz
  // in X8R8G8B8.
  DisplayMode desktop;
  // The display modes, any display formats; empty takes the window layer's
  // screen modes (its formats 4 and 5 as X8R8G8B8, 1 as R5G6B5, 2 and 6 as
  // the 15-bit formats).
  std::vector<DisplayMode> modes;
  std::vector<uint32_t> textureFormats = {
      kFormatR5G6B5, kFormatX1R5G5B5, kFormatA1R5G5B5, kFormatA4R4G4B4, kFormatX8R8G8B8, kFormatA8R8G8B8,
      kFormatA8,     kFormatL8,       kFormatDXT1,     kFormatDXT2,     kFormatDXT3,     kFormatDXT4,
      kFormatDXT5,   kFormatR16F,     kFormatG16R16F,  kFormatR32F};
  std::vector<uint32_t> renderTargetFormats = {kFormatA8R8G8B8, kFormatX8R8G8B8, kFormatR5G6B5,
                                               kFormatR16F,     kFormatG16R16F,  kFormatR32F};
  // As the graphics cards of the game's time: no 32-bit depth, so that the
  // game's first choice is a depth buffer with a stencil.
  std::vector<uint32_t> depthFormats = {kFormatD24S8, kFormatD24X8, kFormatD16, kFormatD16Lockable};
  std::vector<MultiSampleSupport> multiSample = {{2, true}, {2, false}, {4, true}, {4, false}};
  // Shader model of both shader kinds: 2.0, or 3.0.
  uint32_t shaderMajor = 3;
  uint32_t shaderMinor = 0;
  // False: event queries are refused (kNotAvailable).
  bool eventQueries = true;
  // How long an event query stays unanswered after it is issued.
  uint64_t queryLatencyMicroseconds = 0;
  // The clock in microseconds; null reads the platform's performance counter
  // (which tests may fake).
  uint64_t (*clock)() = nullptr;
  // Non-zero: CreateDevice fails with this result.
  int32_t createDeviceResult = 0;
  uint32_t maxTextureSize = 4096;
  uint32_t executor = kExecutorRecording;
};

void SetAdapterConfig(const AdapterConfig& config);
AdapterConfig GetAdapterConfig();
void ResetAdapterConfig();

// --- Adapter -----------------------------------------------------------------

class Adapter : public Object {
 public:
  uint32_t GetAdapterCount() const { return 1; }
  int32_t GetAdapterDisplayMode(uint32_t adapter, DisplayMode* mode) const;
  // The 15-bit formats X1R5G5B5 and A1R5G5B5 share one list.
  uint32_t GetAdapterModeCount(uint32_t adapter, uint32_t format) const;
  int32_t EnumAdapterModes(uint32_t adapter, uint32_t format, uint32_t index, DisplayMode* mode) const;
  // kOk when a resource of the type, usage and format can be made while the
  // display runs in adapterFormat, else kNotAvailable.
  int32_t CheckDeviceFormat(uint32_t adapter, uint32_t deviceType, uint32_t adapterFormat, uint32_t usage,
                            uint32_t resourceType, uint32_t format) const;
  int32_t CheckDeviceMultiSampleType(uint32_t adapter, uint32_t deviceType, uint32_t surfaceFormat,
                                     uint32_t windowed, uint32_t type, uint32_t* qualityLevels) const;
  int32_t GetDeviceCaps(uint32_t adapter, uint32_t deviceType, Caps* caps) const;
  // The parameters are completed as the device takes them (a windowed back
  // buffer of width 0 gets the window's client size, an unknown format the
  // desktop's).
  int32_t CreateDevice(uint32_t adapter, uint32_t deviceType, WindowHandle focusWindow, uint32_t flags,
                       PresentParameters* parameters, Device** out);

  const AdapterConfig& Config() const { return config_; }
  bool IsDisplayFormat(uint32_t format) const;
  bool IsTextureFormat(uint32_t format) const;
  bool IsRenderTargetFormat(uint32_t format) const;
  bool IsDepthFormat(uint32_t format) const;
  bool IsMultiSampleSupported(uint32_t type, bool windowed) const;
  bool HasMode(uint32_t width, uint32_t height, uint32_t format, uint32_t refreshRate) const;
  // Microseconds from the configured clock.
  uint64_t Now() const;
  std::string Describe() const override;

 private:
  friend Adapter* CreateAdapter(uint32_t sdkVersion);
  explicit Adapter(const AdapterConfig& config);
  void OnLastRelease() override;
  const std::vector<DisplayMode>& ModeList(uint32_t format) const;
  friend struct ObjectAccess;

  AdapterConfig config_;
  std::vector<Object*> devices_;
  std::vector<DisplayMode> modes32_;
  std::vector<DisplayMode> modes16_;
  std::vector<DisplayMode> modes15_;
  uint32_t nextDeviceId_ = 1;
};

// Null when the version is not kSdkVersion or the adapter is configured away.
Adapter* CreateAdapter(uint32_t sdkVersion);

// --- Draw records ---------------------------------------------------------------

// What one accepted draw ran with. Objects appear by their creation numbers
// (0: none), so a trace of records compares across runs.
struct DrawRecord {
  uint64_t sequence = 0;
  uint32_t primitiveType = 0;
  uint32_t primitiveCount = 0;
  bool indexed = false;
  int32_t baseVertex = 0;
  uint32_t startVertex = 0;  // the first vertex, or the minimum vertex of an indexed draw
  uint32_t vertexCount = 0;
  uint32_t startIndex = 0;
  uint32_t vertexShader = 0;
  uint32_t pixelShader = 0;
  uint32_t declaration = 0;
  uint32_t fvf = 0;
  uint32_t streamBuffer = 0;  // stream 0
  uint32_t streamOffset = 0;
  uint32_t streamStride = 0;
  uint32_t indexBuffer = 0;
  uint32_t textures[kSamplerCount] = {};
  uint32_t renderTargets[kRenderTargetCount] = {};
  uint32_t depthStencil = 0;
  Viewport viewport;
  // Blend: enable, source, destination, operation, then the separate alpha
  // blend's enable, source, destination and operation.
  uint32_t blend[8] = {};
  // Depth: enable, write, function.
  uint32_t depth[3] = {};
  uint32_t cullMode = 0;
  uint32_t colorWrite[kRenderTargetCount] = {};
  // Stencil: enable, function, reference, mask, write mask, fail, depth fail,
  // pass, two-sided, then the back faces' function, fail, depth fail, pass.
  uint32_t stencil[13] = {};

  // One line, fields named, for golden traces.
  std::string ToString() const;
};

// --- Device -----------------------------------------------------------------------

struct StreamBinding {
  VertexBuffer* buffer = nullptr;
  uint32_t offset = 0;
  uint32_t stride = 0;
};

class Device : public Object {
 public:
  // --- Lifecycle --------------------------------------------------------------
  // kOk, kDeviceLost while lost and no reset is allowed yet, kDeviceNotReset
  // when a reset is due.
  int32_t TestCooperativeLevel() const;
  // Refused while lost (kDeviceLost) and while any device-memory object is
  // held by a caller (kInvalidCall); a refused reset leaves the device
  // waiting for one. A reset puts every state to its default, drops every
  // binding and remakes the device's swap chain and depth surface.
  int32_t Reset(PresentParameters* parameters);
  int32_t BeginScene();
  int32_t EndScene();
  int32_t Present(const Rect* source, const Rect* destination, WindowHandle windowOverride, const void* region);
  int32_t GetDeviceCaps(Caps* caps) const;
  int32_t GetSwapChain(uint32_t index, SwapChain** out);
  uint32_t GetNumberOfSwapChains() const { return 1; }
  int32_t CreateAdditionalSwapChain(PresentParameters* parameters, SwapChain** out);
  int32_t GetBackBuffer(uint32_t swapChain, uint32_t index, uint32_t type, Surface** out);
  // The screen: the frame any of the device's swap chains presented last
  // (a windowed game presents through its additional chains).
  int32_t GetFrontBufferData(uint32_t swapChain, Surface* destination);
  void SetGammaRamp(uint32_t swapChain, uint32_t flags, const GammaRamp* ramp);
  void GetGammaRamp(uint32_t swapChain, GammaRamp* ramp) const;

  // --- Resources ----------------------------------------------------------------
  int32_t CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, uint32_t pool, VertexBuffer** out);
  int32_t CreateIndexBuffer(uint32_t length, uint32_t usage, uint32_t format, uint32_t pool, IndexBuffer** out);
  // levels 0 makes the whole chain.
  int32_t CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, uint32_t format,
                        uint32_t pool, Texture** out);
  int32_t CreateCubeTexture(uint32_t edge, uint32_t levels, uint32_t usage, uint32_t format, uint32_t pool,
                            CubeTexture** out);
  int32_t CreateRenderTarget(uint32_t width, uint32_t height, uint32_t format, uint32_t multiSample,
                             uint32_t quality, uint32_t lockable, Surface** out);
  int32_t CreateDepthStencilSurface(uint32_t width, uint32_t height, uint32_t format, uint32_t multiSample,
                                    uint32_t quality, uint32_t discard, Surface** out);
  // `count` elements, the end element among them (the last one read).
  int32_t CreateVertexDeclaration(const VertexElement* elements, uint32_t count, VertexDeclaration** out);
  // Byte code as CheckShaderCode takes it, of a version the adapter supports.
  int32_t CreateVertexShader(const void* code, uint32_t size, VertexShader** out);
  int32_t CreatePixelShader(const void* code, uint32_t size, PixelShader** out);
  // With a null out only asks whether the type is supported.
  int32_t CreateQuery(uint32_t type, Query** out);

  // --- Bindings -------------------------------------------------------------------
  // Target 0 cannot be unbound; binding it sets the viewport to the whole
  // surface.
  int32_t SetRenderTarget(uint32_t index, Surface* surface);
  int32_t GetRenderTarget(uint32_t index, Surface** out);
  int32_t SetDepthStencilSurface(Surface* surface);
  int32_t GetDepthStencilSurface(Surface** out);
  int32_t SetTexture(uint32_t sampler, BaseTexture* texture);
  int32_t SetStreamSource(uint32_t stream, VertexBuffer* buffer, uint32_t offset, uint32_t stride);
  int32_t SetIndices(IndexBuffer* buffer);
  // A declaration replaces the FVF code and the other way round.
  int32_t SetVertexDeclaration(VertexDeclaration* declaration);
  int32_t SetFVF(uint32_t fvf);
  int32_t SetVertexShader(VertexShader* shader);
  int32_t SetPixelShader(PixelShader* shader);
  int32_t SetVertexShaderConstantF(uint32_t start, const float* data, uint32_t count);
  int32_t GetVertexShaderConstantF(uint32_t start, float* data, uint32_t count) const;
  int32_t SetPixelShaderConstantF(uint32_t start, const float* data, uint32_t count);
  int32_t GetPixelShaderConstantF(uint32_t start, float* data, uint32_t count) const;

  // --- States -----------------------------------------------------------------------
  int32_t SetRenderState(uint32_t state, uint32_t value);
  int32_t GetRenderState(uint32_t state, uint32_t* value) const;
  int32_t SetSamplerState(uint32_t sampler, uint32_t type, uint32_t value);
  int32_t GetSamplerState(uint32_t sampler, uint32_t type, uint32_t* value) const;
  int32_t SetTextureStageState(uint32_t stage, uint32_t type, uint32_t value);
  int32_t GetTextureStageState(uint32_t stage, uint32_t type, uint32_t* value) const;
  int32_t SetTransform(uint32_t type, const Matrix* matrix);
  int32_t GetTransform(uint32_t type, Matrix* matrix) const;
  int32_t SetClipPlane(uint32_t index, const float* plane);
  int32_t GetClipPlane(uint32_t index, float* plane) const;
  // Refused when it reaches outside render target 0.
  int32_t SetViewport(const Viewport* viewport);
  int32_t GetViewport(Viewport* viewport) const;
  // The rectangle draws and clears keep to while the scissor test state is
  // on; binding render target 0 sets it to the whole surface. Not checked
  // against the target (pixels outside it are not there to keep).
  int32_t SetScissorRect(const Rect* rect);
  int32_t GetScissorRect(Rect* rect) const;
  // Lights by any index; enabling one never set makes it the default light
  // (white, directional along +z). Refused: an unknown type, a negative or
  // not finite range; asking after a light never set.
  int32_t SetLight(uint32_t index, const Light* light);
  int32_t GetLight(uint32_t index, Light* light) const;
  int32_t LightEnable(uint32_t index, int32_t enable);
  int32_t GetLightEnable(uint32_t index, int32_t* enable) const;
  int32_t SetMaterial(const Material* material);
  int32_t GetMaterial(Material* material) const;

  // --- Drawing ------------------------------------------------------------------------
  // Refused (kInvalidCall) outside a scene, without a declaration or FVF code,
  // without stream 0 or a stream the declaration reads, with a vertex or index
  // range outside the bound buffers, an index outside the stated vertex range,
  // or a bound buffer locked. While lost a draw does nothing and answers kOk.
  int32_t DrawPrimitive(uint32_t type, uint32_t startVertex, uint32_t primitiveCount);
  int32_t DrawIndexedPrimitive(uint32_t type, int32_t baseVertex, uint32_t minVertex, uint32_t vertexCount,
                               uint32_t startIndex, uint32_t primitiveCount);
  // Clears the viewport (cut to the rects when given).
  int32_t Clear(uint32_t count, const Rect* rects, uint32_t flags, uint32_t color, float z, uint32_t stencil);
  // Same-format uncompressed surfaces (or between A8R8G8B8 and X8R8G8B8, the
  // alpha made opaque) into a render target, point or linear.
  int32_t StretchRect(Surface* source, const Rect* sourceRect, Surface* destination, const Rect* destinationRect,
                      uint32_t filter);

  // --- Stand-in inspection and test hooks -------------------------------------------
  // Makes the device lost; TestCooperativeLevel answers kDeviceLost until
  // AllowReset, then kDeviceNotReset until a reset succeeds.
  void LoseDevice();
  void AllowReset();
  bool IsLost() const { return state_ != State::kOperational; }
  bool InScene() const { return inScene_; }
  // Device-memory objects callers hold (the device's own swap chain and depth
  // surface count only for references beyond the device's).
  int32_t LiveDeviceMemoryObjects() const;
  // Objects of this device callers hold.
  int32_t LiveObjects() const;
  Adapter* GetAdapter() const { return adapter_; }
  const PresentParameters& Parameters() const { return parameters_; }
  WindowHandle FocusWindow() const { return focusWindow_; }
  uint64_t Now() const;

  Surface* RenderTargetAt(uint32_t index) const { return index < kRenderTargetCount ? targets_[index] : nullptr; }
  Surface* DepthStencil() const { return depthStencil_; }
  // By device sampler number (the vertex samplers' too).
  BaseTexture* TextureAt(uint32_t sampler) const {
    uint32_t slot;
    return SamplerSlot(sampler, &slot) ? textures_[slot] : nullptr;
  }
  const StreamBinding& StreamAt(uint32_t stream) const { return streams_[stream < kStreamCount ? stream : 0]; }
  IndexBuffer* Indices() const { return indices_; }
  VertexDeclaration* Declaration() const { return declaration_; }
  uint32_t Fvf() const { return fvf_; }
  VertexShader* BoundVertexShader() const { return vertexShader_; }
  PixelShader* BoundPixelShader() const { return pixelShader_; }
  const float* VertexConstants() const { return vertexConstants_[0]; }
  const float* PixelConstants() const { return pixelConstants_[0]; }
  uint32_t RenderStateAt(uint32_t state) const { return state < kRenderStateCount ? renderStates_[state] : 0; }
  const Rect& ScissorRect() const { return scissor_; }
  // The lights fixed function lights with: the first kMaxActiveLights
  // enabled, by index.
  std::vector<Light> ActiveLights() const;
  const Material& CurrentMaterial() const { return material_; }
  const GammaRamp& Gamma() const { return gamma_; }
  SwapChain* ImplicitSwapChain() const { return swapChain_; }
  int64_t SceneCount() const { return scenes_; }
  // The executor in use: "recording" or "gl".
  const char* ExecutorName() const;
  // A resource's memory is about to be read or written directly (see
  // Executor::Touch).
  void TouchMemory(Object* resource);

  // Every call, oldest first, as "Name(arguments)"; objects by "#number". The
  // log keeps the newest entries up to its limit; the counts cover all.
  std::vector<std::string> CallLog() const { return {calls_.begin(), calls_.end()}; }
  // Calls of that name since the log was cleared.
  int64_t CallCount(const std::string& name) const;
  // Index of the first entry equal to `entry` at or after `from`; -1 if none.
  int32_t FindCall(const std::string& entry, int32_t from = 0) const;
  void ClearCallLog();
  void SetCallLogLimit(size_t entries);
  void SetCallLogEnabled(bool enabled) { logCalls_ = enabled; }
  // Accepted draws, oldest first (the newest up to the same limit).
  const std::deque<DrawRecord>& DrawRecords() const { return draws_; }
  int64_t DrawCount() const { return drawCount_; }
  void ClearDrawRecords() { draws_.clear(); }

  std::string Describe() const override;

 private:
  friend class Adapter;
  friend class Resource;
  friend class Buffer;
  friend class Surface;
  friend class SwapChain;
  friend class Query;
  friend struct ObjectAccess;

  enum class State : uint8_t { kOperational, kLost, kNeedsReset };

  Device(Adapter* adapter, WindowHandle focusWindow, uint32_t flags, const PresentParameters& parameters,
         uint32_t id);
  ~Device() override;
  void OnLastRelease() override;

  // Fills in a windowed back buffer's size and format; false when the
  // parameters cannot be met.
  static bool CompleteParameters(const Adapter& adapter, WindowHandle focusWindow, PresentParameters* parameters);
  void ResetStates();
  void DropBindings();
  int32_t MakeOwnSurfaces();
  void DropOwnSurfaces();
  // Full-screen parameters change the screen's mode on a real window (the
  // desktop back end), windowed ones bring the desktop's back.
  void ApplyDisplayMode();
  // Where a sampler number's texture and states lie: 0-15, then the vertex
  // samplers where the adapter offers shader model 3; false for others.
  bool SamplerSlot(uint32_t sampler, uint32_t* slot) const;
  void Register(Object* object);
  void Unregister(Object* object);
  uint32_t NextId() { return nextId_++; }
  int32_t DrawChecks(uint32_t type, uint32_t primitiveCount, int64_t firstVertex, int64_t vertexCount) const;
  void RecordDraw(DrawRecord& record);
  int32_t PresentChain(SwapChain* chain);
  void Log(const char* name, const std::string& arguments);
  template <class T>
  void Rebind(T*& slot, T* object);

  Adapter* adapter_;
  WindowHandle focusWindow_;
  uint32_t createFlags_;
  PresentParameters parameters_;
  State state_ = State::kOperational;
  bool resetAllowed_ = false;
  bool inScene_ = false;
  bool released_ = false;
  WindowHandle fullScreenWindow_ = nullptr;  // the real window put in full-screen operation
  std::unique_ptr<Executor> executor_;
  std::vector<Object*> objects_;  // made by this device, in creation order
  uint32_t nextId_ = 1;

  SwapChain* swapChain_ = nullptr;     // held
  Surface* autoDepthStencil_ = nullptr;  // held
  Surface* targets_[kRenderTargetCount] = {};
  Surface* depthStencil_ = nullptr;
  BaseTexture* textures_[kSamplerCount + kVertexSamplerCount] = {};
  StreamBinding streams_[kStreamCount];
  IndexBuffer* indices_ = nullptr;
  VertexDeclaration* declaration_ = nullptr;
  uint32_t fvf_ = 0;
  VertexShader* vertexShader_ = nullptr;
  PixelShader* pixelShader_ = nullptr;
  float vertexConstants_[kVertexConstantCount][4];
  float pixelConstants_[kPixelConstantCount][4];
  uint32_t renderStates_[kRenderStateCount];
  uint32_t samplerStates_[kSamplerCount + kVertexSamplerCount][kSamplerStateCount];
  uint32_t stageStates_[kTextureStageCount][kTextureStageStateCount];
  std::unordered_map<uint32_t, Matrix> transforms_;
  float clipPlanes_[kClipPlaneCount][4];
  Viewport viewport_;
  Rect scissor_;
  struct LightSlot {
    Light light;
    bool enabled = false;
  };
  std::map<uint32_t, LightSlot> lights_;
  Material material_;
  GammaRamp gamma_;
  int64_t scenes_ = 0;
  FrontBuffer screen_;  // the last presented frame of any chain

  bool logCalls_ = true;
  size_t logLimit_ = 65536;
  std::deque<std::string> calls_;
  std::unordered_map<std::string, int64_t> callCounts_;
  std::deque<DrawRecord> draws_;
  int64_t drawCount_ = 0;
};

}  // namespace plat::gfx
