/*
 * Moves, shapes and keeps the morale of a group of characters as one body: the entity holds a
 * transform, a shape and break points, and a member's place is the slot offset with the same index
 * as the member, turned and added to that transform. Activate only asks for the group; the next
 * Update finds it by alias and binds it. From then on Update ticks the controller, takes over the
 * shape it requests, and lets its command choose the state that runs. TurnTowards and StepTowards
 * move the formation, keeping a lead transform slightly ahead of the real one for slots to be
 * measured from. Layout, morale and state all feed the members' combat modifiers, so a change of
 * layout or morale applies them again.
 */
#include "game/Minions/FormationEntity.h"

#include <algorithm>
#include <cctype>
#include <string>

#include <cmath>

#include "base/Math/EMatrix.h"
#include "game/Characters/Behaviors/BehaviorServices.h"
#include "game/Characters/Minions/GroupFormation.h"
#include "base/Object/EProperty.h"
#include "base/Storage/EStorageStream.h"
#include "game/Behaviors/Core/BehaviorWorldServices.h"
#include "game/Characters/Core/Character.h"
#include "game/Minions/FormationResource.h"
#include "game/Entity/Core/AttachTracker.h"
#include "game/Settings/Maps/Sides.h"
#include "game/Settings/System/CombatSettings.h"
#include "base/Resource/ELibrary.h"
#include "game/Settings/System/InterfaceSettings.h"
#include "game/Settings/System/ResourceManager.h"
#include "game/Settings/System/ResourcePacks.h"
#include "kz/Entity/KZEntityAlias.h"
#include "kz/Entity/KZEntityManager.h"
#include "kz/Script/KZScriptManager.h"
#include "kz/World/KZWorld.h"

namespace {

// The shape family of a code: 1 square, 2 wedge, 3 circle, 0 none.
int32_t FormationFamily(int32_t code) { return code >= 1 && code <= 6 ? (code + 1) / 2 : 0; }

constexpr uint32_t kFormationTriggersType = 0x400A006;
constexpr uint32_t kFormationWaypointLinkType = 0x40000A8;

// The game's formation settings from the resource's system pack; the
// settings' defaults without one. The defaults are made on the simulation
// thread the first time morale is updated and their texts come from that
// thread's heap, which is gone by the time statics are destroyed at exit:
// they are kept for the life of the process instead.
const TFormationRS& FormationSettingsOf(TFormationR* kind) {
  static const TFormationRS& defaults = *new TFormationRS;
  // Each link from resource to library to manager to pack may be missing. A dynamic_cast of a null
  // pointer gives null, so a break anywhere ends in the defaults without a further check.
  TELibrary* library = kind ? kind->GetLibrary() : nullptr;
  auto* game = dynamic_cast<TResourceManager*>(library ? library->GetManager() : nullptr);
  TSystemResourcePack* pack = game ? game->GetSystemPack() : nullptr;
  return pack ? pack->GetFormationSettings() : defaults;
}

}  // namespace

// Every definer needs its owner before a layout is built from it, so the back pointers are set
// before anything else.
TFormationE::TFormationE() {
  for (TFormationDefiner* definer : {static_cast<TFormationDefiner*>(&boxDefiner),
                                     static_cast<TFormationDefiner*>(&turtleBoxDefiner),
                                     static_cast<TFormationDefiner*>(&wedgeDefiner),
                                     static_cast<TFormationDefiner*>(&turtleWedgeDefiner),
                                     static_cast<TFormationDefiner*>(&circleDefiner),
                                     static_cast<TFormationDefiner*>(&turtleCircleDefiner)})
    definer->owner = this;
  currentDefiner = &boxDefiner;
  scriptControl.subject = this;
  controller.owner = this;
  // The index is a contract: StepStateMachine picks a number from 0 to 6 for both this array and
  // kFormationStateNames, and ApplyMemberModifiers recognises standing and fighting as states[6].
  // Reordering one without the others runs the wrong state.
  states[0] = new TFormationIdleState(this);
  states[1] = new TFormationTurnAndMoveState(this);
  states[2] = new TFormationTurnAndChargeState(this);
  states[3] = new TFormationChargeState(this);
  states[4] = new TFormationTeleportState(this);
  states[5] = new TFormationChargeTeleportState(this);
  states[6] = new TFormationStandAndFightState(this);
  for (TFormationState* state : states) stateMachine.AddState(state);
  stateMachine.SetChangePolicy(kStateChangeLastWins);
  stateMachine.Start();
  // StepStateMachine keeps the same order: a change is asked for first and the machine is run
  // after it.
  stateMachine.ChangeState("Idle");
  stateMachine.Update();
}

TFormationE::~TFormationE() = default;

// The stream numbers 35 to 45 identify the fields and follow the order of the calls. The group is
// not stored, just its alias; Update turns that back into a group after activation. Of the six
// definers the two box ones are stored.
void TFormationE::SerializeFields(TEStorageStream* stream) {
  TObjectE::SerializeFields(stream);
  stream->SerializeString(groupAlias, 35);
  stream->SerializeEmbedded(&boxDefiner, this, 36);
  stream->SerializeEmbedded(&turtleBoxDefiner, this, 37);
  stream->SerializeEmbedded(&scriptControl, this, 38);
  stream->SerializeEmbedded(&safeAreaWaypoint, this, 39);
  stream->SerializeFloat(safeAreaRadius, 40);
  stream->SerializeFloatDefault(maxBreakPoints, 0.0f, 41);
  // Stored together with the tuning values below, so that BindResource can tell a loaded formation
  // from a new one and does not overwrite its values with the resource's.
  stream->SerializeByteDefault(valuesInitialised, 0, 42);
  stream->SerializeIntDefault(minimumMembers, 0, 43);
  stream->SerializeFloatDefault(stopAndFightProportion, 0.0f, 44);
  stream->SerializeFloatDefault(waitForReformTime, 0.0f, 45);
}

