/*
 * Stores the authored settings of a character interaction, offers them to the editor as named
 * properties, and copies them into a live component. Loading fills in only the stored values;
 * ResolveLinks then classifies the owner, resolves the interaction type and rebuilds the derived
 * ones: the angle's cosine, the squared distances and the bait's local pose. CreateComponent makes
 * the live component and ApplyTo fills it from the result, so links should be resolved first. What
 * depends on the game around it comes through one table of source functions, and each use tests
 * its function for null.
 */
#include "game/Components/InteractionResource.h"

#include <cmath>

#include "base/Object/EProperty.h"
#include "base/Storage/EStorageStream.h"
#include "base/System/EHooks.h"
#include "game/Components/ClampedProperty.h"
#include "game/Components/InteractionComponent.h"
#include "kz/Entity/KZEntityResource.h"

namespace {

// Class ids that ClassifyInteractionOwner tests an owner resource against. The first two count as
// state-based, the third as custom.
constexpr uint32_t kInteractionStateBlockR = 0x465013;   // TStateBR
constexpr uint32_t kInteractionStateObjectR = 0x46300d;  // TStateOR
constexpr uint32_t kInteractionCustomObjectR = 0x46461d;  // TCustomOR
// Either of these two message codes makes the resource's Notify work out the bait again.
constexpr uint32_t kInteractionLinkChanged = 0x10001;
constexpr uint32_t kInteractionLinkReplaced = 0x20001;

// Shared by all resources of this kind. While a function is not installed its user falls back: no
// type list means the type link is not resolved, no index or trigger mode function gives 0, and no
// state model function gives a null bait model.
TInteractionResourceSources g_interactionSources;

// Folds negative indices into -1 but sets no upper limit: 12 stays 12 here, while
// InteractionStateInRange turns it into 8.
int32_t InteractionStateOrNone(int32_t index) { return index < 0 ? -1 : index; }
int32_t InteractionStateInRange(int32_t index) { return index < -1 ? -1 : index > 8 ? 8 : index; }
// The test is written as "not greater than 0" so that NaN gives 0 as well, since every comparison
// with NaN is false. For example -3 gives 0, 42.5 stays and 150 gives 100.
float InteractionPercentage(float value) { return !(value > 0.0f) ? 0.0f : value > 100.0f ? 100.0f : value; }

}  // namespace

// Replaces the whole table, so a later call must pass again each function it wants to keep.
// Resources that have already worked out their bait are not updated by this.
void SetInteractionResourceSources(const TInteractionResourceSources& sources) { g_interactionSources = sources; }

VT_HOOK("SetInteractionResourceSources", g_interactionSources.interactionTypes != nullptr && g_interactionSources.stateModel != nullptr)

int32_t ClassifyInteractionOwner(const TKZEntityResource* owner) {
  // A null owner is an ordinary answer and not an error, which lets ResolveLinks pass its owner on
  // without a test of its own.
  if (!owner) return kInteractionOwnerOther;
  // State-based is tested before custom, so a resource that answers to both kinds counts as
  // state-based.
  if (owner->IsKindOf(kInteractionStateBlockR) || owner->IsKindOf(kInteractionStateObjectR))
    return kInteractionOwnerStateBased;
  if (owner->IsKindOf(kInteractionCustomObjectR)) return kInteractionOwnerCustom;
  return kInteractionOwnerOther;
}

// --- General -------------------------------------------------------------------

void TCICGeneralR::SerializeFields(TEStorageStream* stream) {
  // The serializers share one pattern: the base class first, then each field with a number that is
  // its own within the class, from 40 up in the nested settings. Derived values are not passed to
  // the stream, so whatever depends on them must rebuild them after loading.
  TEObject::SerializeFields(stream);
  stream->SerializeEmbedded(&interactionType, this, 40);
}

void TCICGeneralR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  // The base class handles the request first, then each property is put to the answer in turn with
  // its name, description and address. Plain values use the address directly; values with limits
  // go through ClampedInt or ClampedFloat, whose function stores the corrected value and updates
  // whatever hangs on it.
  TEObject::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Member("Interaction Type",
                "The type and priority of the interaction that can be performed using the component.",
                kPropertyTypeInteractionTypeLink, &interactionType);
}

// --- Animations ----------------------------------------------------------------

void TCICStateEntityAnimationStateR::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  // The default here is state 0, whereas the owner requirement and termination states default to
  // -1.
  stream->SerializeIntDefault(stateIndex, 0, 40);
}

void TCICStateEntityAnimationStateR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TEObject::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  // Only typed values pass through the function; a value read from the stream is stored without
  // this correction.
  ClampedInt(answer, "State Index", "The state index that should be activated when this animation state starts.",
             &stateIndex, [&](int32_t typed) { stateIndex = InteractionStateOrNone(typed); });
}

void TCICAnimationStateInterruptHandlingR::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  stream->SerializeIntDefault(handlingMode, kIgnore, 40);
}

