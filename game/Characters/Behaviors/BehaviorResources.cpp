// The behaviour resource, its links, the modes and the resource manager.
#include <cstring>

#include "base/Math/ERandom.h"
#include "base/Object/EProperty.h"
#include "base/Storage/EStorageKeep.h"
#include "base/Storage/EStorageStream.h"
#include "base/System/EDebug.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Resources/CharacterBehaviors.h"
#include "game/Characters/Resources/CharacterResource.h"

namespace {

constexpr uint32_t kSlideResourceClassId = 0x46432f;  // TSlideBR
constexpr uint32_t kPropertyTypeConditionValue = 0x460767;
constexpr uint32_t kPropertyTypePickWeight = 0x464308;
constexpr uint32_t kPropertyTypeConditionList = 0x464325;
constexpr uint32_t kPropertyTypeScript = 0x466008;
constexpr uint32_t kPropertyTypeLookAtLink = 0x46415c;

// Reading keeps only entries of the list's kind: an empty entry or one of
// another class is dropped (logged).
void DropForeignEntries(TEObjectList* list, uint32_t classId, const char* what) {
  // Runs from the end, so removing an entry does not move those still to be looked at. Empty
  // entries go without a log line, since there is no class name to report.
  for (int32_t i = list->GetCount() - 1; i >= 0; --i) {
    TEObject* item = list->GetItem(i);
    if (item && item->IsKindOf(classId)) continue;
    if (item) DebugPrintf("Dropped a %s entry of class %s", kDebugWarning, what, item->GetClassName());
    list->RemoveAt(i);
  }
}

// The list's item when it is of the class, else null.
template <class T>
T* ItemOf(const TEObjectList& list, int32_t index) {
  TEObject* item = list.GetItem(index);
  return item && item->IsKindOf(T::kClassId) ? static_cast<T*>(item) : nullptr;
}

// Upper and lower case differ here, and a null name is compared as an empty one.
bool NamesEqual(const TEString& a, const char* b) { return std::strcmp(a.CStr(), b ? b : "") == 0; }

}  // namespace

// --- Links and scripting -----------------------------------------------------

void TCBehaviorResourceLink::SerializeFields(TEStorageStream* stream) {
  TELink::SerializeFields(stream);
  // Just the id is stored; -1 stands for no target. The pointer is looked up again by Resolve
  // after loading.
  stream->SerializeIntDefault(targetId, -1, 20);
}

// Turns the stored id into a pointer with the help of the owner's resource manager. Both pointers
// are cleared first, so nothing from an earlier owner remains when the new one is null or no
// character resource. An unknown id leaves the target null.
void TCBehaviorResourceLink::Resolve(TEObject* owner) {
  SetOwner(owner);
  target = nullptr;
  characterResource = nullptr;
  if (!owner || !owner->IsKindOf(TCharacterR::kClassId)) return;
  characterResource = static_cast<TCharacterR*>(owner);
  if (targetId != -1) target = characterResource->behaviorResources.FindResourceById(targetId);
}

// The id stays, so a later Resolve can find the target again.
void TCBehaviorResourceLink::ReleaseTarget() {
  target = nullptr;
  characterResource = nullptr;
}

void TCBehaviorResourceScripting::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  stream->SerializeString(scriptName, 40);
}

void TCBehaviorResourceScripting::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TEObject::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  if (answer.Declare("Name", "The name that is used to identify the behavior using scripting.", kPropertyTypeText)) {
    if (answer.IsGet())
      answer.SetWord(PropertyWordFromPointer(scriptName.GetCharacters()));
    else
      scriptName.AssignUpper(reinterpret_cast<const char*>(answer.Word()));
    // Reported for a read and a write alike, once the property is dealt with.
    answer.Answered();
  }
}

// --- The resource -----------------------------------------------------------

void TCBehaviorResourceRWHelper::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  // The helper has no data of its own to store: the fields below belong to the resource. Without
  // an owner, just the base part is written or read.
  if (!owner) return;
  stream->SerializeEmbedded(&owner->onStartScript, owner, 20);
  stream->SerializeEmbedded(&owner->onEndScript, owner, 21);
  stream->SerializeInt(owner->footprintModEnemy, 22);
  stream->SerializeInt(owner->footprintModFriendly, 23);
  stream->SerializeByte(owner->ignoreCharacterFootprints, 24);
  // The default is 1, so the stumble interrupt is allowed unless the data says otherwise.
  stream->SerializeByteDefault(owner->allowStumbleInterrupt, 1, 25);
  stream->SerializeEmbedded(&owner->lookAt, owner, 27);
  stream->SerializeEmbedded(&owner->scripting, owner, 28);
}

