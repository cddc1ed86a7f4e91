// The attack move of a flying attacker: one running action per state
// (take-off, flight, land) of the attack-move behaviour, each playing its
// state's animation once between the state's start and end multimedia.
//
// Simulation thread only; no locks.
#pragma once
#include <cstdint>

#include "game/Actions/Core/ActionEntity.h"
#include "game/Actions/Core/CreatureActionRequests.h"

class TEStrings;

// One state's attributes: its animation (only when the state may have
// one), multimedia at its start, its end and each attack, and a
// transparency fade over the state.
class TCAMAStateAttributes : public TEObject {
  TE_CLASS_INFO(TCAMAStateAttributes, TEObject, 0x464496)

 public:
  // 20 animation, 21-23 the multimedia, 24 fade start, 25 fade end, 26
  // fade alpha.
  void SerializeFields(TEStorageStream* stream) override;
  // "Animation" while the state may have one; fades clamped to 0-100, the
  // start never above the end.
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  // Attaches the animation; a state without one gets its link emptied.
  virtual void ResolveLinks(TEObject* owner, TEResourceManager* table);
  virtual void ReleaseLinks();

  TKZAnimationLink animation;      // "Animation"
  TMultimediaR startMultimedia;    // "Start of State Media"
  TMultimediaR endMultimedia;      // "End of State Media"
  TMultimediaR attackMultimedia;   // "Attack Media"
  float fadeStart = 0.0f;          // "Fade Start Time (%)"
  float fadeEnd = 100.0f;          // "Fade End Time (%)"
  float fadeAlpha = 100.0f;        // "Fade Alpha (%)"
  uint8_t noAnimation = 1;         // not stored: set by the owner
};

class TCAttackMoveAR : public TCActionR {
  TE_CLASS_INFO(TCAttackMoveAR, TCActionR, 0x464495)

 public:
  static constexpr int32_t kTakeOff = 1;
  static constexpr int32_t kFlight = 2;
  static constexpr int32_t kLand = 3;

  TCAttackMoveAR() { states[1].noAnimation = 0; }
  // The action resource's fields, 15 "Multimedia", then 20-22 the three
  // states' attributes.
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  const char* GetDisplayName() const override { return "Attack Move"; }
  void CreateActionEntity(TERef& out) override;
  void ResolveLinks(TEObject* newOwner, TEResourceManager* table) override;
  void ReleaseLinks() override;
  void GetPhaseNames(TEStrings* names) override;
  // State 1-3, else null.
  TCAMAStateAttributes* GetState(int32_t state);

  TCAMAStateAttributes states[3];  // take-off, flight, land
};

class TCAttackMoveAE : public TCActionE {
  TE_CLASS_INFO(TCAttackMoveAE, TCActionE, 0x464494)

 public:
  // A TCAttackMoveRequest (kActionRequestAttackMove) through Init.
  int32_t FillRequest(const TCActionRequest& request) override;
  // -1 for a state other than 1-3; the reply gets the resource and the
  // state's length.
  int32_t Init(const TCAttackMoveRequest& request, TCAttackMoveReply* reply);
  int32_t Start(const int64_t* now) override;
  bool Update(const int64_t* now, const int64_t* elapsed) override;
  void Stop(const int64_t* now) override;

  int32_t state = 0;
  int64_t stateLength = 0;
  int64_t endTime = 0;
};
