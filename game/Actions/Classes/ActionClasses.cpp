/*
 * Ties action class ids to functions that make their objects, and hands those functions to the
 * rest of the game. InstallActionClasses passes on RegisterActionClasses, which walks a constant
 * table into the object registry and then installs the makers and callbacks that other modules
 * call. Creation by id, by the two resources defined here and by the direct makers ends in one
 * template, so the reference handling is the same on each route. Running actions outside the
 * registry are reached through the direct makers or the interrupt creator instead. Row order
 * matters, since a base has to precede its derived classes and positions can be read from outside.
 */
#include "game/Actions/Classes/ActionClasses.h"

#include <utility>

#include "base/System/EDebug.h"
#include "game/Actions/Core/ActionRegistry.h"
#include "game/Actions/Creatures/AttackMoveHooks.h"
#include "game/Actions/Movement/SlideActions.h"
#include "game/Actions/Strikes/StrikeActions.h"
#include "game/Behaviors/Reactions/SlideBehavior.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Catalogue/CharacterCatalogue.h"

namespace {

// A creator of the registry: one object of the class from the calling
// thread's heap into the slot. When the heap has no room the slot keeps
// what it held and the failure goes to the debug log.
template <class T>
void CreateActionObject(TERef& out) {
  // Made without arguments, so a class needs a default constructor to appear in the table. The new
  // object starts with one reference, which belongs to this function until the Release below.
  T* object = new T;
  if (!object) {
    DebugWrite(1, "Out of memory creating an action class object");
    return;
  }
  // The slot takes its own reference before the creation reference is dropped. The count goes 1,
  // 2, 1 and the slot ends as the single owner. With Release first the count would reach zero and
  // the slot would be given a destroyed object.
  out = object;
  object->Release();
}

}  // namespace

// The running action is made from its type and not looked up by id, so this route does not depend
// on the registry having been filled. The same holds for the hibernate resource below.
void TCWakeUpAR::CreateActionEntity(TERef& out) {
  CreateActionObject<TCWakeUpAE>(out);
}
void TCHibernateAR::CreateActionEntity(TERef& out) {
  CreateActionObject<TCHibernateAE>(out);
}

