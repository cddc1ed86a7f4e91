/*
 * Plays one animation with motion from Start until a fixed end time, with the same running code
 * for attacker and victim. Start reads the shared resource fields and sets endTime, Update
 * compares the clock with it, and the normal end, an interruption and Stop all go through LetGo.
 * Success is assumed at Start and withdrawn on an interruption.
 */
#include "game/Actions/Creatures/SyncAttackActions.h"

#include "base/Object/EProperty.h"
#include "base/Storage/EStorageStream.h"
#include "base/Text/EStrings.h"
#include "game/Actions/Core/ActionHelpers.h"
#include "game/Actions/Core/CreatureActionSupport.h"
#include "game/Characters/Core/Character.h"

void TCSyncAttackPairR::SerializeFields(TEStorageStream* stream) {
  TCActionR::SerializeFields(stream);
  stream->SerializeEmbedded(&animation, this, 40);
  stream->SerializeEmbedded(&animationMultimedia, this, 41);
  stream->SerializeIntDefault(animationId, 0, 42);
}

void TCSyncAttackPairR::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TCActionR::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Member("Animation", "The animation.", 0x400203, &animation);
  answer.Member("Multimedia", "Multimedia that is played.", 0x460753, &animationMultimedia);
  answer.Int("Animation ID (>= 0)", "The custom animation ID.", &animationId);
}

void TCSyncAttackPairR::ResolveLinks(TEObject* newOwner, TEResourceManager* table) {
  TCActionR::ResolveLinks(newOwner, table);
  if (table) animation.AttachAnimation(newOwner, table);
}

void TCSyncAttackPairR::ReleaseLinks() {
  TCActionR::ReleaseLinks();
  animation.DetachAnimation();
}

void TCSyncAttackPairR::GetPhaseNames(TEStrings* names) {
  if (names) names->Add("Animation", 0);
}

void TCSyncAttackAR::CreateActionEntity(TERef& out) { MakeAction<TCSyncAttackAE>(out); }
void TCSyncAttackVictimAR::CreateActionEntity(TERef& out) { MakeAction<TCSyncAttackVictimAE>(out); }

int32_t TCSyncAttackPairE::Start(const int64_t* now) {
  const int32_t started = TCActionE::Start(now);
  if (started < 0) {
    runningFlags &= ~kActionSucceeded;
    return started;
  }
  runningFlags |= kActionSucceeded;
  TCSyncAttackPairR* pair = nullptr;
  // The shared base has no class id of its own, so both concrete resources are tested before the
  // cast to it.
  if (resource && (resource->IsKindOf(TCSyncAttackAR::kClassId) || resource->IsKindOf(TCSyncAttackVictimAR::kClassId)))
    pair = static_cast<TCSyncAttackPairR*>(static_cast<TCActionR*>(resource));
  TREAnimationResource* played = pair ? AnimationOfLink(pair->animation) : nullptr;
  if (!played) return -1;
  PlayAnimationWithMotion(&pair->animation, 0.0f, 0.0f, true);
  SetPrimaryMultimedia(&pair->animationMultimedia, 0);
  // A start at 5000000 with a duration of 1200000 ends at 6200000; Update already counts that
  // exact time as the end.
  endTime = *now + played->duration;
  return 0;
}

// Can run twice for one action, first from Update or an interruption and then from Stop, so it
// must tolerate having nothing left to release.
void TCSyncAttackPairE::LetGo() {
  SetPrimaryMultimedia(nullptr, 0);
  creature::StopActionTrack(this, kTrackFade);
}

bool TCSyncAttackPairE::Update(const int64_t* now, const int64_t* elapsed) {
  IsRunning(now, elapsed);
  UpdateTime(now, elapsed);
  if (*now < endTime) return !(runningFlags & kActionStopRequested);
  runningFlags |= kActionStopRequested | kActionSucceeded;
  LetGo();
  return false;
}

bool TCSyncAttackPairE::CanBeInterruptedBy(TActionEntity*, const int64_t*) {
  runningFlags &= ~kActionSucceeded;
  // The next Update before endTime sees this flag and returns false, which ends the action early.
  runningFlags |= kActionStopRequested;
  LetGo();
  return true;
}

void TCSyncAttackPairE::Stop(const int64_t* now) {
  LetGo();
  endTime = 0;
  TCActionE::Stop(now);
}
