/*
 * Loads and exposes the settings of the animation behaviours and plays them on a character. Start
 * draws a play time, hands it to the character with the action selection and raises the started
 * event, which Stop later answers once. In between, Update counts the time down and HandleEvent
 * watches for the action's end; both report the end through phase, while a stop request sets the
 * finished flag. The trigger variant shares the start but replaces the countdown with a watch on
 * the animation track that runs its scripts.
 */
#include "game/Behaviors/Core/AnimBehavior.h"

#include <cmath>

#include "base/Math/ERandom.h"
#include "base/Object/EProperty.h"
#include "base/Storage/EStorageStream.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Core/CharacterMixer.h"
#include "game/Characters/Movement/CharacterStarters.h"
#include "game/Characters/Resources/CharacterResource.h"
#include "kz/Script/KZScriptManager.h"
#include "kz/Entity/KZEntityResource.h"
#include "kz/World/KZAnnouncement.h"
#include "kz/World/KZWorld.h"

// ---------------------------------------------------------------------------
// The resources.

void TAnimBehaviorR::SerializeFields(TEStorageStream* stream) {
  TCBehaviorResource::SerializeFields(stream);
  // The last argument is the field's number, which must stay unique along the class chain; the
  // trigger resource continues at 40. The defaults match the header's initialisers.
  stream->SerializeFloatDefault(animTime, 0.0f, 32);
  stream->SerializeFloatDefault(animTimeSpread, 0.0f, 33);
  stream->SerializeByteDefault(boostPriority, 0, 34);
}

void TAnimBehaviorR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TCBehaviorResource::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Float("AnimTime (s)",
               "Duration (in seconds) to play the action (0 = play the anim once, -1 = loop until interrupted)",
               &animTime);
  answer.Float("dAnimTime (+-)", "Random +- (in seconds) added to AnimTime", &animTimeSpread);
  answer.Bool("Boost Priority", "If set to true then the behavior will run with a very high priority",
              &boostPriority);
}

void TAnimBehaviorR::CreateBehavior(TERef& out) { TECreateObject<TAnimBehavior>(out); }

void TAnimationTriggerBR::SerializeFields(TEStorageStream* stream) {
  TAnimBehaviorR::SerializeFields(stream);
  stream->SerializeFloatDefault(triggerMoment, 0.0f, 40);
  stream->SerializeEmbedded(&triggerScripts, this, 41);
}

void TAnimationTriggerBR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TAnimBehaviorR::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Float("Trigger Moment [0..1]", "Specifies the moment the script will be triggered.", &triggerMoment);
  answer.Member("Trigger Scripts", "These scripts will be executed if the trigger moment is reached.",
                kPropertyTypeScriptControl, &triggerScripts);
}

void TAnimationTriggerBR::CreateBehavior(TERef& out) { TECreateObject<TAnimationTriggerB>(out); }

void TAnimationTriggerBR::ResolveLinks(TEObject* table, TCharacterR* kind) {
  TAnimBehaviorR::ResolveLinks(table, kind);
  // Without a character resource the scripts stay unbound.
  if (kind) triggerScripts.Bind(&kind->helper.scripts);
}

void TAnimationTriggerBR::ReleaseLinks() {
  TAnimBehaviorR::ReleaseLinks();
  triggerScripts.Unbind();
}

// ---------------------------------------------------------------------------
// The behaviours.

const TAnimBehaviorR* TAnimBehavior::GetAnimResource() const {
  // The kind is checked before the cast, so a missing or different resource gives null. Callers
  // then fall back to the plain priorities and a duration of 0.
  return resource && resource->IsKindOf(TAnimBehaviorR::kClassId) ? static_cast<const TAnimBehaviorR*>(resource)
                                                                   : nullptr;
}

int32_t TAnimBehavior::GetIdlePriority() {
  const TAnimBehaviorR* own = GetAnimResource();
  return own && own->boostPriority ? kBoostedPriority : kIdlePriority;
}

int32_t TAnimBehavior::GetRunningPriority() {
  const TAnimBehaviorR* own = GetAnimResource();
  return own && own->boostPriority ? kBoostedPriority : kRunningPriority;
}

