// The game's campaign and settings classes that the game core and the client
// commands use by name: its resource packs and resource manager, its map with
// the title-window scripts, the records that commands carry (item data,
// locations, transitions, QA cheats), the explosion volume's sampling grid.
#pragma once
#include <cstdint>

#include "base/Object/EObject.h"
#include "base/Object/EObjectList.h"
#include "base/System/EThread.h"
#include "base/Text/EString.h"
#include "base/Text/ELocalizedString.h"
#include "game/Settings/Map.h"
#include "game/Settings/ResourceManager.h"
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

// A place in the campaign: kind (20, a 4-byte enumeration), domain (21), map
// (22), entry index (24, -1 when new) and name (25).
class TLocationData : public TEObject {
  TE_CLASS_INFO(TLocationData, TEObject, 0x460075)

 public:
  void SerializeFields(TEStorageStream* stream) override;
  // Kinds 1, 5 and 6 are never remembered as the last location.
  static bool IsSpecialLocationKind(int32_t kind) { return kind == 1 || kind == 5 || kind == 6; }

  int32_t kind = 0;
  int32_t domain = 0;
  int32_t map = 0;
  int32_t index = -1;
  TEString name;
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

// One entry of the QA cheat menu: its text (20, embedded), the cheat code
// (21, a 4-byte enumeration) and a value (22, -1 when new).
class TQACheatData : public TEObject {
  TE_CLASS_INFO(TQACheatData, TEObject, 0x4600d1)

 public:
  void SerializeFields(TEStorageStream* stream) override;

  TELocalizedString text;
  int32_t code = 0;
  int32_t value = -1;
};
