/*
 * Decides whether an entity passes a filter and lets that filter be stored, edited and preset.
 * Accepts answers at once when the accept-all byte is set; otherwise EvaluateInline folds the set
 * kind bits and then the non-empty name lists into one verdict, stopping as soon as the operator's
 * answer is settled, and Accepts applies the inversion last. Questions about colour, mount, group
 * and side go through one service record shared by all filters. Storage, properties and presets
 * change the criteria but not the accept-all byte, so ResetCache has to run after them for Accepts
 * to follow.
 */
#include "game/Entity/Values/EntityFilter.h"

#include <cstring>

#include "base/Object/EProperty.h"
#include "base/Storage/EStorageKeep.h"
#include "base/Storage/EStorageStream.h"
#include "base/System/EDebug.h"
#include "base/System/EHooks.h"
#include "kz/Entity/KZEntity.h"
#include "kz/Entity/KZEntityResource.h"

namespace {

// Class ids of the kinds the filter tests.
constexpr uint32_t kAvatarClassId = 0x46401A;
constexpr uint32_t kEntityFilterMinionClassId = 0x464026;
constexpr uint32_t kPushableClassId = 0x463047;
constexpr uint32_t kTransportableClassId = 0x463058;
constexpr uint32_t kRallyFlagClassId = 0x464651;
constexpr uint32_t kFlagItemClassId = 0x462047;
constexpr uint32_t kDamageObjectClassId = 0x463015;
constexpr uint32_t kDamageBlockClassId = 0x465017;
constexpr uint32_t kMachineClassId = 0x4600EF;
constexpr uint32_t kMountableClassId = 0x464119;
constexpr uint32_t kExplosiveItemClassId = 0x46203E;

// Shared by every filter in the program. A pointer left null turns its question into a miss, so
// filters can be evaluated before the services are set.
TEntityFilterServices g_services;

TKZEntity* GroupOf(TKZEntity* entity) { return g_services.getGroup ? g_services.getGroup(entity) : nullptr; }
// Takes a null group, so LeaderOf(GroupOf(entity)) can be chained without a check between the two
// calls.
TKZEntity* LeaderOf(TKZEntity* group) {
  return group && g_services.getGroupLeader ? g_services.getGroupLeader(group) : nullptr;
}

// A null entity, or one without an alias, is never listed. FoldLists relies on this when it passes
// a null group or side to record a miss.
bool AliasListed(const TKZEntityAliasList& list, const TKZEntity* entity) {
  return entity && entity->alias && list.FindAliasInList(entity->alias) >= 0;
}

// The kind properties in enumeration order.
struct KindProperty {
  const char* name;
  const char* description;
  uint32_t bit;
};
// Drives both reading and writing in AccessProperty, one row per bit of kKindMask. The rows don't
// follow the bit order: "Character (Any)" is sixth here but is bit 16. A new kind needs a row
// here, its bit in kKindMask, and either a class in kKindClassIds or a case in MatchesKind.
const KindProperty kKindProperties[] = {
    {"Vorthane", "The Vorthane (player).", TEntityFilter::kVorthane},
    {"Minion: Red", "A red minion (player controlled).", TEntityFilter::kMinionRed},
    {"Minion: Green", "A green minion (player controlled).", TEntityFilter::kMinionGreen},
    {"Minion: Blue", "A blue minion (player controlled).", TEntityFilter::kMinionBlue},
    {"Minion: Brown", "A brown minion (player controlled).", TEntityFilter::kMinionBrown},
    {"Character (Any)", "Any character entity.", TEntityFilter::kAnyCharacter},
    {"Pushable", nullptr, TEntityFilter::kPushable},
    {"Transportable", nullptr, TEntityFilter::kTransportable},
    {"Rally Flag", "Human controlled rally flags.", TEntityFilter::kRallyFlag},
    {"Damage Object", "A damage object.", TEntityFilter::kDamageObject},
    {"Damage Block", "A damage block.", TEntityFilter::kDamageBlock},
    {"Machine", nullptr, TEntityFilter::kMachine},
    {"Mounted Character", "A character is riding a mount or acting as a carrier.", TEntityFilter::kMountedCharacter},
    {"Mountable Character",
     "A character that can be ridden as a mount (irregardless if it is actually being ridden).",
     TEntityFilter::kMountableCharacter},
    {"Possessed", "A minion that is possessed (and thus leader of the possessed group).", TEntityFilter::kPossessed},
    {"Possess Group",
     "All characters that are part of a group that is lead by a possessed leader (but not the leader itself).",
     TEntityFilter::kPossessGroup},
    {"Explosive Item", "An explosive items.", TEntityFilter::kExplosiveItem},
};

// The class each kind bit tests where one class test is the whole test; 0
// where the kind asks more (MatchesKind).
constexpr uint32_t kKindClassIds[32] = {
    0, 0, 0, 0, 0, 0,                                   // Vorthane, colours, the older alias bit
    kPushableClassId, kTransportableClassId,            // 6, 7
    0,                                                  // 8 rally flag: two classes
    kDamageObjectClassId, kDamageBlockClassId,          // 9, 10
    kMachineClassId,                                    // 11
    0, 0, 0,                                            // 12-14 possessed, possess group, mounted
    kMountableClassId,                                  // 15
    0,                                                  // 16 any character
    kExplosiveItemClassId,                              // 17
};

// The kinds tested after the player's character and the colours.
constexpr uint32_t kLaterKinds = TEntityFilter::kKindMask & ~(TEntityFilter::kVorthane | TEntityFilter::kMinionBrown |
                                                              TEntityFilter::kMinionRed | TEntityFilter::kMinionGreen |
                                                              TEntityFilter::kMinionBlue);
// Lets both fold steps ask with one test whether any colour is wanted, and so whether the colour
// lookup is needed.
constexpr uint32_t kColourBits =
    TEntityFilter::kMinionBrown | TEntityFilter::kMinionRed | TEntityFilter::kMinionGreen | TEntityFilter::kMinionBlue;

// CombineFilterVerdict for a tested criterion (result 1 or 2): every earlier
// result equals this one or evaluation would have stopped, so the verdict is
// this result, and evaluation goes on while the result is the one the
// operator needs to go on (a match for all, a miss for any).
inline bool FoldCriterion(bool match, bool allOperator, int32_t* verdict) {
  *verdict = match ? TEntityFilter::kMatch : TEntityFilter::kNoMatch;
  // With the any operator, a miss then a match gives verdict 2 and goes on, then verdict 1 and
  // stops. With the all operator, that first miss already stops with verdict 2.
  return match == allOperator;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// An alias list's text property: get the joined text, set parses it.
void AliasProperty(TEPropertyAnswer& answer, const char* name, const char* description, TKZEntityAliasList* list) {
  // The list is neither read nor changed unless Declare accepts the request for this name.
  if (!answer.Declare(name, description, kPropertyTypeText)) return;
  if (answer.IsGet())
    answer.SetWord(PropertyWordFromPointer(list->GetText().GetCharacters()));
  else
    list->SetAliasListText(reinterpret_cast<const char*>(answer.Word()));
  answer.Answered();
}

}  // namespace

// Replaces the whole record by copy: a pointer left null in the new record also drops the one set
// before.
void SetEntityFilterServices(const TEntityFilterServices& services) { g_services = services; }
VT_HOOK("SetEntityFilterServices", IsSetRecord(g_services))
const TEntityFilterServices& GetEntityFilterServices() { return g_services; }

// The general form of the fold: it also takes results where nothing was tested and values outside
// the known verdicts. The verdict must start as kNothingTested, so that the first real result can
// be told from later ones.
bool CombineFilterVerdict(int32_t result, bool allOperator, int32_t* verdict) {
  // An untested criterion leaves the verdict alone, so it counts neither as a match for any nor as
  // a failure for all.
  if (result == TEntityFilter::kNothingTested) return true;
  // An unknown result ends the evaluation as a miss under either operator.
  if (result != TEntityFilter::kMatch && result != TEntityFilter::kNoMatch) {
    *verdict = TEntityFilter::kNoMatch;
    return false;
  }
  // Only the first tested result is stored here; later ones change the verdict only where they
  // settle it. Under all, results 1, 1, 2 keep the verdict at 1 until the third sets it to 2 and
  // stops.
  if (*verdict == TEntityFilter::kNothingTested) *verdict = result;
  if (allOperator) {
    if (result == TEntityFilter::kMatch) return true;
    *verdict = TEntityFilter::kNoMatch;
    return false;
  }
  if (result == TEntityFilter::kNoMatch) return true;
  *verdict = TEntityFilter::kMatch;
  return false;
}

// Tests one bit, so a value with several bits set falls to the default and misses. The entity must
// not be null. The colour is read only by the four colour cases; callers testing other kinds pass
// 0.
bool TEntityFilter::MatchesKind(uint32_t bit, TKZEntity* entity, int32_t colour) const {
  switch (bit) {
    case kVorthane: return entity->IsKindOf(kAvatarClassId);
    // The colour values are not the kind bits: red, green and blue happen to agree at 2, 4 and 8,
    // but brown is colour 1 and kind bit 16. Comparing a colour with the bit directly would take
    // brown for kVorthane.
    case kMinionRed: return colour == 2;
    case kMinionGreen: return colour == 4;
    case kMinionBlue: return colour == 8;
    case kMinionBrown: return colour == 1;
    case kAnyCharacter: return entity->IsCharacter();
    case kPushable: return entity->IsKindOf(kPushableClassId);
    case kTransportable: return entity->IsKindOf(kTransportableClassId);
    // Either class is enough, which is why this kind can't use the one-class table.
    case kRallyFlag: return entity->IsKindOf(kRallyFlagClassId) || entity->IsKindOf(kFlagItemClassId);
    case kDamageObject: return entity->IsKindOf(kDamageObjectClassId);
    case kDamageBlock: return entity->IsKindOf(kDamageBlockClassId);
    case kMachine: return entity->IsKindOf(kMachineClassId);
    case kMountedCharacter:
      // The class is tested before the service is asked, so the service is called only for
      // entities of the minion class.
      return entity->IsKindOf(kEntityFilterMinionClassId) && g_services.isRidingMount && g_services.isRidingMount(entity);
    case kMountableCharacter: return entity->IsKindOf(kMountableClassId);
    // Matches a minion that leads its own group. A minion without a group, or in a group without a
    // leader, misses.
    case kPossessed: {
      if (!entity->IsKindOf(kEntityFilterMinionClassId)) return false;
      TKZEntity* group = GroupOf(entity);
      return group && LeaderOf(group) == entity;
    }
    case kPossessGroup: {
      if (!entity->IsKindOf(kEntityFilterMinionClassId)) return false;
      // The complement of kPossessed within a group: the leader must exist, be another entity, and
      // not be of the avatar class. A minion in a group led by the player's character therefore
      // misses.
      TKZEntity* leader = LeaderOf(GroupOf(entity));
      return leader && leader != entity && !leader->IsKindOf(kAvatarClassId);
    }
    case kExplosiveItem: return entity->IsKindOf(kExplosiveItemClassId);
    default: return false;
  }
}

// Each Fold* step folds its criteria into the verdict and answers false when
// evaluation stops. The kinds are the hot part of Accepts: kept inline.
// The player's character and the minion colours: out of line, so that the
// common filters of plain kinds keep a small frame.
// Answers the verdict, with kStopped added when evaluation stops.
constexpr int32_t kStopped = 0x100;
__attribute__((noinline)) int32_t TEntityFilter::FoldLeadingKinds(TKZEntity* entity) const {
  const bool all = (modeFlags & kModeAll) != 0;
  int32_t verdict = kNothingTested;
  const auto fold = [all, &verdict](bool match) { return FoldCriterion(match, all, &verdict); };
  // A stop after a match returns 0x101 and a stop after a miss 0x102, so the caller gets both the
  // verdict and the stop from one integer.
  if ((kindBits & kVorthane) && !fold(MatchesKind(kVorthane, entity, 0))) return verdict | kStopped;
  if (kindBits & kColourBits) {
    // The colour is fetched once for up to four tests. Entities outside the minion class get 0,
    // which equals none of the colours, so each wanted colour is a miss for them.
    const int32_t colour =
        entity->IsKindOf(kEntityFilterMinionClassId) && g_services.minionColour ? g_services.minionColour(entity) : 0;
    for (uint32_t bit : {kMinionBrown, kMinionRed, kMinionGreen, kMinionBlue})
      if ((kindBits & bit) && !fold(MatchesKind(bit, entity, colour))) return verdict | kStopped;
  }
  return verdict;
}

__attribute__((always_inline)) inline bool TEntityFilter::FoldKinds(TKZEntity* entity, int32_t& out) const {
  const bool all = (modeFlags & kModeAll) != 0;
  const auto fold = [all, &out](bool match) { return FoldCriterion(match, all, &out); };

  // Skips the out-of-line call when no leading kind is set, leaving the verdict at kNothingTested
  // for the later kinds to fill.
  if (kindBits & (kVorthane | kColourBits)) {
    const int32_t leading = FoldLeadingKinds(entity);
    // The stop flag must be taken off before the verdict is passed on, or 0x101 would not compare
    // equal to kMatch in Accepts.
    out = leading & ~kStopped;
    if (leading & kStopped) return false;
  }
  // The later kinds, set bits only. Every test is free of side effects and
  // the operators only ask whether any test matched or failed, so the order
  // the bits are visited in does not change the verdict. Plain class tests
  // come from the table; the others from MatchesKind.
  for (uint32_t bits = kindBits & kLaterKinds; bits != 0; bits &= bits - 1) {
    // The loop condition keeps bits non-zero, which __builtin_ctz requires. For bits 0x840 the
    // first pass gives index 6, pushable; clearing the lowest bit leaves 0x800, and the second
    // pass gives index 11, machine.
    const uint32_t index = static_cast<uint32_t>(__builtin_ctz(bits));
    const uint32_t classId = kKindClassIds[index];
    // A zero class id means that one class test is not enough. Every later kind with a zero in the
    // table must therefore have its own case in MatchesKind, or it would always miss.
    const bool match = classId ? entity->IsKindOf(classId) : MatchesKind(1u << index, entity, 0);
    if (!fold(match)) return false;
  }
  // True means that evaluation may go on to the lists, not that the entity matched: under any, it
  // is also the answer after nothing but misses.
  return true;
}

// Kept out of line: most filters hold no lists, and the kinds stay small.
__attribute__((noinline)) int32_t TEntityFilter::FoldLists(TKZEntity* entity, int32_t verdict) const {
  const bool all = (modeFlags & kModeAll) != 0;
  int32_t* out = &verdict;
  const auto fold = [all, out](bool match) { return FoldCriterion(match, all, out); };
  // An empty list is not a criterion and is skipped. Folding it as a miss would make every filter
  // with the all operator fail unless all its lists were filled.
  if (entityAliases.GetCount() > 0 && !fold(AliasListed(entityAliases, entity))) return verdict;
  if (groupAliases.GetCount() > 0) {
    // Only characters are asked for a group. For anything else the null group is folded as a miss,
    // which fails an all filter and lets an any filter go on.
    TKZEntity* group = entity->IsCharacter() ? GroupOf(entity) : nullptr;
    if (!fold(AliasListed(groupAliases, group))) return verdict;
  }
  if (sideAliases.GetCount() > 0) {
    // The same rule as for groups: an entity that is no character, or a side service that is not
    // set, counts as a miss.
    TKZEntity* side = entity->IsCharacter() && g_services.getSide ? g_services.getSide(entity) : nullptr;
    if (!fold(AliasListed(sideAliases, side))) return verdict;
  }
  if (resourceUserNames.GetCount() > 0) {
    const TKZEntityResource* bound = entity->resource;
    // An entity without a resource gets an empty name, and the test below turns an empty name into
    // a miss before the list is searched.
    const char* userName = bound ? bound->GetSecondName().CStr() : "";
    // The go-on answer is dropped because no criterion follows; the verdict has already been
    // updated through the captured pointer.
    fold(userName[0] != '\0' && resourceUserNames.IndexOf(userName) >= 0);
  }
  return verdict;
}

// The verdict kept in a register: Accepts takes it inline, so that a filter
// of a few kinds costs little more than the kind tests themselves.
__attribute__((always_inline)) inline int32_t TEntityFilter::EvaluateInline(TKZEntity* entity) const {
  // Must come first, since the kind and list tests use the entity without checking it.
  if (!entity) return kNoMatch;
  int32_t verdict = kNothingTested;
  if (!FoldKinds(entity, verdict)) return verdict;
  // The kinds did not stop the evaluation, so the lists can still change the verdict. Without
  // lists the verdict stands, and it is kNothingTested if no kind was set either.
  return HasLists() ? FoldLists(entity, verdict) : verdict;
}

int32_t TEntityFilter::Evaluate(TKZEntity* entity) const { return EvaluateInline(entity); }

bool TEntityFilter::Accepts(TKZEntity* entity) const {
  if (acceptAll & 1) return true;
  // Only kMatch counts, so a filter with no criteria rejects every entity until it is inverted.
  // Inversion also applies to a null entity: its kNoMatch becomes an acceptance.
  const bool match = EvaluateInline(entity) == kMatch;
  return (modeFlags & kModeInvert) ? !match : match;
}

// Describes a filter that accepts everything: nothing is tested, so there is no match, and the
// inversion turns that into true. Kind bits outside kKindMask, such as kOldGroupAlias, are ignored
// because no test reads them.
bool TEntityFilter::HasNoCriteria() const {
  return (kindBits & kKindMask) == 0 && !HasLists() && (modeFlags & kModeInvert) && !(modeFlags & kModeAll);
}

// Wider than HasNoCriteria: when inverted it ignores the operator, and it also covers the "Set
// all" preset, which has every kind bit and mode 0.
bool TEntityFilter::IsUnrestricted() const {
  if (HasLists()) return false;
  if (modeFlags & kModeInvert) return (kindBits & kKindMask) == 0;
  return (kindBits & kKindMask) == kKindMask && !(modeFlags & kModeAll);
}

// Leaves the state that HasNoCriteria looks for. The accept-all byte itself is not set here; until
// ResetCache runs, Accepts reaches the same answer through the evaluation.
void TEntityFilter::SetAcceptAll() {
  kindBits &= ~kKindMask;
  Clear();
  modeFlags |= kModeInvert;
  modeFlags &= ~kModeAll;
}

// The name list and its joined text are emptied together, because the text is what gets stored and
// shown while the list is what gets tested.
void TEntityFilter::Clear() {
  entityAliases.Clear();
  groupAliases.Clear();
  sideAliases.Clear();
  resourceUserNames.SetCount(0);
  resourceUserNamesText.Clear();
}

void TEntityFilter::ApplyQuickSelection(int32_t preset) {
  // Presets 1-6 start from no kinds, no lists and mode 0.
  static const struct {
    const char* log;
    uint32_t kinds;
    const char* groupAliases;
  } kPresets[] = {
      {"Filter quick selection: Any Minion.\n", 0x1E, nullptr},
      {"Filter quick selection: Any Minion or Vorthane.\n", 0x1F, nullptr},
      {"Filter quick selection: Vorthane only.\n", 0x01, nullptr},
      {"Filter quick selection: Player Group 1.\n", 0, "PLAYER1"},
      {"Filter quick selection: Clear all.\n", 0, nullptr},
      {"Filter quick selection: Set all.\n", kKindMask, nullptr},
  };
  // Handled apart from the table because it ends in inverted mode, while the table's presets end
  // in mode 0, the any operator without inversion.
  if (preset == 7) {
    DebugWrite(kDebugInfo, "Filter quick selection: Accept all entities.\n");
    SetAcceptAll();
    return;
  }
  // Guards the table index: presets 1 to 6 use rows 0 to 5, and any other value returns before the
  // filter is changed.
  if (preset < 1 || preset > 6) return;
  const auto& chosen = kPresets[preset - 1];
  DebugWrite(kDebugInfo, chosen.log);
  // The old state is removed before the preset is added, so choices don't pile up. Preset 1 leaves
  // 0x1E, the four colour bits; preset 2 leaves 0x1F, which adds kVorthane.
  kindBits &= ~kKindMask;
  Clear();
  modeFlags = 0;
  kindBits |= chosen.kinds;
  if (chosen.groupAliases) groupAliases.SetAliasListText(chosen.groupAliases);
}

// "Joe; Ann" gives "Joe" from positions 0 to 3, then "Ann" from 4 to 8 after trimming. Null or
// empty text gives no names and succeeds. One separator at the end is allowed: in "Joe;" the next
// position equals the length and the loop ends. "Joe;;Ann" fails with position 4. Both outputs may
// be null, which leaves a plain check of the text.
int32_t TEntityFilter::ParseNameList(const char* text, TEStringList* out, TEString* error) {
  if (out) out->SetCount(0);
  if (error) error->Clear();
  if (!text) return 0;
  // Empties the output again, so a caller never sees the names found before the bad piece.
  const auto fail = [&](const TEString& message) {
    if (error) *error = message;
    if (out) out->SetCount(0);
    return -1;
  };
  if (text[0] == ';') return fail(TEString("String started with a separator and not a name!"));
  const size_t length = std::strlen(text);
  size_t position = 0;
  while (position < length) {
    const char* separator = std::strchr(text + position, ';');
    const size_t end = separator ? static_cast<size_t>(separator - text) : length;
    size_t first = position;
    size_t last = end;
    while (last > first && IsBlank(text[last - 1])) --last;
    while (first < last && IsBlank(text[first])) ++first;
    // A piece of only white space is as empty as one without characters: an
    // empty name would join into a text that no longer reads back.
    if (first == last) {
      TEString message;
      message.Format("Empty name found at position %i!", static_cast<int>(position));
      return fail(message);
    }
    if (out) {
      TEString name;
      name.AssignN(text + first, static_cast<int32_t>(last - first));
      out->Add(name.CStr(), 0);
    }
    // Steps over the separator. For the last piece this goes one past the length, which ends the
    // loop without reading there.
    position = end + 1;
  }
  return 0;
}

// The space after each separator is trimmed off again by ParseNameList, so joined names read back
// unchanged.
int32_t TEntityFilter::JoinNameList(const TEStrings& names, TEString* text) {
  if (!text) return 0;
  text->Clear();
  for (int32_t i = 0; i < names.GetCount(); ++i) {
    const TEString* name = names.GetItem(i);
    if (name) text->AppendCString(name->CStr());
    if (i + 1 < names.GetCount()) text->AppendCString("; ");
  }
  return 0;
}

int32_t TEntityFilter::SetResourceUserNames(const char* text) {
  // Works on local copies until both steps have succeeded, so a failure leaves the current names
  // and their text as they were. Null or empty text is valid and removes all names.
  TEStringList parsed;
  TEString error;
  if (ParseNameList(text, &parsed, &error) < 0) {
    // The empty test comes first because the index of the last character, length minus 1, would
    // wrap around for an empty message.
    if (error.IsEmpty() || error.CStr()[std::strlen(error.CStr()) - 1] != '\n') error.AppendChar('\n');
    DebugWrite(kDebugError, error.CStr());
    return -1;
  }
  // The text is rebuilt from the parsed names instead of being kept as typed: " Joe ;Ann" is
  // stored and shown as "Joe; Ann".
  TEString joined;
  if (JoinNameList(parsed, &joined) < 0) {
    DebugWrite(kDebugError, "Failed to encode names!\n");
    return -1;
  }
  AssignFrom(parsed, resourceUserNames);
  resourceUserNamesText = joined;
  return 0;
}

// Reading and writing share the same calls: each local starts with the current value, which a
// write stores and a read replaces. Keep the field numbers and their order, since stored data
// depends on them.
void TEntityFilter::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  const bool reading = IsReadingStorage(stream);
  int32_t mode = static_cast<int32_t>(modeFlags);
  stream->SerializeIntDefault(mode, 0, 12);
  modeFlags = static_cast<uint32_t>(mode);
  TEString texts[3] = {entityAliases.GetText(), groupAliases.GetText(), sideAliases.GetText()};
  TKZEntityAliasList* lists[3] = {&entityAliases, &groupAliases, &sideAliases};
  for (int32_t i = 0; i < 3; ++i) {
    stream->SerializeString(texts[i], 13 + i);
    // Goes through SetAliasListText so that the list is rebuilt from its text; this is skipped on
    // writing, where nothing has changed.
    if (reading) lists[i]->SetAliasListText(texts[i].CStr());
  }
  TEString names = resourceUserNamesText;
  stream->SerializeString(names, 16);
  // The result is not checked: a text that doesn't parse is logged, the names held before stay,
  // and loading goes on.
  if (reading) SetResourceUserNames(names.CStr());
  int32_t kinds = static_cast<int32_t>(kindBits);
  stream->SerializeIntDefault(kinds, 0, 18);
  kindBits = static_cast<uint32_t>(kinds);
  int32_t version = kFormatVersion;
  if (reading) {
    // The default is 0, the oldest form, so data without a version takes the conversion below
    // instead of passing for current.
    stream->SerializeIntDefault(version, 0, 17);
  } else {
    stream->SerializeInt(version, 17);
    return;
  }
  // From version 2 on, the fields read above are complete. Below that, the kind bits just read are
  // replaced by a conversion of the older word.
  if (version >= 2) return;

