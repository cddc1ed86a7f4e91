/*
 * Makes two character kinds, a leaping creature and its prey, saves them in a pack of their own
 * and stands one leaper and two prey on the map. WriteSampleLeaper writes the pack first, because
 * that fills in the kind ids which the placing step stores in the characters. The leaper's parts
 * are tied together by number: its default set names its two action ids, and its default mode
 * names the id of its attack move. If the pack fails, the map is not touched.
 */
#include "tools/SampleLeaper.h"

#include <cstdio>
#include <string>
#include <vector>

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
#include "tools/SampleKinds.h"

namespace sample {
namespace sampleleaper {

constexpr const char* kWho = "leaper";

// The attack move: a jump in a random direction, a burst at the take-off and at the
// landing, invulnerable throughout.
TERef NewAttackMove() {
  TERef held;
  held.Adopt(new TAttackMoveBR);
  auto* move = held.As<TAttackMoveBR>();
  move->moveMode = TAttackMoveBR::kMoveJump;
  move->targeting.avoidWeight = 0.0f;
  move->targeting.randomWeight = 1.0f;
  move->targeting.minJumpDistance = 2.0f;
  move->targeting.maxJumpDistance = 4.0f;
  move->targeting.nodeObstructionTest = 0;
  move->targeting.nodeSearchRadius = 3.0f;
  // The list holds pointers, so the loop sets up the move's own two states and gives both the same
  // single sphere attack.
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
  // An empty reference is this function's failure signal; WriteSampleKindPack turns it into
  // "cannot make LEAPER".
  if (!kind) return TERef();
  TERef jump, attackMove;
  CreateObjectByClassId(TCJumpAR::kClassId, jump);
  CreateObjectByClassId(TCAttackMoveAR::kClassId, attackMove);
  // Both actions are checked before either is filled in or added, so the casts below cannot give
  // null.
  if (!jump.As<TCJumpAR>() || !attackMove.As<TCAttackMoveAR>()) return TERef();
  jump.As<TCJumpAR>()->actionId = kLeaperJumpActionId;
  jump.As<TCJumpAR>()->name = "Jump";
  attackMove.As<TCAttackMoveAR>()->actionId = kLeaperAttackMoveActionId;
  attackMove.As<TCAttackMoveAR>()->name = "Leap";
  kind->actionList.Add(jump.Get());
  kind->actionList.Add(attackMove.Get());
  // The set names the actions by id, so these must be the ids given to them above.
  if (!AddDefaultSet(kind, {kLeaperJumpActionId, kLeaperAttackMoveActionId})) return TERef();
  TERef behavior = NewAttackMove();
  // Gives the behaviour its id and name, and needs the kind to come with a default mode already in
  // place.
  if (!AddToDefaultBehaviorMode(kind, behavior.As<TAttackMoveBR>(), kLeaperBehaviorId, "Leap")) return TERef();
  return held;
}

TERef NewPrey() {
  TERef held = NewSampleKind("LEAPER_PREY", TCharacterR::kClassId, 1.0f, {"PREY", "BEAST"});
  // When the kind could not be made the settings are skipped, and the reference goes on to
  // WriteSampleKindPack, which reports an empty one.
  if (auto* kind = held.As<TCharacterR>()) {
    kind->lifeValues.maximumLife = kLeaperEnemyLife;
    kind->morphInfo.morphTime = kMorphTime;
  }
  return held;
}

int WritePack(int32_t ids[2]) {
  // Slot 0 receives the leaper's id and slot 1 the prey's; Place reads them in the same order.
  std::vector<SampleKindEntry> kinds = {{NewLeaper(), "LEAPER", &ids[0]}, {NewPrey(), "LEAPER_PREY", &ids[1]}};
  return WriteSampleKindPack(kWho, kLeaperPackNumber, "SampleLeaper", kLeaperPackPath, kinds);
}

int Place(const char* mapPath, const int32_t ids[2]) {
  TERef held;
  // `held` keeps the map that `base` belongs to, so it has to live until the map is saved.
  TKZLayer* base = ReadMapWithBase(mapPath, held);
  if (!base) return SampleKindsFail(kWho, std::string("cannot read the map and its base layer ") + mapPath);
  auto* map = held.As<TKZMap>();
  AddSampleSideAndGroup(base, kLeaperSideId, kLeaperSideName, kLeaperGroupId, kLeaperGroupName);
  AddSampleSideAndGroup(base, kLeaperEnemySideId, kLeaperEnemySideName, kLeaperEnemyGroupId, kLeaperEnemyGroupName,
                        kMorphlingId);
  // Each row gives id, kind, group, position, alias and appearance. The leaper leaves the last two
  // at their defaults; both prey share one kind and use appearance 1, and only the second has an
  // alias.
  PlaceSampleCharacters(
      *map, base,
      {{kLeaperId, ids[0], kLeaperGroupId, kLeaperPosition},
       {kLeaperEnemyIds[0], ids[1], kLeaperEnemyGroupId, kLeaperEnemyPositions[0], nullptr, 1},
       {kLeaperEnemyIds[1], ids[1], kLeaperEnemyGroupId, kLeaperEnemyPositions[1], kMorphlingName, 1}});
  // Everything up to here changed the map in memory only; its file is written in this one step.
  if (!SaveMapWithPack(map, mapPath, kLeaperPackNumber, "SampleLeaper", kLeaperPackFile))
    return SampleKindsFail(kWho, std::string("cannot write the map ") + mapPath);
  return 0;
}

}  // namespace sampleleaper

int WriteSampleLeaper(const char* mapPath) {
  RegisterSampleSideAndGroupClasses();
  // -1 stands for an id not yet given. WritePack returns 0 only when both have become
  // non-negative.
  int32_t ids[2] = {-1, -1};
  if (int result = sampleleaper::WritePack(ids)) return result;
  return sampleleaper::Place(mapPath, ids);
}

}  // namespace sample
