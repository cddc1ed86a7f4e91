/*
 * Files, loads and edits the tuning values of the green minion's attack, ties its target
 * priorities to a character kind and creates the behaviour that goes with them. SerializeFields
 * runs one list of ids for both reading and writing, while AccessProperty matches the editor's
 * requests by property name; both work directly on the same public fields. A new value therefore
 * needs a line in each of them and an equal default in the header. Limits such as 0..100 or
 * minimum below maximum are applied on an editor set, and SerializeFields applies none of them.
 */
#include "game/Minions/GreenMinionAttackResource.h"

#include "base/Object/EProperty.h"
#include "base/Storage/EStorageStream.h"
#include "game/Behaviors/Core/TargetBehavior.h"
#include "game/Minions/GreenMinionAttackBehavior.h"

namespace {

// Has to equal the initial value of idleMaxLookAtAngle in the header. It decides whether an angle
// is written at all and is also what a reader falls back to, so changing it changes the meaning of
// data that was saved without an angle.
constexpr float kDefaultLookAtAngle = 25.0f;

// A chance in percent: a set stores 0..100 (no number: 0).
void Chance(TEPropertyAnswer& answer, const char* name, const char* description, float* field) {
  // The value is stored first and corrected in place afterwards: a set of 130 ends as 100 and a
  // set of -5 ends as 0.
  answer.Float(name, description, field);
  // The field is corrected for a set of this very name and left alone for any other request, so
  // merely reading a property cannot alter it.
  if (!answer.IsSetOf(name)) return;
  // The negated comparison also catches NaN, which fails every comparison and would otherwise pass
  // both tests unchanged.
  if (!(*field > 0.0f))
    *field = 0.0f;
  else if (*field > 100.0f)
    *field = 100.0f;
}

// A "(>= 0.0)" minimum or maximum of a pair: a set that passes the other
// end moves the other end with it.
void OrderedMinimum(TEPropertyAnswer& answer, const char* name, const char* description, float* minimum,
                    float* maximum) {
  answer.NonNegativeFloat(name, description, minimum);
  // With hop distances 0.5 and 2.5, setting the minimum to 4 gives 4 and 4, while setting it to 1
  // leaves the maximum at 2.5. This runs after the store, so the new minimum is what gets
  // compared.
  if (answer.IsSetOf(name) && *minimum > *maximum) *maximum = *minimum;
}

// Mirrors OrderedMinimum: with 0.5 and 2.5, setting the maximum to 0.2 pulls the minimum down to
// 0.2. The end that was just set wins in both helpers, so a valid pair can be entered in either
// order, for instance 3 then 5 or 5 then 3, with the same result.
void OrderedMaximum(TEPropertyAnswer& answer, const char* name, const char* description, float* minimum,
                    float* maximum) {
  answer.NonNegativeFloat(name, description, maximum);
  if (answer.IsSetOf(name) && *maximum < *minimum) *minimum = *maximum;
}

}  // namespace

