/*
 * Builds two character kinds and three items, writes them as one pack and places one entity of
 * each in the map's base layer. The resource ids pass from WritePack to Place in an array whose
 * slots are matched by position alone. The kinds are put together from actions, behaviours and a
 * default set that refer to one another by number, so an action or behaviour id has to agree
 * wherever it is used.
 */
#include "tools/SampleFlight.h"

#include <cstdio>
#include <string>
#include <vector>

#include "game/Actions/Items/EquipActions.h"
#include "game/Behaviors/Reactions/FleeBehaviors.h"
#include "game/Behaviors/Reactions/UseItemBehaviors.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Resources/CharacterResource.h"
#include "game/Entity/Values/EffectResources.h"
#include "game/Items/Explosives.h"
#include "game/Items/ItemClasses.h"
#include "game/Items/Usables.h"
#include "kz/Core/KZResourcePack.h"
#include "kz/Core/KZResourcePackItem.h"
#include "kz/World/KZLayer.h"
#include "kz/World/KZMap.h"
#include "testsupport/SampleCharacters.h"
#include "testsupport/SampleFlight.h"
#include "testsupport/SampleHazards.h"
#include "tools/SampleCharacters.h"
#include "tools/SampleContent.h"
#include "tools/SampleKinds.h"
#include "tools/SampleCustomObjects.h"

