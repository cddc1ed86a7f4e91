/*
 * Runs one state of an attack move per running action. FillRequest passes the request to Init,
 * which picks the state's attributes and reports their length; Start plays the animation, fires
 * the start media and sets the end time; Update ends the action once that time is reached, and
 * Stop fades the track and fires the end media. The attributes live in the resource, while the
 * running action keeps just a state number and times. Lengths come from the animation links, so
 * the resource's links have to be resolved first. The attack media and fades are not used by the
 * running action; callers reach them through GetState.
 */
#include "game/Actions/Creatures/AttackMoveActions.h"

#include "base/Object/EProperty.h"
#include "base/Storage/EStorageStream.h"
#include "base/Text/EStrings.h"
#include "game/Actions/Core/ActionHelpers.h"
#include "game/Actions/Core/CreatureActionSupport.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Movement/CharacterStarters.h"

namespace {

// In microseconds, so the track fades out over 0.2 seconds.
constexpr int64_t kTrackFade = 200000;

// 150 becomes 100 and -5 becomes 0. A NaN fails the first comparison and also becomes 0, so it
// never reaches the fade ordering below.
float ClampPercent(float value) { return value >= 0.0f ? (value > 100.0f ? 100.0f : value) : 0.0f; }

// A checked cast: null for no resource or one of another class, which the callers treat as having
// no attributes.
TCAttackMoveAR* AttackMoveOf(TActionResource* resource) {
  return resource && resource->IsKindOf(TCAttackMoveAR::kClassId) ? static_cast<TCAttackMoveAR*>(resource)
                                                                   : nullptr;
}

// Starts the list on the character, fires its start items and stops it.
void FireOnce(TCharacterE* character, TMultimediaR* list) {
  // Start, fire and stop all happen within this call, so the running action has no started list to
  // remember. Without a character or list nothing happens.
  if (!character || !list) return;
  character->multimedia.StartMultimedia(list, character, 0);
  character->multimedia.Fire(list);
  character->multimedia.StopMultimedia(list, 0);
}

}  // namespace

// ---------------------------------------------------------------------------
// State attributes.

void TCAMAStateAttributes::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  // These ids belong to the stored format and must not be renumbered. They are local to this
  // object, so they do not clash with the 20 to 22 under which the resource stores its states.
  stream->SerializeEmbedded(&animation, this, 20);
  stream->SerializeEmbedded(&startMultimedia, this, 21);
  stream->SerializeEmbedded(&endMultimedia, this, 22);
  stream->SerializeEmbedded(&attackMultimedia, this, 23);
  // The defaults given here repeat the initial values in the header. Change both together, or a
  // fade left out of the archive would no longer stand for the value a new object has.
  stream->SerializeFloatDefault(fadeStart, 0.0f, 24);
  stream->SerializeFloatDefault(fadeEnd, 100.0f, 25);
  stream->SerializeFloatDefault(fadeAlpha, 100.0f, 26);
}

void TCAMAStateAttributes::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TEPropertyAnswer answer(request, value);
  // Only the flight state clears noAnimation, so take-off and landing do not offer this property.
  if (!noAnimation)
    answer.Member("Animation",
                  "The animation (if no animation is specified but the attack type is not disabled in the "
                  "corresponding behavior then it will be exectuted immediately).",
                  0x400203, &animation);
  answer.Member("Start of State Media", "This multimedia effect will be played at the very start of the state.",
                0x460753, &startMultimedia);
  answer.Member("End of State Media", "This multimedia effect will be played at the very end of the state.", 0x460753,
                &endMultimedia);
  answer.Member("Attack Media", "This multimedia effect will be played each time an attack is executed.", 0x460753,
                &attackMultimedia);
  constexpr const char* kStart = "Fade Start Time (%)";
  constexpr const char* kEnd = "Fade End Time (%)";
  constexpr const char* kAlpha = "Fade Alpha (%)";
  answer.Float(kStart,
               "The start of the transparency fade (expressed as a percentage of the duration of the state.",
               &fadeStart);
  // The new value is already in the member here. It is clamped first, then the end is pushed along
  // if needed: with a fade of 30 to 60, setting the start to 80 gives 80 to 80. Other requests
  // leave both values alone.
  if (IsSettingNamed(answer, request, kStart)) {
    fadeStart = ClampPercent(fadeStart);
    if (fadeEnd < fadeStart) fadeEnd = fadeStart;
  }
  answer.Float(kEnd, "The end of the transparency fade (expressed as a percentage of the duration of the state.",
               &fadeEnd);
  // The mirror case, where the value just edited wins again: with a fade of 30 to 60, setting the
  // end to 20 pulls the start down to 20.
  if (IsSettingNamed(answer, request, kEnd)) {
    fadeEnd = ClampPercent(fadeEnd);
    if (fadeStart > fadeEnd) fadeStart = fadeEnd;
  }
  answer.Float(kAlpha, "Target transparency level at the end of the fade (100.0 = fully solid).", &fadeAlpha);
  if (IsSettingNamed(answer, request, kAlpha)) fadeAlpha = ClampPercent(fadeAlpha);
}

void TCAMAStateAttributes::ResolveLinks(TEObject* owner, TEResourceManager* table) {
  // The link is emptied even if the archive held an animation, so a state not allowed one cannot
  // take a length from stored data.
  if (noAnimation) {
    animation.DetachAnimation();
    animation.ResetAnimationLink();
    return;
  }
  if (table) animation.AttachAnimation(owner, table);
}

