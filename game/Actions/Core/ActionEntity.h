// The running action of every action kind (TCActionE) over the character:
// its running test, its multimedia lists on the character's multimedia
// object, its perception, its node calls and the animation operations that
// play on the character mixer's action track (track 3). Also the interrupt
// action, the running action of a custom action and the pose resource.
//
// Simulation thread only; no locks.
#pragma once
#include <cstdint>

#include "game/Characters/Core/CharacterActionControl.h"
#include "game/Characters/Resources/CharacterActions.h"

class TKZAnimationLink;
class TKZWorld;
class TRETrackAM;

class TCActionE : public TActionEntity {
  TE_CLASS_INFO(TCActionE, TActionEntity, 0x464008)

 public:
  static constexpr int32_t kActionTrack = 3;
  static constexpr float kPerceptionRadius = 20.0f;

  TCActionE() = default;

  bool CanBeInterruptedBy(TActionEntity* next, const int64_t* now) override;
  // The start time; with a character the primary list, then the secondary.
  int32_t Start(const int64_t* now) override;
  // With a character: the primary list stopped, then the secondary.
  void Stop(const int64_t* now) override;
  // IsRunning, then UpdateTime; answers the running result.
  bool Update(const int64_t* now, const int64_t* elapsed) override;
  // Flag 0x20, the character; the resource's "Multimedia" as both lists
  // unless a primary list is set already.
  void BindToCharacter(TCharacterE* value) override;
  // Flag 0x20 cleared, the perception withdrawn, both lists stopped.
  void End() override;
  virtual TEObject* GetTarget() { return nullptr; }
  virtual int32_t GetSavedAppearance() { return -1; }
  // The multimedia lists' animation triggers and timed items.
  virtual void UpdateTime(const int64_t* now, const int64_t* elapsed);
  // Sets the node-left flag for a null node or one of layer -1; then the
  // character leaves its node or moves onto it (deferred: after any pending
  // snap). 0 without a character.
  virtual int64_t OccupyNode(bool deferred, const TKZNode* node);
  virtual void SettleOnNode();
  virtual void SetPrimaryMultimedia(TMultimediaR* list, int32_t argument);

  // False once finished; else while now - start is at most the duration
  // (GetDuration under a stop request); -1 is open-ended.
  bool IsRunning(const int64_t* now, const int64_t* elapsed);
  // With a character in a world that has a perception manager: the
  // action's perception (none at Significance 0 or without a resource).
  void PostPerception() override;
  void WithdrawPerception() override;
  TEObject* CreatePerception(TEObject* manager);

  // On track 3; -1 without an animation, else the mixer's result.
  int32_t PlayAnimation(TKZAnimationLink* link, float minFraction, float maxFraction);
  int32_t PlayAnimationWithMotion(TKZAnimationLink* link, float minFraction, float maxFraction, bool motion);
  int32_t PlayBlendedAnimation(TKZAnimationLink* link, float a, float b, bool motion);
  int32_t PlayBlendedAnimationAnyPhase(TKZAnimationLink* link) { return PlayBlendedAnimation(link, 0.0f, 1.0f, false); }
  void SetAnimationSpeed(float speed);
  int32_t ResumeActionTrack(int64_t a, int64_t b);
  // The world of the character's map; null without.
  TKZWorld* GetWorld() const;
  // The character's own clock; 0 without a character.
  int64_t GetCharacterTime() const;
  // The action track when it has an animation, else null.
  TRETrackAM* GetPlayingActionTrack() const;

 private:
  int32_t StartOnTrack(TKZAnimationLink* link, float minFraction, float maxFraction, bool secondMode, bool motion);
};

// Breaks off what a character does: answers false at its first update and
// reports success.
class TCInterruptAE : public TCActionE {
  TE_CLASS_INFO(TCInterruptAE, TCActionE, 0x46440e)

 public:
  bool Update(const int64_t*, const int64_t*) override { return false; }
  void Stop(const int64_t* now) override {
    runningFlags |= kActionSucceeded;
    TCActionE::Stop(now);
  }
  virtual bool IsInterrupt() { return true; }
};

// The running action of a custom action: under a stop request its stop
// fades the action track out over 200,000 microseconds.
class TCCustomAE : public TCActionE {
  TE_CLASS_INFO(TCCustomAE, TCActionE, 0x464404)

 public:
  static constexpr int64_t kStopFade = 200000;
  void Stop(const int64_t* now) override;
};

// Weapon-kind set bits: 31 also stands for kinds 1, 3, 7, 9 and 30 for 2,
// 4, 8.
constexpr uint32_t kWeaponSingleKinds = 0x28a;
constexpr uint32_t kWeaponDoubleKinds = 0x114;

// A character's idle pose: picked by weapon kind and state, never run.
class TCPoseAR : public TCCustomAR {
  TE_CLASS_INFO(TCPoseAR, TCCustomAR, 0x46444a)

 public:
  // The custom action's fields, 30 conditions, 32 weapons.
  void SerializeFields(TEStorageStream* stream) override;
  // The custom action's properties, "Conditions", "Weapons".
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  const char* GetDisplayName() const override { return "Pose"; }
  // Kind, weapon and condition tests (one bit of 0-1 and one of 2-3).
  bool MatchesQuery(const TCActionQuery& query) const override;

  uint32_t conditions = 0xffffffffu;  // "Conditions"
  uint32_t weapons = 0x80000001u;     // "Weapons"
};