void TCICAnimationStateInterruptHandlingR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TEObject::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Enum("Handling Mode", "How to handle interruptions.", kPropertyTypeHandlingMode, &handlingMode);
}

void TCICAnimationStateR::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  // The state interfacing is stored whatever the owner's kind, although the editor shows it only
  // for a state-based one, so the setting is kept when the resource is handled under another owner
  // kind.
  stream->SerializeEmbedded(&interfacing, this, 40);
  stream->SerializeEmbedded(&interrupts, this, 41);
  stream->SerializeByteDefault(invulnerable, 0, 42);
}

void TCICAnimationStateR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TEObject::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  // ownerKind is not stored. SetOwnerKind hands it down during ResolveLinks, and until then this
  // reflects the value the object was built with.
  if (ownerKind == kInteractionOwnerStateBased)
    answer.Object("Interfacing", "Interfacing with the state-based entity.", &interfacing);
  answer.Object("Interrupt Handling", "How to handle interruptions.", &interrupts);
  answer.Bool("User Becomes Invulnerable", "When true then the user becomes invulnerable during this animation state.",
              &invulnerable);
}

void TCICLoopAnimationTimingR::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  // Both the cycle pair and the duration pair are stored whichever timing mode is chosen, so
  // switching the mode and back loses nothing. The defaults are exactly one cycle and exactly 5
  // seconds.
  stream->SerializeIntDefault(timingMode, kByCycles, 40);
  stream->SerializeIntDefault(minCycles, 1, 41);
  stream->SerializeIntDefault(maxCycles, 1, 42);
  stream->SerializeFloatDefault(minDuration, 5.0f, 43);
  stream->SerializeFloatDefault(maxDuration, 5.0f, 44);
}

// Keeps the cycle pair in one of two shapes: both infinite, or both at least 1 with the minimum
// not above the maximum. A negative entry makes both infinite, because one infinite end would have
// no meaning beside a finite one. A 0 counts as 1.
void TCICLoopAnimationTimingR::SetMinCycles(int32_t cycles) {
  if (cycles < 0) {
    minCycles = maxCycles = kInfinite;
    return;
  }
  minCycles = cycles < 1 ? 1 : cycles;
  // The value just typed wins and moves the other end. From 2..5, typing 7 gives 7..7; from
  // infinite, typing 3 gives 3..3, so a finite entry also ends the infinite setting.
  if (maxCycles == kInfinite || minCycles > maxCycles) maxCycles = minCycles;
}

void TCICLoopAnimationTimingR::SetMaxCycles(int32_t cycles) {
  if (cycles < 0) {
    minCycles = maxCycles = kInfinite;
    return;
  }
  maxCycles = cycles < 1 ? 1 : cycles;
  // The infinite test is needed on its own: the property text gives infinite as -1, which is not
  // greater than any maximum of 1 or more, so the second test alone would leave a range of -1..4
  // after typing 4.
  if (minCycles == kInfinite || minCycles > maxCycles) minCycles = maxCycles;
}

// Raises the maximum when the new minimum passes it: from 5..5 seconds, typing 8 gives 8..8, while
// typing 2 gives 2..5.
void TCICLoopAnimationTimingR::SetMinDuration(float seconds) {
  minDuration = ZeroUnlessPositive(seconds);
  if (minDuration > maxDuration) maxDuration = minDuration;
}

// The mirror of SetMinDuration: it lowers the minimum to follow. From 5..8 seconds, typing 3 gives
// 3..3, and typing 0 brings both to 0.
void TCICLoopAnimationTimingR::SetMaxDuration(float seconds) {
  maxDuration = ZeroUnlessPositive(seconds);
  if (maxDuration < minDuration) minDuration = maxDuration;
}

void TCICLoopAnimationTimingR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TEObject::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Enum("Timing Mode", "The timing mode defines which properties will be used.", kPropertyTypeTimingMode,
              &timingMode);
  // The four limits go through their setters and not straight into the fields, because one entry
  // may change two fields: typing a minimum can move the maximum shown beside it.
  ClampedInt(answer, "Min. Animation Loop Cycles (> 0) (-1 = infinite)",
             "The minimum amount of animation loop cycles that should be performed before doing the lead-out "
             "animation.",
             &minCycles, [&](int32_t typed) { SetMinCycles(typed); });
  ClampedInt(answer, "Max. Animation Loop Cycles (> 0) (-1 = infinite)",
             "The maximum amount of animation loop cycles that should be performed before doing the lead-out "
             "animation.",
             &maxCycles, [&](int32_t typed) { SetMaxCycles(typed); });
  ClampedFloat(answer, "Min. Duration Time (>= 0.0) (s)",
               "The minimum duration time before the lead-out animation should be performed.", &minDuration,
               [&](float typed) { SetMinDuration(typed); });
  ClampedFloat(answer, "Max. Duration Time (>= 0.0) (s)",
               "The maximum duration time before the lead-out animation should be performed.", &maxDuration,
               [&](float typed) { SetMaxDuration(typed); });
}

