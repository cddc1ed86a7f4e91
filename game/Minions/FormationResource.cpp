/*
 * Holds the tuning data behind a troop formation: speeds, ranges, thresholds, row modifiers and
 * the multimedia used while marching and charging. Each resource type moves its fields through a
 * storage stream under fixed field numbers, and offers the same fields to property requests under
 * readable names, where a set may be clamped first. Linking connects the task's priority set to
 * the one in the system resource pack, and releasing undoes that. The free functions turn stored
 * numbers into names, seconds into microseconds and a row kind into its modifier, while
 * CreateEntity makes the formation object placed in a map.
 */
#include "game/Minions/FormationResource.h"

#include <cmath>

#include "base/Object/EProperty.h"
#include "base/Resource/ELibrary.h"
#include "base/Storage/EStorageStream.h"
#include "game/Minions/FormationEntity.h"
#include "game/Settings/System/ResourceManager.h"
#include "game/Settings/System/ResourcePacks.h"

namespace {

constexpr float kFormationPi = 3.1415927f;
// A day: the longest resource time a formation counts in.
constexpr int64_t kFormationLongestMicros = 86400LL * 1000000LL;

float AtLeastZero(float v) { return v < 0.0f ? 0.0f : v; }
// A NaN fails the comparison and becomes 0, as a negative value does.
float AboveZeroOrZero(float v) { return v > 0.0f ? v : 0.0f; }

// A float property whose set goes through `rule`.
void RuledFloat(TEPropertyAnswer& answer, const char* name, const char* description, float* field,
                float (*rule)(float)) {
  // When Declare returns false the field is neither read nor written, and Answered is not reached.
  if (!answer.Declare(name, description, kPropertyTypeFloat)) return;
  if (answer.IsGet())
    answer.SetWord(PropertyWordFromFloat(*field));
  else
    *field = rule ? rule(FloatFromPropertyWord(answer.Word())) : FloatFromPropertyWord(answer.Word());
  // Reached after a get and after a set alike. The rule runs only on a set: a get returns the
  // field as it stands, and values read by SerializeFields do not pass through the rule.
  answer.Answered();
}

// Walks from the resource to its library, the library's manager and that manager's system pack. A
// missing library, or a manager of another type, gives null, because dynamic_cast of a null
// pointer is null as well. The resource itself must not be null.
TSystemResourcePack* FormationSystemPack(TEResource* resource) {
  TELibrary* library = resource->GetLibrary();
  auto* game = dynamic_cast<TResourceManager*>(library ? library->GetManager() : nullptr);
  return game ? game->GetSystemPack() : nullptr;
}

// Row i names march[i], so the rows must stay in the order of the bands that BandOf returns. The
// first string of a row is the property's name, the second its description.
const char* const kMarchNames[TFormationMMR::kBandCount][2] = {
    {"MarchMM < 9 people", "Multimedia to use for formations with less than 9 people when marching"},
    {"MarchMM < 17 people", "Multimedia to use for formations with less than 17 people when marching"},
    {"MarchMM < 31 people", "Multimedia to use for formations with less than 31 people when marching"},
    {"MarchMM > 30 people", "Multimedia to use for formations with more than 30 people when marching"},
};
// Same row order as the march table, used for charge[i].
const char* const kChargeNames[TFormationMMR::kBandCount][2] = {
    {"ChargeMM < 9 people", "Multimedia to use for formations with less than 9 people when Charging"},
    {"ChargeMM < 17 people", "Multimedia to use for formations with less than 17 people when Charging"},
    {"ChargeMM < 31 people", "Multimedia to use for formations with less than 31 people when Charging"},
    {"ChargeMM > 30 people", "Multimedia to use for formations with more than 30 people when Chargiing"},
};

}  // namespace

// Gives null for a value that is none of the three shapes, so a caller has to check before using
// the text.
const char* FormationShapeName(int32_t shape) {
  switch (shape) {
    case kFormationShapeSquare: return "Square";
    case kFormationShapeCircle: return "Circle";
    case kFormationShapeWedge: return "Wedge";
    default: return nullptr;
  }
}

// The mode is the index into the table, so the order of the names must follow the mode values.
// Anything outside 0 to 3 gives null.
const char* FormationChargeModeName(int32_t mode) {
  static const char* const kNames[] = {"TurnAndCharge", "WedgeTurnAndCharge", "JustCharge", "Teleport"};
  return mode >= 0 && mode < 4 ? kNames[mode] : nullptr;
}

// Indexed by the mode value in the same way; anything outside 0 to 2 gives null.
const char* FormationTurtlingModeName(int32_t mode) {
  static const char* const kNames[] = {"Never", "Auto", "Always"};
  return mode >= 0 && mode < 3 ? kNames[mode] : nullptr;
}

