#include "tools/SampleBigCreature.h"

#include <cstdio>
#include <string>

#include "game/Actions/Postures/GraspActions.h"
#include "game/Behaviors/Creatures/GraspBehavior.h"
#include "game/Behaviors/Creatures/SleepBehavior.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Resources/CharacterBehaviors.h"
#include "game/Characters/Resources/CharacterResource.h"
#include "game/Entity/Core/AttachTracker.h"
#include "game/Settings/Maps/Sides.h"
#include "kz/Core/KZResourcePack.h"
#include "kz/World/KZLayer.h"
#include "kz/World/KZMap.h"
#include "testsupport/SampleCharacters.h"
#include "tools/SampleCharacters.h"
#include "tools/SampleContent.h"
#include "tools/SampleCustomObjects.h"

namespace sample {
namespace samplebigcreature {

// The creature actions' classes, made by class id.
constexpr uint32_t kHibernateClass = 0x464474;
constexpr uint32_t kWakeUpClass = 0x464470;
constexpr uint32_t kDevourClass = 0x464472;
// The grasp's mouth: a point of the grasp type on the creature's head.
constexpr int32_t kMouthNode = 4;

int Fail(const std::string& message) {
  std::fprintf(stderr, "vtpack: sample big creature: %s\n", message.c_str());
  return 1;
}

std::string CharacterReference(const char* name) {
  return "[" + std::to_string(PackLibraryNameNumber(kBuiltInLibraryNumbers[0], kCharacterPackNumber)) + "]" + name;
}

bool AddCustom(TCharacterR* kind, uint32_t classId, int32_t id, const char* name) {
  TERef made;
  CreateObjectByClassId(classId, made);
  auto* action = made.As<TCCustomAR>();
  if (!action) return false;
  action->actionId = id;
  action->name = name;
  action->animation.GetAnimationResourceLink()->SetTargetByName(CharacterReference("GESTURE").c_str());
  kind->actionList.Add(action);
  return true;
}

bool AddToMode(TCharacterR* kind, TCBehaviorResource* resource, int32_t id, const char* name) {
  TEObject* mode = kind->behaviorResources.modes.GetItem(0);
  if (!mode || !mode->IsKindOf(TCBehaviorMode::kClassId)) return false;
  resource->id = id;
  resource->name = name;
  kind->behaviorResources.resources.Add(resource);
  TERef item;
  item.Adopt(new TCBehaviorModeItem);
  item.As<TCBehaviorModeItem>()->behaviorId = id;
  static_cast<TCBehaviorMode*>(mode)->items.Add(item.Get());
  return true;
}

// The creature: the sample's kind with a grasp on the gesture (its hand on
// the right arm), the devour, hibernate and wake-up actions, a grasp point at
// its head, and the grasp and sleep behaviours beside its default one.
TERef NewCreature() {
  TERef held = NewSampleKind("BIG_CREATURE", TCharacterR::kClassId, 1.0f, {});
  auto* kind = held.As<TCharacterR>();
  if (!kind) return TERef();
  kind->contactRadius = kBigCreatureContactRadius;
  // It knows everyone within its contact sphere, whichever way it faces.
  kind->perception.omniscientVolumeMode = 2;
  kind->liftable = 0;
  if (!AddCustom(kind, kDevourClass, kBigCreatureDevourActionId, "Devour") ||
      !AddCustom(kind, kHibernateClass, kBigCreatureHibernateActionId, "Hibernate") ||
      !AddCustom(kind, kWakeUpClass, kBigCreatureWakeUpActionId, "Wake Up"))
    return TERef();
  TERef graspHeld;
  graspHeld.Adopt(new TCGraspAR);
  auto* grasp = graspHeld.As<TCGraspAR>();
  grasp->actionId = kBigCreatureGraspActionId;
  grasp->name = "Grasp";
  grasp->farDistance = kBigCreatureGraspFar;
  grasp->graspRadius = kBigCreatureGraspRadius;
  // Its reach goes below its feet: the ground falls away to its side.
  grasp->lowHeight = kBigCreatureGraspLow;
  grasp->graspBone.SetBoneName("R_Arm");
  // The hand closes while the grasp point is open, so that the seized one is
  // held before it closes.
  grasp->triggerMoment = 0.3f;
  for (int32_t which = 0; which < TCGraspAR::kReachCount; ++which)
    grasp->Reach(which)->SetTargetByName(CharacterReference("GESTURE").c_str());
  kind->actionList.Add(grasp);
  if (!AddDefaultSet(kind, {kBigCreatureGraspActionId, kBigCreatureDevourActionId, kBigCreatureHibernateActionId,
                            kBigCreatureWakeUpActionId}))
    return TERef();
  auto* point = new TAttachPoint;
  point->nodeIndex = kMouthNode;
  point->type = TGraspB::kGraspAttachPointType;
  kind->attachTracker.points.Add(point);
  point->Release();
  auto* prop = new TATRAttachPointProp;
  prop->type = TGraspB::kGraspAttachPointType;
  kind->attachTracker.props.Add(prop);
  prop->Release();
  TERef graspBehavior, sleepBehavior;
  graspBehavior.Adopt(new TGraspBR);
  graspBehavior.As<TGraspBR>()->postSuccessSleep = kBigCreatureRestSeconds;
  sleepBehavior.Adopt(new TSleepBR);
  if (!AddToMode(kind, graspBehavior.As<TGraspBR>(), kBigCreatureGraspBehaviorId, "Grasp") ||
      !AddToMode(kind, sleepBehavior.As<TSleepBR>(), kBigCreatureSleepBehaviorId, "Sleep"))
    return TERef();
  return held;
}

TERef NewVillager() { return NewSampleKind("BIG_CREATURE_VILLAGER", TCharacterR::kClassId, 1.0f, {}); }

int WritePack(int32_t ids[2]) {
  TKZResourcePack pack;
  pack.AssignPackNumber(kBigCreaturePackNumber);
  pack.SetPackName("SampleBigCreature");
  pack.SetNextResourceNumber(kMinNextResourceNumber);
  pack.SetFilePath((std::string("C:\\") + kBigCreaturePackPath).c_str());
  struct Made {
    TERef held;
    const char* name;
    int32_t* id;
  } kinds[] = {{NewCreature(), "BIG_CREATURE", &ids[0]}, {NewVillager(), "BIG_CREATURE_VILLAGER", &ids[1]}};
  for (Made& kind : kinds) {
    if (!kind.held) return Fail(std::string("cannot make ") + kind.name);
    *kind.id = AddToPackLibrary(pack, kind.held, kind.name);
    if (*kind.id < 0) return Fail(std::string("cannot add ") + kind.name);
  }
  if (Failed(SavePackFile(&pack))) return Fail(std::string("cannot write ") + kBigCreaturePackPath);
  return 0;
}

void AddSideAndGroup(TKZLayer* base, int32_t sideId, const char* sideName, int32_t groupId, const char* groupName) {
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
  base->entities.Add(group);
}

int Place(const char* mapPath, const int32_t ids[2]) {
  TERef held;
  TKZLayer* base = ReadMapWithBase(mapPath, held);
  if (!base) return Fail(std::string("cannot read the map and its base layer ") + mapPath);
  auto* map = held.As<TKZMap>();
  AddSideAndGroup(base, kBigCreatureSideId, kBigCreatureSideName, kBigCreatureGroupId, kBigCreatureGroupName);
  AddSideAndGroup(base, kBigCreatureVictimSideId, kBigCreatureVictimSideName, kBigCreatureVictimGroupId,
                  kBigCreatureVictimGroupName);
  const struct {
    int32_t id, kind, group;
    const float* at;
  } placed[kBigCreatureCharacterCount] = {
      {kBigCreatureId, ids[0], kBigCreatureGroupId, kBigCreaturePosition},
      {kBigCreatureVictimIds[0], ids[1], kBigCreatureVictimGroupId, kBigCreatureVictimPositions[0]},
      {kBigCreatureVictimIds[1], ids[1], kBigCreatureVictimGroupId, kBigCreatureVictimPositions[1]}};
  for (const auto& one : placed) {
    TERef made;
    made.Adopt(new TCharacterE);
    auto* character = made.As<TCharacterE>();
    character->id = one.id;
    character->resourceId = one.kind;
    character->groupId = one.group;
    StandOnGround(*map, character, one.at[0], one.at[1], 0.0f);
    base->entities.Add(character);
  }
  if (!SaveMapWithPack(map, mapPath, kBigCreaturePackNumber, "SampleBigCreature", kBigCreaturePackFile))
    return Fail(std::string("cannot write the map ") + mapPath);
  return 0;
}

}  // namespace samplebigcreature

int WriteSampleBigCreature(const char* mapPath) {
  uint32_t base = 0;
  if (Failed(GetBaseClassId(TSideE::kClassId, &base))) RegisterSideClasses();
  if (Failed(GetBaseClassId(TGroupE::kClassId, &base))) RegisterObjectClass<TGroupE>();
  int32_t ids[2] = {-1, -1};
  if (int result = samplebigcreature::WritePack(ids)) return result;
  return samplebigcreature::Place(mapPath, ids);
}

}  // namespace sample
