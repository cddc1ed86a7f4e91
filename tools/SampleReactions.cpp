/*
 * Makes a pack of character kinds and two objects that provoke reactions, then stands them in a
 * map. The character makers share one order: actions go into the kind's action list, SetBehaviors
 * replaces its behaviours, and AddDefaultSet lists action ids for the default set.
 * WriteSampleReactions registers classes still unknown, then WritePack builds and saves the pack
 * and hands back eight resource ids, which Place uses to tie the map's entities to their kinds.
 * The pack is saved before the map is read, so a map that can't be read still leaves the new pack
 * behind.
 */
#include "tools/SampleReactions.h"

#include <cstdio>
#include <string>
#include <vector>

#include "game/Actions/Postures/PostureActions.h"
#include "game/Actions/Movement/SlideActions.h"
#include "game/Actions/Postures/SubduedActions.h"
#include "game/Actions/Postures/ThrowActions.h"
#include "game/Actions/Charges/ChargeMoves.h"
#include "game/Behaviors/Charges/ChargeBehavior.h"
#include "game/Behaviors/Core/DefaultBehavior.h"
#include "game/Characters/Combat/StumbleBehaviors.h"
#include "game/Components/Stumble.h"
#include "game/Behaviors/Reactions/EnemySpottedBehavior.h"
#include "game/Behaviors/Reactions/SlideBehavior.h"
#include "game/Behaviors/Reactions/SubduedBehavior.h"
#include "game/Components/DamageDealers.h"
#include "game/Components/WalkPlanes.h"
#include "kz/Grid/KZWalkPlaneResource.h"
#include "game/Objects/CustomObject.h"
#include "game/Behaviors/Reactions/SmartAvoidBehavior.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Resources/CharacterActions.h"
#include "game/Characters/Resources/CharacterResource.h"
#include "kz/Core/KZResourcePack.h"
#include "kz/Core/KZResourcePackItem.h"
#include "kz/Grid/KZNodeManager.h"
#include "kz/World/KZLayer.h"
#include "kz/World/KZMap.h"
#include "testsupport/SampleCharacters.h"
#include "testsupport/SampleReactions.h"
#include "tools/SampleCharacters.h"
#include "tools/SampleContent.h"
#include "tools/SampleKinds.h"
#include "tools/SampleCustomObjects.h"

namespace sample {
namespace {

// Ids tie the parts of a kind together: modes name behaviours and sets name actions by these
// numbers, not by pointer. Behaviours and actions share one run of numbers without overlap; the
// stumble actions take 20 .. 23, so new ids should stay clear of those.
constexpr int32_t kAvoidBehaviorId = 1;
constexpr int32_t kStandBehaviorId = 2;
constexpr int32_t kSubduedBehaviorId = 3;
constexpr int32_t kEnemySpottedBehaviorId = 4;
constexpr int32_t kSubduedActionId = 5;
constexpr int32_t kStandUpActionId = 6;
constexpr int32_t kSlideBehaviorId = 7;
constexpr int32_t kPlummetActionId = 8;
constexpr int32_t kSlideActionId = 9;
constexpr int32_t kChargeBehaviorId = 10;
constexpr int32_t kChargeActionId = 11;
constexpr int32_t kStumbleBehaviorId = 12;
constexpr int32_t kFirstStumbleActionId = 20;  // 20 .. 23, one a direction

int Fail(const std::string& message) { return SampleKindsFail("reactions", message); }

// Always returns true, so that the makers can chain it with steps that can fail. The caller must
// still put kWalkActionId in an action set.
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
  // Empties both lists, whatever they held, so a behaviour meant to stay outside the modes has to
  // be added after this call. NewCaptive and NewMark do so.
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
    // Copies the id, so each resource needs its id before it is passed in. The captive's subdued
    // and default behaviours give resources and mode items both in the order 3, 2.
    item.As<TCBehaviorModeItem>()->behaviorId = resource->id;
    mode.As<TCBehaviorMode>()->items.Add(item.Get());
  }
  kind->behaviorResources.modes.Add(mode.Get());
  return true;
}

