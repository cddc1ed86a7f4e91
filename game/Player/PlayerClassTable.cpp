/*
 * Keeps the class rows of the player unit in a constant table, hands that table out for reading,
 * and registers the rows that carry a factory. A row with a null creator only describes its class;
 * a row with a creator can be made by id. Registration walks the main table and then a short
 * second table of factories, and both go through one helper that first asks the object registry
 * whether the id is known. The order against other registering units therefore matters: a class
 * registered earlier keeps its factory, and this unit fills in what is still absent.
 */
#include "game/Player/PlayerClassTable.h"

#include <iterator>

#include "game/Behaviors/Tasks/ControlMachineTaskBehavior.h"
#include "game/Behaviors/Tasks/GateTaskBehaviors.h"
#include "game/Behaviors/Tasks/MoveCharacterTaskBehavior.h"
#include "game/Behaviors/Tasks/PlungeInSmelterBehavior.h"
#include "game/Behaviors/Tasks/PushTaskBehavior.h"
#include "game/Behaviors/Tasks/TransportTaskBehavior.h"
#include "game/Behaviors/Tasks/TurnWheelTaskBehavior.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Items/Mounting.h"
#include "game/Characters/Resources/CharacterBehaviors.h"
#include "game/Characters/Skills/Effects.h"
#include "game/Characters/States/MarkerEffects.h"
#include "game/Minions/MinionBehaviors.h"
#include "game/Player/AttackTask.h"
#include "game/Player/ControlMachineTask.h"
#include "game/Player/GateTasks.h"
#include "game/Player/IntakeTasks.h"
#include "game/Player/MoveCharacterTask.h"
#include "game/Player/PlayerFocus.h"
#include "game/Player/PlayerImage.h"
#include "game/Player/PlayerTaskKinds.h"
#include "game/Player/PlayerView.h"
#include "game/Player/PushTask.h"
#include "game/Player/Spells/HaloSpell.h"
#include "game/Player/Spells/MinionSpell.h"
#include "game/Player/Spells/PlayerSpells.h"
#include "game/Player/Spells/PossessionSpell.h"
#include "game/Player/Spells/SpellManager.h"
#include "game/Player/Spells/TargetSpell.h"
#include "game/Player/TransportTask.h"
#include "game/Player/TurnWheelTask.h"
#include "game/Settings/Campaign/PlayerTower.h"
#include "game/Settings/Records/CampaignRecords.h"
#include "game/Settings/Records/Statistics.h"
#include "kz/Core/KZSimulation.h"
#include "kz/Entity/KZImage.h"
#include "kz/World/KZPlayerControl.h"
#include "sound/SoundResources.h"