// The order of the calls is part of the format because of the doubled id 55: the byte has to come
// first and the angle after 54.
void TGreenMinionAttackBR::SerializeFields(TEStorageStream* stream) {
  // Goes directly to TCBehaviorResource and not to the immediate base TMinionBehaviorR, as the
  // inherited byte under 55 is filed by the code below. Calling the nearer base as well could
  // bring a further use of that id.
  TCBehaviorResource::SerializeFields(stream);
  const bool writing = stream->HasMode(kStorageModeWrite);
  // A lone 55 must be the byte: with an angle to file the byte is filed
  // too, default or not.
  const bool angleFiled = !(idleMaxLookAtAngle == kDefaultLookAtAngle);
  // An angle of 40 writes the byte here and 40 after id 54. With the angle at 25 no second entry
  // follows, and the byte may then be left to its own default of 1. A NaN angle compares unequal
  // to 25 and so counts as one to file.
  if (writing) {
    if (angleFiled)
      stream->SerializeBytes(&blinkAllowed, 1, kSharedId);
    else
      stream->SerializeByteDefault(blinkAllowed, 1, kSharedId);
  } else {
    // The reader takes equal ids in filing order: right after the byte the
    // next value under 55 is a second entry when there is one, and a lone
    // entry would be handed out again (its bytes then differ by nothing).
    const int32_t atByte = stream->GetAvailableBytes(kSharedId);
    // The size under 55 is asked for before and after this read, since reading the byte is what
    // moves the stream on to a second entry.
    stream->SerializeByteDefault(blinkAllowed, 1, kSharedId);
    const int32_t atNext = stream->GetAvailableBytes(kSharedId);
    // Two equal results mean the lone byte was seen twice, and a first result not above 0 means
    // there is no entry; both cases give 25 degrees. The test rests on the byte and the float
    // having different sizes, so neither may change its type to one of the other's size.
    if (atByte > 0 && atNext > 0 && atNext != atByte)
      stream->SerializeFloatDefault(idleMaxLookAtAngle, kDefaultLookAtAngle, kSharedId);
    else
      idleMaxLookAtAngle = kDefaultLookAtAngle;
  }
  // The defaults from here on repeat the initial values in the header, and both places must change
  // together. A different default here would also give another value to existing data in which the
  // entry is absent.
  stream->SerializeByteDefault(attackFriendly, 0, 40);
  stream->SerializeByteDefault(attackInanimate, 0, 41);
  stream->SerializeEmbedded(&targetPriorities, this, 42);
  stream->SerializeFloatDefault(directionChangeChance, 15.0f, 43);
  stream->SerializeFloatDefault(encirclementRadiusScale, 200.0f, 44);
  stream->SerializeFloatDefault(minEncirclementRadius, 6.0f, 45);
  stream->SerializeFloatDefault(minHopDistance, 0.5f, 46);
  stream->SerializeFloatDefault(maxHopDistance, 2.5f, 47);
  stream->SerializeFloatDefault(hopDestinationRadius, 2.0f, 48);
  stream->SerializeFloatDefault(minAggressionDelay, 2.0f, 49);
  stream->SerializeFloatDefault(maxAggressionDelay, 4.0f, 50);
  stream->SerializeFloatDefault(afterLargeHopIdle, 1.0f, 51);
  stream->SerializeFloatDefault(jumpInLandRadius, 1.5f, 52);
  stream->SerializeFloatDefault(jumpBackLandRadius, 2.5f, 53);
  stream->SerializeFloatDefault(groundStrikeRecoveryIdle, 2.0f, 54);
  // On reading, the angle was already taken at the top, and angleFiled then merely reflects what
  // the field held before the load, hence the test for writing.
  if (writing && angleFiled) {
    // The byte has already used this id, so the permission has to be given before the second entry
    // is filed.
    stream->AllowRepeatedId(kSharedId);
    stream->SerializeFloatDefault(idleMaxLookAtAngle, kDefaultLookAtAngle, kSharedId);
  }
  stream->SerializeByteDefault(attachingAutomatic, 1, 56);
  stream->SerializeFloatDefault(maxAttachRange, 10.0f, 57);
  stream->SerializeFloatDefault(attachedStrikeRecoveryIdle, 3.0f, 58);
  stream->SerializeFloatDefault(firstStrikeJumpBackSpread, 2.0f, 59);
  stream->SerializeFloatDefault(groundStrikeMaxOffset, 2.0f, 60);
  stream->SerializeByteDefault(firstStrikeAllowGroundStrike, 0, 61);
  stream->SerializeFloatDefault(groundStrikeJumpChance, 0.0f, 62);
  stream->SerializeFloatDefault(homingThreshold, 0.5f, 63);
  stream->SerializeFloatDefault(runInVelocity, 10.0f, 64);
  stream->SerializeFloatDefault(largeHopChance, 10.0f, 65);
  stream->SerializeFloatDefault(afterSmallHopIdle, 0.1f, 66);
  stream->SerializeFloatDefault(encirclementBandWidth, 2.0f, 67);
  stream->SerializeByteDefault(attackImmuneTargets, 1, 68);
  stream->SerializeByteDefault(groundStrikesEnabled, 1, 69);
  stream->SerializeByteDefault(allowSneakAttack, 0, 70);
  stream->SerializeIntDefault(skillLevel, 0, 71);
  stream->SerializeFloatDefault(encircleFailureTimeOut, 2.0f, 72);
  stream->SerializeEnumDefault(&encircleUnreachableHandling, 4, kUnreachableJumpAcross, 73);
}

