/*
 * Stores the two impact buffer settings in the archive and offers them as editor properties, where
 * values below 0 are raised to 0.
 */
#include "game/Entity/SuctionBuffer.h"

#include "base/Object/EProperty.h"
#include "base/Storage/EStorageStream.h"

void TSuckIntoCharacterBufferTrackerR::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  stream->SerializeFloatDefault(maxHitPoints, 1.0f, 40);
  stream->SerializeFloatDefault(regenRate, 1.0f, 41);
}

void TSuckIntoCharacterBufferTrackerR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TEObject::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Float("Max Hit Points (>= 0.0)", "The maximum amount of hit points.", &maxHitPoints);
  answer.Float("Regen Rate (>= 0.0) (HP / s)", "The hit point renegenation rate.", &regenRate);
  // Both fields are checked after any set, whichever was written: -2 becomes 0, while 0.5 stays.
  if (answer.IsSet()) {
    // NaN counts as 0 as well.
    if (!(maxHitPoints > 0.0f)) maxHitPoints = 0.0f;
    if (!(regenRate > 0.0f)) regenRate = 0.0f;
  }
}
