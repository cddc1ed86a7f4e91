// The character resource's stored fields, its reading conversions and its
// editor properties.
#include "game/Characters/Resources/CharacterResource.h"

#include <cstring>

#include "base/Object/EProperty.h"
#include "base/Storage/EStorageKeep.h"
#include "base/Storage/EStorageStream.h"
#include "base/System/EDebug.h"
#include "game/Characters/Resources/PropertyRules.h"

using charprops::Clamp;
using charprops::ClampedFloat;
using charprops::FloatSet;
using charprops::IntSet;
using charprops::kNoBound;

namespace {

// Holds a character's tuning values, moves them between object and stream, and offers them to the
// editor by name. SerializeFields is one path for reading and writing, with extra steps on reading
// that turn older records into the present form. AccessProperty likewise serves gets and sets, and
// sends values that have limits through setters or clamping helpers. The stream bypasses those
// setters, so a limit enforced for the editor is not applied to a loaded value. The appearance
// lookups at the end search the list that the constructor and SerializeFields tie to this object.
constexpr uint32_t kCharacterResourcePropertyTypeRenderLink = 0x410801;
constexpr uint32_t kPropertyTypeGender = 0x466000;
constexpr uint32_t kPropertyTypeForwardMethod = 0x466016;
constexpr uint32_t kPropertyTypeFaceFXFile = 0x466026;
constexpr uint32_t kPropertyTypeJumpAbility = 0x46bcd8;
constexpr uint32_t kPropertyTypeScript = 0x466008;

// Pi, a half turn in radians. It is the stream default of drivebackMaxAngle and lookatAngleSpeed,
// and the editor's upper limit for the move stop and driveback angles.
constexpr float kHalfTurn = 3.1415927f;
// Two pi, a full turn in radians; it bounds the look-at speed in both directions.
constexpr float kFullTurn = 6.2831855f;

// The stream's mode word when it reads a resource (and nothing else).
constexpr uint32_t kPlainReadMode = 1;

}  // namespace

// The appearances member keeps a pointer back to this resource, so it must hold this object's own
// address; SerializeFields sets it again before the list is streamed.
TCharacterR::TCharacterR() { appearances.owner = this; }

