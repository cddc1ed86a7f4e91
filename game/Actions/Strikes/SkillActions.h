// Skill actions: the running action a live skill queues to play its
// animation and call the skill back. The base plays the animation, triggers
// the skill once at the trigger moment and refuses interruption before the
// interrupt moment; the touch kind sweeps and executes the skill once per
// entity it touches, the global kind notifies the skill when it starts and
// stops, and the shockwave closes the character's attach tracker for a
// window of the animation. Skill actions have no resource of their own:
// everything comes from the skill through the record.
//
// Simulation thread only; no locks.
#pragma once
#include <cstdint>
#include <vector>

#include "game/Actions/Core/ActionEntity.h"
#include "game/Skills/Skill.h"
#include "game/Skills/SkillActionRequest.h"

class TAttachTrackerParentE;

// The skill-action factory the live skills call: the action of the class
// set up from the request and queued on the character (priority 1, flags
// 9); the action id, or negative when it cannot be made, set up or queued.
int32_t MakeAndQueueSkillAction(uint32_t actionClassId, const SkillActionRecord& request, TCharacterE* character);

// An animation's length in microseconds at the speed: over |speed|, the
// length itself for 0 or not a number, saturated at 9e18.
int64_t ScaledLength(int64_t length, float speed);

class TCSkillAE : public TCActionE {
  TE_CLASS_INFO(TCSkillAE, TCActionE, 0x464418)

 public:
  TCSkillAE() = default;
  ~TCSkillAE() override;
  // Duration x interrupt moment.
  int64_t GetDuration() override;
  // Sets the stop request; yes only for a next action with queue flag 0x04.
  bool CanBeInterruptedBy(TActionEntity* next, const int64_t* now) override;
  // The base start; -1 when the skill is gone or its cost check refuses;
  // the animation on track 3, the duration its length over the speed.
  int32_t Start(const int64_t* now) override;
  // The end effect of a player's skill, the action track faded out,
  // success, the base stop.
  void Stop(const int64_t* now) override;
  // The running test and time; the trigger once at the trigger moment.
  bool Update(const int64_t* now, const int64_t* elapsed) override;
  virtual bool TriggersAtMoment() { return true; }
  // -1 without an animation; copies the record.
  virtual int32_t Setup(const SkillActionRecord& record);
  // Executes the skill (when it still exists) with the launch point in the
  // world; the triggered flag is set either way.
  void Trigger();
  // Executes the skill with `record`'s target; false when it is gone.
  bool Execute(const TMoveTarget& executeTarget);
  TCSkill* FindSkill() const;
  // (now - start) / duration; 1 for a duration of 0.
  float Progress(int64_t now) const;
  // Plays the animation on track 3 and takes its duration; -1 without.
  int32_t PlaySkillAnimation();
  // The character's position as the launch point (in its layer's frame).
  void LaunchFromCharacter();

  int32_t skillId = -1;
  TMoveTarget target;
  TSkillUseParameters use;
  float triggerMoment = 0.0f;
  float interruptMoment = 0.0f;
  TEVector3 launchPoint = {0.0f, 0.0f, 0.0f};  // in the character's layer frame
  TERef animation;  // TREAnimationResource
  float speed = 0.0f;
  float fadeIn = 0.0f;
  float fadeOut = 0.0f;
  bool triggered = false;
};

class TCTouchSkillAE : public TCSkillAE {
  TE_CLASS_INFO(TCTouchSkillAE, TCSkillAE, 0x464456)

 public:
  // Base start, the launch point, the skill told, then the approach.
  int32_t Start(const int64_t* now) override;
  // Base update, then the sweep through the damage window.
  bool Update(const int64_t* now, const int64_t* elapsed) override;
  bool TriggersAtMoment() override { return false; }
  int32_t Setup(const SkillActionRecord& record) override;
  // Executes the skill on every entity the sweep's boxes from `from` to
  // `to` touch that was not touched yet, while targets remain.
  void TouchSweep(float from, float to);

  int32_t remainingTargets = 0;
  float damageStart = 0.0f;
  float damageEnd = 0.0f;
  float lastSwept = 0.0f;
  float rangeMin = 0.0f;
  float rangeMax = 0.0f;
  std::vector<uint32_t> touchedIds;  // sorted
};

class TCGlobalSkillAE : public TCSkillAE {
  TE_CLASS_INFO(TCGlobalSkillAE, TCSkillAE, 0x46442a)

 public:
  // Base start, the launch point, the skill told.
  int32_t Start(const int64_t* now) override;
  // Base stop, then the skill told.
  void Stop(const int64_t* now) override;
};

class TCShockwaveSAE : public TCGlobalSkillAE {
  TE_CLASS_INFO(TCShockwaveSAE, TCGlobalSkillAE, 0x46444d)

 public:
  int32_t Setup(const SkillActionRecord& record) override;
  // Base update, then the attach lock window.
  bool Update(const int64_t* now, const int64_t* elapsed) override;
  // Releases a held lock first.
  void Stop(const int64_t* now) override;
  TAttachTrackerParentE* GetTracker() const;
  void TakeAttachLock();
  void ReleaseAttachLock();

  float attachStart = 0.0f;
  float attachEnd = 0.0f;
  bool attachLocked = false;
};
