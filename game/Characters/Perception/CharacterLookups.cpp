// The character resource's action, skill and behaviour lookups: which
// entries qualify, the search order and the three random choices, all drawn
// from the calling thread's generator.
#include <cstdint>

#include "base/Math/ERandom.h"
#include "base/Object/EList.h"
#include "base/Text/EStrings.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Resources/CharacterResource.h"

namespace {

template <class T>
T* As(TEObject* item) {
  return item && item->IsKindOf(T::kClassId) ? static_cast<T*>(item) : nullptr;
}

// The first entry of class T that `accepts`.
template <class T, class Test>
T* FindFirst(const TEObjectList& list, Test accepts) {
  for (int32_t index = 0; index < list.GetCount(); ++index)
    if (T* item = As<T>(list.GetItem(index)); item && accepts(*item)) return item;
  return nullptr;
}

bool AnimationFits(const TCAnimationAR& action, uint32_t usageMask, int32_t weaponKind) {
  return (action.usageType & usageMask) != 0 && WeaponMaskFits(action.weaponMask, weaponKind);
}

constexpr int32_t kRandomCandidates = 256;

TCAnimationAR* FindAnimationInList(const TCActionListR& list, uint32_t usageMask, int32_t weaponKind) {
  return FindFirst<TCAnimationAR>(
      list, [&](const TCAnimationAR& action) { return AnimationFits(action, usageMask, weaponKind); });
}

// The animation actions a weighted pick walks: every entry of the list, of
// which the animation actions count (one virtual kind check each)...
struct ListAnimations {
  const TCActionListR& list;
  int32_t Count() const { return list.GetCount(); }
  // The animation action at the place, null for any other entry; false
  // when the source no longer answers (never for the list).
  bool At(int32_t place, TCAnimationAR** action) const {
    *action = As<TCAnimationAR>(list.GetItem(place));
    return true;
  }
};

// ... or the table's animation actions, each checked to be still at its
// index.
struct TableAnimations {
  const TCActionLookupTable::Animation* entries;
  TEObject* const* items;
  int32_t count;
  int32_t Count() const { return count; }
  bool At(int32_t place, TCAnimationAR** action) const {
    const TCActionLookupTable::Animation& entry = entries[place];
    *action = entry.action;
    return items[entry.index] == entry.action;
  }
};

// The draw a chance list of the fitting actions and their weights gives
// (one step of the generator over the weights' total, then the first entry
// whose running total passes it), without building the list: the first
// candidates are kept on the stack, later ones walked again. False, with
// the generator untouched, when the source stops answering.
template <class Source>
bool PickWeightedAnimation(const Source& source, uint32_t usageMask, int32_t weaponKind, TCAnimationAR** out) {
  static constexpr int32_t kWeights[4] = {100, 50, 25, 5};
  // The weight of a fitting animation action; -1 for anything else.
  auto weightOf = [&](const TCAnimationAR* action) {
    if (!action || !AnimationFits(*action, usageMask, weaponKind)) return -1;
    // A frequency outside 0-3 has no weight.
    const int32_t frequency = action->frequency;
    const int32_t weight = frequency >= 0 && frequency < 4 ? kWeights[frequency] : 0;
    return action->usageType == 1 ? weight * 2 : weight;
  };
  struct Candidate {
    TCAnimationAR* action;
    int32_t weight;
  };
  Candidate kept[kRandomCandidates];
  int32_t keptCount = 0;
  const int32_t count = source.Count();
  int32_t resume = count;  // the first candidate not kept
  int64_t sum = 0;
  for (int32_t place = 0; place < count; ++place) {
    TCAnimationAR* action;
    if (!source.At(place, &action)) return false;
    const int32_t weight = weightOf(action);
    if (weight < 0) continue;
    sum += weight;
    if (keptCount < kRandomCandidates)
      kept[keptCount++] = Candidate{action, weight};
    else if (resume == count)
      resume = place;
  }
  *out = nullptr;
  if (sum <= 0) return true;
  // The generator draws below 2^31; a larger total is drawn over its first
  // 2^31 - 1 units.
  int64_t left = RandomIndex(sum > INT32_MAX ? INT32_MAX : static_cast<int32_t>(sum));
  for (int32_t i = 0; i < keptCount; ++i) {
    if (left < kept[i].weight) {
      *out = kept[i].action;
      return true;
    }
    left -= kept[i].weight;
  }
  // Past the kept candidates; the first pass checked every place.
  for (int32_t place = resume; place < count; ++place) {
    TCAnimationAR* action;
    source.At(place, &action);
    const int32_t weight = weightOf(action);
    if (weight < 0) continue;
    if (left < weight) {
      *out = action;
      return true;
    }
    left -= weight;
  }
  return true;
}

// Creates an instance of every registered class derived from `ancestor`
// and lists the display names `nameOf` answers.
void ListNames(TEStrings* list, uint32_t ancestor, const char* (*nameOf)(TEObject*)) {
  if (!list) return;
  TEClassCreatorList classes;
  ListClassesDerivedFrom(&classes, ancestor);
  for (int32_t index = 0; index < classes.count; ++index) {
    TERef instance;
    if (Failed(CreateObjectByClassId(classes.items[index].classId, instance)) || !instance.Get()) continue;
    const char* name = nameOf(instance.Get());
    if (name && *name) list->Add(name, static_cast<int32_t>(classes.items[index].classId));
  }
}

}  // namespace

