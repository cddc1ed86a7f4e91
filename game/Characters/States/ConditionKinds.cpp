/*
 * Decides whether a character meets a configured condition, such as a stance, a health limit, a
 * status effect, a level or the state of its group. A kind typically moves its fields through a
 * storage stream, offers them to property requests and answers Test for one character; the first
 * two steps let TCCondition handle its own part first. Kinds that ask a yes or no question supply
 * only Holds, and a shared Test in TCSetFlagCondition or TCInvertCondition compares that answer
 * with a stored flag. The two bases treat a null character differently, which matters when
 * choosing one for a new kind. Tests read the character and change nothing on the condition
 * itself.
 */
#include "game/Characters/States/ConditionKinds.h"

#include "base/Object/EProperty.h"
#include "base/Storage/EStorageStream.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Minions/Minion.h"
#include "game/Characters/Skills/DamageEffects.h"
#include "game/Characters/States/MarkerEffects.h"
#include "game/Characters/States/TakeoverEffects.h"
#include "game/Entity/Core/AttachTracker.h"
#include "kz/World/KZWorld.h"

namespace {

// The ids ending in Type tell a property request which enum a field belongs to; the last id is an
// effect class looked up through kStatuses.
constexpr uint32_t kContactModeType = 0x464326;
constexpr uint32_t kHealthConditionType = 0x464327;
constexpr uint32_t kStatusType = 0x46432b;
constexpr uint32_t kComparisonType = 0x400a00d;
constexpr uint32_t kAttachPointType = 0x46105c;
constexpr uint32_t kHaloSpellBonusEffectClassId = 0x46b079;

// Status types: the effect class each looks for, and whether that effect
// must also have activated.
struct StatusRow {
  uint32_t classId;
  bool activated;
};
// A condition's stored type indexes this table directly, so the order of rows is part of the saved
// data: a row put in the middle would change what existing conditions test. Type 5 needs a
// TCPoisonedDE that has activated, while for type 3 a TCPoisonWarningEffect only has to be
// present.
constexpr StatusRow kStatuses[TCStatusC::kStatusCount] = {
    {TCBurningDE::kClassId, true},          {TCFireWarningEffect::kClassId, false},
    {TCMagicWarningEffect::kClassId, false}, {TCPoisonWarningEffect::kClassId, false},
    {TCWaterWarningEffect::kClassId, false}, {TCPoisonedDE::kClassId, true},
    {TCDrunkEffect::kClassId, false},        {TCFedEffect::kClassId, false},
    {TCLuredEffect::kClassId, false},        {TCSelfDestructEffect::kClassId, false},
    {TCSubdueDE::kClassId, true},            {TCHaloStartingEffect::kClassId, false},
    {kHaloSpellBonusEffectClassId, false},   {TCLurerEffect::kClassId, false},
};

// The operator is a stored number, so these cases must keep their values. With 3 on both sides,
// operator 4 holds and operator 2 does not; an unknown operator never holds.
bool Compare(int32_t left, int32_t op, int32_t right) {
  switch (op) {
    case 0: return left == right;
    case 1: return left != right;
    case 2: return left < right;
    case 3: return left > right;
    case 4: return left <= right;
    case 5: return left >= right;
    default: return false;
  }
}

// A boolean property held as a byte or an int: any non-zero value stores 1.
void FlagProperty(TEPropertyAnswer& answer, const char* name, const char* description, int32_t* field) {
  // When Declare returns false the field stays untouched and no answer is marked.
  if (!answer.Declare(name, description, kPropertyTypeBool)) return;
  if (answer.IsGet())
    answer.SetWord(*field != 0 ? 1 : 0);
  else
    *field = answer.Word() != 0 ? 1 : 0;
  answer.Answered();
}

}  // namespace

// ---------------------------------------------------------------------------
// Contact mode, health and status.

void TCContactModeC::SerializeFields(TEStorageStream* stream) {
  TCCondition::SerializeFields(stream);
  stream->SerializeEnum(&mode, 4, 30);
}

