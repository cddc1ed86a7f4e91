// Ship crews: the drummer beats idle, normal or boost drumming (and reacts
// when the Vorthane strikes him), the oarsmen row by the ship's movement and
// their side, the lookout idles and announces, the Vorthane idles at the
// helm and strikes the drummer. None moves the character; each follows the
// ship, which holds counted references to its drummer, steerer and lookout
// while they run.
//
// Simulation thread only; no locks.
#pragma once
#include <cstdint>

#include "game/Actions/Core/ActionEntity.h"

class TEStrings;
class TShipOE;

class TCShipDrummerAR : public TCActionR {
  TE_CLASS_INFO(TCShipDrummerAR, TCActionR, 0x4644bc)

 public:
  TCShipDrummerAR() { significance = 2; }
  // The action resource's fields, 15 "Multimedia", then 30-33 the idle,
  // normal, boost and struck animations, 34-36 the normal, boost and struck
  // multimedia, 37 "Appearance Name".
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  const char* GetDisplayName() const override { return "Minion Ship Drummer"; }
  void CreateActionEntity(TERef& out) override;
  void ResolveLinks(TEObject* newOwner, TEResourceManager* table) override;
  void ReleaseLinks() override;
  void GetPhaseNames(TEStrings* names) override;
  void EditorPreview(TEObject* preview) override;

  TKZAnimationLink idleAnimation;
  TKZAnimationLink normalAnimation;
  TKZAnimationLink boostAnimation;
  TKZAnimationLink struckAnimation;
  TMultimediaR normalMultimedia;
  TMultimediaR boostMultimedia;
  TMultimediaR struckMultimedia;
  TEString appearanceName;
  int32_t previewPhase = 0;  // the editor's chosen phase
};

class TCShipDrummerAE : public TCActionE {
  TE_CLASS_INFO(TCShipDrummerAE, TCActionE, 0x4644bd)

 public:
  enum DrumState : int32_t { kNone = 0, kIdle = 1, kNormal = 2, kBoost = 3, kStruck = 4 };

  // TCShipRequest (kActionRequestShip): the ship.
  int32_t FillRequest(const TCActionRequest& request) override;
  // Idle; the ship's drummer; the resource's "Appearance Name" worn while
  // it runs.
  int32_t Start(const int64_t* now) override;
  bool Update(const int64_t* now, const int64_t* elapsed) override;
  void Stop(const int64_t* now) override;
  int32_t GetSavedAppearance() override { return savedAppearance; }
  // The Vorthane's strike: struck (the animation once) unless already; a
  // later strike only restarts the struck period.
  void OnStruck();
  void SetDrumState(int32_t state);

  TERef ship;
  int32_t drumState = kNone;
  int64_t struckTime = 0;  // world time
  int32_t savedAppearance = -1;
};

// Ten animations in phase order: the left side's inactive, forwards,
// backwards, turn left and turn right, then the right side's.
class TCShipOarsmanAR : public TCActionR {
  TE_CLASS_INFO(TCShipOarsmanAR, TCActionR, 0x4644be)

 public:
  static constexpr int32_t kAnimationCount = 10;
  TCShipOarsmanAR() { significance = 1; }
  // The action resource's fields, 15 "Multimedia", then 30-39 (38 and 39
  // the two sides' inactive animations).
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  const char* GetDisplayName() const override { return "Minion Ship Oarsman"; }
  void CreateActionEntity(TERef& out) override;
  void ResolveLinks(TEObject* newOwner, TEResourceManager* table) override;
  void ReleaseLinks() override;
  void GetPhaseNames(TEStrings* names) override;
  void EditorPreview(TEObject* preview) override;

  TKZAnimationLink animations[kAnimationCount];
  int32_t previewPhase = 0;
};

class TCShipOarsmanAE : public TCActionE {
  TE_CLASS_INFO(TCShipOarsmanAE, TCActionE, 0x4644bf)

 public:
  // TCShipRequest (kActionRequestShip): the ship and the side (nonzero
  // left).
  int32_t FillRequest(const TCActionRequest& request) override;
  bool Update(const int64_t* now, const int64_t* elapsed) override;

  TERef ship;
  uint8_t leftSide = 0;
  int32_t lastMovement = 0;
};

class TCShipCrowsnestDudeAR : public TCActionR {
  TE_CLASS_INFO(TCShipCrowsnestDudeAR, TCActionR, 0x4644c1)

 public:
  TCShipCrowsnestDudeAR() { significance = 1; }
  // The action resource's fields, 15 "Multimedia", 30 "Idle", 31 "Announce".
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  const char* GetDisplayName() const override { return "Minion Ship Crow's Nest Dude"; }
  void CreateActionEntity(TERef& out) override;
  void ResolveLinks(TEObject* newOwner, TEResourceManager* table) override;
  void ReleaseLinks() override;
  void GetPhaseNames(TEStrings* names) override;
  void EditorPreview(TEObject* preview) override;

  TKZAnimationLink idleAnimation;
  TKZAnimationLink announceAnimation;
  int32_t previewPhase = 0;
};

class TCShipCrowsnestDudeAE : public TCActionE {
  TE_CLASS_INFO(TCShipCrowsnestDudeAE, TCActionE, 0x4644c0)

 public:
  int32_t FillRequest(const TCActionRequest& request) override;
  int32_t Start(const int64_t* now) override;
  bool Update(const int64_t* now, const int64_t* elapsed) override;
  void Stop(const int64_t* now) override;
  // "Announce" once, then the idle again.
  void Announce();

  TERef ship;
  uint8_t announcing = 0;
  int64_t announceTime = 0;  // world time
};

class TCAvatarShipSteerAR : public TCActionR {
  TE_CLASS_INFO(TCAvatarShipSteerAR, TCActionR, 0x4644c3)

 public:
  TCAvatarShipSteerAR() { significance = 2; }
  // The action resource's fields, 15 "Multimedia", 30 "Idle Animation", 31
  // "Strike Drummer Animation".
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  const char* GetDisplayName() const override { return "Avatar Ship Steer"; }
  void CreateActionEntity(TERef& out) override;
  void ResolveLinks(TEObject* newOwner, TEResourceManager* table) override;
  void ReleaseLinks() override;
  void GetPhaseNames(TEStrings* names) override;
  void EditorPreview(TEObject* preview) override;

  TKZAnimationLink idleAnimation;
  TKZAnimationLink strikeAnimation;
  int32_t previewPhase = 0;
};

class TCAvatarShipSteerAE : public TCActionE {
  TE_CLASS_INFO(TCAvatarShipSteerAE, TCActionE, 0x4644c2)

 public:
  // TCEntityRequest (kActionRequestEntity): the ship.
  int32_t FillRequest(const TCActionRequest& request) override;
  int32_t Start(const int64_t* now) override;
  bool Update(const int64_t* now, const int64_t* elapsed) override;
  void Stop(const int64_t* now) override;
  // "Strike Drummer Animation" once, then the idle again.
  void StrikeDrummer();

  uint8_t striking = 0;
  int64_t strikeTime = 0;  // world time
  TERef ship;
};

// Installs the ship's boost strike: the steerer strikes, then the drummer
// is struck.
void InstallShipCrewStrike();