// Only the loop's handling mode is set here; lead-in and lead-out keep the one their own class
// starts with. An interruption during the loop thus defaults to moving on to the next phase.
TCICAnimationsR::TCICAnimationsR() { phases[kLoop].interrupts.handlingMode = TCICAnimationStateInterruptHandlingR::kNextPhase; }

void TCICAnimationsR::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  // The phases take numbers 40, 41 and 42 from their place in the array, and the loop timing takes
  // 43. Changing the order of the phases would move each one's data to another phase, and a fourth
  // would collide with the timing.
  for (int32_t i = 0; i < 3; ++i) stream->SerializeEmbedded(&phases[i], this, 40 + i);
  stream->SerializeEmbedded(&loopTiming, this, 43);
}

void TCICAnimationsR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TEObject::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Object("Lead-In", "All the lead-in animation properties.", &phases[kLeadIn]);
  answer.Object("Loop", "All the loop animation properties.", &phases[kLoop]);
  answer.Object("Lead-Out", "All the lead-out animation properties.", &phases[kLeadOut]);
  answer.Object("Loop Timing", "All the loop timing related properties.", &loopTiming);
}

// --- Bait ------------------------------------------------------------------------

void TCICBRStateEntityOwnerRequirementsR::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  stream->SerializeIntDefault(stateIndex, -1, 40);
}

void TCICBRStateEntityOwnerRequirementsR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TEObject::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  // Unlike the state index of an animation phase, this one is held to -1..8: typing 12 stores 8
  // and typing -5 stores -1.
  ClampedInt(answer, "State Index [-1 .. 8]",
             "The state index in which the owner must reside before characters are allowed to interact with it.",
             &stateIndex, [&](int32_t typed) { stateIndex = InteractionStateInRange(typed); });
}

void TCICBaitRestrictionsOwnerRequirementsR::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  stream->SerializeByteDefault(enabled, 1, 40);
  // Stored for every owner kind, like the interfacing of the animation phases, and shown below
  // only for a state-based owner.
  stream->SerializeEmbedded(&interfacing, this, 41);
}

void TCICBaitRestrictionsOwnerRequirementsR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TEObject::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Bool("Enabled", "True if additional requirements checks should be performed; false will not.", &enabled);
  if (ownerKind == kInteractionOwnerStateBased)
    answer.Object("Interfacing", "Interfacing with the state-based entity.", &interfacing);
}

void TCICBaitRestrictionsRepeatsR::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  stream->SerializeByteDefault(waitUntilOutOfRange, 1, 40);
  // TCICBaitR::UpdateDistances adds this range to the larger of its two distances. It is kept as a
  // plain distance here and squared only there.
  stream->SerializeFloatDefault(extraRange, 0.5f, 41);
}

void TCICBaitRestrictionsRepeatsR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TEObject::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Bool("Wait Until Out-of-Range Again",
              "If true then the lure and bait will remain inactive for the character until it is out of their "
              "ranges.",
              &waitUntilOutOfRange);
  ClampedFloat(answer, "Extra Range Distance (>= 0.0) (m)",
               "Extra distance that will be taken into acount when performing the 'Out-of-range again' check.",
               &extraRange, [&](float typed) { extraRange = ZeroUnlessPositive(typed); });
}

// Accepts every entity until a filter is loaded or edited. The cache is reset after the filter's
// content changes so that no earlier answer outlives it, and the angle's derived values are set so
// that a freshly built object is consistent before any loading.
TCICBaitRestrictionsR::TCICBaitRestrictionsR() {
  filter.SetAcceptAll();
  filter.ResetCache();
  UpdateAngle();
}

void TCICBaitRestrictionsR::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  stream->SerializeEmbedded(&filter, this, 40);
  stream->SerializeFloatDefault(angle, 10.0f, 41);
  stream->SerializeEmbedded(&ownerRequirements, this, 42);
  stream->SerializeEmbedded(&repeats, this, 43);
}

void TCICBaitRestrictionsR::UpdateAngle() {
  // The cosine lets a direction test compare a dot product of unit vectors with one number: 10
  // degrees gives about 0.1745 radians and a cosine of about 0.985, and a larger dot product means
  // a smaller deviation. Call this after each change to angle, as loading writes only the degrees.
  angleRadians = angle * 0.017453292f;
  angleCosine = std::cos(angleRadians);
  // The disabled test: exactly -1, whatever the float cosine of pi gives.
  if (angle >= 180.0f) angleCosine = -1.0f;
}

void TCICBaitRestrictionsR::SetAngle(float degrees) {
  // NaN and negatives give 0, so the cosine becomes 1 and only exact alignment would pass. An
  // entry of 200 is held at 180, which reaches the special case in UpdateAngle.
  angle = !(degrees > 0.0f) ? 0.0f : degrees > 180.0f ? 180.0f : degrees;
  UpdateAngle();
}

