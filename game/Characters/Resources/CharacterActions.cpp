/*
 * Stores, edits and resolves the actions a character can perform, and picks one of them by
 * weighted chance. Saved data refers to actions and sets by number, and the resolve calls turn
 * those numbers into pointers. ResolveActionList comes first, because it numbers the actions that
 * have no id yet; the manager's ResolveLinks then ties each set's items to that list, and the
 * action and set links look their targets up through the manager. After that a selection or a set
 * filters its actions with a query and either draws one or collects them all. ReleaseLinks drops
 * the pointers again but leaves the numbers, so the data can be resolved anew.
 */
#include "game/Characters/Resources/CharacterActions.h"

#include <climits>
#include <cstring>
#include <vector>

#include "base/Math/ERandom.h"
#include "base/Object/EList.h"
#include "base/Object/EProperty.h"
#include "base/Resource/EResourceManager.h"
#include "base/Storage/EStorageStream.h"
#include "base/System/EDebug.h"
#include "render/Models/REAnimation.h"
#include "render/Models/REMixer.h"

// ---------------------------------------------------------------------------
// Action resource bases.

void InitActionQuery(TCActionQuery* query) {
  // The whole query goes back to its defaults before the two fields are set, so a caller fills in
  // the class and the exact flag after this call, not before it.
  if (!query) return;
  *query = TCActionQuery();
  query->mode = 2;
  query->option = 1;
}

void TActionResource::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  stream->SerializeString(name, 10);
  // An id of -1 stands for none yet; ResolveActionList replaces it with a free one.
  stream->SerializeIntDefault(actionId, -1, 17);
  // The default depends on the stream's mode: under mode 1 it is the significance the object holds
  // at this moment, otherwise 0. A value set before the call therefore reaches the default under
  // mode 1 alone.
  const uint32_t defaultSignificance = stream->HasMode(1) ? static_cast<uint32_t>(significance) : 0u;
  stream->SerializeEnumDefault(&significance, 4, defaultSignificance, 18);
}

void TActionResource::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TEObject::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Text("Name", "", &name);
  answer.Enum("Significance",
              "Significance (for look at) that is added to the significance of the character performing this actor.",
              kPropertyTypeSignificance, &significance);
}

void TCActionR::SerializeFields(TEStorageStream* stream) {
  TActionResource::SerializeFields(stream);
  stream->SerializeEmbedded(&multimedia, this, 15);
}

void TCActionR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TActionResource::AccessProperty(request, value);
  // An action without multimedia does not answer the property at all, neither for a get nor for a
  // set.
  if (!HasMultimedia()) return;
  TEPropertyAnswer answer(request, value);
  if (answer.IsSet()) {
    if (request->name && std::strcmp(request->name, "Multimedia") == 0) return;  // get only
  }
  answer.Member("Multimedia", "", kPropertyTypeMultimedia, &multimedia);
}

void CreateActionEntityById(uint32_t classId, TERef& out) { CreateObjectByClassId(classId, out); }

void TCActionR::CreateActionEntity(TERef& out) { CreateActionEntityById(0x464008, out); }

void TCActionR::ResolveLinks(TEObject* newOwner, TEResourceManager* table) {
  owner = newOwner;
  // The action's lists (a move's footsteps too: the kinds below resolve
  // through this one) resolve their items' links against this resource.
  multimedia.ResolveLinks(this, table);
  if (IsKindOf(TCCustomMoveAR::kClassId)) static_cast<TCCustomMoveAR*>(this)->footsteps.ResolveLinks(this, table);
}

void TCActionR::ReleaseLinks() {
  multimedia.ReleaseLinks();
  if (IsKindOf(TCCustomMoveAR::kClassId)) static_cast<TCCustomMoveAR*>(this)->footsteps.ReleaseLinks();
}

// Without the exact flag a derived class matches too: a query for TCActionR's class accepts a
// TCCustomAR, while the same query with exact set takes plain TCActionR objects alone.
bool TCActionR::MatchesQuery(const TCActionQuery& query) const {
  return query.exact ? GetClassId() == query.classId : IsKindOf(query.classId);
}

