// The character's side of its running actions: the running-action base the
// action control drives, the control that queues, starts, updates and ends
// them, the events it reports to the character, and the least live
// multimedia object that actions play their multimedia lists on.
//
// Everything here runs on the simulation thread inside the character's tick
// and takes no locks.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "base/Object/EObject.h"
#include "base/Object/EObjectList.h"
#include "sound/Multimedia.h"

class TCharacterE;
class TCActionR;
struct TKZNode;

// Running flags of a running action.
constexpr uint8_t kActionStopRequested = 0x01;
constexpr uint8_t kActionFinished = 0x04;
constexpr uint8_t kActionStarted = 0x08;
constexpr uint8_t kActionSucceeded = 0x10;
constexpr uint8_t kActionBound = 0x20;

// Queue flags.
constexpr uint8_t kQueueSupersedes = 0x01;
constexpr uint8_t kQueueProtected = 0x02;
constexpr uint8_t kQueueReplacesEqual = 0x04;
constexpr uint8_t kQueueYields = 0x08;

// What a starter hands the running action it made: the kind of request (the
// kinds and records are the starters', CharacterStarters.h) and its bytes.
struct TCActionRequest {
  int32_t kind = 0;
  const void* data = nullptr;
  uint32_t size = 0;
};

// The running-action base: what the action control stamps and reads, and
// the operations it calls. The running actions themselves (TCActionE and
// its kinds) implement the operations over the character.
class TActionEntity : public TEObject {
  TE_CLASS_INFO(TActionEntity, TEObject, 0x467005)

 public:
  virtual int64_t GetDuration() { return duration; }
  virtual bool CanBeInterruptedBy(TActionEntity* next, const int64_t* now) = 0;
  // Negative: the control ends the action at once.
  virtual int32_t Start(const int64_t* now) = 0;
  virtual void Stop(const int64_t* now) = 0;
  // False: the control stops and ends the action.
  virtual bool Update(const int64_t* now, const int64_t* elapsed) = 0;
  virtual void BindToCharacter(TCharacterE* character) = 0;
  // Called exactly once when the action leaves the control.
  virtual void End() = 0;
  // The perception announcing the action to the character's surroundings.
  virtual void PostPerception() {}
  virtual void WithdrawPerception() {}
  // The action's own fill from a starter's request; negative refuses it and
  // the starter queues nothing. An action that takes no request accepts.
  virtual int32_t FillRequest(const TCActionRequest& request) {
    (void)request;
    return 0;
  }
  // While it runs the character counts as knocked back (a body lying
  // stunned after a fall).
  virtual bool CountsAsKnockedBack() const { return false; }

  int32_t sequenceNumber = -1;
  uint8_t runningFlags = 0;
  uint8_t queueFlags = 0;
  int32_t priority = 1;
  TERef perception;  // TActionPerception
  TCharacterE* character = nullptr;  // not counted
  TCActionR* resource = nullptr;     // not counted
  int32_t reserved = -1;
  int64_t startTime = 0;
  int64_t duration = -1;  // -1 open-ended
  uint8_t nodeLeft = 0;
  int64_t timeOffset = 0;
  TMultimediaR* primaryMultimedia = nullptr;    // not counted
  TMultimediaR* secondaryMultimedia = nullptr;  // not counted
};

// Running actions, counted by the list.
class TActionEntityList : public TEObjectList {
  TE_CLASS_INFO(TActionEntityList, TEObjectList, 0x467006)

 public:
  // Stored as the plain list stores (kept so, for the two below).
  void SetItem(int32_t index, TEObject* object) final { TEObjectList::SetItem(index, object); }
  // Add, IndexOf and RemoveAt for the action queue, which every character
  // changes several times a tick: the usual case (room left, a few entries)
  // in place, without the calls.
  int32_t Append(TEObject* object) {
    if (count_ == capacity_) return Add(object);
    if (object) object->AddRef();
    items_[count_] = object;
    return count_++;
  }
  int32_t Find(const TEObject* object) const {
    for (int32_t i = 0; i < count_; ++i)
      if (items_[i] == object) return i;
    return -1;
  }
  void TakeOut(int32_t index) {
    if (index < 0 || index >= count_) return;
    // The entry leaves the list before it is released.
    TEObject* old = items_[index];
    --count_;
    // One entry to close up is the usual case: no block move for it.
    if (count_ - index == 1)
      items_[index] = items_[count_];
    else if (count_ > index)
      std::memmove(items_ + index, items_ + index + 1, sizeof(TEObject*) * static_cast<size_t>(count_ - index));
    items_[count_] = nullptr;
    if (old) old->Release();
  }
};

// What the character is told when an action leaves the control.
struct TCActionEvent {
  static constexpr int32_t kFired = 1;  // a trigger action activated its target
  static constexpr int32_t kEnded = 2;
  static constexpr int32_t kSucceeded = 3;
  static constexpr int32_t kStopRequest = 4;  // a behaviour is asked to stop
  int32_t kind = kEnded;
  int32_t sequenceNumber = -1;
  TActionEntity* action = nullptr;
};

// What a character's attached listener is told of its action events.
class TCActionListener {
 public:
  virtual ~TCActionListener() = default;
  virtual void OnActionEvent(TCharacterE* character, const TCActionEvent& event) = 0;
};

