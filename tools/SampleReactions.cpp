#include "tools/SampleReactions.h"

#include <cstdio>
#include <string>

#include "game/Behaviors/Core/DefaultBehavior.h"
#include "game/Behaviors/Reactions/SmartAvoidBehavior.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Resources/CharacterActions.h"
#include "game/Characters/Resources/CharacterResource.h"
#include "kz/Core/KZResourcePack.h"
#include "kz/Core/KZResourcePackItem.h"
#include "kz/World/KZLayer.h"
#include "kz/World/KZMap.h"
#include "testsupport/SampleCharacters.h"
#include "testsupport/SampleReactions.h"
#include "tools/SampleCharacters.h"
#include "tools/SampleContent.h"

namespace sample {
namespace {

constexpr int32_t kAvoidBehaviorId = 1;
constexpr int32_t kStandBehaviorId = 2;

int Fail(const std::string& message) {
  std::fprintf(stderr, "vtpack: sample reactions: %s\n", message.c_str());
  return 1;
}

std::string CharacterReference(const char* name) {
  return "[" + std::to_string(PackLibraryNameNumber(kBuiltInLibraryNumbers[0], kCharacterPackNumber)) + "]" + name;
}

bool AddWalk(TCharacterR* kind) {
  TERef made;
  made.Adopt(new TCMoveAR);
  auto* walk = made.As<TCMoveAR>();
  walk->actionId = kWalkActionId;
  walk->name = "Walk";
  walk->mode = 1;
  walk->weaponMask = 0xffffffffu;
  walk->animation.SetTargetByName(CharacterReference("IDLE").c_str());
  kind->actionList.Add(walk);
  return true;
}

// The kind's behaviours replaced by these, all in "DEFAULT".
bool SetBehaviors(TCharacterR* kind, std::initializer_list<TCBehaviorResource*> resources) {
  kind->behaviorResources.resources.SetCount(0);
  kind->behaviorResources.modes.SetCount(0);
  TERef mode;
  mode.Adopt(new TCBehaviorMode);
  mode.As<TCBehaviorMode>()->name = kDefaultModeName;
  mode.As<TCBehaviorMode>()->isDefault = 1;
  for (TCBehaviorResource* resource : resources) {
    kind->behaviorResources.resources.Add(resource);
    TERef item;
    item.Adopt(new TCBehaviorModeItem);
    item.As<TCBehaviorModeItem>()->behaviorId = resource->id;
    mode.As<TCBehaviorMode>()->items.Add(item.Get());
  }
  kind->behaviorResources.modes.Add(mode.Get());
  return true;
}

TERef NewKind(const char* name, bool timid) {
  TERef held = NewSampleKind(name, TCharacterR::kClassId, 1.0f, {});
  auto* kind = held.As<TCharacterR>();
  if (!kind || !AddWalk(kind)) return TERef();
  TERef standHeld, avoidHeld;
  standHeld.Adopt(new TDefaultBehaviorR);
  auto* stand = standHeld.As<TDefaultBehaviorR>();
  stand->id = kStandBehaviorId;
  stand->name = "Default";
  if (timid) {
    avoidHeld.Adopt(new TSmartAvoidBR);
    auto* avoid = avoidHeld.As<TSmartAvoidBR>();
    avoid->id = kAvoidBehaviorId;
    avoid->name = "Smart Avoid";
    avoid->avoidDistance = kTimidAvoidDistance;
    avoid->SetMinSearchRadius(kTimidMinSearchRadius);
    if (!SetBehaviors(kind, {avoid, stand})) return TERef();
  } else if (!SetBehaviors(kind, {stand})) {
    return TERef();
  }
  if (!AddDefaultSet(kind, {kWalkActionId})) return TERef();
  return held;
}

int WritePack(int32_t* timidKind, int32_t* prowlerKind) {
  TKZResourcePack pack;
  pack.AssignPackNumber(kReactionPackNumber);
  pack.SetPackName("SampleReactions");
  pack.SetNextResourceNumber(kMinNextResourceNumber);
  pack.SetFilePath((std::string("C:\\") + kReactionPackPath).c_str());
  TERef timid = NewKind("TIMID_VILLAGER", true), prowler = NewKind("PROWLER", false);
  if (!timid || !prowler) return Fail("cannot make the kinds");
  *timidKind = AddToPackLibrary(pack, timid, "TIMID_VILLAGER");
  *prowlerKind = AddToPackLibrary(pack, prowler, "PROWLER");
  if (*timidKind < 0 || *prowlerKind < 0) return Fail("cannot add the kinds");
  if (Failed(SavePackFile(&pack))) return Fail(std::string("cannot write ") + kReactionPackPath);
  return 0;
}

int Place(const char* mapPath, int32_t timidKind, int32_t prowlerKind) {
  TERef held;
  TKZLayer* base = ReadMapWithBase(mapPath, held);
  if (!base) return Fail(std::string("cannot read the map and its base layer ") + mapPath);
  auto* map = held.As<TKZMap>();
  // The villagers' group shares their safe spots; a group is bound to no
  // resource.
  TERef groupHeld;
  groupHeld.Adopt(new TGroupE);
  auto* group = groupHeld.As<TGroupE>();
  group->id = kTimidGroupId;
  group->resourceId = -1;
  group->name = "TIMID";
  group->SetAlias("TIMID");
  group->leaderId = kFirstTimidId;
  base->entities.Add(group);
  for (int32_t i = 0; i <= kTimidCount; ++i) {
    const bool prowler = i == kTimidCount;
    TERef made;
    made.Adopt(new TCharacterE);
    auto* c = made.As<TCharacterE>();
    c->id = prowler ? kProwlerId : kFirstTimidId + i;
    c->resourceId = prowler ? prowlerKind : timidKind;
    if (!prowler) c->groupId = kTimidGroupId;
    const float* at = prowler ? kProwlerPosition : kTimidPositions[i];
    // The kinds look along -z at facing 0: the villagers face the prowler
    // south of them, the prowler faces them.
    StandOnGround(*map, c, at[0], at[1], prowler ? 3.1415927f : 0.0f);
    base->entities.Add(c);
  }
  if (!SaveMapWithPack(map, mapPath, kReactionPackNumber, "SampleReactions", kReactionPackFile))
    return Fail(std::string("cannot write the map ") + mapPath);
  return 0;
}

}  // namespace

int WriteSampleReactions(const char* mapPath) {
  uint32_t base = 0;
  if (Failed(GetBaseClassId(TGroupE::kClassId, &base))) RegisterObjectClass<TGroupE>();
  int32_t timidKind = -1, prowlerKind = -1;
  if (int result = WritePack(&timidKind, &prowlerKind)) return result;
  return Place(mapPath, timidKind, prowlerKind);
}

}  // namespace sample