void TCActionR::PreviewAnimationAndMultimedia(TREAnimationResource* animation, TEObject* preview,
                                              TMultimediaR* list) {
  if (animation) PreviewAnimation(animation, preview);
  (void)list;  // the lists' preview comes with the multimedia playback
}

void TCCustomAR::SerializeFields(TEStorageStream* stream) {
  TCActionR::SerializeFields(stream);
  stream->SerializeEmbedded(&animation, this, 20);
}

void TCCustomAR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TCActionR::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  if (answer.IsSet() && request->name && std::strcmp(request->name, "Animation") == 0) return;  // get only
  answer.Member("Animation", "", 0x400203, &animation);
}

// The two parts get different owners: the base call resolves the multimedia against this action,
// while the animation is attached to the owner passed in.
void TCCustomAR::ResolveLinks(TEObject* newOwner, TEResourceManager* table) {
  customOwner = newOwner;
  TCActionR::ResolveLinks(newOwner, table);
  // With a null table the owner is still recorded and the multimedia still resolved, but the
  // animation link is left as it was.
  if (table) animation.AttachAnimation(newOwner, table);
}

void TCCustomAR::ReleaseLinks() {
  TCActionR::ReleaseLinks();
  animation.DetachAnimation();
}

// Null covers both an empty link and a target of some other class, so callers test one result. The
// const_cast is there because the link getter is not const.
TREAnimationResource* TCCustomAR::GetAnimation() const {
  TEResource* target = const_cast<TKZAnimationLink&>(animation).GetAnimationResourceLink()->GetResource();
  return target && target->IsKindOf(TREAnimationResource::kClassId) ? static_cast<TREAnimationResource*>(target)
                                                                    : nullptr;
}

// The duration follows the speed held by this action's link, so two actions sharing one animation
// resource can last differently. 0 means there is no animation.
int64_t TCCustomAR::GetAnimationDuration() {
  const TREAnimationResource* resource = GetAnimation();
  return resource ? PlayDurationAtSpeed(resource->duration, animation.GetSpeed()) : 0;
}

// ---------------------------------------------------------------------------
// Action lists.

int32_t NextFreeActionId(const TEObjectList* list) {
  // Ids at or above the count cannot all be taken below it: a bitmap of the
  // first count + 1 ids holds the answer.
  const int32_t count = list ? list->GetCount() : 0;
  // One flag more than there are items: with ids 0, 1 and 7 in a list of three, flags 0 and 1 are
  // set, 7 is out of range and the answer is 2; with 0, 1 and 2 the answer is 3.
  std::vector<bool> taken(static_cast<size_t>(count) + 1, false);
  for (int32_t i = 0; i < count; ++i) {
    const TEObject* item = list->GetItem(i);
    if (!item || !item->IsKindOf(TActionResource::kClassId)) continue;
    const int32_t id = static_cast<const TActionResource*>(item)->actionId;
    // The range test keeps unassigned (-1) and large ids from indexing outside the bitmap; neither
    // can affect the answer.
    if (id >= 0 && id <= count) taken[id] = true;
  }
  // The loop needs no bounds check, since count items can set at most count of the count + 1 flags
  // and one stays clear.
  int32_t id = 0;
  while (taken[id]) ++id;
  return id;
}

// The search runs from the end, so of several actions with the same id the last one wins. An id of
// -1 is not special here and would match an action not numbered yet.
TCActionR* FindActionById(const TEObjectList* list, int32_t id) {
  if (!list) return nullptr;
  for (int32_t i = list->GetCount() - 1; i >= 0; --i) {
    TEObject* item = list->GetItem(i);
    if (item && item->IsKindOf(TCActionR::kClassId) && static_cast<TCActionR*>(item)->actionId == id)
      return static_cast<TCActionR*>(item);
  }
  return nullptr;
}