void TCICBaitRestrictionsR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TEObject::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Object("Entity Filter", "Only entities that pass this filter wil be lured and/or trigger the component.",
                &filter);
  ClampedFloat(answer, "Max. Allowed Trigger Deviation Angle [0.0 .. 180.0] (deg)",
               "The component will trigger only if the angle between the forwards direction and the forward "
               "direction of the bait is equal or less than the specified angle. 180.0 will disable this fesature.",
               &angle, [&](float typed) { SetAngle(typed); });
  answer.Object("Owner Requirements",
                "Optional requirements that the owner of the component should adhere to before any character will "
                "be lured and/or trigger the component.",
                &ownerRequirements);
  answer.Object("Repeats",
                "Optional requirements that will be applied after a character has successfully been lured and/or "
                "triggered by the bait.",
                &repeats);
}

// The members, the repeats' extra range among them, are built before this body runs, so the
// squares can already be worked out from their starting values. The matrix is the identity until
// UpdateLocalPose gives it a real pose.
TCICBaitR::TCICBaitR() {
  localMatrix = IdentityMatrix();
  UpdateDistances();
}

void TCICBaitR::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  // Only what is authored goes to the stream. The squared distances, the local position and
  // rotation and the matrix come from UpdateBait, which ResolveLinks calls after loading.
  stream->SerializeEmbedded(&hookUp, this, 40);
  stream->SerializeFloatDefault(triggerDistance, 0.01f, 41);
  stream->SerializeFloatDefault(lureDistance, 5.0f, 42);
  stream->SerializeIntDefault(distanceMode, kStraightDistance, 43);
  stream->SerializeEmbedded(&restrictions, this, 44);
  stream->SerializeIntDefault(orientationSync, kTurnFirst, 45);
}

// Keeps squares so that a squared distance can be compared without taking a root. It must run
// after a change to the trigger distance, the lure distance or the repeats' extra range, as all
// three feed into the results.
void TCICBaitR::UpdateDistances() {
  triggerDistanceSq = triggerDistance * triggerDistance;
  lureDistanceSq = lureDistance * lureDistance;
  // Takes the larger distance so that leaving means being outside both ranges, plus a margin. With
  // trigger 0.01, lure 5 and extra 0.5 the limit is 5.5, stored as 30.25. With the lure disabled
  // at 0 and a trigger of 1 it is 1.5, stored as 2.25.
  const float outer = (triggerDistance > lureDistance ? triggerDistance : lureDistance) + restrictions.repeats.extraRange;
  outOfRangeDistanceSq = outer * outer;
}

// Works out where the bait sits relative to its owner from the hook-up and the model, which may be
// null. ApplyTo later copies the position and rotation into the component.
void TCICBaitR::UpdateLocalPose(TREModelResource* model) {
  TKZHookUpContext context;
  context.model = model;
  TKZHookUpPose pose;
  // The position is looked at only when the computation succeeded. A negative result or a NaN
  // coordinate puts the default pose in place of the whole result, so that a half-filled pose
  // never reaches the fields below.
  if (ComputeHookUpPose(&context, &hookUp, &pose) < 0 || std::isnan(pose.position.x) ||
      std::isnan(pose.position.y) || std::isnan(pose.position.z)) {
    pose = TKZHookUpPose();
  }
  localPosition = pose.position;
  localRotation = pose.rotation;
  // Built from the stored position and rotation and not from the hook-up again, so the matrix and
  // the two fields describe the same pose in the fallback case too.
  MatrixFromQuaternionTranslation(localRotation, localPosition, &localMatrix);
}

void TCICBaitR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TEObject::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Object("Hook-Up", "Where the bait is located.", &hookUp);
  // The entry has to refresh the squares at once, otherwise the property would show the new
  // distance while tests against the squares still used the old one. The lure distance below does
  // the same.
  ClampedFloat(answer, "Trigger Distance (>= 0.0) (m)", "The distance at which the interaction should be triggered.",
               &triggerDistance, [&](float typed) {
                 triggerDistance = ZeroUnlessPositive(typed);
                 UpdateDistances();
               });
  ClampedFloat(answer, "Lure Distance (>= 0.0) (m) (0.0 = disable)",
               "The distance at which potential target should be lured to the bait. 0.0 will disable the lure.",
               &lureDistance, [&](float typed) {
                 lureDistance = ZeroUnlessPositive(typed);
                 UpdateDistances();
               });
  answer.Enum("Distance Measure Mode", "How distances should be measured.", kPropertyTypeDistanceMode, &distanceMode);
  answer.Object("Restrictions",
                "Various restrictions that define how and when a character can be lured and/or trigger an "
                "interaction with the component.",
                &restrictions);
  answer.Enum("Orientation Sync Mode",
              "How and if the character that triggers the bait should synchronize its orientation first with that "
              "of the bait.",
              kPropertyTypeOrientationSync, &orientationSync);
}