void TCContactModeC::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TCCondition::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Enum("Mode", "", kContactModeType, &mode);
}

bool TCContactModeC::Test(TCharacterE* character) { return character && character->stance == mode; }

void TCHealthC::SerializeFields(TEStorageStream* stream) {
  TCCondition::SerializeFields(stream);
  stream->SerializeEnum(&condition, 4, 30);
  stream->SerializeInt(value, 31);
}

// The parameter is called value_ because the class has a field named value, which the Int property
// below must point at.
void TCHealthC::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value_) {
  TCCondition::AccessProperty(request, value_);
  TEPropertyAnswer answer(request, value_);
  answer.Enum("Condition", "", kHealthConditionType, &condition);
  answer.Int("Health Value", "", &value);
}

// Both comparisons are strict, so life equal to the threshold fails either way: with a value of
// 50, life 50.0 matches neither condition, 50.5 matches condition 0 and 49.5 matches condition 1.
// Any other condition number fails.
bool TCHealthC::Test(TCharacterE* character) {
  if (!character) return false;
  const float life = character->lifeTracker.life;
  const auto threshold = static_cast<float>(value);
  if (condition == 0) return life > threshold;
  if (condition == 1) return life < threshold;
  return false;
}

void TCStatusC::SerializeFields(TEStorageStream* stream) {
  TCCondition::SerializeFields(stream);
  stream->SerializeEnum(&type, 4, 30);
  stream->SerializeByte(set, 31);
}

void TCStatusC::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TCCondition::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Enum("Type", "Type of status to test for", kStatusType, &type);
  answer.Bool("Set", "Whether the condition wants the status to be set to return True", &set);
}

// The range check guards the table lookup, as the type may come from stored data. Only rows marked
// activated go on to ask the effect whether it has activated; for the others its presence is
// enough.
bool TCStatusC::HasStatus(TCharacterE* character, int32_t type) {
  if (!character || type < 0 || type >= kStatusCount) return false;
  const StatusRow& row = kStatuses[type];
  const TCEffect* effect = character->effects.FindExact(row.classId);
  return effect && (!row.activated || effect->IsActivated());
}

// The range is checked here as well because HasStatus answers false for a bad type, which would
// count as a match when set is 0. A null character with a valid type does match when set is 0.
bool TCStatusC::Test(TCharacterE* character) {
  if (type < 0 || type >= kStatusCount) return false;
  return HasStatus(character, type) == (set != 0);
}

// ---------------------------------------------------------------------------
// The "Set" kinds.

void TCSetFlagCondition::SerializeFields(TEStorageStream* stream) {
  TCCondition::SerializeFields(stream);
  stream->SerializeByte(set, 30);
}

void TCSetFlagCondition::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TCCondition::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Bool("Set", "", &set);
}

// The Holds methods of these kinds answer false for a null character, so a condition with set at 0
// is true for null. TCInvertCondition::Test differs: it is false for null whatever its flag says.
bool TCSetFlagCondition::Test(TCharacterE* character) { return Holds(character) == (set != 0); }

// A character without a floatState counts as not floating.
bool TCFloatingC::Holds(TCharacterE* character) {
  return character && character->floatState && character->floatState->states[0] != 0;
}

bool TCCarryingC::Holds(TCharacterE* character) { return character && character->GetCarriedItem() != nullptr; }

// Only hiding state 3 counts; with no running behaviour, or one in another hiding state, the
// answer is false.
bool TCHideInHoleC::Holds(TCharacterE* character) {
  const TCBehavior* running = character ? character->behaviorManager.GetRunning() : nullptr;
  return running && running->GetHidingState() == 3;
}

bool TCBlinkingC::Holds(TCharacterE* character) { return character && character->IsBlinking(); }

// Characters that are not minions never hold, even if they carry the effect, so they match when
// set is 0.
bool TCMinionMissileC::Holds(TCharacterE* character) {
  return KindCast<TMinionE>(character) && character->effects.FindExact(TCMinionMissileEffect::kClassId);
}

