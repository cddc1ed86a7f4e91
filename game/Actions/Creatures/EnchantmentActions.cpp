/*
 * Runs three states that take hold of a creature: turning towards a target, hopping in random
 * directions, and fading into stealth. The resource classes store and check the tuned values, and
 * their action classes play the animation and set the primary multimedia in Start, then steer or
 * change phase in Update. They end through shared running flags: an interruption clears the
 * success flag and sets the stop request, which Update reads. The first two give the action track
 * up at once when interrupted, while stealth holds on until its next update and cleans up in Stop.
 * Hurting toe needs FillRequest before Start, since its deadline is otherwise 0.
 */
#include "game/Actions/Creatures/EnchantmentActions.h"

#include "base/Math/ERandom.h"
#include "base/Object/EProperty.h"
#include "base/Resource/ELibrary.h"
#include "base/Storage/EStorageStream.h"
#include "base/Text/EStrings.h"
#include "game/Actions/Core/ActionHelpers.h"
#include "game/Actions/Core/CreatureActionSupport.h"
#include "game/Characters/Resources/Appearance.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Resources/CharacterResource.h"
#include "game/Characters/Movement/CharacterStarters.h"
#include "game/Characters/Movement/CharacterStartersMore.h"
#include "game/Settings/System/MinionSettings.h"
#include "game/Settings/System/ResourceManager.h"
#include "game/Settings/System/ResourcePacks.h"
#include "kz/World/KZAnnouncement.h"

namespace {

constexpr int64_t kEnchantmentActionsTrackFade = 200000;
constexpr int64_t kResumeFade = 100000;
// In seconds, as FadeImageOpacity is also given the resource's fade-out in seconds; the two fades
// above are in microseconds.
constexpr float kFadeBackSeconds = 0.4f;

// Gives null for a missing resource and for one of another class, so one null check by the caller
// covers both. The cast is valid only because the class id is tested first.
template <class T>
T* Own(TActionResource* resource) {
  return resource && resource->IsKindOf(T::kClassId) ? static_cast<T*>(resource) : nullptr;
}

// Gives the action track up with the fade and the primary list.
void GiveUpTrack(TCActionE* action) {
  // Both the interruption and Stop come through here, so it can run twice for the same action.
  action->SetPrimaryMultimedia(nullptr, 0);
  creature::StopActionTrack(action, kEnchantmentActionsTrackFade);
}

// Corrects a field right after the answer may have written it, and only when the request names
// that setting, so asking for another property leaves it alone. The negated test turns NaN into 0
// as well: -2.5 becomes 0 and 0.75 stays.
void NonNegative(const TEPropertyAnswer& answer, TEPropertyRequest* request, const char* name, float* field) {
  if (IsSettingNamed(answer, request, name) && !(*field > 0.0f)) *field = 0.0f;
}

}  // namespace

// ---------------------------------------------------------------------------
// Enchanted.

void TCEnchantedAR::SerializeFields(TEStorageStream* stream) {
  TCActionR::SerializeFields(stream);
  // The ids belong to this class's own layout: 22 is the turn speed here but the minimum hops in
  // the hurting toe resource. Changing one breaks the reading of data already stored.
  stream->SerializeEmbedded(&animation, this, 20);
  stream->SerializeEmbedded(&enchantedMultimedia, this, 21);
  stream->SerializeFloatDefault(turnSpeed, 1.0f, 22);
}

void TCEnchantedAR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TCActionR::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Member("Being Enchanted Animation", "The animation that is played when being enchanted by the succubus.",
                0x400203, &animation);
  answer.Member("Being Enchanted Multimedia", "Multimedia that is played while being enchanted by the succubus.",
                0x460753, &enchantedMultimedia);
  // One constant names the setting for both the answer and the check below; if the two texts
  // differed, the limit would no longer be applied.
  constexpr const char* kTurn = "Turn Speed (>= 0.0f) (radians / second)";
  answer.Float(kTurn, "How fast the character can rotate towards its look-at target.", &turnSpeed);
  NonNegative(answer, request, kTurn, &turnSpeed);
}

void TCEnchantedAR::CreateActionEntity(TERef& out) { MakeAction<TCEnchantedAE>(out); }

void TCEnchantedAR::ResolveLinks(TEObject* newOwner, TEResourceManager* table) {
  TCActionR::ResolveLinks(newOwner, table);
  // Without a table the base still resolves its links but the animation stays unattached.
  // ReleaseLinks is the counterpart that detaches it.
  if (table) animation.AttachAnimation(newOwner, table);
}

