// Props: placed custom objects of three kinds. A plain prop has its own
// class identity only. An interaction prop offers its components'
// character interactions and keeps the entities that belong to it. A
// suckable prop flies into a character's vacuum gun once suction shots have
// worn down its impact buffer, and disintegrates on arrival.
//
// Simulation thread only (images on the render side).
#pragma once
#include <cstdint>

#include "game/Entity/Values/SuctionBuffer.h"
#include "game/Objects/CustomObject.h"
#include "kz/Entity/KZEntityList.h"

class TEIntList;
class TLocalEntity;

class TPropOR : public TCustomOR {
  TE_CLASS_INFO(TPropOR, TCustomOR, 0x464621)

 public:
  HRESULT CreateEntity(TERef& out) override;
};

class TPropOE : public TCustomOE {
  TE_CLASS_INFO(TPropOE, TCustomOE, 0x464620)

 public:
  void CreateView(TERef& out) override;
};

class TPropOV : public TCustomOV {
  TE_CLASS_INFO(TPropOV, TCustomOV, 0x464623)

 public:
  void CreateImage(TERef& out) override;
};

class TPropOI : public TCustomOI {
  TE_CLASS_INFO(TPropOI, TCustomOI, 0x464622)
};

class TInteractionPropOR : public TPropOR {
  TE_CLASS_INFO(TInteractionPropOR, TPropOR, 0x4646c1)

 public:
  HRESULT CreateEntity(TERef& out) override;
};

class TInteractionPropOE : public TPropOE {
  TE_CLASS_INFO(TInteractionPropOE, TPropOE, 0x4646c2)

 public:
  void CreateView(TERef& out) override;
  // The custom object's update; every tick while it has members.
  void Update(int64_t time, int64_t elapsed) override;
  // Lets its members go and leaves its own owner's list.
  void Deactivate() override;
  void OnMembersChanged() override { ScheduleNow(); }
  TKZEntityMemberList* GetMemberList() override { return &members; }
  // The components' interactions (42 for each accepting the asker) unless
  // the lock-out refuses the asker; the answer is negative in every case.
  int32_t ListInteractionTypes(TLocalEntity* asker, TEIntList* kinds);

  TKZEntityMemberList members{this};
};

class TInteractionPropOV : public TPropOV {
  TE_CLASS_INFO(TInteractionPropOV, TPropOV, 0x4646c3)

 public:
  void CreateImage(TERef& out) override;
};

class TInteractionPropOI : public TPropOI {
  TE_CLASS_INFO(TInteractionPropOI, TPropOI, 0x4646c4)
};

class TSuckablePropOR : public TPropOR {
  TE_CLASS_INFO(TSuckablePropOR, TPropOR, 0x4646c5)

 public:
  // The custom object's fields, then 150 disintegrate multimedia, 151
  // suction multimedia, 152 the impact buffer.
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  HRESULT CreateEntity(TERef& out) override;

  TMultimediaR disintegrateMultimedia;
  TMultimediaR suctionMultimedia;
  TSuckIntoCharacterBufferTrackerR impactBuffer;
};

class TSuckablePropOE : public TPropOE {
  TE_CLASS_INFO(TSuckablePropOE, TPropOE, 0x4646c6)

 public:
  static constexpr uint32_t kSuctionProjectileClassId = 0x463125;  // TSuctionPE
  static constexpr int32_t kMessageAreaDamage = 0x7000a;
  static constexpr int32_t kMessageProjectileHit = 0x70011;

  ~TSuckablePropOE() override;

  // While registered: area damage and projectile hits are impacts.
  void Notify(TENotifyMessage* message) override;
  void CreateView(TERef& out) override;
  // Steps the flight while sucked; keeps ticking while the buffer is below
  // its maximum.
  void Update(int64_t time, int64_t elapsed) override;
  // The buffer starts full.
  void Activate(TKZWorld* world) override;
  void Deactivate() override;
  // A suckable prop may have no model.
  bool RequiresModel() override { return false; }

  // A suction shot's impact lowers the buffer by the shot's suction damage;
  // empty, the prop starts to fly to a local-entity attacker.
  void TakeImpact(TKZEntity* projectile, TKZEntity* attacker);
  // Starts the flight to the character's suction point: nothing while sucked
  // or for an attacker that is no character; a refused start leaves it
  // resting.
  virtual void StartSuck(TKZEntity* character);
  // The sucking character and its suction point; -1 without a character,
  // once it is dead or leaving the world, or without a point.
  int32_t GetSuckTarget(TKZEntity** character, TEVector3* point);
  // Plays the disintegrate multimedia once and leaves the world.
  void Disintegrate();
  TSuckablePropOR* GetSuckableResource() const;

  SuckIntoCharacterTracker suckTracker;
  uint8_t beingSucked = 0;
  uint8_t suctionMediaPlaying = 0;
  int64_t lastStepTime = -1;
  struct ImpactBuffer {
    const TSuckIntoCharacterBufferTrackerR* settings = nullptr;  // not counted
    float points = 0.0f;
  };
  ImpactBuffer impactBuffer;
};

class TSuckablePropOV : public TPropOV {
  TE_CLASS_INFO(TSuckablePropOV, TPropOV, 0x4646c7)

 public:
  void CreateImage(TERef& out) override;
};

class TSuckablePropOI : public TPropOI {
  TE_CLASS_INFO(TSuckablePropOI, TPropOI, 0x4646c8)
};

// The plain prop's view and image (outside the object-class table; the
// suckable prop link lives with the shared records, game/Settings/Records).
void RegisterPropSupportClasses();
void RegisterPropClasses();