void ResolveActionList(TCActionListR* list, TEObject* owner, TEResourceManager* table) {
  if (!list) return;
  list->RemoveNulls();
  for (int32_t i = 0; i < list->GetCount(); ++i) {
    TEObject* item = list->GetItem(i);
    if (!item || !item->IsKindOf(TCActionR::kClassId)) continue;
    auto* resource = static_cast<TCActionR*>(item);
    // Ids are given one at a time, each search seeing those given before it: a list with -1, 0, -1
    // becomes 1, 0, 2. An id already present is kept, because set items and links refer to the
    // action by it.
    if (resource->actionId == -1) resource->actionId = NextFreeActionId(list);
    resource->ResolveLinks(owner, table);
  }
}

// ---------------------------------------------------------------------------
// Action sets, links and selections.

void TCActionSetItem::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  stream->SerializeIntDefault(weight, 1, 20);
  stream->SerializeIntDefault(actionId, -1, 21);
}

void TCActionSetItem::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TEObject::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  // Only the weight is offered for editing; the action id is not a property here.
  answer.Int("Weight", "Used for random selection", &weight);
}

void TCActionSet::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  stream->SerializeInt(setId, 30);
  stream->SerializeString(name, 31);
  stream->SerializeEmbedded(&items, this, 32);
  stream->SerializeByte(nameLocked, 33);
}

void TCActionSet::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TEObject::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  // A locked name can still be read, but a set request for it is dropped. The manager recognises
  // its default set by name alone, so a rename would make it look missing.
  if (nameLocked && answer.IsSet() && request->name && std::strcmp(request->name, "Name") == 0) return;
  answer.Text("Name", "", &name);
}

// Needs the manager and its action list to be in place: without either, no id can be found and
// every item is removed from the set.
void TCActionSet::ResolveItems() {
  TCActionListR* list = manager ? manager->actionList : nullptr;
  // Walking backwards keeps the indices still to be visited valid when RemoveAt takes an entry
  // out.
  for (int32_t i = items.GetCount() - 1; i >= 0; --i) {
    TEObject* entry = items.GetItem(i);
    auto* item = entry && entry->IsKindOf(TCActionSetItem::kClassId) ? static_cast<TCActionSetItem*>(entry) : nullptr;
    TCActionR* found = item ? FindActionById(list, item->actionId) : nullptr;
    if (item && found) {
      item->action = found;
      continue;
    }
    // Reached for a null entry, an entry that is not a set item and an id the list does not know.
    // The text names the set, as there is no action to name.
    TEString text("Action removed from ActionSet: ");
    text.Append(name);
    DebugWrite(4, text.CStr());
    items.RemoveAt(i);
  }
}