// The captive's poses: every subdued stage and the stand-up play the
// sample's gesture.
bool AddCaptivePoses(TCharacterR* kind) {
  TERef made;
  made.Adopt(new TCSubduedAR);
  auto* subdued = made.As<TCSubduedAR>();
  subdued->actionId = kSubduedActionId;
  subdued->name = "Subdued";
  for (TKZAnimationLink& stage : subdued->animations)
    stage.GetAnimationResourceLink()->SetTargetByName(SampleCharacterLink("GESTURE").c_str());
  kind->actionList.Add(subdued);
  TERef standHeld;
  // Made by class id and handled as TCPostureAR, whose fields are filled below. Unlike the `new`
  // above this can come back empty, hence the test and the false that makes NewCaptive give up.
  CreateObjectByClassId(TCStandUpAR::kClassId, standHeld);
  auto* stand = standHeld.As<TCPostureAR>();
  if (!stand) return false;
  stand->actionId = kStandUpActionId;
  stand->name = "Stand Up";
  for (TKZAnimationLink* link : {&stand->forwardAnimation, &stand->backwardAnimation, &stand->kneltAnimation})
    link->GetAnimationResourceLink()->SetTargetByName(SampleCharacterLink("GESTURE").c_str());
  kind->actionList.Add(stand);
  return true;
}

TERef NewCaptive() {
  TERef held = NewSampleKind("CAPTIVE", TCharacterR::kClassId, 1.0f, {});
  auto* kind = held.As<TCharacterR>();
  // On failure a maker returns an empty reference, and the half-built kind goes with `held`;
  // WritePack tests for that before it adds the kind.
  if (!kind || !AddWalk(kind) || !AddCaptivePoses(kind)) return TERef();
  TERef standHeld, subduedHeld, spottedHeld;
  standHeld.Adopt(new TDefaultBehaviorR);
  standHeld.As<TDefaultBehaviorR>()->id = kStandBehaviorId;
  standHeld.As<TDefaultBehaviorR>()->name = "Default";
  subduedHeld.Adopt(new TSubduedBR);
  subduedHeld.As<TSubduedBR>()->id = kSubduedBehaviorId;
  subduedHeld.As<TSubduedBR>()->name = "Subdued";
  spottedHeld.Adopt(new TEnemySpottedBR);
  spottedHeld.As<TEnemySpottedBR>()->id = kEnemySpottedBehaviorId;
  spottedHeld.As<TEnemySpottedBR>()->name = "Enemy Spotted";
  // Has to run before the spotted behaviour is added, as it clears the resource list first.
  if (!SetBehaviors(kind, {subduedHeld.As<TSubduedBR>(), standHeld.As<TDefaultBehaviorR>()})) return TERef();
  // Always a candidate: outside the modes.
  kind->behaviorResources.resources.Add(spottedHeld.Get());
  if (!AddDefaultSet(kind, {kWalkActionId, kSubduedActionId, kStandUpActionId})) return TERef();
  return held;
}