void TCActionLookupTable::Build(const TCActionListR& list) {
  const int32_t count = list.GetCount();
  animations_.clear();
  classIds_.assign(static_cast<size_t>(count), 0u);
  builtItems_.assign(list.GetItems(), list.GetItems() + count);
  for (int32_t index = 0; index < count; ++index) {
    TEObject* item = list.GetItem(index);
    if (!item) continue;
    classIds_[static_cast<size_t>(index)] = item->GetClassId();
    if (TCAnimationAR* action = As<TCAnimationAR>(item)) animations_.push_back(Animation{action, index});
  }
  listItems_ = list.GetItems();
  listCount_ = count;
  listStores_ = list.GetStoreCount();
}

void TCActionLookupTable::Clear() {
  animations_.clear();
  classIds_.clear();
  builtItems_.clear();
  listItems_ = nullptr;
  listCount_ = -1;
  listStores_ = 0;
}

bool TCActionLookupTable::Describes(const TCActionListR& list) const {
  return listCount_ == list.GetCount() && listItems_ == list.GetItems() &&
         listStores_ == list.GetStoreCount();
}

void TCharacterR::ListActionNames(TEStrings* list) {
  ListNames(list, TCActionR::kClassId, [](TEObject* object) -> const char* {
    auto* action = As<TCActionR>(object);
    return action ? action->GetDisplayName() : nullptr;
  });
}

void TCharacterR::ListSkillNames(TEStrings* list) {
  ListNames(list, TCSkillResource::kClassId, [](TEObject* object) -> const char* {
    auto* skill = As<TCSkillResource>(object);
    return skill ? skill->GetDisplayName() : nullptr;
  });
}

void TCharacterR::CreateAppearance(TERef& out) { out.Adopt(new TCAppearance); }

TCAnimationAR* TCharacterR::FindAnimationAction(uint32_t usageMask, int32_t weaponKind) const {
  if (lookupTable.Describes(actionList)) {
    // Every animation action is checked, not only those before the answer:
    // one moved into another's place would be missed.
    TEObject* const* items = actionList.GetItems();
    TCAnimationAR* found = nullptr;
    bool intact = true;
    for (const TCActionLookupTable::Animation& entry : lookupTable.GetAnimations()) {
      if (items[entry.index] != entry.action) {
        intact = false;
        break;
      }
      if (!found && AnimationFits(*entry.action, usageMask, weaponKind)) found = entry.action;
    }
    if (intact) return found;
  }
  return FindAnimationInList(actionList, usageMask, weaponKind);
}

TCAnimationAR* TCharacterR::PickAnimationAction(uint32_t usageMask, int32_t weaponKind) const {
  if (lookupTable.Describes(actionList)) {
    TableAnimations source{lookupTable.GetAnimations().data(), actionList.GetItems(),
                           static_cast<int32_t>(lookupTable.GetAnimations().size())};
    if (TCAnimationAR* picked = nullptr; PickWeightedAnimation(source, usageMask, weaponKind, &picked))
      return picked;
  }
  TCAnimationAR* picked = nullptr;
  PickWeightedAnimation(ListAnimations{actionList}, usageMask, weaponKind, &picked);
  return picked;
}

TCMoveAR* TCharacterR::FindMoveAction(int32_t mode, int32_t direction, int32_t weaponKind) const {
  return FindFirst<TCMoveAR>(actionList, [&](const TCMoveAR& action) {
    return action.mode == mode && action.direction == direction && WeaponMaskFits(action.weaponMask, weaponKind);
  });
}

bool TCharacterR::HasMoveAction(int32_t moveMode, int32_t moveDirection, int32_t weaponKind) const {
  TCActionQuery query;
  query.classId = TCMoveAR::kClassId;
  query.mode = moveMode;
  query.direction = moveDirection;
  query.weaponKind = weaponKind;
  return FindFirst<TCMoveAR>(actionList, [&](const TCMoveAR& action) { return action.MatchesQuery(query); }) != nullptr;
}

TCGestureAR* TCharacterR::FindGestureAction() const {
  const int32_t count = actionList.GetCount();
  const int32_t start = count > 0 ? RandomRange(0, count - 1) : 0;
  auto gesture = [&](int32_t index) {
    TCGestureAR* action = As<TCGestureAR>(actionList.GetItem(index));
    return action && action->gestureType == 1 ? action : nullptr;
  };
  for (int32_t index = start; index < count; ++index)
    if (TCGestureAR* found = gesture(index)) return found;
  for (int32_t index = start - 1; index >= 0; --index)
    if (TCGestureAR* found = gesture(index)) return found;
  return nullptr;
}

TCTurnOldAR* TCharacterR::FindTurnAction(int32_t turnType) const {
  return FindFirst<TCTurnOldAR>(actionList, [&](const TCTurnOldAR& action) { return action.turnType == turnType; });
}