// One handler serves both reading and writing: each property is declared, and if the request is
// for it, the value is either put into the answer's word or taken from it. Floats, integers and
// text pointers all travel in that one word, hence the conversions.
void TFormationE::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TObjectE::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  if (answer.Declare("Group Alias", "Alias of the group the formation controls", kPropertyTypeText)) {
    // Writing goes through SetGroupAlias instead of straight to the field, because a new alias
    // must also ask for a new binding.
    if (answer.IsGet())
      answer.SetWord(PropertyWordFromPointer(groupAlias.CStr()));
    else
      SetGroupAlias(reinterpret_cast<const char*>(answer.Word()));
    answer.Answered();
  }
  answer.Object("Box Formation", "Details on the formation when in standard box mode", &boxDefiner);
  answer.Object("Turtle Formation", "Details on the formation when in standard Turtle mode", &turtleBoxDefiner);
  answer.Member("Triggers", "Triggers to fire when stuff happens", kFormationTriggersType,
                static_cast<TEObject*>(&scriptControl));
  answer.Member("Safe Area Center WP", "Waypoint that marks the center of the formation's safe zone",
                kFormationWaypointLinkType, static_cast<TEObject*>(&safeAreaWaypoint));
  // Shared get and set for floats with a limit. The rule runs on writing only: a Max Breakpoints
  // of 0.2 is kept as 1, and a proportion of 1.5 as 1. Values that come from the stream or the
  // resource do not pass through it.
  auto ruled = [&answer](const char* name, const char* description, float* field, float (*rule)(float)) {
    if (!answer.Declare(name, description, kPropertyTypeFloat)) return;
    if (answer.IsGet())
      answer.SetWord(PropertyWordFromFloat(*field));
    else
      *field = rule(FloatFromPropertyWord(answer.Word()));
    answer.Answered();
  };
  ruled("Safe Area Radius", "Radius of the safe area", &safeAreaRadius, [](float v) { return v < 0.0f ? 0.0f : v; });
  ruled("Max Breakpoints", "Max number of breakpoints before a formation breaks", &maxBreakPoints,
        [](float v) { return v < 1.0f ? 1.0f : v; });
  if (answer.Declare("Minimum Members",
                     "Minimum number of members a formation must have, if it has less than this it will break",
                     kPropertyTypeInt)) {
    if (answer.IsGet()) {
      answer.SetWord(PropertyWordFromInt(minimumMembers));
    } else {
      // A negative minimum, say -3, becomes 0, and with a minimum of 0 the member count can never
      // fall short.
      const int32_t v = IntFromPropertyWord(answer.Word());
      minimumMembers = v < 0 ? 0 : v;
    }
    answer.Answered();
  }
  ruled("Stop And Fight Proportion",
        "Proportion of the formation that needs to be engaged before the formation stops and fights",
        &stopAndFightProportion, [](float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); });
  answer.Float("Wait For Reform Time", "Max time to wait for formation to reform after recoving from being broken",
               &waitForReformTime);
}

// Null when no resource is bound or it is of another class. The static_cast relies on the class id
// test, and callers must be ready for null.
TFormationR* TFormationE::GetFormationResource() const {
  return resource && resource->IsKindOf(TFormationR::kClassId) ? static_cast<TFormationR*>(resource) : nullptr;
}

uint32_t TFormationE::GetResourceClassId() { return TFormationR::kClassId; }

// The first bind copies the resource's tuning into the entity, where it can be edited per
// formation. The flag set at the end makes a later bind leave those values alone. If the base
// class refuses the resource, nothing is copied.
HRESULT TFormationE::BindResource(TKZEntityResource* newResource) {
  const HRESULT result = TObjectE::BindResource(newResource);
  if (result < 0) return result;
  if (TFormationR* kind = GetFormationResource(); kind && !valuesInitialised) {
    maxBreakPoints = kind->maxBreakPoints;
    minimumMembers = kind->minimumMembers;
    stopAndFightProportion = kind->stopAndFightProportion;
    waitForReformTime = kind->waitForReformTime;
    valuesInitialised = 1;
  }
  return result;
}

void TFormationE::CreateView(TERef& out) { TECreateObject<TFormationV>(out); }

// Gets the formation ready without touching the group: bindPending leaves the lookup to the next
// Update. The lead transform is stored from the current one, so slots do not start out measured
// from an old place.
void TFormationE::Activate(TKZWorld* world) {
  TObjectE::Activate(world);
  StoreLeadTransform();
  controller.Configure(GetFormationResource(), stopAndFightProportion);
  TKZWorld* in = GetEntityWorld();
  if (in && in->GetScriptManager()) TKZScriptControl::Attach(in->GetScriptManager(), &scriptControl, in);
  bindPending = 1;
  familyChangeTime = 0;
  if (manager) safeAreaWaypoint.Resolve(manager);
  ScheduleNow();
}

void TFormationE::Deactivate() {
  TObjectE::Deactivate();
  if (scriptControl.GetScriptManager()) scriptControl.Detach();
  // The group's link is cleared only while it still points here, since another formation may have
  // taken the group over in the meantime. ReleaseGroup is not used because it would also empty the
  // alias, which a later activation needs to find the group again.
  if (group && group->GetTroopFormation() == this) group->SetTroopFormation(nullptr);
  ForgetRun();
  safeAreaWaypoint.SetTarget(nullptr);
  controller.Reset();
  controller.ClearOrder();
  // The pointers are cleared along with the playback. SelectChargeMultimedia and UpdateMultimedia
  // start an item only when it differs from the current one, so a stale pointer would keep it
  // silent after the next activation.
  currentChargeMultimedia = currentMarchMultimedia = nullptr;
  multimedia.StopAll();
  group = nullptr;
  slotOffsets.clear();
  bindPending = 0;
  tooFewMembers = 0;
  engagedCount = 0;
  chargeCollisionWindow = chargeCollisionRecharge = 0;
  rangedHits = 0;
  turtleTimer = 0;
}

void TFormationE::Update(int64_t time, int64_t elapsed) {
  TObjectE::Update(time, elapsed);
  // Lowered here at the start, so a flag raised by SetShapeCode or TeleportToEntity holds until
  // the next Update begins. Until then IsMarching is false and the march multimedia is off.
  familyChanged = 0;
  if (bindPending) {
    // Cleared before the lookup, so an alias that finds no group is not searched for at every
    // update. A new alias or a new activation asks again.
    bindPending = 0;
    TKZEntity* named =
        manager && !groupAlias.IsEmpty() ? FindEntityByAlias(&manager->GetAliasTable(), groupAlias) : nullptr;
    if (named && named->IsKindOf(TGroupE::kClassId) && BindGroup(static_cast<TGroupE*>(named)) >= 0)
      PlaceMembersAtSlots();
  }
  if (group && group->GetMemberCount() > 0) {
    // The tick comes first because it sets the requested shape and the command; the shape is laid
    // out before the state machine runs, so the state works with the new slots in the same update.
    controller.Tick(time);
    SetShapeCode(controller.requestedShapeCode);
    StepStateMachine(elapsed);
  }
  UpdateMultimedia(elapsed);
  // Negative elapsed time counts as zero, which keeps the timers below from running backwards.
  // Times are in microseconds: a step of 500000 gives a dt of 0.5 seconds.
  const int64_t step = elapsed > 0 ? elapsed : 0;
  const float dt = static_cast<float>(step) * 0.000001f;
  TFormationR* kind = GetFormationResource();
  // The charge-collision window, then its recharge while nobody fights.
  if (chargeCollisionWindow > 0) {
    // The window runs down whether or not anyone is still fighting. What a step overshoots is
    // dropped: with 30000 left and a step of 50000, the window ends at 0 and the recharge starts
    // at its full length.
    chargeCollisionWindow -= step;
    if (chargeCollisionWindow <= 0) {
      chargeCollisionWindow = 0;
      chargeCollisionRecharge = kind ? FormationSecondsToMicros(kind->chargeCollisionRechargeTime) : 0;
    }
  } else if (engagedCount == 0 && chargeCollisionRecharge > 0) {
    // The recharge stands still while members are engaged, so a long fight does not use it up.
    chargeCollisionRecharge = std::max<int64_t>(chargeCollisionRecharge - step, 0);
  }
  // Break points: short of members (once the minimum was reached) the
  // formation is broken; else they fall off.
  const int32_t count = group ? group->GetMemberCount() : 0;
  // tooFewMembers means that the group has not reached the minimum yet. With a minimum of 5, a
  // group bound with 3 members is left unbroken; once it has had 5 the flag drops, and a fall to 4
  // then breaks it.
  if (tooFewMembers && count >= minimumMembers) tooFewMembers = 0;
  if (group && !tooFewMembers && count < minimumMembers) {
    // Set again at each update while the group is short, so the points cannot fall off and morale
    // cannot recover until enough members are back.
    breakPoints = maxBreakPoints;
    UpdateMorale();
  } else if (breakPoints > 0.0f) {
    // The falloff is per second: a falloff of 2 with a dt of 0.05 takes off 0.1. Without a
    // resource the points stay as they are.
    breakPoints -= (kind ? kind->breakPointsFalloff : 0.0f) * dt;
    UpdateMorale();
    if (!(breakPoints > 0.0f)) breakPoints = 0.0f;
  }
  // Ranged hits are forgotten when the turtle timer runs out.
  if (rangedHits > 0) {
    // AddRangedHit starts the timer afresh, so the count is dropped one full turtle time after the
    // last hit, not after the first. A timer of exactly 0 still keeps it.
    turtleTimer -= step;
    if (turtleTimer < 0) {
      turtleTimer = 0;
      rangedHits = 0;
    }
  }
  // Asks for another update only while something is left to run down or a group is held. Otherwise
  // the formation rests until one of the calls that schedule it, such as AddRangedHit or
  // BindGroup.
  if (group || breakPoints > 0.0f || rangedHits > 0 || chargeCollisionWindow > 0 || chargeCollisionRecharge > 0)
    ScheduleNow();
}

