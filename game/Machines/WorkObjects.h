// The minion task objects the work actions handle, as far as the actions
// ask them: a pushable object (its walk surface and whether its push is
// finished), a wheel axle (whether it has turned its full amount), a minion
// converter (releasing a transformed minion) and a changing room (its
// occupants, outfit and change time). Their own behaviour and resources
// belong to the task objects.
//
// Simulation thread only.
#pragma once
#include <cstdint>

#include "game/Entity/Core/AttachTracker.h"
#include "game/Objects/MarkerObjects.h"
#include "game/Objects/Objects.h"
#include "kz/Grid/KZNodeManager.h"

class TPushableOE : public TCustomOE {
  TE_CLASS_INFO(TPushableOE, TCustomOE, 0x463047)

 public:
  // What the pushable offers its player's minions: the push task's kind.
  static constexpr int32_t kInteractionPush = 15;
  // "Auto-push Mode" 1: the player steers the push through the task.
  static constexpr int32_t kAutoPushSteered = 1;
  // The attach colour of its pushers.
  static constexpr int32_t kPusherColour = 2;

  TPushableOE() = default;
  ~TPushableOE() override;

  // Whether the pushable has reached its end.
  virtual bool IsPushFinished() { return reachedEnd != 0; }
  // The pushers' attach points: the tracker bound to the resource with the
  // points where the resource holds them.
  TEObject* GetAttachTrackerParent() override { return &tracker; }
  int32_t BindAttachPoints(TAttachTrackerR* resource);
  // Until its resource brings pusher points, a pushable entering the world
  // without any lays one at the middle of each side of its bounds (1 m out
  // without bounds), facing its centre.
  void Activate(TKZWorld* world) override;
  // While enabled, the push task's kind.
  int32_t ListInteractions(TEIntList* list) override;
  // Any velocity component not 0.
  bool IsMoving() const { return velocity.x != 0.0f || velocity.y != 0.0f || velocity.z != 0.0f; }
  // "Character Animation Type: Forward" moving forwards, "...: Backwards"
  // moving backwards, else 0.
  int32_t GetCurrentAnimationType() const;
  // The instance's override when it has one (0 or more), else the
  // resource's.
  int32_t GetAutoPushMode() const { return autoPushOverride >= 0 ? autoPushOverride : autoPushMode; }
  // The steering input stored (a direction, a second vector, a strength),
  // then applied.
  void SetSteering(float directionX, float directionZ, float secondX, float secondZ, float strength);
  void ClearSteering() { SetSteering(0.0f, 0.0f, 0.0f, 0.0f, 0.0f); }
  // The push follows the stored input; the movement itself belongs to the
  // task objects, so here only the count of applications.
  virtual void ApplySteering() { ++steeringApplied; }
  // The position put onto the pushable's walk surface; false when it has
  // none there (the position is kept).
  virtual bool PlaceOnWalkSurface(TEVector3* position) {
    (void)position;
    return false;
  }

  uint8_t reachedEnd = 0;
  // The push's current velocity (metres a second) and the resource's
  // "Maximum Crush Damage": a moving pushable that can crush is a threat.
  TEVector3 velocity = {0.0f, 0.0f, 0.0f};
  float maximumCrushDamage = 0.0f;
  // 1 forwards, -1 backwards, 0 standing.
  int32_t moveDirection = 0;
  // The push state word: 1 and 2 while it is being moved by its pushers.
  int32_t pushState = 0;
  int32_t animationTypeForward = 0;    // "Character Animation Type: Forward"
  int32_t animationTypeBackwards = 0;  // "Character Animation Type: Backwards"
  int32_t handOrientation = 0;         // "Character Animation Hand Orientation"
  int32_t autoPushMode = 0;            // the resource's "Auto-push Mode"
  int32_t autoPushOverride = -1;       // the instance's; -1 none
  float drownDelay = 1.0f;             // "Drown Delay (> 0.0) (s)"
  float steerDirection[2] = {0.0f, 0.0f};
  float steerSecond[2] = {0.0f, 0.0f};
  float steerStrength = 0.0f;
  int32_t steeringApplied = 0;
  TAttachTrackerParentE tracker;
  TAttachTrackerR ownPoints;  // the laid points' resource
};

// Lays `count` points of the colour evenly around the entity's position in
// the resource (at the radius, facing the centre) and binds the tracker to
// them; 0, or the binding's failure.
int32_t LayWorkPoints(TLocalEntity* owner, TAttachTrackerParentE* tracker, TAttachTrackerR* resource,
                      int32_t count, int32_t colour, float radius);

class TWheelAxleOE : public TCustomOE {
  TE_CLASS_INFO(TWheelAxleOE, TCustomOE, 0x464655)

 public:
  // What it offers its player's minions while enabled: the turn-wheel
  // task's kind.
  static constexpr int32_t kInteractionTurnWheel = 25;

  TWheelAxleOE() = default;
  ~TWheelAxleOE() override;

  // Whether the axle has turned its full amount.
  virtual bool IsFullyTurned() { return turnAmount > 0.0f && turnPosition >= turnAmount; }
  // The turners' view: the "Turn Position" has reached "Total Turns
  // (>=0.0)", so an axle of 0 turns is done from the start.
  bool IsTurnCompleted() const { return turnPosition >= turnAmount; }
  TEObject* GetAttachTrackerParent() override { return &tracker; }
  int32_t BindAttachPoints(TAttachTrackerR* resource);
  // As the pushable: two turner points on opposite sides until its
  // resource brings its own.
  void Activate(TKZWorld* world) override;
  int32_t ListInteractions(TEIntList* list) override;

