#include "render/Device/REDevice.h"

#include "platform/CallLog.h"

HRESULT TREDevice::CreateSwapChain(TERef& out, const TRESwapChainDesc& desc) {
  TRESwapChain* chain = new TRESwapChain;
  chain->desc = desc;
  if (chain->desc.width <= 0) chain->desc.width = 1024;
  if (chain->desc.height <= 0) chain->desc.height = 768;
  out = chain;
  chain->Release();
  return 0;
}

HRESULT TREDevice::SetSwapChain(TEObject* swapChain) {
  swapChain_ = swapChain;
  return 0;
}

HRESULT TREDevice::Clear(int32_t, uint32_t, float, int32_t) { return 0; }

HRESULT TPCDXDevice::CreateDevice(TPlatformWindow*) {
  plat::CallLogAdd("CreateDevice");
  return 0;
}

HRESULT TPCDXDevice::InitializeForWindow(TPlatformWindow*) {
  plat::CallLogAdd("InitializeDeviceForWindow");
  return 0;
}
