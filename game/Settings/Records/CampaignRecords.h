// The records of the campaign state that the player's tower keeps (minions,
// items, bonuses, quests and tasks, buyables, forge plans, dungeon enemies,
// map states, enabled skills), their typed lists, the relation items of sides
// and the target-priority override responses; the place a campaign goes to;
// and what the item and character code above install for the minion records'
// titles and the minion lookups.
//
// Fields without a read default keep their value when an archive lacks them
// (base/Storage/EStorageKeep.h); the others take the read default, which may
// differ from the value a new record starts with.
#pragma once
#include <cstdint>

#include "base/Object/EList.h"
#include "base/Object/EObject.h"
#include "base/Object/EObjectList.h"
#include "base/Text/EString.h"

class TELocalizedString;
class TEResourceManager;
class TKZWorld;

class TESettings;
class TEResource;

// The "Minion Title" key of a helmet or weapon item resource; null for other
// resources. The item classes, above the settings, install the answer.
using TItemMinionTitleLookup = const char* (*)(TEResource* item);
void SetItemMinionTitleLookup(TItemMinionTitleLookup lookup);

// What the character code answers for the minion lookups; the character
// library sits above this one and installs them at start-up.
struct TCharacterServices {
  // The last appearance of the character resource with exactly this name,
  // or null.
  TEObject* (*findAppearanceByName)(TEResource* character, const char* name) = nullptr;
  // A character spawned from the resource with the appearance into `out`;
  // -1 on failure.
  int32_t (*spawnWithAppearance)(TEResource* character, TEObject* appearance, TERef& out) = nullptr;
  // The appearance's id.
  int32_t (*appearanceId)(TEObject* appearance) = nullptr;
  // The display-name key ("Screen Name") of the resource's appearance with
  // that id; null when there is none or it is empty.
  const char* (*appearanceDisplayName)(TEResource* character, int32_t appearanceId) = nullptr;
};
void SetCharacterServices(const TCharacterServices& services);
const TCharacterServices& GetCharacterServices();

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

// One minion kept in the tower, its graveyard or a travelling list. Read
// defaults differ from the creation values on fields 20, 26 and 28.
class TMinionData : public TEObject {
  TE_CLASS_INFO(TMinionData, TEObject, 0x46003f)

 public:
  // Colour bits of the minion type.
  static constexpr int32_t kBrown = 1;
  static constexpr int32_t kRed = 2;
  static constexpr int32_t kGreen = 4;
  static constexpr int32_t kBlue = 8;

  // 20 appearance, 21-24 weapon, armour, shield, helmet, 25 type, 26
  // resource, 27 level, 28 strength, 33 name index, 34 death cause.
  void SerializeFields(TEStorageStream* stream) override;
  // The text shown for the kept minion, as a translated key: the "Minion
  // Title" of its helmet's item resource, else that of its weapon's, else
  // the display name of its appearance within its character resource (each
  // found by id in the world's resources; an empty title counts as none).
  // False, `out` untouched, when there is none.
  bool GetTitle(TKZWorld* world, TELocalizedString* out) const;
  bool GetTitleFrom(TEResourceManager* resources, TELocalizedString* out) const;

  int32_t appearanceId = -1;
  int32_t weaponId = -1;
  int32_t armourId = -1;
  int32_t shieldId = -1;
  int32_t helmetId = -1;
  int32_t minionType = kBrown;
  int32_t resourceId = 0;
  uint8_t level = 1;
  int32_t strength = 0;
  int32_t nameIndex = -1;
  int32_t deathCauseId = -1;
};

// The minions of the tower, grouped by colour in the order brown, red,
// green, blue, each group ordered by strength, highest first; records of no
// colour follow the blue ones. The four counters hold the size of each group
// (brown, red, green, blue), so a group's range follows from them.
class TMinionDataList : public TEObjectList {
  TE_CLASS_INFO(TMinionDataList, TEObjectList, 0x460040)

 public:
  // A colour never holds more records than this.
  static constexpr int32_t kMaxPerColour = 9999;
  // RemoveWeakest's type that stands for every type.
  static constexpr int32_t kAnyType = 0xffff;