namespace {

// One row of the registration table. It holds constants and a function pointer only, so building
// the table creates no action object.
struct ActionClassEntry {
  uint32_t classId;
  // Names the base by id. The base may itself have no row: TCWakeUpAE, for one, derives from
  // TCAnimationAE, which is left out of the table.
  uint32_t baseClassId;
  // Makes the object for classId. The type it makes can differ from the class that supplies the
  // id, as in the TCAnimationAR row, which makes a TCAnimationActionR; that object still has to
  // answer the id and name of TCAnimationAR.
  TECreatorFn creator;
};

// Takes the ids and the created type from the same class. Rows whose created type differs are
// written out in full, because the macro would make an object of the plain class instead.
#define VT_ENTRY(Class) {Class::kClassId, Class::kBaseClassId, &CreateActionObject<Class>}
// In registration order: every class after its registered base.
const ActionClassEntry kActionClasses[] = {
    VT_ENTRY(TCActionSetItem),
    VT_ENTRY(TCActionSet),
    VT_ENTRY(TCActionSetLink),
    VT_ENTRY(TCActionSelection),
    VT_ENTRY(TCActionE),
    VT_ENTRY(TCActionR),
    VT_ENTRY(TCCustomAE),
    VT_ENTRY(TCCustomAR),
    VT_ENTRY(TCPoseAR),
    {TCAnimationAR::kClassId, TCAnimationAR::kBaseClassId, &CreateActionObject<TCAnimationActionR>},
    VT_ENTRY(TCCustomMoveAE),
    VT_ENTRY(TCCustomMoveAR),
    VT_ENTRY(TCMoveAE),
    VT_ENTRY(TCMoveAR),
    VT_ENTRY(TCTurnAR),
    VT_ENTRY(TCTurnAE),
    VT_ENTRY(TCTurnOldAR),
    VT_ENTRY(TCTurnOldAE),
    VT_ENTRY(TCDeadAR),
    VT_ENTRY(TCDeadAE),
    {TCTriggerAR::kClassId, TCTriggerAR::kBaseClassId, &CreateActionObject<TCTriggerActionR>},
    VT_ENTRY(TCTriggerAE),
    VT_ENTRY(TCStrikeAE),
    {TCStrikeAR::kClassId, TCStrikeAR::kBaseClassId, &CreateActionObject<TCStrikeActionR>},
    VT_ENTRY(TCSkillAE),
    VT_ENTRY(TCRangedSkillAE),
    VT_ENTRY(TCHealAE),
    VT_ENTRY(TCHitAE),
    VT_ENTRY(TCHitAR),
    VT_ENTRY(TCHoldAE),
    VT_ENTRY(TCHoldAR),
    VT_ENTRY(TCPossessAE),
    VT_ENTRY(TCPossessAR),
    VT_ENTRY(TCTeleportOutAE),
    VT_ENTRY(TCTeleportOutAR),
    VT_ENTRY(TCAbsorbAE),
    VT_ENTRY(TCAbsorbAR),
    VT_ENTRY(TCPushAE),
    VT_ENTRY(TCPushAR),
    VT_ENTRY(TCTurnWheelAE),
    {TCTurnWheelAR::kClassId, TCTurnWheelAR::kBaseClassId, &CreateActionObject<TCTurnWheelActionR>},
    VT_ENTRY(TCTransformAE),
    VT_ENTRY(TCTransformAR),
    VT_ENTRY(TCChangeOutfitAE),
    VT_ENTRY(TCChangeOutfitAR),
    VT_ENTRY(TCJumpAE),
    VT_ENTRY(TCJumpAR),
    VT_ENTRY(TCPickupAE),
    {TCPickupAR::kClassId, TCPickupAR::kBaseClassId, &CreateActionObject<TCPickupActionR>},
    VT_ENTRY(TCTalkAE),
    VT_ENTRY(TCTalkAR),
    VT_ENTRY(TCPostureAE),
    VT_ENTRY(TCPostureAR),
    VT_ENTRY(TCTumbleAE),
    VT_ENTRY(TCTumbleAR),
    VT_ENTRY(TCFallAE),
    VT_ENTRY(TCFallAR),
    VT_ENTRY(TCStandUpAE),
    VT_ENTRY(TCStandUpAR),
    VT_ENTRY(TCEquipAE),
    VT_ENTRY(TCEquipAR),
    VT_ENTRY(TCEdibleAE),
    VT_ENTRY(TCEdibleAR),
    VT_ENTRY(TCDrinkAE),
    VT_ENTRY(TCDrinkAR),
    VT_ENTRY(TCEatAE),
    VT_ENTRY(TCEatAR),
    VT_ENTRY(TCGraspAE),
    VT_ENTRY(TCGraspAR),
    VT_ENTRY(TCChargeMoveAR),
    VT_ENTRY(TCChargeMoveAE),
    VT_ENTRY(TCSlideAR),
    VT_ENTRY(TCSlideAE),
    VT_ENTRY(TCRollChargeMoveAR),
    VT_ENTRY(TCRollChargeMoveAE),
    VT_ENTRY(TCImpaleChargeMoveAR),
    VT_ENTRY(TCImpaleChargeMoveAE),
    VT_ENTRY(TCMultiBoltSAE),
    VT_ENTRY(TCTransportAE),
    {TCTransportAR::kClassId, TCTransportAR::kBaseClassId, &CreateActionObject<TCTransportActionR>},
    VT_ENTRY(TCRangedAreaSAE),
    VT_ENTRY(TCWakeUpAE),
    VT_ENTRY(TCWakeUpAR),
    VT_ENTRY(TCDevourAE),
    VT_ENTRY(TCDevourAR),
    VT_ENTRY(TCHibernateAE),
    VT_ENTRY(TCHibernateAR),
    VT_ENTRY(TCGestureAE),
    {TCGestureAR::kClassId, TCGestureAR::kBaseClassId, &CreateActionObject<TCGestureActionR>},
    VT_ENTRY(TCSendAE),
    VT_ENTRY(TCSendAR),
    VT_ENTRY(TCFrenzyAR),
    VT_ENTRY(TCFrenzyAE),
    VT_ENTRY(TCWarpAR),
    VT_ENTRY(TCWarpAE),
    {TCHoverAR::kClassId, TCHoverAR::kBaseClassId, &CreateActionObject<TCHoverActionR>},
    VT_ENTRY(TCHoverAE),
    VT_ENTRY(TCFlightDashAR),
    VT_ENTRY(TCFlightDashAE),
    VT_ENTRY(TCSuccubusSetAR),
    VT_ENTRY(TCSuccubusSetAE),
    VT_ENTRY(TCSuccubusVictimSetAR),
    VT_ENTRY(TCSuccubusVictimSetAE),
    VT_ENTRY(TCEnchantedAR),
    VT_ENTRY(TCEnchantedAE),
    VT_ENTRY(TCHurtingToeAR),
    VT_ENTRY(TCHurtingToeAE),
    VT_ENTRY(TCEruptAE),
    VT_ENTRY(TCEruptAR),
    VT_ENTRY(TCStealthAR),
    VT_ENTRY(TCStealthAE),
    {TCTransitionAR::kClassId, TCTransitionAR::kBaseClassId, &CreateActionObject<TCTransitionActionR>},
    VT_ENTRY(TCTransitionAE),
    VT_ENTRY(TCSideStepAR),
    VT_ENTRY(TCSideStepAE),
    VT_ENTRY(TCGiveAR),
    VT_ENTRY(TCGiveAE),
    VT_ENTRY(TCAttackMoveAR),
    VT_ENTRY(TCAttackMoveAE),
    VT_ENTRY(TCWhirlwindMoveAR),
    VT_ENTRY(TCWhirlwindMoveAE),
    VT_ENTRY(TCBlueMinionResurrectAR),
    VT_ENTRY(TCBlueMinionResurrectAE),
    VT_ENTRY(TCMinionResurrectedAR),
    VT_ENTRY(TCMinionResurrectedAE),
    VT_ENTRY(TCBeingMountedAE),
    VT_ENTRY(TCBeingMountedAR),
    VT_ENTRY(TCRedChampionAttackAE),
    VT_ENTRY(TCRedChampionAttackAR),
    VT_ENTRY(TCChampionShockwaveAE),
    VT_ENTRY(TCChampionShockwaveAR),
    VT_ENTRY(TCRedGuardAssistAE),
    VT_ENTRY(TCRedGuardAssistAR),
    VT_ENTRY(TCDanceOnObeliskAE),
    VT_ENTRY(TCDanceOnObeliskAR),
    VT_ENTRY(TCEnemySpottedAE),
    VT_ENTRY(TCEnemySpottedAR),
    VT_ENTRY(TCTunnelAE),
    {TCTunnelAR::kClassId, TCTunnelAR::kBaseClassId, &CreateActionObject<TCTunnelActionR>},
    VT_ENTRY(TCParkMountAStateR),
    VT_ENTRY(TCParkMountAR),
    VT_ENTRY(TCParkMountAE),
    VT_ENTRY(TCSlideForcedAE),
    VT_ENTRY(TCSlideDirectableAE),
    VT_ENTRY(TCPlummetAE),
    VT_ENTRY(TCPlummetAR),
    VT_ENTRY(TCThrowAE),
    VT_ENTRY(TCThrowAR),
    VT_ENTRY(TCThrownAE),
    VT_ENTRY(TCThrownAR),
    VT_ENTRY(TCSubduedAR),
    VT_ENTRY(TCSubduedAE),
    VT_ENTRY(TCStumbleBackCE),
    VT_ENTRY(TCStumbleBackCR),
    VT_ENTRY(TCChargeAE),
    VT_ENTRY(TCChargeAR),
    VT_ENTRY(TCSweepCommandAE),
    VT_ENTRY(TCSweepCommandAR),
    VT_ENTRY(TCShipDrummerAR),
    VT_ENTRY(TCShipDrummerAE),
    VT_ENTRY(TCShipOarsmanAR),
    VT_ENTRY(TCShipOarsmanAE),
    VT_ENTRY(TCShipCrowsnestDudeAE),
    VT_ENTRY(TCShipCrowsnestDudeAR),
    VT_ENTRY(TCAvatarShipSteerAE),
    VT_ENTRY(TCAvatarShipSteerAR),
    VT_ENTRY(TCBullyAR),
    VT_ENTRY(TCBullyAE),
    VT_ENTRY(TCInteractionAStateR),
    VT_ENTRY(TCInteractionAR),
    VT_ENTRY(TCInteractionAE),
    VT_ENTRY(TCSuckedIntoAR),
    VT_ENTRY(TCSuckedIntoAE),
    VT_ENTRY(TCSyncAttackAR),
    VT_ENTRY(TCSyncAttackAE),
    VT_ENTRY(TCSyncAttackVictimAR),
    VT_ENTRY(TCSyncAttackVictimAE),
    VT_ENTRY(TCMinionBallistaAR),
    VT_ENTRY(TCMinionBallistaAE),
    VT_ENTRY(TCMinionCatapultAR),
    VT_ENTRY(TCMinionCatapultAE),
    VT_ENTRY(TCAvatarCatapultAR),
    VT_ENTRY(TCAvatarCatapultAE),
    VT_ENTRY(TCAvatarBallistaAR),
    VT_ENTRY(TCFormationCollisionAE),
    VT_ENTRY(TCFormationCollisionAR),
};
#undef VT_ENTRY

// TCInterruptAE has no row in the table, so creating it by id through the registry fails. The
// character class is given this function to make it.
void CreateInterruptAction(TERef& out) { CreateActionObject<TCInterruptAE>(out); }

// The running actions the character's starters make themselves, without a
// resource: several of them are not in the class registry.
template <class T>
void ActionClassesMakeAction(TERef& out) {
  // Gives the same result as the registry's creator template, including the kept slot and the log
  // line when memory runs out.
  CreateActionObject<T>(out);
}
// Pairs a class id with its maker. TCTurnOldAE is the one entry here that also has a row in
// kActionClasses; asking the registry for one of the others fails.
const std::pair<uint32_t, TECreatorFn> kDirectMakers[] = {
    {TCDirectionMoveAE::kClassId, &ActionClassesMakeAction<TCDirectionMoveAE>},
    {TCSmartMoveAE::kClassId, &ActionClassesMakeAction<TCSmartMoveAE>},
    {TCDirectMoveAE::kClassId, &ActionClassesMakeAction<TCDirectMoveAE>},
    {TCHopMoveAE::kClassId, &ActionClassesMakeAction<TCHopMoveAE>},
    {TCSkidAE::kClassId, &ActionClassesMakeAction<TCSkidAE>},
    {TCPushBackAE::kClassId, &ActionClassesMakeAction<TCPushBackAE>},
    {TCSpawnAnimationAE::kClassId, &ActionClassesMakeAction<TCSpawnAnimationAE>},
    {TCStepAE::kClassId, &ActionClassesMakeAction<TCStepAE>},
    {TCAnimationAE::kClassId, &ActionClassesMakeAction<TCAnimationAE>},
    {TCTurnOldAE::kClassId, &ActionClassesMakeAction<TCTurnOldAE>},
    {TCSpecialTurnAE::kClassId, &ActionClassesMakeAction<TCSpecialTurnAE>},
};

// The slide behaviour's view of the slide actions.
void ActionClassesSteerSlide(TEObject* action, float x, float z, float strength) {
  // The kind test guards the cast, so null or another action is ignored. A TCSlideForcedAE is a
  // slide but not a directable one, and steering input for it is dropped.
  if (action && action->IsKindOf(TCSlideDirectableAE::kClassId))
    static_cast<TCSlideDirectableAE*>(action)->SetSteerInput(x, z, strength);
}
// Accepts the whole slide family, wider than the steering call above: a TCSlideForcedAE also
// reports its velocity. Null or an action of another kind gives a zero vector, so the caller needs
// no kind test of its own.
TEVector3 ActionClassesSlideVelocity(TEObject* action) {
  if (!action || !action->IsKindOf(TCSlideAE::kClassId)) return {0.0f, 0.0f, 0.0f};
  return static_cast<TCSlideAE*>(action)->GetSlideVelocity();
}

}  // namespace

