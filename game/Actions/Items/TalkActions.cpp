/*
 * Two timed actions, each split into a resource that stores and exposes its settings and an
 * entity, made by that resource, which runs them on a character. A talk needs FillRequest before
 * Start, because Start reads the speech service, the line and the speaker from the copied request.
 * Its Update then polls the service and may count down a tail, and Stop records the line. A
 * possess keeps its progress in phase, which also selects the media and animation its helpers
 * return, and moves on by elapsed time or by the stop flag in runningFlags.
 */
#include "game/Actions/Items/TalkActions.h"

#include "base/Object/EProperty.h"
#include "base/Storage/EStorageStream.h"
#include "base/Text/EStrings.h"
#include "game/Actions/Core/ActionHelpers.h"
#include "game/Actions/Core/CreatureActionSupport.h"
#include "game/Characters/Core/Character.h"
#include "kz/World/KZAnnouncement.h"
#include "render/Models/REMixer.h"

namespace {

// Speech priorities, which do not rise in the order one might expect: a forced line gets 5, a
// forced line with urgentType gets 3, and an unforced line gets 1 whatever urgentType holds.
constexpr int32_t kForcedType = 5;
constexpr int32_t kUrgentForcedType = 3;
constexpr int32_t kPlainType = 1;

// The remaining time of the animation on the action track; 0 without one.
int64_t TrackRemaining(const TCActionE* action) {
  // Nothing clamps the difference: a track past its end gives a negative time, which ends the tail
  // at the next update.
  const TRETrackAM* track = action->GetPlayingActionTrack();
  if (!track) return 0;
  return track->GetDuration() - track->GetLocalTime();
}

}  // namespace

// ---------------------------------------------------------------------------
// Talk.

void TCTalkAR::SerializeFields(TEStorageStream* stream) {
  TCCustomAR::SerializeFields(stream);
  stream->SerializeIntDefault(moodStyle, 0, 50);
}

void TCTalkAR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TCCustomAR::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Enum("Mood Style", "", kPropertyTypeMoodStyle, &moodStyle);
}

void TCTalkAR::CreateActionEntity(TERef& out) { MakeAction<TCTalkAE>(out); }

bool TCTalkAR::MatchesQuery(const TCActionQuery& query) const {
  if (!TCCustomAR::MatchesQuery(query)) return false;
  return query.classId != kClassId || query.mode == moodStyle;
}

int32_t TCTalkAE::FillRequest(const TCActionRequest& filled) {
  // Kind and exact size are checked before the cast, so a record of another layout is refused
  // while the earlier request and state stay as they were.
  if (filled.kind != kActionRequestTalk || !filled.data || filled.size != sizeof(TCTalkRequest)) return -1;
  request = *static_cast<const TCTalkRequest*>(filled.data);
  state = kIdle;
  return 0;
}

int32_t TCTalkAE::Start(const int64_t* now) {
  TSpeechService* speech = request.speech;
  auto* line = request.line.As<TKZAnnouncementE>();
  if (!speech || !line || !character) return -1;
  const bool free = speech->GetCurrentSpeech() < 0 || speech->HasEndFlag();
  if (!free && !request.forced) return -1;
  // The base start comes after the checks above, so a talk refused because the service is busy has
  // not touched the base's running state.
  if (const int32_t started = TCActionE::Start(now); started < 0) return started;

  TSpeechRequest spoken;
  InitSpeechRequest(&spoken);
  // Without a speaker entity the position stays as InitSpeechRequest left it.
  if (auto* at = request.speaker.As<TKZLocalEntity>()) spoken.line.position = at->GetWorldTransform().position;
  spoken.line.volume = line->volumeModifier;
  spoken.line.interruptible = line->canBeInterrupted;
  spoken.line.playIn3D = line->playIn3D;
  spoken.line.ducking = line->ducking;
  StoreShortName(&spoken, line->text.GetKey().GetCharacters());

  // The line's own animation wins, and the action's animation is only the fallback. Both are tried
  // before the speech is submitted, so a failing animation ends the start without a word being
  // spoken.
  if (AnimationOfLink(line->animation)) {
    if (PlayAnimation(&line->animation, 0.0f, 0.0f) < 0) return -1;
  } else if (auto* own = resource && resource->IsKindOf(TCCustomAR::kClassId) ? static_cast<TCCustomAR*>(resource)
                                                                                : nullptr;
             own && own->GetAnimation()) {
    if (PlayAnimation(&own->animation, 0.0f, 0.0f) < 0) return -1;
  }

  // The face is optional: without one the talk goes on unchanged. Faces already playing fade out
  // over 0.3 seconds while the new one starts, and its fade times are converted from seconds to
  // microseconds.
  if (TSpeechFace face; speech->FindLineFace(line, &face) && face.link) {
    TFaceFXMixer& faces = character->mixer.faceMixer;
    faces.StartFadeOut(kFaceFade);
    faces.Play(face.link, MicrosecondsFromSeconds(face.fadeIn), MicrosecondsFromSeconds(face.fadeOut), 0);
  }

  spoken.announcement = line;
  spoken.character = character;
  spoken.priority = request.forced ? (request.urgentType ? kUrgentForcedType : kForcedType) : kPlainType;
  spoken.valid = true;
  const int32_t handle = speech->SubmitRequest(spoken);
  speechHandle = handle < 0 ? -1 : handle;
  // The character keeps a copy of the handle, so Stop can tell whether its current speech is still
  // the one begun here.
  if (speechHandle >= 0) character->speechHandle = speechHandle;
  state = kSpeaking;
  return handle < 0 ? -1 : 0;
}

