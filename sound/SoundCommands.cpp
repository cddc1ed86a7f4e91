/*
 * Carries out queued sound requests by forwarding their fields to the sound manager held in an
 * atomic global. Apart from the initialising command, the commands use that manager without
 * testing it for null, so one must be set before they execute. The validity checks here look only
 * at a command's own fields; what depends on live state, such as whether a play id still exists,
 * is settled during execution. Discard still gives a waiting requester its answer when a stream
 * command does not run.
 */
#include "sound/SoundCommands.h"

#include <atomic>
#include <cstring>
#include <limits>

namespace {
std::atomic<TSESoundManager*> g_manager{nullptr};
constexpr float kInfinity = std::numeric_limits<float>::infinity();
// Positive infinity marks a component that was never filled in, which is why the constructors
// below preset it; zero could not serve, being an ordinary coordinate.
bool Set(const float v[3]) { return v[0] != kInfinity && v[1] != kInfinity && v[2] != kInfinity; }
}  // namespace

// Pairs with the release store in the setter: a thread that sees the pointer also sees what was
// written to the manager before it was published.
TSESoundManager* GetCurrentSoundManager() { return g_manager.load(std::memory_order_acquire); }
void SetCurrentSoundManager(TSESoundManager* manager) { g_manager.store(manager, std::memory_order_release); }

void TSEInitManagerCommand::Execute() {
  TSESoundManager* manager = GetCurrentSoundManager();
  if (!manager || manager->IsInitialized()) return;
  TSEManagerConfig config = record.config;
  // Points into this command's inline array, so it is good only while Initialize runs; Initialize
  // keeps its own string copy.
  config.baseFolder = record.baseFolder;
  manager->Initialize(config);
}

bool TSEInitManagerCommand::IsValid() const {
  return record.baseFolder[0] != 0 && record.config.outputRate != 0 &&
         (record.config.bits == 8 || record.config.bits == 16);
}

void TSEPlaySampleCommand::Execute() {
  TSESoundManager* manager = GetCurrentSoundManager();
  if (!info.sample || !manager->HasSoundData(info.sample)) return;
  // Set before the attempt so that this very request is judged by the limit it brings. A limit of
  // 0 means unlimited.
  if (info.group) manager->FindOrCreateGroup(info.group)->limit = info.groupLimit;
  if (manager->TryPlaySample(info)) {
    // The group list may have grown meanwhile: look the group up again.
    if (info.group && info.nextDelay > 0) manager->FindOrCreateGroup(info.group)->remainingDelay = info.nextDelay;
  } else if (info.loopCount == 0) {
    // A refused sample with loop count 0 is kept and retried from the manager's Update; one with
    // another loop count is dropped.
    manager->MakeDormant(info);
  }
}

void TSEPlaySongNonInterruptableCommand::Execute() {
  TSESoundManager* manager = GetCurrentSoundManager();
  if (info.sample && manager->HasSoundData(info.sample)) manager->PlaySong(info);
}

void TSEPlayStreamCommand::Execute() { GetCurrentSoundManager()->PlayStream(info); }

void TSEPlayStreamCommand::Discard() {
  if (info.callback.function) PostSoundCallback(info.callback);
}

void TSEPreloadStreamCommand::Execute() {
  GetCurrentSoundManager()->QueuePreload(info, completion);
  // The manager now has the array and will signal it, so this command lets go of it.
  completion = nullptr;
}

void TSEPreloadStreamCommand::Discard() {
  // Only the done slot is set, which releases a waiting requester without giving it a play id.
  if (completion) completion[2] = 1;
}

void TSEClearPreloadedStreams::Execute() { GetCurrentSoundManager()->ClearPreloadedStreams(); }

void TSEStopSoundCommand::Execute() { GetCurrentSoundManager()->StopSound(playId, fadeOut != 0); }

TSESetListenerInformationCommand::TSESetListenerInformationCommand() {
  for (int32_t i = 0; i < 3; ++i) position[i] = facing[i] = up[i] = kInfinity;
}