namespace {

// A null action does not match, so items whose links were released drop out of draws and
// collections.
bool Matches(const TCActionR* action, const TCActionQuery& query) { return action && action->MatchesQuery(query); }

// The pairs of a weighted draw, kept on the stack up to a size that covers
// every set in practice, in a chance list beyond. The draw is the chance
// list's: the non-negative weights summed, a value below the sum from the
// thread's generator, the pair whose cumulative range holds it.
class Candidates {
 public:
  static constexpr int32_t kInline = 64;
  void Add(TCActionR* action, int32_t weight) {
    if (count_ < kInline) {
      inline_[count_] = {reinterpret_cast<uintptr_t>(action), weight};
    } else {
      // When the 65th candidate arrives the 64 stored pairs are copied over once, in order, and it
      // is added after them; later ones go straight to the chance list.
      if (count_ == kInline)
        for (const TEChancePair& pair : inline_) spill_.Add(pair.value, pair.weight);
      spill_.Add(reinterpret_cast<uintptr_t>(action), weight);
    }
    ++count_;
  }
  int32_t GetCount() const { return count_; }
  TCActionR* Draw() const {
    // At exactly 64 candidates the pairs are still in the array and the chance list is empty, so
    // the test must be "greater than".
    if (count_ > kInline) {
      const int32_t index = spill_.PickRandom();
      return index < 0 ? nullptr : reinterpret_cast<TCActionR*>(spill_.GetItems()[index].value);
    }
    // The sum is 64 bits wide because even two large weights can overflow 32.
    int64_t sum = 0;
    for (int32_t i = 0; i < count_; ++i)
      if (inline_[i].weight >= 0) sum += inline_[i].weight;
    // Candidates whose weights are all zero or negative give null, just as an empty list does, so
    // a match alone does not guarantee a draw.
    if (count_ == 0 || sum <= 0) return nullptr;
    // The range is capped to what the generator's 32-bit argument can hold; it never exceeds the
    // sum, so the value drawn still falls inside some candidate's range.
    const int32_t range = sum > INT32_MAX ? INT32_MAX : static_cast<int32_t>(sum);
    const int64_t r = RandomIndex(range);
    int64_t start = 0;
    // Weights 2, -1, 0 and 3 sum to 5: values 0 and 1 pick the first, 2 to 4 the fourth. The
    // negative weight is skipped here as in the sum, or the ranges would shift, and the zero one
    // has an empty range.
    for (int32_t i = 0; i < count_; ++i) {
      const int32_t w = inline_[i].weight;
      if (w < 0) continue;
      if (r < start + w) return reinterpret_cast<TCActionR*>(inline_[i].value);
      start += w;
    }
    return nullptr;
  }

 private:
  TEChancePair inline_[kInline];
  int32_t count_ = 0;
  TEChanceList spill_;
};

// The selection's action first (by the caller), then the set's items.
void AddCandidates(Candidates* chances, TEObjectList* collected, int16_t* count, const TCActionSet* set,
                   const TCActionQuery& query) {
  if (!set) return;
  for (int32_t i = 0; i < set->items.GetCount(); ++i) {
    // The cast is unchecked and relies on ResolveItems having removed entries of other classes.
    const auto* item = static_cast<const TCActionSetItem*>(set->items.GetItem(i));
    if (!item || !Matches(item->action, query)) continue;
    if (chances) chances->Add(item->action, item->weight);
    if (collected) collected->Add(item->action);
    ++*count;
  }
}

}  // namespace

// The query filters before the draw, so the odds are shared among the matching items alone: of
// weights 1 and 3 with only the first matching, the first is certain.
TCActionR* TCActionSet::BuildChanceList(const TCActionSet* set, const TCActionQuery& query) {
  Candidates chances;
  int16_t count = 0;
  AddCandidates(&chances, nullptr, &count, set, query);
  return chances.Draw();
}

// Weights play no part here: an item with weight 0 is collected and counted although a draw would
// not pick it.
int16_t TCActionSet::CollectActions(TEObjectList* result, const TCActionSet* set, const TCActionQuery& query) {
  int16_t count = 0;
  AddCandidates(nullptr, result, &count, set, query);
  return count;
}

// The direct action and the set's items compete in one draw: an action weight of 2 against two set
// items of 1 each gives the direct action half the draws. An action that is also in the set has
// both weights.
TCActionR* TCActionSelection::BuildChanceList(const TCActionSelection* selection, const TCActionQuery& query) {
  if (!selection) return nullptr;
  Candidates chances;
  int16_t count = 0;
  if (Matches(selection->actionLink.action, query)) {
    chances.Add(selection->actionLink.action, selection->actionWeight);
    ++count;
  }
  AddCandidates(&chances, nullptr, &count, selection->setLink.set, query);
  return chances.Draw();
}

// The result list may be null when only the count is wanted. An action linked directly and also
// present in the set is counted twice.
int16_t TCActionSelection::CollectActions(TEObjectList* result, const TCActionSelection* selection,
                                          const TCActionQuery& query) {
  if (!selection) return 0;
  int16_t count = 0;
  if (Matches(selection->actionLink.action, query)) {
    if (result) result->Add(selection->actionLink.action);
    ++count;
  }
  AddCandidates(nullptr, result, &count, selection->setLink.set, query);
  return count;
}

