/*
 * Builds a separate small map for the green minions and the pack holding their kinds.
 * WriteSampleGreens registers the classes, has WritePack make five kinds and note their resource
 * numbers in Kinds, and lets Place put entities of those kinds in the map. The avatar and marker
 * are instead copied from the finished sample map, so that map must exist beforehand and the new
 * one also records the characters' pack. The entry point is added last, once Place has saved the
 * map.
 */
#include "tools/SampleGreens.h"

#include <string>
#include <tuple>
#include <vector>

#include "game/Actions/Movement/JumpActions.h"
#include "game/Actions/Movement/TransitionActions.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Items/Mounting.h"
#include "game/Characters/Minions/Minion.h"
#include "game/Characters/Minions/MinionResources.h"
#include "game/Characters/Resources/CharacterActions.h"
#include "game/Characters/Resources/CharacterResource.h"
#include "game/Entity/Core/AttachTracker.h"
#include "game/Objects/CustomObject.h"
#include "game/Minions/GreenMinionAttackResource.h"
#include "game/Player/Player.h"
#include "kz/World/KZLayer.h"
#include "kz/World/KZMap.h"
#include "testsupport/SampleCharacters.h"
#include "testsupport/SamplePlayer.h"
#include "tools/SampleCharacters.h"
#include "tools/SampleContent.h"
#include "tools/SampleEntry.h"
#include "tools/SampleGroup.h"
#include "tools/SampleKinds.h"

