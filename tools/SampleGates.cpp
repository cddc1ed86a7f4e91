#include "tools/SampleGates.h"

#include <cstdio>
#include <string>
#include <tuple>
#include <vector>

#include "game/Actions/Postures/SubduedActions.h"
#include "game/Behaviors/Tasks/TeleportToTowerBehavior.h"
#include "game/Characters/Combat/StumbleBehaviors.h"
#include "game/Characters/Minions/Minion.h"
#include "game/Characters/Minions/MinionResources.h"
#include "game/Characters/Resources/Appearance.h"
#include "game/Machines/MinionGate.h"
#include "kz/Core/KZResourcePack.h"
#include "kz/World/KZLayer.h"
#include "kz/World/KZMap.h"
#include "testsupport/SampleCharacters.h"
#include "tools/SampleCharacters.h"
#include "tools/SampleCustomObjects.h"

namespace sample {
namespace {

int Fail(const std::string& message) {
  std::fprintf(stderr, "vtpack: sample gates: %s\n", message.c_str());
  return 1;
}

constexpr const char* kStrayKindName = "STRAY_MINION";
constexpr const char* kGateName = "MINION_GATE";

// The four stumble actions in a set of their own and the stumble-back
// behaviour drawing from it.
bool AddStumbles(TCharacterR* kind) {
  std::vector<int32_t> ids;
  for (int32_t direction = 0; direction < 4; ++direction) {
    TERef made;
    made.Adopt(new TCStumbleBackCR);
    auto* action = made.As<TCStumbleBackCR>();
    action->actionId = kFirstStumbleActionId + direction;
    action->name = ("Stumble " + std::to_string(direction)).c_str();
    action->direction = direction;
    action->animation.GetAnimationResourceLink()->SetTargetByName(
        PackResourceName(kCharacterPackNumber, "GESTURE").c_str());
    kind->actionList.Add(action);
    ids.push_back(action->actionId);
  }
  const TCActionSet* stumbles = AddActionSet(kind, "STUMBLES", ids, false);
  TERef made;
  made.Adopt(new TStumbleBackBR);
  auto* stumble = made.As<TStumbleBackBR>();
  stumble->id = kStumbleBehaviorId;
  stumble->name = "Stumble Back";
  stumble->minDistance = kStumbleDistance[0];
  stumble->maxDistance = kStumbleDistance[1];
  stumble->useSidewaysActions = 1;
  stumble->actions.setLink.setId = stumbles->setId;
  kind->behaviorResources.resources.Add(stumble);
  return true;
}

// The stray's kind: a brown level-1 minion whose "DEFAULT" mode also holds
// the return to the tower.
TERef NewStrayKind() {
  TERef held = NewSampleKind(kStrayKindName, TMinionR::kClassId, 0.6f, {"Level 1"});
  auto* kind = held.As<TMinionR>();
  TCAppearance* look = kind ? kind->appearances.list.GetAppearance(0) : nullptr;
  if (!look) return TERef();
  kind->minionColour = kBrownMinionType;
  look->minionLevel = 1;
  // It perceives objects too, and knows what stands within 5 m of it (the
  // gate among them) without looking.
  kind->perception.detectCharactersOnly = 0;
  kind->perception.omniscientVolumeMode = 1;
  kind->perception.omniscientCentre = {0.0f, 1.0f, 0.0f};
  kind->perception.omniscientRadius = 5.0f;
  TERef made, item;
  made.Adopt(new TTeleportToTowerBR);
  auto* back = made.As<TTeleportToTowerBR>();
  back->id = kReturnToTowerBehaviorId;
  back->name = "Return to Tower";
  kind->behaviorResources.resources.Add(back);
  TCBehaviorMode* defaults = nullptr;
  for (int32_t i = 0; i < kind->behaviorResources.modes.GetCount(); ++i) {
    auto* mode = dynamic_cast<TCBehaviorMode*>(kind->behaviorResources.modes.GetItem(i));
    if (mode && mode->name == kDefaultModeName) defaults = mode;
  }
  CreateObjectByClassId(TCBehaviorModeItem::kClassId, item);
  if (!defaults || !item.As<TCBehaviorModeItem>()) return TERef();
  item.As<TCBehaviorModeItem>()->behaviorId = kReturnToTowerBehaviorId;
  defaults->items.Add(item.Get());
  if (!AddStumbles(kind)) return TERef();
  return held;
}

// The gate's resource: a custom object's (the gate resource's own fields
// come with the gates), the crate's box standing in for its model.
TERef NewGateResource() {
  TERef held;
  held.Adopt(new TCustomOR);
  auto* gate = held.As<TCustomOR>();
  gate->modelLink.SetTargetByName(PackResourceName(kCharacterPackNumber, "CRATE_MODEL").c_str());
  gate->GetOcclusionFading().enabled = 1;
  gate->dataVersion = TCustomOR::kDataVersion;
  return held;
}

int WritePack(int32_t* strayKindId, int32_t* gateId) {
  TKZResourcePack pack;
  pack.AssignPackNumber(kGatePackNumber);
  pack.SetPackName("SampleGates");
  pack.SetNextResourceNumber(kMinNextResourceNumber);
  pack.SetFilePath((std::string("C:\\") + kGatePackPath).c_str());
  TERef stray = NewStrayKind(), gate = NewGateResource();
  *strayKindId = AddToPackLibrary(pack, stray, kStrayKindName);
  *gateId = AddToPackLibrary(pack, gate, kGateName);
  if (*strayKindId < 0 || *gateId < 0) return Fail("cannot make the stray's kind and the gate");
  if (Failed(SavePackFile(&pack))) return Fail(std::string("cannot write ") + kGatePackPath);
  return 0;
}

int AddStrayAndGate(const char* mapPath, int32_t strayKindId, int32_t gateId) {
  TERef held;
  TKZLayer* base = ReadMapWithBase(mapPath, held);
  if (!base) return Fail(std::string("cannot read the map and its base layer ") + mapPath);
  auto* map = held.As<TKZMap>();
  TERef groupHeld, gateHeld;
  // Its group, led from afar; a group is bound to no resource.
  groupHeld.Adopt(new TGroupE);
  auto* group = groupHeld.As<TGroupE>();
  group->id = kStrayGroupId;
  group->resourceId = -1;
  group->name = kStrayGroupName;
  group->SetAlias(kStrayGroupName);
  group->leaderId = kStrayLeaderId;
  base->entities.Add(group);
  // The leader joins first; the stray faces the gate (+x).
  for (const auto& [id, at, facing] : {std::tuple<int32_t, const float*, float>{kStrayLeaderId, kStrayLeaderPosition, 0.0f},
                                       {kStrayMinionId, kStrayMinionPosition, 1.5707964f}}) {
    TERef minionHeld;
    minionHeld.Adopt(new TMinionE);
    auto* minion = minionHeld.As<TMinionE>();
    minion->id = id;
    minion->resourceId = strayKindId;
    minion->appearanceId = 1;
    minion->groupId = kStrayGroupId;
    StandOnGround(*map, minion, at[0], at[1], facing);
    base->entities.Add(minion);
  }
  gateHeld.Adopt(new TMinionGateOE);
  auto* gate = gateHeld.As<TMinionGateOE>();
  gate->id = kMinionGateId;
  gate->resourceId = gateId;
  StandOnGround(*map, gate, kMinionGatePosition[0], kMinionGatePosition[1], 0.0f);
  gate->enabled = 1;
  base->entities.Add(gate);
  if (!SaveMapWithPack(map, mapPath, kGatePackNumber, "SampleGates", kGatePackFile))
    return Fail(std::string("cannot write the map ") + mapPath);
  return 0;
}

}  // namespace

int WriteSampleGates(const char* mapPath) {
  // The map stores only objects of known classes; the gate object comes
  // with the game's object table, which the pack tool leaves alone.
  uint32_t base = 0;
  if (Failed(GetBaseClassId(TMinionGateOE::kClassId, &base))) RegisterObjectClass<TMinionGateOE>();
  if (Failed(GetBaseClassId(TGroupE::kClassId, &base))) RegisterObjectClass<TGroupE>();
  int32_t strayKindId = -1, gateId = -1;
  if (int result = WritePack(&strayKindId, &gateId)) return result;
  return AddStrayAndGate(mapPath, strayKindId, gateId);
}

}  // namespace sample