// Hands the helper its resource; without that link its SerializeFields would skip the resource's
// fields.
TCBehaviorResource::TCBehaviorResource() : rwHelper(this) {}

void TCBehaviorResource::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  // The helper goes in as an embedded object of its own. Several of its field numbers, such as 20
  // and 21, occur again below, so its fields cannot simply be moved up into this method.
  stream->SerializeEmbedded(&rwHelper, this, 16);
  stream->SerializeByteDefault(checkConditionsWhileRunning, 0, 17);
  stream->SerializeEmbedded(&conditions, this, 18);
  stream->SerializeEmbedded(&actions, this, 19);
  stream->SerializeString(name, 20);
  stream->SerializeFloat(repeatDelay, 21);
  stream->SerializeFloat(repeatDelaySpread, 22);
  stream->SerializeFloatDefault(conditionValue, 0.0f, 23);
  stream->SerializeEmbedded(&nextBehavior, this, 24);
  // This id is what modes and next-behaviour links store, so changing it breaks them: a mode drops
  // an item whose id is not found, and a link resolves to null.
  stream->SerializeInt(id, 25);
  stream->SerializeIntDefault(pickWeight, 1024, 26);
  stream->SerializeFloat(activateDelay, 27);
  stream->SerializeFloat(activateDelaySpread, 28);
  stream->SerializeEnumDefault(&condition, 4, 0, 29);
}

namespace {

// Footprint changes keep -1 for any negative value.
void FootprintMod(TEPropertyAnswer& answer, const char* name, const char* description, int32_t* field) {
  if (!answer.Declare(name, description, kPropertyTypeInt)) return;
  if (answer.IsGet()) {
    answer.SetWord(PropertyWordFromInt(*field));
  } else {
    const int32_t given = IntFromPropertyWord(answer.Word());
    *field = given < 0 ? -1 : given;
  }
  answer.Answered();
}

}  // namespace

// The same pass serves every kind of request: each line offers one property, and the answer object
// sorts out whether to declare, read or write it. Two footprint values go through FootprintMod
// because they need their range corrected on writing.
void TCBehaviorResource::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TEObject::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Text("Name", "", &name);
  answer.Float("ActivateDelay (s)", "When the Mode is started, this is the delay (in seconds) before the Behavior can be picked",
               &activateDelay);
  answer.Float("dActivateDelay (+-)", "Random +- (in seconds) added to ActivateDelay", &activateDelaySpread);
  answer.Float("RepeatDelay (s)", "When the Behavior finishes, this is the delay (in seconds) before it can be picked again",
               &repeatDelay);
  answer.Float("dRepeatDelay (+-)", "Random +- (in seconds) added to RepeatDelay", &repeatDelaySpread);
  // What is shown as Priority is kept in pickWeight; it is not the priority that a queue entry
  // carries.
  answer.Enum("Priority", "Used when picking between similar behaviors, higher priority behaviors are picked more often",
              kPropertyTypePickWeight, &pickWeight);
  answer.Enum("Condition", "Optional condition that must be true for the Behavior to be picked",
              kPropertyTypeConditionValue, &condition);
  answer.Float("ConditionValue", "Some Conditions require a Value to test against", &conditionValue);
  answer.Member("Next Behavior", "Optional linked Behavior that will be executed when this one completes successfully",
                TCBehaviorResourceLink::kPropertyType, &nextBehavior);
  answer.Object("Actions", "Specific actions for this behavior", &actions);
  answer.Member("Conditions", "Conditions when this behavior can be activated", kPropertyTypeConditionList, &conditions);
  answer.Bool("Check Conditions While Running",
              "Should the behavior terminate if it's conditions become invalid after it's started",
              &checkConditionsWhileRunning);
  answer.Member("Behavior OnStart Script", "This script is executed when the behavior starts running.",
                kPropertyTypeScript, &onStartScript);
  answer.Member("Behavior OnEnd Script", "This script is executed when the behavior ends running.", kPropertyTypeScript,
                &onEndScript);
  FootprintMod(answer, "Footprint Mod (Friendly)",
               "Added to a characters footprint for friendlies when the behavior is running (-1 disables foot print "
               "for friendlies)",
               &footprintModFriendly);
  FootprintMod(answer, "Footprint Mod (Enemy)",
               "Added to a characters footprint for enemies when the behavior is running (-1 disables foot print for "
               "enemies)",
               &footprintModEnemy);
  answer.Bool("Ignore Character Footprints",
              "if true then characters using this behavior will ignore all other character's footprints",
              &ignoreCharacterFootprints);
  answer.Member("Look At", "Look at deformation during this behavior", kPropertyTypeLookAtLink, &lookAt);
  answer.Object("Scripting Control", "Properties that are used to interface with scripting control.", &scripting);
  // Offered just for kinds that support it. The field is stored for all of them, so its value
  // survives even where it cannot be edited.
  if (SupportsStumbleInterrupt())
    answer.Bool("Allow Stumble Interrupt", "If false then the behavior cannot be interrupted by stumble calls",
                &allowStumbleInterrupt);
}