void TCEnchantedAR::ReleaseLinks() {
  TCActionR::ReleaseLinks();
  animation.DetachAnimation();
}

void TCEnchantedAR::GetPhaseNames(TEStrings* names) {
  if (names) names->Add("Being Enchanted", 0);
}

int32_t TCEnchantedAE::FillRequest(const TCActionRequest& request) {
  // A request of another kind is refused before anything is written, so an earlier target stays in
  // place.
  const auto* record = RequestRecord<TCEntityRequest>(request, kActionRequestEntity);
  if (!record) return -1;
  lookAt = record->entity;
  return 0;
}

int32_t TCEnchantedAE::Start(const int64_t* now) {
  const int32_t started = TCActionE::Start(now);
  if (started < 0) {
    runningFlags &= ~kActionSucceeded;
    return started;
  }
  runningFlags |= kActionSucceeded;
  TCEnchantedAR* enchanted = Own<TCEnchantedAR>(resource);
  // The class check comes first, so the animation is read only from a resource that exists. A
  // negative length stands for a link without a usable animation.
  if (!enchanted || creature::LinkLength(enchanted->animation) < 0) {
    creature::ReportMissingAnimation(character, " Enchanted action is missing animation for: ", "enchanted");
    return -1;
  }
  PlayBlendedAnimation(&enchanted->animation, 0.0f, 1.0f, false);
  SetPrimaryMultimedia(&enchanted->enchantedMultimedia, 0);
  return 0;
}

bool TCEnchantedAE::Update(const int64_t* now, const int64_t* elapsed) {
  // The result is dropped on purpose of the open end: the stop request alone decides when this
  // action is over.
  IsRunning(now, elapsed);
  UpdateTime(now, elapsed);
  TCEnchantedAR* enchanted = Own<TCEnchantedAR>(resource);
  // Looked up again on each update. When the reference is empty or holds another kind of object,
  // the action goes on without turning.
  auto* target = lookAt.As<TKZLocalEntity>();
  if (character && enchanted && target) {
    const TEVector3& at = character->GetWorldTransform().position;
    const TEVector3& there = target->GetWorldTransform().position;
    // Only the ground plane counts, height is left out: from (1, 2, 5) to (4, 9, 1) the direction
    // is (3, -4).
    creature::TurnOnTheSpot(character, there.x - at.x, there.z - at.z, *elapsed, enchanted->turnSpeed);
  }
  return !(runningFlags & kActionStopRequested);
}

// Not a plain question: asking it already marks the action as stopped without success and gives up
// the track, so call it only when a switch is really wanted.
bool TCEnchantedAE::CanBeInterruptedBy(TActionEntity*, const int64_t*) {
  runningFlags &= ~kActionSucceeded;
  runningFlags |= kActionStopRequested;
  GiveUpTrack(this);
  return true;
}

void TCEnchantedAE::Stop(const int64_t* now) {
  GiveUpTrack(this);
  // Lets go of the target, so the action no longer holds a reference to it and a later start needs
  // a new request to turn towards anyone.
  lookAt.ReleaseRef();
  TCActionE::Stop(now);
}

// ---------------------------------------------------------------------------
// Hurting toe.

void TCHurtingToeAR::SerializeFields(TEStorageStream* stream) {
  TCActionR::SerializeFields(stream);
  stream->SerializeEmbedded(&animation, this, 20);
  stream->SerializeEmbedded(&toeMultimedia, this, 21);
  stream->SerializeIntDefault(minimumHops, 1, 22);
  stream->SerializeIntDefault(maximumHops, 1, 23);
  stream->SerializeFloatDefault(turnSpeed, 3.0f, 24);
}