namespace {

// A class created by id, and one that is not (abstract, or made directly by
// its holder).
#define VT_MADE(Class) {Class::kClassId, Class::kBaseClassId, Class::kClassName, &TECreateObject<Class>}
// With the creator left null, TECreateObject is not instantiated for the class, so an abstract
// class, or one without a default constructor, can be listed and still compile.
#define VT_INFO(Class) {Class::kClassId, Class::kBaseClassId, Class::kClassName, nullptr}
// Classes the behaviour table declares and registers.
#define VT_HELD(classId, baseClassId, name) {classId, baseClassId, name, nullptr}

// The array takes its size from its rows, so a new row needs no count to be updated. A base does
// not have to stand ahead of its derived class: TDrinkPB comes before TUseItemPB, whose row has no
// factory and is not registered from here. The rows made with VT_HELD write their id and name as
// literals, for instance 0x4640d3, so those must be kept in step by hand with the declaration of
// the class.
const TPlayerClassRow kPlayerClassRows[] = {
    VT_INFO(TREKeyFrameCallback),
    VT_INFO(TGroupE),
    VT_MADE(TPlayerI),
    VT_MADE(TPlayerV),
    VT_INFO(TPlayerTask),
    VT_INFO(TBonusData),
    VT_INFO(TGameStatistics),
    VT_MADE(TTriggerPB),
    VT_INFO(TPlayerTaskB),
    VT_INFO(TPlayerTower),
    VT_INFO(TCheatManagerProxyV),
    VT_MADE(TFlagBearerFailure),
    VT_INFO(TFlagBearerFailureList),
    VT_INFO(TCharacterListE),
    VT_MADE(TCBehaviorResourceList),
    VT_INFO(TCBehaviorList),
    VT_INFO(TMinionListE),
    VT_HELD(0x4640d3, TPlayerTaskB::kClassId, "TGreenMinionGuardB"),
    VT_HELD(0x4640d4, TCBehaviorResource::kClassId, "TGreenMinionGuardBR"),
    VT_MADE(TBlueMinionResurrectB),
    VT_HELD(0x4640db, TCBehaviorResource::kClassId, "TBlueMinionResurrectBR"),
    VT_MADE(TCatchMountB),
    VT_INFO(TCatchMountBR),
    VT_MADE(TTriggerPT),
    VT_MADE(TAttackPT),
    VT_HELD(0x469007, TPlayerTaskB::kClassId, "TRetrievePB"),
    VT_MADE(TRetrievePT),
    VT_MADE(TAbsorbPT),
    VT_MADE(TTeleportToTowerPT),
    VT_MADE(TTeleportToTowerPB),
    VT_MADE(TPushPT),
    VT_MADE(TPushPB),
    VT_MADE(TGuardPT),
    VT_MADE(TTransformPT),
    VT_MADE(TAbsorbPB),
    VT_MADE(TPlungeInSmelterPB),
    VT_MADE(TTransformPB),
    VT_MADE(TTurnWheelPT),
    VT_MADE(TTurnWheelPB),
    VT_MADE(TDrinkPB),
    VT_MADE(TDrinkPT),
    VT_MADE(TTransportPT),
    VT_MADE(TTransportPB),
    VT_MADE(TBlueMinionResurrectPT),
    VT_MADE(TLostPT),
    VT_MADE(TCatchMountPT),
    VT_MADE(TChangeOutfitPT),
    VT_MADE(TChangeOutfitPB),
    VT_MADE(TControlMachinePT),
    VT_MADE(TControlMachinePB),
    VT_INFO(TPushPBR),
    VT_INFO(TTransportPBR),
    VT_MADE(TMoveCharacterPB),
    VT_MADE(TMoveCharacterPT),
    VT_INFO(TUseItemPB),
    VT_MADE(TEatPB),
    VT_MADE(TEatPT),
    VT_MADE(TSacrificePB),
    VT_MADE(TSacrificePT),
    VT_MADE(TEquipPB),
    VT_MADE(TEquipPT),
    VT_MADE(TCHaloChargingEffect),
    VT_MADE(TCHaloStartingEffect),
    VT_MADE(TCMinionMissileEffect),
    VT_MADE(TAttackFormationPT),
    VT_INFO(TFocusHateList),
    VT_MADE(TPossessionObeliskPT),
    VT_MADE(TDanceRoundPossessionObeliskMB),
    VT_MADE(TLockIdleMB),
    VT_MADE(TLockIdlePT),
    VT_HELD(0x46bc9e, TCBehaviorResource::kClassId, "TRetrievePBR"),
    VT_MADE(TPlayerSpellManager),
    VT_MADE(TPlayerSpellSettingsLibrary),
    VT_MADE(TWhipSpellSettings),
    VT_INFO(TPreviewableSpellSettings),
    VT_MADE(TWhipSpellGlobalSettings),
    VT_MADE(TPreviewableSpellSettingsList),
    VT_MADE(TPlayerSpellSettingsArchive),
    VT_MADE(TTargetSpellSettings),
    VT_MADE(TTargetSpellGlobalSettings),
    VT_MADE(THaloSpellSettings),
    VT_MADE(THaloSpellGlobalSettings),
    VT_MADE(TMinionSpellSettings),
    VT_MADE(TMinionSpellGlobalSettings),
    VT_MADE(TPlayerSpellSettings),
    VT_MADE(TWhipSpell),
    VT_INFO(TPlayerStagedSpell),
    VT_MADE(TTargetSpell),
    VT_MADE(THaloSpell),
    VT_MADE(TMinionSpell),
    VT_MADE(TPossessionSpellSettings),
    VT_MADE(TPossessionSpell),
    VT_INFO(TSpellGlobalSettings),
    VT_MADE(TBullyPT),
    VT_INFO(TSESFXResourceLink),
    VT_INFO(TKZImage),
    VT_INFO(TKZClientCommandList),
    VT_INFO(TKZPlayerControl),
};

// The unit's factories of classes outside its table that no other table
// registers: the client control object of a player's station. (The cast-at
// deformation the spells put on the avatar is made directly, and the
// characters' table keeps it unregistered.)
const TPlayerClassRow kPlayerFactoryRows[] = {
    VT_MADE(TKZClientControlObject),
};

#undef VT_MADE
#undef VT_INFO
#undef VT_HELD

// Registers one row unless it has no creator or its id is already known. The base-id lookup serves
// as the existence test: when it fails, the id is taken as new and the row's factory goes in.
void RegisterMissing(const TPlayerClassRow& row) {
  // The lookup needs somewhere to write, but the value is not read afterwards: a base id that
  // differs from row.baseClassId goes unnoticed here.
  uint32_t base = 0;
  // The creator is tested first, so a row that only describes its class skips the lookup.
  if (row.creator && Failed(GetBaseClassId(row.classId, &base)))
    RegisterObjectClass(row.classId, row.baseClassId, row.creator);
}

}  // namespace

// Returns the table itself, not a copy. The rows have static storage, so the pointer stays valid
// for the whole run and must not be freed. The separate factory rows are in neither the result nor
// the count.
const TPlayerClassRow* GetPlayerClassRows(int32_t* count) {
  // A caller that wants only the pointer may pass null for the count.
  if (count) *count = static_cast<int32_t>(std::size(kPlayerClassRows));
  return kPlayerClassRows;
}

// Call this after the tables that should win for a shared class id, because whoever registers
// first keeps the factory.
void RegisterPlayerClassTable() {
  // The game's and the other units' tables keep the rows they already hold.
  for (const TPlayerClassRow& row : kPlayerClassRows) RegisterMissing(row);
  // TKZClientControlObject becomes creatable through this second pass alone, since the main table
  // has no row for it.
  for (const TPlayerClassRow& row : kPlayerFactoryRows) RegisterMissing(row);
}
