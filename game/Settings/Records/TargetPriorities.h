// How minions and player tasks score the entities they may work on: target
// priority sets (integers per minion colour, for the player's character, for
// weakened, blinking, mounted and damage-giving entities, and the responses
// to eight custom overrides that entities carry), their settings list and
// links; the task resource every workable entity embeds; and the target list
// catapults gather candidates in.
//
// Simulation thread only.
#pragma once
#include <cstdint>

#include "base/Math/EMath.h"
#include "base/Object/ESettings.h"
#include "game/Settings/Records/CampaignRecords.h"
#include "kz/Grid/KZMoveTarget.h"

class TKZEntity;
struct TKZPriorityOverride;

// What the characters' subsystem installs so that priority sets can ask
// what they cannot read of a character (game/Settings/Records/PriorityCharacter.h
// holds what they read directly); without it the answer is "no".
struct TTargetPriorityServices {
  // Whether the group of the minion holds a target lock on it (its player
  // locked on it); asked only of blinking minions.
  bool (*lockedByOwnGroup)(TKZEntity* minion) = nullptr;
};
void SetTargetPriorityServices(const TTargetPriorityServices& services);

// The running result of scoring one candidate.
struct TPriorityAccumulator {
  int32_t mode = 0;  // the set's priority selection mode
  bool hasValue = false;
  int32_t value = 0;
};
// Takes v when there is no value yet; after that mode 0 keeps the highest,
// mode 1 the lowest and other modes the first value.
inline void FoldPriority(TPriorityAccumulator* accumulator, int32_t v) {
  if (!accumulator->hasValue) {
    accumulator->hasValue = true;
    accumulator->value = v;
  } else if (accumulator->mode == 0) {
    if (v > accumulator->value) accumulator->value = v;
  } else if (accumulator->mode == 1) {
    if (v < accumulator->value) accumulator->value = v;
  }
}

class TTargetPrioritySet : public TESettings {
  TE_CLASS_INFO(TTargetPrioritySet, TESettings, 0x46003b)

 public:
  static constexpr uint32_t kPropertyTypeSelectionMode = 0x466044;
  static constexpr uint32_t kPropertyTypeSearchCondition = 0x46210a;
  static constexpr uint32_t kPropertyTypeMinionOrder = 0x462118;
  static constexpr uint32_t kPropertyTypeMountedOrder = 0x46212a;
  static constexpr uint32_t kPropertyTypeMountedSelection = 0x46212c;
  // Selection modes.
  static constexpr int32_t kKeepHighest = 0;
  static constexpr int32_t kKeepLowest = 1;
  // Mounted minion selections.
  static constexpr int32_t kOnlyRiding = 1;
  static constexpr int32_t kOnlyNotRiding = 2;
  // Override responses.
  static constexpr int32_t kIgnoreOverride = 0;
  static constexpr int32_t kUseOverride = 1;
  static constexpr float kMaxAutoFocusRange = 5.0f;

  TTargetPrioritySet() = default;

  // 1 id and 2 name, then the fields in their order (24, 20-23, 37, 26, 25,
  // 31, 27-29, 32-36, 38-40).
  void SerializeFields(TEStorageStream* stream) override;
  // "Name", then the set's properties; negative priorities are stored as 0.
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;

  // Above 5.0 stores 5.0; 0 or below stores -1.0 (the default range).
  void SetAutoFocusRange(float value);
  // Folds every rule that applies to the candidate into the accumulator.
  void CollectPriority(TKZEntity* candidate, TPriorityAccumulator* accumulator) const;
  // The first override the responses take from the table: response 0 skips
  // an override, 1 takes it when its set byte is non-zero, any other value
  // ends the walk. False when none is taken.
  bool FindPriorityOverride(const TKZPriorityOverride* table, int32_t* priority) const;
  // The folded priority, or 1 when no rule gave one.
  float GetPriority(TKZEntity* candidate) const;
  int32_t GetPriorityInt(TKZEntity* candidate) const;