// ---------------------------------------------------------------------------
// Levels.

void TCLevelCondition::SerializeFields(TEStorageStream* stream) {
  TCCondition::SerializeFields(stream);
  stream->SerializeInt(level, 30);
}

void TCMinionLevelC::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TCCondition::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Int("Level", "", &level);
}

// The level must be equal, not merely reached: a condition for level 3 fails on a minion of level
// 4. Characters that are not minions fail.
bool TCMinionLevelC::Test(TCharacterE* character) {
  TMinionE* minion = KindCast<TMinionE>(character);
  return minion && minion->GetMinionLevel() == level;
}

void TCChampionLevelC::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TCCondition::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  // The level is an integer field but is offered as a boolean, so setting it through a property
  // leaves 0 or 1.
  FlagProperty(answer, "Level", "", &level);
}

bool TCChampionLevelC::Test(TCharacterE* character) {
  TMinionE* minion = KindCast<TMinionE>(character);
  if (!minion) return false;
  // The test is equality with the stored number, so a level of 1 matches a champion level of
  // exactly 1.
  return minion->GetChampionLevel() == level;
}

// ---------------------------------------------------------------------------
// User data.

void TCUserDataSimpleC::SerializeFields(TEStorageStream* stream) {
  TCCondition::SerializeFields(stream);
  stream->SerializeEmbedded(&data, this, 30);
}

void TCUserDataSimpleC::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TCCondition::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Object("Condition", "", &data);
}

void TCUserDataSimpleC::SetValue(uintptr_t context) {
  TCCondition::SetValue(context);
  // The lists are bound with the character resource their behaviour belongs to.
  auto* object = reinterpret_cast<TEObject*>(context);
  // The context is a pointer passed as an integer, so its kind is checked before the cast. Null or
  // an object of another kind leaves data unattached.
  if (object && object->IsKindOf(TKZLocalEntityResource::kClassId))
    data.AttachToResource(static_cast<TKZLocalEntityResource*>(object));
}

// The counterpart of SetValue: it detaches without checking whether SetValue had attached
// anything.
void TCUserDataSimpleC::ClearValue() {
  TCCondition::ClearValue();
  data.DetachFromResource();
}

// User data is kept by the world's manager and looked up by the character's id, so a character
// outside any world fails the test.
bool TCUserDataSimpleC::Test(TCharacterE* character) {
  TKZWorld* world = character ? character->GetEntityWorld() : nullptr;
  return world && data.Test(world->GetUserDataManager(), character->id);
}

// ---------------------------------------------------------------------------
// Surround slots, formation, wall, subdued and attachments.

void TCNumSurroundSlotsC::SerializeFields(TEStorageStream* stream) {
  TCCondition::SerializeFields(stream);
  stream->SerializeInt(comparator, 30);
  // The default comparison of 0 is the one Compare treats as equality.
  stream->SerializeEnumDefault(&comparison, 4, 0, 31);
}

void TCNumSurroundSlotsC::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TCCondition::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Int("Comparator", "What we're comparing the number of surround slots to", &comparator);
  // Only values set through a property are clamped: -5 becomes -1, the lowest allowed. Against -1,
  // a count of 0 already passes as greater.
  if (answer.IsSet() && comparator < -1) comparator = -1;
  answer.Enum("Comparison Type", "How to comapre number of slots to the comparator", kComparisonType, &comparison);
}

// The occupied count is the left side: comparison 2 with a comparator of 3 passes for 2 occupied
// slots and fails for 3.
bool TCNumSurroundSlotsC::Test(TCharacterE* character) {
  return character && Compare(character->occupiedSurroundSlots, comparison, comparator);
}

void TCBrokenFormationC::SerializeFields(TEStorageStream* stream) {
  TCCondition::SerializeFields(stream);
  stream->SerializeByteDefault(broken, 0, 30);
}

void TCBrokenFormationC::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TCCondition::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Bool("Broken", "Are we checking if the formation is Broken or Not Broken?", &broken);
}