// A stone that subdues whoever stands on it, once each.
TERef NewSubdueStone() {
  TERef held = NewCrateObject();
  auto* stone = AddComponent<TDamageDealerCR>(held.As<TCustomOR>(), "Subdue Stone");
  if (!stone) return TERef();
  stone->damage.mode = TDDCRDamage::kPerImpact;
  stone->damage.damage.SetSubdue(kSubdueStoneDamage);
  stone->volume.radius = kSubdueStoneRadius;
  return held;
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

// The faller: it stands until pushed; its plummet survives the plateau's
// height, and it slides down a forced slide it lands on.
TERef NewFaller() {
  // Place gives this one kind to both the faller and the slider, so a change to either action
  // touches both characters.
  TERef held = NewSampleKind("FALLER", TCharacterR::kClassId, 1.0f, {});
  auto* kind = held.As<TCharacterR>();
  if (!kind || !AddWalk(kind)) return TERef();
  TERef plummetHeld, slideHeld;
  plummetHeld.Adopt(new TCPlummetAR);
  auto* plummet = plummetHeld.As<TCPlummetAR>();
  plummet->actionId = kPlummetActionId;
  plummet->name = "Plummet";
  plummet->maxSurvivableSpeed = kFallerSurvivableSpeed;
  plummet->animation.GetAnimationResourceLink()->SetTargetByName(SampleCharacterLink("GESTURE").c_str());
  kind->actionList.Add(plummet);
  slideHeld.Adopt(new TCSlideAR);
  auto* slideAction = slideHeld.As<TCSlideAR>();
  slideAction->actionId = kSlideActionId;
  slideAction->name = "Slide";
  slideAction->animation.GetAnimationResourceLink()->SetTargetByName(SampleCharacterLink("IDLE").c_str());
  kind->actionList.Add(slideAction);
  TERef standHeld, slideBehaviorHeld;
  standHeld.Adopt(new TDefaultBehaviorR);
  standHeld.As<TDefaultBehaviorR>()->id = kStandBehaviorId;
  standHeld.As<TDefaultBehaviorR>()->name = "Default";
  slideBehaviorHeld.Adopt(new TSlideBR);
  slideBehaviorHeld.As<TSlideBR>()->id = kSlideBehaviorId;
  slideBehaviorHeld.As<TSlideBR>()->name = "Slide";
  // The slide behaviour is listed ahead of the default: ids 7, 2. The plummet has an action but no
  // behaviour of its own here.
  if (!SetBehaviors(kind, {slideBehaviorHeld.As<TSlideBR>(), standHeld.As<TDefaultBehaviorR>()})) return TERef();
  if (!AddDefaultSet(kind, {kWalkActionId, kPlummetActionId, kSlideActionId})) return TERef();
  return held;
}

// The chute: a forced slide of 2 x 5 fields (local x -6 .. 2, z -10 .. 10;
// the owner stands 2 m east of its middle), 0.6 m above its owner at the
// southern end and 2.2 m at the northern, sliding south.
TERef NewChute() {
  TERef held = NewCrateObject();
  auto* chute = AddComponent<TForcedSlideDWPCR>(held.As<TCustomOR>(), "CHUTE");
  if (!chute) return TERef();
  // Five rows by two columns of fields, 64 vertices each, make 640 vertices. Field 32 is the one
  // centred on the owner: (32 - 32) * 4 - 2 = -2, so it spans -2 .. 2. Rows 30 .. 34 therefore
  // cover z -10 .. 10 and columns 31 .. 32 cover x -6 .. 2.
  std::vector<TKZWalkPlaneVertex> vertices;
  for (int32_t row = 30; row <= 34; ++row)
    for (int32_t column = 31; column <= 32; ++column)
      for (int32_t cell = 0; cell < 64; ++cell) {
        TKZWalkPlaneVertex v{};
        // Worked out before the position because the height depends on it. Row 32, cell 10 gives z
        // = -2 + 0.25 + 0.5 = -1.25, and in column 31 x = -6 + 0.25 + 1 = -4.75; the height is
        // then 0.6 + 0.08 * 8.75 = 1.3.
        const float z = static_cast<float>((row - 32) * 4 - 2) + 0.25f + 0.5f * static_cast<float>(cell >> 3);
        // The slope is 0.08 over 20 m, a rise of 1.6 m. Vertices sit in the middle of their
        // half-metre cells, so the lowest is at 0.62 (z -9.75) and the highest at 2.18 (z 9.75).
        v.position = {static_cast<float>((column - 32) * 4 - 2) + 0.25f + 0.5f * static_cast<float>(cell & 7),
                      0.6f + 0.08f * (z + 10.0f), z};
        v.green = 255;
        vertices.push_back(v);
      }
  if (chute->walkPlane.RebuildFieldsFromVertices(vertices.data(), static_cast<int32_t>(vertices.size()), nullptr) != 0)
    return TERef();
  chute->slideSpeed = kChuteSpeed;
  chute->direction = kChuteDirection;
  return held;
}

// The charger: a charge at a hostile character within its range, once, and
// a stumbler bursting around it at the interval.
TERef NewCharger() {
  TERef held = NewSampleKind("CHARGER", TCharacterR::kClassId, 1.0f, {});
  auto* kind = held.As<TCharacterR>();
  if (!kind || !AddWalk(kind)) return TERef();
  TERef moveHeld;
  moveHeld.Adopt(new TCChargeMoveAR);
  auto* move = moveHeld.As<TCChargeMoveAR>();
  move->actionId = kChargeActionId;
  move->name = "Charge";
  move->weaponMask = 0xffffffffu;
  move->chargeAcceleration = 4.0f;
  move->animation.SetTargetByName(SampleCharacterLink("IDLE").c_str());
  kind->actionList.Add(move);
  TERef standHeld, chargeHeld;
  standHeld.Adopt(new TDefaultBehaviorR);
  standHeld.As<TDefaultBehaviorR>()->id = kStandBehaviorId;
  standHeld.As<TDefaultBehaviorR>()->name = "Default";
  chargeHeld.Adopt(new TChargeBR);
  auto* charge = chargeHeld.As<TChargeBR>();
  charge->id = kChargeBehaviorId;
  charge->name = "Charge";
  charge->maxRange = kChargeRange;
  charge->chargeStartDistance = kChargeStartDistance;
  charge->terminateAfterCharge = 1;
  // Its charges give no player sweep tasks to the world.
  charge->spawnSweepTasks = 0;
  // Charge, id 10, goes ahead of the default, id 2. The behaviour and the move action are separate
  // objects, so the move also needs its id in the default set below.
  if (!SetBehaviors(kind, {charge, standHeld.As<TDefaultBehaviorR>()})) return TERef();
  if (!AddDefaultSet(kind, {kWalkActionId, kChargeActionId})) return TERef();
  auto* burst = AddComponent<TStumbleComponentR>(kind, "BURST");
  if (!burst) return TERef();
  burst->mode = TStumbleComponentR::kContinuous;
  burst->volume.radius = kBurstRadius;
  burst->interval = kBurstInterval;
  // The mark sees the charger coming: its enemy contact does not spare it.
  burst->affectEnemyContactMode = 1;
  return held;
}

// The mark: it stands, and stumbles back from a hard push in one of four
// stumble actions.
TERef NewMark() {
  TERef held = NewSampleKind("MARK", TCharacterR::kClassId, 1.0f, {});
  auto* kind = held.As<TCharacterR>();
  if (!kind || !AddWalk(kind)) return TERef();
  std::vector<int32_t> ids;
  // Direction, id and name run together: direction 2 becomes action 22, "Stumble 2". Four
  // directions fill 20 .. 23 exactly.
  for (int32_t direction = 0; direction < 4; ++direction) {
    TERef made;
    made.Adopt(new TCStumbleBackCR);
    auto* action = made.As<TCStumbleBackCR>();
    action->actionId = kFirstStumbleActionId + direction;
    action->name = ("Stumble " + std::to_string(direction)).c_str();
    action->direction = direction;
    action->animation.GetAnimationResourceLink()->SetTargetByName(SampleCharacterLink("GESTURE").c_str());
    kind->actionList.Add(action);
    ids.push_back(action->actionId);
  }
  // Made after the loop because it needs the four ids, and before the behaviour, which refers to
  // the set by its setId. The default set below lists the walk alone, so the stumble actions are
  // named only in this set.
  const TCActionSet* stumbles = AddActionSet(kind, "STUMBLES", ids, false);
  if (!stumbles) return TERef();
  TERef standHeld, stumbleHeld;
  standHeld.Adopt(new TDefaultBehaviorR);
  standHeld.As<TDefaultBehaviorR>()->id = kStandBehaviorId;
  standHeld.As<TDefaultBehaviorR>()->name = "Default";
  if (!SetBehaviors(kind, {standHeld.As<TDefaultBehaviorR>()})) return TERef();
  stumbleHeld.Adopt(new TStumbleBackBR);
  auto* stumble = stumbleHeld.As<TStumbleBackBR>();
  stumble->id = kStumbleBehaviorId;
  stumble->name = "Stumble Back";
  stumble->useSidewaysActions = 1;
  stumble->actions.setLink.setId = stumbles->setId;
  // Runs only when pushed: outside the modes.
  kind->behaviorResources.resources.Add(stumble);
  if (!AddDefaultSet(kind, {kWalkActionId})) return TERef();
  return held;
}

// Fills the eight ids one by one, as each resource is added. On a nonzero result some of them may
// be set though the pack was not saved, so the caller must not use them. The file is saved once,
// after the last add.
int WritePack(int32_t* timidKind, int32_t* prowlerKind, int32_t* captiveKind, int32_t* stoneKind,
              int32_t* fallerKind, int32_t* chuteKind, int32_t* chargerKind, int32_t* markKind) {
  TKZResourcePack pack;
  pack.AssignPackNumber(kReactionPackNumber);
  pack.SetPackName("SampleReactions");
  pack.SetNextResourceNumber(kMinNextResourceNumber);
  pack.SetFilePath((std::string("C:\\") + kReactionPackPath).c_str());
  TERef timid = NewKind("TIMID_VILLAGER", true), prowler = NewKind("PROWLER", false);
  // A pair is made and tested before either half is added, so an empty reference never reaches
  // AddToPackLibrary.
  if (!timid || !prowler) return Fail("cannot make the kinds");
  *timidKind = AddToPackLibrary(pack, timid, "TIMID_VILLAGER");
  *prowlerKind = AddToPackLibrary(pack, prowler, "PROWLER");
  if (*timidKind < 0 || *prowlerKind < 0) return Fail("cannot add the kinds");
  TERef captive = NewCaptive(), stone = NewSubdueStone();
  if (!captive || !stone) return Fail("cannot make the captive and its stone");
  *captiveKind = AddToPackLibrary(pack, captive, "CAPTIVE");
  *stoneKind = AddToPackLibrary(pack, stone, "SUBDUE_STONE");
  if (*captiveKind < 0 || *stoneKind < 0) return Fail("cannot add the captive and its stone");
  TERef faller = NewFaller();
  if (!faller) return Fail("cannot make the faller");
  *fallerKind = AddToPackLibrary(pack, faller, "FALLER");
  if (*fallerKind < 0) return Fail("cannot add the faller");
  TERef chute = NewChute();
  if (!chute) return Fail("cannot make the chute");
  *chuteKind = AddToPackLibrary(pack, chute, "CHUTE");
  if (*chuteKind < 0) return Fail("cannot add the chute");
  TERef charger = NewCharger(), mark = NewMark();
  if (!charger || !mark) return Fail("cannot make the charger and its mark");
  *chargerKind = AddToPackLibrary(pack, charger, "CHARGER");
  *markKind = AddToPackLibrary(pack, mark, "MARK");
  if (*chargerKind < 0 || *markKind < 0) return Fail("cannot add the charger and its mark");
  if (Failed(SavePackFile(&pack))) return Fail(std::string("cannot write ") + kReactionPackPath);
  return 0;
}

// The eight ids have the same type, so the compiler can't catch two that are swapped; keep the
// order equal to WritePack's and to the call in WriteSampleReactions.
int Place(const char* mapPath, int32_t timidKind, int32_t prowlerKind, int32_t captiveKind, int32_t stoneKind,
          int32_t fallerKind, int32_t chuteKind, int32_t chargerKind, int32_t markKind) {
  TERef held;
  // `base` and `map` are plain pointers into the map that `held` owns, so `held` must live until
  // SaveMapWithPack is done.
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
  // Names the villager that the loop below makes at i = 0. The group is given this one id; the
  // villagers join through their own groupId.
  group->leaderId = kFirstTimidId;
  base->entities.Add(group);
  // Takes one step more than there are villagers: at i == kTimidCount the prowler is made. The
  // test comes before the indexing, so kTimidPositions is read only at 0 .. kTimidCount - 1.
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
  TERef captiveHeld;
  captiveHeld.Adopt(new TCharacterE);
  auto* captive = captiveHeld.As<TCharacterE>();
  captive->id = kCaptiveId;
  captive->resourceId = captiveKind;
  captive->SetAlias(kCaptiveAlias);
  // These positions hold two numbers, x and z; the height comes from the map's ground through
  // StandOnGround.
  StandOnGround(*map, captive, kCaptivePosition[0], kCaptivePosition[1], 0.0f);
  base->entities.Add(captive);
  TERef stoneHeld;
  stoneHeld.Adopt(new TCustomOE);
  auto* stone = stoneHeld.As<TCustomOE>();
  stone->id = kSubdueStoneId;
  stone->resourceId = stoneKind;
  // Uses the captive's own position, so the captive stands on the stone from the start and moving
  // kCaptivePosition keeps the two together.
  StandOnGround(*map, stone, kCaptivePosition[0], kCaptivePosition[1], 0.0f);
  stone->enabled = 1;
  base->entities.Add(stone);
  TERef fallerHeld;
  fallerHeld.Adopt(new TCharacterE);
  auto* faller = fallerHeld.As<TCharacterE>();
  faller->id = kFallerId;
  faller->resourceId = fallerKind;
  faller->SetAlias(kFallerAlias);
  // Facing west, over the edge.
  StandOnGround(*map, faller, kFallerPosition[0], kFallerPosition[1], -1.5707964f);
  base->entities.Add(faller);
  TERef sliderHeld;
  sliderHeld.Adopt(new TCharacterE);
  auto* slider = sliderHeld.As<TCharacterE>();
  slider->id = kSliderId;
  // The slider is a second character of the faller's kind; it differs by id, alias, place and
  // facing.
  slider->resourceId = fallerKind;
  slider->SetAlias(kSliderAlias);
  // Facing south, over the edge.
  StandOnGround(*map, slider, kSliderPosition[0], kSliderPosition[1], 0.0f);
  base->entities.Add(slider);
  TERef chuteHeld;
  chuteHeld.Adopt(new TCustomOE);
  auto* chute = chuteHeld.As<TCustomOE>();
  chute->id = kChuteId;
  chute->resourceId = chuteKind;
  chute->SetAlias(kChuteAlias);
  // The chute takes its height from kChutePosition instead of standing on the ground, so its
  // transform and nodes are set by hand. The walk plane then runs from 0.6 m to 2.2 m above that
  // height.
  chute->layerTransform.position = {kChutePosition[0], kChutePosition[1], kChutePosition[2]};
  chute->worldTransform = chute->layerTransform;
  chute->nodeX = static_cast<int32_t>(kChutePosition[0] * 2.0f);
  chute->nodeZ = static_cast<int32_t>(kChutePosition[2] * 2.0f);
  chute->nodeLayer = TKZNodeManager::kTerrainLayer;
  chute->enabled = 1;
  base->entities.Add(chute);
  for (const bool isCharger : {true, false}) {
    TERef made;
    made.Adopt(new TCharacterE);
    auto* c = made.As<TCharacterE>();
    c->id = isCharger ? kChargerId : kMarkId;
    c->resourceId = isCharger ? chargerKind : markKind;
    const float* at = isCharger ? kChargerPosition : kMarkPosition;
    // The charger looks east toward its mark, the mark west toward it (the
    // kinds look along -z at facing 0).
    StandOnGround(*map, c, at[0], at[1], isCharger ? -1.5707964f : 1.5707964f);
    base->entities.Add(c);
  }
  if (!SaveMapWithPack(map, mapPath, kReactionPackNumber, "SampleReactions", kReactionPackFile))
    return Fail(std::string("cannot write the map ") + mapPath);
  return 0;
}

}  // namespace

