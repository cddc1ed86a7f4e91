/*
 * Stores and matches animation resources, and runs the actions that play them. A request may hand
 * the action its link, duration and start values before Start; without a link, Start falls back on
 * the resource's animation. Ending goes through the action track: an interruption fades it and
 * leaves a stop request in the running flags, which Stop reads later.
 */
#include "game/Actions/Strikes/AnimationActions.h"

#include <cstring>

#include "base/Object/EProperty.h"
#include "base/Storage/EStorageStream.h"
#include "game/Actions/Core/ActionHelpers.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Movement/CharacterStarters.h"
#include "render/Models/REMixer.h"

TCAnimationActionR::TCAnimationActionR() {
  usageType = 1;
  frequency = 1;
}

void TCAnimationActionR::SerializeFields(TEStorageStream* stream) {
  TCCustomAR::SerializeFields(stream);
  // A stream without this field loads 0, not the constructor's 1; a type of 0 shares no bit with
  // any mask and so matches only a query of -1.
  stream->SerializeUIntDefault(usageType, 0, 30);
  stream->SerializeIntDefault(frequency, 0, 31);
  stream->SerializeUIntDefault(weaponMask, 0, 32);
  stream->SerializeBoolDefault(useAsMainLoop, false, 38);
}

void TCAnimationActionR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TCCustomAR::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Enum("Type", "", 0x464300, reinterpret_cast<int32_t*>(&usageType));
  answer.Enum("Frequency", "", 0x464301, &frequency);
  answer.Enum("Weapons", "", 0x466002, reinterpret_cast<int32_t*>(&weaponMask));
  answer.Bool("Use As Main Loop", "FORMATION CHARACTERS ONLY! Is this the main loop idle or a one off idle?S",
              &useAsMainLoop);
}

bool TCAnimationActionR::MatchesQuery(const TCActionQuery& query) const {
  if (!TCActionR::MatchesQuery(query)) return false;
  if (weaponMask != 0 && !WeaponMaskFits(weaponMask, query.weaponKind)) return false;
  // A type of 4 fits conditions 6 (6 & 4 = 4) but not 3 (3 & 4 = 0).
  return query.conditions == 0xffffffffu || (query.conditions & usageType) != 0;
}

void TCAnimationAE::FadeActionTrack() {
  if (TRETrackAM* track = GetPlayingActionTrack()) character->GetMixer()->animationMixer.StopTrack(track, kStopFade);
}

int32_t TCAnimationAE::Start(const int64_t* now) {
  const int32_t result = TCActionE::Start(now);
  if (result < 0) return result;
  // A link from FillRequest wins. The fallback points into the resource and holds no reference of
  // its own.
  if (!link && resource && resource->IsKindOf(TCCustomAR::kClassId))
    link = &static_cast<TCCustomAR*>(resource)->animation;
  if (!link) return -1;
  if (explicitDuration != 0) {
    if (PlayBlendedAnimation(link, startA, startB, false) < 0) return -1;
    duration = explicitDuration;
    // The open-ended -1 must skip the trimming, or it would turn into some other length.
    if (duration != -1 && trim) duration = LessFade(duration, link->GetFadeOut());
    return 0;
  }
  return PlayAnimation(link, startA, startB) < 0 ? -1 : 0;
}

int32_t TCAnimationAE::FillRequest(const TCActionRequest& request) {
  const auto* record = RequestRecord<TCAnimationStart>(request, kActionRequestAnimation);
  if (!record) return TCCustomAE::FillRequest(request);
  if (record->element) link = record->element;
  explicitDuration = record->duration;
  trim = record->flag != 0;
  // The words carry float bits, so they are copied rather than converted: 0x3f800000 becomes 1.0f.
  std::memcpy(&startA, &record->words[0], sizeof startA);
  std::memcpy(&startB, &record->words[1], sizeof startB);
  return 0;
}

bool TCAnimationAE::CanBeInterruptedBy(TActionEntity*, const int64_t*) {
  FadeActionTrack();
  runningFlags |= kActionStopRequested;
  return true;
}

void TCAnimationAE::Stop(const int64_t* now) {
  FadeActionTrack();
  runningFlags |= kActionSucceeded;
  TCActionE::Stop(now);
  // The track is looked up again after the base stop, so one still playing under a stop request is
  // faded too.
  if (runningFlags & kActionStopRequested) FadeActionTrack();
}

int32_t TCSpawnAnimationAE::Start(const int64_t* now) {
  const int32_t result = TCAnimationAE::Start(now);
  if (result != 0 || !character) return result;
  // The weight is set at time 0, after the base has started the track, so the character does not
  // blend in from another pose.
  if (TRETrackAM* track = character->GetMixer()->GetTrack(kActionTrack)) track->SetWeightAtTime(0, 1.0f);
  return result;
}
