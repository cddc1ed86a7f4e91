#include "tools/SampleHealer.h"

#include <cstdio>
#include <string>

#include "game/Behaviors/Combat/HomeBehaviors.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Resources/CharacterBehaviors.h"
#include "game/Characters/Resources/CharacterResource.h"
#include "game/Characters/Skills/SkillFamilies.h"
#include "game/Settings/Maps/Sides.h"
#include "kz/Core/KZResourcePack.h"
#include "kz/World/KZLayer.h"
#include "kz/World/KZMap.h"
#include "testsupport/SampleCharacters.h"
#include "testsupport/SampleHealer.h"
#include "tools/SampleCharacters.h"
#include "tools/SampleContent.h"

namespace sample {
namespace {

int Fail(const std::string& message) {
  std::fprintf(stderr, "vtpack: sample healer: %s\n", message.c_str());
  return 1;
}

std::string CharacterReference(const char* name) {
  return "[" + std::to_string(PackLibraryNameNumber(kBuiltInLibraryNumbers[0], kCharacterPackNumber)) + "]" + name;
}

// The heal skill: the gesture as its animation with the trigger halfway, no
// mana, cast from and at the chest.
TERef NewHealSkill() {
  TERef held;
  held.Adopt(new TCHealSR);
  auto* heal = held.As<TCHealSR>();
  heal->skillId = kHealSkillId;
  heal->name = "Heal";
  heal->mana = 0;
  heal->animation.GetAnimationResourceLink()->SetTargetByName(CharacterReference("GESTURE").c_str());
  heal->triggerMoment = kHealTriggerMoment;
  heal->interruptMoment = kHealTriggerMoment;
  heal->triggerSource = {0.0f, 0.8f, 0.4f};
  heal->triggerDestination = {0.0f, 0.8f, 1.4f};
  heal->useWeapon = false;
  heal->rangeMin = 0.0f;
  heal->rangeMax = kHealRangeMax;
  heal->hitPoints = kHealHitPoints;
  return held;
}

// The healer: the sample's kind with the heal skill and a heal behaviour
// beside its default one in "DEFAULT".
TERef NewHealer() {
  TERef held = NewSampleKind("HEALER", TCharacterR::kClassId, 1.0f, {});
  auto* kind = held.As<TCharacterR>();
  TEObject* mode = kind ? kind->behaviorResources.modes.GetItem(0) : nullptr;
  if (!mode || !mode->IsKindOf(TCBehaviorMode::kClassId)) return TERef();
  TERef skill = NewHealSkill(), behavior, item;
  kind->skillList.Add(skill.Get());
  behavior.Adopt(new THealBR);
  auto* heal = behavior.As<THealBR>();
  heal->id = kHealBehaviorId;
  heal->name = "Heal";
  kind->behaviorResources.resources.Add(heal);
  item.Adopt(new TCBehaviorModeItem);
  item.As<TCBehaviorModeItem>()->behaviorId = kHealBehaviorId;
  static_cast<TCBehaviorMode*>(mode)->items.Add(item.Get());
  return held;
}

// The friend: the sample's kind, its life ebbing away.
TERef NewAilingFriend() {
  TERef held = NewSampleKind("AILING_FRIEND", TCharacterR::kClassId, 1.0f, {});
  auto* kind = held.As<TCharacterR>();
  if (!kind) return TERef();
  kind->lifeValues.maximumLife = kAilingFriendLife;
  kind->lifeValues.regenerationRate = -kAilingFriendLossPerSecond;
  return held;
}

int WritePack(int32_t ids[2]) {
  TKZResourcePack pack;
  pack.AssignPackNumber(kHealerPackNumber);
  pack.SetPackName("SampleHealer");
  pack.SetNextResourceNumber(kMinNextResourceNumber);
  pack.SetFilePath((std::string("C:\\") + kHealerPackPath).c_str());
  struct Made {
    TERef held;
    const char* name;
    int32_t* id;
  } kinds[] = {{NewHealer(), "HEALER", &ids[0]}, {NewAilingFriend(), "AILING_FRIEND", &ids[1]}};
  for (Made& kind : kinds) {
    if (!kind.held) return Fail(std::string("cannot make ") + kind.name);
    *kind.id = AddToPackLibrary(pack, kind.held, kind.name);
    if (*kind.id < 0) return Fail(std::string("cannot add ") + kind.name);
  }
  if (Failed(SavePackFile(&pack))) return Fail(std::string("cannot write ") + kHealerPackPath);
  return 0;
}

// The side, its group and the two members; members join the group by its
// id, the group its side by the side's id.
int Place(const char* mapPath, const int32_t ids[2]) {
  TERef held;
  TKZLayer* base = ReadMapWithBase(mapPath, held);
  if (!base) return Fail(std::string("cannot read the map and its base layer ") + mapPath);
  auto* map = held.As<TKZMap>();
  TERef sideHeld, groupHeld;
  sideHeld.Adopt(new TSideE);
  auto* side = sideHeld.As<TSideE>();
  side->id = kHealerSideId;
  side->resourceId = -1;  // neither is bound to a resource
  side->name = kHealerSideName;
  base->entities.Add(side);
  groupHeld.Adopt(new TGroupE);
  auto* group = groupHeld.As<TGroupE>();
  group->id = kHealerGroupId;
  group->resourceId = -1;
  group->name = kHealerGroupName;
  group->SetAlias(kHealerGroupName);
  group->sideId = kHealerSideId;
  base->entities.Add(group);
  const struct {
    int32_t id, kind;
    const float* at;
  } placed[kHealerCharacterCount] = {{kHealerId, ids[0], kHealerPosition},
                                     {kAilingFriendId, ids[1], kAilingFriendPosition}};
  for (const auto& one : placed) {
    TERef made;
    made.Adopt(new TCharacterE);
    auto* character = made.As<TCharacterE>();
    character->id = one.id;
    character->resourceId = one.kind;
    character->groupId = kHealerGroupId;
    StandOnGround(*map, character, one.at[0], one.at[1], 0.0f);
    base->entities.Add(character);
  }
  if (!SaveMapWithPack(map, mapPath, kHealerPackNumber, "SampleHealer", kHealerPackFile))
    return Fail(std::string("cannot write the map ") + mapPath);
  return 0;
}

}  // namespace

int WriteSampleHealer(const char* mapPath) {
  // The map stores only objects of known classes: the side's and the
  // group's come with the game's class tables, which the pack tool leaves
  // alone.
  uint32_t base = 0;
  if (Failed(GetBaseClassId(TSideE::kClassId, &base))) RegisterSideClasses();
  if (Failed(GetBaseClassId(TGroupE::kClassId, &base))) RegisterObjectClass<TGroupE>();
  int32_t ids[2] = {-1, -1};
  if (int result = WritePack(ids)) return result;
  return Place(mapPath, ids);
}

}  // namespace sample