// Fields run in ascending number, and the number is the last argument of each call. In the Default
// calls the argument before it is the value a record without that field reads as, so changing a
// default also changes what existing records load as.
void TCharacterR::SerializeFields(TEStorageStream* stream) {
  TLocalEntityResource::SerializeFields(stream);
  const bool reading = IsReadingStorage(stream);
  appearances.owner = this;

  stream->SerializeEmbedded(&actionList, this, 50);
  // Older records kept one radius and a height; they are read, never written.
  constexpr float kLegacyRadius = 0.5f;
  // Locals, because the two values matter during this call alone. They are read early, in number
  // order, but used after field 139, once the ranges and collider settings they may fill are
  // loaded.
  float legacyRadius = kLegacyRadius;
  float legacyHeight = 0.0f;
  if (reading) {
    stream->SerializeFloatDefault(legacyRadius, kLegacyRadius, 51);
    stream->SerializeFloatDefault(legacyHeight, 0.0f, 52);
  }
  stream->SerializeFloatDefault(scaleMin, 1.0f, 61);
  stream->SerializeFloatDefault(scaleMax, 1.0f, 62);
  stream->SerializeEmbedded(&appearances, this, 63);
  stream->SerializeFloatDefault(runSpeed, 0.0f, 64);
  stream->SerializeFloatDefault(walkSpeed, 0.0f, 65);
  stream->SerializeFloatDefault(sprintSpeed, 0.0f, 66);
  stream->SerializeEmbedded(&body, this, 67);
  stream->SerializeEmbedded(&bodyLowDetail, this, 68);
  stream->SerializeIntDefault(moveNodeRadius, 0, 74);
  stream->SerializeByteDefault(collapsable, 0, 77);
  stream->SerializeFloatDefault(stepSpeed, 1.5f, 78);
  // The default is a quarter turn, half of the largest angle the editor accepts for this field.
  stream->SerializeFloatDefault(moveStopAngle, 1.5707964f, 79);
  stream->SerializeFloatDefault(lookAngleUp, 1.2566371f, 80);
  stream->SerializeFloatDefault(lookAngleDown, 0.62831855f, 81);
  stream->SerializeFloatDefault(lookAngleYaw, 1.4137167f, 82);
  stream->SerializeFloatDefault(contactRadius, 25.0f, 83);
  // Streamed as a plain byte, without the 0..10 limit of SetReactionSpeed; the default 5 is the
  // middle of that range.
  stream->SerializeByteDefault(reactionSpeed, 5, 84);
  stream->SerializeFloatDefault(turnSpeed, 10.0f, 85);
  stream->SerializeFloatDefault(torsoAngleYaw, 0.7853982f, 86);
  stream->SerializeByteDefault(dismemberable, 0, 87);
  stream->SerializeEmbedded(&skillList, this, 88);
  stream->SerializeFloatDefault(turnAcceleration, 100.0f, 89);
  stream->SerializeFloatDefault(moveAcceleration, 8.0f, 90);
  stream->SerializeFloatDefault(mana, 0.0f, 91);
  stream->SerializeFloatDefault(manaRegen, 1.0f, 92);
  stream->SerializeByteDefault(retreatChance, 0, 95);
  stream->SerializeEmbedded(&head, this, 96);
  stream->SerializeEmbedded(&headHelmet, this, 97);
  stream->SerializeEmbedded(&gibbedBody, this, 98);
  stream->SerializeIntDefault(moralePoints, 0, 100);
  stream->SerializeFloatDefault(torsoAnglePitch, 0.7853982f, 101);
  stream->SerializeEnum(&gender, 4, 102);
  stream->SerializeIntDefault(reservedInteger, 0, 111);
  stream->SerializeEmbedded(&behaviorResources, this, 112);
  stream->SerializeEmbedded(&baseDamage, this, 114);
  stream->SerializeEmbedded(&lifeValues, this, 115);
  stream->SerializeEmbedded(&task, this, 116);
  stream->SerializeEmbedded(&multimedia, this, 117);
  stream->SerializeEmbedded(&slipperySurface, this, 120);
  stream->SerializeFloatDefault(attachedSlipChance, 100.0f, 121);
  stream->SerializeEnumDefault(&forwardMethod, 4, 1, 124);
  stream->SerializeFloatDefault(brightness, 1.0f, 125);
  stream->SerializeByteDefault(liftable, 1, 126);
  stream->SerializeFloatDefault(driveback, 0.0f, 127);
  stream->SerializeEmbedded(&attachTracker, this, 128);
  stream->SerializeEmbedded(&footprint, this, 129);
  stream->SerializeEmbedded(&colliderSettings, this, 130);
  stream->SerializeFloatDefault(defaultWeaponRange, 0.5f, 131);
  // Here -1 marks a range that the record does not hold. For strikeRange and touchRange the mark
  // lasts only until the reading block below replaces it.
  stream->SerializeFloatDefault(strikeRange, -1.0f, 132);
  stream->SerializeFloatDefault(touchRange, -1.0f, 133);
  stream->SerializeByteDefault(avoidHazards, 0, 134);
  // For the two dead fade values -1 means the default, as their property labels say, and unlike
  // the ranges above it is kept after reading.
  stream->SerializeFloatDefault(deadFadeMoment, -1.0f, 135);
  stream->SerializeFloatDefault(deadFadeDuration, -1.0f, 136);
  stream->SerializeFloatDefault(gibThreshold, 1.0f, 137);
  stream->SerializeFloatDefault(gibFadeTime, 1.0f, 138);
  stream->SerializeString(faceFXFile, 139);
  // Has to follow fields 130, 132 and 133, since it tests what they loaded. When writing it is
  // skipped, so saving does not alter the object.
  if (reading) {
    // A save must read back to itself. A value these conversions leave unset
    // would be filled again at the next read, from the default legacy radius
    // (the legacy fields are never written): that fill is made at once.
    // Ranges missing from the record take the legacy radius.
    const float rangeFill = legacyRadius != -1.0f ? legacyRadius : kLegacyRadius;
    // Comparing floats exactly works because -1 is the very default passed above. With 0.8 in
    // field 51 and no field 132, strikeRange becomes 0.8; the next save stores that, and later
    // reads leave it alone. The fill itself is never -1, as a legacy radius of -1 is swapped for
    // 0.5.
    if (strikeRange == -1.0f) strikeRange = rangeFill;
    if (touchRange == -1.0f) touchRange = rangeFill;
    // So does an unset capsule, by the collider settings' own rule; a height
    // still unset (0) sets no limit to the radius.
    if (colliderSettings.mode == 0 && colliderSettings.radius == 0.0f) {
      // Zero is the mark of an unset radius, so a legacy radius of 0 cannot serve as the fill and
      // 0.5 takes its place.
      const float capsuleFill = legacyRadius != 0.0f ? legacyRadius : kLegacyRadius;
      colliderSettings.SetCapsuleRadius(capsuleFill);
      // If the setter leaves the radius at 0, the fill is stored directly; otherwise the capsule
      // would still count as unset at the next read.
      if (colliderSettings.radius == 0.0f) colliderSettings.radius = capsuleFill;
      const float twice = colliderSettings.radius * 2.0f;
      const float stacked = capsuleFill + legacyHeight;
      // A capsule cannot be shorter than its two round ends, so the height is at least twice the
      // radius. With radius 0.4 and legacy height 1.5 the choice is between 0.8 and 1.9, giving
      // 1.9; with legacy height 0.1 it is between 0.8 and 0.5, giving 0.8.
      colliderSettings.height = twice > stacked ? twice : stacked;
    }
  }
  stream->SerializeFloatDefault(drivebackMaxAngle, kHalfTurn, 141);
  stream->SerializeFloatDefault(walkUpPenalty, 0.5f, 142);
  stream->SerializeFloatDefault(walkDownBonus, 0.5f, 143);
  stream->SerializeFloatDefault(burnThreshold, 0.3f, 144);
  // A negative value means that contactRadius is used after a hit as well, as the property text
  // states.
  stream->SerializeFloatDefault(contactRadiusOnHit, -1.0f, 145);
  stream->SerializeEmbedded(&morphInfo, this, 146);
  stream->SerializeEmbedded(&multiPlayerInfo, this, 147);
  stream->SerializeEmbedded(&resurrectTask, this, 148);
  stream->SerializeEmbedded(&perception, this, 149);
  stream->SerializeFloatDefault(lookatAngleSpeed, kHalfTurn, 150);
  stream->SerializeFloatDefault(gibDelay, 0.0f, 151);
  stream->SerializeEmbedded(&detection, this, 152);
  stream->SerializeEmbedded(&normalDeathEffect, this, 153);
  // The default is passed by address, so it needs a named object; being static, it is built once
  // and not at every call.
  static const TEVector3 kBackward{0.0f, 0.0f, -1.0f};
  stream->SerializeVector3Default(forwardVector, &kBackward, 154);
  stream->SerializeFloatDefault(attachEncirclementOverride, -1.0f, 155);
  stream->SerializeEmbedded(&bossProperties, this, 159);
  stream->SerializeByteDefault(allowIcons, 1, 160);
  stream->SerializeEmbedded(&beingResurrectedEffect, this, 161);
  stream->SerializeByteDefault(critter, 0, 162);
  // Read well after the footprint itself (129), so that the conversion below has the last word on
  // enabledMode. A record without the mark reads 0, which is not negative and leaves the footprint
  // as loaded.
  stream->SerializeIntDefault(footprintFormatMark, 0, 164);
  // Records of the old footprint form carry a negative mark: their footprint
  // starts disabled.
  if (stream->GetMode() == kPlainReadMode && footprintFormatMark < 0) {
    // Turning the mark positive makes the conversion happen once: after a save, the next read no
    // longer sees an old record and keeps whatever enabledMode was chosen since.
    footprintFormatMark = 1;
    footprint.enabledMode = 0;
  }
  stream->SerializeFloatDefault(knockBackAttachBlock, 0.0f, 165);
  stream->SerializeEmbedded(&faceFXData, this, 166);
  stream->SerializeEmbedded(&visibleArea, this, 167);
  stream->SerializeFloatDefault(chargeStrengthScore, 1.0f, 170);
  stream->SerializeFloatDefault(chargeCheckRange, 3.0f, 171);
  // A record lacking fields 176 to 178 and 182 gives a character that moves on open ground and in
  // shallow water, but not in deep water or on walls.
  stream->SerializeByteDefault(movesOnOpenGround, 1, 176);
  stream->SerializeByteDefault(movesInShallowWater, 1, 177);
  stream->SerializeByteDefault(movesInDeepWater, 0, 178);
  stream->SerializeFloatDefault(floatHeightOffset, 0.0f, 179);
  stream->SerializeEmbedded(&actionManager, this, 180);
  stream->SerializeFloatDefault(floatInWaterBonus, 1.0f, 181);
  stream->SerializeByteDefault(movesOnWalls, 0, 182);
  stream->SerializeEmbedded(&effectDefenses, this, 183);
  stream->SerializeEmbedded(&chargeDamage, this, 184);
  stream->SerializeEnumDefault(&jumpAbility, 4, 1, 185);
  stream->SerializeEmbedded(&impactMultimedia, this, 186);
  stream->SerializeEmbedded(&deformationConfigs, this, 187);
  stream->SerializeEmbedded(&globalOnEventScript, this, 188);
  stream->SerializeFloatDefault(attachedSlowDown, 0.0f, 189);
  stream->SerializeEmbedded(&sourceInfo, this, 190);
  stream->SerializeEmbedded(&vacuumImpactBuffer, this, 191);
  stream->SerializeEmbedded(&cameraColliderOverride, this, 192);
  stream->SerializeByteDefault(cameraCollide, 0, 193);
  stream->SerializeEmbedded(&lodCrossFade, this, 194);
}