  // The items, then the four counts as 11-14 (read default -1). Counts read
  // from an archive are not trusted: after a read the items are regrouped
  // stably by colour (records of no colour and other items last) and
  // counted again.
  void SerializeItems(TEStorageStream* stream) override;
  // Counts the records of each colour; other items and types count nowhere.
  void Recount();
  // The count of one colour bit; 0 for anything else.
  int32_t GetKindCount(int32_t minionType) const;

  // The index range [*begin, *end) of a colour's group, from the counters
  // (clamped to the list). -1 (range untouched) for a type that is no colour.
  int32_t GroupRange(int32_t minionType, int32_t* begin, int32_t* end) const;
  // Inserts the record into its colour's group in front of the first record
  // that is not stronger; a record of no colour goes to the end. Counters are
  // not changed. Returns the index, or -1 for a null record.
  int32_t InsertSorted(TMinionData* record);
  // InsertSorted, then counts the record; a colour already at kMaxPerColour
  // keeps that count and loses the record then at its kMaxPerColour-th place.
  // Returns the index the record was inserted at, or -1 for a null record.
  int32_t Add(TMinionData* record);
  using TEObjectList::Add;
  // Uncounts and removes the record at the index: 0, or -1 outside the list.
  int32_t RemoveAt(int32_t index);
  // Appends the source's records of the given type, in source order, then
  // counts again. The grouping is the owner's to restore.
  void AppendOfType(const TEObjectList& source, int32_t minionType);
  // Appends every item of the source, then counts again.
  void AppendAll(const TEObjectList& source);
  // n times removes the record of the type (kAnyType: any) with the lowest
  // level, the first of equals; level 255 is never chosen. A pass that finds
  // none removes nothing.
  void RemoveWeakest(int32_t n, int32_t minionType);
  // The record at the index, or null when it is none.
  TMinionData* GetMinion(int32_t index) const;

  int32_t counts[4] = {};
};

class TItemDataList : public TEObjectList {
  TE_CLASS_INFO(TItemDataList, TEObjectList, 0x460044)
};

// A bonus the tower keeps. It archives nothing of its own.
class TBonusData : public TEObject {
  TE_CLASS_INFO(TBonusData, TEObject, 0x460045)

 public:
  int32_t id = -1;
  int32_t values[2] = {};
};

class TBonusDataList : public TEObjectList {
  TE_CLASS_INFO(TBonusDataList, TEObjectList, 0x460046)
};

// The progress of one quest or task.
class TAbstractQuestData : public TEObject {
  TE_CLASS_INFO(TAbstractQuestData, TEObject, 0x460140)

 public:
  // 0 inactive, 1 enabled, 2 completed, 3 failed, 4 completed evilly, 5
  // audience.
  static constexpr int32_t kInactive = 0;

  // 20 settings id, 21 state, 22 counter, 23 hidden.
  void SerializeFields(TEStorageStream* stream) override;

  int32_t id = -1;
  int32_t state = kInactive;
  int32_t counter = 0;
  uint8_t hidden = 0;
};

class TTaskData : public TAbstractQuestData {
  TE_CLASS_INFO(TTaskData, TAbstractQuestData, 0x460142)
};

class TTaskDataList : public TEObjectList {
  TE_CLASS_INFO(TTaskDataList, TEObjectList, 0x460141)

 public:
  // The task record of the settings' id, appended new when there is none;
  // null for null settings.
  TTaskData* FindOrAdd(const TESettings* settings);
  // The first task record with the id, or null.
  TTaskData* Find(int32_t id) const;
};

class TQuestData : public TAbstractQuestData {
  TE_CLASS_INFO(TQuestData, TAbstractQuestData, 0x460041)

 public:
  // The quest's fields, then 40 the tasks (embedded).
  void SerializeFields(TEStorageStream* stream) override;

  TTaskDataList tasks;
};

class TQuestDataList : public TEObjectList {
  TE_CLASS_INFO(TQuestDataList, TEObjectList, 0x460042)

 public:
  // The quest record of the settings' id, appended new when there is none;
  // null for null settings.
  TQuestData* FindOrAdd(const TESettings* settings);
};

// A buyable of the tower: 20 settings id, 21 state (0 locked, 1 offered, 2
// bought).
class TBuyableData : public TEObject {
  TE_CLASS_INFO(TBuyableData, TEObject, 0x4600c3)

