#include "tools/SampleBigCreature.h"

#include <cstdio>
#include <string>
#include <vector>

#include "game/Actions/Postures/GraspActions.h"
#include "game/Actions/Postures/PostureActions.h"
#include "game/Behaviors/Creatures/BigCreatureSkillBehaviors.h"
#include "game/Behaviors/Creatures/GraspBehavior.h"
#include "game/Behaviors/Creatures/SleepBehavior.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Resources/CharacterBehaviors.h"
#include "game/Characters/Resources/CharacterResource.h"
#include "game/Characters/Skills/SkillFamilies.h"
#include "game/Entity/Core/AttachTracker.h"
#include "game/Settings/Maps/Sides.h"
#include "game/Skills/SkillResources.h"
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

// A skill of the brute: the gesture as its animation, triggered halfway, no
// mana.
template <class Kind>
Kind* AddSkill(TCharacterR* kind, int32_t id, const char* name) {
  TERef held;
  held.Adopt(new Kind);
  auto* skill = held.As<Kind>();
  skill->skillId = id;
  skill->name = name;
  skill->mana = 0;
  skill->animation.GetAnimationResourceLink()->SetTargetByName(SampleCharacterLink("GESTURE").c_str());
  skill->triggerMoment = 0.5f;
  skill->interruptMoment = 0.5f;
  kind->skillList.Add(skill);
  return skill;
}

// The brute: the sample's kind with the shockwave, consume and shake skills
// and their behaviours beside its default one, and a mouth point at its
// head.
TERef NewBrute() {
  TERef held = NewSampleKind("BIG_CREATURE_BRUTE", TCharacterR::kClassId, 1.0f, {});
  auto* kind = held.As<TCharacterR>();
  if (!kind) return TERef();
  kind->contactRadius = kBigCreatureContactRadius;
  kind->perception.omniscientVolumeMode = 2;
  kind->liftable = 0;
  kind->strikeRange = kBruteStrikeRange;
  auto* shockwave = AddSkill<TCShockwaveSR>(kind, kBruteShockwaveSkillId, "Shockwave");
  shockwave->damageRadius = kBruteShockwaveRadius;
  shockwave->hitFriendlies = false;
  // No harm: the blast only drives back, and everyone it drives back falls.
  shockwave->damage.tumbleChance = 1.0f;
  auto* consume = AddSkill<TCConsumeSR>(kind, kBruteConsumeSkillId, "Consume");
  consume->SetDuration(kBruteConsumeSeconds);
  // The bite sweeps the half circle before it, from the ground up, to its
  // strike range.
  consume->startAngle = -1.5707964f;
  consume->endAngle = 1.5707964f;
  consume->heightMin = -1.0f;
  consume->heightMax = 2.0f;
  consume->rangeMin = 0.0f;
  consume->rangeMax = kBruteStrikeRange;
  consume->damageStart = 0.0f;
  consume->damageEnd = 1.0f;
  AddSkill<TCShakeSR>(kind, kBruteShakeSkillId, "Shake");
  auto* point = new TAttachPoint;
  point->nodeIndex = kMouthNode;
  point->type = TCConsumeS::kMouthPointType;
  kind->attachTracker.points.Add(point);
  point->Release();
  auto* prop = new TATRAttachPointProp;
  prop->type = TCConsumeS::kMouthPointType;
  kind->attachTracker.props.Add(prop);
  prop->Release();
  TERef shockwaveBehavior, consumeBehavior, shakeBehavior;
  shockwaveBehavior.Adopt(new TShockwaveBR);
  consumeBehavior.Adopt(new TConsumeBR);
  shakeBehavior.Adopt(new TShakeBR);
  // One blast a run; the bite once the felled villagers stand again, the
  // shake after it: a bite begun while all lay felled would find nobody.
  shockwaveBehavior.As<TShockwaveBR>()->repeatDelay = kBruteShockwaveRestSeconds;
  consumeBehavior.As<TConsumeBR>()->activateDelay = kBruteConsumeDelaySeconds;
  shakeBehavior.As<TShakeBR>()->activateDelay = kBruteShakeDelaySeconds;
  if (!AddToDefaultBehaviorMode(kind, shockwaveBehavior.As<TShockwaveBR>(), kBruteShockwaveBehaviorId, "Shockwave") ||
      !AddToDefaultBehaviorMode(kind, consumeBehavior.As<TConsumeBR>(), kBruteConsumeBehaviorId, "Consume") ||
      !AddToDefaultBehaviorMode(kind, shakeBehavior.As<TShakeBR>(), kBruteShakeBehaviorId, "Shake"))
    return TERef();
  return held;
}

