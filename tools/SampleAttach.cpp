#include "tools/SampleAttach.h"

#include <cstdio>
#include <string>
#include <vector>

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
#include "tools/SampleKinds.h"

namespace sample {
namespace sampleattach {

constexpr const char* kWho = "attach";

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
  action->animation.GetAnimationResourceLink()->SetTargetByName(SampleCharacterLink("GESTURE").c_str());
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
  if (!AddToDefaultBehaviorMode(kind, behavior.As<TAttachBR>(), kAttachBehaviorId, "Attach")) return TERef();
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
  move->animation.SetTargetByName(SampleCharacterLink("IDLE").c_str());
  kind->actionList.Add(move);
  if (!AddDefaultSet(kind, {kHostWalkActionId})) return TERef();
  TERef behavior;
  behavior.Adopt(new TMoveBehaviorR);
  auto* stroll = behavior.As<TMoveBehaviorR>();
  move->mode = stroll->moveMode;
  stroll->walkDistance = kStrollSteps;
  stroll->walkDistanceSpread = kStrollStepsSpread;
  if (!AddToDefaultBehaviorMode(kind, stroll, kHostStrollBehaviorId, "Stroll")) return TERef();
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
  std::vector<SampleKindEntry> kinds = {{NewRider(), "RIDER", &ids[0]}, {NewHost(), "ATTACH_HOST", &ids[1]}};
  return WriteSampleKindPack(kWho, kAttachPackNumber, "SampleAttach", kAttachPackPath, kinds);
}

// The side, its group and the two members; members join the group by its
// id, the group its side by the side's id.
int Place(const char* mapPath, const int32_t ids[2]) {
  TERef held;
  TKZLayer* base = ReadMapWithBase(mapPath, held);
  if (!base) return SampleKindsFail(kWho, std::string("cannot read the map and its base layer ") + mapPath);
  auto* map = held.As<TKZMap>();
  AddSampleSideAndGroup(base, kAttachSideId, kAttachSideName, kAttachGroupId, kAttachGroupName);
  PlaceSampleCharacters(*map, base,
                        {{kRiderId, ids[0], kAttachGroupId, kRiderPosition},
                         {kAttachHostId, ids[1], kAttachGroupId, kAttachHostPosition}});
  if (!SaveMapWithPack(map, mapPath, kAttachPackNumber, "SampleAttach", kAttachPackFile))
    return SampleKindsFail(kWho, std::string("cannot write the map ") + mapPath);
  return 0;
}

}  // namespace sampleattach

int WriteSampleAttach(const char* mapPath) {
  // The map stores only objects of known classes: the side's and the
  // group's come with the game's class tables, which the pack tool leaves
  // alone.
  RegisterSampleSideAndGroupClasses();
  int32_t ids[2] = {-1, -1};
  if (int result = sampleattach::WritePack(ids)) return result;
  return sampleattach::Place(mapPath, ids);
}

}  // namespace sample