 public:
  void SerializeFields(TEStorageStream* stream) override;

  int32_t id = -1;
  int32_t state = 0;
};

class TBuyableDataList : public TEObjectList {
  TE_CLASS_INFO(TBuyableDataList, TEObjectList, 0x4600c4)

 public:
  // The record of the buyable settings' id, appended new (locked) when there
  // is none; null for null settings.
  TBuyableData* FindOrAdd(const TESettings* settings);
};

// An item the forge can make: 20 its resource id, 21 new until forged once.
class TForgePlan : public TEObject {
  TE_CLASS_INFO(TForgePlan, TEObject, 0x4600d2)

 public:
  void SerializeFields(TEStorageStream* stream) override;

  int32_t itemId = -1;
  uint8_t isNew = 1;
};

class TForgePlanList : public TEObjectList {
  TE_CLASS_INFO(TForgePlanList, TEObjectList, 0x4600d3)

 public:
  // The plan of the item id, appended new when there is none.
  TForgePlan* FindOrAdd(int32_t itemId);
};

// A dungeon enemy type: 20 its id, 21 enabled, 22 defeated.
class TDungeonEnemyData : public TEObject {
  TE_CLASS_INFO(TDungeonEnemyData, TEObject, 0x4600d8)

 public:
  void SerializeFields(TEStorageStream* stream) override;

  int32_t typeId = -1;
  uint8_t enabled = 0;
  uint8_t defeated = 0;
};

class TDungeonEnemyDataList : public TEObjectList {
  TE_CLASS_INFO(TDungeonEnemyDataList, TEObjectList, 0x460130)

 public:
  // The record of the enemy type, appended new when there is none.
  TDungeonEnemyData* FindOrAdd(int32_t typeId);
};

// The player's state of one map: 10 domain, 11 activated gates (embedded),
// 13 unlocked, 14 map index within the domain.
class TMapStatus : public TEObject {
  TE_CLASS_INFO(TMapStatus, TEObject, 0x460083)

 public:
  void SerializeFields(TEStorageStream* stream) override;
  // Marks the gate activated; an index already marked is not added again.
  // Returns its position in the activated list.
  int32_t ActivateGate(int32_t gateIndex) { return activatedGates.AddUnique(gateIndex); }

  int32_t domain = -1;
  TEIntList activatedGates;
  uint8_t unlocked = 0;
  int32_t mapIndex = -1;
};

class TMapStatusList : public TEObjectList {
  TE_CLASS_INFO(TMapStatusList, TEObjectList, 0x460084)
};

// A skill the player has enabled: 10 name, 11 key.
class TEnabledSkill : public TEObject {
  TE_CLASS_INFO(TEnabledSkill, TEObject, 0x460087)

 public:
  void SerializeFields(TEStorageStream* stream) override;

  TEString name;
  int32_t key = -1;
};

// A skill is known by the pair (name, key).
class TEnabledSkillList : public TEObjectList {
  TE_CLASS_INFO(TEnabledSkillList, TEObjectList, 0x460088)

 public:
  // The record whose key equals and whose name is the same text, or null.
  TEnabledSkill* Find(const char* name, int32_t key) const;
  // The matching record, else a new one appended with the name and key.
  TEnabledSkill* Add(int32_t key, const char* name);
  using TEObjectList::Add;
};

// A side's relation to another side: 10 the other side's id, 11 the
// relation code (one byte stored as a 32-bit value). Both are always
// written; an absent code reads as 1.
class TSideRelationItem : public TEObject {
  TE_CLASS_INFO(TSideRelationItem, TEObject, 0x460077)

 public:
  void SerializeFields(TEStorageStream* stream) override;

  int32_t sideId = -1;
  uint8_t relation = 0;
};

// How a target-priority set responds to the eight custom overrides: 30-37,
// "Custom 00" to "Custom 07".
class TTargetPrioritySetOverrideResponses : public TEObject {
  TE_CLASS_INFO(TTargetPrioritySetOverrideResponses, TEObject, 0x46011f)

 public:
  static constexpr int32_t kCount = 8;
  static constexpr uint32_t kPropertyTypeResponse = 0x466042;

  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;

  int32_t responses[kCount] = {};
};