float TFormationE::GetDefinerSpacing() {
  const TFormationR* kind = GetFormationResource();
  return kind ? kind->spacing : 1.0f;
}

// Aliases are kept in upper case and compared after conversion, so changing "guards" to "GUARDS"
// does not bind again. A null alias counts as an empty one.
void TFormationE::SetGroupAlias(const char* alias) {
  std::string upper = alias ? alias : "";
  // The cast to unsigned char is required: std::toupper is undefined for negative values, which a
  // plain char can have for letters outside ASCII.
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (upper == groupAlias.CStr()) return;
  groupAlias = upper.c_str();
  bindPending = 1;
}

// Takes over a group and returns 0, or -1 for null. Binding the group already held also returns 0,
// but leaves morale and layout untouched.
int32_t TFormationE::BindGroup(TGroupE* newGroup) {
  if (!newGroup) return -1;
  if (newGroup == group) return 0;
  // Both releases must come before the new links are set. The group's previous formation is found
  // through the group's own link, and SetTroopFormation(this) would overwrite that.
  if (group) ReleaseGroup(group);
  // The group's previous formation lets it go.
  if (TTroopFormation* previous = newGroup->GetTroopFormation(); previous && previous != this)
    if (auto* other = dynamic_cast<TFormationE*>(previous)) other->ReleaseGroup(newGroup);
  group = newGroup;
  group->SetTroopFormation(this);
  for (int32_t i = 0; i < group->GetMemberCount(); ++i)
    if (TCharacterE* member = group->GetMember(i); member && member->IsActive()) GiveFormationBehaviors(member);
  // Morale is reset before Relayout, because Relayout applies the member modifiers, and those
  // depend on moraleState.
  breakPoints = 0.0f;
  moraleState = 0;
  // A group that starts below the minimum is marked, so that Update does not break it before it
  // has had the chance to fill up.
  tooFewMembers = group->GetMemberCount() < minimumMembers ? 1 : 0;
  Relayout();
  ScheduleNow();
  return 0;
}

// Lets go of the group and undoes the engagement bookkeeping on both sides: the flags on the
// members and the count here. A group other than the current one is ignored. The alias is emptied
// too, so a later activation will not look for this group again.
void TFormationE::ReleaseGroup(TGroupE* released) {
  if (!released || released != group) return;
  if (group->GetTroopFormation() == this) group->SetTroopFormation(nullptr);
  for (int32_t i = 0; i < released->GetMemberCount(); ++i)
    if (TCharacterE* member = released->GetMember(i)) member->stateFlags &= ~TCharacterE::kStateFormationEngaged;
  // Counts down a copy, since RemoveEngagedMember lowers engagedCount itself.
  for (int32_t i = engagedCount; i > 0; --i) RemoveEngagedMember();
  group = nullptr;
  groupAlias = "";
  slotOffsets.clear();
  ++revision;
}

// Null for an unknown code, which is how SetShapeCode comes to refuse it.
TFormationDefiner* TFormationE::GetDefiner(int32_t code) {
  switch (code) {
    case kFormationShapeCodeBox: return &boxDefiner;
    case kFormationShapeCodeTurtleBox: return &turtleBoxDefiner;
    case kFormationShapeCodeWedge: return &wedgeDefiner;
    case kFormationShapeCodeTurtleWedge: return &turtleWedgeDefiner;
    case kFormationShapeCodeCircle: return &circleDefiner;
    case kFormationShapeCodeTurtleCircle: return &turtleCircleDefiner;
    default: return nullptr;
  }
}

// Update calls this each time the controller has ticked, so a repeated code must cost nothing: the
// layout is rebuilt only for a known code that differs from the current one.
void TFormationE::SetShapeCode(int32_t code) {
  TFormationDefiner* definer = GetDefiner(code);
  if (!definer || code == shapeCode) return;
  // A turtle variant shares its family with the plain shape. Codes 1 and 2 both give family 1,
  // since (2 + 1) / 2 is 1, while code 3 gives 2. Going from 1 to 2 therefore keeps the change
  // time, and going from 2 to 3 stamps it and raises the flag.
  if (FormationFamily(code) != FormationFamily(shapeCode)) {
    TKZWorld* world = GetEntityWorld();
    familyChangeTime = world ? world->GetCurrentTime() : 0;
    familyChanged = 1;
  }
  shapeCode = code;
  currentDefiner = definer;
  Relayout();
}

// The modifiers follow the layout because a member's modifier depends on the kind of row the new
// layout puts it in.
void TFormationE::Relayout() {
  if (group && currentDefiner) {
    currentDefiner->BuildLayout(&slotOffsets);
    ApplyMemberModifiers();
  }
  // The revision goes up when the layout, place, heading or morale changes, here even without a
  // group, so a reader can compare numbers to notice a change.
  ++revision;
}

void TFormationE::ApplyMemberModifiers() {
  TFormationR* kind = GetFormationResource();
  if (!group || !kind || !currentDefiner) return;
  TFormationState* state = GetCurrentFormationState();
  // In the stand-and-fight state rows no longer matter, and every member gets the default
  // modifier.
  const bool standing = state && state == states[6];
  for (int32_t i = 0; i < group->GetMemberCount(); ++i) {
    TCharacterE* member = group->GetMember(i);
    if (!member) continue;
    // The copy replaces the member's earlier values, so the morale penalties below start from
    // clean numbers. That is what allows this method to be called any number of times without the
    // penalties adding up.
    member->combatStats.CopyFrom(standing ? kind->defaultModifier
                                          : FormationRowModifier(*kind, currentDefiner->GetRowKind(i)));
    // Low and broken morale carry the same penalties.
    if (moraleState != kMoraleNormal) {
      member->combatStats.damageMod.Subtract(kind->lowMoraleDamageReduction);
      member->combatStats.resistMod.Subtract(kind->lowMoraleResistMod);
      member->combatStats.chargeStrengthModifier *= kind->lowMoraleChargeMod;
    }
    member->UpdateLifeAndDefenses();
  }
}

