// The device an object of the terrain side draws with.
//
// Main thread only.
#pragma once
#include "base/Object/EObject.h"

class TREDevice;

// The device objects of one terrain-side object.
class TKZTerrainDeviceObjects {
 public:
  HRESULT CreateDeviceObjects(TREDevice* device) {
    device_ = device;
    return 0;
  }
  void ReleaseDeviceObjects() { device_ = nullptr; }
  bool HasDevice() const { return device_ != nullptr; }
  TREDevice* GetDevice() const { return device_; }

 private:
  TREDevice* device_ = nullptr;
};
