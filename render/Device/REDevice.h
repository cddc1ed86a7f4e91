// TREDevice: the render device, the one object through which drawing reaches
// the graphics hardware. The base answers "not supported" where only hardware
// can act. TPCDXDevice is the device the PC shell creates by class id; until
// a graphics back end exists it is headless: every operation succeeds and
// nothing is drawn.
#pragma once
#include <cstdint>

#include "base/Object/EObject.h"

struct TPlatformWindow;

// Device result codes.
constexpr int32_t kDeviceFailed = -1;
constexpr int32_t kDeviceNotSupported = -2;
constexpr int32_t kDeviceNotCreated = -3;
constexpr int32_t kDeviceLost = -4;

// What a swap chain is created from.
struct TRESwapChainDesc {
  int32_t width = 0;   // 0: the window's
  int32_t height = 0;
  int32_t pixelFormat = 5;
  int32_t refresh = -1;
  TPlatformWindow* window = nullptr;
  int32_t value1 = 1;
  int32_t value2 = 1;
  uint8_t vsync = 0;
};

// A swap chain: the window's render target.
class TRESwapChain : public TEObject {
  TE_CLASS_INFO(TRESwapChain, TEObject, 0x410020)

 public:
  TRESwapChainDesc desc;
};

class TREDevice : public TEObject {
  TE_CLASS_INFO(TREDevice, TEObject, 0x41000f)

 public:
  static constexpr int32_t kClearAll = 7;

  virtual HRESULT CreateDevice(TPlatformWindow*) { return kDeviceNotSupported; }
  virtual HRESULT InitializeForWindow(TPlatformWindow*) { return kDeviceNotSupported; }
  virtual HRESULT ReleaseResources() { return 0; }
  // Non-zero while the device is lost.
  virtual int32_t TestDeviceLost() { return 0; }
  virtual HRESULT CreateSwapChain(TERef& out, const TRESwapChainDesc& desc);
  virtual HRESULT SetSwapChain(TEObject* swapChain);
  virtual HRESULT BeginScene() { return kDeviceNotSupported; }
  virtual HRESULT EndScene() { return kDeviceNotSupported; }
  virtual HRESULT Present() { return kDeviceNotSupported; }
  virtual HRESULT Clear(int32_t flags, uint32_t colour, float depth, int32_t stencil);
  virtual HRESULT Flush() { return 0; }
  // Width over height of the current target.
  virtual float GetAspect() const { return aspect_; }
  // Pixel format of the current display mode, -1 without one.
  virtual int32_t GetDisplayModeFormat() const { return -1; }

  TEObject* GetSwapChain() const { return swapChain_.Get(); }
  void SetAspect(float aspect) { aspect_ = aspect; }

 protected:
  TERef swapChain_;
  float aspect_ = 4.0f / 3.0f;
};

class TPCDXDevice : public TREDevice {
  TE_CLASS_INFO(TPCDXDevice, TREDevice, 0x411301)

 public:
  HRESULT CreateDevice(TPlatformWindow* window) override;
  HRESULT InitializeForWindow(TPlatformWindow* window) override;
  HRESULT BeginScene() override { return 0; }
  HRESULT EndScene() override { return 0; }
  HRESULT Present() override { return 0; }
  int32_t GetDisplayModeFormat() const override { return 22; }
  void SetVSync(bool on) { vsync_ = on; }
  bool GetVSync() const { return vsync_; }

 private:
  bool vsync_ = false;
};
