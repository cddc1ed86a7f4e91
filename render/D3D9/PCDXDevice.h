// TPCDXDevice: the device the PC display shell creates by class id. It
// renders on adapter 0 with a tiny windowed device that is never shown:
// frames are drawn into the off-screen "Back buffer" target and stretched at
// present onto a display surface's swap chain (windowed) or the device's own
// back buffer (after a reset to a full-screen mode). An event query keeps the
// processor at most one frame ahead of the graphics device. Loss releases
// the device objects; the reset that follows uploads the cached states and
// restores them.
#pragma once
#include <cstdint>

#include "render/D3D9/DXDevice.h"

namespace plat::gfx {
class Query;
}

class TPCDXDevice : public TDXDevice {
  // Registered on the render device, as the shell creates it.
  TE_CLASS_INFO_WITH_BASE_ID(TPCDXDevice, TDXDevice, 0x411301, TREDevice::kClassId)

 public:
  // Longest wait for the previous frame at present.
  static constexpr uint64_t kPresentWaitMicroseconds = 1000000;

  TPCDXDevice() = default;
  ~TPCDXDevice() override;

  // --- Lifecycle ---------------------------------------------------------------
  // -1 when the adapter is already initialised. Lists the desktop (width and
  // height 0) first, then the adapter's 32-bit, 16-bit and 15-bit modes as
  // it reports them.
  HRESULT InitializeAdapter() override;
  // Keeps the window as focus window; -1 when already created. A windowed
  // 64 x 64 device, the states uploaded, the texture, depth and multisample
  // formats discovered, the default and internal objects made, the event
  // query and the shader versions taken.
  HRESULT CreateDevice(TPlatformWindow* window) override;
  // -1 when already released (lost). Everything in device memory goes,
  // display surfaces keep their parameters but lose their swap chains.
  HRESULT ReleaseDeviceObjects() override;
  // -1 unless released. The restore callbacks, default objects, swap chains
  // (windowed only), internal objects, event query and back-buffer target
  // come back; the last swap chain's result.
  HRESULT RestoreDeviceObjects() override;
  // -1 before CreateDevice or for a mode the adapter does not list; else a
  // reset to the mode, whose result is answered.
  HRESULT SetFullScreenMode(TREDisplayMode* mode, TPlatformWindow* window) override;
  // -1 before CreateDevice or when no listed mode fits the request; a
  // width of 0 asks for the window's client size.
  HRESULT CreateDisplaySurface(TERef& out, const TREDisplaySurfaceRequest& request) override;
  // -1 in full-screen operation; else the surface is presented to and gives
  // the aspect ratio.
  HRESULT SetDisplaySurface(TREDisplaySurface* surface) override;
  HRESULT BeginScene() override { return TDXDevice::BeginScene(); }
  // -4 while lost. Waits for the previous frame (at most a second), then
  // stretches the back-buffer target onto the visible back buffer and shows
  // it.
  HRESULT Present() override;
  // -3 unless created; the graphics device's answer. A lost device releases
  // its objects once; a device due for a reset is reset and restored.
  HRESULT TestDeviceLost() override;
  TRERenderTarget* GetBackBufferTarget() const override { return backBufferTarget.As<TRERenderTarget>(); }
  // "<base> NNNN.bmp" with the first free number, of the last presented
  // frame at the desktop's size.
  HRESULT SaveScreenshot(const char* base) override;
  // Takes effect at the next reset or display surface.
  void SetVSync(uint8_t on) override { vsync = on; }
  uint8_t GetVSync() const { return vsync; }
  // Frames the graphics device showed (successful presents) since creation.
  int64_t GetPresentedFrames() const { return presentedFrames; }

  // --- States -----------------------------------------------------------------
  HRESULT SetFogMode(int32_t mode) override;
  HRESULT SetFogColor(uint32_t colour) override;
  HRESULT SetViewTransform(const TEMatrix4x4& matrix) override;
  HRESULT SetProjectionTransform(const TEMatrix4x4& matrix) override;
  HRESULT SetShadeMode(int32_t mode) override;
  void ApplyColorWriteMask() override;
  HRESULT UploadRenderStates() override;

  // --- Resources and targets -----------------------------------------------------
  // -2 for a format the device did not list (0 is accepted).
  HRESULT CreateTexture(TERef& out, const TRETextureRequest& request) override;
  // An existing target with the request's key is handed out.
  HRESULT CreateRenderTarget(TERef& out, const TRERenderTargetRequest& request) override;
  HRESULT BeginRenderTarget(TRERenderTarget* target, const TREBindingRecord& binding) override;
  // -1 without a stage-0 texture.
  HRESULT DrawScreenQuad(const TRERectF& source, const TRERectF& target, float depth) override;
  HRESULT SetRenderTargetMask(uint32_t bits) override;
  HRESULT CopyRenderTarget(TRETexture* colour, TRETexture* depth, int32_t sourceOffset, int32_t height,
                           int32_t destinationOffset) override;
  // The render surface (or texture's top level) becomes colour output 0.
  virtual HRESULT SetColorTarget(TRERenderSurface* surface);

  // --- Data ----------------------------------------------------------------------
  TPlatformWindow* focusWindow = nullptr;
  plat::gfx::Query* eventQuery = nullptr;  // held; none when the driver refuses them
  uint8_t queryPending = 0;
  TERef backBufferTarget;
  uint8_t vsync = 1;
  int64_t presentedFrames = 0;

 private:
  uint32_t PresentInterval() const;
  void CreateEventQuery();
  void ReleaseEventQuery();
  // The back-buffer target of the current display size in A8R8G8B8.
  void EnsureBackBufferTarget();
  void DiscoverFormats();
  HRESULT BindOutput(int32_t index, TEObject* output);
};