// The upper test comes last, so scaleMax wins over the floor of 0.01. With both scales at 1,
// asking for 3 stores 1; to reach the range 2..3, scaleMax has to be set first.
void TCharacterR::SetScaleMin(float value) {
  if (value < 0.01f) value = 0.01f;
  scaleMin = value > scaleMax ? scaleMax : value;
}

// The mirror of SetScaleMin: at most 99, then never below scaleMin. With scaleMin at 2, asking for
// 1 stores 2.
void TCharacterR::SetScaleMax(float value) {
  if (value > 99.0f) value = 99.0f;
  scaleMax = value < scaleMin ? scaleMin : value;
}

// The whole integer is clamped to the named range before it is narrowed to
// the stored byte: 260 stores 10, not the low byte's 4.
void TCharacterR::SetReactionSpeed(int32_t value) {
  reactionSpeed = static_cast<uint8_t>(value < 0 ? 0 : (value > 10 ? 10 : value));
}

// Limits the whole integer before narrowing it, as SetReactionSpeed does: 300 stores 100, where
// its low byte would be 44, and -5 stores 0.
void TCharacterR::SetRetreatChance(int32_t value) {
  retreatChance = static_cast<uint8_t>(value < 0 ? 0 : (value > 100 ? 100 : value));
}

// Camera collision and occlusion fading exclude each other, and fading wins. A refused request
// also clears a flag that was already set and writes a debug message; switching off never consults
// the fading settings.
void TCharacterR::SetCameraCollide(bool on) {
  if (on && GetOcclusionFading().enabled) {
    cameraCollide = 0;
    DebugWrite(4, "Cannot enable camera collision because occlusion fading is enabled!");
    return;
  }
  cameraCollide = on ? 1 : 0;
}

