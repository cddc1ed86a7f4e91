/*
 * Scores how much an entity is worth as a target under the rules of a priority set. GetPriority
 * and GetPriorityInt start an accumulator with the set's selection mode, CollectInline folds in
 * the priorities that apply, and the accumulated value is the answer, or 1 when there is none.
 * Custom overrides are tried first, then the rules for the entity's kind, which is cached in the
 * entity on first use. The rest stores and edits these sets and the task resource that links to
 * one, and keeps a growable array of move targets.
 */
#include "game/Settings/Records/TargetPriorities.h"

#include "game/Entity/Values/CustomTargetPriorities.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>

#include "base/Object/EProperty.h"
#include "base/Storage/EStorageStream.h"
#include "base/System/EHooks.h"
#include "game/Entity/Values/CustomTargetPriorities.h"
#include "game/Settings/Records/PriorityCharacter.h"
#include "kz/Entity/KZEntity.h"

namespace {

constexpr uint32_t kDamageBlockClassId = 0x465017;
constexpr uint32_t kDamageObjectClassId = 0x463015;
constexpr uint32_t kMinionClassId = 0x464026;

// One record shared by all sets. Its function may be unset, so it is tested before the call.
TTargetPriorityServices g_services;

// The kinds of entity the rules tell apart. An object's class never changes,
// so the kind is worked out through the class tests once and kept in the
// entity: scoring then makes no virtual call for it.
enum : uint8_t {
  // Means not classified yet. An entity that fits no rule gets kKindOther instead, so its class
  // tests are not run again on the next scoring.
  kKindUnknown = 0,
  kKindOther,
  kKindCharacter,
  kKindMinion,  // a character of the minion class
  kKindDamageBlock,
  kKindDamageObject,
};

// The character test comes first, so the minion class is asked about only for characters, and the
// scoring may cast both character kinds to the character type. Being noinline, the class tests
// stay out of the inlined scoring code, which needs them once per entity.
__attribute__((noinline)) uint8_t ClassifyPriorityKind(TKZEntity* entity) {
  uint8_t kind = kKindOther;
  if (entity->IsCharacter())
    kind = entity->IsKindOf(kMinionClassId) ? kKindMinion : kKindCharacter;
  else if (entity->IsKindOf(kDamageBlockClassId))
    kind = kKindDamageBlock;
  else if (entity->IsKindOf(kDamageObjectClassId))
    kind = kKindDamageObject;
  entity->priorityKind = kind;
  return kind;
}

// The entity must not be null; CollectInline tests that before it asks for the kind.
inline uint8_t GetPriorityKind(TKZEntity* entity) {
  const uint8_t kind = entity->priorityKind;
  return kind != kKindUnknown ? kind : ClassifyPriorityKind(entity);
}

// An icon position no archive holds: marks a missing field 26 while reading.
constexpr uint32_t kAbsentBits = 0x7fc0dea1u;
// The bits form a NaN, so they are copied in and out with memcpy instead of being written as a
// float value.
float AbsentMark() {
  float f;
  std::memcpy(&f, &kAbsentBits, sizeof f);
  return f;
}
// Compares bits because a NaN is unequal even to itself under ==. Another NaN with different bits
// does not count as the mark.
bool IsAbsentMark(float f) {
  uint32_t bits;
  std::memcpy(&bits, &f, sizeof bits);
  return bits == kAbsentBits;
}

// A byte written whatever its value; absent reads 0.
void SerializeByteAlways(TEStorageStream* stream, uint8_t& field, int32_t id) {
  // The form with a default may leave the field out, so writing uses the raw byte form; other
  // modes take the default form, which supplies the 0.
  if (stream->HasMode(kStorageModeWrite))
    stream->SerializeBytes(&field, 1, id);
  else
    stream->SerializeByteDefault(field, 0, id);
}

// A priority property: negative values are stored as 0.
void PriorityProperty(TEPropertyAnswer& answer, const char* name, const char* description, int32_t* field) {
  if (!answer.Declare(name, description, kPropertyTypeInt)) return;
  if (answer.IsGet()) {
    answer.SetWord(PropertyWordFromInt(*field));
  } else {
    // Only a set is limited: -5 is stored as 0, while a get answers the field as it stands.
    const int32_t v = IntFromPropertyWord(answer.Word());
    *field = v < 0 ? 0 : v;
  }
  answer.Answered();
}

}  // namespace