// CreateBehavior supplies the object; this method checks it and ties it to the resource. If
// nothing comes back, or something that is no behaviour, the result is -1 and out keeps its old
// value. CreateBehaviors then skips this resource.
int32_t TCBehaviorResource::Instantiate(TERef& out) {
  TERef made;
  CreateBehavior(made);
  auto* behavior = made.Get() && made->IsKindOf(TCBehavior::kClassId) ? made.As<TCBehavior>() : nullptr;
  if (!behavior) return -1;
  // The link back is what the manager's lookups by id, name or resource depend on.
  behavior->resource = this;
  out = behavior;
  return 0;
}

void TCBehaviorResource::ResolveLinks(TEObject* table, TCharacterR* kind) {
  (void)table;
  // Called even when kind is null, because Resolve then clears the old target. The other links are
  // left as they are in that case. The target is searched by id, so the manager's resources must
  // be loaded by now, though they need not be resolved.
  nextBehavior.Resolve(kind);
  if (kind) {
    actions.Resolve(&kind->actionManager);
    // The condition list receives the character resource as a plain pointer value. It has to be
    // cleared in ReleaseLinks, or it would outlast that resource's release.
    conditions.SetValue(reinterpret_cast<uintptr_t>(kind));
    lookAt.SetOwner(kind);
  }
}

// Undoes ResolveLinks. Stored values such as the next behaviour's id remain, so the resource can
// be resolved again.
void TCBehaviorResource::ReleaseLinks() {
  actions.ReleaseLinks();
  nextBehavior.ReleaseTarget();
  conditions.ClearValue();
  lookAt.ClearOwner();
}

// --- Modes -------------------------------------------------------------------

void TCBehaviorModeItem::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  // The item names its behaviour by id alone. The resource pointer is not stored; ResolveModes
  // fills it in.
  stream->SerializeInt(behaviorId, 20);
  stream->SerializeEmbedded(&conditions, this, 21);
}

void TCBehaviorModeItem::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TEObject::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Member("Conditions", "", kPropertyTypeConditionList, &conditions);
}

void TCBehaviorModeItem::ResolveLinks(TCBehaviorMode* mode) {
  TCBehaviorResourceManager* manager = mode ? mode->resourceManager : nullptr;
  // Reaches the character resource by way of the mode, so the mode's resourceManager and that
  // manager's characterResource must be set first. If either is missing, the conditions keep what
  // they had.
  if (manager && manager->characterResource) conditions.SetValue(reinterpret_cast<uintptr_t>(manager->characterResource));
}

void TCBehaviorModeItem::ReleaseLinks() { conditions.ClearValue(); }

// Empty entries and those of another class are passed over without being removed; ResolveModes has
// already dropped them when it calls this.
void TCBehaviorModeItemList::ResolveAll(TCBehaviorMode* mode) {
  resolved = 1;
  for (int32_t i = 0; i < GetCount(); ++i)
    if (auto* item = ItemOf<TCBehaviorModeItem>(*this, i)) item->ResolveLinks(mode);
}

void TCBehaviorModeItemList::ReleaseAll() {
  for (int32_t i = 0; i < GetCount(); ++i)
    if (auto* item = ItemOf<TCBehaviorModeItem>(*this, i)) item->ReleaseLinks();
  resolved = 0;
}