// --- Timing ----------------------------------------------------------------------

void TCICTimingR::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  stream->SerializeFloatDefault(initialMinDelay, 0.0f, 40);
  stream->SerializeFloatDefault(initialMaxDelay, 0.0f, 41);
  stream->SerializeFloatDefault(minDelay, 0.0f, 42);
  stream->SerializeFloatDefault(maxDelay, 0.0f, 43);
  // Both lure delays start at the default marker, which according to the property texts stands for
  // the trigger delays. It is a marker and not a length of time, so code that reads these fields
  // must test for it before using them as seconds.
  stream->SerializeFloatDefault(minLureDelay, kDefaultLureDelay, 44);
  stream->SerializeFloatDefault(maxLureDelay, kDefaultLureDelay, 45);
}

// Serves both the initial and the regular trigger pair, which is why it takes the two fields by
// pointer. From 0..0, typing 3 gives 3..3; from 2..6, typing 4 gives 4..6.
void TCICTimingR::SetTriggerMin(float* minimum, float* maximum, float seconds) {
  *minimum = ZeroUnlessPositive(seconds);
  if (*minimum > 0.0f && *minimum > *maximum) *maximum = *minimum;
}

void TCICTimingR::SetTriggerMax(float* minimum, float* maximum, float seconds) {
  *maximum = ZeroUnlessPositive(seconds);
  // A maximum above 0 pulls a larger minimum down: from 4..6, typing 3 gives 3..3. A maximum of 0
  // leaves the minimum alone, so 4 and 0 can stand side by side, and code reading the pair cannot
  // assume that it is ordered.
  if (*maximum > 0.0f && *maximum < *minimum) *minimum = *maximum;
}

void TCICTimingR::SetLureMin(float seconds) {
  // A negative entry returns both ends to the default together. Any other entry changes only the
  // minimum: the maximum keeps its value, which may still be the default marker.
  if (seconds < 0.0f) {
    minLureDelay = maxLureDelay = kDefaultLureDelay;
    return;
  }
  // NaN from the editor counts as 0.
  minLureDelay = seconds >= 0.0f ? seconds : 0.0f;
}

void TCICTimingR::SetLureMax(float seconds) {
  if (seconds < 0.0f) {
    minLureDelay = maxLureDelay = kDefaultLureDelay;
    return;
  }
  // Negative entries have already returned, so the test fails only for NaN, which gives 0.
  maxLureDelay = seconds >= 0.0f ? seconds : 0.0f;
  // From 4..6, typing 3 gives 3..3. A minimum at the default, -1 by the property text, is never
  // above a maximum of 0 or more and therefore stays the default.
  if (maxLureDelay < minLureDelay) minLureDelay = maxLureDelay;
}

void TCICTimingR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TEObject::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  // The initial pair and the regular pair are independent: each call hands its own two fields to
  // the shared setters, so an entry in one pair never moves the other.
  ClampedFloat(answer, "Initial Min. Trigger Delay (>= 0.0) (s)",
               "The minimum amount of time to wait before the trigger gets enabled after the start of the game.",
               &initialMinDelay, [&](float typed) { SetTriggerMin(&initialMinDelay, &initialMaxDelay, typed); });
  ClampedFloat(answer, "Initial Max. Trigger Delay (>= 0.0) (s)",
               "The maximum amount of time to wait before the trigger gets enabled after the start of the game.",
               &initialMaxDelay, [&](float typed) { SetTriggerMax(&initialMinDelay, &initialMaxDelay, typed); });
  ClampedFloat(answer, "Min. Trigger Delay (>= 0.0) (s)",
               "The minimum amount of time to wait before the trigger will enable itself  again after begin "
               "triggered.",
               &minDelay, [&](float typed) { SetTriggerMin(&minDelay, &maxDelay, typed); });
  ClampedFloat(answer, "Max. Trigger Delay (>= 0.0) (s)",
               "The maximum amount of time to wait before the trigger will enable itself again after begin "
               "triggered.",
               &maxDelay, [&](float typed) { SetTriggerMax(&minDelay, &maxDelay, typed); });
  ClampedFloat(answer, "Min. Character Lure Delay (>= 0.0) (s) (-1.0 = default)",
               "The minimum amount of time to wait before a character that interacted will be lured again. If -1.0f "
               "then the min. trigger delay will be used.",
               &minLureDelay, [&](float typed) { SetLureMin(typed); });
  ClampedFloat(answer, "Max. Character Lure Delay (>= 0.0) (s) (-1.0 = default)",
               "The maximum amount of time to wait before a character that interacted will be lured again. If -1.0f "
               "then the max. trigger delay will be used.",
               &maxLureDelay, [&](float typed) { SetLureMax(typed); });
}

// --- Scaling ---------------------------------------------------------------------

