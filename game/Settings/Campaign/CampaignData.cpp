/*
 * Stores and loads the item and transition records that commands carry, each field under its own
 * number after the TEObject part.
 */
#include "game/Settings/Campaign/CampaignData.h"

#include "base/Storage/EStorageKeep.h"
#include "base/Storage/EStorageStream.h"
#include "kz/Script/KZScriptManager.h"
#include "kz/World/KZWorld.h"

void TItemData::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  // The values take 20 to 23, directly below the resource id's 24, so a fifth value would collide
  // with it.
  for (int32_t i = 0; i < 4; ++i) SerializeIntKeep(stream, values[i], 0, 20 + i);
  SerializeIntKeep(stream, resourceId, -1, 24);
}

void TGameTransitionInfo::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  stream->SerializeEmbedded(&location, this, 40);
  stream->SerializeInt(flag, 41);
}

// Copies member by member into the embedded location; flag stays unchanged.
void TGameTransitionInfo::SetLocation(const TLocationData& from) {
  location.kind = from.kind;
  location.domain = from.domain;
  location.map = from.map;
  location.name = from.name;
  location.index = from.index;
}
