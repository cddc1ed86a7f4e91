// The character's second multimedia component: four slots into which the
// movement code puts items that follow the locomotion animation (footsteps
// and the like). Simulation thread only.
#pragma once
#include <cstdint>

#include "sound/Multimedia.h"

class TCMultimediaSlots : public TCMultimediaE {
 public:
  static constexpr int32_t kSlotCount = 4;

  // Bit 0 of the flag byte set, bit 1 clear.
  TCMultimediaSlots() { flagByte = static_cast<uint8_t>((flagByte | kFlagBit0) & ~kFlagBit1); }

  // Stops the items of the filled slots that were started (clearing their
  // started marks) or starts every filled slot's item for the owner.
  void StopFilledSlots();
  void StartFilledSlots();

  float slotWeight = -1.0f;  // locomotion weight when the items were started; above 0: playing
  const TMultimediaR* slotItems[kSlotCount] = {};  // not counted
  int32_t slotConditions[kSlotCount] = {};
  uint8_t slotStarted[kSlotCount] = {};
};

// Puts the item (null clears) into the slot with the condition; a started
// slot stops its old item and starts the new one at once, a slot not started
// only records it. 0, or -1 for a slot outside 0..3.
int32_t SetMultimediaSlot(TCMultimediaSlots* slots, int32_t index, const TMultimediaR* item, int32_t condition);