void TCHurtingToeAR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TCActionR::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Member("Hurting Toe Animation", "The animation.", 0x400203, &animation);
  answer.Member("Hurting Toe Multimedia", "Multimedia that is played each time the character should say 'auch'!.",
                0x460753, &toeMultimedia);
  constexpr const char* kMinimum = "Min. Animation Hops (> 0)";
  constexpr const char* kMaximum = "Max. Animation Hops (> 0)";
  constexpr const char* kTurn = "Turn Speed (>= 0.0f) (radians / second)";
  answer.Int(kMinimum, "The minimum amount of hop animations the character should perform.", &minimumHops);
  // Keeps 1 <= minimum <= maximum while the value just edited wins. With 2 and 5 stored, a new
  // minimum of 7 also lifts the maximum to 7, and a minimum of 0 becomes 1.
  if (IsSettingNamed(answer, request, kMinimum)) {
    if (minimumHops < 1) minimumHops = 1;
    if (maximumHops < minimumHops) maximumHops = minimumHops;
  }
  answer.Int(kMaximum, "The maximum amount of hop animations the character should perform.", &maximumHops);
  // The same rule from the other side: with 4 and 9 stored, a new maximum of 3 pulls the minimum
  // down to 3.
  if (IsSettingNamed(answer, request, kMaximum)) {
    if (maximumHops < 1) maximumHops = 1;
    if (minimumHops > maximumHops) minimumHops = maximumHops;
  }
  answer.Float(kTurn, "How fast the character can rotate.", &turnSpeed);
  NonNegative(answer, request, kTurn, &turnSpeed);
}

void TCHurtingToeAR::CreateActionEntity(TERef& out) { MakeAction<TCHurtingToeAE>(out); }

void TCHurtingToeAR::ResolveLinks(TEObject* newOwner, TEResourceManager* table) {
  TCActionR::ResolveLinks(newOwner, table);
  if (table) animation.AttachAnimation(newOwner, table);
}

void TCHurtingToeAR::ReleaseLinks() {
  TCActionR::ReleaseLinks();
  animation.DetachAnimation();
}

void TCHurtingToeAR::GetPhaseNames(TEStrings* names) {
  if (names) names->Add("Auch!", 0);
}

int32_t TCHurtingToeAE::FillRequest(const TCActionRequest& request) {
  const auto* record = RequestRecord<TCEndTimeRequest>(request, kActionRequestEndTime);
  if (!record) return -1;
  // An absolute time on the same clock as the now given to Start, not a length.
  deadline = record->time;
  return 0;
}

int32_t TCHurtingToeAE::Start(const int64_t* now) {
  const int32_t started = TCActionE::Start(now);
  if (started < 0) {
    runningFlags &= ~kActionSucceeded;
    return started;
  }
  // The deadline limits the start alone; hops once begun may run past it. Reaching it exactly
  // already refuses, and so does the 0 left by Stop for any time from 0 on.
  if (*now >= deadline) {
    runningFlags &= ~kActionSucceeded;
    return -1;
  }
  runningFlags |= kActionSucceeded;
  TCHurtingToeAR* toe = Own<TCHurtingToeAR>(resource);
  // A wrong or missing resource is given the length -1, so the single test below covers it and the
  // pointer can be used freely after that.
  const int64_t length = toe ? creature::LinkLength(toe->animation) : -1;
  if (length < 0) {
    creature::ReportMissingAnimation(character, " Hurting toe action is missing animation for: ", "hurting toe");
    return -1;
  }
  PlayBlendedAnimation(&toe->animation, 0.0f, 0.0f, false);
  SetPrimaryMultimedia(&toe->toeMultimedia, 0);
  hops = RandomRange(toe->minimumHops, toe->maximumHops);
  // The end is fixed here as whole animation lengths: at 10000000 with 3 hops of 800000 it is
  // 12400000. The product is formed in 64 bits because the length is 64-bit.
  endTime = *now + hops * length;
  RandomDirection2D(&hopDirection);
  nextDirectionChange = *now + kDirectionChange;
  return 0;
}

// The regular end: it sets the stop request like an interruption does, but marks success instead
// of clearing it.
void TCHurtingToeAE::Finish() {
  runningFlags |= kActionStopRequested | kActionSucceeded;
  GiveUpTrack(this);
}

bool TCHurtingToeAE::Update(const int64_t* now, const int64_t* elapsed) {
  IsRunning(now, elapsed);
  UpdateTime(now, elapsed);
  // Tested before any turning, so the update that ends the action neither picks a new direction
  // nor rotates the character.
  if (*now >= endTime) {
    Finish();
    return false;
  }
  if (*now >= nextDirectionChange) {
    RandomDirection2D(&hopDirection);
    // Counted from now and not from the missed time, so a long step causes one change instead of
    // several: due at 1000000 but reached at 1700000, the next one comes at 2200000.
    nextDirectionChange = *now + kDirectionChange;
  }
  TCHurtingToeAR* toe = Own<TCHurtingToeAR>(resource);
  // The y of this flat vector is passed where the enchanted action passes its z difference, so it
  // means world z, not height.
  if (character && toe) creature::TurnOnTheSpot(character, hopDirection.x, hopDirection.y, *elapsed, toe->turnSpeed);
  return !(runningFlags & kActionStopRequested);
}

