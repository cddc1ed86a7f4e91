// TDXDevice: the render device over the graphics device (the Direct3D 9
// programming model). It holds the graphics adapter and device, brackets
// scenes (masking floating-point exceptions around the outermost one), puts
// every cached render state on the device through the engine's value tables,
// creates, binds and draws the device objects (DXResources.h) and records
// what is bound, so that device objects can be unbound when they go; it
// compiles shader source through the extension library's compiler.
//
// TPCDXDevice (PCDXDevice.h) adds the PC lifecycle: the adapter's modes,
// device creation and format discovery, presents, loss and reset, display
// surfaces and full-screen modes, render targets and screenshots.
#pragma once
#include <cstdint>

#include "platform/Graphics/GfxTypes.h"
#include "render/Device/REDevice.h"

namespace plat::gfx {
class Adapter;
class Device;
class Blob;
class Surface;
}  // namespace plat::gfx

class TEResourceList;
class TEStrings;

class TDXDevice : public TREDevice {
  TE_CLASS_INFO(TDXDevice, TREDevice, 0x410300)

 public:
  static constexpr int32_t kStreamCount = 8;
  // The screen-quad buffer: 256 pre-transformed vertices of 24 bytes.
  static constexpr int32_t kQuadVertexCount = 256;

  TDXDevice();
  // Releases the device when created, then the adapter, then the quad
  // buffer.
  ~TDXDevice() override;

  // --- Lifecycle ---------------------------------------------------------------
  // One ramp for the three channels from the gamma value:
  // trunc(pow(i / 255, 1 / gamma) x 65535).
  void ApplyGammaRamp() override;
  // -1 unless the adapter is initialised; then it is released.
  HRESULT ReleaseAdapter() override;
  // -3 unless created; the device objects go, then the graphics device.
  HRESULT ReleaseDevice() override;
  // -3 unless created: release, reset to the windowed parameters and, on
  // success, upload the states, leave full-screen operation and restore.
  // The reset's result.
  HRESULT SetWindowedMode() override;
  // Draw count 0; -3 unless created, -4 while lost. The outermost scene
  // masks every floating-point exception.
  HRESULT BeginScene() override;
  // Nothing unless created. The outermost scene's end puts back the masks
  // saved at the render module's start, pending exceptions cleared first.
  HRESULT EndScene() override;
  HRESULT RecreateDeviceObjects() override { return RestoreDeviceObjects(); }
  int32_t GetSceneDrawCount() const override { return sceneDrawCount; }

  // --- Render states (each cached setter returns 0 at once for the cached
  // value and reaches the device only while it is created; a value outside
  // its table answers -2 and changes nothing) ---------------------------------
  void ApplyStencilEnable() override;
  void ApplyTwoSidedStencil() override;
  void ApplyStencilFunction() override;
  void ApplyBackStencilFunction() override;
  void ApplyStencilOperations() override;
  void ApplyBackStencilOperations() override;
  HRESULT SetViewport(const TREViewport& value) override;
  // Engine flags bit 0 colour, 1 depth (only with a depth buffer), 2 stencil
  // (only with a depth buffer of depth code 2 or 4); -1 when nothing is
  // left to clear.
  HRESULT Clear(int32_t flags, uint32_t colour, float depth, int32_t stencil) override;
  HRESULT SetCullMode(int32_t mode) override;
  HRESULT SetDepthFunction(int32_t function) override;
  HRESULT SetDepthEnable(uint8_t enable) override;
  HRESULT SetDepthWriteEnable(uint8_t enable) override;
  HRESULT SetFillMode(int32_t mode) override;
  HRESULT SetAlphaTestEnable(uint8_t enable) override;
  HRESULT SetAlphaReference(float reference) override;
  HRESULT SetBlendMode(int32_t mode) override;
  HRESULT SetMaxAnisotropy(int32_t level) override;
  HRESULT SetClipPlane(int32_t index, const float* plane) override;
  // At most one user clip plane is on: the last one enabled.
  HRESULT EnableClipPlane(int32_t index, uint8_t enable) override;
  HRESULT SetTextureAddressMode(int32_t stage, int32_t mode) override;
  HRESULT SetTextureBorderColor(int32_t stage, uint32_t colour) override;
  HRESULT SetTextureFilter(int32_t stage, int32_t filter) override;
  HRESULT SetTextureMipFilter(int32_t stage, int32_t filter) override;
  HRESULT SetTextureLodBias(int32_t stage, float bias) override;
  // Target 1 and 2 have their own states; any other index is target 1's
  // neighbour (the first extra target). Engine mask: alpha in bit 0, red,
  // green, blue in bits 1-3.
  void SetColorWriteMaskOfTarget(int32_t target, uint32_t mask) override;
  HRESULT SetDepthBias(float bias) override;
  // Every cached state onto the device, stopping at the first failure.
  virtual HRESULT UploadRenderStates();