void TCBehaviorMode::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  stream->SerializeString(name, 30);
  stream->SerializeEmbedded(&items, this, 31);
  // Entries are dropped just on reading, so writing leaves the list as it is. Later code can then
  // count on the entries' class after a load.
  if (IsReadingStorage(stream)) DropForeignEntries(&items, TCBehaviorModeItem::kClassId, "behaviour mode item");
  stream->SerializeEmbedded(&actions, this, 32);
  stream->SerializeByte(isDefault, 33);
  stream->SerializeEmbedded(&onSelectScript, this, 34);
}

void TCBehaviorMode::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TEObject::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  if (answer.Declare("Name", "", kPropertyTypeText)) {
    if (answer.IsGet()) {
      answer.SetWord(PropertyWordFromPointer(name.GetCharacters()));
    } else {
      // Names set here are in upper case, and FindModeIndexByName compares with case, so callers
      // have to pass upper case to find them.
      name.AssignUpper(reinterpret_cast<const char*>(answer.Word()));
      // Needs the manager to see the other modes' names. A mode without one keeps the name as
      // given, even if it is taken elsewhere.
      if (resourceManager) MakeNameUnique(this, resourceManager);
    }
    answer.Answered();
  }
  answer.Object("Actions", "Actions used when behavior doesn't specify it.", &actions);
  if (answer.Declare("Default", "Makes this the default behavior when a character is placed in the editor.",
                     kPropertyTypeBool)) {
    if (answer.IsGet()) {
      answer.SetWord(isDefault);
    } else if (answer.Word() != 0 && resourceManager) {
      // Clearing the mark on the other modes first keeps at most one default. Writing false does
      // nothing, so the default can be moved to another mode but not switched off here.
      for (int32_t i = 0; i < resourceManager->modes.GetCount(); ++i)
        if (TCBehaviorMode* other = resourceManager->GetMode(i)) other->isDefault = 0;
      isDefault = 1;
    }
    answer.Answered();
  }
  answer.Member("OnSelect Script",
                "This script is executed for this character when the system switches to this behavior mode",
                kPropertyTypeScript, &onSelectScript);
}

// Reads resolvedResource, so it finds nothing before ResolveModes has run or after ReleaseModes.
// The answer is an index into the items, or -1.
int32_t TCBehaviorMode::FindLastSlideItem() const {
  for (int32_t i = items.GetCount() - 1; i >= 0; --i) {
    const auto* item = ItemOf<TCBehaviorModeItem>(items, i);
    if (item && item->resolvedResource && item->resolvedResource->IsKindOf(kSlideResourceClassId)) return i;
  }
  return -1;
}

// With duplicate names the last mode wins. Since -1 means not found, callers test the index before
// they use it.
int32_t FindModeIndexByName(const TCBehaviorModeList& modes, const char* name) {
  for (int32_t i = modes.GetCount() - 1; i >= 0; --i) {
    const auto* mode = ItemOf<TCBehaviorMode>(modes, i);
    if (mode && NamesEqual(mode->name, name)) return i;
  }
  return -1;
}

// Goes forward, so the first marked mode wins if loaded data marks several. Without a mark the
// answer is null, not the first mode.
TCBehaviorMode* FindDefaultMode(const TCBehaviorResourceManager* manager) {
  if (!manager) return nullptr;
  for (int32_t i = 0; i < manager->modes.GetCount(); ++i)
    if (TCBehaviorMode* mode = manager->GetMode(i); mode && mode->isDefault) return mode;
  return nullptr;
}

// Settles the mode's name in upper case and adds a number when it is empty or already taken.
// Without a mode or a manager nothing changes.
void MakeNameUnique(TCBehaviorMode* mode, TCBehaviorResourceManager* manager) {
  if (!mode || !manager) return;
  TEString wanted;
  wanted.AssignUpper(mode->name.CStr());
  // The old name is taken off the mode before the search; otherwise the mode could find itself and
  // count its own name as taken.
  mode->name.Assign("");
  if (!wanted.IsEmpty() && FindModeIndexByName(manager->modes, wanted.CStr()) < 0) {
    mode->name.Assign(wanted.CStr());
    return;
  }
  if (wanted.IsEmpty()) wanted.Assign("NONAME");
  TEString candidate;
  // Tries numbers from 1 up until one is free: with ATTACK and ATTACK1 taken, the result is
  // ATTACK2. The candidate is rebuilt from the wanted name each time, so the numbers do not pile
  // up. As the list of modes is finite, a free number is reached.
  for (int32_t number = 1;; ++number) {
    candidate.Assign(wanted.CStr());
    candidate.AppendInt(number);
    if (FindModeIndexByName(manager->modes, candidate.CStr()) < 0) break;
  }
  mode->name.Assign(candidate.CStr());
}