  uint8_t multipleMinions = 0;
  int32_t colourPriorities[4] = {};  // brown, red, green, blue
  int32_t blinkMinionPriority = 0;
  int32_t vorthanePriority = 0;
  int32_t searchCondition = 0;
  int32_t minionOrder = 0;
  uint8_t canBeLocked = 0;
  uint8_t autoFocus = 0;
  float autoFocusRange = -1.0f;
  uint8_t showIcon = 1;
  int32_t mountedMinionOrder = 0;
  int32_t damageBlockPriority = 0;
  int32_t damageObjectPriority = 0;
  int32_t mountedMinionSelection = 0;
  TTargetPrioritySetOverrideResponses overrideResponses;
  int32_t weakenedPriority = 0;
  int32_t selectionMode = 0;

 private:
  // The rules of a character, in their order.
  void CollectCharacterPriority(TKZEntity* character, bool minion, TPriorityAccumulator* accumulator) const;
  void CollectInline(TKZEntity* candidate, TPriorityAccumulator* accumulator) const;
};

class TTargetPrioritySetList : public TESettingsList {
  TE_CLASS_INFO(TTargetPrioritySetList, TESettingsList, 0x46003c)

 public:
  const char* GetNamePrefix() const override { return "PrioritySet"; }
  uint32_t GetItemClassId() const override { return TTargetPrioritySet::kClassId; }
  // The last set with the id, or null.
  TTargetPrioritySet* FindSet(int32_t id) const;
};

// A target priority set by id (field 20, -1 for none), resolved against the
// list it is attached to.
class TTargetPriorityLink : public TESettingsLink {
  TE_CLASS_INFO(TTargetPriorityLink, TESettingsLink, 0x460056)

 public:
  // The resolved set, or null.
  TTargetPrioritySet* GetSet() const;
};

// How minions work on an entity: the radius their task spawns in, where its
// icon floats, the priority set, sweeping and the surround slots.
class TTaskResource : public TEObject {
  TE_CLASS_INFO(TTaskResource, TEObject, 0x460070)

 public:
  TTaskResource() = default;

  // 22 to 28 in order. Data that has no icon position (26) takes the older
  // icon height (21) as its y.
  void SerializeFields(TEStorageStream* stream) override;
  // "Icon Position", "Icon Movement in Camera Direction", "Spawn Radius",
  // "Priority Set", "Sweep Enabled", "Surround Slots", "Surround Queue
  // Radius".
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;

  float spawnRadius = 2.0f;
  float iconCameraOffset = 0.0f;
  TTargetPriorityLink priorityLink;
  uint8_t sweepEnabled = 1;
  TEVector3 iconPosition{0.0f, 1.5f, 0.0f};
  int32_t surroundSlots = -1;
  float surroundQueueRadius = -1.0f;
};

// A growable array of move targets, as catapults gather candidates.
class TTargetList : public TEObject {
  TE_CLASS_INFO(TTargetList, TEObject, 0x46002d)

 public:
  TTargetList() = default;
  TTargetList(const TTargetList&) = delete;
  TTargetList& operator=(const TTargetList&) = delete;
  // Clear, then the array goes.
  ~TTargetList() override;

  // Reallocates the array to n records (none below 0) when n differs from
  // the capacity; records beyond n are cleared and dropped.
  virtual void SetCapacity(int32_t n);
  // Grows a full list (by 4 below 9, by 16 below 65, else by a quarter),
  // then appends a copy of the target (one more reference to its entity).
  virtual void Add(const TMoveTarget& target);
  // Clears the record and moves the later ones down; an index outside the
  // list does nothing.
  virtual void RemoveAt(int32_t index);
  // The index of the last record equal to the target (entity, node ids and
  // position), -1 when none.
  int32_t Find(const TMoveTarget& target) const;
  // Clears every record; the count becomes 0, the capacity stays.
  void Clear();

  int32_t GetCount() const { return count_; }
  int32_t GetCapacity() const { return capacity_; }
  const TMoveTarget& GetAt(int32_t index) const { return records_[index]; }

 private:
  TMoveTarget* records_ = nullptr;
  int32_t count_ = 0;
  int32_t capacity_ = 0;
};

// Constructs a move target in raw storage as a copy of the source (one more
// reference to its entity).
void CopyConstructMoveTarget(void* destination, const TMoveTarget& source);

// The link, task resource and target list; the priority sets and their list
// are registered with the game's own classes.
void RegisterTargetPriorityClasses();