bool AddVillagerPosture(TCharacterR* kind, uint32_t classId, int32_t id, const char* name) {
  TERef made;
  CreateObjectByClassId(classId, made);
  auto* action = made.As<TCPostureAR>();
  if (!action) return false;
  action->actionId = id;
  action->name = name;
  for (TKZAnimationLink* link : {&action->forwardAnimation, &action->backwardAnimation, &action->kneltAnimation})
    link->GetAnimationResourceLink()->SetTargetByName(SampleCharacterLink("GESTURE").c_str());
  kind->actionList.Add(action);
  return true;
}

// The villager: the sample's kind; driven back, it falls and stands up
// (the gesture each).
TERef NewVillager() {
  TERef held = NewSampleKind("BIG_CREATURE_VILLAGER", TCharacterR::kClassId, 1.0f, {});
  auto* kind = held.As<TCharacterR>();
  if (!kind || !AddVillagerPosture(kind, TCFallAR::kClassId, kBigCreatureVillagerFallActionId, "Fall") ||
      !AddVillagerPosture(kind, TCStandUpAR::kClassId, kBigCreatureVillagerStandUpActionId, "Stand Up") ||
      !AddDefaultSet(kind, {kBigCreatureVillagerFallActionId, kBigCreatureVillagerStandUpActionId}))
    return TERef();
  return held;
}

int WritePack(int32_t ids[3]) {
  std::vector<SampleKindEntry> kinds = {{NewCreature(), "BIG_CREATURE", &ids[0]},
                                        {NewVillager(), "BIG_CREATURE_VILLAGER", &ids[1]},
                                        {NewBrute(), "BIG_CREATURE_BRUTE", &ids[2]}};
  return WriteSampleKindPack(kWho, kBigCreaturePackNumber, "SampleBigCreature", kBigCreaturePackPath, kinds);
}

int Place(const char* mapPath, const int32_t ids[3]) {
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
                         {kBigCreatureVictimIds[1], ids[1], kBigCreatureVictimGroupId, kBigCreatureVictimPositions[1]},
                         {kBruteId, ids[2], kBigCreatureGroupId, kBrutePosition},
                         {kBruteVictimIds[0], ids[1], kBigCreatureVictimGroupId, kBruteVictimPositions[0]},
                         {kBruteVictimIds[1], ids[1], kBigCreatureVictimGroupId, kBruteVictimPositions[1]},
                         {kBruteVictimIds[2], ids[1], kBigCreatureVictimGroupId, kBruteVictimPositions[2]}});
  if (!SaveMapWithPack(map, mapPath, kBigCreaturePackNumber, "SampleBigCreature", kBigCreaturePackFile))
    return SampleKindsFail(kWho, std::string("cannot write the map ") + mapPath);
  return 0;
}

}  // namespace samplebigcreature

int WriteSampleBigCreature(const char* mapPath) {
  RegisterSampleSideAndGroupClasses();
  int32_t ids[3] = {-1, -1, -1};
  if (int result = samplebigcreature::WritePack(ids)) return result;
  return samplebigcreature::Place(mapPath, ids);
}

}  // namespace sample