  // Older forms: one kind word whose bit 5 made the single alias a group
  // alias and whose sign bit meant "any character".
  int32_t word = -1;
  stream->SerializeIntDefault(word, -1, 10);
  const uint32_t bits = static_cast<uint32_t>(word);
  // Keeps bits 0 to 15 without bit 5, so the two newer kinds at bits 16 and 17 start clear. The
  // default word of -1 becomes 0xFFDF.
  kindBits = bits & 0xFFFFu & ~kOldGroupAlias;
  // Version 1 needs only the kind word converted; the single alias and the sign bit are handled
  // for version 0 alone.
  if (version != 0) return;
  TEString alias;
  stream->SerializeString(alias, 11);
  // With the sign bit set, a word of -1 ends as 0x1FFDF. With it clear, bit 15 is removed even if
  // the old word had it.
  if (bits & 0x80000000u)
    kindBits |= kAnyCharacter | kMountableCharacter;
  else
    kindBits &= ~(kAnyCharacter | kMountableCharacter);
  modeFlags &= ~kModeAll;
  // In the oldest form an alias replaces the kinds. Word 0x21 with alias "Joe" puts "Joe" in the
  // group aliases because bit 5 is set, and then clears the kind bits, so kVorthane from bit 0 is
  // not tested.
  if (!alias.IsEmpty()) {
    ((bits & kOldGroupAlias) ? groupAliases : entityAliases).SetAliasListText(alias.CStr());
    kindBits &= ~kKindMask;
  }
}