// Runs for a get and a set alike, so each entry has to work in both directions. The base answers
// its own properties first, then the same request is offered to the entries below.
void TCharacterR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TLocalEntityResource::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  // Shared scratch for the FloatSet and IntSet entries: when one returns true, the new value is in
  // f or i, and the statement guarded by it decides what is stored. Neither carries a value from
  // one entry to the next.
  float f = 0.0f;
  int32_t i = 0;
  // Stored without a limit, but -1 does not last: the next read takes it for an absent range and,
  // with no legacy radius in the record, fills in 0.5.
  answer.Float("Strike Range(m)", "", &strikeRange);
  answer.Float("Touch Range(m)", "", &touchRange);
  answer.Float("Default Weapon Range(m)", "", &defaultWeaponRange);
  answer.Member("Body", "", kCharacterResourcePropertyTypeRenderLink, &body);
  answer.Member("BodyLowDetail", "", kCharacterResourcePropertyTypeRenderLink, &bodyLowDetail);
  answer.Member("Head", "", kCharacterResourcePropertyTypeRenderLink, &head);
  answer.Member("Head Helmet", "", kCharacterResourcePropertyTypeRenderLink, &headHelmet);
  answer.Member("Gibbed Body", "", kCharacterResourcePropertyTypeRenderLink, &gibbedBody);
  answer.Object("Task", "", &task);
  answer.Object("ResurrectTask", "Task details for resurrecting creatures", &resurrectTask);
  if (FloatSet(answer, "Scale Min", "", &scaleMin, &f)) SetScaleMin(f);
  if (FloatSet(answer, "Scale Max", "", &scaleMax, &f)) SetScaleMax(f);
  answer.Int("Move Node Radius (nodes >=0)", "", &moveNodeRadius);
  answer.Bool("Collapsable", "", &collapsable);
  answer.Bool("Dismemberable", "", &dismemberable);
  answer.Bool("Liftable", "Indicates if this character can be lifted up (Grasp/Consume/Impact/etc)",
              &liftable);
  answer.Float("Walk Speed", "", &walkSpeed);
  answer.Float("Run Speed", "", &runSpeed);
  answer.Float("Sprint Speed", "", &sprintSpeed);
  answer.Float("Step Speed", "", &stepSpeed);
  answer.Object("Base Damage", "", &baseDamage);
  answer.Object("Defenses (Life)", "", &lifeValues);
  answer.Object("Defenses (Effects)", "", &effectDefenses);
  answer.Float("Mana", "", &mana);
  answer.Float("ManaRR (pcnt/sec)", "", &manaRegen);
  // The upper bound is the largest int32_t, so in effect only the lower bound of 0 limits the
  // value.
  answer.IntInRange("Morale Points (>=0)", "", &moralePoints, 0, 0x7fffffff);
  // The field is a byte while the property is an int, so the new value arrives in i and
  // SetRetreatChance limits and narrows it.
  if (IntSet(answer, "Retreat Chance [0..100]", "", kPropertyTypeInt, retreatChance, &i)) SetRetreatChance(i);
  answer.Float(
      "Walk-up Speed Multiplier Penalty",
      "Multiplier that gets applied as a penalty to the Character's speed whenever it walks up a slope. The "
      "steeper the slope, the slower it will walk.",
      &walkUpPenalty);
  answer.Float(
      "Walk-Down Speed Multiplier Bonus",
      "Multiplier that gets applied as a penalty to the Character's speed whenever it walks down a slope. "
      "The steeper the slope, the faster it will walk.",
      &walkDownBonus);
  answer.Float(
      "Float In Water Speed Multiplier Bonus",
      "Multiplier that gets applied as a penalty to the Character's speed whenever it floats in water.",
      &floatInWaterBonus);
  answer.Float("Look Angle Up", "", &lookAngleUp);
  answer.Float("Look Angle Down", "", &lookAngleDown);
  answer.Float("Look Angle Yaw", "", &lookAngleYaw);
  answer.Float("Torso Angle Yaw", "", &torsoAngleYaw);
  answer.Float("Torso Angle Pitch", "", &torsoAnglePitch);
  answer.Float("Contact Radius", "Area within which the character sees objects", &contactRadius);
  answer.Float("Contact RadiusOnHit",
               "When damaged, the character uses this value as its Contact Radius (<0 = use ContactRadius)",
               &contactRadiusOnHit);
  if (IntSet(answer, "Reaction Speed [0..10]", "", kPropertyTypeInt, reactionSpeed, &i)) SetReactionSpeed(i);
  // The negated kNoBound leaves the lower end open: a negative turn speed passes, and only the
  // limit of 100 acts.
  ClampedFloat(answer, "Turn Speed (rad/sec)", "", &turnSpeed, -kNoBound, 100.0f);
  // This acceleration and the next have lower limits above zero (0.1 and 1), so the editor cannot
  // store a zero or negative one.
  ClampedFloat(answer, "Turn Acceleration (rad/sec2)", "", &turnAcceleration, 0.1f, 999.0f);
  ClampedFloat(answer, "Move Acceleration (m/sec2)", "", &moveAcceleration, 1.0f, 999.0f);
  ClampedFloat(answer, "Move Stop Angle(rad)", "", &moveStopAngle, 0.1f, kHalfTurn);
  answer.Member("Multimedia", "", kPropertyTypeMultimedia, &multimedia);
  answer.Member("Impact Multimedia", "Multimedia for impact", kPropertyTypeMultimedia, &impactMultimedia);
  answer.Object("Morph Info", "This gets used when the character gets morphed into another character.",
                &morphInfo);
  // Every negative input becomes exactly -1, the one mark for the default, so -0.3 stores -1; 0
  // and above are kept as entered. The fade duration below follows the same rule.
  if (FloatSet(answer, "Dead Fade Moment (sec/-1=default)", "", &deadFadeMoment, &f))
    deadFadeMoment = f < 0.0f ? -1.0f : f;
  if (FloatSet(answer, "Dead Fade Duration (sec/-1=default)", "", &deadFadeDuration, &f))
    deadFadeDuration = f < 0.0f ? -1.0f : f;
  answer.Float("Brightness Multiplier",
               "Multiplier for character brightness, to make them more visible on the map.", &brightness);
  answer.Enum("Gender", "", kPropertyTypeGender, &gender);
  answer.Bool("Avoid Hazards", "", &avoidHazards);
  ClampedFloat(
      answer, "Knock-Back Attach Block Duration (>= 0.0) (s)",
      "How long the character is not allowed to attach to something after having received a knock-back "
      "(note: this duration will never overwrite other attach blocks if these will last longer).",
      &knockBackAttachBlock, 0.0f, kNoBound);
  answer.Object("Slippery Surface", "These properties define how slippery the surface of the character is.",
                &slipperySurface);
  ClampedFloat(
      answer, "Attached Slip Chance (%)",
      "This basically represents the strength of the hands of the attached character. The value is a scale "
      "modifier on the slip chance that is derived from the parent's surface. So 0.0 = will never slip, "
      "100.0 = most likely to slip.",
      &attachedSlipChance, 0.0f, 100.0f);
  ClampedFloat(
      answer, "Attached Slow-down (%)",
      "How much slow-down the character will cause when attached to an other character, as a percentage of "
      "the victim's speed: 0.0 = no slow-down, 100.0 = full-stop.",
      &attachedSlowDown, 0.0f, 100.0f);
  answer.Enum("Forward Direction Determining Method", "", kPropertyTypeForwardMethod, &forwardMethod);
  answer.Vector3(
      "Forward Direction Vector",
      "A vector that defines the forward direction of the model (is used in conjunction with the forward "
      "direction determinin method).",
      &forwardVector);
  ClampedFloat(
      answer, "Driveback [0 .. 1]",
      "The value that determines which of two opposing characters will be driven back, for example in combat "
      "and charge.",
      &driveback, 0.0f, 1.0f);
  // The upper limit equals the stream default, pi, so the editor can narrow the angle but not push
  // it past a half turn.
  ClampedFloat(
      answer, "Driveback max angle",
      "Max angle in radians from the character's direction at which a driveback is started (above PI will "
      "never be driven back) [0.0f - 3.1415].",
      &drivebackMaxAngle, 0.0f, kHalfTurn);
  answer.Float("Burn Threshold (0-1)", "% of health lost from fire damage required to trigger Burning",
               &burnThreshold);
  // Here -1 alone is a special value: -1 stays, -0.5 becomes 0 and 2 stays. This differs from the
  // dead fade values, where all negatives turn into -1.
  if (FloatSet(answer, "Gib Delay [>=0.0 or -1.0]", "", &gibDelay, &f))
    gibDelay = f < 0.0f && f != -1.0f ? 0.0f : f;
  answer.Float(
      "Gib Threshold [0-1]",
      "A scaling value that is applied to the maximum health of the character. If the characters recieves "
      "more damage than this resulting value then it will be gibbed. So 0 will gib always, and 1 will only "
      "gib if the character recieves an amount of damage that equals it maximum life.",
      &gibThreshold);
  answer.Float("Gib FadeTime [s]", "", &gibFadeTime);
  answer.Object("Footprint", "", &footprint);
  // Handled by hand because the value is text: the property word carries a pointer to characters.
  // A get hands out the string's own buffer, so that pointer should not be kept across a change of
  // faceFXFile; a set reads the word as a C string.
  if (answer.Declare("FaceFX File", "", kPropertyTypeFaceFXFile)) {
    if (answer.IsGet())
      answer.SetWord(PropertyWordFromPointer(faceFXFile.GetCharacters()));
    else
      faceFXFile.Assign(reinterpret_cast<const char*>(answer.Word()));
    answer.Answered();
  }
  answer.Object("FaceExpressions", "", &faceExpressions);
  answer.Object("MultiPlayer Info", "Stats that are only relevant in multiplayer situations",
                &multiPlayerInfo);
  // The range is symmetric, from minus to plus a full turn per second, so negative speeds are
  // accepted.
  ClampedFloat(answer, "Lookat angle change speed (rad/s)",
               "The speed in which the look-at angle of the character changes, in rad/s.", &lookatAngleSpeed,
               -kFullTurn, kFullTurn);
  answer.Member("Being Resurrected Effect",
                "An effect that will be played when the character is being resurrected.",
                kPropertyTypeMultimedia, &beingResurrectedEffect);
  answer.Member(
      "Normal Death Effect",
      "An effect that will be played during normal death (this effect will be played during the pre-fade "
      "and actual fade of the corpse).",
      kPropertyTypeMultimedia, &normalDeathEffect);
  // The new value goes through its own setter; -1, the stream default, stands for no override.
  if (FloatSet(answer, "Attach Encirclement Radius Override (-1.0f = no override)",
               "An optional override for the radius with which green minions will encircle this character. "
               "IMPORTANT: make sure that the maximum jump distance 'matches' that of the encirclement "
               "radius in the "
               "sense that the minions should still be able to jump onto attach points from their maximum "
               "encirclement distance.",
               &attachEncirclementOverride, &f))
    SetAttachEncirclementOverride(f);
  answer.Object("Boss Properties",
                "Special properties that should only be available to boss characters (use these with care!)",
                &bossProperties);
  answer.Bool("Allow Icons", "If this is true (default), icons are allowed to be rendered on this entity.",
              &allowIcons);
  answer.Bool(
      "Critter",
      "If set to true then this character is classified as being a 'critter'. This is used for example to "
      "let green minions attack characters quickly instead of their cumbersome normal encirclement attack.",
      &critter);
  answer.Object("Visible Area", "Area that get's added to model area, often used for defining the FX area.",
                &visibleArea);
  // Scores and ranges for the charge check may not be negative, but have no upper limit.
  ClampedFloat(answer, "Charge Strength Score",
               "Score contribution this character makes when in the range of an ally doing a charge check",
               &chargeStrengthScore, 0.0f, kNoBound);
  ClampedFloat(answer, "Charge Check Range",
               "Range an ally must be in to be considered an ally in a charge check", &chargeCheckRange, 0.0f,
               kNoBound);
  answer.Object("Charge Damage", "Damage done by a successful charge", &chargeDamage);
  answer.Bool("Moves On Open Ground", "Can the character move around on the ground?", &movesOnOpenGround);
  answer.Bool("Moves In Shallow Water", "Can the character move around on the ground?", &movesInShallowWater);
  answer.Bool("Moves In Deep Water", "Can the character move around in deep water?", &movesInDeepWater);
  answer.Bool("Moves On Walls", "Can the character walk around on walls?", &movesOnWalls);
  answer.Float("Float Height Offset", "Offset from the water level that a character floats at",
               &floatHeightOffset);
  answer.Enum("Jump Ability", "Defines how well the character can jump", kPropertyTypeJumpAbility,
              &jumpAbility);
  answer.Member("Global OnEvent Script", "Will be triggered when various events occur", kPropertyTypeScript,
                &globalOnEventScript);
  answer.Member("SourceInfo", "Source Info for death type and stats", kPropertyTypeSettingsLink, &sourceInfo);
  answer.Object(
      "Vacuum Gun Impact Buffer",
      "All sorts of properties that define how to handle impacts from projectiles from a vacuum gun.",
      &vacuumImpactBuffer);
  // Written out rather than answered with Bool, because a set has to go through SetCameraCollide,
  // which may refuse it. Binding the field directly would let the editor switch it on while
  // occlusion fading is enabled.
  if (answer.Declare(
          "Camera Collide",
          "If true then the camera will perform collision checks on the character so that it won't clip "
          "through it (will not work in conjuction with occlusion fading!",
          kPropertyTypeBool)) {
    if (answer.IsGet())
      answer.SetWord(cameraCollide ? 1 : 0);
    else
      SetCameraCollide(answer.Word() != 0);
    // Reached after a get and after a set, even a refused one; the refusal shows in the next get,
    // which returns 0.
    answer.Answered();
  }
  answer.Member(
      "Camera Collider Override",
      "If a collider resource is specified here then the camera collision will be perform against this "
      "collider. If not then hit-volumes will be used as normal.",
      kCharacterResourcePropertyTypeRenderLink, &cameraColliderOverride);
  answer.Object("LOD Cross-fade", "The level-of-detail cross-fade properties.", &lodCrossFade);
}

// Returns the list's own entry, or null when no entry has the id. Empty slots are skipped, and an
// empty list starts the index at -1, so the loop does not run.
TCAppearance* TCharacterR::FindAppearance(int32_t appearanceId) const {
  // Searching from the back makes the last entry win when ids repeat: for ids 4, 7, 4 a search for
  // 4 returns index 2, not 0. Reversing the loop would change which duplicate is found.
  for (int32_t index = appearances.list.GetCount() - 1; index >= 0; --index)
    if (TCAppearance* appearance = appearances.list.GetAppearance(index);
        appearance && appearance->id == appearanceId)
      return appearance;
  return nullptr;
}

// Leaves the search to the list, so the list decides which entry wins and what stands for no
// match. The result is an int32_t, not a pointer as in FindAppearance.
int32_t TCharacterR::FindAppearanceByName(const char* name) const {
  return appearances.list.FindByName(name);
}