int WriteSampleReactions(const char* mapPath) {
  uint32_t base = 0;
  // GetBaseClassId serves as a test of whether a class is known, and `base` is otherwise unread.
  // One class stands for its whole family: if TForcedSlideDWPCR is known, the walk plane classes
  // are taken as registered. This keeps a second call, or one after WriteSampleProps, from
  // registering them again.
  if (Failed(GetBaseClassId(TGroupE::kClassId, &base))) RegisterObjectClass<TGroupE>();
  if (Failed(GetBaseClassId(TDamageDealerCR::kClassId, &base))) RegisterDamageDealerClasses();
  if (Failed(GetBaseClassId(TForcedSlideDWPCR::kClassId, &base))) RegisterWalkPlaneClasses();
  if (Failed(GetBaseClassId(TStumbleComponentR::kClassId, &base))) RegisterStumbleClasses();
  int32_t timidKind = -1, prowlerKind = -1, captiveKind = -1, stoneKind = -1, fallerKind = -1, chuteKind = -1;
  int32_t chargerKind = -1, markKind = -1;
  // A nonzero result ends here, before the map is opened, so a pack that failed leaves the map as
  // it was.
  if (int result = WritePack(&timidKind, &prowlerKind, &captiveKind, &stoneKind, &fallerKind, &chuteKind,
                             &chargerKind, &markKind))
    return result;
  return Place(mapPath, timidKind, prowlerKind, captiveKind, stoneKind, fallerKind, chuteKind, chargerKind, markKind);
}

}  // namespace sample