void SetTargetPriorityServices(const TTargetPriorityServices& services) { g_services = services; }
VT_HOOK("SetTargetPriorityServices", IsSetRecord(g_services))

// --- TTargetPrioritySet -------------------------------------------------------------

void TTargetPrioritySet::SerializeFields(TEStorageStream* stream) {
  TESettings::SerializeFields(stream);
  // Integers written whatever their value go as 4-byte words.
  SerializeByteAlways(stream, multipleMinions, 24);
  // Ids 20 to 23 are brown, red, green and blue, the index order that the properties and
  // CollectCharacterPriority also use.
  for (int32_t i = 0; i < 4; ++i) stream->SerializeEnum(&colourPriorities[i], 4, 20 + i);
  stream->SerializeEnum(&blinkMinionPriority, 4, 37);
  stream->SerializeEnum(&vorthanePriority, 4, 26);
  stream->SerializeEnum(&searchCondition, 4, 25);
  stream->SerializeEnumDefault(&minionOrder, 4, 0, 31);
  SerializeByteAlways(stream, canBeLocked, 27);
  SerializeByteAlways(stream, autoFocus, 28);
  // -1 is the same "use the default range" value that SetAutoFocusRange stores.
  stream->SerializeFloatDefault(autoFocusRange, -1.0f, 29);
  // Unlike the two flags written always, an absent icon flag reads as 1, so the icon is shown
  // unless the data says otherwise.
  stream->SerializeByteDefault(showIcon, 1, 32);
  stream->SerializeEnumDefault(&mountedMinionOrder, 4, 0, 33);
  stream->SerializeIntDefault(damageBlockPriority, 0, 34);
  stream->SerializeIntDefault(damageObjectPriority, 0, 35);
  stream->SerializeEnumDefault(&mountedMinionSelection, 4, 0, 36);
  stream->SerializeEmbedded(&overrideResponses, this, 38);
  stream->SerializeIntDefault(weakenedPriority, 0, 39);
  stream->SerializeEnumDefault(&selectionMode, 4, 0, 40);
}

void TTargetPrioritySet::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TESettings::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Bool("Multiple Minions", "", &multipleMinions);
  answer.Object("Custom Override Responses",
                "How to respond to custom priority overrides (will be done before any other priority test).",
                &overrideResponses);
  PriorityProperty(answer, "Blink Minion Priority", "When a minion is 'blinking' (currently only used for blue minions?)",
                   &blinkMinionPriority);
  answer.Enum("Priority Selection Mode", "How to select the resulting priority when multiple priorities are available.",
              kPropertyTypeSelectionMode, &selectionMode);
  PriorityProperty(answer, "Weakened Priority", "The priority for weakened entities.", &weakenedPriority);
  PriorityProperty(answer, "Brown Priority", "", &colourPriorities[0]);
  PriorityProperty(answer, "Red Priority", "", &colourPriorities[1]);
  PriorityProperty(answer, "Green Priority", "", &colourPriorities[2]);
  PriorityProperty(answer, "Blue Priority", "", &colourPriorities[3]);
  PriorityProperty(answer, "Vorthane Priority", "", &vorthanePriority);
  PriorityProperty(answer, "Damage Block Priority", "The priority for damage blocks.", &damageBlockPriority);
  PriorityProperty(answer, "Damage Object Priority", "The priority for damage objects.", &damageObjectPriority);
  answer.Enum("Search Condition", "", kPropertyTypeSearchCondition, &searchCondition);
  answer.Enum("Minion Order", "", kPropertyTypeMinionOrder, &minionOrder);
  answer.Enum("Mounted Minion Order", "How to prioritize mounted minions.", kPropertyTypeMountedOrder,
              &mountedMinionOrder);
  answer.Enum("Mounted Minion Selection", "Restrictions that are applied with relation to mounted characters.",
              kPropertyTypeMountedSelection, &mountedMinionSelection);
  answer.Bool("Can be locked", "", &canBeLocked);
  answer.Bool("Auto Focus", "", &autoFocus);
  // Declared by hand rather than through answer.Float so that a new value passes through
  // SetAutoFocusRange and its limits.
  if (answer.Declare("Auto Focus Range (-1=Default)", "", kPropertyTypeFloat)) {
    if (answer.IsGet())
      answer.SetWord(PropertyWordFromFloat(autoFocusRange));
    else
      SetAutoFocusRange(FloatFromPropertyWord(answer.Word()));
    answer.Answered();
  }
  answer.Bool("Show Icon", "Show an icon when a task with this priority is active?", &showIcon);
}