// Compares the break points with shares of the maximum and moves between 0 normal, 1 low and 2
// broken. With a maximum of 10, a low share of 0.5 and a recovery share of 0.2, morale turns low
// at 5, breaks at 10 and is normal again at 2. Between 2 and 5 it keeps the state it has, so small
// changes do not flip it back and forth.
void TFormationE::UpdateMorale() {
  const TFormationRS& settings = FormationSettingsOf(GetFormationResource());
  const float B = maxBreakPoints, P = breakPoints;
  auto change = [this](int32_t state, int32_t event) {
    // The state is stored first because ApplyMemberModifiers reads it, and the event is raised
    // last, when the members already carry the matching modifiers.
    moraleState = state;
    ApplyMemberModifiers();
    scriptControl.Raise(event);
    ++revision;
    QueueEntityView();
  };
  // These are separate tests, not alternatives: one big gain can take morale from normal through
  // low to broken in a single call, raising both events in order. Recovery from broken goes
  // straight to normal.
  if (moraleState == 0 && P >= B * settings.lowMoraleBreakpointProportion)
    change(1, TFormationSC::kMoraleBecomesLow);
  if (moraleState == 1 && P >= B) change(2, TFormationSC::kFormationBroken);
  if ((moraleState == 1 || moraleState == 2) && P <= B * settings.highMoraleRecoveryProportion)
    change(0, TFormationSC::kHighMoraleRegained);
}

namespace {

// The sum is kept from going below zero; the negated comparison also turns a NaN into 0. There is
// no upper limit here, so the points can pass the maximum and then take longer to fall off.
void AddFormationBreakPoints(TFormationE* formation, float points) {
  formation->breakPoints += points;
  if (!(formation->breakPoints > 0.0f)) formation->breakPoints = 0.0f;
  formation->UpdateMorale();
}

}  // namespace

// The amounts for death, panic and knockback come from the game-wide formation settings, whereas
// the maximum belongs to this formation and the falloff to its resource.
void TFormationE::AddBreakPointsOnDeath() {
  AddFormationBreakPoints(this, FormationSettingsOf(GetFormationResource()).breakPointsOnDeath);
}
void TFormationE::AddBreakPointsOnPanic() {
  AddFormationBreakPoints(this, FormationSettingsOf(GetFormationResource()).breakPointsOnPanic);
}
void TFormationE::AddBreakPointsOnKnockback() {
  AddFormationBreakPoints(this, FormationSettingsOf(GetFormationResource()).breakPointsOnKnockback);
}

void TFormationE::AddEngagedMember() {
  TFormationR* kind = GetFormationResource();
  // Only the first member to engage opens the charge-collision window, and only when the recharge
  // has run out. If it has not, the whole fight goes without a window, because later members find
  // engagedCount above zero.
  if (engagedCount == 0 && chargeCollisionRecharge <= 0)
    chargeCollisionWindow = kind ? FormationSecondsToMicros(kind->chargeCollisionTime) : 0;
  ++engagedCount;
  ScheduleNow();
}

void TFormationE::RemoveEngagedMember() {
  // Stays at zero on a surplus call. An open window is not closed here; Update lets it run out.
  if (engagedCount > 0) --engagedCount;
}

void TFormationE::AddRangedHit() {
  TFormationR* kind = GetFormationResource();
  ++rangedHits;
  // Each hit sets the full time again instead of adding to it.
  turtleTimer = kind ? FormationSecondsToMicros(kind->turtleTime) : 0;
  ScheduleNow();
}

// Without a positive maximum the formation counts as fully broken, which also avoids dividing by
// zero. The result can exceed 1: 12 points of 10 give 1.2.
float TFormationE::GetFormationBreakFraction() const {
  if (!(maxBreakPoints > 0.0f)) return 1.0f;
  return breakPoints / maxBreakPoints;
}

// --- What the members and the group ask -------------------------------------------------

void TFormationE::OnGroupLeaving(TGroupE* leaving) {
  // Ignores a group that is not the one held. ForgetRun is called while the group is still set,
  // before ReleaseGroup drops it.
  if (leaving != group) return;
  ForgetRun();
  ReleaseGroup(leaving);
}

void TFormationE::OnMemberAdded(TCharacterE* member) {
  if (!member || !group) return;
  // A member that is not active gets a slot but no formation behaviors, the same rule as in
  // BindGroup.
  if (member->IsActive()) GiveFormationBehaviors(member);
  // A new member means a new count, so every slot is laid out again. A removal only closes the gap
  // in the current layout.
  Relayout();
  QueueEntityView();
  ScheduleNow();
  if (tooFewMembers && group->GetMemberCount() >= minimumMembers) tooFewMembers = 0;
}

void TFormationE::OnMemberRemoving(TCharacterE* member) {
  if (!member || !group) return;
  // The flag on the member and engagedCount stand for the same fact, so they are lowered together.
  // If the flag stayed, the member could be counted out a second time.
  if (member->stateFlags & TCharacterE::kStateFormationEngaged) {
    RemoveEngagedMember();
    member->stateFlags &= ~TCharacterE::kStateFormationEngaged;
  }
  if (currentDefiner) currentDefiner->CloseGap(member, group->GetMemberList());
  // The tests below read the count as still including the leaving member: 1 means nobody will
  // remain, so the machine goes to its first state, and a count equal to the minimum means the
  // group is about to fall short. Only the event is raised here; Update sets the break points.
  const int32_t count = group->GetMemberCount();
  if (count == 1) stateMachine.ChangeState(kFormationStateNames[0]);
  if (IsActive() && count == minimumMembers) scriptControl.Raise(TFormationSC::kTooFewFormationMembers);
}

void TFormationE::Notify(TENotifyMessage* message) {
  TObjectE::Notify(message);
  ApplyRotationMessage(this, message);
}

namespace {

// The layout's extents around the formation, or false without members.
bool FormationSphere(TFormationE* formation, TRESphere* out) {
  // On false nothing is written to the output, so the caller keeps its own value.
  if (!formation->group || formation->group->GetMemberCount() <= 0 || !formation->currentDefiner) return false;
  TFormationExtents extents;
  formation->currentDefiner->GetExtents(&extents);
  const TKZTransform& at = formation->worldTransform;
  TEVector3 turned;
  // The extents are local to the formation, so their centre is turned with it before being added
  // to its position. The radius does not depend on the heading.
  QuaternionRotateVector(at.rotation, {extents.x, extents.y, extents.z}, &turned);
  *out = TRESphere{{at.position.x + turned.x, at.position.y + turned.y, at.position.z + turned.z}, extents.radius};
  return true;
}

}  // namespace

