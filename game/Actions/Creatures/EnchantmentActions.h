// Three state actions a creature holds for an open-ended time: enchanted
// (loops its animation and turns on the spot towards who enchanted it),
// hurting toe (hops a random number of times turning towards random
// directions) and stealth (a lead-in, the image faded to the stealth
// opacities of the character's level, ready for combat after a delay).
//
// Simulation thread only; no locks.
#pragma once
#include <cstdint>

#include "game/Actions/Core/ActionEntity.h"

class TEStrings;

class TCEnchantedAR : public TCActionR {
  TE_CLASS_INFO(TCEnchantedAR, TCActionR, 0x464486)

 public:
  TCEnchantedAR() { significance = 2; }
  // The action resource's fields, 15 "Multimedia", then 20 animation, 21
  // multimedia, 22 turn speed.
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  const char* GetDisplayName() const override { return "Enchanted"; }
  void CreateActionEntity(TERef& out) override;
  void ResolveLinks(TEObject* newOwner, TEResourceManager* table) override;
  void ReleaseLinks() override;
  void GetPhaseNames(TEStrings* names) override;

  TKZAnimationLink animation;  // "Being Enchanted Animation"
  TMultimediaR enchantedMultimedia;  // "Being Enchanted Multimedia"
  float turnSpeed = 1.0f;      // "Turn Speed (>= 0.0f) (radians / second)"
};

class TCEnchantedAE : public TCActionE {
  TE_CLASS_INFO(TCEnchantedAE, TCActionE, 0x464487)

 public:
  // The look-at target of a TCEntityRequest (kActionRequestEntity).
  int32_t FillRequest(const TCActionRequest& request) override;
  int32_t Start(const int64_t* now) override;
  bool Update(const int64_t* now, const int64_t* elapsed) override;
  bool CanBeInterruptedBy(TActionEntity* next, const int64_t* now) override;
  void Stop(const int64_t* now) override;

  TERef lookAt;  // TKZLocalEntity
};

class TCHurtingToeAR : public TCActionR {
  TE_CLASS_INFO(TCHurtingToeAR, TCActionR, 0x464488)

 public:
  TCHurtingToeAR() { significance = 2; }
  // The action resource's fields, 15 "Multimedia", then 20 animation, 21
  // multimedia, 22 minimum and 23 maximum hops, 24 turn speed.
  void SerializeFields(TEStorageStream* stream) override;
  // Hops below 1 as 1 with minimum <= maximum kept; turn speed 0 or less as
  // 0.
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  const char* GetDisplayName() const override { return "Hurting Toe"; }
  void CreateActionEntity(TERef& out) override;
  void ResolveLinks(TEObject* newOwner, TEResourceManager* table) override;
  void ReleaseLinks() override;
  void GetPhaseNames(TEStrings* names) override;

  TKZAnimationLink animation;  // "Hurting Toe Animation"
  TMultimediaR toeMultimedia;  // "Hurting Toe Multimedia"
  int32_t minimumHops = 1;     // "Min. Animation Hops (> 0)"
  int32_t maximumHops = 1;     // "Max. Animation Hops (> 0)"
  float turnSpeed = 3.0f;      // "Turn Speed (>= 0.0f) (radians / second)"
};

class TCHurtingToeAE : public TCActionE {
  TE_CLASS_INFO(TCHurtingToeAE, TCActionE, 0x464489)

 public:
  static constexpr int64_t kDirectionChange = 500000;

  // The start deadline of a TCEndTimeRequest (kActionRequestEndTime).
  int32_t FillRequest(const TCActionRequest& request) override;
  // -1 once the deadline has come, or without an animation.
  int32_t Start(const int64_t* now) override;
  bool Update(const int64_t* now, const int64_t* elapsed) override;
  bool CanBeInterruptedBy(TActionEntity* next, const int64_t* now) override;
  void Stop(const int64_t* now) override;

  int64_t deadline = 0;
  int32_t hops = 1;
  int64_t endTime = 0;
  TEVector2 hopDirection = {0.0f, 0.0f};
  int64_t nextDirectionChange = 0;

 private:
  void Finish();
};

class TCStealthAR : public TCActionR {
  TE_CLASS_INFO(TCStealthAR, TCActionR, 0x46448d)

 public:
  // The action resource's fields, 15 "Multimedia", then 20-23 animations
  // and multimedia, 24 fade-out duration, 25 combat-ready delay.
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  const char* GetDisplayName() const override { return "Stealth"; }
  void CreateActionEntity(TERef& out) override;
  void ResolveLinks(TEObject* newOwner, TEResourceManager* table) override;
  void ReleaseLinks() override;
  void GetPhaseNames(TEStrings* names) override;

  TKZAnimationLink leadInAnimation;   // "Going Into Stealth Animation"
  TKZAnimationLink stealthAnimation;  // "Being Stealthed Animation"
  TMultimediaR leadInMultimedia;      // "Going Into Stealth Multimedia"
  TMultimediaR stealthMultimedia;     // "Being Stealthed Multimedia"
  float fadeOutDuration = 1.5f;       // "Fade-out Duration (>= 0.0) (s)"
  float combatReadyDelay = 1.0f;      // "Combat-Ready Delay (>= 0.0) (s)"
};

class TCStealthAE : public TCActionE {
  TE_CLASS_INFO(TCStealthAE, TCActionE, 0x46448c)

 public:
  int32_t Start(const int64_t* now) override;
  bool Update(const int64_t* now, const int64_t* elapsed) override;
  // Refuses to be switched at once: ends at its next update.
  bool CanBeInterruptedBy(TActionEntity* next, const int64_t* now) override;
  void Stop(const int64_t* now) override;
  bool IsReadyForCombat() const { return combatReadyTime == 0; }
  // The friendly, neutral and hostile opacities of the character's stealth
  // level; full opacity for a level outside 1-10 or without minion
  // settings.
  static void StealthOpacities(TCharacterE* character, float out[3]);

  int32_t phase = 0;  // 0 none, 1 going into stealth, 2 stealthed
  int64_t leadInEnd = 0;
  int64_t combatReadyTime = 0;
  uint8_t raisedCount = 0;
};