  float turnPosition = 0.0f;  // "Turn Position"
  float turnAmount = 0.0f;    // the full amount ("Total Turns (>=0.0)")
  // Set while the axle turns (enough turners on it); the axle decides.
  uint8_t turning = 0;
  TAttachTrackerParentE tracker;
  TAttachTrackerR ownPoints;
};

class TMinionConverterOE : public TCustomOE {
  TE_CLASS_INFO(TMinionConverterOE, TCustomOE, 0x464650)

 public:
  // The transformed minion leaves the converter.
  virtual void ReleaseMinion(TKZEntity* minion) {
    (void)minion;
    if (occupants > 0) --occupants;
  }
  // A charge for a joining minion: false when every one of "Charges
  // (>=0)" is used; else one more used and pending, and a view refresh.
  bool ReserveCharge();
  // A reserved charge back (a minion that gave up).
  void GiveChargeBack();
  // A minion went in: one pending charge less, "Transforming Multimedia"
  // played, "Active Multimedia" stopped once none is pending.
  void UseCharge();

  int32_t occupants = 0;
  int32_t charges = 0;  // "Charges (>=0)"
  int32_t usedCharges = 0;
  int32_t pendingCharges = 0;
  int32_t multiplier = 1;           // "Multiplier (>=1)"
  float jumpInHeightMin = 0.0f;     // "Jump In Height Min (0.0-50.0)"
  float jumpInHeightMax = 0.0f;     // "Jump In Height Max (0.0-50.0)"
  float flyOutHeightMin = 0.0f;     // "Fly Out Height Min (0.0-50.0)"
  float flyOutHeightMax = 0.0f;     // "Fly Out Height Max (0.0-50.0)"
  float transformTime = 0.0f;       // "Transform Time (0.0-60.0 Sec)"
  int32_t minionType = 0;           // "Minion Type": 1, 2, 4 or 8
  int32_t transformingPlays = 0;    // "Transforming Multimedia" starts
  uint8_t activeMultimedia = 1;     // "Active Multimedia" running
};

class TMinionChangingRoomOE : public TCustomOE {
  TE_CLASS_INFO(TMinionChangingRoomOE, TCustomOE, 0x464695)

 public:
  // The room's script trigger run with the room and the changing minion.
  virtual void RunChangeTrigger(TKZEntity* minion) { (void)minion; }
  // One of its "Charges" taken (never below 0) or given back; the view is
  // refreshed either way.
  void TakeCharge() {
    if (charges > 0) --charges;
    QueueEntityView();
  }
  void GiveChargeBack() {
    if (charges < INT32_MAX) ++charges;
    QueueEntityView();
  }

  int32_t charges = 0;  // "Charges"
  int32_t occupantCount = 0;
  float changeTime = 0.0f;  // seconds
  int32_t outfitType = 0;   // the outfit the room gives
  // The room's points ("EntryPoint", "ChangePoint", "ExitPoint") are in
  // its frame: scaled by its scale, then placed by its world transform.
  TEVector3 RoomPointToWorld(const TEVector3& local);
  float fadeOpacity = 0.0f;      // "FadeOpacity"
  float fadeOutDuration = 0.0f;  // "FadeOutDuration", seconds
  float fadeOutDelay = 0.0f;     // "FadeOutDelay", seconds
  float fadeInDuration = 0.0f;   // "FadeInDuration", seconds
  TEVector3 entryPoint = {0.0f, 0.0f, 0.0f};
  TEVector3 changePoint = {0.0f, 0.0f, 0.0f};
  TEVector3 exitPoint = {0.0f, 0.0f, 0.0f};
};

void RegisterWorkObjectClasses();

// A possession obelisk as its player task drives it: the minion standing on
// it, how many minions gather there, and whether enough do to activate it
// ("Num Minions To Activate"). Its scripts and barrier come with the task
// objects; the counts here are what they read.
class TPossessionObeliskOE : public TMarkerObjectE {
  TE_CLASS_INFO_WITH_BASE_ID(TPossessionObeliskOE, TMarkerObjectE, 0x46c00e, 0x4646a8)

 public:
  // The obelisk's state: full is prepared for possession.
  enum : int32_t { kStateInactive = 0, kStateActive = 1, kStateFull = 2, kStatePossessed = 3 };

  // Below the activation count an active obelisk deactivates; at or above
  // it an inactive one activates (its activation trigger counted). Unless
  // possessed, the state follows: full while activated, else inactive.
  void SetMinionCount(int32_t count);
  // The minion now stands on it (its stand trigger counted).
  void OnMinionStands(TKZEntity* minion);
  // Every minion left: the stander forgotten, the count 0 (its leave
  // trigger counted).
  void OnAllMinionsLeft();

  // The stand point's height above the pivot: the resource's "Stand Pos
  // Height Offset" times the obelisk's scale.
  float GetTopHeight() { return standHeightOffset * GetScale(); }

  // Where a minion standing on it jumps off to, when set.
  struct Landing {
    uint8_t valid = 0;
    TEVector3 position = {0.0f, 0.0f, 0.0f};
    TKZNode node;
  };

  int32_t minionsToActivate = 1;  // "Num Minions To Activate"
  // The resource's stand height and dance ring (metres), read by the
  // minions that serve the obelisk.
  float standHeightOffset = 2.0f;  // "Stand Pos Height Offset"
  float danceRingRadius = 2.5f;    // "DanceCircleStartRadius"
  float danceRingWidth = 4.0f;     // "DanceCircleWidth"
  Landing landing;
  int32_t minionCount = 0;
  uint8_t active = 0;
  int32_t obeliskState = kStateInactive;
  TERef standingMinion;
  int32_t activations = 0;
  int32_t stands = 0;
  int32_t leaves = 0;
};
