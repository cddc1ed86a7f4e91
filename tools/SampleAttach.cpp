#include "tools/SampleAttach.h"

#include <cstdio>
#include <string>

#include "game/Actions/Movement/JumpActions.h"
#include "game/Behaviors/Combat/AttachBehavior.h"
#include "game/Behaviors/Core/MoveBehavior.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Resources/CharacterActions.h"
#include "game/Characters/Resources/CharacterBehaviors.h"
#include "game/Characters/Resources/CharacterResource.h"
#include "game/Entity/Core/AttachTracker.h"
#include "game/Settings/Maps/Sides.h"
#include "kz/Core/KZResourcePack.h"
#include "kz/World/KZLayer.h"
#include "kz/World/KZMap.h"
#include "testsupport/SampleAttach.h"
#include "testsupport/SampleCharacters.h"
#include "tools/SampleCharacters.h"
#include "tools/SampleContent.h"

namespace sample {
namespace sampleattach {

int Fail(const std::string& message) {
  std::fprintf(stderr, "vtpack: sample attach: %s\n", message.c_str());
  return 1;
}

std::string CharacterReference(const char* name) {
  return "[" + std::to_string(PackLibraryNameNumber(kBuiltInLibraryNumbers[0], kCharacterPackNumber)) + "]" + name;
}

// A behaviour resource of the class with the id and name beside the kind's
// default one in "DEFAULT"; null when the kind has no such mode.
TCBehaviorResource* AddToDefaultMode(TCharacterR* kind, TCBehaviorResource* resource, int32_t id, const char* name) {
  TEObject* mode = kind->behaviorResources.modes.GetItem(0);
  if (!mode || !mode->IsKindOf(TCBehaviorMode::kClassId)) return nullptr;
  resource->id = id;
  resource->name = name;
  kind->behaviorResources.resources.Add(resource);
  TERef item;
  item.Adopt(new TCBehaviorModeItem);
  item.As<TCBehaviorModeItem>()->behaviorId = id;
  static_cast<TCBehaviorMode*>(mode)->items.Add(item.Get());
  return resource;
}

// An animation action of every weapon and stance on the sample's gesture.
bool AddAnimation(TCharacterR* kind, int32_t id, const char* name) {
  // Made by the class table: the plain classes save no type or weapons.
  TERef made;
  CreateObjectByClassId(TCAnimationAR::kClassId, made);
  auto* action = made.As<TCAnimationAR>();
  if (!action) return false;
  action->actionId = id;
  action->name = name;
  action->weaponMask = 0xffffffffu;
  action->usageType = 0xffffffffu;
  action->animation.GetAnimationResourceLink()->SetTargetByName(CharacterReference("GESTURE").c_str());
  kind->actionList.Add(action);
  return true;
}

// The rider: small, with a jump (no animations of its own: it flies in its
// pose), a ride animation, and the attach behaviour beside its default one;
// it rides friends.
TERef NewRider() {
  TERef held = NewSampleKind("RIDER", TCharacterR::kClassId, kRiderScale, {});
  auto* kind = held.As<TCharacterR>();
  if (!kind) return TERef();
  TERef jump;
  CreateObjectByClassId(TCJumpAR::kClassId, jump);
  if (!jump.As<TCJumpAR>()) return TERef();
  jump.As<TCJumpAR>()->actionId = kRiderJumpActionId;
  jump.As<TCJumpAR>()->name = "Jump";
  kind->actionList.Add(jump.Get());
  if (!AddAnimation(kind, kRiderRideActionId, "Ride") ||
      !AddDefaultSet(kind, {kRiderJumpActionId, kRiderRideActionId}))
    return TERef();
  TERef behavior;
  behavior.Adopt(new TAttachBR);
  behavior.As<TAttachBR>()->attachFriendlies = 1;
  if (!AddToDefaultMode(kind, behavior.As<TAttachBR>(), kAttachBehaviorId, "Attach")) return TERef();
  return held;
}

// The host: big, strolling, with one attach point on its head and a
// surface nobody slips off.
TERef NewHost() {
  TERef held = NewSampleKind("ATTACH_HOST", TCharacterR::kClassId, kAttachHostScale, {});
  auto* kind = held.As<TCharacterR>();
  if (!kind) return TERef();
  TERef walk;
  CreateObjectByClassId(TCMoveAR::kClassId, walk);
  auto* move = walk.As<TCMoveAR>();
  if (!move) return TERef();
  move->actionId = kHostWalkActionId;
  move->name = "Walk";
  move->weaponMask = 0xffffffffu;
  move->animation.SetTargetByName(CharacterReference("IDLE").c_str());
  kind->actionList.Add(move);
  if (!AddDefaultSet(kind, {kHostWalkActionId})) return TERef();
  TERef behavior;
  behavior.Adopt(new TMoveBehaviorR);
  auto* stroll = behavior.As<TMoveBehaviorR>();
  move->mode = stroll->moveMode;
  stroll->walkDistance = kStrollSteps;
  stroll->walkDistanceSpread = kStrollStepsSpread;
  if (!AddToDefaultMode(kind, stroll, kHostStrollBehaviorId, "Stroll")) return TERef();
  auto* point = new TAttachPoint;
  point->nodeIndex = kAttachPointNode;
  kind->attachTracker.points.Add(point);
  point->Release();
  auto* prop = new TATRAttachPointProp;
  kind->attachTracker.props.Add(prop);
  prop->Release();
  kind->slipperySurface.initialSlipChance = 0.0f;
  kind->slipperySurface.maximumSlipChance = 0.0f;
  kind->slipperySurface.slipChanceIncrement = 0.0f;
  return held;
}

int WritePack(int32_t ids[2]) {
  TKZResourcePack pack;
  pack.AssignPackNumber(kAttachPackNumber);
  pack.SetPackName("SampleAttach");
  pack.SetNextResourceNumber(kMinNextResourceNumber);
  pack.SetFilePath((std::string("C:\\") + kAttachPackPath).c_str());
  struct Made {
    TERef held;
    const char* name;
    int32_t* id;
  } kinds[] = {{NewRider(), "RIDER", &ids[0]}, {NewHost(), "ATTACH_HOST", &ids[1]}};
  for (Made& kind : kinds) {
    if (!kind.held) return Fail(std::string("cannot make ") + kind.name);
    *kind.id = AddToPackLibrary(pack, kind.held, kind.name);
    if (*kind.id < 0) return Fail(std::string("cannot add ") + kind.name);
  }
  if (Failed(SavePackFile(&pack))) return Fail(std::string("cannot write ") + kAttachPackPath);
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
  side->id = kAttachSideId;
  side->resourceId = -1;  // neither is bound to a resource
  side->name = kAttachSideName;
  base->entities.Add(side);
  groupHeld.Adopt(new TGroupE);
  auto* group = groupHeld.As<TGroupE>();
  group->id = kAttachGroupId;
  group->resourceId = -1;
  group->name = kAttachGroupName;
  group->SetAlias(kAttachGroupName);
  group->sideId = kAttachSideId;
  base->entities.Add(group);
  const struct {
    int32_t id, kind;
    const float* at;
  } placed[kAttachCharacterCount] = {{kRiderId, ids[0], kRiderPosition}, {kAttachHostId, ids[1], kAttachHostPosition}};
  for (const auto& one : placed) {
    TERef made;
    made.Adopt(new TCharacterE);
    auto* character = made.As<TCharacterE>();
    character->id = one.id;
    character->resourceId = one.kind;
    character->groupId = kAttachGroupId;
    StandOnGround(*map, character, one.at[0], one.at[1], 0.0f);
    base->entities.Add(character);
  }
  if (!SaveMapWithPack(map, mapPath, kAttachPackNumber, "SampleAttach", kAttachPackFile))
    return Fail(std::string("cannot write the map ") + mapPath);
  return 0;
}

}  // namespace sampleattach

int WriteSampleAttach(const char* mapPath) {
  // The map stores only objects of known classes: the side's and the
  // group's come with the game's class tables, which the pack tool leaves
  // alone.
  uint32_t base = 0;
  if (Failed(GetBaseClassId(TSideE::kClassId, &base))) RegisterSideClasses();
  if (Failed(GetBaseClassId(TGroupE::kClassId, &base))) RegisterObjectClass<TGroupE>();
  int32_t ids[2] = {-1, -1};
  if (int result = sampleattach::WritePack(ids)) return result;
  return sampleattach::Place(mapPath, ids);
}

}  // namespace sample