void TCICCharacterScalingR::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  stream->SerializeFloatDefault(maxDifference, 0.5f, 40);
  stream->SerializeByteDefault(syncScale, 1, 41);
  // Both percentages are kept as 0..100, as the editor shows them; ApplyTo turns them into
  // fractions. The defaults spread the scale sync over the whole lead-in and begin the return with
  // the start of the lead-out.
  stream->SerializeFloatDefault(leadInSyncEnd, 100.0f, 42);
  stream->SerializeFloatDefault(leadOutDesyncStart, 0.0f, 43);
}

void TCICCharacterScalingR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TEObject::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  ClampedFloat(answer, "Max. Allowed Scale Difference (>= 0.0)",
               "The maximum allowed difference in scale between the interacting character and the owner of the "
               "component (Note: this constraint will always be applied, even if no scale synchronization will be "
               "applied!).",
               &maxDifference, [&](float typed) { maxDifference = ZeroUnlessPositive(typed); });
  answer.Bool("Sync Scale",
              "If true then the scale of the interacting character will be synchronized with that of the owner of "
              "this component. If false then the character will still interact but its scale will remain "
              "unmodified.",
              &syncScale);
  ClampedFloat(answer, "Lead-In Scale Sync End Percentage [0.0 .. 100.0]",
               "How long it should take for the interacting character to have its scale match that of the owner of "
               "the component. So this is the percentage of the lead-in animation where the scale sync should have "
               "been completed.",
               &leadInSyncEnd, [&](float typed) { leadInSyncEnd = InteractionPercentage(typed); });
  ClampedFloat(answer, "Lead-Out Scale De-sync Start Percentage [0.0 .. 100.0]",
               "The percentage start point during the lead-out animation where the interacting character's scale "
               "should start returning to normal.",
               &leadOutDesyncStart, [&](float typed) { leadOutDesyncStart = InteractionPercentage(typed); });
}

// --- Termination -----------------------------------------------------------------

void TCICStateEntityTerminationStateR::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  stream->SerializeIntDefault(stateIndex, -1, 40);
}

void TCICStateEntityTerminationStateR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TEObject::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  // Uses the same -1..8 limits as the owner requirement, applied to typed values only.
  ClampedInt(answer, "State Index [-1 .. 8]", "The state index [-1 .. 8].", &stateIndex,
             [&](int32_t typed) { stateIndex = InteractionStateInRange(typed); });
}

void TCICTerminationStateR::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  // The damage, the instant death, the fall and the state index are separate fields, and none of
  // them excludes another here. ApplyTo passes on the first three and leaves out the state index.
  stream->SerializeEmbedded(&damage, this, 40);
  stream->SerializeIntDefault(instantDeath, kNoDeath, 41);
  stream->SerializeByteDefault(fall, 0, 42);
  stream->SerializeEmbedded(&interfacing, this, 43);
}

void TCICTerminationStateR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TEObject::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Object("Damage", "Damage that should be inflicted on the interactor.", &damage);
  answer.Enum("Instant Death", "All sorts of nasty ways to die instantly.", kPropertyTypeInstantDeath, &instantDeath);
  answer.Bool("Fall", "If true then the character will start to fall.", &fall);
  if (ownerKind == kInteractionOwnerStateBased)
    answer.Object("Interfacing", "Interfacing with the state-based entity.", &interfacing);
}

void TCICTerminationR::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  // On by default. The interrupted settings are still stored and copied while it is on; nothing in
  // this resource picks between the two ends, as the flag goes to the component along with both.
  stream->SerializeByteDefault(alwaysUseSuccessState, 1, 40);
  stream->SerializeEmbedded(&onSuccess, this, 41);
  stream->SerializeEmbedded(&onInterrupted, this, 42);
}

void TCICTerminationR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TEObject::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Bool("Always Use Success State",
              "If true then we will always use the settings in the 'Success' state (even if there was an "
              "interruption).",
              &alwaysUseSuccessState);
  answer.Object("On Success", "The properties that will be used when the interaction terminated successfully.",
                &onSuccess);
  answer.Object("On Interrupted",
                "The properties that will be used when the interaction terminated because of an interruption.",
                &onInterrupted);
}

// --- Peers -----------------------------------------------------------------------

void TCICPeerControlR::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  // Both switches are on by default, so a new component blocks its peers and shares its delays
  // unless told otherwise.
  stream->SerializeByteDefault(blockPeers, 1, 40);
  stream->SerializeByteDefault(syncDelays, 1, 41);
}

void TCICPeerControlR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TEObject::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Bool("Block Peers On Interaction",
              "If true then this component will block all other character interaction components on the owner as "
              "soon as it has started an interaction session with a character.",
              &blockPeers);
  answer.Bool("Sync Interaction Delays",
              "If true then the interaction delays of this component will also be applied to all peer components.",
              &syncDelays);
}

// --- Resource --------------------------------------------------------------------