  // --- Resources, bindings, drawing -----------------------------------------
  // The debug renderers' buffers, the immediate-drawing ring and the quad
  // buffer; the first failure.
  HRESULT CreateInternalObjects() override;
  HRESULT ReleaseInternalObjects() override;
  // Re-lays the packed blend groups and orders the float weights.
  HRESULT AdaptVertexFormat(TREVertexFormat* out, const TREVertexFormat& format) override;
  // -1 unless the format is laid out, its size a positive multiple of 4,
  // its blend groups in order and every element wider than a byte at a
  // multiple of 4.
  HRESULT ValidateVertexFormat(const TREVertexFormat& format) override;
  HRESULT CreateVertexBuffer(TERef& out, const TREVertexBufferRequest& request) override;
  // -3 unless created. Without a vertex shader, buffers of kinds 2 and 3 are
  // drawn through the fixed-function path.
  HRESULT SetVertexBuffer(int32_t stream, TREVertexBuffer* buffer) override;
  HRESULT CreateIndexBuffer(TERef& out, const TREIndexBufferRequest& request) override;
  HRESULT SetIndexBuffer(TREIndexBuffer* buffer) override;
  // -1 for a depth code the device does not list.
  HRESULT CreateDepthBuffer(TERef& out, const TREDepthBufferRequest& request) override;
  // -1 unless created.
  HRESULT SetDepthBuffer(TREDepthBuffer* depthBuffer) override;
  // A texture from a DDS, BMP or TGA file in memory, in device memory;
  // -1 when it cannot be read.
  HRESULT CreateTextureFromFileData(TERef& out, const void* data, int32_t size) override;
  const char* GetTextureFileExtension() const override { return ".dds"; }
  HRESULT SetTexture(int32_t stage, TRETexture* texture) override;
  // 24-bit RGB becomes 32-bit XRGB.
  HRESULT AdjustTextureFormat(int32_t* out, int32_t format) override;
  // -2 unless width and height are equal. Each face is filled with its own
  // colour, so an unfilled face shows.
  HRESULT CreateCubeTexture(TERef& out, int32_t width, int32_t height, int32_t levels, int32_t format) override;
  HRESULT CreateCubeTextureFromDesc(TERef& out, const TRETextureRequest& request) override;
  // Copies the current target's surface (or colour texture) into the
  // target's colour texture (else its surface), over the view's region of
  // the split layout; -1 when the destination has neither.
  HRESULT CopyCurrentTargetTo(TRERenderTarget* target, int32_t split, int32_t view) override;
  HRESULT CopyCurrentTargetToTexture(TRETexture* texture, int32_t split, int32_t view) override;
  // Copies the current target's render surface into its own colour texture
  // when the binding asks; -1 when there is nothing to resolve.
  HRESULT ResolveCurrentTarget() override;
  HRESULT ResolveCurrentTargetIfAny() override;
  // An equal declaration already made is handed out.
  HRESULT CreateVertexDeclaration(TERef& out, const TREVertexDeclarationDesc& description) override;
  HRESULT SetVertexDeclaration(TREVertexDeclaration* declaration) override;
  HRESULT CreateVertexShader(TERef& out, const void* code, int32_t size) override;
  HRESULT SetVertexShader(TREVertexShader* shader) override;
  HRESULT SetVertexShaderConstants(int32_t first, const TEVector4* data, int32_t count) override;
  HRESULT CreatePixelShader(TERef& out, const void* code, int32_t size) override;
  HRESULT SetPixelShader(TREPixelShader* shader) override;
  HRESULT SetPixelShaderConstants(int32_t first, const TEVector4* data, int32_t count) override;
  // Through a dynamic buffer made for the draw; 0 for an unknown type.
  HRESULT DrawUserPrimitives(int32_t type, const TREVertexList& vertices, int32_t count) override;
  // -2 for an unknown type. Counts the draw while drawing is enabled.
  HRESULT DrawPrimitives(int32_t type, int32_t start, int32_t count) override;
  HRESULT DrawIndexedPrimitives(int32_t type, int32_t first, int32_t end, int32_t startIndex,
                                int32_t count) override;
  // The "Fill" pixel program with the colour in pixel register 0.
  HRESULT FillRectangle(const TRERect& rectangle, uint32_t colour) override;
  // The graphics device's draws, in its own primitive types.
  virtual HRESULT DrawIndexedPrimitive(uint32_t type, int32_t baseVertex, uint32_t minVertex,
                                       uint32_t vertexCount, uint32_t startIndex, uint32_t count);
  virtual HRESULT DrawPrimitive(uint32_t type, uint32_t startVertex, uint32_t count);
  // New empty objects of the device's kinds into the reference.
  virtual HRESULT NewVertexBuffer(TERef& out);
  virtual HRESULT NewIndexBuffer(TERef& out);
  virtual HRESULT NewTexture(TERef& out);