void TCAMAStateAttributes::ReleaseLinks() { animation.DetachAnimation(); }

// ---------------------------------------------------------------------------
// Resource.

void TCAttackMoveAR::SerializeFields(TEStorageStream* stream) {
  TCActionR::SerializeFields(stream);
  // The index fixes the id: take-off is 20, flight 21 and land 22. Reordering the array would
  // change what stored resources mean.
  for (int32_t i = 0; i < 3; ++i) stream->SerializeEmbedded(&states[i], this, 20 + i);
}

void TCAttackMoveAR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TCActionR::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Member("State: Take Off", "Attributes for the attack behavior take-off state.", 0x400203, &states[0]);
  answer.Member("State: Flight", "Attributes for the attack behavior flight state.", 0x400203, &states[1]);
  answer.Member("State: Land", "Attributes for the attack behavior land state.", 0x400203, &states[2]);
}

void TCAttackMoveAR::CreateActionEntity(TERef& out) { MakeAction<TCAttackMoveAE>(out); }

void TCAttackMoveAR::ResolveLinks(TEObject* newOwner, TEResourceManager* table) {
  TCActionR::ResolveLinks(newOwner, table);
  // The states are given the same owner as the action itself, not this resource.
  for (TCAMAStateAttributes& s : states) s.ResolveLinks(newOwner, table);
}

void TCAttackMoveAR::ReleaseLinks() {
  TCActionR::ReleaseLinks();
  for (TCAMAStateAttributes& s : states) s.ReleaseLinks();
}

void TCAttackMoveAR::GetPhaseNames(TEStrings* names) {
  if (!names) return;
  const char* const phases[] = {"Take-off: Start", "Take-off: End", "Take-off: Attack",
                                "Flight: Start",   "Flight: End",   "Flight: Attack",
                                "Land: Start",     "Land: End",     "Land: Attack"};
  // The number of a phase is its position, 3 * (state - 1) plus 0 for start, 1 for end or 2 for
  // attack. "Flight: Attack" is 3 * 1 + 2 = 5. These are not the state numbers 1 to 3 that
  // GetState takes.
  for (int32_t i = 0; i < 9; ++i) names->Add(phases[i], i);
}

TCAMAStateAttributes* TCAttackMoveAR::GetState(int32_t state) {
  // States count from 1 and the array from 0, so kFlight (2) is states[1]. State 0, the value of
  // an idle action, gives null, and Stop relies on that.
  return state >= kTakeOff && state <= kLand ? &states[state - 1] : nullptr;
}

// ---------------------------------------------------------------------------
// Running action.

int32_t TCAttackMoveAE::FillRequest(const TCActionRequest& request) {
  const auto* record = RequestRecord<TCAttackMoveRequest>(request, kActionRequestAttackMove);
  // A request that yields no attack-move record is refused before any member changes.
  if (!record) return -1;
  return Init(*record, record->reply);
}

int32_t TCAttackMoveAE::Init(const TCAttackMoveRequest& request, TCAttackMoveReply* reply) {
  // Cleared before any check, so a refused request leaves no old resource or length in the reply.
  if (reply) *reply = TCAttackMoveReply{};
  TCAttackMoveAR* move = AttackMoveOf(resource);
  TCAMAStateAttributes* attributes = move ? move->GetState(request.state) : nullptr;
  if (!attributes) return -1;
  state = request.state;
  const int64_t length = creature::LinkLength(attributes->animation);
  // A negative length counts as 0, so a state without an animation is accepted and simply takes no
  // time.
  stateLength = length < 0 ? 0 : length;
  if (reply) {
    reply->resource = move;
    reply->length = stateLength;
  }
  return 0;
}

int32_t TCAttackMoveAE::Start(const int64_t* now) {
  TCActionE::Start(now);
  TCAttackMoveAR* move = AttackMoveOf(resource);
  TCAMAStateAttributes* attributes = move ? move->GetState(state) : nullptr;
  if (!attributes) return -1;
  // The length is read again rather than taken from Init, so the end time fits the animation as it
  // is linked at the start.
  const int64_t length = creature::LinkLength(attributes->animation);
  stateLength = length < 0 ? 0 : length;
  PlayAnimationWithMotion(&attributes->animation, 0.0f, 0.0f, false);
  FireOnce(character, &attributes->startMultimedia);
  // A start at 5000000 with an animation of 1000000 ends at 6000000.
  endTime = *now + stateLength;
  return 0;
}

bool TCAttackMoveAE::Update(const int64_t* now, const int64_t* elapsed) {
  IsRunning(now, elapsed);
  UpdateTime(now, elapsed);
  // The end time alone decides; the result of IsRunning is not used. An update exactly at the end
  // time already finishes the state.
  if (*now < endTime) return true;
  // The state is over: a state without an animation ends at its first
  // update.
  runningFlags |= kActionStopRequested | kActionSucceeded;
  return false;
}

void TCAttackMoveAE::Stop(const int64_t* now) {
  creature::StopActionTrack(this, kTrackFade);
  TCAttackMoveAR* move = AttackMoveOf(resource);
  // The end media fires whether the state ran out or was cut short. It has to come before the
  // reset below, because state 0 has no attributes; for the same reason a second Stop fires
  // nothing.
  if (TCAMAStateAttributes* attributes = move ? move->GetState(state) : nullptr)
    FireOnce(character, &attributes->endMultimedia);
  TCActionE::Stop(now);
  state = 0;
  stateLength = endTime = 0;
}