void TCharacterInteractionCR::SerializeFields(TEStorageStream* stream) {
  TLocalEntityComponentR::SerializeFields(stream);
  // The component's own sections are numbered from 200, unlike the nested settings, which each
  // start again at 40 inside their section.
  stream->SerializeEmbedded(&general, this, 200);
  stream->SerializeEmbedded(&animations, this, 201);
  stream->SerializeEmbedded(&bait, this, 202);
  stream->SerializeEmbedded(&timing, this, 203);
  stream->SerializeEmbedded(&scaling, this, 204);
  stream->SerializeEmbedded(&termination, this, 205);
  stream->SerializeEmbedded(&peers, this, 206);
}

void TCharacterInteractionCR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TLocalEntityComponentR::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Object("General", "All the general properies.", &general);
  answer.Object("Animations", "All the animation related properies.", &animations);
  answer.Object("Bait", "All the bait related properies (so this is where the trigger location is and such).", &bait);
  answer.Object("Timing", "All the timing related properties.", &timing);
  answer.Object("Character Scaling", "All the character scaling related properties.", &scaling);
  answer.Object("Termination", "What to do when an interaction is terminated.", &termination);
  answer.Object("Peer Control",
                "How to control the other character interaction components on the owner entity.", &peers);
}

// The reference takes over the new object, so nothing here deletes it. The settings are applied
// before returning, which means the caller receives a component that is already filled in. The
// result is 0, or -1 when the object does not answer to the expected class.
HRESULT TCharacterInteractionCR::CreateComponent(TERef& out) {
  out.Adopt(new TLiveCharacterInteractionCE);
  auto* component = out.As<TCharacterInteractionCE>();
  if (!component) return -1;
  ApplyTo(component);
  return 0;
}

// A one-way copy made at the moment of the call: later edits to the plain values here do not reach
// the component until this runs again. The distances, delays, restrictions, peer settings and the
// allowed scale difference are not part of the copy.
void TCharacterInteractionCR::ApplyTo(TCharacterInteractionCE* component) const {
  if (!component) return;
  const TESettings* type = GetInteractionType();
  // An order of 0 and a kind of 0 also result when there is no type or no function installed, so
  // hasInteraction is the field that tells whether a type exists.
  component->hasInteraction = type ? 1 : 0;
  component->interaction.order =
      type && g_interactionSources.typeIndex ? g_interactionSources.typeIndex(type) : 0;
  component->interactionKind =
      type && g_interactionSources.typeTriggerMode ? g_interactionSources.typeTriggerMode(type) : 0;
  component->hasResource = 1;
  // These hold the pose UpdateLocalPose last stored, so UpdateBait has to run before this for the
  // hook-up to count.
  component->baitOffset = bait.localPosition;
  component->baitTurn = bait.localRotation;
  TInteractionSettings& out = component->settings;
  // The component's states and the phases here share one order: lead-in, loop, lead-out. Both
  // arrays have to change together if that order does.
  for (int32_t i = 0; i < 3; ++i) {
    out.states[i].handlingMode = animations.phases[i].interrupts.handlingMode;
    out.states[i].userBecomesInvulnerable = animations.phases[i].invulnerable;
  }
  const TCICLoopAnimationTimingR& loop = animations.loopTiming;
  out.loop.timingMode = loop.timingMode;
  out.loop.minCycles = loop.minCycles;
  out.loop.maxCycles = loop.maxCycles;
  out.loop.minDuration = loop.minDuration;
  out.loop.maxDuration = loop.maxDuration;
  out.scaling.enabled = scaling.syncScale;
  // Percent becomes a fraction of the animation: 25 gives 0.25, and the default 100 gives 1, the
  // end of the lead-in.
  out.scaling.leadInFraction = scaling.leadInSyncEnd * 0.01f;
  out.scaling.leadOutFraction = scaling.leadOutDesyncStart * 0.01f;
  out.alwaysUseSuccessState = termination.alwaysUseSuccessState;
  // Two arrays in matching order, success first and interrupted second, let one loop copy both
  // ends. Swapping the entries of only one array would exchange the two outcomes.
  const TCICTerminationStateR* ends[2] = {&termination.onSuccess, &termination.onInterrupted};
  TInteractionTermination* into[2] = {&out.onSuccess, &out.onInterrupted};
  for (int32_t i = 0; i < 2; ++i) {
    into[i]->damage.Assign(ends[i]->damage);
    into[i]->instantDeath = ends[i]->instantDeath;
    into[i]->fall = ends[i]->fall;
  }
}

void TCharacterInteractionCR::GetTypeText(TEString& out) { out = "Character Interaction"; }

// Hands the kind to each nested object that keeps its own copy, because their AccessProperty
// methods decide by themselves whether to show the state interfacing and cannot reach this
// resource. A new nested object that depends on the kind has to be added here.
void TCharacterInteractionCR::SetOwnerKind(int32_t kind) {
  ownerKind = kind;
  for (TCICAnimationStateR& phase : animations.phases) phase.ownerKind = kind;
  bait.restrictions.ownerRequirements.ownerKind = kind;
  termination.ownerKind = kind;
  termination.onSuccess.ownerKind = kind;
  termination.onInterrupted.ownerKind = kind;
}