void ResolveModes(TCBehaviorResourceManager* manager) {
  for (int32_t m = 0; m < manager->modes.GetCount(); ++m) {
    TCBehaviorMode* mode = manager->GetMode(m);
    if (!mode) continue;
    // Has to come before ResolveAll, because each item gets to the character resource through this
    // pointer.
    mode->resourceManager = manager;
    // Links the items to their resources by id. Those that are empty, of another class or without
    // a matching resource are logged and removed for good, so a later save no longer contains
    // them. Going from the end keeps the remaining indices right.
    for (int32_t i = mode->items.GetCount() - 1; i >= 0; --i) {
      auto* item = ItemOf<TCBehaviorModeItem>(mode->items, i);
      if (item) item->resolvedResource = manager->FindResourceById(item->behaviorId);
      if (item && item->resolvedResource) continue;
      DebugPrintf("Behavior removed from mode: %s", kDebugWarning, mode->name.CStr());
      mode->items.RemoveAt(i);
    }
    mode->items.ResolveAll(mode);
    mode->characterResource = manager->characterResource;
    // Cleared first, so that without a character resource no set from an earlier one is left.
    mode->actionSet = nullptr;
    if (manager->characterResource) {
      mode->actions.Resolve(&manager->characterResource->actionManager);
      // Read after Resolve on the line above, which is given the action manager to find the set
      // in.
      mode->actionSet = mode->actions.setLink.set;
    }
  }
}

// Takes back the pointers that ResolveModes set, down to each item's resource. Ids and names stay
// for the next resolve, but items removed there do not come back.
void ReleaseModes(TCBehaviorResourceManager* manager) {
  for (int32_t m = 0; m < manager->modes.GetCount(); ++m) {
    TCBehaviorMode* mode = manager->GetMode(m);
    if (!mode) continue;
    mode->resourceManager = nullptr;
    mode->items.ReleaseAll();
    mode->actions.ReleaseLinks();
    mode->characterResource = nullptr;
    mode->actionSet = nullptr;
    for (int32_t i = 0; i < mode->items.GetCount(); ++i)
      if (auto* item = ItemOf<TCBehaviorModeItem>(mode->items, i)) item->resolvedResource = nullptr;
  }
}

void TCBehaviorModeLink::SerializeFields(TEStorageStream* stream) {
  TELink::SerializeFields(stream);
  stream->SerializeString(modeName, 30);
}

// The mode's name is kept, so the link can be resolved once a manager is set again.
void TCBehaviorModeLink::Reset() {
  resourceManager = nullptr;
  mode = nullptr;
}

// Looks for the named mode first and falls back to the default one when the name is empty or
// unknown. The result can still be null: without a manager, or when no mode is marked as default.
void TCBehaviorModeLink::Resolve() {
  mode = nullptr;
  if (!resourceManager) return;
  if (!modeName.IsEmpty()) {
    const int32_t index = FindModeIndexByName(resourceManager->modes, modeName.CStr());
    if (index >= 0) mode = resourceManager->GetMode(index);
  }
  if (!mode) mode = FindDefaultMode(resourceManager);
}

// --- The resource manager -----------------------------------------------------

void TCBehaviorResourceManager::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  // Resources and modes are stored separately and meet only through ids, so neither needs the
  // other while loading; ResolveLinks joins them afterwards.
  stream->SerializeEmbedded(&resources, this, 20);
  if (IsReadingStorage(stream)) DropForeignEntries(&resources, TCBehaviorResource::kClassId, "behaviour resource");
  stream->SerializeInt(keptValue, 22);
  stream->SerializeEmbedded(&modes, this, 24);
  if (IsReadingStorage(stream)) DropForeignEntries(&modes, TCBehaviorMode::kClassId, "behaviour mode");
}

