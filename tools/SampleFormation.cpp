/*
 * Writes the formation's resource pack and then fills an existing map with two opposing groups, a
 * waypoint and the formation itself. WriteSampleFormation first registers the classes the map
 * needs, WritePack builds the four resources, and AddFormation places the entities that use them.
 * PackIds carries the resource numbers from the pack to the map, so the pack has to come first.
 * Failures print through Fail and pass up as a nonzero result, and the map is saved only once
 * everything is in it.
 */
#include "tools/SampleFormation.h"

#include <cstdio>
#include <string>
#include <tuple>

#include "game/Characters/Core/Character.h"
#include "game/Characters/Resources/CharacterActions.h"
#include "game/Characters/Resources/CharacterResource.h"
#include "game/Minions/FormationEntity.h"
#include "game/Minions/FormationResource.h"
#include "game/Objects/Markers/WaypointMarkers.h"
#include "game/Settings/Maps/Sides.h"
#include "kz/Core/KZResourcePack.h"
#include "kz/Core/KZResourcePackItem.h"
#include "kz/World/KZLayer.h"
#include "kz/World/KZMap.h"
#include "testsupport/SampleCharacters.h"
#include "tools/SampleCharacters.h"
#include "tools/SampleContent.h"
#include "tools/SampleKinds.h"
#include "tools/SampleCustomObjects.h"