// Draws over twice the spread and then takes the spread away, which centres the result on
// animTime. With 2.0 s and 0.5 s, a draw of 300000 gives 300000 + 2000000 - 500000 = 1800000.
int64_t TAnimBehavior::DrawDuration() const {
  const TAnimBehaviorR* own = GetAnimResource();
  if (!own) return 0;
  if (own->animTime < 0.0f) return -1;
  if (own->animTime == 0.0f) return 0;
  // NaN reads 0 and the ends saturate; the draw's bound stays within
  // 0 .. 2^31 - 1.
  const int64_t base = MicrosecondsFromSeconds(own->animTime);
  const int64_t half = MicrosecondsFromSeconds(own->animTimeSpread);
  const int64_t span = MicrosecondsFromSeconds(own->animTimeSpread * 2.0f);
  const int64_t bound = span < 0 ? 0 : (span > 0x7fffffff ? 0x7fffffff : span);
  const int64_t draw = RandomIndex(static_cast<int32_t>(bound));
  // Negating INT64_MIN would overflow, so that case uses INT64_MAX.
  const int64_t drawn =
      AddMicrosecondsSaturated(AddMicrosecondsSaturated(draw, base), half == INT64_MIN ? INT64_MAX : -half);
  // 0 and -1 have meanings of their own, so a timed play must not land on them. With 0.1 s, a
  // spread of 0.5 s and a draw of 200000, the sum is -200000 and becomes 1.
  return drawn > 0 ? drawn : 1;
}

int32_t TAnimBehavior::Start(TCharacterE* owner) {
  TCBehavior::Start(owner);
  phase = 2;
  remaining = DrawDuration();
  if (!character) return -1;
  animActionId = character->PlayActionSelection(GetActionSelection(), remaining, 1);
  character->FireScriptEvent(kScriptEventStarted, nullptr);
  // Set even when the play call returned a negative id, since the event has gone out either way.
  // Without a character this is not reached, and Stop stays silent.
  eventRaised = 1;
  return animActionId;
}

void TAnimBehavior::Stop() {
  if (eventRaised) {
    // Cleared before the event goes out, so a repeated or nested Stop cannot raise it twice.
    eventRaised = 0;
    if (character) character->FireScriptEvent(kScriptEventStopped, nullptr);
  }
  animActionId = -1;
  TCBehavior::Stop();
}

void TAnimBehavior::RequestStop(TCBehavior* next) {
  TCBehavior::RequestStop(next);
  flags |= kFlagFinished;
}

int32_t TAnimBehavior::HandleEvent(const TCBehaviorEvent& event) {
  if (event.kind == TCBehaviorEvent::kStopRequest) {
    RequestStop(nullptr);
  } else if ((event.kind == TCBehaviorEvent::kActionFailed || event.kind == TCBehaviorEvent::kActionSucceeded) &&
             animActionId != -1 && event.actionId == animActionId) {
    // Success and failure end the behaviour alike. The test against -1 above keeps events without
    // an action id from matching when nothing is playing.
    phase = kPhaseFailed;
  }
  return event.kind;
}

void TAnimBehavior::Update(int64_t now, int64_t elapsed) {
  (void)now;
  // 0 and -1 have no countdown; the action's end or a stop request ends those. A remaining 50000
  // with steps of 33333 goes to 16667, then to -16666, and ends there.
  if (remaining <= 0) return;
  remaining = AddMicrosecondsSaturated(remaining, elapsed == INT64_MIN ? INT64_MAX : -elapsed);
  if (remaining <= 0) phase = kPhaseFailed;
}

int32_t TAnimationTriggerB::Start(TCharacterE* owner) {
  const int32_t started = TAnimBehavior::Start(owner);
  triggerTime = 0;
  const auto* own = resource && resource->IsKindOf(TAnimationTriggerBR::kClassId)
                        ? static_cast<const TAnimationTriggerBR*>(resource)
                        : nullptr;
  // Looked up after the base start, which is what sets the action playing.
  TRETrackAM* track = character ? character->GetMixer()->GetTrack(kActionTrackSlot) : nullptr;
  if (track && own) {
    // A track of 2000000 with a moment of 0.25 triggers at 500000. A moment of 0 gives 0, which
    // Update treats as nothing to trigger.
    const double at = static_cast<double>(track->GetDuration()) * static_cast<double>(own->triggerMoment);
    triggerTime = ClampedMicroseconds(std::trunc(at));
  }
  return started;
}

void TAnimationTriggerB::Update(int64_t now, int64_t elapsed) {
  (void)now;
  (void)elapsed;
  if (!(flags & kFlagRunning) || triggerTime <= 0 || !character) return;
  TRETrackAM* track = character->GetMixer()->GetTrack(kActionTrackSlot);
  // A missing track leaves the trigger armed for a later update.
  if (!track || track->GetLocalTime() < triggerTime) return;
  // Disarmed before the scripts run, so they cannot set it off again. It is also used up when the
  // resource or script manager is missing.
  triggerTime = 0;
  auto* own = resource && resource->IsKindOf(TAnimationTriggerBR::kClassId)
                  ? static_cast<TAnimationTriggerBR*>(resource)
                  : nullptr;
  TKZWorld* world = character->GetEntityWorld();
  TKZScriptManager* scripts = world ? world->GetScriptManager() : nullptr;
  if (!own || !scripts) return;
  uint8_t result = 1;
  const TKZScriptOrigin origin{TKZScriptOrigin::kResource, "", {0, 0}};
  scripts->ExecuteScriptList(&own->triggerScripts.trigger, character, nullptr, &result, &origin);
}
