/*
 * Writes a pack with one walker kind and the ambush's two resources, then fills the map's base
 * layer with sides, groups, walkers, markers and a volume that use them. Control runs in two
 * stages: the pack stage hands back the resource ids through its out parameters, and the map stage
 * puts those ids into the entities it creates. Entities refer to their group, side and resource by
 * number, so the constants passed for a group and for its members have to agree. The map is
 * changed in memory and saved once at the end. A failure in either stage prints a message and
 * gives 1.
 */
#include "tools/SampleScriptMoves.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <tuple>

#include "game/Behaviors/Core/ScriptedMovementBehavior.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Resources/CharacterActions.h"
#include "game/Characters/Resources/CharacterBehaviors.h"
#include "game/Characters/Resources/CharacterResource.h"
#include "game/Entity/Values/EntityFilter.h"
#include "game/Objects/Areas/AreaMarkers.h"
#include "game/Objects/MarkerObjects.h"
#include "game/Settings/Maps/Sides.h"
#include "kz/Core/KZResourcePack.h"
#include "kz/Entity/KZEntityAlias.h"
#include "kz/World/KZLayer.h"
#include "kz/World/KZMap.h"
#include "testsupport/SampleCharacters.h"
#include "tools/SampleCharacters.h"
#include "tools/SampleContent.h"