// Turns a resource time into whole microseconds between 0 and one day: 0.5 gives 500000, -3 gives
// 0 and 100000 seconds gives the 86400000000 of a full day.
int64_t FormationSecondsToMicros(float seconds) {
  // Written as a negated test so that NaN also ends here and counts as 0.
  if (!(seconds > 0.0f)) return 0;
  // The product is taken in double because a float holds only about seven digits, too few for
  // microsecond counts of this size.
  const double micros = static_cast<double>(seconds) * 1000000.0;
  // The limit comes before the cast, since casting a double beyond the int64_t range, infinity
  // included, is undefined.
  if (!(micros < static_cast<double>(kFormationLongestMicros))) return kFormationLongestMicros;
  return static_cast<int64_t>(micros);
}

// --- TFormationMMAnimConfig -----------------------------------------------------------

void TFormationMMAnimConfig::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  stream->SerializeFloatDefault(baseAnimationLength, 1.0f, 1);
  stream->SerializeFloatDefault(baseAnimationSpeed, 1.0f, 2);
}

void TFormationMMAnimConfig::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TEObject::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Float("Base Animation Length (seconds)",
               "The length, in seconds, of the marching animation used to sync SFX", &baseAnimationLength);
  answer.Float("Base Animation Speed",
               "Multiplier value that controls how fast the marching animation runs compared to the object's speed",
               &baseAnimationSpeed);
}

// --- TFormationMMR --------------------------------------------------------------------

void TFormationMMR::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  // March items take numbers from 10 and charge items from 15, so with more than five bands the
  // two ranges would overlap.
  for (int32_t i = 0; i < kBandCount; ++i) stream->SerializeEmbedded(&march[i], this, 10 + i);
  for (int32_t i = 0; i < kBandCount; ++i) stream->SerializeEmbedded(&charge[i], this, 15 + i);
  stream->SerializeEmbedded(&shieldInFront, this, 21);
  stream->SerializeEmbedded(&shieldOverHead, this, 22);
}

void TFormationMMR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TEObject::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  for (int32_t i = 0; i < kBandCount; ++i)
    answer.Member(kMarchNames[i][0], kMarchNames[i][1], kPropertyTypeMultimedia, static_cast<TEObject*>(&march[i]));
  for (int32_t i = 0; i < kBandCount; ++i)
    answer.Member(kChargeNames[i][0], kChargeNames[i][1], kPropertyTypeMultimedia,
                  static_cast<TEObject*>(&charge[i]));
  answer.Object("Shield In Front Anim", "Anim config info for the 'Shield In Front' movement action", &shieldInFront);
  answer.Object("Shield Over Head Anim", "Anim config info for the 'Shield Over Head' movement action",
                &shieldOverHead);
}

// The multimedia items carry no links of their own yet: the visit in the
// stated order is where they will resolve.
HRESULT TFormationMMR::ResolveItemLinks() { return S_OK; }
HRESULT TFormationMMR::ReleaseItemLinks() { return S_OK; }

// Picks the index into march and charge for a head count. The upper limits are inclusive: 8
// members give band 0, 9 and 16 give band 1, 17 and 30 give band 2, and 31 gives band 3. Zero or a
// negative count falls into band 0. The limits must agree with the property names shown for each
// band.
int32_t TFormationMMR::BandOf(int32_t memberCount) {
  if (memberCount <= 8) return 0;
  if (memberCount <= 16) return 1;
  if (memberCount <= 30) return 2;
  return 3;
}

// Codes 2, 4 and 6 take the over-head animation; every other code, 0 and unknown ones included,
// takes the in-front one. The result is therefore never null, and it points into this object, so
// it must not outlive it.
TFormationMMAnimConfig* TFormationMMR::GetAnimConfig(int32_t shapeCode) {
  return shapeCode == 2 || shapeCode == 4 || shapeCode == 6 ? &shieldOverHead : &shieldInFront;
}

// --- TFormationR ----------------------------------------------------------------------

