#include "tools/SampleHealer.h"

#include <cstdio>
#include <string>
#include <vector>

#include "game/Behaviors/Combat/HomeBehaviors.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Resources/CharacterBehaviors.h"
#include "game/Characters/Resources/CharacterResource.h"
#include "game/Characters/Skills/SkillFamilies.h"
#include "game/Entity/Values/EffectResources.h"
#include "game/Items/ItemClasses.h"
#include "game/Items/Potions.h"
#include "game/Settings/Maps/Sides.h"
#include "kz/Core/KZResourcePack.h"
#include "kz/World/KZLayer.h"
#include "kz/World/KZMap.h"
#include "testsupport/SampleCharacters.h"
#include "testsupport/SampleHealer.h"
#include "tools/SampleCharacters.h"
#include "tools/SampleContent.h"
#include "tools/SampleKinds.h"

namespace sample {
namespace {

constexpr const char* kHealerWho = "healer";

// The heal skill: the gesture as its animation with the trigger halfway, no
// mana, cast from and at the chest.
TERef NewHealSkill() {
  TERef held;
  held.Adopt(new TCHealSR);
  auto* heal = held.As<TCHealSR>();
  heal->skillId = kHealSkillId;
  heal->name = "Heal";
  heal->mana = 0;
  heal->animation.GetAnimationResourceLink()->SetTargetByName(SampleCharacterLink("GESTURE").c_str());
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
  TERef skill = NewHealSkill(), behavior;
  kind->skillList.Add(skill.Get());
  behavior.Adopt(new THealBR);
  AddToDefaultBehaviorMode(kind, behavior.As<THealBR>(), kHealBehaviorId, "Heal");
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

// A potion of the crate's look whose one effect is the resource.
TERef NewPotion(TCEffectR* effect) {
  TERef held;
  held.Adopt(new TPotionIR);
  auto* potion = held.As<TPotionIR>();
  potion->modelLink.SetTargetByName(SampleCharacterLink("CRATE_MODEL").c_str());
  potion->effects.Add(effect);
  return held;
}

TERef NewHealingPotion() {
  TERef heal;
  heal.Adopt(new TCHealingEffectR);
  heal.As<TCHealingEffectR>()->duration = kHealingPotionSeconds;
  heal.As<TCHealingEffectR>()->healPerTick = kHealingPotionPerTick;
  return NewPotion(heal.As<TCEffectR>());
}

TERef NewVigourPotion() {
  TERef bonus;
  bonus.Adopt(new TCNPCBonusEffectR);
  bonus.As<TCNPCBonusEffectR>()->duration = kVigourPotionSeconds;
  bonus.As<TCNPCBonusEffectR>()->hitpointsBonus = kVigourPotionLifeBonus;
  return NewPotion(bonus.As<TCEffectR>());
}

constexpr int32_t kKinds = 4;

int WritePack(int32_t ids[kKinds]) {
  std::vector<SampleKindEntry> kinds = {{NewHealer(), "HEALER", &ids[0]},
                                        {NewAilingFriend(), "AILING_FRIEND", &ids[1]},
                                        {NewHealingPotion(), "HEALING_POTION", &ids[2]},
                                        {NewVigourPotion(), "VIGOUR_POTION", &ids[3]}};
  return WriteSampleKindPack(kHealerWho, kHealerPackNumber, "SampleHealer", kHealerPackPath, kinds);
}

// The side, its group and the two members; members join the group by its
// id, the group its side by the side's id.
int Place(const char* mapPath, const int32_t ids[kKinds]) {
  TERef held;
  TKZLayer* base = ReadMapWithBase(mapPath, held);
  if (!base) return SampleKindsFail(kHealerWho, std::string("cannot read the map and its base layer ") + mapPath);
  auto* map = held.As<TKZMap>();
  AddSampleSideAndGroup(base, kHealerSideId, kHealerSideName, kHealerGroupId, kHealerGroupName);
  PlaceSampleCharacters(*map, base,
                        {{kHealerId, ids[0], kHealerGroupId, kHealerPosition},
                         {kAilingFriendId, ids[1], kHealerGroupId, kAilingFriendPosition}});
  const struct {
    int32_t id;
    int32_t kind;
    const float* at;
  } potions[] = {{kHealingPotionId, ids[2], kHealingPotionPosition}, {kVigourPotionId, ids[3], kVigourPotionPosition}};
  for (const auto& potion : potions) {
    TERef made;
    made.Adopt(new TPotionIE);
    auto* entity = made.As<TPotionIE>();
    entity->id = potion.id;
    entity->resourceId = potion.kind;
    StandOnGround(*map, entity, potion.at[0], potion.at[1], 0.0f);
    base->entities.Add(entity);
  }
  if (!SaveMapWithPack(map, mapPath, kHealerPackNumber, "SampleHealer", kHealerPackFile))
    return SampleKindsFail(kHealerWho, std::string("cannot write the map ") + mapPath);
  return 0;
}

}  // namespace

int WriteSampleHealer(const char* mapPath) {
  // The map stores only objects of known classes: the side's and the
  // group's come with the game's class tables, which the pack tool leaves
  // alone.
  RegisterSampleSideAndGroupClasses();
  // The potions and their effects are stored by class.
  uint32_t base = 0;
  if (Failed(GetBaseClassId(TPotionIR::kClassId, &base))) RegisterItemClassTable();
  if (Failed(GetBaseClassId(TCHealingEffectR::kClassId, &base))) RegisterObjectClass<TCHealingEffectR>();
  if (Failed(GetBaseClassId(TCNPCBonusEffectR::kClassId, &base))) RegisterObjectClass<TCNPCBonusEffectR>();
  if (Failed(GetBaseClassId(TCEffectRList::kClassId, &base))) RegisterObjectClass<TCEffectRList>();
  int32_t ids[kKinds] = {-1, -1, -1, -1};
  if (int result = WritePack(ids)) return result;
  return Place(mapPath, ids);
}

}  // namespace sample