void TEntityFilter::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TEObject::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  if (answer.Declare("Quick Selection (Editor only)",
                     "Here you can select from a number of common quick selection. This is not an actual property, "
                     "but just a way to quickly set all sorts of flags.",
                     kPropertyTypeQuickSelection)) {
    // The selection is an action and not a stored value, so reading it gives 0 whatever was chosen
    // last.
    if (answer.IsGet())
      answer.SetWord(0);
    else
      ApplyQuickSelection(IntFromPropertyWord(answer.Word()));
    answer.Answered();
  }
  for (const KindProperty& kind : kKindProperties) {
    // Each write changes just its own bit, so kinds can be set one by one in any order without
    // disturbing the rest.
    if (!answer.Declare(kind.name, kind.description, kPropertyTypeBool)) continue;
    if (answer.IsGet())
      answer.SetWord((kindBits & kind.bit) ? 1 : 0);
    else if (answer.Word() != 0)
      kindBits |= kind.bit;
    else
      kindBits &= ~kind.bit;
    answer.Answered();
  }
  AliasProperty(answer, "Entity Aliases", "Optional entity aliases (separated using ;s).", &entityAliases);
  AliasProperty(answer, "Group Aliases", "Optional group aliases (separated using ;s).", &groupAliases);
  AliasProperty(answer, "Side Aliases", "Optional side aliases (separated using ;s).", &sideAliases);
  if (answer.Declare("Resource User Names", "Optional resource user names (separated using ;s) (case-SENSITIVE).",
                     kPropertyTypeText)) {
    // Hands out a pointer into the filter's own text, so it is good only while the filter lives
    // and its names are unchanged.
    if (answer.IsGet())
      answer.SetWord(PropertyWordFromPointer(resourceUserNamesText.GetCharacters()));
    else
      SetResourceUserNames(reinterpret_cast<const char*>(answer.Word()));
    answer.Answered();
  }
  if (answer.Declare("Mode: Operator", "What operator to apply onto the filter rules.", kPropertyTypeOperator)) {
    if (answer.IsGet()) {
      // The choice runs opposite to the flag: 0 stands for all and 1 for any. On a write, any
      // other number leaves the operator as it is.
      answer.SetWord((modeFlags & kModeAll) ? 0 : 1);
    } else {
      const int32_t choice = IntFromPropertyWord(answer.Word());
      if (choice == 0) modeFlags |= kModeAll;
      if (choice == 1) modeFlags &= ~kModeAll;
    }
    answer.Answered();
  }
  if (answer.Declare("Mode: Invert",
                     "If enabled then the result of the filter will be inverted. So for example if the alias is 'Joe' "
                     "and inversion is enabled, then the filter will accept anyone but 'Joe'. The inversion is "
                     "applied AFTER the operator.",
                     kPropertyTypeBool)) {
    if (answer.IsGet())
      answer.SetWord((modeFlags & kModeInvert) ? 1 : 0);
    else if (answer.Word() != 0)
      modeFlags |= kModeInvert;
    else
      modeFlags &= ~kModeInvert;
    answer.Answered();
  }
}