namespace sample {
namespace samplegreens {

constexpr const char* kWho = "greens";
// Minus a quarter turn, in radians.
constexpr float kTowardCamera = -1.5707964f;

// Gives a resource name in link form, "[number]name", where the number is that of the greens'
// pack's first built-in library.
std::string GreensLink(const char* name) {
  return "[" + std::to_string(PackLibraryNameNumber(kBuiltInLibraryNumbers[0], kGreensPackNumber)) + "]" + name;
}

// The action ids join the kind's "_DEFAULT_" set, where the behaviours look
// for them.
bool AddToDefaultSet(TCharacterR* kind, const std::vector<int32_t>& actionIds) {
  // Extends the first set of that name in place. Ids already in it are not looked for, so a
  // repeated id would be entered twice. Without such a set nothing is added and the result is
  // false.
  for (int32_t i = 0; i < kind->actionManager.sets.GetCount(); ++i) {
    auto* set = dynamic_cast<TCActionSet*>(kind->actionManager.sets.GetItem(i));
    if (!set || set->name != TCActionManager::kDefaultSetName) continue;
    for (int32_t id : actionIds) {
      TERef item;
      item.Adopt(new TCActionSetItem);
      item.As<TCActionSetItem>()->actionId = id;
      set->items.Add(item.Get());
    }
    return true;
  }
  return false;
}

// A group green: its pack attack with ground strikes off (it only encircles
// and rides), the jumps it leaps with (in its pose), its hop round the
// victim and its side-step.
TERef NewGreen() {
  TERef held = NewGroupMinionKind("GREEN_MINION", TMinionE::kGreen);
  auto* kind = held.As<TMinionR>();
  if (!kind) return TERef();
  TEObjectList& resources = kind->behaviorResources.resources;
  // NewGroupMinionKind has already put the green's pack attack in the place of the plain one; this
  // finds it by its class and changes it there.
  for (int32_t i = 0; i < resources.GetCount(); ++i)
    if (auto* attack = dynamic_cast<TGreenMinionAttackBR*>(resources.GetItem(i))) attack->groundStrikesEnabled = 0;
  // The jumps differ in id, name and context type only; no animation is linked to them here.
  for (const auto& [id, context, name] : {std::tuple<int32_t, int32_t, const char*>{kGreenAttachJumpActionId, 6, "Attach Jump"},
                                          {kGreenCrossJumpActionId, 2, "Cross Jump"},
                                          {kGreenSneakJumpActionId, 5, "Sneak Jump"}}) {
    TERef jump;
    CreateObjectByClassId(TCJumpAR::kClassId, jump);
    auto* action = jump.As<TCJumpAR>();
    // Returning an empty reference drops the half-built kind, so a green never goes out with part
    // of its actions.
    if (!action) return TERef();
    action->actionId = id;
    action->name = name;
    action->contextType = context;
    kind->actionList.Add(action);
  }
  TERef hopMade;
  CreateObjectByClassId(TCMoveAR::kClassId, hopMade);
  auto* hop = hopMade.As<TCMoveAR>();
  TERef stepMade;
  CreateObjectByClassId(TCSideStepAR::kClassId, stepMade);
  auto* step = stepMade.As<TCSideStepAR>();
  // Both actions are checked before either is filled in or added.
  if (!hop || !step) return TERef();
  hop->actionId = kGreenHopActionId;
  hop->name = "Hop";
  hop->mode = 5;
  hop->weaponMask = 0xffffffffu;
  hop->animation.SetTargetByName(SampleCharacterLink("IDLE").c_str());
  kind->actionList.Add(hop);
  step->actionId = kGreenSideStepActionId;
  step->name = "Side-Step";
  step->leftAnimation.GetAnimationResourceLink()->SetTargetByName(SampleCharacterLink("IDLE").c_str());
  step->rightAnimation.GetAnimationResourceLink()->SetTargetByName(SampleCharacterLink("IDLE").c_str());
  kind->actionList.Add(step);
  // Being in the action list is not enough: these ids must also be in the default set, so a new
  // action needs an entry in both.
  if (!AddToDefaultSet(kind, {kGreenAttachJumpActionId, kGreenCrossJumpActionId, kGreenSneakJumpActionId,
                              kGreenHopActionId, kGreenSideStepActionId}))
    return TERef();
  return held;
}

// The large enemy: the lockable enemy's priority set, a long life, attach
// points on its head for the greens and a surface nobody slips off.
TERef NewLargeEnemy() {
  TERef held = NewSampleKind("LARGE_ENEMY", TCharacterR::kClassId, kLargeEnemyScale, {});
  auto* kind = held.As<TCharacterR>();
  if (!kind) return TERef();
  kind->GetTask()->priorityLink.id = kEnemyPrioritySetId;
  kind->lifeValues.maximumLife = kLargeEnemyLife;
  // Each pass adds one point and one prop, so the two lists grow in step.
  for (int32_t i = 0; i < kLargeEnemyAttachPoints; ++i) {
    auto* point = new TAttachPoint;
    point->nodeIndex = 4;  // the head
    kind->attachTracker.points.Add(point);
    // No TERef adopts the point, so the reference from new is given up by hand once the list has
    // it; the same goes for the prop.
    point->Release();
    auto* prop = new TATRAttachPointProp;
    kind->attachTracker.props.Add(prop);
    prop->Release();
  }
  // The chance starts at zero, is capped at zero and gains nothing, so it cannot build up while
  // greens hang on.
  kind->slipperySurface.initialSlipChance = 0.0f;
  kind->slipperySurface.maximumSlipChance = 0.0f;
  kind->slipperySurface.slipChanceIncrement = 0.0f;
  return held;
}

// The mount: browns may ride it, turning into the mounted brown (the
// entry's link, which the pack's writer fills).
TERef NewMount(TMCBeingMountedAttr** brownEntry) {
  // Hands the rider entry out through brownEntry, because its morph target needs the mounted
  // brown's resource number, which is not known yet. The pointer is borrowed from the kind and
  // stays null if the kind cannot be made.
  TERef held = NewSampleKind("GREENS_MOUNT", TMountableCharacterR::kClassId, 1.4f, {});
  auto* kind = held.As<TMountableCharacterR>();
  if (!kind) return TERef();
  TERef made;
  made.Adopt(new TMCBeingMountedAttr);
  auto* brown = made.As<TMCBeingMountedAttr>();
  brown->name = "Brown";
  // 1 is the brown minion type, as in the sample group's table of kinds.
  brown->mountableBy = 1;
  kind->riders.attributes.Add(brown);
  *brownEntry = brown;
  return held;
}

// Resource numbers of the pack's kinds, -1 until the pack writer stores them through the pointers
// in WritePack's list.
struct Kinds {
  int32_t green = -1, brown = -1, enemy = -1, mounted = -1, mount = -1;
};

int WritePack(Kinds* ids) {
  TMCBeingMountedAttr* brownEntry = nullptr;
  // The list keeps the kinds alive while the pack is written, and with them the entry brownEntry
  // points into. Each row pairs a kind with its name and the field that receives its number.
  std::vector<SampleKindEntry> kinds = {
      {NewGreen(), "GREEN_MINION", &ids->green},
      {NewGroupMinionKind("GREENS_BROWN", TMinionE::kBrown), "GREENS_BROWN", &ids->brown},
      {NewLargeEnemy(), "LARGE_ENEMY", &ids->enemy},
      {NewSampleKind("MOUNTED_BROWN", TMountedMinionR::kClassId, 0.6f, {"Level 1"}), "MOUNTED_BROWN", &ids->mounted},
      {NewMount(&brownEntry), "GREENS_MOUNT", &ids->mount}};
  // Packs keep the link's id and name.
  return WriteSampleKindPack(kWho, kGreensPackNumber, "SampleGreens", kGreensPackPath, kinds, [&] {
    // Stays null when NewMount failed, and then there is nothing to link.
    if (!brownEntry) return;
    brownEntry->morphTarget.SetResourceId(ids->mounted);
    brownEntry->morphTarget.SetTargetName(GreensLink("MOUNTED_BROWN").c_str());
  });
}

// E is the entity class and must suit the kind: TMinionE for minions, TMountableCharacterE for the
// mount. The entity is already in the layer when it is returned, and the caller then sets its
// group or appearance.
template <class E>
E* PlaceCharacter(TKZMap& map, TKZLayer* base, int32_t id, int32_t kind, const float at[2], float facing) {
  TERef made;
  made.Adopt(new E);
  auto* character = made.As<E>();
  character->id = id;
  character->resourceId = kind;
  StandOnGround(map, character, at[0], at[1], facing);
  base->entities.Add(character);
  return character;
}

// The avatar and the plain marker as the sample map has them: their kinds
// are the characters' pack's.
int PlaceAvatarAndMarker(TKZLayer* base, const char* sampleMapPath) {
  // Keeps the sample map loaded while the originals are read from it.
  TERef sampleHeld;
  TKZLayer* sampleBase = ReadMapWithBase(sampleMapPath, sampleHeld);
  if (!sampleBase) return SampleKindsFail(kWho, std::string("cannot read the sample map ") + sampleMapPath);
  auto* avatar = dynamic_cast<TCharacterE*>(FindEntityInListById(&sampleBase->entities, kAvatarId));
  auto* marker = dynamic_cast<TKZLocalEntity*>(FindEntityInListById(&sampleBase->entities, kFirstMarkerId));
  if (!avatar || !marker) return SampleKindsFail(kWho, "the sample map lacks the avatar or its marker");
  // The cast gives both list elements the same type, which the loop's braced list needs.
  for (TKZLocalEntity* original : {static_cast<TKZLocalEntity*>(avatar), marker}) {
    TERef made;
    // Making the copy from the original's class id keeps its exact class, not just the common
    // base.
    CreateObjectByClassId(original->GetClassId(), made);
    auto* copy = made.As<TKZLocalEntity>();
    if (!copy) return SampleKindsFail(kWho, "cannot make the avatar or the marker");
    copy->id = original->id;
    copy->resourceId = original->resourceId;
    // Only a custom object has this flag, so the avatar skips it. The copy is of the original's
    // class, so a copy that passes the test proves the cast of the original.
    if (auto* object = made.As<TCustomOE>()) object->enabled = static_cast<TCustomOE*>(original)->enabled;
    // Transforms and node are taken over as they are, without StandOnGround, so both stand exactly
    // where the sample map has them.
    copy->layerTransform = original->layerTransform;
    copy->worldTransform = original->worldTransform;
    copy->nodeX = original->nodeX;
    copy->nodeZ = original->nodeZ;
    copy->nodeLayer = original->nodeLayer;
    if (auto* character = made.As<TCharacterE>()) character->appearanceId = avatar->appearanceId;
    base->entities.Add(copy);
  }
  return 0;
}

int Place(const char* mapPath, const char* sampleMapPath, const Kinds& ids) {
  TERef held;
  TKZLayer* base = ReadMapWithBase(mapPath, held);
  if (!base) return SampleKindsFail(kWho, std::string("cannot read the map and its base layer ") + mapPath);
  auto* map = held.As<TKZMap>();
  // Dry ground: under the terrain's default water level the minions drown.
  map->GetTerrainData().waterLevel = kGreensWaterLevel;
  if (int result = PlaceAvatarAndMarker(base, sampleMapPath)) return result;
  // Finds the copy just added, not the sample map's avatar, which is gone by now.
  auto* avatar = dynamic_cast<TCharacterE*>(FindEntityInListById(&base->entities, kAvatarId));
  // Adds the player's side and group with the avatar as leader. The minions join this group below,
  // and the mount's group uses the same side.
  AddSamplePlayerGroup(base, avatar);
  // The greens in two rows south of the lane, a few metres ahead of the
  // avatar, and the brown north of it.
  for (int32_t i = 0; i <= kGreenCount; ++i) {
    // i % 2 picks the x and i / 2 the z: green 3 stands at 10 + 0.8 = 10.8 and 0.6 + 0.7 = 1.3.
    const float green[2] = {10.0f + static_cast<float>(i % 2) * 0.8f, 0.6f + static_cast<float>(i / 2) * 0.7f};
    // The loop runs one step past the greens, and that last step places the brown at its own
    // position.
    const bool isBrown = i == kGreenCount;
    auto* minion = PlaceCharacter<TMinionE>(*map, base, isBrown ? kGreensBrownId : kFirstGreenId + i,
                                            isBrown ? ids.brown : ids.green, isBrown ? kGreensBrownPosition : green,
                                            kTowardCamera);
    minion->groupId = kPlayerGroupId;
    // The only appearance these kinds have, "Level 1".
    minion->appearanceId = 1;
  }
  PlaceCharacter<TCharacterE>(*map, base, kLargeEnemyId, ids.enemy, kLargeEnemyPosition, kTowardCamera);
  // The mount is the player's friend: the greens leave it alone.
  AddSampleGroup(base, kGreensStableGroupId, kGreensStableGroupName, kPlayerSideId);
  PlaceCharacter<TMountableCharacterE>(*map, base, kGreensMountId, ids.mount, kGreensMountPosition, kTowardCamera)
      ->groupId = kGreensStableGroupId;
  // Two saves because each records one pack: the avatar and marker use the characters' pack, the
  // rest the greens'. If the first fails, the second is not tried.
  if (!SaveMapWithPack(map, mapPath, kCharacterPackNumber, "SampleCharacters", kCharacterPackFile) ||
      !SaveMapWithPack(map, mapPath, kGreensPackNumber, "SampleGreens", kGreensPackFile))
    return SampleKindsFail(kWho, std::string("cannot write the map ") + mapPath);
  return 0;
}

}  // namespace samplegreens

// Classes are registered before any map is read, and the pack is written before the map because
// Place needs the numbers in ids. The first step that fails ends the run with its result.
int WriteSampleGreens(const char* mapPath, const char* sampleMapPath) {
  RegisterSampleSideAndGroupClasses();
  RegisterPlayerClasses();
  samplegreens::Kinds ids;
  if (int result = samplegreens::WritePack(&ids)) return result;
  if (int result = samplegreens::Place(mapPath, sampleMapPath, ids)) return result;
  // The entry point where the avatar stands, the player's default one.
  return WriteSampleEntryPoint(mapPath);
}

}  // namespace sample