TREModelResource* TCharacterInteractionCR::FindBaitModel() const {
  // Only a state-based owner has a model per state. For any other kind, without an owner or
  // without the source function, the result is null, and UpdateBait goes on with no model.
  if (ownerKind != kInteractionOwnerStateBased || !ownerResource || !g_interactionSources.stateModel) return nullptr;
  // The lead-in's state decides the model, so changing that index can move the bait. The index is
  // passed on as it is, -1 included, and the source function has to cope with it.
  return g_interactionSources.stateModel(ownerResource, animations.phases[TCICAnimationsR::kLeadIn].interfacing.stateIndex);
}

void TCharacterInteractionCR::UpdateBait() {
  TREModelResource* model = FindBaitModel();
  TKZBoneBinding binding;
  // Binds the hook-up to the model before UpdateLocalPose evaluates that same hook-up with the
  // same model. The binding record is local and ends with this call; only the stored pose and
  // distances remain.
  BindHookUp(model, &binding, &bait.hookUp);
  bait.UpdateDistances();
  bait.UpdateLocalPose(model);
}

HRESULT TCharacterInteractionCR::ResolveLinks(TELibrary* library, TKZEntityResource* owner) {
  // The base result is kept and returned at the end. The steps below run even when it reports a
  // failure, so the derived values are rebuilt in either case.
  const HRESULT result = TLocalEntityComponentR::ResolveLinks(library, owner);
  // Has to come before UpdateBait, since FindBaitModel returns null for any kind but state-based.
  // A null owner is classified as other.
  SetOwnerKind(ClassifyInteractionOwner(owner));
  if (TESettingsList* types = g_interactionSources.interactionTypes ? g_interactionSources.interactionTypes() : nullptr)
    general.interactionType.Resolve(types);
  // Loading writes the filter and the angle directly, without the setters, so the filter's cached
  // answers and the angle's cosine are brought up to date here.
  bait.restrictions.filter.ResetCache();
  bait.restrictions.UpdateAngle();
  UpdateBait();
  return result;
}

HRESULT TCharacterInteractionCR::ReleaseLinks() {
  // The type link is let go before the base class releases its own, the reverse of the order in
  // ResolveLinks.
  general.interactionType.Unresolve();
  return TLocalEntityComponentR::ReleaseLinks();
}

bool TCharacterInteractionCR::AcceptsResource(TKZEntityResource* resource) {
  // The base check goes first, and the line below uses the resource without a null test, so a null
  // must not get past it.
  if (!TLocalEntityComponentR::AcceptsResource(resource)) return false;
  if (!resource->IsKindOf(kLocalEntityResourceClassId)) return false;
  const int32_t kind = ClassifyInteractionOwner(resource);
  // Custom owners are accepted although they get no state interfacing in the editor and no model
  // for the bait. Only the kind "other" is refused.
  return kind == kInteractionOwnerStateBased || kind == kInteractionOwnerCustom;
}

void TCharacterInteractionCR::Notify(TENotifyMessage* message) {
  TLocalEntityComponentR::Notify(message);
  // The code is compared as unsigned to match the constants' type. A changed or replaced link may
  // alter the model behind the hook-up, so the pose and distances are worked out again instead of
  // being kept from before.
  if (message && (static_cast<uint32_t>(message->code) == kInteractionLinkChanged ||
                  static_cast<uint32_t>(message->code) == kInteractionLinkReplaced))
    UpdateBait();
}

// Covers the component resource and each nested settings class that has a serializer above. A
// settings class added to this resource belongs in the list as well.
void RegisterInteractionResourceClasses() {
  RegisterObjectClass<TCharacterInteractionCR>();
  RegisterObjectClass<TCICGeneralR>();
  RegisterObjectClass<TCICAnimationsR>();
  RegisterObjectClass<TCICAnimationStateR>();
  RegisterObjectClass<TCICStateEntityAnimationStateR>();
  RegisterObjectClass<TCICBaitR>();
  RegisterObjectClass<TCICTimingR>();
  RegisterObjectClass<TCICBaitRestrictionsR>();
  RegisterObjectClass<TCICBaitRestrictionsOwnerRequirementsR>();
  RegisterObjectClass<TCICBRStateEntityOwnerRequirementsR>();
  RegisterObjectClass<TCICLoopAnimationTimingR>();
  RegisterObjectClass<TCICCharacterScalingR>();
  RegisterObjectClass<TCICTerminationR>();
  RegisterObjectClass<TCICTerminationStateR>();
  RegisterObjectClass<TCICStateEntityTerminationStateR>();
  RegisterObjectClass<TCICBaitRestrictionsRepeatsR>();
  RegisterObjectClass<TCICAnimationStateInterruptHandlingR>();
  RegisterObjectClass<TCICPeerControlR>();
}
