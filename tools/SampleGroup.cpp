#include "tools/SampleGroup.h"

#include <cstdio>
#include <string>
#include <tuple>
#include <vector>

#include "base/Math/EMatrix.h"
#include "game/Behaviors/Reactions/LostBehavior.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Minions/Minion.h"
#include "game/Characters/Minions/MinionResources.h"
#include "game/Characters/Resources/Appearance.h"
#include "game/Characters/Resources/CharacterActions.h"
#include "game/Characters/Resources/CharacterBehaviors.h"
#include "game/Minions/GreenMinionAttackResource.h"
#include "game/Minions/MinionBehaviorResources.h"
#include "game/Player/Player.h"
#include "kz/Core/KZResourcePack.h"
#include "kz/World/KZLayer.h"
#include "kz/World/KZMap.h"
#include "testsupport/SampleCharacters.h"
#include "tools/SampleCharacters.h"
#include "tools/SampleCustomObjects.h"
#include "tools/SampleFlag.h"
#include "tools/SampleKinds.h"

namespace sample {
namespace {

int Fail(const std::string& message) {
  std::fprintf(stderr, "vtpack: sample group: %s\n", message.c_str());
  return 1;
}

// A minion kind of the group: its name in the pack and its type.
struct GroupKind {
  const char* name;
  int32_t type;
};
const GroupKind kGroupKinds[] = {{"GROUP_MINION_BROWN", 1}, {"GROUP_MINION_RED", 2}, {"GROUP_MINION_BLUE", 8}};

int32_t KindIndexOfType(int32_t type) {
  for (int32_t i = 0; i < 3; ++i)
    if (kGroupKinds[i].type == type) return i;
  return -1;
}

int WritePack(std::vector<int32_t>* kindIds) {
  TKZResourcePack pack;
  pack.AssignPackNumber(kMinionPackNumber);
  pack.SetPackName("SampleMinions");
  pack.SetNextResourceNumber(kMinNextResourceNumber);
  pack.SetFilePath((std::string("C:\\") + kMinionPackPath).c_str());
  TKZResourcePackLibrary* library = pack.GetBuiltInLibrary(kBuiltInLibraryNumbers[0]);
  if (!library) return Fail("the pack has no library");
  const std::string libraryName = std::to_string(PackLibraryNameNumber(kBuiltInLibraryNumbers[0], kMinionPackNumber));
  for (const GroupKind& kind : kGroupKinds) {
    TERef held = NewGroupMinionKind(kind.name, kind.type);
    auto* resource = held.As<TMinionR>();
    if (!resource) return Fail(std::string("cannot make the kind ") + kind.name);
    resource->SetName(("[" + libraryName + "]" + kind.name).c_str());
    if (Failed(library->AddResource(resource, kind.name))) return Fail(std::string("cannot add ") + kind.name);
    kindIds->push_back(resource->GetId());
  }
  if (Failed(SavePackFile(&pack))) return Fail(std::string("cannot write ") + kMinionPackPath);
  return 0;
}

int AddGroup(const char* mapPath, const std::vector<int32_t>& kindIds) {
  TERef held;
  TKZLayer* base = ReadMapWithBase(mapPath, held);
  if (!base) return Fail(std::string("cannot read the map and its base layer ") + mapPath);
  auto* map = held.As<TKZMap>();
  auto* avatar = dynamic_cast<TCharacterE*>(FindEntityInListById(&base->entities, kAvatarId));
  if (!avatar) return Fail(std::string("the map has no avatar: ") + mapPath);
  AddSamplePlayerGroup(base, avatar);
  // Ahead of the avatar, facing the camera as the others do; the nearest
  // within the 8 m a send picks from.
  for (int32_t i = 0; i < kGroupMinionCount; ++i) {
    TERef minionHeld;
    minionHeld.Adopt(new TMinionE);
    auto* minion = minionHeld.As<TMinionE>();
    const int32_t kind = KindIndexOfType(kGroupMinionTypes[i]);
    if (kind < 0) return Fail("a group minion of no kind");
    minion->id = kFirstGroupMinionId + i;
    minion->resourceId = kindIds[static_cast<size_t>(kind)];
    minion->appearanceId = 1;
    minion->groupId = kPlayerGroupId;
    // Two rows south of the avatar's lane, on the node grid (its first row
    // lies at z 0.5), with a straight walk to the avatar's side; out of the
    // lane.
    const float x = 12.6f + static_cast<float>(i % 4) * 0.8f;
    StandOnGround(*map, minion, x, 0.6f + static_cast<float>(i / 4) * 0.7f, -1.5707964f);
    base->entities.Add(minion);
  }
  if (!SaveMapWithPack(map, mapPath, kMinionPackNumber, "SampleMinions", kMinionPackFile))
    return Fail(std::string("cannot write the map ") + mapPath);
  return 0;
}

}  // namespace

// The group kind's minion behaviours: its colour's attack in "ATTACK" (in
// place of the plain one; a green's is its pack attack), the send, which the minion's send runs and
// which finishes with the kind's send finish, the follow, the defence, the
// sweep, the search, drowning and the lost search; the kind strikes
// bare-handed and walks, runs and runs out when sent.
bool AddMinionBehaviors(TMinionR* resource, int32_t type) {
  TEObjectList& resources = resource->behaviorResources.resources;
  for (int32_t i = 0; i < resources.GetCount(); ++i) {
    auto* plain = dynamic_cast<TCBehaviorResource*>(resources.GetItem(i));
    if (!plain || plain->id != kAttackBehaviorId) continue;
    TERef made;
    if (type == TMinionE::kRed)
      made.Adopt(new TRedAttackMBR);
    else if (type == TMinionE::kGreen)
      made.Adopt(new TGreenMinionAttackBR);
    else if (type == TMinionE::kBlue)
      made.Adopt(new TBlueAttackMBR);
    else
      made.Adopt(new TBrownAttackMBR);
    auto* attack = made.As<TCBehaviorResource>();
    if (!attack) return false;
    attack->id = kAttackBehaviorId;
    attack->name = "Attack";
    resources.SetItem(i, attack);
  }
  // The colour's guard and flag bearer in the guard mode, and the bearer's
  // flag pickup.
  TERef guard, bearer;
  if (type == TMinionE::kRed) {
    guard.Adopt(new TRedGuardMBR);
    bearer.Adopt(new TRedFlagMBR);
  } else if (type == TMinionE::kGreen) {
    guard.Adopt(new TGreenGuardMBR);
    bearer.Adopt(new TGreenFlagMBR);
  } else if (type == TMinionE::kBlue) {
    guard.Adopt(new TBlueGuardMBR);
    bearer.Adopt(new TBlueFlagMBR);
  } else {
    guard.Adopt(new TBrownGuardMBR);
    bearer.Adopt(new TBrownFlagMBR);
  }
  TCBehaviorMode* guardMode = nullptr;
  for (int32_t i = 0; i < resource->behaviorResources.modes.GetCount() && !guardMode; ++i)
    if (auto* mode = dynamic_cast<TCBehaviorMode*>(resource->behaviorResources.modes.GetItem(i));
        mode && mode->name == kGuardModeName)
      guardMode = mode;
  if (!guardMode) return false;
  for (const auto& [held, id, name] : {std::tuple<TERef*, int32_t, const char*>{&guard, kGuardBehaviorId, "Guard"},
                                       {&bearer, kFlagBehaviorId, "Flag"}}) {
    auto* made = held->As<TCBehaviorResource>();
    TERef item;
    CreateObjectByClassId(TCBehaviorModeItem::kClassId, item);
    if (!made || !item.As<TCBehaviorModeItem>()) return false;
    made->id = id;
    made->name = name;
    resources.Add(made);
    item.As<TCBehaviorModeItem>()->behaviorId = id;
    guardMode->items.Add(item.Get());
  }
  TERef pickupMade;
  CreateObjectByClassId(TCPickupAR::kClassId, pickupMade);
  auto* pickup = pickupMade.As<TCPickupAR>();
  if (!pickup) return false;
  pickup->actionId = kFlagPickupActionId;
  pickup->name = "Flag Pickup";
  pickup->pickupType = 1;  // a flag
  pickup->animation.GetAnimationResourceLink()->SetTargetByName(PackResourceName(kCharacterPackNumber, "IDLE").c_str());
  resource->actionList.Add(pickup);
  TERef send;
  send.Adopt(new TSendMBR);
  auto* sendResource = send.As<TCBehaviorResource>();
  if (!sendResource) return false;
  sendResource->id = kSendBehaviorId;
  sendResource->name = "Send";
  // The send that found nothing plays its finish.
  sendResource->actions.actionLink.actionId = kMinionSendFinishActionId;
  resources.Add(sendResource);
  // In "DEFAULT": the follow, in place of the plain default behaviour (a
  // running behaviour keeps running unless a candidate beats it strictly,
  // and the follow at its slot ties the default's priority), and the
  // defence against the player's recent attackers. Always candidates: the
  // sweep, which runs only in "DEFAULT", the search, which nothing enters,
  // and drowning for the colours that drown. In "LOST", which the lost
  // minions' task switches to: the search for the group's leader.
  TERef follow, defend, sweep, search, drown, lost;
  follow.Adopt(new TFollowMBR);
  defend.Adopt(new TDefendMBR);
  sweep.Adopt(new TSweepMBR);
  search.Adopt(new TSearchMBR);
  if (type != TMinionE::kBlue) drown.Adopt(new TDrownMBR);
  lost.Adopt(new TGoalGraphLostBR);
  TCBehaviorMode* defaultMode = nullptr;
  for (int32_t i = 0; i < resource->behaviorResources.modes.GetCount() && !defaultMode; ++i)
    if (auto* mode = dynamic_cast<TCBehaviorMode*>(resource->behaviorResources.modes.GetItem(i));
        mode && mode->name == kDefaultModeName)
      defaultMode = mode;
  if (!defaultMode) return false;
  for (int32_t i = defaultMode->items.GetCount() - 1; i >= 0; --i)
    if (auto* item = dynamic_cast<TCBehaviorModeItem*>(defaultMode->items.GetItem(i));
        item && item->behaviorId == kDefaultBehaviorId)
      defaultMode->items.RemoveAt(i);
  TERef lostModeMade;
  CreateObjectByClassId(TCBehaviorMode::kClassId, lostModeMade);
  auto* lostMode = lostModeMade.As<TCBehaviorMode>();
  if (!lostMode) return false;
  lostMode->name = kLostModeName;
  resource->behaviorResources.modes.Add(lostMode);
  for (const auto& [held, id, name, mode] :
       {std::tuple<TERef*, int32_t, const char*, TCBehaviorMode*>{&follow, kFollowBehaviorId, "Follow", defaultMode},
        {&defend, kDefendBehaviorId, "Defend", defaultMode},
        {&sweep, kSweepBehaviorId, "Sweep", nullptr},
        {&search, kSearchBehaviorId, "Search", nullptr},
        {&drown, kDrownBehaviorId, "Drown", nullptr},
        {&lost, kLostBehaviorId, "Lost", lostMode}}) {
    auto* made = held->As<TCBehaviorResource>();
    if (!made) continue;
    made->id = id;
    made->name = name;
    resources.Add(made);
    if (!mode) continue;
    TERef item;
    CreateObjectByClassId(TCBehaviorModeItem::kClassId, item);
    if (!item.As<TCBehaviorModeItem>()) return false;
    item.As<TCBehaviorModeItem>()->behaviorId = id;
    mode->items.Add(item.Get());
  }
  return AddBareHandedStrike(resource) && AddMinionMoves(resource);
}

TERef NewGroupMinionKind(const char* name, int32_t type) {
  // The characters' pack's body, pose and modes; one appearance, "Level 1".
  TERef held = NewSampleKind(name, TMinionR::kClassId, 0.6f, {"Level 1"});
  auto* resource = held.As<TMinionR>();
  TCAppearance* look = resource ? resource->appearances.list.GetAppearance(0) : nullptr;
  if (!look || !AddGuardMode(resource) || !AddMinionBehaviors(resource, type)) return TERef();
  resource->minionColour = type;
  look->minionLevel = static_cast<uint8_t>(kGroupMinionLevel);
  return held;
}

TPlayerE* AddSamplePlayerGroup(TKZLayer* base, TCharacterE* avatar) {
  // The avatar joins first and leads (field 62).
  avatar->groupId = kPlayerGroupId;
  // The first player: its control takes the leader as its avatar.
  TERef made;
  // The player itself: its stored index 0 is the local client's, whose
  // commands and view it takes.
  made.Adopt(new TPlayerE);
  auto* group = made.As<TPlayerE>();
  group->id = kPlayerGroupId;
  group->resourceId = -1;  // a group is bound to no resource
  group->name = kPlayerGroupName;
  group->SetAlias(kPlayerGroupName);
  group->leaderId = avatar->id;
  // The group's side: the damage its minions deal comes from it, and the
  // hostility tests ask it.
  AddSampleSide(base, kPlayerSideId, kPlayerSideName);
  group->sideId = kPlayerSideId;
  base->entities.Add(group);
  return group;
}

int WriteSampleGroup(const char* mapPath) {
  // The map stores only objects of known classes; the player's classes come
  // with the game's tables, which the pack tool leaves alone.
  RegisterSampleSideAndGroupClasses();
  RegisterPlayerClasses();
  std::vector<int32_t> kindIds;
  if (int result = WritePack(&kindIds)) return result;
  return AddGroup(mapPath, kindIds);
}

}  // namespace sample
