/*
 * Makes a timed crate, a shrine, a well and a minion that can use the well, saves them in a pack
 * and places them in the map. The parts find one another by number and name rather than by
 * pointer: the well, the minion's action and the type set share an interaction type id, and the
 * crate's script reaches its crate through an alias. FillSampleInteractionSettings puts the
 * matching type and set into a system pack handed in by its caller, and does not save it.
 * WriteSampleInteractions does the rest, registering the component classes before anything is made
 * or stored.
 */
#include "tools/SampleInteractions.h"

#include <cstdio>
#include <string>

#include "game/Actions/Items/InteractionActions.h"
#include "game/Behaviors/Tasks/InteractionBehavior.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Minions/Minion.h"
#include "game/Characters/Minions/MinionResources.h"
#include "game/Characters/Resources/CharacterResource.h"
#include "game/Components/EntityEnumerator.h"
#include "game/Components/InteractionResource.h"
#include "game/Components/Timer.h"
#include "game/Settings/System/CharacterSettings.h"
#include "game/Settings/System/ResourcePacks.h"
#include "game/Objects/Objects.h"
#include "kz/Core/KZResourcePack.h"
#include "kz/World/KZLayer.h"
#include "kz/World/KZMap.h"
#include "kz/World/KZResourceScript.h"
#include "kz/World/KZUserData.h"
#include "tools/SampleCharacters.h"
#include "tools/SampleCustomObjects.h"

