/*
 * Keeps an ordered table of behaviour classes, each row pairing a class id and base id with a
 * creator, and feeds it to the class registry. Some rows are filled by small classes defined here
 * that carry little more than class information; a lookup passed in may swap the creators of the
 * minion module's rows before they are registered. The same call then hands out function pointers,
 * among them a factory that makes a behaviour from its id, either directly or through the
 * registry. That fallback relies on the registered rows, so the call has to come before behaviours
 * are asked for by id.
 */
#include "game/Behaviors/Catalogue/BehaviorClasses.h"

#include <iterator>

#include "game/Behaviors/Core/AnimBehavior.h"
#include "game/Behaviors/Reactions/AnnounceBehavior.h"
#include "game/Behaviors/Combat/AttachBehavior.h"
#include "game/Behaviors/Combat/AttackBehavior.h"
#include "game/Behaviors/Combat/BoltBehaviors.h"
#include "game/Behaviors/Core/BoneAttachedBehavior.h"
#include "game/Objects/ObjectServices.h"
#include "game/Behaviors/Charges/ChargeBehavior.h"
#include "game/Behaviors/Combat/ChaseBehaviors.h"
#include "game/Behaviors/Core/DeadBehavior.h"
#include "game/Behaviors/Core/DefaultBehavior.h"
#include "game/Behaviors/Reactions/FleeBehaviors.h"
#include "game/Behaviors/Combat/FormationBehavior.h"
#include "game/Behaviors/Combat/HomeBehaviors.h"
#include "game/Behaviors/Tasks/InteractionBehavior.h"
#include "game/Behaviors/Core/KnockBackBehavior.h"
#include "game/Behaviors/Reactions/LostBehavior.h"
#include "game/Behaviors/Core/MinionGates.h"
#include "game/Behaviors/Tasks/MountBehaviors.h"
#include "game/Behaviors/Core/MoveBehavior.h"
#include "game/Behaviors/Tasks/PushTaskBehavior.h"
#include "game/Behaviors/Tasks/ParkedMountBehavior.h"
#include "game/Behaviors/Core/ScriptedMovementBehavior.h"
#include "game/Behaviors/Core/SkillBehavior.h"
#include "game/Behaviors/Tasks/SteerShipBehavior.h"
#include "game/Behaviors/Core/SuckedIntoBehavior.h"
#include "game/Behaviors/Core/SuspendBehavior.h"
#include "game/Behaviors/Combat/SyncAttackBehaviors.h"
#include "game/Behaviors/Tasks/TeleportToTowerBehavior.h"
#include "game/Behaviors/Tasks/TransportTaskBehavior.h"
#include "game/Behaviors/Core/TargetBehavior.h"
#include "game/Behaviors/Reactions/UseItemBehaviors.h"
#include "game/Behaviors/Core/ThrownBehavior.h"
#include "game/Behaviors/Core/WebCocoonedBehavior.h"
#include "game/Behaviors/Creatures/BigCreatureSkillBehaviors.h"
#include "game/Behaviors/Reactions/DriveBackBehavior.h"
#include "game/Behaviors/Creatures/GraspBehavior.h"
#include "game/Behaviors/Reactions/EnchantedBehaviors.h"
#include "game/Behaviors/Reactions/MorphBehaviors.h"
#include "game/Behaviors/Reactions/SpawnerCharacters.h"
#include "game/Behaviors/Creatures/HoldBehaviors.h"
#include "game/Behaviors/Creatures/SleepBehavior.h"
#include "game/Behaviors/Charges/AttackMoveBehavior.h"
#include "game/Behaviors/Charges/JumpBehavior.h"
#include "game/Behaviors/Charges/NewChargeBehavior.h"
#include "game/Behaviors/Charges/UnicornChargeBehavior.h"
#include "game/Behaviors/Reactions/SmartAvoidBehavior.h"
#include "game/Behaviors/Reactions/SubduedBehavior.h"
#include "game/Behaviors/Reactions/EnemySpottedBehavior.h"
#include "game/Behaviors/Reactions/FallBehaviors.h"
#include "game/Behaviors/Reactions/SlideBehavior.h"
#include "game/Behaviors/Creatures/HideInGnomeHoleBehavior.h"
#include "game/Behaviors/Creatures/MouseTrapSlaveBehavior.h"
#include "game/Behaviors/Creatures/PeeOnTargetBehaviors.h"
#include "game/Behaviors/Creatures/SandwormBehavior.h"
#include "game/Behaviors/Creatures/StaggerAndTeleportBehaviors.h"
#include "game/Behaviors/Creatures/StealFromGroundBehavior.h"
#include "game/Characters/Behaviors/BehaviorServices.h"
#include "game/Characters/Combat/CharacterBehaviorsMore.h"
#include "game/Characters/Combat/CharacterReactions.h"
#include "game/Characters/Core/CharacterBehaviorControl.h"
#include "game/Characters/Core/CharacterCombat.h"
#include "game/Characters/Core/CharacterComponents.h"
#include "game/Characters/Core/InteractionManager.h"
#include "game/Characters/Items/Mounting.h"
#include "game/Characters/Resources/CharacterActions.h"
#include "game/Characters/Resources/CharacterBehaviors.h"
#include "game/Characters/Resources/CharacterSkills.h"
#include "game/Characters/Skills/SkillFamilies.h"