// Derived from the array, so a new row is counted without further edits here. The table test
// states the number and the order literally and has to change along with the table.
int32_t ActionClassCount() { return static_cast<int32_t>(sizeof kActionClasses / sizeof kActionClasses[0]); }

// Zero-based position in registration order. An index below 0 or at the count gives 0, which no
// row uses as its id: with 186 rows, 185 is the last index that reaches the table.
uint32_t ActionClassIdAt(int32_t index) {
  return index >= 0 && index < ActionClassCount() ? kActionClasses[index].classId : 0;
}

void RegisterActionClasses() {
  // The result of each registration is dropped. On a repeated run the registry refuses the ids it
  // already has and keeps the first entries, so the loop simply goes on to the end.
  for (const ActionClassEntry& entry : kActionClasses)
    RegisterObjectClass(entry.classId, entry.baseClassId, entry.creator);
  TCharacterE::SetInterruptActionCreator(&CreateInterruptAction);
  // These makers are kept apart from the object registry: after this loop, creating a TCStepAE by
  // id through the registry still fails.
  for (const auto& [classId, maker] : kDirectMakers) SetDirectActionMaker(classId, maker);
  RegisterStrikeClasses();
  InstallShipCrewStrike();
  InstallAttackMoveHooks();
  SetSkillActionFactory(&MakeAndQueueSkillAction);
  TSlideActionCalls slides;
  slides.steer = &ActionClassesSteerSlide;
  slides.velocity = &ActionClassesSlideVelocity;
  SetSlideActionCalls(slides);
}

// Passes the function on without calling it here, so whoever holds the registrar decides when the
// table is registered.
void InstallActionClasses() { SetActionClassRegistrar(&RegisterActionClasses); }