bool TCTalkAE::Update(const int64_t* now, const int64_t* elapsed) {
  IsRunning(now, elapsed);
  UpdateTime(now, elapsed);
  if (runningFlags & kActionStopRequested) return false;
  switch (state) {
    case kSpeaking: {
      const TSpeechService* speech = request.speech;
      // The wait looks at the service's current speech as a whole and does not compare it with
      // speechHandle.
      if (speech && speech->GetCurrentSpeech() >= 0 && !speech->HasEndFlag()) return true;
      const auto* line = request.line.As<TKZAnnouncementE>();
      // Only a line that lets its animation play out gets a tail, measured once here. With 500,000
      // microseconds left and updates of 40,000, twelve updates leave 20,000 and the thirteenth
      // reaches -20,000 and ends the talk.
      if (line && !line->stopAnimationOnEnd) {
        tailTime = TrackRemaining(this);
        state = kTail;
        return true;
      }
      state = kIdle;
      return false;
    }
    case kTail:
      tailTime -= *elapsed;
      if (tailTime >= 0) return true;
      state = kIdle;
      return false;
    default:
      return false;
  }
}

bool TCTalkAE::CanBeInterruptedBy(TActionEntity*, const int64_t*) {
  runningFlags |= kActionStopRequested;
  return false;
}

void TCTalkAE::Stop(const int64_t* now) {
  TCCustomAE::Stop(now);
  auto* line = request.line.As<TKZAnnouncementE>();
  // Runs however the talk ended, so a line cut short by a stop request is recorded as played too.
  if (line) {
    MarkAnnouncementPlayed(line);
    if (character) character->spokenLines.push_back(line->id);
    if (line->stopAnimationOnEnd) creature::StopActionTrack(this, kTrackFade);
  }
  // Speech is cut only on request through stopSpeech, and only while the character still holds
  // this talk's handle; otherwise a later speech of the same character would be silenced. Without
  // the flag the voice may outlast the action.
  if (stopSpeech && character && speechHandle >= 0 && speechHandle == character->speechHandle) {
    if (request.speech) request.speech->StopSpeech(speechHandle);
    character->speechHandle = -1;
    stopSpeech = 0;
    speechHandle = -1;
  }
  runningFlags |= kActionSucceeded;
}

// ---------------------------------------------------------------------------
// Possess.

void TCPossessAR::SerializeFields(TEStorageStream* stream) {
  TCCustomAR::SerializeFields(stream);
  stream->SerializeEmbedded(&middleAnimation, this, 30);
  stream->SerializeEmbedded(&endAnimation, this, 31);
  stream->SerializeEmbedded(&startMedia, this, 32);
  stream->SerializeEmbedded(&middleMedia, this, 33);
  stream->SerializeEmbedded(&endMedia, this, 34);
}

void TCPossessAR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TCCustomAR::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Member("Animation (Middle)", "", 0x400203, &middleAnimation);
  answer.Member("Animation (End - Optional)", "", 0x400203, &endAnimation);
  answer.Member("Media (Start)", "", 0x460753, &startMedia);
  answer.Member("Media (Middle)", "", 0x460753, &middleMedia);
  answer.Member("Media (End)", "", 0x460753, &endMedia);
}

void TCPossessAR::CreateActionEntity(TERef& out) { MakeAction<TCPossessAE>(out); }

void TCPossessAR::ResolveLinks(TEObject* newOwner, TEResourceManager* table) {
  TCCustomAR::ResolveLinks(newOwner, table);
  if (!table) return;
  // Each link attached here has its counterpart in ReleaseLinks, so a new link has to be added to
  // both.
  middleAnimation.AttachAnimation(newOwner, table);
  endAnimation.AttachAnimation(newOwner, table);
}

void TCPossessAR::ReleaseLinks() {
  TCCustomAR::ReleaseLinks();
  middleAnimation.DetachAnimation();
  endAnimation.DetachAnimation();
}

void TCPossessAR::GetPhaseNames(TEStrings* names) {
  if (!names) return;
  names->Add("Start", 0);
  names->Add("Middle", 0);
  names->Add("End", 0);
}