void TCActionSelection::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  stream->SerializeEmbedded(&actionLink, this, 30);
  stream->SerializeInt(actionWeight, 31);
  stream->SerializeEmbedded(&setLink, this, 32);
}

void TCActionSelection::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TEObject::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  // Set requests naming either link are dropped below, so the embedded links can be fetched but
  // not replaced; the weight between them accepts sets.
  const bool setting = answer.IsSet() && request->name;
  if (!(setting && std::strcmp(request->name, "Action") == 0))
    answer.Member("Action", "Link to the action that might be selected.", 0x46413e, &actionLink);
  answer.Int("Action Weight", "Selection Weight of this action when is used in combination with a set", &actionWeight);
  if (!(setting && std::strcmp(request->name, "Action Set") == 0))
    answer.Member("Action Set", "Link to action set", 0x46413f, &setLink);
}

void TCActionLink::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  // Only the number is stored; the pointer is found again by Resolve.
  stream->SerializeIntDefault(actionId, -1, 20);
}

void TCActionLink::Resolve(TCActionManager* value) {
  manager = value;
  // An id of -1 leaves the pointer untouched. Any other id overwrites it, with null when there is
  // no manager or the list does not have the action.
  if (actionId != -1) action = FindActionById(value ? value->actionList : nullptr, actionId);
}

void TCActionSetLink::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  stream->SerializeIntDefault(setId, -1, 20);
  stream->SerializeString(setName, 21);
}

void TCActionSetLink::Resolve(TCActionManager* value) {
  manager = value;
  // The lookup goes by id alone, and the stored name takes no part. Unlike an action link, an id
  // of -1 clears the pointer here, because FindSetById answers null for it.
  set = value ? value->FindSetById(setId) : nullptr;
}

void TCActionManager::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  // The last number given out is kept with the sets, so numbering carries on from it after
  // loading.
  stream->SerializeInt(lastSetId, 30);
  stream->SerializeEmbedded(&sets, this, 31);
}

void TCActionManager::ResolveLinks(TCActionListR* list) {
  actionList = list;
  // A pack's set list may hold objects of any class: only sets stay.
  for (int32_t i = sets.GetCount() - 1; i >= 0; --i)
    if (TEObject* item = sets.GetItem(i); item && !item->IsKindOf(TCActionSet::kClassId)) sets.RemoveAt(i);
  const int32_t found = FindDefaultSet();
  if (found >= 0) {
    defaultSet = static_cast<TCActionSet*>(sets.GetItem(found));
  } else {
    TERef made;
    made.Adopt(new TCActionSet());
    if (auto* set = made.As<TCActionSet>()) {
      // This is the name FindDefaultSet compares with, so the next resolve finds this set again
      // instead of making a second one.
      set->name = kDefaultSetName;
      set->nameLocked = 1;
      AssignSetId(set);
      sets.Add(set);
      defaultSet = set;
    }
  }
  for (int32_t i = 0; i < sets.GetCount(); ++i) {
    auto* set = static_cast<TCActionSet*>(sets.GetItem(i));
    if (!set) continue;
    // Must come before ResolveItems, which reaches the action list through the set's manager.
    // Entries of other classes are gone by now, but null ones were kept above, hence the test
    // before this.
    set->manager = this;
    set->ResolveItems();
  }
}

void TCActionManager::ReleaseLinks() {
  for (int32_t i = 0; i < sets.GetCount(); ++i) {
    auto* set = static_cast<TCActionSet*>(sets.GetItem(i));
    if (!set) continue;
    // The items and their ids stay, and only the pointers are cleared, so a later ResolveLinks can
    // look the actions up again.
    for (int32_t j = 0; j < set->items.GetCount(); ++j)
      if (auto* item = static_cast<TCActionSetItem*>(set->items.GetItem(j))) item->action = nullptr;
    set->manager = nullptr;
  }
}

