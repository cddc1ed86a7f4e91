// The scene's pool of motion-trail objects: a number of objects made for the
// core, updated and drawn each frame while active. The trails' flight comes
// with the movement grid's motion objects.
//
// Main thread only.
#pragma once
#include <cstdint>

#include "base/Object/EObject.h"

class TKZMotionManager : public TEObject {
  TE_CLASS_INFO(TKZMotionManager, TEObject, 0x40000A1)

 public:
  // Makes the pool of `count` objects (none for 0 or less).
  void Initialize(TEObject* core, int32_t count);
  // Empties the pool.
  void Clear() { poolSize_ = 0; }
  virtual void Update(int64_t currentTime, int64_t elapsed);
  void Render() { ++renders_; }

  int32_t GetPoolSize() const { return poolSize_; }
  int32_t GetRenderCount() const { return renders_; }
  uint8_t active = 0;

 private:
  TEObject* core_ = nullptr;
  int32_t poolSize_ = 0;
  int32_t renders_ = 0;
  int64_t lastUpdate_ = 0;
};
