// The game's campaign and settings classes that the game core and the client
// commands use by name: its resource packs and resource manager, its map with
// the title-window scripts, the campaign records (locations among them) and
// the QA cheat entries, and here the records that commands carry (item data,
// transitions).
#pragma once
#include <cstdint>

#include "base/Object/EObject.h"
#include "base/Object/EObjectList.h"
#include "base/System/EThread.h"
#include "base/Text/EString.h"
#include "base/Text/ELocalizedString.h"
#include "game/Settings/Records/CampaignRecords.h"
#include "game/Settings/Maps/Map.h"
#include "game/Settings/Records/QACheats.h"
#include "game/Settings/System/ResourceManager.h"
#include "kz/Core/KZResourcePack.h"
#include "kz/World/KZMap.h"
#include "kz/World/KZResourceManager.h"
#include "kz/World/KZResourceScript.h"

// An item as the campaign keeps it: four item values (20-23, 0) and the id of
// the item's resource (24, -1 when none). Absent fields keep their values.
class TItemData : public TEObject {
  TE_CLASS_INFO(TItemData, TEObject, 0x460043)

 public:
  void SerializeFields(TEStorageStream* stream) override;

  int32_t values[4] = {};
  int32_t resourceId = -1;
};

// Where a map transition leads: the location (40, embedded) and a flag (41).
class TGameTransitionInfo : public TEObject {
  TE_CLASS_INFO(TGameTransitionInfo, TEObject, 0x460673)

 public:
  void SerializeFields(TEStorageStream* stream) override;
  // Copies kind, domain, map, name and index.
  void SetLocation(const TLocationData& from);

  TLocationData location;
  int32_t flag = 0;
};