void TCPossessAR::PreviewPhase(TEObject* preview, int32_t phase) {
  // The order must match the phase numbers and the names in GetPhaseNames, since phase is used
  // directly as the index.
  TKZAnimationLink* links[3] = {&animation, &middleAnimation, &endAnimation};
  if (phase < 0 || phase > 2) return;
  PreviewAnimationLink(links[phase], preview);
}

// Null when the resource is missing or of another class, so the callers test the result before
// they use it.
TCPossessAR* TCPossessAE::Own() const {
  return resource && resource->IsKindOf(TCPossessAR::kClassId) ? static_cast<TCPossessAR*>(resource) : nullptr;
}

TMultimediaR* TCPossessAE::PhaseMedia() const {
  TCPossessAR* own = Own();
  if (!own) return nullptr;
  return phase == 0 ? &own->startMedia : phase == 1 ? &own->middleMedia : &own->endMedia;
}

TKZAnimationLink* TCPossessAE::PhaseAnimation() const {
  TCPossessAR* own = Own();
  if (!own) return nullptr;
  return phase == 0 ? &own->animation : phase == 1 ? &own->middleAnimation : &own->endAnimation;
}

int32_t TCPossessAE::Start(const int64_t* now) {
  if (const int32_t started = TCActionE::Start(now); started < 0) return started;
  phase = 0;
  TCPossessAR* own = Own();
  if (!own || !character) return 0;
  character->multimedia.StartMultimedia(&own->startMedia, character, 0);
  // The start animation sets the duration; without one it stays
  // open-ended and the shortening below lets the middle begin at once.
  if (AnimationOfLink(own->animation)) PlayAnimation(&own->animation, 0.0f, 0.0f);
  // From here on duration is the moment at which Update leaves the start phase, not the full
  // length of the start animation.
  duration = LessFade(duration, own->animation.GetFadeOut(), kMiddleLead);
  return 0;
}

bool TCPossessAE::Update(const int64_t* now, const int64_t* elapsed) {
  IsRunning(now, elapsed);
  UpdateTime(now, elapsed);
  TCPossessAR* own = Own();
  const bool stopping = (runningFlags & kActionStopRequested) != 0;
  const int64_t limit = stopping ? GetDuration() : duration;
  // With a stop already requested, this step and the change to the end phase below can both happen
  // in one update. If the limit is not yet reached, the start phase goes straight to the end
  // phase.
  if (phase == 0 && *now - startTime >= limit) {
    if (own && character) character->multimedia.StopMultimedia(&own->startMedia, 0);
    phase = 1;
    if (own) {
      PlayBlendedAnimation(&own->middleAnimation, 0.0f, 1.0f, false);
      if (character) character->multimedia.StartMultimedia(&own->middleMedia, character, 0);
    }
  }
  // The middle phase has no time limit of its own; only a stop request leads out of it.
  if (!stopping) return true;
  if (phase == 2) return *now - startTime < GetDuration();
  // The media must be fetched before phase changes, because PhaseMedia chooses by phase.
  if (TMultimediaR* media = PhaseMedia(); media && character) character->multimedia.StopMultimedia(media, 0);
  phase = 2;
  // Without an end animation the possess ends at its next update.
  duration = 0;
  if (own) {
    PlayAnimation(&own->endAnimation, 0.0f, 0.0f);
    if (character) character->multimedia.StartMultimedia(&own->endMedia, character, 0);
  }
  // The end phase is timed from here: if GetDuration() gives 1,500,000, the test for phase 2 above
  // ends the possess 1.5 seconds after this update.
  startTime = *now;
  return true;
}

void TCPossessAE::UpdateTime(const int64_t* now, const int64_t* elapsed) {
  TCActionE::UpdateTime(now, elapsed);
  TMultimediaR* media = PhaseMedia();
  TKZAnimationLink* link = PhaseAnimation();
  const TRETrackAM* track = GetPlayingActionTrack();
  if (!media || !link || !character || !track || track->GetDuration() <= 0) return;
  // The media follow the animation track instead of the clock, so their triggers stay in step with
  // it. A track at 500,000 of 2,000,000 gives 0.25, and with a link length of 1,600,000 the media
  // are set to 400,000. The length tests also keep the division from a zero duration.
  const int64_t length = creature::LinkLength(*link);
  if (length <= 0) return;
  const double fraction = static_cast<double>(track->GetLocalTime()) / static_cast<double>(track->GetDuration());
  character->multimedia.DriveByTime(media);
  character->multimedia.UpdateAnimationTriggers(media, static_cast<int64_t>(fraction * length), length, 0);
}

void TCPossessAE::Stop(const int64_t* now) {
  TCCustomAE::Stop(now);
  if (TCPossessAR* own = Own(); own && character) {
    // All three are stopped because the action can be ended in any phase.
    character->multimedia.StopMultimedia(&own->startMedia, 0);
    character->multimedia.StopMultimedia(&own->middleMedia, 0);
    character->multimedia.StopMultimedia(&own->endMedia, 0);
  }
}