void TFormationE::UpdateBoundingSphere() {
  // Starts as a sphere of radius 0 at the origin, which is what remains when there are no members.
  TRESphere sphere{{0.0f, 0.0f, 0.0f}, 0.0f};
  FormationSphere(this, &sphere);
  SetBoundingSphere(sphere);
}

// Returns -1 without members. The output may be null if the caller only wants to know whether
// there is a sphere.
int32_t TFormationE::GetBoundingSphere(TRESphere* out) {
  TRESphere sphere;
  if (!FormationSphere(this, &sphere)) return -1;
  if (out) *out = sphere;
  return 0;
}

// Compares squared distances and takes the root once at the end. Without a living member it
// returns null and leaves the distance unwritten.
TCharacterE* TFormationE::FindNearestLivingMember(const TEVector3& point, float* distance) {
  TCharacterE* best = nullptr;
  float bestSquared = 0.0f;
  for (int32_t i = 0; group && i < group->GetMemberCount(); ++i) {
    TCharacterE* member = group->GetMember(i);
    if (!member || !member->IsAlive()) continue;
    const TEVector3& p = member->worldTransform.position;
    const float dx = p.x - point.x, dy = p.y - point.y, dz = p.z - point.z;
    const float squared = dx * dx + dy * dy + dz * dz;
    if (!best || squared < bestSquared) {
      best = member;
      bestSquared = squared;
    }
  }
  if (best && distance) *distance = std::sqrt(bestSquared);
  return best;
}

// Answers with the position of a living member, not of the formation itself, whose own point may
// have nobody on it. Both outputs are optional.
int32_t TFormationE::GetNearestPoint(const TEVector3& probe, TEVector3* point, float* distance) {
  float d = 0.0f;
  TCharacterE* nearest = FindNearestLivingMember(probe, &d);
  if (!nearest) return -1;
  if (point) *point = nearest->worldTransform.position;
  if (distance) *distance = d;
  return 0;
}

TCharacterE* TFormationE::FindNearestAttachableMember(TCharacterE* minion) {
  if (!minion || !group) return nullptr;
  const TEVector3& from = minion->worldTransform.position;
  TCharacterE* best = nullptr;
  float bestSquared = 0.0f;
  for (int32_t i = 0; i < group->GetMemberCount(); ++i) {
    TCharacterE* member = group->GetMember(i);
    if (!member || !member->IsAlive()) continue;
    auto* parent = dynamic_cast<TAttachTrackerParentE*>(member->GetAttachTrackerParent());
    // The free attach point is asked for with this particular minion, so a member can be passed
    // over for one minion and chosen for another. At equal distance the member earlier in the list
    // wins.
    if (!parent || !parent->HasFreeAttachPoint(minion, 0, nullptr)) continue;
    const TEVector3& p = member->worldTransform.position;
    const float dx = p.x - from.x, dy = p.y - from.y, dz = p.z - from.z;
    const float squared = dx * dx + dy * dy + dz * dz;
    if (!best || squared < bestSquared) {
      best = member;
      bestSquared = squared;
    }
  }
  return best;
}

int32_t TFormationE::QueryComponentInteraction(const TInteractionQuery* query, InteractionMatch* out) {
  TLocalEntity* asking = query ? query->asking : nullptr;
  if (asking && !IsLockoutAllowedForWorld(asking, this)) return -1;
  // The same two conditions make IsFormed false: a broken or held formation offers no interaction.
  if (moraleState == kMoraleBroken || controller.commandKind == kFormationCommandHold) return -1;
  if (!group || group->GetMemberCount() <= 0) return -1;
  TFormationR* kind = GetFormationResource();
  // The offer is rebuilt in a field of this entity and the answer points at it. It must not be
  // kept beyond the next query, which overwrites it.
  taskOffer = TFormationTaskOffer{};
  taskOffer.kind = 37;
  taskOffer.value = 5;
  if (kind) {
    taskOffer.prioritySet = kind->task.priorityLink.GetSet();
    taskOffer.spawnRadius = kind->task.spawnRadius;
    taskOffer.sweepEnabled = kind->task.sweepEnabled;
  }
  if (out) out->record = &taskOffer;
  return 0;
}

int32_t TFormationE::GetStatusBarInfo(StatusBarRecord* record, TEObject* player) {
  const int32_t answer = TObjectE::GetStatusBarInfo(record, player);
  if (!record || !group) return answer;
  // The player may be a character itself or an object from which CharacterOfGroup finds one. If
  // neither gives a character, the answer of the base class stands unchanged.
  auto* asker = player && player->IsKindOf(TCharacterE::kClassId) ? static_cast<TKZEntity*>(player)
                                                                   : CharacterOfGroup(player);
  auto* character = asker && asker->IsKindOf(TCharacterE::kClassId) ? static_cast<TCharacterE*>(asker) : nullptr;
  TSideE* own = group->GetSide();
  TSideE* theirs = character ? character->GetSide() : nullptr;
  if (!own || !theirs) return answer;
  // The relation is read from the asker's side towards this group's side, and the same side counts
  // as friendly without a lookup. A relation that is neither friendly nor hostile keeps the
  // colours the base class filled in.
  const uint8_t relation = theirs == own ? TSideRelationList::kFriendly : theirs->relations.GetRelation(own->id);
  TFormationR* kind = GetFormationResource();
  TELibrary* library = kind ? kind->GetLibrary() : nullptr;
  auto* game = dynamic_cast<TResourceManager*>(library ? library->GetManager() : nullptr);
  TSystemResourcePack* pack = game ? game->GetSystemPack() : nullptr;
  if (!pack) return answer;
  const TTaskColorsRS& colours = pack->GetTaskColorSettings();
  if (relation == TSideRelationList::kFriendly)
    record->settingsWord[0] = record->settingsWord[1] = static_cast<int32_t>(colours.colours[TTaskColorsRS::kFriendly]);
  else if (relation == TSideRelationList::kHostile)
    record->settingsWord[0] = record->settingsWord[1] = static_cast<int32_t>(colours.colours[TTaskColorsRS::kAttack]);
  return answer;
}

// The index in the member list is also the index of the slot, of the row kind and of the shield
// test, so the order of that list decides who stands where.
int32_t TFormationE::GetMemberIndex(TCharacterE* member) {
  if (!group || !member) return -1;
  return group->GetMemberList()->members.IndexOf(member);
}

int32_t TFormationE::GetMemberShieldMode(TCharacterE* member) {
  // Charging takes precedence over the shields of a turtle shape. A member outside the group has
  // index -1 and gets 0.
  if (TFormationState* state = GetCurrentFormationState(); state && state->IsCharging()) return kStanceCharging;
  const int32_t index = GetMemberIndex(member);
  return index >= 0 && currentDefiner && currentDefiner->IsShieldOverHead(index) ? 1 : 0;
}