// Leaves either -1 or a range above 0 and up to kMaxAutoFocusRange: both 0 and -3 become -1, and
// anything larger than the maximum becomes the maximum.
void TTargetPrioritySet::SetAutoFocusRange(float value) {
  if (value > kMaxAutoFocusRange)
    autoFocusRange = kMaxAutoFocusRange;
  else if (value <= 0.0f)
    autoFocusRange = -1.0f;
  else
    autoFocusRange = value;  // NaN stays out of both tests: kept as given
}

// Checks the entity's override table against this set's responses. The caller uses the priority
// only when the answer is true.
bool TTargetPrioritySet::FindPriorityOverride(const TKZPriorityOverride* table, int32_t* priority) const {
  return CustomTargetPriorities::FindFirst(overrideResponses.responses, priority, table);
}

// Inline into the scoring: a tick scores every candidate for every minion.
// Only characters are of the character kinds, and a character binds only
// character resources.
__attribute__((always_inline)) inline void TTargetPrioritySet::CollectCharacterPriority(
    TKZEntity* entity, bool minion, TPriorityAccumulator* accumulator) const {
  // Folds the priorities of a character. The mounted restriction and the blinking rule each end
  // the scoring with a single value; the rules after them add up, so one character can fold
  // several values and the accumulator's mode settles which counts.
  const auto* character = static_cast<const TPriorityCharacterE*>(entity);
  const bool riding = character->riddenCharacter.Get() != nullptr;
  // Folds an explicit 0 instead of just returning, because a candidate with nothing folded is
  // answered as 1 and the restriction would be lost.
  if ((mountedMinionSelection == kOnlyRiding && !riding) || (mountedMinionSelection == kOnlyNotRiding && riding)) {
    FoldPriority(accumulator, 0);
    return;
  }
  // A player's own locked minion is scored by the normal rules.
  if (minion && character->blinkTime > 0.0f &&
      !(g_services.lockedByOwnGroup && g_services.lockedByOwnGroup(entity))) {
    // Replaces the weakened, controlled and colour priorities for a blinking minion. When no
    // lockedByOwnGroup function is installed, every blinking minion ends here.
    FoldPriority(accumulator, blinkMinionPriority);
    return;
  }
  // A weakened, player-controlled minion of colour 4 folds three values in turn: weakenedPriority,
  // vorthanePriority and colourPriorities[2].
  if (character->knockedBack != 0 || character->weakenedLock > 0) FoldPriority(accumulator, weakenedPriority);
  if (character->playerControlled != 0) FoldPriority(accumulator, vorthanePriority);
  if (!minion) return;
  const auto* bound = static_cast<const TPriorityCharacterR*>(entity->resource);
  // Without a bound resource the colour counts as 0 and no colour priority is folded. The cases
  // are single bits with the same indices as MinionColourIndex; a mix such as 3 matches none.
  switch (bound ? bound->minionColour : 0) {
    case 1: FoldPriority(accumulator, colourPriorities[0]); break;
    case 2: FoldPriority(accumulator, colourPriorities[1]); break;
    case 4: FoldPriority(accumulator, colourPriorities[2]); break;
    case 8: FoldPriority(accumulator, colourPriorities[3]); break;
    default: break;
  }
}

