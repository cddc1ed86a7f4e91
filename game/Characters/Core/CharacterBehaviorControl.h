// The character's side of its behaviours: the behaviour base with the
// answers the character asks of a running behaviour, the behaviour manager's
// running behaviour, queue, stacked and own lists, and the behaviours the
// character itself makes or its update asks about (drive-back, enchanted,
// fall, dismount).
//
// Simulation thread only; no locks.
#pragma once
#include <cstdint>
#include <vector>

#include "base/Math/EMath.h"
#include "base/Object/EObject.h"
#include "base/Object/EObjectList.h"
#include "game/Entity/Damage.h"

class TCharacterE;
class TCActionSelection;
class TCBehaviorMode;
class TCBehaviorResource;

// A push that may drive a character back: the pusher's position, the push,
// its distance, the chances of tumbling and falling (0..1), the hit's damage
// and the pusher.
struct TDriveBackInfo {
  TEVector3 source = {0.0f, 0.0f, 0.0f};
  TEVector3 push = {0.0f, 0.0f, 0.0f};
  float distance = 0.0f;
  float tumbleChance = 0.0f;
  float fallChance = 0.0f;
  TDamageValues damage;
  TERef reference;
};

class TCBehavior : public TEObject {
  TE_CLASS_INFO(TCBehavior, TEObject, 0x46402a)

 public:
  // Answers of AnswerDriveBack.
  static constexpr int32_t kDriveBackHandled = 0;
  static constexpr int32_t kDriveBackAllowed = 1;

  virtual int32_t GetIdlePriority() { return 16; }
  virtual int32_t GetRunningPriority() { return 16; }
  // Called once the behaviour is in the manager's queue.
  virtual void OnQueued() {}
  // A push asks to drive the character back: 0 the behaviour handled it
  // itself, 1 a drive-back may start, anything else refuses.
  virtual int32_t AnswerDriveBack(const TDriveBackInfo& request) {
    (void)request;
    return kDriveBackAllowed;
  }
  // The action selection of the behaviour's resource; none without one.
  const TCActionSelection* GetActionSelection() const;
  // Whether a reaction (a stumble, a hit-hard) may interrupt the behaviour
  // while it runs; whether it applies to its character and may start now.
  virtual bool IsInterruptibleByReaction() { return true; }
  virtual bool IsApplicable() { return true; }
  virtual bool CanStart() { return true; }
  // Binds the behaviour to its character.
  virtual void Reset(TCharacterE* owner) { character = owner; }

  TCharacterE* character = nullptr;  // not counted
  uint8_t flags = 0;
  int64_t delay = 0;
  int64_t stopRequestTime = -1;
  TCBehaviorResource* resource = nullptr;  // not counted; the character resource keeps it
  int32_t phase = 0;
  uint8_t boosted = 0;
  uint8_t activated = 0;
};

// Made by the character when a push drives it back; keeps the push whole.
class TDriveBackB : public TCBehavior {
  TE_CLASS_INFO(TDriveBackB, TCBehavior, 0x46406d)

 public:
  TDriveBackInfo driveInfo;
  int32_t driveState = 0;
  int32_t actionId = -1;
};

// Made by the character's enchantment code; holds the enchanting source.
class TEnchantedB : public TCBehavior {
  TE_CLASS_INFO(TEnchantedB, TCBehavior, 0x4640c8)

 public:
  TERef source;
};

// The blue minions' resurrect behaviour as far as a character's state
// animation reads it: its state and its mode value.
class TBlueMinionResurrectB : public TCBehavior {
  TE_CLASS_INFO_WITH_BASE_ID(TBlueMinionResurrectB, TCBehavior, 0x4640da, 0x46004d)

 public:
  int32_t resurrectState = 0;
  int32_t modeValue = 0;
};

