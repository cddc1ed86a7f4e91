// Camera shakes: up to five sinusoidal displacements of the shown camera
// position at once, each with a random frequency and amplitude from its
// request's ranges and a random wobble around the requested direction. A
// shake holds its amplitude for its duration and then lets it decay by its
// relaxation per second; the camera manager adds the summed offset to the
// output camera's position each frame.
//
// Main thread only. The random values come from the calling thread's own
// generator, so shakes never advance the simulation's.
#pragma once
#include <cstdint>

#include "base/Math/EMath.h"
#include "base/Object/EObject.h"

struct TCameraShakeRequest;

class TCameraShakeManager : public TEObject {
  TE_CLASS_INFO(TCameraShakeManager, TEObject, 0x4600ca)

 public:
  static constexpr int32_t kSlotCount = 5;
  // A frame step longer than this counts as no step.
  static constexpr uint32_t kLongestStep = 500000;  // microseconds

  struct Slot {
    uint64_t clock = 0;  // microseconds, never reset
    uint8_t active = 0;
    float startTime = 0.0f;  // seconds of the clock's low 32 bits
    float frequency = 0.0f;  // rad/s
    float amplitude = 0.0f;
    TEVector3 direction = {0.0f, 0.0f, 0.0f};
    float relaxation = 0.0f;  // amplitude per second
    float remaining = 0.0f;   // seconds of full amplitude left
    TEVector3 offset = {0.0f, 0.0f, 0.0f};
  };

  // Restarts the first min(iterations, 5) slots, active or not.
  void AddShake(const TCameraShakeRequest& request);
  // Advances every slot's clock and the active slots' shakes.
  void Update(uint32_t elapsed);
  // The sum of the active slots' offsets.
  void GetOffset(TEVector3* out) const;
  // Ends every hold so that running shakes decay.
  void FadeAll();

  const Slot& GetSlot(int32_t index) const { return slots_[index]; }

 private:
  Slot slots_[kSlotCount];
};