__attribute__((always_inline)) inline void TTargetPrioritySet::CollectInline(TKZEntity* candidate,
                                                                             TPriorityAccumulator* accumulator) const {
  // A null candidate folds nothing, so the GetPriority methods answer 1 for it.
  if (!candidate) return;
  // The kind is needed before the overrides, since it decides which way the table is fetched.
  const uint8_t kind = GetPriorityKind(candidate);
  const bool character = kind == kKindCharacter || kind == kKindMinion;
  // Sets that ignore every override (the usual case) need no table.
  const int32_t* responses = overrideResponses.responses;
  int32_t anyResponse = 0;
  // The combined value is nonzero exactly when some response is: 0, 2, 0 gives 2, while all zeros
  // give 0 and the table is never fetched.
  for (int32_t i = 0; i < kPriorityOverrideCount; ++i) anyResponse |= responses[i];
  if (anyResponse != 0) {
    // A character's table is its own (the accessor is final there).
    const TKZPriorityOverride* table = character
                                           ? static_cast<TPriorityCharacterE*>(candidate)->GetPriorityOverrides()
                                           : candidate->GetPriorityOverrides();
    int32_t priority;
    // A matching override is the whole answer for this candidate, and the kind rules below are not
    // consulted. Without a table or a match the scoring goes on as if the set had no responses.
    if (table && FindPriorityOverride(table, &priority)) {
      FoldPriority(accumulator, priority);
      return;
    }
  }
  // kKindOther has no branch and folds nothing, which differs from a damage block or object whose
  // priority is 0: that one does fold its 0.
  if (character)
    CollectCharacterPriority(candidate, kind == kKindMinion, accumulator);
  else if (kind == kKindDamageBlock)
    FoldPriority(accumulator, damageBlockPriority);
  else if (kind == kKindDamageObject)
    FoldPriority(accumulator, damageObjectPriority);
}

// For callers with an accumulator of their own. The mode is not set here and earlier values are
// not reset, so the caller must prepare the accumulator first.
void TTargetPrioritySet::CollectPriority(TKZEntity* candidate, TPriorityAccumulator* accumulator) const {
  CollectInline(candidate, accumulator);
}

int32_t TTargetPrioritySet::GetPriorityInt(TKZEntity* candidate) const {
  TPriorityAccumulator accumulator;
  // The mode has to be in place before collecting, as the values are folded one by one while the
  // rules run.
  accumulator.mode = selectionMode;
  CollectInline(candidate, &accumulator);
  return accumulator.hasValue ? accumulator.value : 1;
}

// Follows the same path as GetPriorityInt. The conversion to float is exact up to 16777216; larger
// priorities may be rounded.
float TTargetPrioritySet::GetPriority(TKZEntity* candidate) const {
  TPriorityAccumulator accumulator;
  accumulator.mode = selectionMode;
  CollectInline(candidate, &accumulator);
  return accumulator.hasValue ? static_cast<float>(accumulator.value) : 1.0f;
}

// Answers null both for an unknown id and for settings of another class stored under that id, so
// callers need a single null test.
TTargetPrioritySet* TTargetPrioritySetList::FindSet(int32_t id) const {
  TESettings* item = FindById(id);
  return item && item->IsKindOf(TTargetPrioritySet::kClassId) ? static_cast<TTargetPrioritySet*>(item) : nullptr;
}

// Tests the class as FindSet does, but on the link's current target and without any lookup; an
// empty link gives null.
TTargetPrioritySet* TTargetPriorityLink::GetSet() const {
  return target && target->IsKindOf(TTargetPrioritySet::kClassId) ? static_cast<TTargetPrioritySet*>(target)
                                                                   : nullptr;
}

// --- TTaskResource --------------------------------------------------------------------

void TTaskResource::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  stream->SerializeEmbedded(&priorityLink, this, 22);
  stream->SerializeFloatDefault(spawnRadius, 2.0f, 23);
  stream->SerializeByteDefault(sweepEnabled, 1, 24);
  stream->SerializeFloatDefault(iconCameraOffset, 0.0f, 25);
  if (stream->HasMode(kStorageModeRead)) {
    // Older data kept only the icon's height, as field 21.
    const TEVector3 absent{AbsentMark(), 0.0f, 0.0f};
    // The mark is passed as the default, so it shows up in x exactly when field 26 is missing. A
    // stored (0, 0, 0) therefore stays apart from an absent position.
    stream->SerializeVector3Default(iconPosition, &absent, 26);
    if (IsAbsentMark(iconPosition.x)) {
      float height = 1.5f;
      // Data with only a height of 2.0 in field 21 gives (0, 2.0, 0); with neither field the
      // position is (0, 1.5, 0). This must replace the mark, or the NaN would remain in the icon
      // position.
      stream->SerializeFloatDefault(height, 1.5f, 21);
      iconPosition = {0.0f, height, 0.0f};
    }
  } else {
    // Written whatever its value: a missing 26 reads as the older height, so
    // an omitted (0, 0, 0) would come back as (0, 1.5, 0).
    const TEVector3 never{AbsentMark(), 0.0f, 0.0f};
    stream->SerializeVector3Default(iconPosition, &never, 26);
  }
  // Absent reads as -1, the value the "Surround Slots" property describes as the default based on
  // radius.
  stream->SerializeIntDefault(surroundSlots, -1, 27);
  stream->SerializeFloatDefault(surroundQueueRadius, -1.0f, 28);
}

