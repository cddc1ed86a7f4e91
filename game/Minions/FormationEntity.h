// The troop formation placed in a map: an invisible point with a heading
// that drives one group of characters, named by alias, as a body. So far it
// binds its group, keeps the six layouts and the current one by shape code,
// lays its members out with their row kinds' combat modifiers, keeps the
// values it copies from its resource once, and keeps its morale (break
// points, falloff, the three morale states and their script events), the
// charge-collision window and the ranged-hit count. Each tick its controller
// picks a command and its state machine turns and steps the formation
// towards the command's target over walkable ground.
//
// Simulation thread only.
#pragma once
#include <cstdint>
#include <vector>

#include "base/Text/EString.h"
#include "game/Characters/Core/TroopFormation.h"
#include "game/Minions/FormationController.h"
#include "game/Minions/FormationDefiners.h"
#include "game/Minions/FormationScript.h"
#include "game/Minions/FormationStates.h"
#include "game/Objects/Markers/WaypointMarkers.h"
#include "game/Objects/ObjectBase.h"
#include "kz/Core/KZStateMachine.h"
#include "kz/Entity/KZNodePlacement.h"
#include "sound/Multimedia.h"

class TFormationR;
class TGroupE;
class TTargetPrioritySet;

// What the formation offers a player's attack-formation task, in field
// order: the task kind 37, the task description's priority set, its spawn
// radius, its sweep flag and 5.
struct TFormationTaskOffer {
  int32_t kind = 0;
  TTargetPrioritySet* prioritySet = nullptr;
  float spawnRadius = 0.0f;
  uint8_t sweepEnabled = 0;
  int32_t value = 0;
};

class TFormationE : public TObjectE, public TFormationDefinerOwner, public TTroopFormation {
  TE_CLASS_INFO(TFormationE, TObjectE, 0x46BC20)

 public:
  TFormationE();
  ~TFormationE() override;

  // The object's fields, then 35 group alias, 36 square and 37 turtle
  // square layout, 38 script control, 39 safe area waypoint link (all
  // four embedded), 40 safe area radius, 41 max break points, 42 values initialised, 43 minimum members,
  // 44 stop and fight proportion, 45 wait for reform time.
  void SerializeFields(TEStorageStream* stream) override;
  // The object's properties, then "Group Alias", "Box Formation", "Turtle
  // Formation", "Triggers", "Safe Area Radius", "Max Breakpoints",
  // "Minimum Members", "Stop And Fight Proportion", "Wait For Reform Time".
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  // The base's binding; then, once only, the resource's max break points,
  // minimum members, stop and fight proportion and wait for reform time.
  HRESULT BindResource(TKZEntityResource* newResource) override;
  uint32_t GetResourceClassId() override;
  // The base's; the lead transform stored, the controller configured from
  // the resource, the script control joins the world's script manager, the
  // safe area link resolved and the group is bound on the next tick.
  void Activate(TKZWorld* world) override;
  // The base's; the script control leaves its manager; the group, the
  // layout, a pending bind and the timers are dropped, so a map activated
  // again binds afresh.
  void Deactivate() override;
  // Binds the group named by the alias while a bind is pending (members
  // placed at their slots); with members the controller ticks, the shape
  // follows its request and the state machine steps; then the
  // charge-collision timers, the break points and the ranged hits count
  // down by the elapsed time.
  void Update(int64_t time, int64_t elapsed) override;
  void CreateView(TERef& out) override;

  // TFormationDefinerOwner.
  TGroupE* GetDefinerGroup() override { return group; }
  float GetDefinerSpacing() override;

