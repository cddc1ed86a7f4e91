// The avatar's computed look: the models drawn over its skeleton (skin,
// armour, spikes, banner), their colour multipliers, the colour of the items
// it carries and the multimedia of its corruption level. Computed by the
// entity each update from its corruption, armour set and banner colour, and
// copied by value to its view and image.
#pragma once
#include <cstdint>

#include "base/Object/EObject.h"

class TAvatarR;

// Packed colours: four 8-bit channels, the first in the low byte and alpha in
// the high byte; floats in [0, 1] times 255, truncated.
uint32_t PackAvatarColor(const float channels[4]);
void UnpackAvatarColor(uint32_t color, float channels[4]);

struct AvatarLook {
  static constexpr uint32_t kResetItemColor = 0x00FFFFFFu;

  // Fields in this order; destroying releases the references in reverse.
  TERef baseModel;   // TREModelResource: the "Body" skeleton
  TERef spikeModel;  // TREModelResource
  TERef skinModel;   // TREModelResource
  uint32_t skinColor = 0;
  TERef armorModel;  // TREModelResource
  uint32_t armorColor = 0;
  uint32_t bannerColor = 0;
  TERef bannerModel;      // TREModelResource
  TERef levelMultimedia;  // TMultimediaR (a member of the level)
  uint32_t itemColor = kResetItemColor;

  // Releases the references, zeroes the colours, item colour 0x00FFFFFF.
  void Reset();
};

// The references re-counted, every value copied.
void CopyAvatarLook(AvatarLook* to, const AvatarLook& from);

// Fills the look from the resource for the corruption (clamped to [0, 1]),
// the armour index (1-4, else none) and the banner colour (four floats).
// 0; -1 without a look or when the resource has no corruption levels (a
// given look is reset first either way).
int32_t ComputeAvatarLook(TAvatarR* resource, AvatarLook* look, float corruption, int32_t armorIndex,
                          const float bannerColor[4]);