bool TCHurtingToeAE::CanBeInterruptedBy(TActionEntity*, const int64_t*) {
  runningFlags &= ~kActionSucceeded;
  runningFlags |= kActionStopRequested;
  GiveUpTrack(this);
  return true;
}

void TCHurtingToeAE::Stop(const int64_t* now) {
  GiveUpTrack(this);
  // Clearing the deadline means the next start needs a fresh FillRequest; the other values return
  // to their initial state.
  deadline = 0;
  hops = 1;
  endTime = nextDirectionChange = 0;
  hopDirection = {0.0f, 0.0f};
  TCActionE::Stop(now);
}

// ---------------------------------------------------------------------------
// Stealth.

void TCStealthAR::SerializeFields(TEStorageStream* stream) {
  TCActionR::SerializeFields(stream);
  stream->SerializeEmbedded(&leadInAnimation, this, 20);
  stream->SerializeEmbedded(&stealthAnimation, this, 21);
  stream->SerializeEmbedded(&leadInMultimedia, this, 22);
  stream->SerializeEmbedded(&stealthMultimedia, this, 23);
  stream->SerializeFloatDefault(fadeOutDuration, 1.5f, 24);
  stream->SerializeFloatDefault(combatReadyDelay, 1.0f, 25);
}

void TCStealthAR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TCActionR::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Member("Going Into Stealth Animation", "This animation is played once as a lead-in.", 0x400203,
                &leadInAnimation);
  answer.Member("Being Stealthed Animation", "The animation that is played while being stealthed.", 0x400203,
                &stealthAnimation);
  answer.Member("Going Into Stealth Multimedia", "Multimedia that is while playing the going into stealth animation.",
                0x460753, &leadInMultimedia);
  answer.Member("Being Stealthed Multimedia", "Multimedia that is played while being stealthed.", 0x460753,
                &stealthMultimedia);
  constexpr const char* kFade = "Fade-out Duration (>= 0.0) (s)";
  constexpr const char* kReady = "Combat-Ready Delay (>= 0.0) (s)";
  answer.Float(kFade, "How long it takes to fade-out.", &fadeOutDuration);
  NonNegative(answer, request, kFade, &fadeOutDuration);
  answer.Float(kReady,
               "How long it takes before the character is ready to do some combat (measured in absolute time from the "
               "start of the action).",
               &combatReadyDelay);
  NonNegative(answer, request, kReady, &combatReadyDelay);
}

void TCStealthAR::CreateActionEntity(TERef& out) { MakeAction<TCStealthAE>(out); }

void TCStealthAR::ResolveLinks(TEObject* newOwner, TEResourceManager* table) {
  TCActionR::ResolveLinks(newOwner, table);
  if (!table) return;
  leadInAnimation.AttachAnimation(newOwner, table);
  stealthAnimation.AttachAnimation(newOwner, table);
}

void TCStealthAR::ReleaseLinks() {
  TCActionR::ReleaseLinks();
  leadInAnimation.DetachAnimation();
  stealthAnimation.DetachAnimation();
}

void TCStealthAR::GetPhaseNames(TEStrings* names) {
  if (!names) return;
  // The numbers given here are 0 and 1, while the running action's phase field uses 1 and 2 for
  // the same two steps.
  names->Add("Going Into Stealth", 0);
  names->Add("Being Stealthed", 1);
}

void TCStealthAE::StealthOpacities(TCharacterE* character, float out[3]) {
  // Full opacity is written first, so each early return below leaves a valid result in all three
  // places.
  out[0] = out[1] = out[2] = 1.0f;
  TCharacterR* kind = character ? character->GetCharacterResource() : nullptr;
  auto* appearance = character ? character->appearance.As<TCAppearance>() : nullptr;
  TELibrary* library = kind ? kind->GetLibrary() : nullptr;
  // A dynamic_cast of null gives null, so a break anywhere in the chain from character to library
  // ends at the single check of the pack.
  auto* manager = dynamic_cast<TResourceManager*>(library ? library->GetManager() : nullptr);
  TSystemResourcePack* pack = manager ? manager->GetSystemPack() : nullptr;
  if (!pack || !appearance) return;
  // Looked up with a check: a level outside 1-10 keeps full opacity.
  const TMinionStealthRS* level = pack->GetMinionSettings().GetStealthGroup(appearance->minionLevel);
  if (!level) return;
  out[0] = level->friendlyAlpha;
  out[1] = level->neutralAlpha;
  out[2] = level->hostileAlpha;
}