// Makers of the running actions that starters make directly rather than
// from a resource, installed with the action classes at start-up; a class
// without a maker is asked of the class registry. The slot keeps what it
// held when nothing is made.
void SetDirectActionMaker(uint32_t classId, TECreatorFn maker);
void MakeDirectAction(uint32_t classId, TERef& out);

class TActionControl : public TEObject {
  TE_CLASS_INFO(TActionControl, TEObject, 0x467002)
};

// One per character, held inside it: the current running action and the
// queue of those waiting to start.
class TCActionControl : public TActionControl {
  TE_CLASS_INFO(TCActionControl, TActionControl, 0x46400d)

 public:
  TCActionControl() = default;
  // Releases the current action and the queue without stopping or ending
  // any action; the character resets the control first.
  ~TCActionControl() override = default;

  // Null: -1, nothing changes. Negative Start: the ended event, Stop, the
  // current action cleared.
  virtual int32_t StartAction(TActionEntity* action, const int64_t* now);
  // Stops the current action (the argument is not used), reports it (kind
  // 3 when it succeeded), ends it and clears it.
  virtual void StopCurrentAction(TActionEntity* action, const int64_t* now);
  // Kind 3 when succeeded is exactly 1, else kind 2.
  virtual void NotifyActionEnded(TActionEntity* action, int32_t succeeded);
  virtual int32_t SetCharacter(TCharacterE* value) {
    character = value;
    return 0;
  }
  // Stamps priority, flags and the next sequence number, binds the action
  // to the character and appends it; answers the sequence number. A null
  // action answers -1 and changes nothing. Inline: characters queue
  // several actions a tick.
  virtual int32_t QueueAction(TActionEntity* action, int32_t priorityValue, uint8_t flags) {
    if (!action) return -1;
    action->priority = priorityValue;
    action->queueFlags = flags;
    action->sequenceNumber = nextSequence++;
    action->BindToCharacter(character);
    queue.Append(action);
    return action->sequenceNumber;
  }
  // The current action's update, the purge of superseded queued actions,
  // then the switch to the queue's head when the rule and the current
  // action allow.
  virtual void Update(const int64_t* now, const int64_t* elapsed);

  // Stops and ends everything without events. Called from inside an
  // action's own Stop (the action takes its character out of the world, or
  // changes its resource), it neither stops that action again nor lets the
  // caller of the Stop report or end it once more: the action ends here,
  // once, with the event its stop still owes.
  void Reset();
  // Drops earlier queued actions that later ones supersede, each ended and
  // reported with kind 2.
  void PurgeSuperseded();
  // The interruption rule between the head and the current action.
  bool CanSwitchToHead() const;
  bool IsActionPending(int32_t sequence) const;
  bool IsCurrentActionOfClass(uint32_t classId) const;
  bool ListHasClassId(uint32_t classId) const;
  bool HasActionOfClass(uint32_t classId) const { return IsCurrentActionOfClass(classId) || ListHasClassId(classId); }
  // Ends every queued action, last first, each with a kind 2 event; the
  // current action keeps running.
  void EndAllActions();
  // The same for the queued actions exactly of the class; true when one
  // was ended.
  bool EndQueuedActionsOfClass(uint32_t classId);
  TActionEntity* GetCurrentAction() const { return static_cast<TActionEntity*>(current.Get()); }
  TActionEntity* GetQueuedAction(int32_t index) const { return static_cast<TActionEntity*>(queue.GetItem(index)); }
  int32_t GetQueueCount() const { return queue.GetCount(); }

  TCharacterE* character = nullptr;  // not counted
  uint8_t activated = 0;             // set by the character; not read here
  int32_t nextSequence = 0;
  TActionEntityList queue;
  TERef current;  // TActionEntity, started

 private:
  // The update's steps, parameterised on whether the control's own slots
  // run (a control of exactly this class: their bodies are taken in place,
  // without the call and without a second hold of an action the update
  // holds already) or the slots are called, as a subclass may override
  // them.
  template <bool kOwnSlots>
  void UpdateWith(const int64_t* now, const int64_t* elapsed);
  template <bool kOwnSlots>
  void PurgeWith();
  template <bool kOwnSlots>
  void NotifyWith(TActionEntity* action, int32_t succeeded);
  // Stops the current action for the update, which holds `held`.
  template <bool kOwnSlots>
  void StopCurrentFor(TActionEntity* held, const int64_t* now);
  // The stop and start slots' bodies over an action the caller holds.
  template <bool kOwnSlots>
  void StopHeld(TActionEntity* action, const int64_t* now);
  template <bool kOwnSlots>
  int32_t StartHeld(TActionEntity* action, const int64_t* now);
  // Takes the queued action at the index out (held by the caller), ends it
  // and reports kind 2.
  template <bool kOwnSlots>
  void EndQueuedAt(int32_t index);

  // The action whose Stop runs now, whether its stopper still owes it the
  // ended event, and whether a Reset from inside that Stop ended it.
  struct TStopping {
    TActionEntity* action = nullptr;
    bool owesEvent = false;
    bool ended = false;
  };
  // Runs the action's Stop marked as stopping; true when a Reset from
  // inside it ended the action (then the caller neither reports nor ends
  // it).
  bool StopMarked(TActionEntity* action, const int64_t* now, bool owesEvent);
  TStopping stopping_;
  // Set by a start refused with the action ended from inside its Stop.
  bool startEndedInStop_ = false;
};

