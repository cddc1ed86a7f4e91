#include "tools/SampleSandworm.h"

#include <cstdio>
#include <string>
#include <vector>

#include "game/Actions/Postures/GraspActions.h"
#include "game/Actions/Strikes/StrikeActions.h"
#include "game/Behaviors/Creatures/PeeOnTargetBehaviors.h"
#include "game/Behaviors/Creatures/SandwormBehavior.h"
#include "game/Behaviors/Creatures/StealFromGroundBehavior.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Resources/CharacterActions.h"
#include "game/Characters/Resources/CharacterResource.h"
#include "game/Entity/Core/AttachTracker.h"
#include "game/Items/Item.h"
#include "kz/Core/KZResourcePack.h"
#include "kz/Core/KZResourcePackItem.h"
#include "kz/World/KZLayer.h"
#include "kz/World/KZMap.h"
#include "testsupport/SampleCharacters.h"
#include "testsupport/SampleSandworm.h"
#include "tools/SampleCharacters.h"
#include "tools/SampleContent.h"
#include "tools/SampleCustomObjects.h"
#include "tools/SampleKinds.h"

namespace sample {
namespace {

// The creature actions' classes, made by class id (their resources live
// with the action classes).
constexpr uint32_t kHibernateClass = 0x464474;
constexpr uint32_t kEruptClass = 0x46448b;
constexpr uint32_t kDevourClass = 0x464472;
constexpr int32_t kSandwormBehaviorId = 1;
// Underground it sees nothing: it feels every character within its contact
// radius (the omniscient sphere of that radius).
constexpr int32_t kSenseWholeContactSphere = 2;
constexpr int32_t kStealBehaviorId = 1;
// The kinds look along -z: a quarter turn the other way from -x faces +x,
// where the thief's loot lies.
constexpr float kFacingEast = 1.5707964f;
constexpr int32_t kPeeBehaviorId = 1;
// The sandworm, its prey, the thief, its loot, the walker and its victim.
constexpr int32_t kPlaced = 6;
// Its grasp closes around the head bone (the skeleton's matrix 4) and
// hangs what it seizes there, on an attach point of the grasp type that the
// devour swallows from.
constexpr const char* kGraspBoneName = "Head";
constexpr int32_t kHeadNode = 4;
constexpr int32_t kGraspPointType = 5;
// Its behaviours' footprint addition for enemies: below 0, none.
constexpr int32_t kPreyEnemyFootprintMod = -1;
constexpr const char* kSandwormWho = "sandworm";

TERef NewSandworm() {
  TERef held = NewSampleKind("SANDWORM", TCharacterR::kClassId, kSandwormScale, {});
  auto* kind = held.As<TCharacterR>();
  if (!kind) return TERef();
  kind->contactRadius = kSandwormContactRadius;
  kind->perception.omniscientVolumeMode = kSenseWholeContactSphere;
  if (!AddGestureCustomAction(kind, kHibernateClass, kSandwormHibernateActionId, "Hibernate") ||
      !AddGestureCustomAction(kind, kEruptClass, kSandwormEruptActionId, "Erupt") ||
      !AddGestureCustomAction(kind, kDevourClass, kSandwormDevourActionId, "Devour"))
    return TERef();
  TERef graspHeld;
  graspHeld.Adopt(new TCGraspAR);
  auto* grasp = graspHeld.As<TCGraspAR>();
  grasp->actionId = kSandwormGraspActionId;
  grasp->name = "Grasp";
  grasp->farDistance = kSandwormGraspFar;
  grasp->graspRadius = kSandwormGraspFar;
  grasp->graspBone.SetBoneName(kGraspBoneName);
  for (int32_t which = 0; which < TCGraspAR::kReachCount; ++which)
    grasp->Reach(which)->SetTargetByName(SampleCharacterLink("GESTURE").c_str());
  kind->actionList.Add(grasp);
  auto* point = new TAttachPoint;
  point->nodeIndex = kHeadNode;
  kind->attachTracker.points.Add(point);
  point->Release();
  auto* prop = new TATRAttachPointProp;
  prop->type = kGraspPointType;
  kind->attachTracker.props.Add(prop);
  prop->Release();
  // Its one behaviour, alone in "DEFAULT".
  TERef wormHeld;
  wormHeld.Adopt(new TSandwormBR);
  auto* worm = wormHeld.As<TSandwormBR>();
  worm->id = kSandwormBehaviorId;
  worm->name = "Sandworm";
  worm->tremorTime = kSandwormTremorSeconds;
  worm->idleTime = kSandwormIdleSeconds;
  worm->tremorRadius = kSandwormTremorRadius;
  SetSoleDefaultBehavior(kind, worm);
  if (!AddDefaultSet(kind, {kSandwormHibernateActionId, kSandwormEruptActionId, kSandwormGraspActionId,
                            kSandwormDevourActionId}))
    return TERef();
  return held;
}

// A villager that stands where it is placed (the kinds' default behaviour).
// Its footprint stands in no enemy's way, so a burrower can come up on its
// node.
TERef NewPrey() {
  TERef held = NewSampleKind("SANDWORM_PREY", TCharacterR::kClassId, 1.0f, {});
  auto* kind = held.As<TCharacterR>();
  if (!kind) return TERef();
  for (int32_t i = 0; i < kind->behaviorResources.resources.GetCount(); ++i)
    if (auto* behavior = dynamic_cast<TCBehaviorResource*>(kind->behaviorResources.resources.GetItem(i)))
      behavior->footprintModEnemy = kPreyEnemyFootprintMod;
  return held;
}

// A thief that sees things beside characters, walks to the nearest item
// lying on the ground and picks it up.
TERef NewThief() {
  TERef held = NewSampleKind("THIEF", TCharacterR::kClassId, 1.0f, {});
  auto* kind = held.As<TCharacterR>();
  if (!kind) return TERef();
  kind->contactRadius = kThiefContactRadius;
  kind->perception.detectCharactersOnly = 0;
  // It notices everything within its contact radius, whichever way it looks.
  kind->perception.omniscientVolumeMode = kSenseWholeContactSphere;
  TERef walkHeld;
  walkHeld.Adopt(new TCMoveAR);
  auto* walk = walkHeld.As<TCMoveAR>();
  walk->actionId = kWalkActionId;
  walk->name = "Walk";
  walk->mode = 1;
  walk->weaponMask = 0xffffffffu;
  walk->animation.SetTargetByName(SampleCharacterLink("IDLE").c_str());
  kind->actionList.Add(walk);
  TERef pickupHeld;
  pickupHeld.Adopt(new TCPickupAR);
  auto* pickup = pickupHeld.As<TCPickupAR>();
  pickup->actionId = kThiefPickupActionId;
  pickup->name = "Pickup";
  pickup->animation.GetAnimationResourceLink()->SetTargetByName(SampleCharacterLink("GESTURE").c_str());
  kind->actionList.Add(pickup);
  TERef stealHeld;
  stealHeld.Adopt(new TStealFromGroundBR);
  auto* steal = stealHeld.As<TStealFromGroundBR>();
  steal->id = kStealBehaviorId;
  steal->name = "Steal From Ground";
  SetSoleDefaultBehavior(kind, steal);
  if (!AddDefaultSet(kind, {kWalkActionId, kThiefPickupActionId})) return TERef();
  return held;
}

// What lies on the ground for the thief: a plain item (the crate model).
TERef NewLoot() {
  TERef held;
  held.Adopt(new TItemR);
  held.As<TItemR>()->modelLink.SetTargetByName(SampleCharacterLink("CRATE_MODEL").c_str());
  return held;
}

// A walker that pees on the living characters near it, whatever their side;
// its victims strike back.
TERef NewPeeWalker() {
  TERef held = NewSampleKind("PEE_WALKER", TCharacterR::kClassId, 1.0f, {});
  auto* kind = held.As<TCharacterR>();
  if (!kind) return TERef();
  // Its way to a target is a run (move mode 2).
  TERef runHeld;
  runHeld.Adopt(new TCMoveAR);
  auto* run = runHeld.As<TCMoveAR>();
  run->actionId = kPeeWalkerRunActionId;
  run->name = "Run";
  run->mode = 2;
  run->weaponMask = 0xffffffffu;
  run->animation.SetTargetByName(SampleCharacterLink("IDLE").c_str());
  kind->actionList.Add(run);
  TERef peeHeld;
  CreateObjectByClassId(TCAnimationAR::kClassId, peeHeld);
  auto* pee = peeHeld.As<TCAnimationAR>();
  if (!pee) return TERef();
  pee->actionId = kPeeOnTargetActionId;
  pee->name = "Pee";
  pee->animation.GetAnimationResourceLink()->SetTargetByName(SampleCharacterLink("GESTURE").c_str());
  // Played with any weapon, for any use; the gesture lasts a second.
  pee->weaponMask = 0xffffffffu;
  pee->usageType = 0xffffffffu;
  pee->animation.SetSpeed(1.0f / kPeeSeconds);
  kind->actionList.Add(pee);
  TERef behaviorHeld;
  behaviorHeld.Adopt(new TPeeOnTargetBR);
  auto* behavior = behaviorHeld.As<TPeeOnTargetBR>();
  behavior->id = kPeeBehaviorId;
  behavior->name = "Pee On Target";
  behavior->actions.actionLink.actionId = kPeeOnTargetActionId;
  behavior->repeatDelay = kPeeRepeatDelay;
  behavior->searchRadius = kPeeSearchRadius;
  TPeeOnTargetFilterR& filter = behavior->filter;
  filter.sideFriendly = filter.sideNeutral = filter.sideHostile = 1;
  filter.typeCharacter = 1;
  filter.stateAlive = 1;
  behavior->response.responseDelay = kPeeResponseDelay;
  behavior->response.strikeChance = 100.0f;
  SetSoleDefaultBehavior(kind, behavior);
  if (!AddDefaultSet(kind, {kPeeWalkerRunActionId, kPeeOnTargetActionId})) return TERef();
  return held;
}

// A villager that stands where it is placed and, peed on, strikes back
// bare-handed (the gesture's swing; no damage of its own).
TERef NewPeeVictim() {
  TERef held = NewSampleKind("PEE_VICTIM", TCharacterR::kClassId, 1.0f, {});
  auto* kind = held.As<TCharacterR>();
  if (!kind) return TERef();
  TERef strikeHeld;
  CreateObjectByClassId(TCStrikeAR::kClassId, strikeHeld);
  auto* strike = strikeHeld.As<TCStrikeActionR>();
  if (!strike) return TERef();
  strike->actionId = kPeeVictimStrikeActionId;
  strike->name = "Strike";
  strike->animation.GetAnimationResourceLink()->SetTargetByName(SampleCharacterLink("GESTURE").c_str());
  strike->optimizedEnabled = false;
  strike->optimizedComputed = true;
  strike->weapons = 1u;  // bare-handed (weapon kind 0)
  kind->actionList.Add(strike);
  return held;
}

int WritePack(int32_t ids[kPlaced]) {
  std::vector<SampleKindEntry> made = {{NewSandworm(), "SANDWORM", &ids[0]},
                                       {NewPrey(), "SANDWORM_PREY", &ids[1]},
                                       {NewThief(), "THIEF", &ids[2]},
                                       {NewLoot(), "THIEF_LOOT", &ids[3]},
                                       {NewPeeWalker(), "PEE_WALKER", &ids[4]},
                                       {NewPeeVictim(), "PEE_VICTIM", &ids[5]}};
  return WriteSampleKindPack(kSandwormWho, kSandwormPackNumber, "SampleSandworm", kSandwormPackPath, made);
}

int Place(const char* mapPath, const int32_t ids[kPlaced]) {
  TERef held;
  TKZLayer* base = ReadMapWithBase(mapPath, held);
  if (!base) return SampleKindsFail(kSandwormWho, std::string("cannot read the map and its base layer ") + mapPath);
  auto* map = held.As<TKZMap>();
  const struct {
    int32_t id;
    TKZLocalEntity* entity;
    const float* at;
    float facing;
  } placed[kPlaced] = {{kSandwormId, new TCharacterE, kSandwormPosition, 0.0f},
                       {kSandwormPreyId, new TCharacterE, kSandwormPreyPosition, 3.1415927f},
                       {kThiefId, new TCharacterE, kThiefPosition, kFacingEast},
                       {kThiefLootId, new TItemE, kThiefLootPosition, 0.0f},
                       {kPeeWalkerId, new TCharacterE, kPeeWalkerPosition, kFacingEast},
                       {kPeeVictimId, new TCharacterE, kPeeVictimPosition, -kFacingEast}};
  for (int32_t i = 0; i < kPlaced; ++i) {
    TERef made;
    made.Adopt(placed[i].entity);
    placed[i].entity->id = placed[i].id;
    placed[i].entity->resourceId = ids[i];
    StandOnGround(*map, placed[i].entity, placed[i].at[0], placed[i].at[1], placed[i].facing);
    base->entities.Add(placed[i].entity);
  }
  if (!SaveMapWithPack(map, mapPath, kSandwormPackNumber, "SampleSandworm", kSandwormPackFile))
    return SampleKindsFail(kSandwormWho, std::string("cannot write the map ") + mapPath);
  return 0;
}

}  // namespace

int WriteSampleSandworm(const char* mapPath) {
  int32_t ids[kPlaced] = {-1, -1, -1, -1, -1, -1};
  if (int result = WritePack(ids)) return result;
  return Place(mapPath, ids);
}

}  // namespace sample
