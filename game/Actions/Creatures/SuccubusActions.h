// The succubus's kidnap stages and its victim's: fixed sets of an
// animation with a multimedia list, one set played by a running action,
// once or looped. A succubus set followed by another keeps the action
// track running when its creator cleared the fade-out flag.
//
// Simulation thread only; no locks.
#pragma once
#include <cstdint>

#include "game/Actions/Core/ActionEntity.h"
#include "game/Actions/Core/CreatureActionRequests.h"

class TEStrings;

class TCSuccubusSetAR : public TCActionR {
  TE_CLASS_INFO(TCSuccubusSetAR, TCActionR, 0x464483)

 public:
  static constexpr int32_t kSetCount = 5;  // grab, tease, start mutilating, mutilate, enchant projectile

  // The action resource's fields, 15 "Multimedia", then 20-27 the
  // animations and multimedia in stored order, 28 the enchant projectile's
  // multimedia.
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  const char* GetDisplayName() const override { return "Succubus Set"; }
  void CreateActionEntity(TERef& out) override;
  void ResolveLinks(TEObject* newOwner, TEResourceManager* table) override;
  void ReleaseLinks() override;
  void GetPhaseNames(TEStrings* names) override;
  // The set's animation (none for set 4) and multimedia; null outside 0-4.
  TKZAnimationLink* GetAnimation(int32_t set);
  TMultimediaR* GetSetMultimedia(int32_t set);

  TKZAnimationLink animations[4];  // grab, tease, start mutilating, mutilate
  TMultimediaR setMultimedia[5];   // the same, then the enchant projectile
};

class TCSuccubusSetAE : public TCActionE {
  TE_CLASS_INFO(TCSuccubusSetAE, TCActionE, 0x464482)

 public:
  static constexpr int64_t kEndless = -1;  // all ones

  // TCSuccubusSetParameters (kActionRequestSuccubusSet).
  int32_t FillRequest(const TCActionRequest& request) override;
  void SetParameters(const TCSuccubusSetParameters& values);
  // -1 for a set outside the resource's or without an animation.
  int32_t Start(const int64_t* now) override;
  bool Update(const int64_t* now, const int64_t* elapsed) override;
  // Any follower but another succubus set fades the track at Stop.
  bool CanBeInterruptedBy(TActionEntity* next, const int64_t* now) override;
  void Stop(const int64_t* now) override;

  int32_t setIndex = -1;
  int32_t durationMode = 0;
  int64_t setDuration = 0;
  int64_t endTime = 0;
  TKZAnimationLink* animation = nullptr;  // the resource's; not owned
  TMultimediaR* setList = nullptr;        // the resource's; not owned
  uint8_t fadeOut = 1;
};

class TCSuccubusVictimSetAR : public TCActionR {
  TE_CLASS_INFO(TCSuccubusVictimSetAR, TCActionR, 0x464485)

 public:
  static constexpr int32_t kSetCount = 4;  // grabbed, teased, mutilated, enchanted

  // The action resource's fields, 15 "Multimedia", then 20-27 each set's
  // animation and multimedia.
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  const char* GetDisplayName() const override { return "Succubus Victim Set"; }
  void CreateActionEntity(TERef& out) override;
  void ResolveLinks(TEObject* newOwner, TEResourceManager* table) override;
  void ReleaseLinks() override;
  void GetPhaseNames(TEStrings* names) override;

  TKZAnimationLink animations[kSetCount];
  TMultimediaR setMultimedia[kSetCount];
};

class TCSuccubusVictimSetAE : public TCActionE {
  TE_CLASS_INFO(TCSuccubusVictimSetAE, TCActionE, 0x464484)

 public:
  // TCVictimSetParameters (kActionRequestVictimSet).
  int32_t FillRequest(const TCActionRequest& request) override;
  // -1 for a set outside the resource's or without an animation.
  int32_t Start(const int64_t* now) override;
  bool Update(const int64_t* now, const int64_t* elapsed) override;
  void Stop(const int64_t* now) override;

  int32_t setIndex = -1;
  int32_t loop = 0;
  int64_t endTime = 0;
  TKZAnimationLink* animation = nullptr;  // the resource's; not owned
  TMultimediaR* setList = nullptr;        // the resource's; not owned
};
