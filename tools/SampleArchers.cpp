#include "tools/SampleArchers.h"

#include <cstdio>
#include <initializer_list>
#include <string>

#include "game/Behaviors/Combat/BoltBehaviors.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Minions/Minion.h"
#include "game/Characters/Minions/MinionResources.h"
#include "game/Characters/Resources/CharacterResource.h"
#include "game/Characters/Skills/RangedSkills.h"
#include "game/Items/ItemClasses.h"
#include "game/Items/ProjectileResources.h"
#include "kz/Core/KZResourcePack.h"
#include "kz/Core/KZResourcePackItem.h"
#include "kz/World/KZLayer.h"
#include "kz/World/KZMap.h"
#include "testsupport/SampleArchers.h"
#include "testsupport/SampleCharacters.h"
#include "tools/SampleCharacters.h"
#include "tools/SampleContent.h"
#include "tools/SampleKinds.h"

namespace sample {
namespace {

constexpr int32_t kShootBehaviorId = 1;

int Fail(const std::string& message) { return SampleKindsFail("archers", message); }

std::string ArcherReference(const char* name) {
  return "[" + std::to_string(PackLibraryNameNumber(kBuiltInLibraryNumbers[0], kArcherPackNumber)) + "]" + name;
}

// The arrow: the crate's model shrunk to a small block.
TERef NewArrow() {
  TERef held;
  held.Adopt(new TArrowPR);
  auto* arrow = held.As<TArrowPR>();
  arrow->modelLink.SetTargetByName(SampleCharacterLink("CRATE_MODEL").c_str());
  arrow->scale = 0.15f;
  arrow->launchSpeed = kArrowSpeed;
  arrow->gravity = 1;
  arrow->rangeMin = 0.0f;
  arrow->rangeMax = kArrowMaxRange;
  // The collider scales with the arrow: 0.3 m about its flight line.
  arrow->colliderLength = 2.0f;
  arrow->colliderRadius = 2.0f;
  for (float& channel : arrow->damage.channels) channel = 0.0f;
  arrow->damage.channels[kChannelPhysical] = kArrowDamage;
  return held;
}

// The skill's shared settings: its id and cost, the gesture as its
// animation with the trigger halfway, the arrow its projectile.
void SetRangedSkill(TCBoltSR* skill, int32_t id, int32_t mana, float refire, int32_t arrowId) {
  skill->skillId = id;
  skill->name = id == kBoltSkillId ? "Bolt" : "MultiBolt";
  skill->mana = mana;
  skill->animation.GetAnimationResourceLink()->SetTargetByName(SampleCharacterLink("GESTURE").c_str());
  skill->triggerMoment = kSkillTriggerMoment;
  skill->interruptMoment = kSkillTriggerMoment;
  skill->triggerSource = {0.0f, 0.8f, 0.4f};
  skill->triggerDestination = {0.0f, 0.8f, 1.4f};
  skill->useWeapon = false;
  // Packs keep the link's id and name.
  skill->projectile.SetResourceId(arrowId);
  skill->projectile.SetTargetName(ArcherReference("ARROW").c_str());
  skill->SetRefireDelay(refire);
}

// A shooter kind: the sample's body and pose, mana that does not come back,
// the skill in its list and the behaviour that uses it alone in "DEFAULT".
// It shoots at minions only (no other character of the map).
TERef NewShooter(const char* name, bool captain, int32_t arrowId) {
  TERef held = NewSampleKind(name, TCharacterR::kClassId, 1.0f, {});
  auto* kind = held.As<TCharacterR>();
  if (!kind) return TERef();
  kind->mana = kArcherMana;
  kind->manaRegen = 0.0f;
  // It sees from a fixed eye along its facing (the sample's body maps no
  // head bone to look from).
  kind->perception.lookDirectionMode = 0;
  TERef skillHeld, behaviorHeld;
  if (captain) {
    skillHeld.Adopt(new TCMultiBoltSR);
    auto* burst = skillHeld.As<TCMultiBoltSR>();
    SetRangedSkill(burst, kMultiBoltSkillId, kMultiBoltMana, kMultiBoltRefireSeconds, arrowId);
    burst->totalShots = kMultiBoltShots;
    burst->repeatDelay = kMultiBoltRepeatSeconds;
    behaviorHeld.Adopt(new TMultiBoltBR);
  } else {
    skillHeld.Adopt(new TCBoltSR);
    SetRangedSkill(skillHeld.As<TCBoltSR>(), kBoltSkillId, kBoltMana, kBoltRefireSeconds, arrowId);
    behaviorHeld.Adopt(new TBoltBR);
    auto* bolt = behaviorHeld.As<TBoltBR>();
    bolt->attackNPCs = 0;
    bolt->attackBoltableInanimate = 0;
  }
  kind->skillList.Add(skillHeld.Get());
  auto* behavior = behaviorHeld.As<TSkillBR>();
  behavior->id = kShootBehaviorId;
  behavior->name = captain ? "Volley" : "Shoot";
  kind->behaviorResources.resources.SetCount(0);
  kind->behaviorResources.modes.SetCount(0);
  kind->behaviorResources.resources.Add(behavior);
  TERef mode, item;
  mode.Adopt(new TCBehaviorMode);
  item.Adopt(new TCBehaviorModeItem);
  item.As<TCBehaviorModeItem>()->behaviorId = kShootBehaviorId;
  mode.As<TCBehaviorMode>()->items.Add(item.Get());
  mode.As<TCBehaviorMode>()->name = kDefaultModeName;
  mode.As<TCBehaviorMode>()->isDefault = 1;
  kind->behaviorResources.modes.Add(mode.Get());
  return held;
}

// A brown minion that stands where it is placed, with life to spare.
TERef NewPracticeMinion() {
  // Full size: the aimed arrows come in at the height of a grown body.
  TERef held = NewSampleKind("PRACTICE_MINION", TMinionR::kClassId, 1.0f, {"Level 1"});
  auto* kind = held.As<TCharacterR>();
  if (!kind) return TERef();
  kind->minionColour = kBrownMinionType;
  kind->lifeValues.maximumLife = kPracticeMinionLife;
  return held;
}

int WritePack(int32_t ids[3]) {
  TKZResourcePack pack;
  pack.AssignPackNumber(kArcherPackNumber);
  pack.SetPackName("SampleArchers");
  pack.SetNextResourceNumber(kMinNextResourceNumber);
  pack.SetFilePath((std::string("C:\\") + kArcherPackPath).c_str());
  TERef arrow = NewArrow();
  const int32_t arrowId = AddToPackLibrary(pack, arrow, "ARROW");
  if (arrowId < 0) return Fail("cannot add the arrow");
  TERef made[3] = {NewShooter("ARCHER", false, arrowId), NewShooter("ARCHER_CAPTAIN", true, arrowId),
                   NewPracticeMinion()};
  const char* names[3] = {"ARCHER", "ARCHER_CAPTAIN", "PRACTICE_MINION"};
  for (int32_t i = 0; i < 3; ++i) {
    if (!made[i]) return Fail(std::string("cannot make ") + names[i]);
    ids[i] = AddToPackLibrary(pack, made[i], names[i]);
    if (ids[i] < 0) return Fail(std::string("cannot add ") + names[i]);
  }
  if (Failed(SavePackFile(&pack))) return Fail(std::string("cannot write ") + kArcherPackPath);
  return 0;
}

int Place(const char* mapPath, const int32_t ids[3]) {
  TERef held;
  TKZLayer* base = ReadMapWithBase(mapPath, held);
  if (!base) return Fail(std::string("cannot read the map and its base layer ") + mapPath);
  auto* map = held.As<TKZMap>();
  struct One {
    int32_t id, kind;
    const float* at;
    bool minion;
  };
  const One placed[kArcherCharacterCount] = {
      {kFirstArcherId, ids[0], kArcherPositions[0], false},
      {kFirstArcherId + 1, ids[0], kArcherPositions[1], false},
      {kArcherCaptainId, ids[1], kArcherCaptainPosition, false},
      {kFirstPracticeMinionId, ids[2], kPracticeMinionPositions[0], true},
      {kFirstPracticeMinionId + 1, ids[2], kPracticeMinionPositions[1], true},
  };
  for (const One& one : placed) {
    TERef made;
    made.Adopt(one.minion ? new TMinionE : new TCharacterE);
    auto* character = made.As<TCharacterE>();
    character->id = one.id;
    character->resourceId = one.kind;
    if (one.minion) character->appearanceId = 1;
    StandOnGround(*map, character, one.at[0], one.at[1], 0.0f);
    base->entities.Add(character);
  }
  if (!SaveMapWithPack(map, mapPath, kArcherPackNumber, "SampleArchers", kArcherPackFile))
    return Fail(std::string("cannot write the map ") + mapPath);
  return 0;
}

}  // namespace

int WriteSampleArchers(const char* mapPath) {
  // The arrow is stored by its class.
  uint32_t base = 0;
  if (Failed(GetBaseClassId(TArrowPR::kClassId, &base))) RegisterItemClassTable();
  if (Failed(GetBaseClassId(TArrowPR::kClassId, &base))) RegisterProjectileClassTable();
  int32_t ids[3] = {-1, -1, -1};
  if (int result = WritePack(ids)) return result;
  return Place(mapPath, ids);
}

}  // namespace sample