namespace {

// A class with its class information only.
#define VT_SHELL(Class, Base, classId) \
  class Class : public Base {          \
    TE_CLASS_INFO(Class, Base, classId) \
  };

// A behaviour resource with its class information and editor display name.
#define VT_SHELL_RESOURCE(Class, Base, classId, displayName)          \
  class Class : public Base {                                          \
    TE_CLASS_INFO(Class, Base, classId)                                \
                                                                       \
   public:                                                             \
    const char* GetDisplayName() override { return displayName; }     \
  };

// The minion behaviour bases (registered with the minion classes).
VT_SHELL(TMinionBehavior, TCBehavior, 0x46402c)
VT_SHELL_RESOURCE(TMinionBehaviorR, TCBehaviorResource, 0x46402d, "")

VT_SHELL(TGreenMinionAttackB, TMinionBehavior, 0x4640c4)
VT_SHELL_RESOURCE(TGreenMinionAttackBR, TMinionBehaviorR, 0x4640c5, "Green Minion Attack")
VT_SHELL(TGreenMinionGuardB, TPlayerTaskB, 0x4640d3)
VT_SHELL_RESOURCE(TGreenMinionGuardBR, TCBehaviorResource, 0x4640d4, "Green Minion Guard (DEPRECATED!)")
VT_SHELL_RESOURCE(TBlueMinionResurrectBR, TCBehaviorResource, 0x4640db, "Blue Minion Resurrect")
VT_SHELL(TMinionResurrectedB, TCBehavior, 0x4640dd)
VT_SHELL_RESOURCE(TMinionResurrectedBR, TCBehaviorResource, 0x4640de, "Minion Resurrected")
VT_SHELL(TGreenMinionCritterChaseB, TChaseB, 0x4640fc)
VT_SHELL_RESOURCE(TGreenMinionCritterChaseBR, TChaseBR, 0x4640fd, "Green Minion Critter Chase")
VT_SHELL(TGreenMinionCritterAttackB, TAttackB, 0x4640fa)
VT_SHELL_RESOURCE(TGreenMinionCritterAttackBR, TAttackBR, 0x4640fb, "Green Minion Critter Attack")
VT_SHELL(TRetrievePB, TPlayerTaskB, 0x469007)
VT_SHELL_RESOURCE(TRetrievePBR, TCBehaviorResource, 0x46bc9e, "Retrieve")
VT_SHELL_RESOURCE(TGreenNonCharAttachBR, TAttachBR, 0x464149, "Green Attach (Non-Char)")
VT_SHELL(TGreenNonCharAttachB, TAttachB, 0x464148)

#define VT_ROW(Class) {Class::kClassId, Class::kBaseClassId, &TECreateObject<Class>}

const TBehaviorClassRow kBehaviorClassRows[] = {
    VT_ROW(TCBehaviorModeItem),
    VT_ROW(TCBehaviorMode),
    VT_ROW(TCBehaviorResource),
    VT_ROW(TCBehaviorResourceList),
    VT_ROW(TCBehavior),
    VT_ROW(TCBehaviorResourceLink),
    VT_ROW(TCActionLink),
    VT_ROW(TDefaultBehavior),
    VT_ROW(TDefaultBehaviorR),
    VT_ROW(TTargetB),  // 10
    VT_ROW(TTargetBR),
    VT_ROW(TTBRStopRanges),
    VT_ROW(TSkillB),
    VT_ROW(TSkillBR),
    VT_ROW(TAnimBehavior),
    VT_ROW(TAnimBehaviorR),
    VT_ROW(TMoveBehavior),
    VT_ROW(TMoveBehaviorR),
    VT_ROW(TGoHomeB),
    VT_ROW(TGoHomeBR),  // 20
    VT_ROW(TGuardB),
    VT_ROW(TGuardBR),
    VT_ROW(TGuardNonBomberB),
    VT_ROW(TGuardNonBomberBR),
    VT_ROW(TChaseB),
    VT_ROW(TChaseBR),
    VT_ROW(TChaseAllB),
    VT_ROW(TChaseAllBR),
    VT_ROW(TChaseBomberB),
    VT_ROW(TChaseBomberBR),  // 30
    VT_ROW(TChaseUnLuredB),
    VT_ROW(TChaseUnLuredBR),
    VT_ROW(TUseItemB),
    VT_ROW(TUseItemBR),
    VT_ROW(TDrinkBeerB),
    VT_ROW(TDrinkBeerBR),
    VT_ROW(TEatFoodB),
    VT_ROW(TEatFoodBR),
    VT_ROW(TAttackB),
    VT_ROW(TAttackBR),  // 40
    VT_ROW(TAttackNonBomberB),
    VT_ROW(TAttackNonBomberBR),
    VT_ROW(THealB),
    VT_ROW(THealBR),
    VT_ROW(TResurrectB),
    VT_ROW(TResurrectBR),
    VT_ROW(TBoltB),
    VT_ROW(TBoltBR),
    VT_ROW(TBoltBMinionSpecificR),
    VT_ROW(TLureB),  // 50
    VT_ROW(TLureBR),
    VT_ROW(TFollowLurerB),
    VT_ROW(TFollowLurerBR),
    VT_ROW(TCorruptB),
    VT_ROW(TCorruptBR),
    VT_ROW(TFollowCorrupterB),
    VT_ROW(TFollowCorrupterBR),
    VT_ROW(TMultiBoltB),
    VT_ROW(TMultiBoltBR),
    VT_ROW(TTwinMultiBoltB),  // 60
    VT_ROW(TTwinMultiBoltBR),
    VT_ROW(TPanicB),
    VT_ROW(TPanicBR),
    VT_ROW(TFollowVorthaneB),
    VT_ROW(TFollowVorthaneBR),
    VT_ROW(TFollowEnemyB),
    VT_ROW(TFollowEnemyBR),
    VT_ROW(TPeeB),
    VT_ROW(TPeeBR),
    VT_ROW(TAvoidB),  // 70
    VT_ROW(TAvoidBR),
    VT_ROW(TAvoidVorthaneB),
    VT_ROW(TAvoidVorthaneBR),
    VT_ROW(TAvoidEnemyB),
    VT_ROW(TAvoidEnemyBR),
    VT_ROW(TAvoidBombB),
    VT_ROW(TAvoidBombBR),
    VT_ROW(TAvoidPushableB),
    VT_ROW(TAvoidPushableBR),
    VT_ROW(TAnnounceB),  // 80
    VT_ROW(TAnnounceBR),
    VT_ROW(TConverseB),
    VT_ROW(TConverseBR),
    VT_ROW(TAttachB),
    VT_ROW(TAttachBR),
    VT_ROW(TShakeB),
    VT_ROW(TShakeBR),
    VT_ROW(TShockwaveB),
    VT_ROW(TShockwaveBR),
    VT_ROW(TConsumeB),  // 90
    VT_ROW(TConsumeBR),
    VT_ROW(TChargeB),
    VT_ROW(TChargeBR),
    VT_ROW(TUnicornChargeB),
    VT_ROW(TUnicornChargeBR),
    VT_ROW(TTargetCorpseB),
    VT_ROW(TTargetCorpseBR),
    VT_ROW(TAnimationTriggerBR),
    VT_ROW(TAnimationTriggerB),
    VT_ROW(TDeadB),  // 100
    VT_ROW(THoldB),
    VT_ROW(TPossessB),
    VT_ROW(TResurrectedB),
    VT_ROW(TGraspB),
    VT_ROW(TGraspBR),
    VT_ROW(TSleepB),
    VT_ROW(TSleepBR),
    VT_ROW(TAttackMoveB),
    VT_ROW(TAttackMoveBR),
    VT_ROW(TAMBStateAttributes),  // 110
    VT_ROW(TJumpBR),
    VT_ROW(TJumpB),
    VT_ROW(TCWayPointTable),
    VT_ROW(TGreenMinionAttackB),
    VT_ROW(TGreenMinionAttackBR),
    VT_ROW(TEnchantedB),
    VT_ROW(TEnchantedBR),
    VT_ROW(TTeleportToTowerB),
    VT_ROW(TTeleportToTowerBR),
    VT_ROW(TSandwormB),  // 120
    VT_ROW(TSandwormBR),
    VT_ROW(TGreenMinionGuardB),
    VT_ROW(TGreenMinionGuardBR),
    VT_ROW(TTeleportB),
    VT_ROW(TBlueMinionResurrectB),
    VT_ROW(TBlueMinionResurrectBR),
    VT_ROW(TMinionResurrectedB),
    VT_ROW(TMinionResurrectedBR),
    VT_ROW(TConfusedB),
    VT_ROW(TStopB),  // 130
    VT_ROW(THurtingToeB),
    VT_ROW(THurtingToeBR),
    VT_ROW(TGreenMinionCritterChaseB),
    VT_ROW(TGreenMinionCritterChaseBR),
    VT_ROW(TGreenMinionCritterAttackB),
    VT_ROW(TGreenMinionCritterAttackBR),
    VT_ROW(TMouseTrapSlaveB),
    VT_ROW(TPeeOnTargetB),
    VT_ROW(TPeeOnTargetBR),
    VT_ROW(TPeeOnTargetFilterR),  // 140
    VT_ROW(TPeeOnTargetResponseB),
    VT_ROW(TPeeOnTargetResponseR),
    VT_ROW(TGoalGraphLostB),
    VT_ROW(TGoalGraphLostBR),
    VT_ROW(TFormationB),
    VT_ROW(TFormationMoveB),
    VT_ROW(TFormationBaseAttackB),
    VT_ROW(TFormationAttackB),
    VT_ROW(TFormationLockMoveB),
    VT_ROW(TFormationPanicB),  // 150
    VT_ROW(TFormationSkillB),
    VT_ROW(TFormationBoltB),
    VT_ROW(TFallB),
    VT_ROW(TFallBR),
    VT_ROW(TDeadBR),
    VT_ROW(TCatchMountB),
    VT_ROW(TCatchMountBR),
    VT_ROW(TCatchMountVictimB),
    VT_ROW(TCatchMountVictimBR),
    VT_ROW(TPreDismountB),  // 160
    VT_ROW(TDismountB),
    VT_ROW(TDismountBR),
    VT_ROW(TDismountIntoGateB),
    VT_ROW(TSmartAvoidB),
    VT_ROW(TSmartAvoidBR),
    VT_ROW(TMinionMagnetB),
    VT_ROW(TEnemySpottedBR),
    VT_ROW(TEnemySpottedB),
    VT_ROW(THideInGnomeHoleBR),
    VT_ROW(THideInGnomeHoleB),  // 170
    VT_ROW(TStealFromGroundB),
    VT_ROW(TStealFromGroundBR),
    VT_ROW(TFormationBR),
    VT_ROW(TFormationBaseAttackBR),
    VT_ROW(TFormationAttackBR),
    VT_ROW(TFormationLockMoveBR),
    VT_ROW(TFormationPanicBR),
    VT_ROW(TFormationMoveBR),
    VT_ROW(TFormationSkillBR),
    VT_ROW(TFormationBoltBR),  // 180
    VT_ROW(TParkedMountBR),
    VT_ROW(TParkedMountB),
    VT_ROW(TCBehaviorResourceRWHelper),
    VT_ROW(TCBehaviorResourceScripting),
    VT_ROW(TScriptedMovementBE),
    VT_ROW(TScriptedMovementBR),
    VT_ROW(TSlideB),
    VT_ROW(TSlideBR),
    VT_ROW(TRetrievePB),
    VT_ROW(TRetrievePBR),  // 190
    VT_ROW(TThrownB),
    VT_ROW(TGreenNonCharAttachBR),
    VT_ROW(TGreenNonCharAttachB),
    VT_ROW(TSubduedBR),
    VT_ROW(TSubduedB),
    VT_ROW(TStumbleBackBR),
    VT_ROW(TStumbleBackBE),
    VT_ROW(TNewChargeBE),
    VT_ROW(TNewChargeBR),
    VT_ROW(TSubduedFollowBR),  // 200
    VT_ROW(TSubduedFollowB),
    VT_ROW(TWebCocoonedBR),
    VT_ROW(TWebCocoonedB),
    VT_ROW(TSteerShipBE),
    VT_ROW(TInteractionBR),
    VT_ROW(TInteractionB),
    VT_ROW(TSuckedIntoBR),
    VT_ROW(TSuckedIntoB),
    VT_ROW(TSuckIntoCharacterBufferTrackerR),
    VT_ROW(TSyncAttackBR),  // 210
    VT_ROW(TSyncAttackB),
    VT_ROW(TSyncAttackVictimBR),
    VT_ROW(TSyncAttackVictimB),
    VT_ROW(TPushPBR),
    VT_ROW(TTransportPBR),
    VT_ROW(TSuspendBR),
    VT_ROW(TSuspendBE),
};
#undef VT_ROW

// GetBehaviorClassRows returns a bare pointer, so its callers need this count to know where the
// rows end. Adding or removing a row without changing the count stops the build here, instead of
// letting a reader miss rows or run past the end. The marks beside the rows count from one: mark
// 10 stands at index 9, and the seven rows after mark 210 bring the total to 217.
static_assert(std::size(kBehaviorClassRows) == kBehaviorClassRowCount);

// The rows of the minion module's classes.
constexpr uint32_t kMinionRowIds[] = {
    TGreenMinionAttackB::kClassId,         TGreenMinionAttackBR::kClassId,       TMinionResurrectedB::kClassId,
    TMinionResurrectedBR::kClassId,        TGreenMinionCritterChaseB::kClassId,  TGreenMinionCritterChaseBR::kClassId,
    TGreenMinionCritterAttackB::kClassId,  TGreenMinionCritterAttackBR::kClassId, TGreenNonCharAttachBR::kClassId,
    TGreenNonCharAttachB::kClassId,
};

// Decides whether the minion lookup may replace a row's creator. A row outside the list keeps its
// own creator even if the lookup knows its id, so a class that moves to the minion module needs
// its id added above. TGreenMinionGuardB, for one, has a row but no entry in the list, and is
// registered with the class defined here.
bool IsMinionRow(uint32_t classId) {
  // A plain scan is enough: it runs at most once per row during registration, so 217 rows against
  // ten ids cost no more than 2170 comparisons.
  for (uint32_t id : kMinionRowIds)
    if (id == classId) return true;
  return false;
}

// The registered classes through the registry; the bone-attached, script
// skill and knock-back behaviours, which their users make directly, here.
void MakeBehavior(uint32_t classId, TERef& out) {
  // The ids tested from here down have no row in the table, so registering the table does not make
  // them known to the registry. A new behaviour without a row needs its own test here. Each branch
  // returns at once, because falling through would pass the already filled reference on to
  // CreateObjectByClassId.
  if (classId == TBoneAttachedB::kClassId) {
    TECreateObject<TBoneAttachedB>(out);
    return;
  }
  // The row of TSkillB does not cover this class: ids are compared for equality, not by kind, so a
  // class needs either its own row or its own test.
  if (classId == TScriptSkillB::kClassId) {
    TECreateObject<TScriptSkillB>(out);
    return;
  }
  // The id is all this factory receives, so the new object comes without its knock-back data;
  // BindKnockBackRecord is handed out separately, as setKnockBack, for that step.
  if (classId == TKnockBackB::kClassId) {
    TECreateObject<TKnockBackB>(out);
    return;
  }
  // Easily mistaken for TConsumeB, which has a row (mark 90) and goes through the fallback below.
  if (classId == TConsumedB::kClassId) {
    TECreateObject<TConsumedB>(out);
    return;
  }
  // As with the knock-back, the data has its own entry: BindDriveBackInfo, handed out as
  // setDriveBack.
  if (classId == TDriveBackB::kClassId) {
    TECreateObject<TDriveBackB>(out);
    return;
  }
  // Queued by level scripts and spawners.
  if (classId == TMorphB::kClassId) {
    TECreateObject<TMorphB>(out);
    return;
  }
  if (classId == TSpawningB::kClassId) {
    TECreateObject<TSpawningB>(out);
    return;
  }
  // The registry uses the creator chosen at registration: for 0x4640c4 that is the minion module's
  // when the lookup supplied one, otherwise the class defined above. An id that was never
  // registered ends up here too. The outcome is neither checked nor reported, so the caller has to
  // look at out.
  CreateObjectByClassId(classId, out);
}

}  // namespace