void TFormationR::SerializeFields(TEStorageStream* stream) {
  TObjectR::SerializeFields(stream);
  stream->SerializeFloatDefault(moveSpeed, 2.0f, 70);
  // Stored in radians per second: 1.0471976 is 60 degrees.
  stream->SerializeFloatDefault(turnSpeed, 1.0471976f, 71);
  stream->SerializeFloatDefault(spacing, 1.0f, 72);
  stream->SerializeFloatDefault(attackRange, 2.0f, 73);
  // The modifiers, the task and the multimedia settings are members of this resource and are
  // serialized in place, with this resource passed along as their owner.
  stream->SerializeEmbedded(&frontRowModifier, this, 74);
  stream->SerializeEmbedded(&backRowModifier, this, 75);
  stream->SerializeEmbedded(&sideModifier, this, 76);
  stream->SerializeEmbedded(&defaultModifier, this, 77);
  stream->SerializeFloatDefault(chargeSpeed, 4.0f, 78);
  stream->SerializeFloatDefault(chargeRange, 10.0f, 79);
  stream->SerializeFloatDefault(chargeKnockbackThreshold, 2.0f, 82);
  stream->SerializeFloatDefault(chargeTumbleThreshold, 4.0f, 83);
  stream->SerializeFloatDefault(chargeCollisionTime, 1.0f, 84);
  stream->SerializeFloatDefault(chargeCollisionRechargeTime, 5.0f, 85);
  stream->SerializeFloatDefault(chargeAttackRange, 5.0f, 86);
  stream->SerializeFloatDefault(maxBreakPoints, 10.0f, 87);
  stream->SerializeFloatDefault(breakPointsFalloff, 0.5f, 88);
  stream->SerializeFloatDefault(lowMoraleChargeMod, 0.8f, 91);
  // The enum fields are stored as plain integers, so renumbering the modes or shapes would change
  // what saved resources mean.
  stream->SerializeIntDefault(chargeMode, kFormationChargeTurnAndCharge, 92);
  stream->SerializeIntDefault(shape, kFormationShapeSquare, 93);
  stream->SerializeFloatDefault(stopAndFightProportion, 0.2f, 94);
  stream->SerializeIntDefault(turtlingMode, kFormationTurtlingAuto, 95);
  stream->SerializeIntDefault(hitsBeforeTurtling, 5, 96);
  stream->SerializeFloatDefault(turtleTime, 5.0f, 97);
  stream->SerializeByteDefault(autoCharge, 1, 98);
  stream->SerializeFloatDefault(followDistance, 8.0f, 99);
  stream->SerializeFloatDefault(waitForReformTime, 11.0f, 100);
  stream->SerializeEmbedded(&task, this, 102);
  stream->SerializeIntDefault(minimumMembers, 4, 103);
  stream->SerializeEmbedded(&multimedia, this, 104);
  stream->SerializeEmbedded(&lowMoraleResistMod, this, 105);
  stream->SerializeEmbedded(&lowMoraleDamageReduction, this, 106);
}

// Takes degrees and keeps radians: 90 becomes 90 / 180 * pi, about 1.5708. A negative speed is
// stored as 0.
void TFormationR::SetTurnSpeedDegrees(float degrees) {
  turnSpeed = AtLeastZero(degrees * (1.0f / 180.0f) * kFormationPi);
}

// The inverse of the setter. Float rounding can make the value read back differ slightly from the
// one that was set.
float TFormationR::GetTurnSpeedDegrees() const { return turnSpeed * (1.0f / kFormationPi) * 180.0f; }