// There is no early exit: each request passes through all the calls, and the name decides which
// one answers. Names must therefore stay unique, also against those of the base class.
void TGreenMinionAttackBR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TMinionBehaviorR::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Int("Skill Level", "If >0, links directly to the skills with the matching Level", &skillLevel);
  // The literal must match the one in the line above, or the correction would silently stop
  // working. A set of -3 becomes 0, which by the description means no direct link to a skill
  // level.
  if (answer.IsSetOf("Skill Level") && skillLevel < 0) skillLevel = 0;
  answer.Bool("Attack Friendly", "Sets whether the Character will attack friendly targets", &attackFriendly);
  answer.Bool("Attack Inanimate", "Sets whether the Character will attack objects", &attackInanimate);
  answer.Member("Target Priorities", "Target priorities to use when picking targets",
                kPropertyTypeSettingsLink, &targetPriorities);
  answer.Bool(
      "Attack Immune Targets",
      "If set to true then candidates that are actually immune to the damage that will be inflicted will "
      "still be targeted.",
      &attackImmuneTargets);
  Chance(answer, "Encirclement Direction Change Chance (%)",
         "The chance that the minion will change its encirclement direction.", &directionChangeChance);
  // Although this is a percentage, it is not held to 100 as the chances are: the default of 200
  // means twice the touch distance.
  answer.NonNegativeFloat(
      "Encirclement Radius Scale (>= 0.0) (%)",
      "This scaling factor will be applied to the touch distance of the victim in order to "
      "compute the encirclement distance.",
      &encirclementRadiusScale);
  answer.NonNegativeFloat("Min. Encirclement Radius (>= 0.0) (m)",
                          "The minimum encirclement radius around the victim.", &minEncirclementRadius);
  answer.NonNegativeFloat("Encirclement Band Width (>= 0.0) (m)",
                          "The characters will try to stay inside this band while encircling.",
                          &encirclementBandWidth);
  answer.NonNegativeFloat("Encircle Failure Time-Out (>= 0.0) (s)",
                          "How long to try to encircle the target before giving up.",
                          &encircleFailureTimeOut);
  answer.Enum(
      "Encircle Unreachable Handling",
      "What to do when the victim that we want to encircle is on a different walk-plane (note: terrain and "
      "blocks are considerad as the same walk-plane).",
      kUnreachableHandlingType, &encircleUnreachableHandling);
  // Both calls of a pair take the pointers in the order minimum, maximum. Exchanging them would
  // make a set correct the wrong end.
  OrderedMinimum(answer, "Encirclement Min. Hop Distance (>= 0.0) (m)", "The minimum hopping distance.",
                 &minHopDistance, &maxHopDistance);
  OrderedMaximum(answer, "Encirclement Max. Hop Distance (>= 0.0) (m)", "The maximum hopping distance.",
                 &minHopDistance, &maxHopDistance);
  answer.NonNegativeFloat(
      "Encirclement Hop Destination Radius (>= 0.0) (m)",
      "The area around the ideal hop destination position where to look for accessible nodes.",
      &hopDestinationRadius);
  Chance(answer, "Large Hop Chance (%)", "The chance to do a large hop instead of a small one after idling.",
         &largeHopChance);
  answer.NonNegativeFloat("After Hop Idle Duration (Large) (>= 0.0) (s)",
                          "How long to idle after a large hop.", &afterLargeHopIdle);
  answer.NonNegativeFloat("After Hop Idle Duration (Small) (>= 0.0) (s)",
                          "How long to idle after a small hop.", &afterSmallHopIdle);
  // If the minimum is set to 5 while the maximum is 4, both become 5 and the range shrinks to one
  // fixed delay.
  OrderedMinimum(answer, "Min. Aggression Delay (>= 0.0) (s)",
                 "How long to minimally wait between successive aggressive actions.", &minAggressionDelay,
                 &maxAggressionDelay);
  OrderedMaximum(answer, "Max. Aggression Delay (>= 0.0) (s)",
                 "How long to maximally wait between successive aggressive actions.", &minAggressionDelay,
                 &maxAggressionDelay);
  answer.NonNegativeFloat(
      "Ground Strike Max. Offset Distance (>= 0.0) (m)",
      "The maximum allowed offset reach of the ground strike (will be added to the encirclement "
      "radius.",
      &groundStrikeMaxOffset);
  answer.NonNegativeFloat("Ground Strike: Jump-in Land Radius (>= 0.0) (m)",
                          "The area around the ideal landing position when jumping in for a strike.",
                          &jumpInLandRadius);
  answer.NonNegativeFloat(
      "Ground Strike: Jump Back Land Radius (>= 0.0) (m)",
      "The area around the spot where we started to jump-in where to jump back to after the "
      "strike.",
      &jumpBackLandRadius);
  answer.NonNegativeFloat("Ground Strike: Recovery Idle Duration (>= 0.0) (s)",
                          "How long to idle after performing a successful ground strike.",
                          &groundStrikeRecoveryIdle);
  // The lower clamp matters for the meaning too, as 0 is the value described as always running in.
  Chance(answer, "Ground Strike: Jump Chance (%)",
         "The chance that the character will jump into range instead of running. If set to 0.0 then the "
         "characters "
         "will always run.",
         &groundStrikeJumpChance);
  answer.NonNegativeFloat(
      "Ground Strike: Homing Threshold Distance (>= 0.0) (m)",
      "If the victim moves further than this distance from its position when the character "
      "started running towards it in a straight line, then a homing move action will be started "
      "to compensate.",
      &homingThreshold);
  answer.NonNegativeFloat("Ground Strike: Run In Velocity (>= 0.0f) (m)",
                          "The velocity with which the character will run in to do a ground strike.",
                          &runInVelocity);
  // Setting this to exactly 25 makes the next save leave out the second entry under id 55.
  answer.NonNegativeFloat(
      "Idle Max. Look-at-victim Angle (>= 0.0) (degrees)",
      "The maximum allowed angle between the forward look direction of the minion and the "
      "direction of the victim. If this angle is exceeded then the minion will turn towards the "
      "victim again.",
      &idleMaxLookAtAngle);
  answer.Bool("Attaching: Automatic",
              "If set then the minion will fully automatically attach onto the victim.", &attachingAutomatic);
  answer.NonNegativeFloat(
      "Max. Attach Range (>= 0.0) (m)",
      "The maximum allowed distance between the minion and the victim in order to be able to "
      "attach to it.",
      &maxAttachRange);
  answer.NonNegativeFloat("Attached Strike Recovery Idle Duration (>= 0.0) (s)",
                          "How long to idle after executing the attached striking sequence.",
                          &attachedStrikeRecoveryIdle);
  answer.NonNegativeFloat(
      "First Strike: Jump Back Spread Distance (>= 0.0) (m)",
      "A noise factor that is used to prevent the minion from clogging up when they have "
      "completed their first strike and are jumping back (this often happens while sending "
      "minions).",
      &firstStrikeJumpBackSpread);
  answer.Bool(
      "First Strike: Allow Ground Strike",
      "True: allow to do ground strike as opening move; false: only allow attach jumps, if not possible then "
      "immediately start the encirclement.",
      &firstStrikeAllowGroundStrike);
  // No line here couples this switch with "First Strike: Allow Ground Strike", so one may be on
  // while the other is off.
  answer.Bool("Ground Strikes Enabled", "If set to false then the minion will never perform ground strikes.",
              &groundStrikesEnabled);
  answer.Bool(
      "Allow Sneak Attack",
      "Set to true if the minion is allowed to perform sneak attacks which will inflict heavy damage on "
      "non-aware targets.",
      &allowSneakAttack);
}

void TGreenMinionAttackBR::ResolveLinks(TEObject* table, TCharacterR* kind) {
  TMinionBehaviorR::ResolveLinks(table, kind);
  // The base resolves its links first; ReleaseLinks undoes the two steps in the opposite order.
  ResolveBehaviorPriorities(&targetPriorities, kind);
}

void TGreenMinionAttackBR::ReleaseLinks() {
  targetPriorities.Unresolve();
  TMinionBehaviorR::ReleaseLinks();
}

// Makes a new object on each call and hands over none of the tuning here.
void TGreenMinionAttackBR::CreateBehavior(TERef& out) { TECreateObject<TGreenMinionAttackB>(out); }
