#include "tools/SampleBigCreature.h"

#include <cstdio>
#include <string>
#include <vector>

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
#include "tools/SampleKinds.h"

namespace sample {
namespace samplebigcreature {

// The creature actions' classes, made by class id.
constexpr uint32_t kHibernateClass = 0x464474;
constexpr uint32_t kWakeUpClass = 0x464470;
constexpr uint32_t kDevourClass = 0x464472;
// The grasp's mouth: a point of the grasp type on the creature's head.
constexpr int32_t kMouthNode = 4;
constexpr const char* kWho = "big creature";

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
  if (!AddGestureCustomAction(kind, kDevourClass, kBigCreatureDevourActionId, "Devour") ||
      !AddGestureCustomAction(kind, kHibernateClass, kBigCreatureHibernateActionId, "Hibernate") ||
      !AddGestureCustomAction(kind, kWakeUpClass, kBigCreatureWakeUpActionId, "Wake Up"))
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
    grasp->Reach(which)->SetTargetByName(SampleCharacterLink("GESTURE").c_str());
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
  if (!AddToDefaultBehaviorMode(kind, graspBehavior.As<TGraspBR>(), kBigCreatureGraspBehaviorId, "Grasp") ||
      !AddToDefaultBehaviorMode(kind, sleepBehavior.As<TSleepBR>(), kBigCreatureSleepBehaviorId, "Sleep"))
    return TERef();
  return held;
}

TERef NewVillager() { return NewSampleKind("BIG_CREATURE_VILLAGER", TCharacterR::kClassId, 1.0f, {}); }

int WritePack(int32_t ids[2]) {
  std::vector<SampleKindEntry> kinds = {{NewCreature(), "BIG_CREATURE", &ids[0]},
                                        {NewVillager(), "BIG_CREATURE_VILLAGER", &ids[1]}};
  return WriteSampleKindPack(kWho, kBigCreaturePackNumber, "SampleBigCreature", kBigCreaturePackPath, kinds);
}

int Place(const char* mapPath, const int32_t ids[2]) {
  TERef held;
  TKZLayer* base = ReadMapWithBase(mapPath, held);
  if (!base) return SampleKindsFail(kWho, std::string("cannot read the map and its base layer ") + mapPath);
  auto* map = held.As<TKZMap>();
  AddSampleSideAndGroup(base, kBigCreatureSideId, kBigCreatureSideName, kBigCreatureGroupId, kBigCreatureGroupName);
  AddSampleSideAndGroup(base, kBigCreatureVictimSideId, kBigCreatureVictimSideName, kBigCreatureVictimGroupId,
                        kBigCreatureVictimGroupName);
  PlaceSampleCharacters(*map, base,
                        {{kBigCreatureId, ids[0], kBigCreatureGroupId, kBigCreaturePosition},
                         {kBigCreatureVictimIds[0], ids[1], kBigCreatureVictimGroupId, kBigCreatureVictimPositions[0]},
                         {kBigCreatureVictimIds[1], ids[1], kBigCreatureVictimGroupId, kBigCreatureVictimPositions[1]}});
  if (!SaveMapWithPack(map, mapPath, kBigCreaturePackNumber, "SampleBigCreature", kBigCreaturePackFile))
    return SampleKindsFail(kWho, std::string("cannot write the map ") + mapPath);
  return 0;
}

}  // namespace samplebigcreature

int WriteSampleBigCreature(const char* mapPath) {
  RegisterSampleSideAndGroupClasses();
  int32_t ids[2] = {-1, -1};
  if (int result = samplebigcreature::WritePack(ids)) return result;
  return samplebigcreature::Place(mapPath, ids);
}

}  // namespace sample