// State 2 is the broken one. A character without a group gets -1, and a negative state fails
// whichever way the flag is set, so such a character is neither broken nor unbroken.
bool TCBrokenFormationC::Test(TCharacterE* character) {
  TGroupE* group = character ? character->GetGroup() : nullptr;
  const int32_t state = group ? group->GetFormationState() : -1;
  if (state < 0) return false;
  return (state == 2) == (broken != 0);
}

void TCInvertCondition::SerializeFields(TEStorageStream* stream) {
  TCCondition::SerializeFields(stream);
  stream->SerializeByteDefault(invert, 0, 40);
}

void TCInvertCondition::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TCCondition::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Bool("Invert", InvertDescription(), &invert);
}

// The null check comes before Holds, so the Holds methods of these kinds can use the character
// without checking it. The comparison then flips the answer when invert is set: a character on a
// wall passes with invert 0 and fails with invert 1.
bool TCInvertCondition::Test(TCharacterE* character) { return character && Holds(character) != (invert != 0); }

bool TCOnWallC::Holds(TCharacterE* character) { return character->onWall != 0; }

// Either sign is enough: an active subdue effect, or a running behaviour of the subdued class. The
// behaviour may be null when nothing runs.
bool TCSubduedC::Holds(TCharacterE* character) {
  if (character->effects.IsActiveExact(TCSubdueDE::kClassId)) return true;
  const TCBehavior* running = character->behaviorManager.GetRunning();
  return running && running->GetClassId() == kSubduedBehaviorClassId;
}

void TCAttachedToMeC::SerializeFields(TEStorageStream* stream) {
  TCCondition::SerializeFields(stream);
  stream->SerializeEnumDefault(&type, 4, 254, 40);
  stream->SerializeByteDefault(invert, 0, 41);
}

void TCAttachedToMeC::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TCCondition::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Enum("Attach Point Type",
              "The type of attach points to check for if there are any children attached to it.", kAttachPointType,
              &type);
  answer.Bool("Invert", "If true then the condition will fire when entities have not been attached to me.", &invert);
}

// A missing tracker, one of another kind, or one without an owner fails even when invert is set.
// Inverting therefore asks for a working tracker with nothing of the type attached, not merely for
// the absence of attachments.
bool TCAttachedToMeC::Test(TCharacterE* character) {
  TEObject* parent = character ? character->GetAttachTrackerParent() : nullptr;
  if (!parent || !parent->IsKindOf(TAttachTrackerParentE::kClassId)) return false;
  auto* tracker = static_cast<TAttachTrackerParentE*>(parent);
  if (!tracker->owner) return false;
  return tracker->HasAttachedOfType(type) != (invert != 0);
}

// ---------------------------------------------------------------------------
// Registration.

void RegisterConditionClasses() {
  // A new condition kind needs its own line here. The shared bases TCSetFlagCondition,
  // TCLevelCondition and TCInvertCondition are not registered, while TCCondition itself is.
  RegisterObjectClass<TCCondition>();
  RegisterObjectClass<TCConditionList>();
  RegisterObjectClass<TCConditionSet>();
  RegisterObjectClass<TCContactModeC>();
  RegisterObjectClass<TCHealthC>();
  RegisterObjectClass<TCStatusC>();
  RegisterObjectClass<TCFloatingC>();
  RegisterObjectClass<TCMinionLevelC>();
  RegisterObjectClass<TCCarryingC>();
  RegisterObjectClass<TCHideInHoleC>();
  RegisterObjectClass<TCBlinkingC>();
  RegisterObjectClass<TCMinionMissileC>();
  RegisterObjectClass<TCChampionLevelC>();
  RegisterObjectClass<TCUserDataSimpleC>();
  RegisterObjectClass<TCNumSurroundSlotsC>();
  RegisterObjectClass<TCBrokenFormationC>();
  RegisterObjectClass<TCOnWallC>();
  RegisterObjectClass<TCAttachedToMeC>();
  RegisterObjectClass<TCSubduedC>();
}