int32_t TCActionManager::NextFreeSetId() {
  auto taken = [this](int32_t id) {
    for (int32_t i = sets.GetCount() - 1; i >= 0; --i) {
      const auto* set = static_cast<const TCActionSet*>(sets.GetItem(i));
      if (set && set->setId == id) return true;
    }
    return false;
  };
  // A stored last id below 0 (-1 means no set) counts from 0 on.
  int32_t id = lastSetId < 0 ? -1 : lastSetId;
  // Counting resumes after the last id: with 4 stored and sets 5 and 6 present, the result is 7;
  // with -1 stored and no sets it is 0.
  do {
    if (id == INT32_MAX) {
      // Counting on would overflow: the smallest free non-negative id.
      id = 0;
      while (taken(id)) ++id;
      break;
    }
    ++id;
  } while (taken(id));
  // Stored even if the caller does not use the id, so two calls in a row give different numbers.
  // After the search from 0, counting continues from the small id found.
  lastSetId = id;
  return id;
}

void TCActionManager::AssignSetId(TCActionSet* set) {
  // A set that has an id keeps it, since set links store that number.
  if (set && set->setId == -1) set->setId = NextFreeSetId();
}

int32_t TCActionManager::FindDefaultSet() const {
  for (int32_t i = sets.GetCount() - 1; i >= 0; --i) {
    const auto* set = static_cast<const TCActionSet*>(sets.GetItem(i));
    if (set && std::strcmp(set->name.CStr(), kDefaultSetName) == 0) return i;
  }
  return -1;
}

TCActionSet* TCActionManager::FindSetById(int32_t id) const {
  // Without this test an unassigned link would match a set that has no id yet, as both hold -1.
  if (id == -1) return nullptr;
  for (int32_t i = sets.GetCount() - 1; i >= 0; --i) {
    auto* set = static_cast<TCActionSet*>(sets.GetItem(i));
    if (set && set->setId == id) return set;
  }
  return nullptr;
}

void RegisterCharacterActionClasses() {
  RegisterObjectClass<TActionResource>();
  RegisterObjectClass<TCActionR>();
  RegisterObjectClass<TCCustomAR>();
  RegisterObjectClass<TCCustomMoveAR>();
  RegisterObjectClass<TCAnimationAR>();
  RegisterObjectClass<TCMoveAR>();
  RegisterObjectClass<TCGestureAR>();
  RegisterObjectClass<TCTurnAR>();
  RegisterObjectClass<TCTurnOldAR>();
  RegisterObjectClass<TCTriggerAR>();
  RegisterObjectClass<TCStrikeAR>();
  RegisterObjectClass<TCPickupAR>();
  RegisterObjectClass<TCTurnWheelAR>();
  RegisterObjectClass<TCTransportAR>();
  RegisterObjectClass<TCHoverAR>();
  RegisterObjectClass<TCTransitionAR>();
  RegisterObjectClass<TCTunnelAR>();
  RegisterObjectClass<TActionResourceList>();
  RegisterObjectClass<TCActionListR>();
}

namespace {

// Shared by the two turn getters below; an empty link or a target that is not an animation gives
// null.
TREAnimationResource* AnimationOf(const TREAnimationLink& link) {
  TEResource* resource = const_cast<TREAnimationLink&>(link).GetResource();
  return resource && resource->IsKindOf(TREAnimationResource::kClassId) ? static_cast<TREAnimationResource*>(resource)
                                                                        : nullptr;
}

}  // namespace

// The left and right links are independent, so one side may return null while the other has an
// animation.
TREAnimationResource* TCTurnOldAR::GetTurnLeftAnimation() const {
  return AnimationOf(*const_cast<TKZAnimationLink&>(turnLeft).GetAnimationResourceLink());
}
TREAnimationResource* TCTurnOldAR::GetTurnRightAnimation() const {
  return AnimationOf(*const_cast<TKZAnimationLink&>(turnRight).GetAnimationResourceLink());
}