namespace sample {
namespace {

constexpr int32_t kScriptWalkerPoseAction = 1;  // the sample kinds' idle pose

// Returns 1 so that a caller can report and leave in one statement.
int Fail(const std::string& message) {
  std::fprintf(stderr, "vtpack: sample script moves: %s\n", message.c_str());
  return 1;
}

// Makes a link name of the form "[number]name". The number comes from the characters' pack, not
// from the pack written here, so the walkers borrow an animation that the characters' pack has to
// supply.
std::string ScriptWalkerAnimation(const char* name) {
  return "[" + std::to_string(PackLibraryNameNumber(kBuiltInLibraryNumbers[0], kCharacterPackNumber)) + "]" + name;
}

// The walker: the sample's body and pose, a walk and a run on the idle
// animation in its "_DEFAULT_" set, and the scripted move beside the idle
// behaviour of its default mode.
TERef NewScriptWalker() {
  TERef held = NewSampleKind(kScriptWalkerKind, TCharacterR::kClassId, 1.0f, {});
  auto* kind = held.As<TCharacterR>();
  // An empty reference is the failure result throughout this method, and the pack writer tests for
  // it.
  if (!kind) return TERef();
  for (const auto& [id, mode, name] : {std::tuple<int32_t, int32_t, const char*>{kScriptWalkerWalkActionId, 1, "Walk"},
                                       {kScriptWalkerRunActionId, 2, "Run"}}) {
    TERef made;
    // Creation by class id can fail, unlike the plain `new` used for the behaviour below, hence
    // the check on the cast result.
    CreateObjectByClassId(TCMoveAR::kClassId, made);
    auto* move = made.As<TCMoveAR>();
    if (!move) return TERef();
    move->actionId = id;
    move->name = name;
    move->mode = mode;
    move->weaponMask = 0xffffffffu;
    move->animation.SetTargetByName(ScriptWalkerAnimation("IDLE").c_str());
    kind->actionList.Add(move);
  }
  // The set also names the pose action, which is not made here: it has to come with the sample
  // kind.
  if (!AddDefaultSet(kind, {kScriptWalkerWalkActionId, kScriptWalkerRunActionId, kScriptWalkerPoseAction}))
    return TERef();
  TEObject* mode = kind->behaviorResources.modes.GetItem(0);
  // The kind test has to pass before the unchecked cast further down, where the mode's items are
  // extended.
  if (!mode || !mode->IsKindOf(TCBehaviorMode::kClassId)) return TERef();
  TERef behavior, item;
  behavior.Adopt(new TScriptedMovementBR);
  behavior.As<TScriptedMovementBR>()->id = kScriptMoveBehaviorId;
  behavior.As<TScriptedMovementBR>()->name = "ScriptedMove";
  // The behaviour takes two entries: the resource itself in the kind's list, and an item in the
  // mode that names it by id. Both use the same constant; with differing ids the item would not
  // refer to this behaviour.
  kind->behaviorResources.resources.Add(behavior.Get());
  CreateObjectByClassId(TCBehaviorModeItem::kClassId, item);
  if (!item.As<TCBehaviorModeItem>()) return TERef();
  item.As<TCBehaviorModeItem>()->behaviorId = kScriptMoveBehaviorId;
  static_cast<TCBehaviorMode*>(mode)->items.Add(item.Get());
  return held;
}

// The ambush's resources: the volume's area marker, whose global "OnEnter"
// is the ambush script, and a plain marker for its spot and gate.
struct AmbushIds {
  // Below 0 means not added, which is what the check after both additions looks for.
  int32_t volume = -1, marker = -1;
};

// Both ids are usable only when this returns 0. The script file is read first, so a missing one
// ends the work before any resource is made.
int AddAmbushResources(TKZResourcePack& pack, const std::string& scriptFolder, AmbushIds* ids) {
  std::ifstream file(scriptFolder + "/" + kScriptAmbushScriptFile, std::ios::binary);
  if (!file) return Fail("cannot read " + scriptFolder + "/" + kScriptAmbushScriptFile);
  std::ostringstream text;
  text << file.rdbuf();
  TERef area;
  area.Adopt(new TAreaMarkerOR);
  auto* volume = area.As<TAreaMarkerOR>();
  volume->dataVersion = TCustomOR::kDataVersion;
  volume->enterScript.name = "[Ambush: OnEnter]";
  volume->enterScript.SetSource(text.str().c_str());
  // The chunk is rebuilt from the stored lines, not from the file's text, so each line ends in CR
  // LF whatever the file used. Two lines "a" and "b" become "a\r\nb\r\n", six bytes, with the last
  // line ended as well.
  std::string block;
  for (int32_t i = 0; i < volume->enterScript.source.GetCount(); ++i)
    block += std::string(volume->enterScript.source.GetItem(i)->CStr()) + "\r\n";
  volume->enterScript.SetChunk(block.data(), static_cast<int32_t>(block.size()));
  ids->volume = AddToPackLibrary(pack, area, "SCRIPT_AMBUSH_VOLUME");
  TERef marker;
  marker.Adopt(new TMarkerObjectR);
  marker.As<TMarkerObjectR>()->dataVersion = TCustomOR::kDataVersion;
  ids->marker = AddToPackLibrary(pack, marker, "SCRIPT_AMBUSH_MARKER");
  if (ids->volume < 0 || ids->marker < 0) return Fail("cannot add the ambush's resources");
  return 0;
}

// Fills `walker` and `ambush` for the map stage.
int WriteScriptMovePack(int32_t* walker, const std::string& scriptFolder, AmbushIds* ambush) {
  TKZResourcePack pack;
  pack.AssignPackNumber(kScriptMovePackNumber);
  pack.SetPackName("SampleScriptMoves");
  pack.SetNextResourceNumber(kMinNextResourceNumber);
  pack.SetFilePath((std::string("C:\\") + kScriptMovePackPath).c_str());
  TERef kind = NewScriptWalker();
  if (!kind) return Fail("cannot make the walkers' kind");
  *walker = AddToPackLibrary(pack, kind, kScriptWalkerKind);
  if (*walker < 0) return Fail("cannot add the walkers' kind");
  if (int result = AddAmbushResources(pack, scriptFolder, ambush)) return result;
  // Saving comes last, so a missing script or a refused resource leaves no half-filled pack on
  // disk.
  if (Failed(SavePackFile(&pack))) return Fail(std::string("cannot write ") + kScriptMovePackPath);
  return 0;
}

// The one name serves as both name and alias. A group without an explicit side joins the movers'
// side.
void AddScriptMoveGroup(TKZLayer* base, int32_t id, const char* name, int32_t sideId = kScriptMoveSideId) {
  TERef held;
  held.Adopt(new TGroupE);
  auto* group = held.As<TGroupE>();
  group->id = id;
  group->resourceId = -1;  // a group is bound to no resource
  group->name = name;
  group->SetAlias(name);
  group->sideId = sideId;
  base->entities.Add(group);
}

// Places kScriptWalkerCount walkers with consecutive ids: a `firstId` of 100 gives 100, 101 and so
// on, so the ranges of different groups must not overlap. `positions` needs at least that many
// pairs of ground coordinates, and `kind` is the resource id from the pack.
void AddScriptWalkers(TKZMap& map, TKZLayer* base, int32_t firstId, int32_t kind, int32_t groupId,
                      const float (*positions)[2]) {
  for (int32_t i = 0; i < kScriptWalkerCount; ++i) {
    TERef made;
    made.Adopt(new TCharacterE);
    auto* character = made.As<TCharacterE>();
    character->id = firstId + i;
    character->resourceId = kind;
    character->groupId = groupId;
    StandOnGround(map, character, positions[i][0], positions[i][1], 0.0f);
    base->entities.Add(character);
  }
}

// The ambush: its group on its own side, its two walkers, its spot and gate
// markers and the volume on the avatar's lane.
void AddScriptAmbush(TKZMap& map, TKZLayer* base, int32_t walker, const AmbushIds& ids) {
  AddScriptMoveGroup(base, kScriptAmbushGroupId, kScriptAmbushGroupName, kScriptAmbushSideId);
  AddScriptWalkers(map, base, kFirstScriptAmbusherId, walker, kScriptAmbushGroupId, kScriptAmbusherPositions);
  // The spot and the gate share one marker resource and differ in id, position and alias.
  PlaceGroundObject<TMarkerObjectE>(map, base, kScriptAmbushSpotId, ids.marker, kScriptAmbushSpotPosition,
                                    kScriptAmbushSpotAlias);
  PlaceGroundObject<TMarkerObjectE>(map, base, kScriptAmbushGateId, ids.marker, kScriptAmbushGatePosition,
                                    kScriptAmbushGateAlias);
  auto* volume = PlaceGroundObject<TAreaMarkerOE>(map, base, kScriptAmbushVolumeId, ids.volume,
                                                  kScriptAmbushVolumePosition, kScriptAmbushVolumeAlias);
  // The volume is already in the layer here; its radius and filter still reach the file because
  // the caller saves the map afterwards.
  volume->area.radius = kScriptAmbushVolumeRadius;
  // Assigned, not combined with the earlier bits, so this is the only kind bit left set.
  volume->area.filter.kindBits = TEntityFilter::kVorthane;
}

int AddScriptMovers(const char* mapPath, int32_t walker, const AmbushIds& ambush) {
  TERef held;
  TKZLayer* base = ReadMapWithBase(mapPath, held);
  if (!base) return Fail(std::string("cannot read the map and its base layer ") + mapPath);
  auto* map = held.As<TKZMap>();
  // These references last until the method returns, so the sides are held through the save.
  TERef sidesHeld[3];
  const struct {
    int32_t id;
    const char* name;
  } sides[3] = {{kScriptMoveSideId, "SCRIPT_MOVERS_SIDE"},
                {kScriptTargetSideId, "SCRIPT_TARGET_SIDE"},
                {kScriptAmbushSideId, "SCRIPT_AMBUSH_SIDE"}};
  for (int32_t i = 0; i < 3; ++i) {
    sidesHeld[i].Adopt(new TSideE);
    auto* side = sidesHeld[i].As<TSideE>();
    side->id = sides[i].id;
    side->resourceId = -1;
    side->name = sides[i].name;
    base->entities.Add(side);
  }
  // Patrol and rally take the default side and so share it, while the target group and the ambush
  // each get one of their own.
  AddScriptMoveGroup(base, kScriptPatrolGroupId, kScriptPatrolGroupName);
  AddScriptMoveGroup(base, kScriptRallyGroupId, kScriptRallyGroupName);
  AddScriptWalkers(*map, base, kFirstScriptPatrollerId, walker, kScriptPatrolGroupId, kScriptPatrollerPositions);
  AddScriptWalkers(*map, base, kFirstScriptRallierId, walker, kScriptRallyGroupId, kScriptRallierPositions);
  AddScriptMoveGroup(base, kScriptTargetGroupId, kScriptTargetGroupName, kScriptTargetSideId);
  AddScriptWalkers(*map, base, kFirstScriptTargetId, walker, kScriptTargetGroupId, kScriptTargetPositions);
  AddScriptAmbush(*map, base, walker, ambush);
  // Nothing reaches the map file before this call; a failed read above leaves it as it was.
  if (!SaveMapWithPack(map, mapPath, kScriptMovePackNumber, "SampleScriptMoves", kScriptMovePackFile))
    return Fail(std::string("cannot write the map ") + mapPath);
  return 0;
}

}  // namespace

int WriteSampleScriptMoves(const char* mapPath, const std::string& scriptFolder) {
  uint32_t base = 0;
  // Each class is registered only if looking it up fails, so classes that an earlier step
  // registered are not registered twice.
  if (Failed(GetBaseClassId(TGroupE::kClassId, &base))) RegisterObjectClass<TGroupE>();
  if (Failed(GetBaseClassId(TSideE::kClassId, &base))) RegisterObjectClass<TSideE>();
  if (Failed(GetBaseClassId(TScriptedMovementBR::kClassId, &base))) RegisterObjectClass<TScriptedMovementBR>();
  int32_t walker = -1;
  AmbushIds ambush;
  // The ids start at -1 and get their real values here, so the map stage must not run after a
  // failure.
  if (int result = WriteScriptMovePack(&walker, scriptFolder, &ambush)) return result;
  return AddScriptMovers(mapPath, walker, ambush);
}

}  // namespace sample