// Works out where a member should stand: position, node and facing. A bad index or a slot that the
// move query cannot reach gives a negative result, and the caller must then leave the output
// alone.
int32_t TFormationE::ComputeSlotPlacement(int32_t index, TFormationSlotPlacement* out, bool useCurrentTransform) {
  if (!out || index < 0 || index >= static_cast<int32_t>(slotOffsets.size())) return -1;
  // The lead transform runs a little ahead of the formation, so members following it keep walking
  // instead of stopping at each step. The current transform is for placing them at once, as
  // PlaceMembersAtSlots does.
  const TKZTransform& reference = useCurrentTransform ? worldTransform : leadTransform;
  TEVector3 turned;
  QuaternionRotateVector(reference.rotation, slotOffsets[static_cast<size_t>(index)], &turned);
  const TEVector3 slot = {reference.position.x + turned.x, reference.position.y + turned.y,
                          reference.position.z + turned.z};
  // The query always starts at the formation's real position, even when the slot was measured from
  // the lead transform, because that is where its node belongs.
  const TEVector3& from = worldTransform.position;
  TKZNodePlacement reached;
  const int32_t result = QueryMove(&reached, {slot.x - from.x, slot.y - from.y, slot.z - from.z});
  if (result < 0) return result;
  GetPlacementWorldPosition(reached, &out->position);
  out->node = reached.node;
  out->rotation = reference.rotation;
  if (shapeCode == kFormationShapeCodeCircle || shapeCode == kFormationShapeCodeTurtleCircle) {
    // Ring members face outward from the ring's centre.
    TEVector3 heading;
    QuaternionRotateVector(reference.rotation, {0.0f, 0.0f, 1.0f}, &heading);
    const float r = circleDefiner.radius;
    // The ring's centre lies one radius behind the reference point. With heading +z, a radius of 4
    // and the reference at z 10, the centre is at z 6, and a slot at x 4, z 6 faces +x. The height
    // is left out so members stay upright; if no facing can be made, the reference rotation
    // remains.
    const TEVector3 centre = {reference.position.x - heading.x * r, reference.position.y - heading.y * r,
                              reference.position.z - heading.z * r};
    const TEVector3 outward = {out->position.x - centre.x, 0.0f, out->position.z - centre.z};
    const TEVector3 up = {0.0f, 1.0f, 0.0f};
    TEQuaternion facing;
    if (QuaternionFromForwardUp(&up, outward, &facing)) out->rotation = facing;
  }
  return 0;
}

TFormationMoveParams TFormationE::GetMoveParams(TCharacterE* member) {
  TFormationState* state = GetCurrentFormationState();
  return state ? state->GetMoveParams(member) : TFormationMoveParams{};
}

float TFormationE::GetAttackRange() {
  TFormationState* state = GetCurrentFormationState();
  // The state may set its own range; the resource's value is used only when there is no state.
  return state ? state->GetAttackRange() : GetResourceAttackRange();
}

float TFormationE::GetResourceAttackRange() {
  const TFormationR* kind = GetFormationResource();
  return kind ? kind->attackRange : 0.0f;
}

float TFormationE::GetChargeKnockbackThreshold() {
  const TFormationR* kind = GetFormationResource();
  return kind ? kind->chargeKnockbackThreshold : 0.0f;
}

float TFormationE::GetChargeTumbleThreshold() {
  const TFormationR* kind = GetFormationResource();
  return kind ? kind->chargeTumbleThreshold : 0.0f;
}

// --- Movement ------------------------------------------------------------------

bool TFormationE::IsMarching() {
  // The update in which the shape family changed, or a teleport took place, does not count as
  // marching even if the state moves.
  if (moraleState != kMoraleNormal || familyChanged) return false;
  TFormationState* state = GetCurrentFormationState();
  return state && state->IsMoving();
}

TFormationState* TFormationE::GetCurrentFormationState() const {
  // The constructor adds nothing but TFormationState objects to the machine, and the cast depends
  // on that. The result can be null.
  return static_cast<TFormationState*>(stateMachine.GetCurrentState());
}

TEVector3 TFormationE::GetHeading() const {
  const TEQuaternion& q = worldTransform.rotation;
  // This is the +z axis turned by the rotation, written out. It holds for a unit quaternion: the
  // identity gives (0, 0, 1), and a quarter turn about y, with y and w at about 0.707, gives (1,
  // 0, 0).
  return {2.0f * q.x * q.z + 2.0f * q.y * q.w, 2.0f * q.y * q.z - 2.0f * q.x * q.w,
          1.0f - 2.0f * q.x * q.x - 2.0f * q.y * q.y};
}

// Turns the formation by at most one step and returns the angle still to go in radians, 0 when it
// is done. The direction must have unit length, because its dot product with the heading is used
// as a cosine.
float TFormationE::TurnTowards(const TEVector3& d, float seconds) {
  const TEVector3 heading = GetHeading();
  float dot = heading.x * d.x + heading.y * d.y + heading.z * d.z;
  // Rounding can push the dot product of two unit vectors just past 1, and acos would then return
  // NaN.
  dot = dot < -1.0f ? -1.0f : (dot > 1.0f ? 1.0f : dot);
  const float a = std::acos(dot);
  if (!(a > 0.0001f)) return 0.0f;
  const TEVector3 up = {0.0f, 1.0f, 0.0f};
  TEQuaternion goal;
  if (!QuaternionFromForwardUp(&up, d, &goal)) return 0.0f;
  ++revision;
  QueueEntityView();
  const TFormationR* kind = GetFormationResource();
  // Stored speeds are read unchecked: one that is not a finite positive
  // number turns nothing (a NaN would reach every slot).
  const float turnSpeed = kind && std::isfinite(kind->turnSpeed) && kind->turnSpeed > 0.0f ? kind->turnSpeed : 0.0f;
  const float g = turnSpeed * seconds;
  // Without a usable speed or time the whole angle is returned, so the caller sees that the turn
  // is not finished.
  if (!(g > 0.0f) || !std::isfinite(g)) return a;
  // f is the share of the remaining angle covered now. With a speed of 2, 0.1 seconds and an angle
  // of 1, g is 0.2, so the formation turns by a fifth and 0.8 is returned.
  const float f = g / a;
  TKZTransform turned = worldTransform;
  if (f >= 1.0f) {
    turned.rotation = goal;
    SetWorldTransform(turned, true);
    leadTransform.rotation = goal;
    return 0.0f;
  }
  QuaternionSlerp(worldTransform.rotation, goal, &turned.rotation, f);
  // The lead rotation is another 0.6 seconds of turning ahead. In the same example it would be
  // (0.2 + 1.2) / 1 = 1.4, which is past the goal, so it is set to the goal. Both slerps start
  // from the rotation before the turn, so the world transform is set after them.
  const float leadF = (g + turnSpeed * 0.6f) / a;
  if (leadF >= 1.0f)
    leadTransform.rotation = goal;
  else
    QuaternionSlerp(worldTransform.rotation, goal, &leadTransform.rotation, leadF);
  SetWorldTransform(turned, true);
  return a - g;
}