// An entry of another class gives null, just like an empty one, so callers need a single test.
TCBehaviorResource* TCBehaviorResourceManager::GetResource(int32_t index) const {
  return ItemOf<TCBehaviorResource>(resources, index);
}

TCBehaviorMode* TCBehaviorResourceManager::GetMode(int32_t index) const {
  return ItemOf<TCBehaviorMode>(modes, index);
}

// Joins everything after loading. The character resource is set first because the modes read it
// from here, and entries that are no resources are removed on the way, from the end so that the
// indices hold.
void TCBehaviorResourceManager::ResolveLinks(TEObject* table, TCharacterR* kind) {
  resourceTable = table;
  characterResource = kind;
  for (int32_t i = resources.GetCount() - 1; i >= 0; --i) {
    if (TCBehaviorResource* resource = GetResource(i))
      resource->ResolveLinks(table, kind);
    else
      resources.RemoveAt(i);
  }
  // Comes last: it searches the cleaned list by id, and it drops mode items whose resource is not
  // there.
  ResolveModes(this);
}

void TCBehaviorResourceManager::ReleaseLinks() {
  resourceTable = nullptr;
  characterResource = nullptr;
  for (int32_t i = 0; i < resources.GetCount(); ++i)
    if (TCBehaviorResource* resource = GetResource(i)) resource->ReleaseLinks();
  ReleaseModes(this);
}

// The first resource of the class whose conditions hold for the character. With a null character
// the conditions are not tested, and the first of the class is returned.
TCBehaviorResource* TCBehaviorResourceManager::FindResourceOfClass(uint32_t classId, TCharacterE* character) const {
  for (int32_t i = 0; i < resources.GetCount(); ++i) {
    TCBehaviorResource* resource = GetResource(i);
    if (!resource || !resource->IsKindOf(classId)) continue;
    if (!character || resource->conditions.TestAll(character)) return resource;
  }
  return nullptr;
}

// Searches from the end, as RebuildCandidates does for behaviours, so both prefer the later one
// when an id occurs twice.
TCBehaviorResource* TCBehaviorResourceManager::FindResourceById(int32_t resourceId) const {
  for (int32_t i = resources.GetCount() - 1; i >= 0; --i)
    if (TCBehaviorResource* resource = GetResource(i); resource && resource->id == resourceId) return resource;
  return nullptr;
}

// Adds to out without emptying it, so what the caller had there stays. The result is 0 if at least
// one was added, else -1.
int32_t TCBehaviorResourceManager::CollectResurrectResources(TEObjectList& out) const {
  int32_t found = 0;
  for (int32_t i = 0; i < resources.GetCount(); ++i)
    if (TEObject* item = resources.GetItem(i); item && item->IsKindOf(kBlueMinionResurrectResourceClassId)) {
      out.Add(item);
      ++found;
    }
  return found > 0 ? 0 : -1;
}

// Gives the index of a matching resource, or -1. In the query, a class of -1 accepts every class
// and a null name every name; both tests must pass.
int32_t TCBehaviorResourceManager::PickResource(const TCBehaviorResourceQuery& query) const {
  auto matches = [&query](const TCBehaviorResource* resource) {
    if (!resource) return false;
    if (query.classId != -1 && !resource->IsKindOf(static_cast<uint32_t>(query.classId))) return false;
    return !query.scriptingName || std::strcmp(resource->scripting.scriptName.CStr(), query.scriptingName) == 0;
  };
  int32_t count = 0;
  int32_t first = -1;
  for (int32_t i = 0; i < resources.GetCount(); ++i) {
    if (!matches(GetResource(i))) continue;
    if (first < 0) first = i;
    // Without a random pick the first match is the answer, and no random number is used up.
    if (!query.pickRandom) return i;
    ++count;
  }
  // With no match first is still -1; with one it is that match. Neither case draws a number, so
  // the generator moves on just when there is a real choice.
  if (count <= 1) return first;
  int32_t chosen = RandomRange(0, count - 1);
  // Goes through the matches again and counts chosen down, touching it just on a match. With
  // matches at 2, 5 and 9 and chosen = 1, index 2 lowers it to 0, and index 5 is returned.
  for (int32_t i = 0; i < resources.GetCount(); ++i)
    if (matches(GetResource(i)) && chosen-- == 0) return i;
  return -1;
}