  // TTroopFormation: what the members' behaviours and the group ask.
  TGroupE* GetMemberGroup() override { return group; }
  TEVector3 GetPosition() override { return worldTransform.position; }
  int32_t GetMoraleState() override { return moraleState; }
  int32_t GetRevision() override { return revision; }
  bool HasFamilyChanged() override { return familyChanged != 0; }
  // Morale normal, family unchanged and the current state moving.
  bool IsMarching() override;
  // 2 while charging, 1 when the current layout holds the member's shield
  // over its head, else 0.
  int32_t GetMemberShieldMode(TCharacterE* member) override;
  int32_t GetMemberIndex(TCharacterE* member) override;
  // The slot's world point where a walk from the formation gets, its node
  // and facing; the query's failure (negative) as is.
  int32_t ComputeSlotPlacement(int32_t index, TFormationSlotPlacement* out, bool useCurrentTransform) override;
  TFormationMoveParams GetMoveParams(TCharacterE* member) override;
  float GetAttackRange() override;
  float GetResourceAttackRange() override;
  float GetChargeKnockbackThreshold() override;
  float GetChargeTumbleThreshold() override;
  float GetChargeCollisionWindow() override { return static_cast<float>(chargeCollisionWindow) * 0.000001f; }
  float GetDistanceTravelled() override { return distanceTravelled; }
  void AddEngagedMember() override;
  void RemoveEngagedMember() override;
  int32_t GetEngagedCount() override { return engagedCount; }
  // The bound group is leaving the map: it is released once.
  void OnGroupLeaving(TGroupE* leaving) override;
  // A member joined: an active one gets the formation behaviours, the
  // layout is made again and too few members clears once the minimum is
  // reached.
  void OnMemberAdded(TCharacterE* member) override;
  // A member is leaving (still listed): its engagement ends, the layout
  // closes the gap, the last one left asks for Idle and, while active, the
  // group falling to the minimum fires "On Too Few Formation Members".
  void OnMemberRemoving(TCharacterE* member) override;

  // --- Entity operations ---------------------------------------------------------
  // The object's; 0x50005 and 0x50006 turn the rotation, 0x50007 resets it.
  void Notify(TENotifyMessage* message) override;
  // With members: the layout's extents centre through the transform and
  // their radius; else the origin and 0.
  void UpdateBoundingSphere() override;
  // As UpdateBoundingSphere; -1 without a group or members.
  int32_t GetBoundingSphere(TRESphere* out) override;
  // The nearest living member's position and distance to the probe; -1
  // when there is none.
  int32_t GetNearestPoint(const TEVector3& probe, TEVector3* point, float* distance);
  // The living member nearest by squared distance (the first of equal
  // ones); its distance when asked.
  TCharacterE* FindNearestLivingMember(const TEVector3& point, float* distance);
  // The nearest living member with a free attach point for the minion.
  TCharacterE* FindNearestAttachableMember(TCharacterE* minion);
  // The attack-formation offer (TFormationTaskOffer); -1 for an asker the
  // lock-out refuses, a broken formation, one holding after a break or one
  // without members.
  int32_t QueryComponentInteraction(const TInteractionQuery* query, InteractionMatch* out) override;
  // The base's record; with a group its two colours become the task
  // colours "Friendly" or "Attack" by the asker's side's relation.
  int32_t GetStatusBarInfo(StatusBarRecord* record, TEObject* player) override;
  // The lead transform becomes the current one.
  void StoreLeadTransform() { leadTransform = worldTransform; }

  // --- Movement (the states use these) ----------------------------------------
  // The z axis of the rotation.
  TEVector3 GetHeading() const;
  // Turns the heading towards the horizontal direction at the resource's
  // turn speed over the seconds; the angle still to turn.
  float TurnTowards(const TEVector3& direction, float seconds);
  // One step towards the point over walkable ground at the state's speed;
  // the distance moved (0 within 0.1 m or when the walk fails).
  float StepTowards(const TEVector3& target, float seconds);
  // Puts the formation where the query got; the distance moved.
  float MoveFormationTo(const TKZNodePlacement& reached);
  // Walks the vector from the formation's node over the grid: 0, or
  // negative without a node, grid or any way along it. A zero vector leaves
  // the start.
  int32_t QueryMove(TKZNodePlacement* out, const TEVector3& vector);
  // The state the controller's command kind names is requested, the
  // machine switches and the current state runs.
  void StepStateMachine(int64_t elapsed);
  TFormationState* GetCurrentFormationState() const;
  // Members absent, dead or in place over the member count (0 without any).
  float GetReadyFraction();
  // Not broken and not holding after a break.
  bool IsFormed();
  // Every member placed at once at its slot from the current transform.
  void PlaceMembersAtSlots();
  // The position moved back along the heading by half the layout's depth.
  TEVector3 GetCentre();
  // The safe area waypoint is in a world and the entity closer to it than
  // the radius.
  bool IsInSafeArea(TKZEntity* entity);