// Moves the formation straight towards the target on the horizontal plane and returns the distance
// covered. 0 means that it is within 0.1 of the target or could not move. The height comes from
// the placement the query reaches, not from the target.
float TFormationE::StepTowards(const TEVector3& target, float seconds) {
  const TEVector3& at = worldTransform.position;
  const float ox = target.x - at.x, oz = target.z - at.z;
  const float L = std::sqrt(ox * ox + oz * oz);
  if (!(L > 0.1f)) return 0.0f;
  const TEVector3 d = {ox / L, 0.0f, oz / L};
  const TFormationR* kind = GetFormationResource();
  TFormationState* state = GetCurrentFormationState();
  float v = kind ? (state && state->IsCharging() ? kind->chargeSpeed : kind->moveSpeed) : 0.0f;
  if (!std::isfinite(v) || v < 0.0f) v = 0.0f;
  // The step is limited to the remaining distance, so the formation never runs past the target.
  const float l = std::fmin(L, v * seconds);
  TKZNodePlacement reached;
  if (QueryMove(&reached, {d.x * l, 0.0f, d.z * l}) < 0) return 0.0f;
  const float m = MoveFormationTo(reached);
  // The lead position is up to 0.6 seconds of travel ahead, but not beyond the target. With 10 to
  // go, a speed of 3 and 0.5 seconds, the formation moves 1.5 and the lead is min(8.5, 1.8) = 1.8
  // ahead. On arrival it falls back to the formation's own position.
  const float ahead = std::fmin(L - m, v * 0.6f);
  const TEVector3& now = worldTransform.position;
  leadTransform.position = ahead > 0.0f ? TEVector3{now.x + d.x * ahead, now.y, now.z + d.z * ahead} : now;
  return m;
}

float TFormationE::MoveFormationTo(const TKZNodePlacement& reached) {
  TEVector3 point;
  GetPlacementWorldPosition(reached, &point);
  const TEVector3& at = worldTransform.position;
  const float dx = point.x - at.x, dy = point.y - at.y, dz = point.z - at.z;
  // Measured before the new transform is set, because at refers to the position that the call
  // below replaces.
  const float moved = std::sqrt(dx * dx + dy * dy + dz * dz);
  // UpdateMultimedia takes the place in the march loop from this total, so a teleport, which does
  // not pass through here, does not advance the march.
  distanceTravelled += moved;
  TKZTransform placed = worldTransform;
  placed.position = point;
  SetNode(reached.node);
  SetWorldTransform(placed, true);
  ++revision;
  QueueEntityView();
  return moved;
}

// Finds where a move along the vector would end, without moving the formation; MoveFormationTo or
// the caller uses the result. It returns -1 when there is no output, or when a real move is asked
// for without a world or a node layer.
int32_t TFormationE::QueryMove(TKZNodePlacement* out, const TEVector3& vector) {
  if (!out) return -1;
  out->world = GetEntityWorld();
  FillNodePlacement(layerTransform.position, GetNode(), out);
  // Below layer 128 the layer frame is the world's.
  if (!out->plane) out->position = worldTransform.position;
  // A zero vector is a valid question and answers with the current placement. It must be caught
  // here because the division by the length below would fail.
  if (vector.x == 0.0f && vector.y == 0.0f && vector.z == 0.0f) return 0;
  if (nodeLayer == -1 || !out->world) return -1;
  const float length = std::sqrt(vector.x * vector.x + vector.y * vector.y + vector.z * vector.z);
  const TEVector3 direction = {vector.x / length, vector.y / length, vector.z / length};
  ApplyPlacementDirection(out, direction, length, nullptr);
  return 0;
}

void TFormationE::StepStateMachine(int64_t elapsed) {
  int32_t named = 0;
  switch (controller.commandKind) {
    case kFormationCommandTurnAndMove: named = 1; break;
    case kFormationCommandTurnAndCharge: named = 2; break;
    case kFormationCommandCharge: named = 3; break;
    case kFormationCommandTeleport: named = 4; break;
    case kFormationCommandChargeTeleport: named = 5; break;
    case kFormationCommandStandAndFight: named = 6; break;
    case 5: named = -1; break;  // names no state: the current one runs on
    default: named = 0; break;
  }
  TFormationState* current = GetCurrentFormationState();
  // The change is asked for only when the state differs; otherwise the running state would be
  // requested anew at every update.
  if (named >= 0 && (!current || current->GetId() != states[named]->GetId()))
    stateMachine.ChangeState(kFormationStateNames[named]);
  // The machine takes the time as low and high 32-bit halves: 5000000000 microseconds becomes
  // 705032704 and 1.
  const uint64_t words = static_cast<uint64_t>(elapsed);
  stateMachine.Step(static_cast<uint32_t>(words), static_cast<uint32_t>(words >> 32));
}

// The share of members in position. Dead or empty places count as ready so that they do not hold
// the others up: of 10 members with 2 dead and 6 in position, the result is 0.8. An empty group
// gives 0.
float TFormationE::GetReadyFraction() {
  const int32_t count = group ? group->GetMemberCount() : 0;
  if (count <= 0) return 0.0f;
  int32_t ready = 0;
  for (int32_t i = 0; i < count; ++i) {
    TCharacterE* member = group->GetMember(i);
    if (!member || member->IsDead()) {
      ++ready;
      continue;
    }
    TEObject* active = member->behaviorManager.GetRunning();
    if (IsBehaviorInFormationPosition(active)) ++ready;
  }
  return static_cast<float>(ready) / static_cast<float>(count);
}

// Low morale still counts as formed; only broken morale or the hold command does not.
bool TFormationE::IsFormed() { return moraleState != kMoraleBroken && controller.commandKind != kFormationCommandHold; }

void TFormationE::PlaceMembersAtSlots() {
  if (!group) return;
  for (int32_t i = 0; i < group->GetMemberCount(); ++i) {
    TCharacterE* member = group->GetMember(i);
    TFormationSlotPlacement slot;
    // A member whose slot cannot be reached stays where it is, and the others are still placed.
    if (!member || ComputeSlotPlacement(i, &slot, true) < 0) continue;
    TKZPlacement placement;
    placement.position = slot.position;
    placement.rotation = slot.rotation;
    placement.node = slot.node;
    member->PlaceOnNode(placement);
  }
}

// The formation's position is at the front of the layout, so the centre lies half the depth behind
// it. With heading +z, a depth of 6 and the position at z 10, it is at z 7.
TEVector3 TFormationE::GetCentre() {
  const TEVector3 heading = GetHeading();
  const float half = currentDefiner ? currentDefiner->GetDepth() * 0.5f : 0.0f;
  const TEVector3& at = worldTransform.position;
  return {at.x - heading.x * half, at.y - heading.y * half, at.z - heading.z * half};
}

bool TFormationE::IsInSafeArea(TKZEntity* entity) {
  auto* centre = dynamic_cast<TKZLocalEntity*>(safeAreaWaypoint.GetTarget());
  auto* local = dynamic_cast<TKZLocalEntity*>(entity);
  if (!centre || !local || !centre->IsActive()) return false;
  const TEVector3& a = centre->worldTransform.position;
  const TEVector3& b = local->worldTransform.position;
  const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
  // The comparison is strict and squared: a radius of 0 makes nothing count as inside, and the
  // edge itself is outside.
  return dx * dx + dy * dy + dz * dz < safeAreaRadius * safeAreaRadius;
}

