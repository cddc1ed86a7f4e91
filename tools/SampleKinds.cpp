/*
 * Builds small character packs and puts their characters on a map. A creature's code makes its
 * kinds as held resources, gives them actions and behaviours through the helpers here, and passes
 * them to WriteSampleKindPack, which adds them to a pack, hands back their ids and saves the file.
 * The map's characters store those ids as their kind, so the pack has to be written before they
 * are placed. Sides, groups and characters all join the entity list of the base layer.
 */
#include "tools/SampleKinds.h"

#include <cstdio>

#include "game/Characters/Core/Character.h"
#include "game/Characters/Resources/CharacterActions.h"
#include "game/Characters/Resources/CharacterBehaviors.h"
#include "game/Characters/Resources/CharacterResource.h"
#include "game/Settings/Maps/Sides.h"
#include "kz/Core/KZResourcePack.h"
#include "kz/World/KZLayer.h"
#include "kz/World/KZMap.h"
#include "testsupport/SampleCharacters.h"
#include "tools/SampleCharacters.h"
#include "tools/SampleContent.h"

namespace sample {

// Returns 1 so that a caller can report and leave in one statement.
int SampleKindsFail(const char* who, const std::string& message) {
  std::fprintf(stderr, "vtpack: sample %s: %s\n", who, message.c_str());
  return 1;
}

std::string SampleCharacterLink(const char* name) {
  return "[" + std::to_string(PackLibraryNameNumber(kBuiltInLibraryNumbers[0], kCharacterPackNumber)) + "]" + name;
}

bool AddGestureCustomAction(TCharacterR* kind, uint32_t classId, int32_t id, const char* name) {
  TERef made;
  CreateObjectByClassId(classId, made);
  // This cast alone decides whether the class made a usable action; on null the kind is still
  // unchanged.
  auto* action = made.As<TCCustomAR>();
  if (!action) return false;
  action->actionId = id;
  action->name = name;
  action->animation.GetAnimationResourceLink()->SetTargetByName(SampleCharacterLink("GESTURE").c_str());
  kind->actionList.Add(action);
  return true;
}

TCBehaviorResource* AddToDefaultBehaviorMode(TCharacterR* kind, TCBehaviorResource* resource, int32_t id,
                                             const char* name) {
  // The mode is taken by position, so the default one must come first. The check stands before any
  // change, and a null return leaves both the resource and the kind as they were.
  TEObject* mode = kind->behaviorResources.modes.GetItem(0);
  if (!mode || !mode->IsKindOf(TCBehaviorMode::kClassId)) return nullptr;
  resource->id = id;
  resource->name = name;
  kind->behaviorResources.resources.Add(resource);
  TERef item;
  item.Adopt(new TCBehaviorModeItem);
  // The mode names the behaviour by id, not by pointer, so this must be the id just given to the
  // resource.
  item.As<TCBehaviorModeItem>()->behaviorId = id;
  static_cast<TCBehaviorMode*>(mode)->items.Add(item.Get());
  return resource;
}

void SetSoleDefaultBehavior(TCharacterR* kind, TCBehaviorResource* resource) {
  // Both lists are emptied together: a mode kept from before would go on naming behaviours that
  // are gone.
  kind->behaviorResources.resources.SetCount(0);
  kind->behaviorResources.modes.SetCount(0);
  kind->behaviorResources.resources.Add(resource);
  TERef mode;
  mode.Adopt(new TCBehaviorMode);
  mode.As<TCBehaviorMode>()->name = kDefaultModeName;
  mode.As<TCBehaviorMode>()->isDefault = 1;
  TERef item;
  item.Adopt(new TCBehaviorModeItem);
  // The id is read from the resource, so it must be set before the call; AddToDefaultBehaviorMode
  // sets it itself.
  item.As<TCBehaviorModeItem>()->behaviorId = resource->id;
  mode.As<TCBehaviorMode>()->items.Add(item.Get());
  kind->behaviorResources.modes.Add(mode.Get());
}

// The file is saved last, so a kind that fails leaves no pack written, but the kinds before it
// already have their ids stored.
int WriteSampleKindPack(const char* who, int32_t packNumber, const char* packName, const char* packPath,
                        std::vector<SampleKindEntry>& kinds, const std::function<void()>& linkKinds) {
  TKZResourcePack pack;
  pack.AssignPackNumber(packNumber);
  pack.SetPackName(packName);
  pack.SetNextResourceNumber(kMinNextResourceNumber);
  pack.SetFilePath((std::string("C:\\") + packPath).c_str());
  for (SampleKindEntry& kind : kinds) {
    // An empty holder is how a maker such as NewLeaper says it failed; the message is given here.
    if (!kind.held) return SampleKindsFail(who, std::string("cannot make ") + kind.name);
    *kind.id = AddToPackLibrary(pack, kind.held, kind.name);
    if (*kind.id < 0) return SampleKindsFail(who, std::string("cannot add ") + kind.name);
  }
  // An empty function tests false, so the default argument skips this step.
  if (linkKinds) linkKinds();
  if (Failed(SavePackFile(&pack))) return SampleKindsFail(who, std::string("cannot write ") + packPath);
  return 0;
}

void AddSampleSide(TKZLayer* base, int32_t id, const char* name) {
  TERef held;
  held.Adopt(new TSideE);
  auto* side = held.As<TSideE>();
  side->id = id;
  side->resourceId = -1;
  side->name = name;
  base->entities.Add(side);
}

void AddSampleSideAndGroup(TKZLayer* base, int32_t sideId, const char* sideName, int32_t groupId,
                           const char* groupName, int32_t leaderId) {
  AddSampleSide(base, sideId, sideName);
  AddSampleGroup(base, groupId, groupName, sideId, leaderId);
}

void AddSampleGroup(TKZLayer* base, int32_t groupId, const char* groupName, int32_t sideId, int32_t leaderId) {
  TERef groupHeld;
  groupHeld.Adopt(new TGroupE);
  auto* group = groupHeld.As<TGroupE>();
  group->id = groupId;
  group->resourceId = -1;
  group->name = groupName;
  group->SetAlias(groupName);
  group->sideId = sideId;
  // Only the number is stored, so the leader's character may join the layer later.
  group->leaderId = leaderId;
  base->entities.Add(group);
}

void PlaceSampleCharacters(TKZMap& map, TKZLayer* base, const std::vector<SamplePlacedCharacter>& placed) {
  for (const SamplePlacedCharacter& one : placed) {
    TERef made;
    made.Adopt(new TCharacterE);
    auto* character = made.As<TCharacterE>();
    character->id = one.id;
    character->resourceId = one.kind;
    character->groupId = one.group;
    if (one.alias) character->SetAlias(one.alias);
    // Zero is an appearance like the others, so the test is on the sign: 1 is stored, while -1
    // leaves the entity's initial value.
    if (one.appearance >= 0) character->appearanceId = one.appearance;
    StandOnGround(map, character, one.at[0], one.at[1], 0.0f);
    base->entities.Add(character);
  }
}

void RegisterSampleSideAndGroupClasses() {
  // The lookup fails for a class not yet registered, which makes a repeated call harmless; the
  // value in `base` is not used. The group is asked about second, in case registering the side
  // classes has brought it along.
  uint32_t base = 0;
  if (Failed(GetBaseClassId(TSideE::kClassId, &base))) RegisterSideClasses();
  if (Failed(GetBaseClassId(TGroupE::kClassId, &base))) RegisterObjectClass<TGroupE>();
}

}  // namespace sample