void TTaskResource::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TEObject::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Vector3("Icon Position", "offset relative to entity", &iconPosition);
  answer.Float("Icon Movement in Camera Direction", "Distance the icon will be translated towards the camera (m).",
               &iconCameraOffset);
  answer.Float("Spawn Radius", "", &spawnRadius);
  answer.Member("Priority Set", "", kPropertyTypeSettingsLink, &priorityLink);
  answer.Bool("Sweep Enabled", "", &sweepEnabled);
  answer.Int("Surround Slots", "-1 = default based on radius", &surroundSlots);
  answer.Float("Surround Queue Radius", "", &surroundQueueRadius);
}

// --- TTargetList -------------------------------------------------------------------------

void CopyConstructMoveTarget(void* destination, const TMoveTarget& source) { new (destination) TMoveTarget(source); }

// The used records are cleared first, then the array goes; records_ may be null here, which
// delete[] accepts.
TTargetList::~TTargetList() {
  Clear();
  delete[] records_;
}

// Moves the records to an array of exactly n and keeps the count within it: ten records with n = 4
// keep the first four, and 0 or less frees the array. Pointers and references to records are
// invalid after a change of size.
void TTargetList::SetCapacity(int32_t n) {
  if (n < 0) n = 0;
  if (n == capacity_) return;
  TMoveTarget* grown = n > 0 ? new TMoveTarget[static_cast<size_t>(n)] : nullptr;
  const int32_t kept = count_ < n ? count_ : n;
  for (int32_t i = 0; i < kept; ++i) grown[i] = std::move(records_[i]);
  delete[] records_;  // the records beyond n release their entities here
  records_ = grown;
  capacity_ = n;
  count_ = kept;
}

void TTargetList::Add(const TMoveTarget& target) {
  // The target may be one of this list's own records, which growing frees:
  // it is copied before the array moves.
  TMoveTarget copy(target);
  if (count_ == capacity_) {
    int32_t step;
    // The steps grow with the array so that long lists move less often: from empty the capacity
    // runs 4, 8, 12, 28, 44, 60, 76, 95.
    if (capacity_ < 9)
      step = 4;
    else if (capacity_ < 65)
      step = 16;
    else
      step = capacity_ / 4;
    if (capacity_ > INT32_MAX - step) return;  // no larger array can be addressed
    SetCapacity(capacity_ + step);
  }
  records_[count_++] = std::move(copy);
}

// Keeps the order of the rest by moving each later record down one place: removing index 1 from A,
// B, C, D leaves A, C, D. An index outside the list changes nothing.
void TTargetList::RemoveAt(int32_t index) {
  if (index < 0 || index >= count_) return;
  ClearMoveTarget(&records_[index]);
  for (int32_t i = index; i + 1 < count_; ++i) records_[i] = std::move(records_[i + 1]);
  // The last slot has been moved from and falls outside the new count, so it is cleared to make
  // sure it holds no entity. Clear visits only slots below the count and would not reach it.
  ClearMoveTarget(&records_[count_ - 1]);
  --count_;
}

// Searches from the end, so of several equal records the last one is found. Entity, node and all
// three coordinates must match exactly, without tolerance; a NaN coordinate never matches.
int32_t TTargetList::Find(const TMoveTarget& target) const {
  for (int32_t i = count_ - 1; i >= 0; --i) {
    const TMoveTarget& r = records_[i];
    if (r.entity.Get() == target.entity.Get() && r.node == target.node && r.x == target.x && r.y == target.y &&
        r.z == target.z)
      return i;
  }
  return -1;
}

// Keeps the array and its capacity, so the list can be refilled without allocating.
void TTargetList::Clear() {
  for (int32_t i = 0; i < count_; ++i) ClearMoveTarget(&records_[i]);
  count_ = 0;
}

void RegisterTargetPriorityClasses() {
  RegisterObjectClass<TTargetPriorityLink>();
  RegisterObjectClass<TTaskResource>();
  RegisterObjectClass<TTargetList>();
}