TCTriggerAR* TCharacterR::FindTriggerAction(int32_t triggerType) const {
  return FindFirst<TCTriggerAR>(actionList,
                                [&](const TCTriggerAR& action) { return action.triggerType == triggerType; });
}

TCPickupAR* TCharacterR::FindPickupAction() const {
  return FindFirst<TCPickupAR>(actionList, [](const TCPickupAR& action) { return action.pickupType == 1; });
}

TCHoverAR* TCharacterR::FindHoverAction() const {
  return FindFirst<TCHoverAR>(actionList, [](const TCHoverAR& action) { return action.hoverMode == 1; });
}

TCTurnWheelAR* TCharacterR::FindTurnWheelAction() const {
  return FindFirst<TCTurnWheelAR>(actionList, [](const TCTurnWheelAR&) { return true; });
}

TCTransportAR* TCharacterR::FindTransportAction() const {
  return FindFirst<TCTransportAR>(actionList, [](const TCTransportAR&) { return true; });
}

TCTunnelAR* TCharacterR::FindTunnelAction() const {
  return FindFirst<TCTunnelAR>(actionList, [](const TCTunnelAR&) { return true; });
}

TCTransitionAR* TCharacterR::PickTransitionAction() const {
  auto eligible = [&](int32_t index) {
    TCTransitionAR* action = As<TCTransitionAR>(actionList.GetItem(index));
    return action && (action->fromState == 0 || action->intoState == 2) ? action : nullptr;
  };
  float sum = 0.0f;
  for (int32_t index = 0; index < actionList.GetCount(); ++index)
    if (const TCTransitionAR* action = eligible(index); action && action->selectionWeight > 0.0f)
      sum += action->selectionWeight;
  if (!(sum > 0.0f)) return nullptr;
  float left = RandomUnit() * sum;
  TCTransitionAR* result = nullptr;
  for (int32_t index = 0; index < actionList.GetCount(); ++index) {
    TCTransitionAR* action = eligible(index);
    if (!action) continue;
    result = action;
    if (action->selectionWeight > 0.0f) {
      left -= action->selectionWeight;
      if (left <= 0.0f) return action;
    }
  }
  return result;
}

TEObject* TCharacterR::PickRandomAction(uint32_t classId) const {
  TEObject* candidates[kRandomCandidates];
  int32_t count = 0;
  bool walk = true;
  if (lookupTable.Describes(actionList)) {
    // The class ids the table keeps; every entry of the class is checked to
    // be still at its index, the later ones too.
    const uint32_t* classIds = lookupTable.GetClassIds();
    TEObject* const* built = lookupTable.GetBuiltItems();
    TEObject* const* items = actionList.GetItems();
    walk = false;
    for (int32_t index = 0; index < actionList.GetCount(); ++index) {
      if (classIds[index] != classId || !built[index]) continue;
      if (items[index] != built[index]) {
        walk = true;
        count = 0;
        break;
      }
      if (count < kRandomCandidates) candidates[count++] = items[index];
    }
  }
  for (int32_t index = 0; walk && index < actionList.GetCount() && count < kRandomCandidates; ++index)
    if (TEObject* item = actionList.GetItem(index); item && item->GetClassId() == classId)
      candidates[count++] = item;
  if (count == 0) return nullptr;
  if (count == 1) return candidates[0];
  return candidates[RandomRange(0, count - 1)];
}

TCActionR* TCharacterR::FindStrikeAction(const TCStrikeContext& strike, TCharacterE* target) const {
  TCharacterE* striker = strike.character;
  if (!striker) return nullptr;
  TCActionQuery query;
  InitActionQuery(&query);
  query.classId = TCStrikeAR::kClassId;
  query.weaponKind = striker->GetWeaponKind();
  query.context = reinterpret_cast<TEObject*>(const_cast<TCStrikeContext*>(&strike));
  query.target = target;
  query.stance = strike.stance;
  return striker->FindActionResource(strike.actionSet, query);
}

TCSkillResource* TCharacterR::FindSkill(uint32_t classId, int32_t level) const {
  if (level < 0) {
    for (int32_t index = skillList.GetCount() - 1; index >= 0; --index)
      if (TEObject* item = skillList.GetItem(index); item && item->GetClassId() == classId)
        return As<TCSkillResource>(item);
    return nullptr;
  }
  for (int32_t index = 0; index < skillList.GetCount(); ++index) {
    TEObject* item = skillList.GetItem(index);
    if (!item || !item->IsKindOf(classId)) continue;
    if (TCSkillResource* skill = As<TCSkillResource>(item); skill && skill->GetLevel() == level) return skill;
  }
  return nullptr;
}

TEObject* TCharacterR::FindBehaviorResource(uint32_t classId) const {
  const TEObjectList& list = behaviorResources.resources;
  for (int32_t index = list.GetCount() - 1; index >= 0; --index)
    if (TEObject* item = list.GetItem(index); item && item->GetClassId() == classId) return item;
  return nullptr;
}