namespace sample {
namespace {

int Fail(const std::string& message) {
  std::fprintf(stderr, "vtpack: sample interactions: %s\n", message.c_str());
  return 1;
}

// The crate: its timer's "On Timeout" runs the resource's script, which sets
// the crate's user-data value (false in the resource, so each crate starts
// off false).
TERef NewTimedCrate() {
  TERef held = NewCrateObject();
  auto* custom = held.As<TCustomOR>();
  TERef flag;
  // The variable is declared on the resource under the same identifier that the script text below
  // sets; change one and the script no longer reaches it.
  if (Failed(CreateUserDataVariable(flag, TKZUserDataBool::kClassId))) return TERef();
  flag.As<TKZUserDataBool>()->SetIdentifier(kTimedCrateUserData);
  custom->helper.userData.Add(flag.Get());
  auto* timer = AddComponent<TTimerCR>(custom, kTimedCrateComponent);
  if (!timer) return TERef();
  timer->timeOut = kTimedCrateTimeOut;
  TERef script;
  TECreateObject<TKZResourceScript>(script);
  auto* timeout = script.As<TKZResourceScript>();
  timeout->scriptId = kTimedCrateScriptId;
  timeout->name = "Sample crate timed out";
  const std::string text =
      std::string("-- The sample crate's timer ran out.\nSetUserData(USERDATA_TYPE_BOOL, \"") + kTimedCrateAlias +
      "\", \"" + kTimedCrateUserData + "\", true)\nreturn true\n";
  timeout->data.name = timeout->name;
  // Source and chunk receive the same plain text. The chunk's length is that of the text without
  // the closing zero.
  timeout->data.SetSource(text.c_str());
  timeout->data.SetChunk(text.c_str(), static_cast<int32_t>(text.size()));
  custom->helper.scripts.Add(timeout);
  TERef link;
  TECreateObject<TKZResourceScriptLink>(link);
  // The trigger holds a link, not the script: the equal scriptId is what ties the timeout to the
  // script added to the helper above.
  link.As<TKZResourceScriptLink>()->scriptId = kTimedCrateScriptId;
  timer->scripts.GetTimeoutTrigger()->links.Add(link.Get());
  return held;
}

// A crate with an enumerator component that looks within kShrineRadius. It carries no script and,
// once placed, no alias.
TERef NewShrine() {
  TERef held = NewCrateObject();
  auto* seeker = AddComponent<TEntityEnumeratorCR>(held.As<TCustomOR>(), kShrineComponent);
  if (!seeker) return TERef();
  seeker->radius = kShrineRadius;
  seeker->clearDelay = 1.0f;
  return held;
}

// The well's interaction type and set, as the system pack numbers them.
constexpr int32_t kWellTypeId = 1;
// Both numbers are fixed in advance because the pack written here refers to them by value.
// FillSampleInteractionSettings checks that the system pack really gives out these ids and fails
// otherwise.
constexpr int32_t kWellTypeSetId = 1;
// A footprint mode that marks no nodes.
constexpr int32_t kNoFootprint = 3;

// The well: its character interaction offers the type; the bait sits at the
// well's origin, approached from anywhere (no angle test) and entered
// without a turn of its own; the loop runs a fixed number of cycles.
TERef NewWell() {
  TERef held = NewCrateObject();
  // No footprint: the bait sits at the well's origin, where the minion
  // stands to draw.
  held.As<TCustomOR>()->footprint.mode = kNoFootprint;
  auto* well = AddComponent<TCharacterInteractionCR>(held.As<TCustomOR>(), kWellComponent);
  if (!well) return TERef();
  // This id must equal the one in the minion's action and in the type set's item, or the well
  // offers something the minion has no action for.
  well->general.interactionType.id = kWellTypeId;
  well->bait.triggerDistance = kWellTriggerDistance;
  well->bait.lureDistance = kWellLureDistance;
  well->bait.restrictions.angle = 180.0f;
  well->bait.orientationSync = TCICBaitR::kNoTurn;
  well->animations.loopTiming.timingMode = TCICLoopAnimationTimingR::kByCycles;
  well->animations.loopTiming.minCycles = kWellLoopCycles;
  well->animations.loopTiming.maxCycles = kWellLoopCycles;
  // Users of any scale; theirs follows the well's ("Sync Scale").
  well->scaling.maxDifference = 10.0f;
  well->scaling.syncScale = 1;
  return held;
}

// Builds a link text of the form "[number]NAME", where the number is worked out from the built-in
// library's number and the character pack's number. GESTURE thus becomes "[" + number +
// "]GESTURE", which names a resource in another pack without knowing its id.
std::string CharacterPackReference(const char* name) {
  return "[" + std::to_string(PackLibraryNameNumber(kBuiltInLibraryNumbers[0], kCharacterPackNumber)) + "]" + name;
}

// A minion whose default mode has the interaction behaviour (with its
// character events) beside the idle, and whose interaction action plays the
// gesture for each of the three phases.
TERef NewWellMinion() {
  TERef held = NewSampleKind(kWellMinionKind, TMinionR::kClassId, kWellMinionScale, {"Level 1"});
  auto* kind = held.As<TCharacterR>();
  if (!kind) return TERef();
  // It perceives objects, and knows what stands within 5 m of it (the well
  // among them) without looking.
  kind->perception.detectCharactersOnly = 0;
  kind->perception.omniscientVolumeMode = 1;
  kind->perception.omniscientCentre = {0.0f, 1.0f, 0.0f};
  kind->perception.omniscientRadius = 5.0f;
  TERef actionHeld;
  actionHeld.Adopt(new TCInteractionAR);
  auto* action = actionHeld.As<TCInteractionAR>();
  // The same id goes into the action set's item below; the set refers to the action by this
  // number.
  action->actionId = kWellInteractionActionId;
  action->name = "Draw Water";
  action->interactionType.id = kWellTypeId;
  for (TCInteractionAStateR* state : {&action->leadIn, &action->loop, &action->leadOut})
    state->animation.GetAnimationResourceLink()->SetTargetByName(CharacterPackReference("GESTURE").c_str());
  kind->actionList.Add(action);
  // In the "_DEFAULT_" set, where the character looks for its actions.
  const int32_t defaults = kind->actionManager.FindDefaultSet();
  // Two cases leave set null and lead to a new one: no default set (a negative index), or an entry
  // of another class.
  auto* set = defaults >= 0 ? dynamic_cast<TCActionSet*>(kind->actionManager.sets.GetItem(defaults)) : nullptr;
  if (!set) {
    TERef made;
    made.Adopt(new TCActionSet);
    set = made.As<TCActionSet>();
    set->name = TCActionManager::kDefaultSetName;
    set->nameLocked = 1;
    // The manager gives the set its id before the set joins the list.
    kind->actionManager.AssignSetId(set);
    // The set is still used after made goes out of scope at the end of this block, so the code
    // relies on the list keeping the object alive.
    kind->actionManager.sets.Add(set);
  }
  TERef item;
  item.Adopt(new TCActionSetItem);
  item.As<TCActionSetItem>()->actionId = kWellInteractionActionId;
  set->items.Add(item.Get());
  // Every character event of the minion counts once in a map global.
  const std::string text = std::string("-- The well minion's character events, counted.\nSetGlobalInt(\"") +
                           kWellEventsGlobal + "\", GetGlobalInt(\"" + kWellEventsGlobal + "\", 0) + 1)\nreturn true\n";
  kind->globalOnEventScript.name = "Well minion events";
  kind->globalOnEventScript.SetSource(text.c_str());
  kind->globalOnEventScript.SetChunk(text.c_str(), static_cast<int32_t>(text.size()));
  TERef behaviorHeld;
  behaviorHeld.Adopt(new TInteractionBR);
  auto* behavior = behaviorHeld.As<TInteractionBR>();
  behavior->id = kWellInteractionBehaviorId;
  behavior->name = "Use Well";
  behavior->typeSet.id = kWellTypeSetId;
  // Goes with the event script set above, which counts the events.
  behavior->triggerScriptEvents = 1;
  // Adding the behaviour to the resources does not put it in a mode; the loop below does that by
  // adding an item with the same id.
  kind->behaviorResources.resources.Add(behavior);
  // Looks for the first mode marked as default and skips entries of other classes. The finished
  // minion is returned from inside the loop, so reaching its end means there was no default mode
  // to take the behaviour, and the result is empty.
  for (int32_t i = 0; i < kind->behaviorResources.modes.GetCount(); ++i) {
    auto* mode = dynamic_cast<TCBehaviorMode*>(kind->behaviorResources.modes.GetItem(i));
    if (!mode || !mode->isDefault) continue;
    TERef item;
    item.Adopt(new TCBehaviorModeItem);
    item.As<TCBehaviorModeItem>()->behaviorId = kWellInteractionBehaviorId;
    mode->items.Add(item.Get());
    return held;
  }
  return TERef();
}

}  // namespace

// Expects a system pack whose interaction types and type sets are still empty. An early failure
// leaves whatever was added before it in the pack, so the caller should not save a pack after a
// nonzero result.
int FillSampleInteractionSettings(TSystemResourcePack& pack) {
  TCharacterRSInteraction& interaction = pack.GetCharacterSettings().interaction;
  TERef typeHeld, setHeld, itemHeld;
  typeHeld.Adopt(new TInteractionType);
  setHeld.Adopt(new TInteractionTypeSet);
  itemHeld.Adopt(new TInteractionTypeSetItem);
  auto* type = typeHeld.As<TInteractionType>();
  auto* set = setHeld.As<TInteractionTypeSet>();
  type->name = kWellInteractionType;
  // AddItem returns a negative value on failure and numbers the item on success. An id other than
  // 1 means the list was already in use, and the well's fixed id would then point at another type.
  if (interaction.types.AddItem(type) < 0 || type->id != kWellTypeId)
    return Fail("the system pack's interaction types are not empty");
  set->name = kWellInteractionTypeSet;
  if (interaction.typeSets.AddItem(set) < 0 || set->id != kWellTypeSetId)
    return Fail("the system pack's interaction type sets are not empty");
  // The set refers to the type by id, so the minion's behaviour, which knows just the set, arrives
  // at the type the well offers.
  itemHeld.As<TInteractionTypeSetItem>()->interactionType.id = kWellTypeId;
  if (set->items.AddItem(itemHeld.As<TInteractionTypeSetItem>()) < 0) return Fail("cannot fill the well users' set");
  return 0;
}

int WriteSampleInteractions(const char* mapPath) {
  // The pack's components are stored by class.
  RegisterTimerComponentClasses();
  RegisterEntityEnumeratorClasses();
  RegisterInteractionResourceClasses();
  TKZResourcePack pack;
  pack.AssignPackNumber(kInteractionPackNumber);
  pack.SetPackName("SampleInteractions");
  pack.SetNextResourceNumber(kMinNextResourceNumber);
  pack.SetFilePath((std::string("C:\\") + kInteractionPackPath).c_str());
  TERef crate = NewTimedCrate(), shrine = NewShrine(), well = NewWell(), minion = NewWellMinion();
  // All four makers have run by now, and one empty result stops the run before the pack gets its
  // first resource.
  if (!crate || !shrine || !well || !minion) return Fail("cannot make the crate, the shrine and the well");
  const int32_t crateId = AddToPackLibrary(pack, crate, "TIMED_CRATE");
  const int32_t shrineId = AddToPackLibrary(pack, shrine, "SHRINE");
  const int32_t wellId = AddToPackLibrary(pack, well, "WELL");
  const int32_t minionId = AddToPackLibrary(pack, minion, kWellMinionKind);
  if (crateId < 0 || shrineId < 0 || wellId < 0 || minionId < 0)
    return Fail("cannot make the crate, the shrine and the well");
  // Once saved, the pack file stays on disk even if reading or writing the map fails afterwards.
  if (Failed(SavePackFile(&pack))) return Fail(std::string("cannot write ") + kInteractionPackPath);
  TERef held;
  TKZLayer* base = ReadMapWithBase(mapPath, held);
  if (!base) return Fail(std::string("cannot read the map and its base layer ") + mapPath);
  auto* map = held.As<TKZMap>();
  // Pairs the fixed entity ids with the resource ids just given out. A null alias means none is
  // set, as for the shrine.
  const struct {
    int32_t id;
    int32_t resourceId;
    const float* at;
    const char* alias;
  } placed[] = {{kTimedCrateId, crateId, kTimedCratePosition, kTimedCrateAlias},
                {kShrineId, shrineId, kShrinePosition, nullptr},
                {kWellId, wellId, kWellPosition, kWellAlias}};
  for (const auto& p : placed) {
    TERef made;
    made.Adopt(new TCustomOE);
    auto* object = made.As<TCustomOE>();
    object->id = p.id;
    object->resourceId = p.resourceId;
    if (p.alias) object->SetAlias(p.alias);
    StandOnGround(*map, object, p.at[0], p.at[1], 0.0f);
    object->enabled = 1;
    base->entities.Add(object);
  }
  // The minion is placed apart from the table because it needs its own entity class and an
  // appearance; unlike the objects, it is not given an enabled flag here.
  TERef minionMade;
  minionMade.Adopt(new TMinionE);
  auto* character = minionMade.As<TCharacterE>();
  character->id = kWellMinionId;
  character->resourceId = minionId;
  character->appearanceId = 1;
  StandOnGround(*map, character, kWellMinionPosition[0], kWellMinionPosition[1], 0.0f);
  base->entities.Add(character);
  // The pack's number, name and file go along with the map, since the new entities' resource ids
  // refer to that pack.
  if (!SaveMapWithPack(map, mapPath, kInteractionPackNumber, "SampleInteractions", kInteractionPackFile))
    return Fail(std::string("cannot write the map ") + mapPath);
  return 0;
}

}  // namespace sample