void TFormationR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TEPropertyAnswer answer(request, value);
  RuledFloat(answer, "Move Speed", "Speed the formation can move at (meters/second)", &moveSpeed, &AtLeastZero);
  // Written out instead of going through RuledFloat, which copies the field unchanged on a get,
  // whereas this property is in degrees and its field in radians.
  if (answer.Declare("Turn Speed", "Speed the formation can turn at (degrees/second)", kPropertyTypeFloat)) {
    if (answer.IsGet())
      answer.SetWord(PropertyWordFromFloat(GetTurnSpeedDegrees()));
    else
      SetTurnSpeedDegrees(FloatFromPropertyWord(answer.Word()));
    answer.Answered();
  }
  // The floor of 0.1 m keeps the spacing positive: 0 or a negative value would put members on one
  // spot or mirror the layout.
  RuledFloat(answer, "Spacing", "Spacing between formation members (meters)", &spacing,
             [](float v) { return v < 0.1f ? 0.1f : v; });
  RuledFloat(answer, "Attack Range", "Distance an enemy must be from a formation member to get attacked",
             &attackRange, &AtLeastZero);
  RuledFloat(answer, "Charge Attack Range",
             "Distance an enemy must be from a formation member to get attacked while charging", &chargeAttackRange,
             &AtLeastZero);
  RuledFloat(answer, "Charge Range", "Distance an enemy must be from a formation before it will charge",
             &chargeRange, &AboveZeroOrZero);
  RuledFloat(answer, "Charge Speed", "Speed characters in a formation move at when charging", &chargeSpeed,
             &AboveZeroOrZero);
  answer.Object("Da Task", "Da task wot diterminz how u targit it.", &task);
  answer.Enum("Charge Mode", "How the formation charges.", kPropertyTypeFormationChargeMode, &chargeMode);
  answer.Enum("Shape", "Starting shape the formation uses", kPropertyTypeFormationShape, &shape);
  answer.Object("Front Row Modifier", "Combat modifier for front row members", &frontRowModifier);
  answer.Object("Back Row Modifier", "Combat modifier for back row members", &backRowModifier);
  answer.Object("Side Modifier", "Combat modifier for members at side of formation", &sideModifier);
  answer.Object("Default Modifier", "Combat modifier for members not affected by other modifiers", &defaultModifier);
  answer.Object("Low Morale Damage Reduction", "Damage is reduced by these amunts in low morale",
                &lowMoraleDamageReduction);
  answer.Object("Low Morale Resist Mod", "Resistences are reduced by this amount in low morale situations",
                &lowMoraleResistMod);
  answer.Float("Low Morale Charge Mod",
               "Charge strength multiplier for low morale situations (1 = no change, 2= double damage etc)",
               &lowMoraleChargeMod);
  RuledFloat(answer, "Charge Collision Knockback Threshold",
             "Minimum score difference needed in a charge collision test for one person to be knocked back",
             &chargeKnockbackThreshold, &AtLeastZero);
  RuledFloat(answer, "Charge Collision Tumble Threshold",
             "Minimum score difference needed in a charge collision test for one person to be knocked back",
             &chargeTumbleThreshold, &AtLeastZero);
  RuledFloat(answer, "Charge Collision Time",
             "Time after first combat contact that all contacts are considered knockbacks", &chargeCollisionTime,
             &AtLeastZero);
  RuledFloat(answer, "Charge Collision Recharge Time",
             "Time needed between fights for the charge collision timer to recharge", &chargeCollisionRechargeTime,
             &AtLeastZero);
  RuledFloat(answer, "Max Break Points", "Max breakpoints a formation can have before it breaks", &maxBreakPoints,
             &AtLeastZero);
  RuledFloat(answer, "Break Points Falloff", "Speed that breakpoints decrease in a formation", &breakPointsFalloff,
             &AtLeastZero);
  answer.Float("Wait For Reform Time", "Max time to wait for formation to reform after recoving from being broken",
               &waitForReformTime);
  // A proportion of the members, so it is held between 0 and 1: 1.5 is stored as 1.
  RuledFloat(answer, "Stop And Fight Proportion",
             "Proportion of the formation that needs to be engaged before the formation stops and fights",
             &stopAndFightProportion, [](float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); });
  answer.Enum("Turtling Mode", "Defines when the formation will use turtling", kPropertyTypeFormationTurtlingMode,
              &turtlingMode);
  if (answer.Declare("Hits Before Turtling", "How many ranged hits the formation should take before it starts turtling",
                     kPropertyTypeInt)) {
    if (answer.IsGet()) {
      answer.SetWord(PropertyWordFromInt(hitsBeforeTurtling));
    } else {
      // At least one hit is kept, so 0 or -3 is stored as 1.
      const int32_t hits = IntFromPropertyWord(answer.Word());
      hitsBeforeTurtling = hits < 1 ? 1 : hits;
    }
    answer.Answered();
  }
  answer.Float("Turtle Time", "Amount of time to wait after ranged hit to stop turtling", &turtleTime);
  answer.Bool("Auto Charge", "Can the formation charge enemy entities by itself?", &autoCharge);
  RuledFloat(answer, "Follow Distance", "How close we get to units/objects when following them", &followDistance,
             &AtLeastZero);
  answer.Int("Minimum Members", "Minimum number of members a formation must have, if it has less than this it will break",
             &minimumMembers);
  answer.Object("Multimediaz", "Multimedia settings for sound effects and things", &multimedia);
}

// The base goes first, and its failure is returned before the task or the multimedia is touched.
// Without a system pack the priority link is left as it was and the call still returns the base's
// success.
HRESULT TFormationR::ResolveLinks() {
  const HRESULT result = TObjectR::ResolveLinks();
  if (result < 0) return result;
  if (TSystemResourcePack* pack = FormationSystemPack(this))
    task.priorityLink.Resolve(&pack->GetMinionSettings().targetPriorities);
  multimedia.ResolveItemLinks();
  return result;
}

// Unlike ResolveLinks, this carries on when the base fails, so the priority link is cleared either
// way; the base's result is returned at the end.
HRESULT TFormationR::ReleaseLinks() {
  const HRESULT result = TObjectR::ReleaseLinks();
  task.priorityLink.Resolve(nullptr);
  multimedia.ReleaseItemLinks();
  return result;
}

// Success is judged by whether the reference was filled: an empty one gives E_FAIL.
HRESULT TFormationR::CreateEntity(TERef& out) {
  TECreateObject<TFormationE>(out);
  return out ? S_OK : E_FAIL;
}

// Row kinds 0, 1 and 2 are front, back and side; any other number gets the default modifier, so
// there is always a result. The reference points into the resource and is valid only as long as
// the resource lives.
const TCombatStatsModifier& FormationRowModifier(const TFormationR& resource, int32_t rowKind) {
  switch (rowKind) {
    case 0: return resource.frontRowModifier;
    case 1: return resource.backRowModifier;
    case 2: return resource.sideModifier;
    default: return resource.defaultModifier;
  }
}