  // --- Orders (the level scripts' commands) ----------------------------------
  void OrderMoveToEntity(TKZEntity* entity);
  // The nearest waypoint of the open chain from the given one becomes the
  // patrol's target.
  void OrderPatrolFrom(TWaypointMarkerOE* waypoint);
  void TeleportToEntity(TKZLocalEntity* entity);
  // Both square layouts get the width (at least 1) and the shape becomes
  // the square.
  void SetSquareWidth(int32_t width);
  // The charge multimedia of the head count's band becomes the current
  // one: a different one stops the old and starts the new.
  void SelectChargeMultimedia();
  // The multimedia's tick: the charge multimedia follows the formation's
  // centre until a member is engaged (then it stops); the march multimedia
  // of the head count's band plays while the formation marches with normal
  // morale, positioned in its animation by the distance travelled.
  void UpdateMultimedia(int64_t elapsed);
  TEObject* GetMultimedia() override { return &multimedia; }

  TFormationR* GetFormationResource() const;
  // Stores the alias upper-cased; a different alias binds again on the
  // next tick.
  void SetGroupAlias(const char* alias);
  // Drives the group: 0, or -1 (the old binding kept) for none. Binding the
  // bound group again changes nothing. The group's previous formation lets
  // it go; fewer members than the minimum marks too few members.
  int32_t BindGroup(TGroupE* newGroup);
  // Lets the group go: the pointer is cleared, the alias emptied and the
  // group forgets this formation.
  void ReleaseGroup(TGroupE* released);
  // Selects the definer of a shape code 1-6 (0 and others keep the current
  // one) and lays out again when it changed; a change of family (square,
  // wedge, circle) is marked.
  void SetShapeCode(int32_t code);
  TFormationDefiner* GetDefiner(int32_t code);
  // The current definer's layout into the slot offsets; the revision rises.
  void Relayout();
  // Break points over the maximum; 1.0 for a maximum of 0 or below.
  float GetFormationBreakFraction() const;
  // Every member takes the combat modifier of its row kind (standing and
  // fighting, the default one); with morale not normal the resource's low
  // morale reductions follow.
  void ApplyMemberModifiers();
  // Moves the morale state by the break points against the game's
  // thresholds (low at the low-morale proportion of the maximum, broken at
  // the maximum, normal again at the recovery proportion), firing each
  // change's event; one call may go from normal to broken.
  void UpdateMorale();
  // Break points from the game's formation settings, at least 0 in all,
  // then UpdateMorale.
  void AddBreakPointsOnDeath();
  void AddBreakPointsOnPanic();
  void AddBreakPointsOnKnockback();
  // A member took a ranged hit: one more, and the turtle timer restarts.
  void AddRangedHit();

  TEString groupAlias;
  TGroupE* group = nullptr;  // not counted
  TBoxFormationDefiner boxDefiner;
  TTurtleFormationDefiner turtleBoxDefiner;
  T123WedgeFormationDefiner wedgeDefiner;
  T123TurtleWedgeFormationDefiner turtleWedgeDefiner;
  TCircleFormationDefiner circleDefiner;
  TTurtleCircleFormationDefiner turtleCircleDefiner;
  TFormationDefiner* currentDefiner = nullptr;
  int32_t shapeCode = kFormationShapeCodeBox;
  std::vector<TEVector3> slotOffsets;
  int32_t revision = 0;
  uint8_t familyChanged = 0;
  uint8_t bindPending = 0;
  uint8_t tooFewMembers = 0;
  float breakPoints = 0.0f;
  int32_t moraleState = 0;  // 0 normal, 1 low, 2 broken
  int32_t engagedCount = 0;
  // Microseconds, from the resource's seconds with a range check.
  int64_t chargeCollisionWindow = 0;
  int64_t chargeCollisionRecharge = 0;
  int32_t rangedHits = 0;
  int64_t turtleTimer = 0;
  TFormationSC scriptControl;
  TFormationController controller;
  TKZStateMachine stateMachine;  // owns the seven states
  TFormationState* states[7] = {};
  int64_t familyChangeTime = 0;
  TWPMarkerOELink safeAreaWaypoint;
  TMultimediaE multimedia;
  TMultimediaR* currentChargeMultimedia = nullptr;  // the resource's
  TMultimediaR* currentMarchMultimedia = nullptr;   // the resource's
  TFormationTaskOffer taskOffer;  // the last offer made
  float distanceTravelled = 0.0f;
  TKZTransform leadTransform = {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 1.0f}};
  float safeAreaRadius = 0.0f;
  uint8_t valuesInitialised = 0;
  float maxBreakPoints = 0.0f;
  int32_t minimumMembers = 0;
  float stopAndFightProportion = 0.0f;
  float waitForReformTime = 0.0f;
};

// What the behaviours tell the formation of its group's members: a panic
// and a death each add their break points (start-up installs it).
void InstallFormationNotices();