void TSESetListenerInformationCommand::Execute() { GetCurrentSoundManager()->SetListener(position, facing, up); }

bool TSESetListenerInformationCommand::IsValid() const { return Set(position) && Set(facing) && Set(up); }

void TSESetVolumeCommand::Execute() { GetCurrentSoundManager()->SetVolumeKind(kind, level); }

float SoundSecondsOfLowWord(int64_t microseconds) {
  // The cast to 32 bits comes first, so times wrap: 2500000 gives 2.5 s, while 4295967296 is
  // 1000000 past 2^32 and gives 1.0 s.
  return static_cast<float>(static_cast<double>(static_cast<uint32_t>(microseconds)) * 0.000001);
}

void TSEStopMusicCommand::Execute() { GetCurrentSoundManager()->StopMusic(SoundSecondsOfLowWord(fadeTime)); }
void TSEStopAmbientCommand::Execute() { GetCurrentSoundManager()->StopAmbient(SoundSecondsOfLowWord(fadeTime)); }
void TSEFadeSoundsCommand::Execute() { GetCurrentSoundManager()->FadeGlobalLevel(target, seconds); }
void TSEFadeMusicCommand::Execute() { GetCurrentSoundManager()->FadeMusic(target, seconds); }
void TSEFadeAmbientCommand::Execute() { GetCurrentSoundManager()->FadeAmbient(target, seconds); }

void TSEKillAllSoundsCommand::Execute() {
  GetCurrentSoundManager()->KillAll(alsoMusic != 0, alsoAmbient != 0);
  // Posted after KillAll, so the requester hears of it once the sounds have been stopped.
  if (callback.function) PostSoundCallback(callback);
}

void TSESetAllowSoundCommand::Execute() { GetCurrentSoundManager()->SetAllowSound(allowed != 0); }
void TSESetMutedCommand::Execute() { GetCurrentSoundManager()->SetMuted(muted != 0); }
void TSESetGlobalReverbCommand::Execute() { GetCurrentSoundManager()->SetGlobalReverb(time, delay, damping); }

void TSEPauseAllStreamsCommand::Execute() {
  for (int32_t channel : {-1, 0, 1}) GetCurrentSoundManager()->PauseStreams(channel, paused != 0);
}

void TSEStreamFileLengthQueryCommand::Execute() {
  TSESoundManager* manager = GetCurrentSoundManager();
  int64_t length = -1;
  if (name[0]) {
    if (manager->MeasureStreamFile(name, &length) < 0) length = -1;
  } else {
    length = manager->GetStreamLengthMs(streamId);
  }
  TSECallbackRecord answer = callback;
  // Widening through the signed type keeps a length of -1 recoverable when the receiver casts the
  // argument back.
  answer.argument2 = static_cast<uintptr_t>(static_cast<intptr_t>(length));
  PostSoundCallback(answer);
}

bool TSEStreamFileLengthQueryCommand::IsValid() const {
  return (name[0] != 0 || streamId != 0) && callback.function && callback.key != 0;
}

TSESetSoundPositionCommand::TSESetSoundPositionCommand() { position[0] = position[1] = position[2] = kInfinity; }

void TSESetSoundPositionCommand::Execute() {
  TSEBaseSound* sound = GetCurrentSoundManager()->FindSound(playId);
  if (!sound || !sound->positional) return;
  std::memcpy(sound->position, position, sizeof(position));
  // A dormant sound has no voice to move; the stored position is enough, since its next retry
  // reads it.
  if (sound->IsVoice()) sound->Apply3D();
}

bool TSESetSoundPositionCommand::IsValid() const { return playId != 0 && Set(position); }

void TSESetLoopingCommand::Execute() {
  TSEBaseSound* sound = GetCurrentSoundManager()->FindSound(playId);
  if (sound && sound->IsLooping() != (looping != 0)) sound->SetLooping(looping != 0);
}

void TSEUpdateSoundConfigCommand::Execute() {
  GetCurrentSoundManager()->UpdateConfig(duckingFade, minimumFactor, maximumFactor);
}