// Only records the target and the mode on the controller; nothing moves until an update ticks it.
void TFormationE::OrderMoveToEntity(TKZEntity* entity) {
  controller.SetOrderTarget(entity);
  controller.orderMode = kFormationOrderMoveTo;
}

// Starts a patrol at the waypoint of the chain nearest to the formation, which need not be the one
// passed in.
void TFormationE::OrderPatrolFrom(TWaypointMarkerOE* waypoint) {
  if (!waypoint) return;
  // The open chain, marked to stop at a cycle; the nearest is kept.
  TWaypointMarkerOE* best = waypoint;
  const TEVector3& at = worldTransform.position;
  auto distance = [&at](TWaypointMarkerOE* marker) {
    const TEVector3& p = marker->worldTransform.position;
    const float dx = p.x - at.x, dy = p.y - at.y, dz = p.z - at.z;
    return dx * dx + dy * dy + dz * dz;
  };
  float bestDistance = distance(waypoint);
  for (TWaypointMarkerOE* marker = waypoint; marker && marker->visitMark != this;
       marker = marker->GetOpenNextWaypoint()) {
    marker->visitMark = this;
    // Strictly less, so of two equally near waypoints the earlier one in the chain is kept.
    if (const float d = distance(marker); d < bestDistance) {
      bestDistance = d;
      best = marker;
    }
  }
  // The marks must not outlive the search: a later search by this formation would take the first
  // marker for one already visited and stop there.
  ClearVisitMarks(waypoint, this);
  controller.SetOrderTarget(best);
  controller.orderMode = kFormationOrderPatrol;
}

void TFormationE::TeleportToEntity(TKZLocalEntity* entity) {
  if (!entity) return;
  SetNode(entity->GetNode());
  SetWorldTransform(entity->GetWorldTransform(), true);
  // Without this the lead transform would stay at the old place, and slots measured from it would
  // draw the members back.
  StoreLeadTransform();
  ++revision;
  // No shape has changed; the flag is raised because it interrupts the march until the next Update
  // starts. The members themselves are not placed here.
  familyChanged = 1;
  QueueEntityView();
}

void TFormationE::SetSquareWidth(int32_t width) {
  // At least one column, for the plain and the turtle box alike, so switching between them keeps
  // the width.
  boxDefiner.width = turtleBoxDefiner.width = std::max(width, 1);
  // Read before the shape is overwritten. If the formation was already square, the new width needs
  // a layout right away; otherwise it is used when a box layout is next built.
  const bool square = controller.shape == kFormationShapeSquare;
  controller.shape = kFormationShapeSquare;
  if (square) Relayout();
}

void TFormationE::SelectChargeMultimedia() {
  TFormationR* kind = GetFormationResource();
  if (!kind) return;
  TMultimediaR* wanted = kind->multimedia.GetChargeMultimedia(group ? group->GetMemberCount() : 0);
  // The choice depends on the size of the group, so the same item can come up again; it then plays
  // on instead of starting over.
  if (wanted == currentChargeMultimedia) return;
  if (currentChargeMultimedia) multimedia.Stop(currentChargeMultimedia, 1);
  currentChargeMultimedia = wanted;
  multimedia.Start(wanted, this, 0);
}

void TFormationE::UpdateMultimedia(int64_t elapsed) {
  multimedia.AddTime(elapsed);
  const TEVector3 point = GetCentre();
  if (currentChargeMultimedia) {
    // The charge multimedia ends as soon as the first member is engaged.
    if (engagedCount <= 0) {
      multimedia.DriveByTime(currentChargeMultimedia);
      multimedia.PostItemPosition(currentChargeMultimedia, &multimedia, point.x, point.y, point.z);
    } else {
      multimedia.Stop(currentChargeMultimedia, 1);
      currentChargeMultimedia = nullptr;
    }
  }
  TFormationR* kind = GetFormationResource();
  TFormationState* state = GetCurrentFormationState();
  const int32_t count = group ? group->GetMemberCount() : 0;
  TMultimediaR* wanted = kind && count > 0 && moraleState == kMoraleNormal && !familyChanged && state &&
                                 state->IsMoving()
                             ? kind->multimedia.GetMarchMultimedia(count)
                             : nullptr;
  // The march item is started or stopped only on a change, which includes the group growing or
  // shrinking into another item. Standing still, a morale below normal or a change of shape family
  // makes the wanted item null.
  if (wanted != currentMarchMultimedia) {
    if (currentMarchMultimedia) multimedia.Stop(currentMarchMultimedia, 0);
    currentMarchMultimedia = wanted;
    if (wanted) multimedia.Start(wanted, this, 0);
    QueueEntityView();
  }
  if (!currentMarchMultimedia || !kind) return;
  // The march's place in its animation loop: the distance into one loop of
  // L·S metres as a share of the loop's L seconds.
  const TFormationMMAnimConfig* anim = kind->multimedia.GetAnimConfig(shapeCode);
  const double L = anim ? anim->baseAnimationLength : 1.0;
  const double S = anim ? anim->baseAnimationSpeed : 1.0;
  int64_t at = 0;
  int64_t length = 0;
  // Zero, non-finite or huge lengths leave both values at 0. The limit of 9.0e18 stays below the
  // largest 64-bit integer, since converting a larger double would be undefined.
  if (std::isfinite(L) && std::isfinite(S) && L > 0.0 && S > 0.0 && L * 1000000.0 < 9.0e18) {
    length = static_cast<int64_t>(L * 1000000.0);
    // With L 2 and S 1.5 one loop covers 3 metres. After 7 metres, 1 remains in the current loop,
    // and 1 / 1.5 of a second gives 666666 of 2000000 microseconds. Tying the loop to distance
    // keeps the march in step with the ground covered at varying speeds.
    at = static_cast<int64_t>(std::fmod(static_cast<double>(distanceTravelled), L * S) / S * 1000000.0);
    at = std::clamp<int64_t>(at, 0, length);
  }
  multimedia.DriveByProgress(currentMarchMultimedia, at, length, 0);
  multimedia.PostItemPosition(currentMarchMultimedia, &multimedia, point.x, point.y, point.z);
}

namespace {

// Null without a group, without a formation, or when the group's formation is of another class.
TFormationE* FormationOfGroup(TGroupE* group) {
  return group ? dynamic_cast<TFormationE*>(group->GetTroopFormation()) : nullptr;
}

}  // namespace

// Connects the behaviors' panic and death notices to the break points of the formation that holds
// the group. The lambdas capture nothing and look the formation up at each call, so they hold no
// pointer that could outlive it, and a group without a formation is skipped. Which member it was
// makes no difference to the points.
void InstallFormationNotices() {
  TBehaviorFormationServices notices;
  notices.addMemberPanic = [](TGroupE* group, TCharacterE*) {
    if (TFormationE* formation = FormationOfGroup(group)) formation->AddBreakPointsOnPanic();
  };
  notices.memberDied = [](TGroupE* group, TCharacterE*) {
    if (TFormationE* formation = FormationOfGroup(group)) formation->AddBreakPointsOnDeath();
  };
  SetBehaviorFormationServices(notices);
}
