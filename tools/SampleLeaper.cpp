#include "tools/SampleLeaper.h"

#include <cstdio>
#include <string>

#include "game/Actions/Creatures/AttackMoveActions.h"
#include "game/Actions/Movement/JumpActions.h"
#include "game/Behaviors/Charges/AttackMoveBehavior.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Resources/CharacterBehaviors.h"
#include "game/Characters/Resources/CharacterResource.h"
#include "game/Settings/Maps/Sides.h"
#include "kz/Core/KZResourcePack.h"
#include "kz/World/KZLayer.h"
#include "kz/World/KZMap.h"
#include "testsupport/SampleCharacters.h"
#include "tools/SampleCharacters.h"
#include "tools/SampleContent.h"

namespace sample {
namespace sampleleaper {

int Fail(const std::string& message) {
  std::fprintf(stderr, "vtpack: sample leaper: %s\n", message.c_str());
  return 1;
}

// The attack move: a jump in a random direction, a burst at the take-off and at the
// landing, invulnerable throughout.
TERef NewAttackMove() {
  TERef held;
  held.Adopt(new TAttackMoveBR);
  auto* move = held.As<TAttackMoveBR>();
  move->id = kLeaperBehaviorId;
  move->name = "Leap";
  move->moveMode = TAttackMoveBR::kMoveJump;
  move->targeting.avoidWeight = 0.0f;
  move->targeting.randomWeight = 1.0f;
  move->targeting.minJumpDistance = 2.0f;
  move->targeting.maxJumpDistance = 4.0f;
  move->targeting.nodeObstructionTest = 0;
  move->targeting.nodeSearchRadius = 3.0f;
  for (TAMBStateAttributes* state : {&move->takeOff, &move->landing}) {
    state->attackType = TAMBStateAttributes::kAttackAreaSphere;
    state->attacksAmount = 1;
    state->sphereRadius = kLeaperDamageRadius;
    state->damage.SetPhysical(kLeaperDamage);
  }
  return held;
}

// The leaper: the sample's kind with a jump (it flies in its pose), the
// attack-move action (take-off and land without animation, the flight's
// length is the jump's) and the attack move beside its default behaviour.
TERef NewLeaper() {
  TERef held = NewSampleKind("LEAPER", TCharacterR::kClassId, 1.0f, {});
  auto* kind = held.As<TCharacterR>();
  if (!kind) return TERef();
  TERef jump, attackMove;
  CreateObjectByClassId(TCJumpAR::kClassId, jump);
  CreateObjectByClassId(TCAttackMoveAR::kClassId, attackMove);
  if (!jump.As<TCJumpAR>() || !attackMove.As<TCAttackMoveAR>()) return TERef();
  jump.As<TCJumpAR>()->actionId = kLeaperJumpActionId;
  jump.As<TCJumpAR>()->name = "Jump";
  attackMove.As<TCAttackMoveAR>()->actionId = kLeaperAttackMoveActionId;
  attackMove.As<TCAttackMoveAR>()->name = "Leap";
  kind->actionList.Add(jump.Get());
  kind->actionList.Add(attackMove.Get());
  if (!AddDefaultSet(kind, {kLeaperJumpActionId, kLeaperAttackMoveActionId})) return TERef();
  TEObject* mode = kind->behaviorResources.modes.GetItem(0);
  if (!mode || !mode->IsKindOf(TCBehaviorMode::kClassId)) return TERef();
  TERef behavior = NewAttackMove(), item;
  kind->behaviorResources.resources.Add(behavior.Get());
  item.Adopt(new TCBehaviorModeItem);
  item.As<TCBehaviorModeItem>()->behaviorId = kLeaperBehaviorId;
  static_cast<TCBehaviorMode*>(mode)->items.Add(item.Get());
  return held;
}

TERef NewPrey() {
  TERef held = NewSampleKind("LEAPER_PREY", TCharacterR::kClassId, 1.0f, {"PREY", "BEAST"});
  if (auto* kind = held.As<TCharacterR>()) {
    kind->lifeValues.maximumLife = kLeaperEnemyLife;
    kind->morphInfo.morphTime = kMorphTime;
  }
  return held;
}

int WritePack(int32_t ids[2]) {
  TKZResourcePack pack;
  pack.AssignPackNumber(kLeaperPackNumber);
  pack.SetPackName("SampleLeaper");
  pack.SetNextResourceNumber(kMinNextResourceNumber);
  pack.SetFilePath((std::string("C:\\") + kLeaperPackPath).c_str());
  struct Made {
    TERef held;
    const char* name;
    int32_t* id;
  } kinds[] = {{NewLeaper(), "LEAPER", &ids[0]}, {NewPrey(), "LEAPER_PREY", &ids[1]}};
  for (Made& kind : kinds) {
    if (!kind.held) return Fail(std::string("cannot make ") + kind.name);
    *kind.id = AddToPackLibrary(pack, kind.held, kind.name);
    if (*kind.id < 0) return Fail(std::string("cannot add ") + kind.name);
  }
  if (Failed(SavePackFile(&pack))) return Fail(std::string("cannot write ") + kLeaperPackPath);
  return 0;
}

void AddSideAndGroup(TKZLayer* base, int32_t sideId, const char* sideName, int32_t groupId, const char* groupName,
                     int32_t leaderId = -1) {
  TERef sideHeld, groupHeld;
  sideHeld.Adopt(new TSideE);
  auto* side = sideHeld.As<TSideE>();
  side->id = sideId;
  side->resourceId = -1;
  side->name = sideName;
  base->entities.Add(side);
  groupHeld.Adopt(new TGroupE);
  auto* group = groupHeld.As<TGroupE>();
  group->id = groupId;
  group->resourceId = -1;
  group->name = groupName;
  group->SetAlias(groupName);
  group->sideId = sideId;
  group->leaderId = leaderId;
  base->entities.Add(group);
}

int Place(const char* mapPath, const int32_t ids[2]) {
  TERef held;
  TKZLayer* base = ReadMapWithBase(mapPath, held);
  if (!base) return Fail(std::string("cannot read the map and its base layer ") + mapPath);
  auto* map = held.As<TKZMap>();
  AddSideAndGroup(base, kLeaperSideId, kLeaperSideName, kLeaperGroupId, kLeaperGroupName);
  AddSideAndGroup(base, kLeaperEnemySideId, kLeaperEnemySideName, kLeaperEnemyGroupId, kLeaperEnemyGroupName,
                  kMorphlingId);
  const struct {
    int32_t id, kind, group;
    const float* at;
    const char* alias;
  } placed[kLeaperCharacterCount] = {
      {kLeaperId, ids[0], kLeaperGroupId, kLeaperPosition, nullptr},
      {kLeaperEnemyIds[0], ids[1], kLeaperEnemyGroupId, kLeaperEnemyPositions[0], nullptr},
      {kLeaperEnemyIds[1], ids[1], kLeaperEnemyGroupId, kLeaperEnemyPositions[1], kMorphlingName}};
  for (const auto& one : placed) {
    TERef made;
    made.Adopt(new TCharacterE);
    auto* character = made.As<TCharacterE>();
    character->id = one.id;
    character->resourceId = one.kind;
    character->groupId = one.group;
    if (one.alias) character->SetAlias(one.alias);
    if (one.kind == ids[1]) character->appearanceId = 1;
    StandOnGround(*map, character, one.at[0], one.at[1], 0.0f);
    base->entities.Add(character);
  }
  if (!SaveMapWithPack(map, mapPath, kLeaperPackNumber, "SampleLeaper", kLeaperPackFile))
    return Fail(std::string("cannot write the map ") + mapPath);
  return 0;
}

}  // namespace sampleleaper

int WriteSampleLeaper(const char* mapPath) {
  uint32_t base = 0;
  if (Failed(GetBaseClassId(TSideE::kClassId, &base))) RegisterSideClasses();
  if (Failed(GetBaseClassId(TGroupE::kClassId, &base))) RegisterObjectClass<TGroupE>();
  int32_t ids[2] = {-1, -1};
  if (int result = sampleleaper::WritePack(ids)) return result;
  return sampleleaper::Place(mapPath, ids);
}

}  // namespace sample