namespace sample {
namespace {

// These share one action list with kWalkActionId and kEatActionId, so all four have to differ.
constexpr int32_t kPickupActionId = 6;
constexpr int32_t kDrinkActionId = 7;
// Behaviour ids need to be unique only within one kind: drinking and avoiding are both 1, but the
// first belongs to the drunkard and the second to the avoider.
constexpr int32_t kDrinkBehaviorId = 1;
constexpr int32_t kPeeBehaviorId = 3;
constexpr int32_t kEatBehaviorId = 2;
constexpr int32_t kAvoidBehaviorId = 1;
// The drunkard, its beer, the avoider, its bomb and the drunkard's food.
constexpr int32_t kPlaced = 5;

int Fail(const std::string& message) { return SampleKindsFail("flight", message); }

// For actions that reach their animation through GetAnimationResourceLink; T has to offer that.
// All of them play the same gesture. The kind's list holds the action, so the returned pointer
// outlives `made`.
template <class T>
T* AddAction(TCharacterR* kind, int32_t id, const char* name) {
  TERef made;
  made.Adopt(new T);
  auto* action = made.As<T>();
  action->actionId = id;
  action->name = name;
  action->animation.GetAnimationResourceLink()->SetTargetByName(SampleCharacterLink("GESTURE").c_str());
  kind->actionList.Add(action);
  return action;
}

// Separate from AddAction because a move action's animation is a direct link and it needs a mode
// and a weapon mask, here with all bits set. It returns true in every case, so that callers can
// chain it into their checks.
bool AddWalk(TCharacterR* kind) {
  TERef made;
  made.Adopt(new TCMoveAR);
  auto* walk = made.As<TCMoveAR>();
  walk->actionId = kWalkActionId;
  walk->name = "Walk";
  walk->mode = 1;
  walk->weaponMask = 0xffffffffu;
  walk->animation.SetTargetByName(SampleCharacterLink("IDLE").c_str());
  kind->actionList.Add(walk);
  return true;
}

// The kind's behaviours replaced by these, all in "DEFAULT".
bool SetBehaviors(TCharacterR* kind, std::initializer_list<TCBehaviorResource*> resources) {
  // Both lists are emptied first, so behaviours and modes the kind came with do not remain beside
  // the new ones.
  kind->behaviorResources.resources.SetCount(0);
  kind->behaviorResources.modes.SetCount(0);
  TERef mode;
  mode.Adopt(new TCBehaviorMode);
  mode.As<TCBehaviorMode>()->name = kDefaultModeName;
  mode.As<TCBehaviorMode>()->isDefault = 1;
  for (TCBehaviorResource* resource : resources) {
    // A null entry leaves the kind with its old modes gone and no new one, so after false the kind
    // must be dropped, as both callers do.
    if (!resource) return false;
    kind->behaviorResources.resources.Add(resource);
    TERef item;
    item.Adopt(new TCBehaviorModeItem);
    // The mode names its behaviours by id, not by pointer; two behaviours with one id could not be
    // told apart here.
    item.As<TCBehaviorModeItem>()->behaviorId = resource->id;
    mode.As<TCBehaviorMode>()->items.Add(item.Get());
  }
  kind->behaviorResources.modes.Add(mode.Get());
  return true;
}

// `held` is the caller's and keeps the behaviour alive until SetBehaviors puts it in the kind, so
// it must not go out of scope or be reused before then.
template <class T>
T* NewBehavior(TERef& held, int32_t id, const char* name) {
  held.Adopt(new T);
  auto* resource = held.As<T>();
  resource->id = id;
  resource->name = name;
  return resource;
}

// An empty reference means that some part could not be made; a half-built kind is never returned.
TERef NewDrunkard() {
  TERef held = NewSampleKind("DRUNKARD", TCharacterR::kClassId, 1.0f, {});
  auto* kind = held.As<TCharacterR>();
  if (!kind || !AddWalk(kind)) return TERef();
  // It sees things beside characters: its beer.
  kind->perception.detectCharactersOnly = 0;
  AddAction<TCPickupAR>(kind, kPickupActionId, "Pickup");
  AddAction<TCDrinkAR>(kind, kDrinkActionId, "Drink");
  AddAction<TCEatAR>(kind, kEatActionId, "Eat");
  TERef drinkHeld, peeHeld, eatHeld;
  auto* drink = NewBehavior<TDrinkBeerBR>(drinkHeld, kDrinkBehaviorId, "Drink Beer");
  // The drink action is named here by id and is not in the default set below, which holds walking,
  // picking up and eating. Changing kDrinkActionId is fine as long as the action and this link
  // both use it.
  drink->actions.actionLink.actionId = kDrinkActionId;
  auto* eat = NewBehavior<TEatFoodBR>(eatHeld, kEatBehaviorId, "Eat Food");
  auto* pee = NewBehavior<TPeeBR>(peeHeld, kPeeBehaviorId, "Pee");
  pee->peeDelay = kPeeDelay;
  pee->peeDelaySpread = kPeeDelaySpread;
  pee->walkDistance = kPeeWalkCells;
  pee->walkDistanceSpread = 0.0f;
  if (!SetBehaviors(kind, {drink, eat, pee}) || !AddDefaultSet(kind, {kWalkActionId, kPickupActionId, kEatActionId}))
    return TERef();
  return held;
}

// Shaped like the drunkard but with a single behaviour, and walking as the only action in its
// default set.
TERef NewAvoider() {
  TERef held = NewSampleKind("BOMB_AVOIDER", TCharacterR::kClassId, 1.0f, {});
  auto* kind = held.As<TCharacterR>();
  if (!kind || !AddWalk(kind)) return TERef();
  // It sees things beside characters: the bomb.
  kind->perception.detectCharactersOnly = 0;
  TERef avoidHeld;
  auto* avoid = NewBehavior<TAvoidBombBR>(avoidHeld, kAvoidBehaviorId, "Avoid Bomb");
  avoid->avoidRange = kAvoidRange;
  avoid->walkDistance = 8.0f;
  avoid->walkDistanceSpread = 1.0f;
  if (!SetBehaviors(kind, {avoid}) || !AddDefaultSet(kind, {kWalkActionId})) return TERef();
  return held;
}

TERef NewBeer() {
  TERef held;
  held.Adopt(new TBeerIR);
  auto* beer = held.As<TBeerIR>();
  beer->modelLink.SetTargetByName(SampleCharacterLink("CRATE_MODEL").c_str());
  TERef drunk;
  // The effect is what makes the beer intoxicating, for kDrunkSeconds. The beer's list holds it
  // after `drunk` goes.
  drunk.Adopt(new TCDrunkEffectR);
  drunk.As<TCDrunkEffectR>()->duration = kDrunkSeconds;
  beer->effects.Add(drunk.Get());
  return held;
}

TERef NewFood() {
  TERef held;
  held.Adopt(new TFoodIR);
  held.As<TFoodIR>()->modelLink.SetTargetByName(SampleCharacterLink("CRATE_MODEL").c_str());
  return held;
}

// Goes off kBombFuseSeconds after it is activated and takes no part in chains. The embers belong
// to the hazard pack, and the bomb carries only their name.
TERef NewBomb() {
  TERef held;
  held.Adopt(new TExplosiveIR);
  auto* bomb = held.As<TExplosiveIR>();
  bomb->modelLink.SetTargetByName(SampleCharacterLink("CRATE_MODEL").c_str());
  bomb->triggerType = kTriggerActivation;
  bomb->fuseTime = kBombFuseSeconds;
  bomb->damageRadius = kBombDamageRadius;
  bomb->canChain = 0;
  // Where it went off, embers glow for a while.
  bomb->damageDealer.SetTargetByName(PackResourceName(kHazardPackNumber, kEmbersName).c_str());
  bomb->damageDealerTtl = kEmbersSeconds;
  return held;
}

// Each entry ties a resource to the slot that receives its id: 0 drunkard, 1 beer, 2 avoider, 3
// bomb, 4 food. Place reads the slots in that same order.
int WritePack(int32_t ids[kPlaced]) {
  std::vector<SampleKindEntry> made = {{NewDrunkard(), "DRUNKARD", &ids[0]}, {NewBeer(), "BEER", &ids[1]},
                                       {NewAvoider(), "BOMB_AVOIDER", &ids[2]}, {NewBomb(), "BOMB", &ids[3]},
                                       {NewFood(), "FOOD", &ids[4]}};
  return WriteSampleKindPack("flight", kFlightPackNumber, "SampleFlight", kFlightPackPath, made);
}

int Place(const char* mapPath, const int32_t ids[kPlaced]) {
  TERef held;
  TKZLayer* base = ReadMapWithBase(mapPath, held);
  if (!base) return Fail(std::string("cannot read the map and its base layer ") + mapPath);
  auto* map = held.As<TKZMap>();
  // Each faces the other thing of its pair (the kinds look along -z: a
  // quarter turn faces -x).
  const struct {
    int32_t id;
    TKZLocalEntity* entity;
    const float* at;
    float facing;
  } placed[] = {{kDrunkardId, new TCharacterE, kDrunkardPosition, -1.5707964f},
                {kBeerId, new TBeerIE, kBeerPosition, 0.0f},
                {kAvoiderId, new TCharacterE, kAvoiderPosition, 1.5707964f},
                {kBombId, new TExplosiveIE, kBombPosition, 0.0f},
                {kFoodId, new TFoodIE, kFoodPosition, 0.0f}};
  for (int32_t i = 0; i < kPlaced; ++i) {
    TERef made;
    // Takes over the entity made with a bare `new` in the table; once added, the layer's list
    // keeps it when `made` goes.
    made.Adopt(placed[i].entity);
    placed[i].entity->id = placed[i].id;
    placed[i].entity->resourceId = ids[i];
    // Positions hold two numbers, the place on the ground plane; the height comes from the map's
    // ground.
    StandOnGround(*map, placed[i].entity, placed[i].at[0], placed[i].at[1], placed[i].facing);
    base->entities.Add(placed[i].entity);
  }
  if (!SaveMapWithPack(map, mapPath, kFlightPackNumber, "SampleFlight", kFlightPackFile))
    return Fail(std::string("cannot write the map ") + mapPath);
  return 0;
}

}  // namespace

int WriteSampleFlight(const char* mapPath) {
  // The pack's items and the map's item entities are stored by class.
  uint32_t base = 0;
  // One class is asked for the whole item table, so the table is registered only when the beer is
  // unknown. This has to come before WritePack, which already stores items.
  if (Failed(GetBaseClassId(TBeerIR::kClassId, &base))) RegisterItemClassTable();
  int32_t ids[kPlaced] = {-1, -1, -1, -1, -1};
  if (int result = WritePack(ids)) return result;
  return Place(mapPath, ids);
}

}  // namespace sample