  // Device objects being destroyed call these: whatever binds the object
  // gets none through the device's own setters.
  // The declaration, when current.
  virtual HRESULT UnbindVertexDeclaration(TREVertexDeclaration* declaration);
  // Every stream that holds the buffer.
  virtual HRESULT UnbindVertexBuffer(TREVertexBuffer* buffer);
  virtual HRESULT UnbindIndexBuffer(TREIndexBuffer* buffer);
  // The first stage, from 0, that holds the texture.
  virtual HRESULT UnbindTexture(TRETexture* texture);
  virtual HRESULT UnbindVertexShader(TREVertexShader* shader);
  virtual HRESULT UnbindPixelShader(TREPixelShader* shader);

  // --- Shader compilation -------------------------------------------------------
  // Compiles the source ("main", vs_2_0 or ps_2_0, row-major matrices) with
  // its #include files taken from the include list by their second names
  // (the last match, any letter case). Every compiler message, warnings
  // too, goes to the sink line by line and makes the result -1; the code
  // the compiler made stays in `code`. Without an include list the message
  // "Internal error: Invalid parameter!" and -1; a failure without messages
  // "Unknown compilation or system error!" and the compiler's result.
  virtual HRESULT CompileShader(const char* source, TEResourceList* includes, plat::gfx::Blob** code,
                                uint8_t vertex, TEStrings* sink);
  HRESULT CompileShaderCode(const char* source, TEResourceList* includes, const TEStrings* defines, uint8_t vertex,
                            std::string* code, TEStrings* sink) override;
  // A second compiler: none on this device.
  virtual HRESULT CompileShaderAlternate(const char*, TEResourceList*, plat::gfx::Blob**, uint8_t, TEStrings*) {
    return kDeviceFailed;
  }
  // Compile, then create the shader from the code; the creation's result.
  HRESULT CompileVertexShader(TERef& out, const char* source, TEResourceList* includes, TEStrings* sink) override;
  HRESULT CompilePixelShader(TERef& out, const char* source, TEResourceList* includes, TEStrings* sink) override;
  // Through the second compiler: -1 here, the reference emptied.
  HRESULT CompileVertexShaderAlternate(TERef& out, const char* source, TEResourceList* includes,
                                       TEStrings* sink) override;
  HRESULT CompilePixelShaderAlternate(TERef& out, const char* source, TEResourceList* includes,
                                      TEStrings* sink) override;
  // "Vertex Shader Version: M.m" and "Pixel Shader Version: M.m"; 0.
  HRESULT ReportShaderVersions(TEStrings* sink) override;

  // --- Data ----------------------------------------------------------------------
  int32_t sceneDrawCount = 0;
  TREVertexBuffer* boundVertexBuffers[kStreamCount] = {};  // not counted
  TREIndexBuffer* boundIndexBuffer = nullptr;              // not counted
  plat::gfx::Adapter* direct3D = nullptr;                  // held while the adapter is initialised
  plat::gfx::Device* direct3DDevice = nullptr;             // held while the device is created
  int32_t sceneDepth = 0;
  plat::gfx::Caps caps;
  plat::gfx::PresentParameters windowedParameters;
  plat::gfx::PresentParameters fullScreenParameters;
  TREVertexFormat quadFormat;  // kind 3
  TERef quadBuffer;
  int32_t quadPosition = 0;  // in vertices

 protected:
  // Four vertices of the quad format through the quad buffer, as a strip of
  // two triangles: appended at the write position, from 0 with the buffer
  // discarded when they no longer fit.
  HRESULT DrawQuad(const void* vertices);
  // The stencil and blend tables and the states the Direct3D 9 PC form adds
  // call this: a state onto the device when it exists.
  HRESULT RenderState(uint32_t state, uint32_t value);
  HRESULT SamplerState(int32_t stage, uint32_t type, uint32_t value);
  // A texture of the request's size, levels and format made with the usage
  // and in the pool, listed on the device.
  HRESULT CreateTextureObject(TERef& out, const TRETextureRequest& request, uint32_t usage, uint32_t pool);

 private:
  HRESULT ApplyBlendMode(int32_t mode);
  HRESULT ApplyStage(int32_t stage);
  HRESULT CreateCube(TERef& out, int32_t width, int32_t height, int32_t levels, int32_t format);
  HRESULT CopyCurrentTarget(plat::gfx::Surface* destination, int32_t width, int32_t height, int32_t split,
                            int32_t view);
  HRESULT CompileAndCreate(TERef& out, const char* source, TEResourceList* includes, TEStrings* sink,
                           uint8_t vertex, bool alternate);
};

// The device as a TDXDevice; null for none or another kind.
TDXDevice* AsDXDevice(TREDevice* device);
