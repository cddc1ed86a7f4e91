// Actions by which a character uses the item in its hand: it equips or
// wears a piece of gear (a minion levels up instead, unless it is a brown
// minion taking a better weapon or helmet), or it drinks a beer or eats
// food. Each plays the resource's "Animation" and does its work at moments
// given as fractions of the animation's length.
//
// Simulation thread only; no locks.
#pragma once
#include <cstdint>

#include "game/Actions/Core/ActionEntity.h"

class TKZEntity;

class TCEquipAR : public TCCustomAR {
  TE_CLASS_INFO(TCEquipAR, TCCustomAR, 0x464446)

 public:
  TCEquipAR() { significance = 2; }
  // The custom action's fields, then 30 "Trigger Moment" (0.5), 31 "MM
  // Champion".
  void SerializeFields(TEStorageStream* stream) override;
  // The custom action's properties, then "MM Champion" (get only) and
  // "Trigger Moment".
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  void CreateActionEntity(TERef& out) override;
  const char* GetDisplayName() const override { return "Equip/Wear Item"; }

  TMultimediaR championMultimedia;  // "MM Champion"
  float triggerMoment = 0.5f;       // "Trigger Moment"
};

class TCEquipAE : public TCCustomAE {
  TE_CLASS_INFO(TCEquipAE, TCCustomAE, 0x464445)

 public:
  static constexpr int64_t kTintLead = 1100000;

  // A TCEntityRequest: the item the character wore in the slot meant for
  // the new one (none allowed).
  int32_t FillRequest(const TCActionRequest& request) override;
  int32_t Start(const int64_t* now) override;
  bool Update(const int64_t* now, const int64_t* elapsed) override;
  // The held item leaves hand and world; a fresh item of its resource (or
  // its "Minion Pickup Variant") is equipped by a brown minion when better,
  // or the minion levels up; true unless the hand was empty.
  virtual bool Equip();

  TERef previousItem;  // TKZEntity
  int64_t triggerTime = 0;
  int64_t endTime = 0;
  int32_t phase = 0;
  int32_t itemIndex = -1;

 private:
  // The minion's level raised to the target: a new appearance and, unless
  // a worn helmet has a power level, the helmet of the highest level that
  // names one.
  void LevelUp(TKZEntity* item, bool brown);
  void TintHelmetAndWeapon(TKZEntity* helmet, float alpha, float rate);
};

// The edible resources: "Eat Moment" and "Discard Moment".
class TCEdibleAR : public TCCustomAR {
  TE_CLASS_INFO(TCEdibleAR, TCCustomAR, 0x464468)

 public:
  // The custom action's fields, then 30 "Eat Moment" (0.5), 31 "Discard
  // Moment" (0.8).
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  void CreateActionEntity(TERef& out) override;

  float eatMoment = 0.5f;      // "Eat Moment"
  float discardMoment = 0.8f;  // "Discard Moment"
};

class TCDrinkAR : public TCEdibleAR {
  TE_CLASS_INFO(TCDrinkAR, TCEdibleAR, 0x464454)

 public:
  void CreateActionEntity(TERef& out) override;
  const char* GetDisplayName() const override { return "Drink Item"; }
};

class TCEatAR : public TCEdibleAR {
  TE_CLASS_INFO(TCEatAR, TCEdibleAR, 0x46446a)

 public:
  void CreateActionEntity(TERef& out) override;
  const char* GetDisplayName() const override { return "Eat Item"; }
};

class TCEdibleAE : public TCCustomAE {
  TE_CLASS_INFO(TCEdibleAE, TCCustomAE, 0x464469)

 public:
  int32_t Start(const int64_t* now) override;
  // Eats at the eat time (success when something was eaten), discards at
  // the discard time; runs until both the end and the discard time passed.
  bool Update(const int64_t* now, const int64_t* elapsed) override;
  // Nothing here; the drink and the eat fill them.
  virtual void Eat() {}
  virtual void Discard() {}

  int64_t eatTime = 0;
  int64_t discardTime = 0;
  uint8_t eaten = 0;
  uint8_t discarded = 0;
  int64_t endTime = 0;
};

class TCDrinkAE : public TCEdibleAE {
  TE_CLASS_INFO(TCDrinkAE, TCEdibleAE, 0x464455)

 public:
  // The held beer, when not consumed yet, gives its effects.
  void Eat() override;
  // The held beer is thrown away behind the character.
  void Discard() override;
};

class TCEatAE : public TCEdibleAE {
  TE_CLASS_INFO(TCEatAE, TCEdibleAE, 0x46446b)

 public:
  void Eat() override;
  // The held food leaves the character's items.
  void Discard() override;
};