namespace sample {
namespace {

constexpr int32_t kPoseAction = 1;  // the sample kinds' idle pose

int Fail(const std::string& message) { return SampleKindsFail("formation", message); }

// Numbers the pack library gives the resources; -1 means not added yet, and WritePack treats a
// negative one as a failure.
struct PackIds {
  int32_t formation = -1, soldier = -1, raider = -1, waypoint = -1;
};

// A soldier: the sample's body and pose, a walk and a run on the idle
// animation (move kinds 1 and 2), all three in its "_DEFAULT_" set.
TERef NewSoldier() {
  TERef held = NewSampleKind(kFormationSoldierKind, TCharacterR::kClassId, 1.0f, {});
  auto* kind = held.As<TCharacterR>();
  if (!kind) return TERef();
  for (const auto& [id, mode, name] : {std::tuple<int32_t, int32_t, const char*>{kSoldierWalkActionId, 1, "Walk"},
                                       {kSoldierRunActionId, 2, "Run"}}) {
    // Created through the class table rather than with new, so an unregistered class shows up as a
    // null move below.
    TERef made;
    CreateObjectByClassId(TCMoveAR::kClassId, made);
    auto* move = made.As<TCMoveAR>();
    if (!move) return TERef();
    move->actionId = id;
    move->name = name;
    move->mode = mode;
    // All 32 bits set, so no weapon is masked out.
    move->weaponMask = 0xffffffffu;
    move->animation.SetTargetByName(SampleCharacterLink("IDLE").c_str());
    kind->actionList.Add(move);
  }
  // The set names actions by id: the two moves just added and the pose that NewSampleKind
  // supplied. If it cannot be made, the whole kind is dropped and the caller sees an empty
  // reference.
  return AddDefaultSet(kind, {kSoldierWalkActionId, kSoldierRunActionId, kPoseAction}) ? held : TERef();
}

TERef NewRaider() {
  TERef held = NewSampleKind(kRaiderKind, TCharacterR::kClassId, 1.0f, {});
  // A kind that could not be made is passed on as it is; WritePack tests for it.
  if (auto* kind = held.As<TCharacterR>()) kind->lifeValues.maximumLife = kRaiderLife;
  return held;
}

int WritePack(PackIds* ids) {
  TKZResourcePack pack;
  pack.AssignPackNumber(kFormationPackNumber);
  pack.SetPackName("SampleFormation");
  pack.SetNextResourceNumber(kMinNextResourceNumber);
  pack.SetFilePath((std::string("C:\\") + kFormationPackPath).c_str());
  TERef held;
  // The reference takes over the new object, so no Release follows here or at the other Adopt
  // calls.
  held.Adopt(new TFormationR);
  auto* kind = held.As<TFormationR>();
  kind->spacing = kFormationSpacing;
  kind->maxBreakPoints = kFormationMaxBreakPoints;
  kind->minimumMembers = kFormationMinimumMembers;
  ids->formation = AddToPackLibrary(pack, held, kFormationResourceName);
  if (ids->formation < 0) return Fail("cannot make the formation resource");
  TERef soldier = NewSoldier(), raider = NewRaider(), waypoint;
  if (!soldier || !raider) return Fail("cannot make the soldiers' and raiders' kinds");
  waypoint.Adopt(new TWaypointMarkerOR);
  waypoint.As<TWaypointMarkerOR>()->dataVersion = TCustomOR::kDataVersion;
  ids->soldier = AddToPackLibrary(pack, soldier, kFormationSoldierKind);
  ids->raider = AddToPackLibrary(pack, raider, kRaiderKind);
  ids->waypoint = AddToPackLibrary(pack, waypoint, "FORMATION_WAYPOINT");
  // One test covers all three additions. Returning here leaves the pack unsaved and the map
  // untouched.
  if (ids->soldier < 0 || ids->raider < 0 || ids->waypoint < 0) return Fail("cannot add the kinds and the waypoint");
  if (Failed(SavePackFile(&pack))) return Fail(std::string("cannot write ") + kFormationPackPath);
  return 0;
}

// The name doubles as the alias, and the formation finds its soldiers' group by that alias, so the
// two must stay equal. The side is referred to by id.
TGroupE* AddGroup(TKZLayer* base, int32_t id, const char* name, int32_t sideId) {
  TERef held;
  held.Adopt(new TGroupE);
  auto* group = held.As<TGroupE>();
  group->id = id;
  group->resourceId = -1;  // a group is bound to no resource
  group->name = name;
  group->SetAlias(name);
  group->sideId = sideId;
  base->entities.Add(group);
  return group;
}

void AddCharacter(TKZMap& map, TKZLayer* base, int32_t id, int32_t kind, int32_t groupId, float x, float z) {
  TERef made;
  made.Adopt(new TCharacterE);
  auto* character = made.As<TCharacterE>();
  character->id = id;
  character->resourceId = kind;
  character->groupId = groupId;
  StandOnGround(map, character, x, z, 0.0f);
  base->entities.Add(character);
}

// Soldier i stands in file i % 5 and rank i / 5, both 1.5 apart, the files centred on the
// formation's x. Soldier 7 is in file 2, rank 1: x offset -3 + 3 = 0 and z offset -2 - 1.5 = -3.5.
int AddFormation(const char* mapPath, const PackIds& ids) {
  TERef held;
  TKZLayer* base = ReadMapWithBase(mapPath, held);
  if (!base) return Fail(std::string("cannot read the map and its base layer ") + mapPath);
  auto* map = held.As<TKZMap>();
  AddSampleSide(base, kFormationSideId, "FORMATION_SIDE");
  AddSampleSide(base, kRaiderSideId, "RAIDER_SIDE");
  AddGroup(base, kFormationGroupId, kFormationGroupName, kFormationSideId);
  AddGroup(base, kRaiderGroupId, kRaiderGroupName, kRaiderSideId);
  // The soldiers in a block of five files behind the formation.
  for (int32_t i = 0; i < kFormationSoldierCount; ++i)
    AddCharacter(*map, base, kFirstFormationSoldierId + i, ids.soldier, kFormationGroupId,
                 kFormationPosition[0] - 3.0f + 1.5f * static_cast<float>(i % 5),
                 kFormationPosition[1] - 2.0f - 1.5f * static_cast<float>(i / 5));
  // One row, 2 apart: raiders 0, 1 and 2 stand at x offsets -2, 0 and 2 from kRaiderPosition.
  for (int32_t i = 0; i < kRaiderCount; ++i)
    AddCharacter(*map, base, kFirstRaiderId + i, ids.raider, kRaiderGroupId,
                 kRaiderPosition[0] - 2.0f + 2.0f * static_cast<float>(i), kRaiderPosition[1]);
  TERef markerHeld;
  markerHeld.Adopt(new TWaypointMarkerOE);
  auto* marker = markerHeld.As<TWaypointMarkerOE>();
  marker->id = kFormationWaypointId;
  marker->resourceId = ids.waypoint;
  marker->enabled = 1;
  StandOnGround(*map, marker, kFormationWaypointPosition[0], kFormationWaypointPosition[1], 0.0f);
  base->entities.Add(marker);
  TERef formationHeld;
  formationHeld.Adopt(new TFormationE);
  auto* formation = formationHeld.As<TFormationE>();
  formation->id = kFormationId;
  formation->resourceId = ids.formation;
  formation->SetGroupAlias(kFormationGroupName);
  // Linked by entity id, so it must match the id given to the marker above.
  formation->safeAreaWaypoint.targetId = kFormationWaypointId;
  formation->safeAreaRadius = kFormationSafeAreaRadius;
  StandOnGround(*map, formation, kFormationPosition[0], kFormationPosition[1], 0.0f);
  base->entities.Add(formation);
  // Saving also records the pack in the map, since the entities' resource numbers refer to it.
  if (!SaveMapWithPack(map, mapPath, kFormationPackNumber, "SampleFormation", kFormationPackFile))
    return Fail(std::string("cannot write the map ") + mapPath);
  return 0;
}

}  // namespace

int WriteSampleFormation(const char* mapPath) {
  // The map stores only objects of known classes; the formation's come with
  // the game's class tables, which the pack tool leaves alone.
  uint32_t base = 0;
  // GetBaseClassId serves only as a test of whether a class is known; the value it writes to base
  // is not used. Testing first keeps a class that is already in the table from being registered
  // again.
  if (Failed(GetBaseClassId(TGroupE::kClassId, &base))) RegisterObjectClass<TGroupE>();
  if (Failed(GetBaseClassId(TSideE::kClassId, &base))) RegisterObjectClass<TSideE>();
  if (Failed(GetBaseClassId(TFormationE::kClassId, &base))) RegisterFormationResourceClasses();
  // The entity class stands for both: when it is unknown, the marker's resource class is
  // registered with it.
  if (Failed(GetBaseClassId(TWaypointMarkerOE::kClassId, &base))) {
    RegisterObjectClass<TWaypointMarkerOR>();
    RegisterObjectClass<TWaypointMarkerOE>();
  }
  PackIds ids;
  if (int result = WritePack(&ids)) return result;
  return AddFormation(mapPath, ids);
}

}  // namespace sample