// Gives the rows as written, with their own creators; replacements from the minion lookup go to
// the registry and do not show here. The array is constant and lasts as long as the program, so
// the pointer may be kept.
const TBehaviorClassRow* GetBehaviorClassRows() { return kBehaviorClassRows; }

// The lookup may be null; every row is then registered with its own creator. It is asked only
// during this call and is not stored, so the minion module must be able to answer before this
// runs, and a creator it offers later is not picked up.
void RegisterBehaviorClassTable(TMinionBehaviorCreatorLookup minionCreators) {
  for (const TBehaviorClassRow& row : kBehaviorClassRows) {
    // Starting from the row's own creator means a missing or empty lookup answer needs no branch
    // of its own.
    TECreatorFn creator = row.creator;
    // The null test comes first because the lookup is called in the same branch. For
    // TGreenMinionAttackB, id 0x4640c4, a lookup that returns a creator gets it registered under
    // 0x4640c4; one that returns null leaves the row's creator in place.
    if (minionCreators && IsMinionRow(row.classId))
      if (TECreatorFn minion = minionCreators(row.classId)) creator = minion;
    // The id and base id come from the row even when the creator was replaced, so a replacement
    // has to make objects of that same class and base, or the registry would describe them
    // wrongly.
    RegisterObjectClass(row.classId, row.baseClassId, creator);
  }
  // An entry not assigned below keeps the default of its type. The record is a local, so all
  // entries have to be set before it is handed over.
  TBehaviorServices services;
  // MakeBehavior has internal linkage, so code in other source files can reach it only through
  // this pointer.
  services.makeBehavior = &MakeBehavior;
  services.bindScriptSkill = &BindScriptSkill;
  services.bindDismountContext = &BindDismountContext;
  services.setParking = &SetParkedMount;
  services.requestUnpark = &RequestParkedMountUnpark;
  services.isInFormationPosition = &FormationBehaviorInPosition;
  services.setKnockBack = &BindKnockBackRecord;
  services.answersKnockedBack = &AnswerKnockedBack;
  services.setDeathSetup = &BindDeathSetup;
  services.setDriveBack = &BindDriveBackInfo;
  services.setHoldTime = &BindHoldTime;
  services.setBehaviorSource = &BindBehaviorSource;
  SetBehaviorServices(services);
  // This hook and the next two have setters of their own and are not part of the record above.
  SetConsumedHoldMaker(&MakeConsumedHold);
  SetDismountGateRelease(&ReleaseMinionGateUser);
  SetInteractionTypesLookup(&ListInteractionTypes);
  InstallEnemySpottedContactHandler();
  InstallSpawnerCharacters();
  // A web cocoon takes its character's scale only while the character is
  // in the web-cocooned behaviour.
  TObjectServices objects = GetObjectServices();
  // The record just read is a copy of what is installed already, and only this one entry changes,
  // so entries set earlier survive the write back below; starting from a fresh record would lose
  // them. The lambda captures nothing and works from the entity given at each call, so it holds no
  // state that could go stale.
  objects.cocoonScale = [](TKZEntity* character, float* out) {
    // Null and entities that are not characters both answer false, with out untouched. The kind
    // test has to come before the static_cast below, which checks nothing at run time.
    if (!character || !character->IsKindOf(TCharacterE::kClassId)) return false;
    // Only the running behaviour counts; a cocooned behaviour that still waits or has ended gives
    // no scale.
    const TCBehavior* running = static_cast<TCharacterE*>(character)->behaviorManager.GetRunning();
    // The tests run left to right, so each pointer is known to be non-null before it is followed.
    // Behaviour and resource are tested separately because the behaviour's kind does not prove the
    // resource's: with a resource of another kind, the cast below would read a scaleModifier that
    // is not there.
    if (!running || !running->IsKindOf(TWebCocoonedB::kClassId) || !running->resource ||
        !running->resource->IsKindOf(TWebCocoonedBR::kClassId))
      return false;
    // A caller that wants only the yes or no may pass null. With a scaleModifier of 0.5, the
    // caller gets 0.5 and true while the behaviour runs; once another one runs it gets false and
    // its variable keeps the old value, so the value counts only after true.
    if (out) *out = static_cast<const TWebCocoonedBR*>(running->resource)->scaleModifier;
    return true;
  };
  // Until this call only the local copy holds the new entry, so it has to follow the assignment.
  SetObjectServices(objects);
}

#undef VT_SHELL
#undef VT_SHELL_RESOURCE