int32_t TCStealthAE::Start(const int64_t* now) {
  const int32_t started = TCActionE::Start(now);
  if (started < 0) {
    runningFlags &= ~kActionSucceeded;
    return started;
  }
  runningFlags |= kActionSucceeded;
  // Stays 0 until everything below has succeeded, because Stop fades the action track only in
  // phases 1 and 2.
  phase = 0;
  TCStealthAR* stealth = Own<TCStealthAR>(resource);
  if (!stealth || !character) return -1;
  PlayAnimationWithMotion(&stealth->leadInAnimation, 0.0f, 0.0f, false);
  SetPrimaryMultimedia(&stealth->leadInMultimedia, 0);
  const int64_t length = creature::LinkLength(stealth->leadInAnimation);
  // A missing lead-in is no failure here: its length counts as 0, and the next update moves
  // straight on to the stealthed animation.
  leadInEnd = AddMicrosecondsSaturated(*now, length < 0 ? 0 : length);
  duration = -1;  // held until asked to give way
  float alphas[3];
  StealthOpacities(character, alphas);
  character->FadeImageOpacity(stealth->fadeOutDuration, alphas[0], alphas[1], alphas[2]);
  const int64_t delay = MicrosecondsFromSeconds(stealth->combatReadyDelay);
  // 0 means ready, so a delay of 0 makes the character ready at once. At 4000000 a delay of 1.0 s
  // gives 5000000; the addition saturates so that a huge delay can't wrap around.
  combatReadyTime = delay > 0 ? AddMicrosecondsSaturated(*now, delay) : 0;
  // The character's count is shared, so this action remembers its own share: it raises the count
  // at most once and Stop takes back just that.
  if (!raisedCount) {
    ++character->stealthCount;
    raisedCount = 1;
  }
  phase = 1;
  return 0;
}

bool TCStealthAE::Update(const int64_t* now, const int64_t* elapsed) {
  IsRunning(now, elapsed);
  UpdateTime(now, elapsed);
  if (runningFlags & (kActionStopRequested | kActionFinished)) return false;
  // Reset to 0 rather than left in the past, because IsReadyForCombat compares with 0 and knows no
  // current time.
  if (combatReadyTime != 0 && *now >= combatReadyTime) combatReadyTime = 0;
  TCStealthAR* stealth = Own<TCStealthAR>(resource);
  // Runs once, as phase 2 closes the condition. The lead-in's multimedia is dropped before the
  // stealthed animation and its own multimedia take over.
  if (phase == 1 && *now >= leadInEnd && stealth) {
    ResumeActionTrack(kResumeFade, 0);
    SetPrimaryMultimedia(nullptr, 0);
    PlayBlendedAnimationAnyPhase(&stealth->stealthAnimation);
    SetPrimaryMultimedia(&stealth->stealthMultimedia, 0);
    phase = 2;
  }
  return true;
}

// Refuses the switch but leaves the stop request behind, so the next Update returns false. The
// track is kept until then, since the action is still running.
bool TCStealthAE::CanBeInterruptedBy(TActionEntity*, const int64_t*) {
  runningFlags &= ~kActionSucceeded;
  runningFlags |= kActionStopRequested;
  return false;
}

void TCStealthAE::Stop(const int64_t* now) {
  // Has to come before the phase is reset below, which would hide that a track is in use.
  if (phase == 1 || phase == 2) creature::StopActionTrack(this, kEnchantmentActionsTrackFade);
  SetPrimaryMultimedia(nullptr, 0);
  if (character) {
    character->FadeImageOpacity(kFadeBackSeconds, 1.0f, 1.0f, 1.0f);
    // Lowered only if this action raised it; otherwise the count would drop below the number of
    // actions in stealth.
    if (raisedCount) --character->stealthCount;
  }
  raisedCount = 0;
  phase = 0;
  leadInEnd = combatReadyTime = 0;
  TCActionE::Stop(now);
}
