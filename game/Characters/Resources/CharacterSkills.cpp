/*
 * Files a hit point maximum and a regeneration rate under ids 40 and 41, each with a default of 1,
 * and offers the same two members to the editor. There both get a lower bound of 0 and no upper
 * one, as kNoBound shows.
 */
#include "game/Characters/Resources/CharacterSkills.h"

#include "base/Object/EProperty.h"
#include "base/Storage/EStorageStream.h"
#include "game/Characters/Resources/PropertyRules.h"

void TSuckIntoCharacterBufferTrackerR::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  stream->SerializeFloatDefault(maxHitPoints, 1.0f, 40);
  stream->SerializeFloatDefault(regenRate, 1.0f, 41);
}

void TSuckIntoCharacterBufferTrackerR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TEObject::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  charprops::ClampedFloat(answer, "Max Hit Points (>= 0.0)", "The maximum amount of hit points.",
                          &maxHitPoints, 0.0f, charprops::kNoBound);
  charprops::ClampedFloat(answer, "Regen Rate (>= 0.0) (HP / s)", "The hit point renegenation rate.",
                          &regenRate, 0.0f, charprops::kNoBound);
}

