// The transportable object as its carriers see it: the stage of its carry
// (picking up, carrying, lowering...), the attach points the carriers hold
// on to, and the grip point a carrier's hands find on it. The object's own
// movement, its goal search and its commit points belong to the task
// objects; here the entity keeps the state those set.
//
// Simulation thread only.
#pragma once
#include <cstdint>

#include "game/Entity/Core/AttachTracker.h"
#include "game/Objects/Objects.h"

// Told what happens to a transportable it is registered with.
class TTransportableOEEventReceiver : public TEObject {
  TE_CLASS_INFO(TTransportableOEEventReceiver, TEObject, 0x463110)

 public:
  virtual void OnDelivered() {}
};

class TTransportableOE : public TCustomOE {
  TE_CLASS_INFO(TTransportableOE, TCustomOE, 0x463058)

 public:
  // Stages of a carry.
  enum : int32_t {
    kStageIdle = 0,
    kStageWaiting = 1,
    kStagePickingUp = 2,
    kStageCarrying = 3,
    kStageLowering = 4,
    kStageDelivered = 5,
    kStageDropped = 6,
    kStageDestroyed = 7,
  };

  TTransportableOE() = default;
  ~TTransportableOE() override;

  TEObject* GetAttachTrackerParent() override { return &tracker; }
  // A victim's transportable is an unseen handle on its load: it may come
  // without a model.
  bool RequiresModel() override { return false; }
  // What it offers its player's minions while enabled: the transport
  // task's kind.
  static constexpr int32_t kInteractionTransport = 29;
  int32_t ListInteractions(TEIntList* list) override;

  // Binds the carriers' attach points from the tracker resource, kept in
  // object space and placed under the object's position.
  int32_t BindAttachPoints(TAttachTrackerR* resource);
  // Moves the object and its attach points (their directions stay).
  void MoveTo(const TEVector3& position);
  // A jump, not a carry: whatever hangs on its attach points lets go, then
  // the object and its points take the placement, at rest.
  void TeleportTo(const TKZTransform& placement);

  // True in the stages in which nobody carries it (0, 1, 5, 6 and 7).
  bool IsNotCarried() const;
  // The point the hands at `hands` hold: straight above or below them on
  // the object's grip plane (the object's height plus the grip height,
  // scaled by the carrier's size value when that is positive); +infinity
  // without a grip plane (a negative grip height) or for hands that are
  // not finite.
  void GetGripPoint(const TEVector3& hands, TEVector3* out, float sizeValue);

  // What the transport task reads and sets: the focused task's lock, the
  // player's steering input (stored, then applied), the carriers that let
  // go (each recorded once) and its own full flag.
  void Lock() { locked = 1; }
  void Unlock() { locked = 0; }
  void SetSteering(float directionX, float directionZ, float secondX, float secondZ, float strength);
  // The carry itself belongs to the task objects: here the count of
  // applications.
  virtual void ApplySteering() { ++steeringApplied; }
  // The minion recorded once.
  void NoteLetGo(TKZEntity* minion);
  bool IsMoving() const { return velocity.x != 0.0f || velocity.y != 0.0f || velocity.z != 0.0f; }

  // The carried load (a subdued character); none when empty.
  void SetLoad(TKZEntity* entity) { load = entity; }
  TKZEntity* GetLoad() const { return load.As<TKZEntity>(); }
  // Receivers are held counted and told in registration order; one
  // registered twice is held once.
  void RegisterEventReceiver(TTransportableOEEventReceiver* receiver);
  void UnregisterEventReceiver(TTransportableOEEventReceiver* receiver);
  int32_t GetEventReceiverCount() const { return receivers.GetCount(); }
  // The delivered stage, then every receiver told.
  void Deliver();
  // Whether a carrier holds on at the attach point (the first carrier
  // takes point 4).
  bool IsAttachPointTaken(int32_t index) const;
  static constexpr int32_t kFirstCarrierPoint = 4;
  // In the world (entity flag 0x2) and not leaving it.
  bool IsInWorld() const { return (flags & kFlagActive) && !(flags & kFlagLeaving); }
  // The carry ended under its carriers (its load died): the motion stops
  // and the stage follows the carriers still holding on (waiting with
  // some, idle without).
  void ResetMove();

  int32_t stage = kStageIdle;
  int32_t carrierCount = 0;
  TERef load;
  TEObjectList receivers;
  float gripHeight = 1.0f;  // metres above the object's origin; negative: none
  TAttachTrackerParentE tracker;
  // The group (a player, or another group) whose carriers hold it; none
  // while nobody carries it.
  TERef holder;
  uint8_t locked = 0;
  uint8_t full = 0;
  float drownDelay = 1.0f;  // "Drown Delay (> 0.0) (s)"
  TEVector3 velocity = {0.0f, 0.0f, 0.0f};
  float steerDirection[2] = {0.0f, 0.0f};
  float steerSecond[2] = {0.0f, 0.0f};
  float steerStrength = 0.0f;
  int32_t steeringApplied = 0;
  TEObjectList letGo;

 private:
  void PlaceAttachPoints();

  TAttachPointList localPoints;  // the points in object space
};

void RegisterTransportableClasses();