// The fall: made once per character and kept in its behaviour list; the
// manager picks it as a candidate.
class TFallB : public TCBehavior {
  TE_CLASS_INFO(TFallB, TCBehavior, 0x46405c)

 public:
  TEVector3 velocity = {0.0f, 0.0f, 0.0f};
};

// Starting, it ends the pre-dismount phase: mountMode 0 and the dismount
// pending for the end of the update.
class TPreDismountB : public TCBehavior {
  TE_CLASS_INFO(TPreDismountB, TCBehavior, 0x464129)

 public:
  void Start();
};

// The follow-up behaviours of a completed dismount; they hold the dismount's
// parameters.
class TDismountB : public TCBehavior {
  TE_CLASS_INFO(TDismountB, TCBehavior, 0x46412a)

 public:
  TERef context;  // TDismountBehaviorContext
};

// How a behaviour waits in the queue: its priority (-1: the behaviour's idle
// priority whenever entries are compared) and its time to live
// (microseconds, -1 forever).
struct TCBehaviorQueueRequest {
  int32_t priority = -1;
  int32_t timeToLive = 500000;
};

struct TCBehaviorQueueEntry {
  TERef behavior;  // TCBehavior
  int32_t timeToLive = -1;
  int32_t sequence = 0;
  int32_t priority = -1;
  int32_t word = 0;
};

class TCBehaviorManager : public TEObject {
  TE_CLASS_INFO(TCBehaviorManager, TEObject, 0x464034)

 public:
  TCBehaviorManager() = default;
  TCBehaviorManager(const TCBehaviorManager&) = delete;
  TCBehaviorManager& operator=(const TCBehaviorManager&) = delete;

  // With the default request {-1, 500000}: the behaviour's own idle
  // priority, dropped after half a second in the queue.
  int32_t QueueBehavior(TCBehavior* behavior) { return QueueBehaviorWithPriority(behavior, TCBehaviorQueueRequest{}); }
  // Inserts after every entry of the same or a higher priority (earlier
  // entries keep their place), then tells the behaviour. -1 for null.
  int32_t QueueBehaviorWithPriority(TCBehavior* behavior, const TCBehaviorQueueRequest& request);
  // The class test: the running behaviour, a queued or a stacked one is of
  // the class (or derives from it).
  bool HasBehaviorOfClass(uint32_t classId) const;
  // The last of the character's own behaviours of the class, or null.
  TCBehavior* FindLastBehavior(uint32_t classId) const;
  TCBehavior* GetRunning() const { return running.As<TCBehavior>(); }
  int32_t GetQueueCount() const { return static_cast<int32_t>(queue.size()); }
  const TCBehaviorQueueEntry& GetQueueEntry(int32_t index) const { return queue[static_cast<size_t>(index)]; }
  // The current mode's action selection; none without a mode.
  const TCActionSelection* GetModeSelection() const;
  // Drops the running behaviour, the queue, the stacked and own lists.
  void Clear();

  TCharacterE* character = nullptr;  // not counted
  TEObjectList behaviors;            // one per behaviour resource
  TERef running;                     // TCBehavior
  int32_t runningPriority = 16;
  int32_t queueSequence = 0;
  std::vector<TCBehaviorQueueEntry> queue;  // highest priority first
  TEObjectList stacked;
  TCBehaviorMode* mode = nullptr;  // not counted; the character resource keeps its modes

  // The reactions' side (CharacterReactions.cpp). The first of the
  // character's own behaviours of the class that applies and can start now,
  // or null.
  TCBehavior* FindStartableBehavior(uint32_t classId) const;
  // Joins the character's own behaviours.
  void AddBehavior(TCBehavior* behavior);
  // The candidates the selection picks from are rebuilt from the own
  // behaviours (counted until the selection exists).
  void RebuildCandidates() { ++candidateRebuilds; }
  uint8_t automaticSelection = 0;  // set by a fall: the selection picks the next behaviour
  int32_t candidateRebuilds = 0;
};
