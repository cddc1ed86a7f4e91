/*
 * Plays samples on a pool of driver voices, one song on a voice of its own, and streamed files
 * opened on demand. A sound's record is copied into its voice or stream, whose Apply methods send
 * the settings to the driver before it starts. Update drives everything that takes time: dormant
 * retries, group delays, queued preloads and fades, some of which stop their sound at the end.
 * Fades hold raw pointers, so a sound's fades must be removed before it is deleted or its voice
 * reused. Shared level fields scale the volumes, which are sent again when a level changes.
 */
#include "sound/SoundManager.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <strings.h>

#include "base/Math/ERandom.h"
#include "base/System/EDebug.h"

namespace {

// Set at start-up, read by the sound thread and the driver's end callbacks.
std::atomic<TSESoundDataLookup> g_lookup{nullptr};
// Receives the play id of a sound the driver reports as ended; the driver's callback passes it on
// through here, and nothing happens while no handler is set.
std::atomic<void (*)(int32_t)> g_endHandler{nullptr};
std::atomic<void (*)(const TSECallbackRecord&)> g_poster{nullptr};

void PostCallback(const TSECallbackRecord& record) {
  if (auto poster = g_poster.load()) poster(record);
}

void OnSoundEnded(int32_t playId) {
  if (auto handler = g_endHandler.load()) handler(playId);
}

// The manager whose heap serves the driver's memory hooks.
std::atomic<TSESoundManager*> g_heapOwner{nullptr};
// The driver's hooks take no context argument, so the owning manager is found through a global.
// Blocks are aligned to 16 bytes and must go back through FreeAligned on the same heap.
void* DriverAllocate(size_t size) {
  TSESoundManager* owner = g_heapOwner.load();
  return owner ? owner->GetDriverHeap().AllocAligned(size, 16) : nullptr;
}
void DriverFree(void* block) {
  if (TSESoundManager* owner = g_heapOwner.load()) owner->GetDriverHeap().FreeAligned(block);
}

float Clamp(float value, float low, float high) { return value < low ? low : (value > high ? high : value); }

// Fade times of records are microseconds; fades run in seconds.
float Seconds(int64_t microseconds) { return static_cast<float>(static_cast<double>(microseconds) * 0.000001); }

}  // namespace

// Full level up to m, silence from M on, a straight line between: with m = 10 and M = 110, d = 60
// gives 0.5. Testing d <= m and d >= M first also keeps the division from seeing M equal to m.
float LinearFalloff(float d, float m, float M) {
  if (d <= m) return 1.0f;
  if (d >= M) return 0.0f;
  return 1.0f - (d - m) / (M - m);
}

// Falls as m / d up to 90% of the range, then runs straight down to zero, with the range capped at
// 300. With m = 10 and M = 100, d = 50 gives 0.2 and d = 95 gives 10/90 x 0.5, about 0.056. Both
// branches give m / k at d = k, so the level does not jump there.
float DefaultFalloff(float d, float m, float M) {
  const float R = M < 300.0f ? M : 300.0f;
  if (d <= m) return 1.0f;
  if (d >= R) return 0.0f;
  const float k = 0.9f * R;
  if (d <= k) return m / d;
  return (m / k) * (1.0f - (d - k) / (R - k));
}

// --- Voices ------------------------------------------------------------------------

TSESample::TSESample(TSESoundManager* owner) : manager(owner) {}

void TSESample::SetLooping(bool looping) {
  TSEBaseSound::SetLooping(looping);
  ApplyLooping();
}

void TSESample::Apply3D() {
  if (!positional || !handle) return;
  plat::audio::Driver* driver = manager->GetDriver();
  // The driver's z axis points the other way. SetListener negates z as well, and the two must
  // agree or front and back would swap.
  driver->SetSample3DPosition(handle, position[0], position[1], -position[2]);
  driver->SetSample3DDistances(handle, minimumDistance, maximumDistance);
  driver->SetSampleFalloff(handle, linearFalloff ? &LinearFalloff : &DefaultFalloff);
}

void TSESample::ApplyVolume(TSESoundManager* m) {
  // Multiplies the sound's own volume by the shared level, so it has to be called again whenever
  // either changes.
  if (handle) manager->GetDriver()->SetSampleVolumePan(handle, volume * m->SampleLevel(*this), pan);
}

void TSESample::ApplyReverb(TSESoundManager* m) {
  // Written as a negated comparison so that a NaN level is turned away along with zero and
  // negative ones.
  if (!handle || !(reverbLevel > 0.0f)) return;
  const float level = m->SampleLevel(*this);
  manager->GetDriver()->SetSampleReverbLevels(handle, level * volume, reverbLevel * level);
}

void TSESample::ApplyLooping() {
  if (!handle) return;
  // A sample with loop count 0 starts at a random point of its data, so copies started together do
  // not run in step. The playing test limits this to the time before the start; changing the loop
  // count later must not make the sound jump.
  if (!playing && loopCount == 0 && dataSize > 0)
    manager->GetDriver()->SetSampleOffset(handle, RandomIndex(static_cast<int32_t>(dataSize)));
  manager->GetDriver()->SetSampleLoopCount(handle, loopCount);
}

void TSESample::ApplyRate() {
  if (handle && rate > 0) manager->GetDriver()->SetSampleRate(handle, rate);
}

void TSESample::StartFadeIn(TSESoundManager* m) {
  if (fadeTime <= 0) return;
  const float target = volume;
  // FadeIn takes the current volume as the start of its ramp, so the volume has to be zero during
  // that call.
  volume = 0.0f;
  m->FadeIn(this, target);
  volume = target;
}

void TSEStream::SetLooping(bool looping) {
  TSEBaseSound::SetLooping(looping);
  ApplyLooping();
}

void TSEStream::Apply3D() {
  if (!positional || !sampleHandle) return;
  plat::audio::Driver* driver = manager->GetDriver();
  driver->SetSample3DPosition(sampleHandle, position[0], position[1], -position[2]);
  driver->SetSample3DDistances(sampleHandle, maximumDistance, maximumDistance);
  if (linearFalloff) driver->SetSampleFalloff(sampleHandle, &LinearFalloff);
}

void TSEStream::ApplyVolume(TSESoundManager* m) {
  if (sampleHandle) manager->GetDriver()->SetSampleVolumePan(sampleHandle, volume * m->ChannelLevel(*this), pan);
}

void TSEStream::ApplyReverb(TSESoundManager* m) {
  if (!sampleHandle || !(reverbLevel > 0.0f)) return;
  const float level = m->ChannelLevel(*this);
  manager->GetDriver()->SetSampleReverbLevels(sampleHandle, level * volume, reverbLevel * level);
}

void TSEStream::ApplyLooping() {
  // The loop count belongs to the stream handle, whereas volume, position and rate go to the
  // sample handle beneath it.
  if (stream) manager->GetDriver()->SetStreamLoopCount(stream, loopCount);
}

void TSEStream::ApplyRate() {
  if (sampleHandle && rate > 0) manager->GetDriver()->SetSampleRate(sampleHandle, rate);
}

void TSEStream::StartFadeIn(TSESoundManager* m) {
  if (fadeTime <= 0) return;
  const float target = volume;
  volume = 0.0f;
  m->FadeIn(this, target);
  volume = target;
}

// --- Manager -----------------------------------------------------------------------

TSESoundManager::TSESoundManager(plat::audio::Driver* driver) : driver_(driver) {
  music_.Reset();
  ambient_.Reset();
}

TSESoundManager::~TSESoundManager() { Shutdown(); }

void TSESoundManager::SetSoundDataLookup(TSESoundDataLookup lookup) { g_lookup = lookup; }
// True only when the resource is known to the registered lookup and has a non-empty block of data.
// Without a lookup nothing counts as playable.
bool TSESoundManager::HasSoundData(const void* resource) {
  TSESoundData data;
  const TSESoundDataLookup lookup = g_lookup.load();
  return resource && lookup && lookup(resource, &data) && data.data && data.size > 0;
}

void TSESoundManager::SetEndHandler(void (*handler)(int32_t)) { g_endHandler = handler; }
void TSESoundManager::SetCallbackPoster(void (*poster)(const TSECallbackRecord&)) { g_poster = poster; }

void TSESoundManager::ResetSettings() {
  listener[0] = listener[1] = listener[2] = 0.0f;
  baseFolder_.clear();
  effectsVolume = musicVolume = speechVolume = ambientVolume = globalLevel = duckingLevel = 1.0f;
  muted = false;
  soundAllowed = musicAllowed = ambientAllowed = true;
  songPlaying_ = false;
  duckingFadeTime = 0.0f;
}

// Brings the driver up in a fixed order: mixer channels, memory hooks, opening the device, then
// voices. The hooks precede Open so that the driver's allocations come from this manager's heap,
// which is released again if opening fails.
HRESULT TSESoundManager::Initialize(const TSEManagerConfig& config) {
  lowPassMinimumFactor = config.lowPassMinimumFactor;
  lowPassMaximumFactor = config.lowPassMaximumFactor;
  int32_t pool = 0;
  switch (config.quality) {
    case 1: pool = 32; break;
    case 2: pool = 64; break;
    case 3: pool = 128; break;
    // Any other quality returns 0 before the driver is touched, and initialized_ stays false.
    default: return 0;
  }
  if (!driver_) return E_FAIL;
  baseFolder_ = config.baseFolder ? config.baseFolder : "";
  driver_->SetMixerChannels(config.extraVoices + pool);
  static const int32_t kChannels[] = {16, 96, 160, 192, 1, 2, 32, 80, 112, 128, 144};
  const int32_t code = config.speakerCode;
  // The range test keeps the index inside the table; codes outside 1 to 10 use 16.
  const int32_t channels = code >= 1 && code <= 10 ? kChannels[code] : 16;
  driverHeap_.Release();
  driverHeap_.SetName("Miles");
  if (driverHeap_.CreateDefault() >= 0) {
    g_heapOwner.store(this);
    plat::audio::SetMemoryHooks(&DriverAllocate, &DriverFree);
  }
  if (!driver_->Open(config.outputRate, config.bits, channels, config.outputMode == 0 ? 1 : 0)) {
    ReleaseDriverHeap();
    return E_FAIL;
  }
  song_ = std::make_unique<TSESample>(this);
  // The song has a voice outside the pool, so samples can neither take it nor be displaced by it.
  song_->handle = driver_->AllocateSample();
  // The pool, then the extra voices handed back for streams.
  int32_t obtained = 0;
  // Reserves more than the pool needs and then gives the surplus back. Quality 1 with 8 extra
  // voices asks for 40, releases 8 and keeps 32; if the driver grants only 20, 12 remain.
  // Obtaining 8 or fewer would leave no pool and is reported as failure.
  for (int32_t i = 0; i < pool + config.extraVoices; ++i) {
    const plat::audio::SampleHandle handle = driver_->AllocateSample();
    if (!handle) break;
    auto* voice = new TSESample(this);
    voice->handle = handle;
    free_.push_back(voice);
    ++obtained;
  }
  HRESULT result = 0;
  if (config.extraVoices >= obtained) {
    result = E_FAIL;
  } else {
    for (int32_t i = 0; i < config.extraVoices && !free_.empty(); ++i) {
      TSESample* voice = free_.front();
      free_.pop_front();
      driver_->ReleaseSample(voice->handle);
      delete voice;
    }
    result = free_.empty() ? E_FAIL : 0;
  }
  // The configuration gives microseconds, while the member and the fades use seconds.
  duckingFadeTime = Seconds(config.duckingFadeTime);
  initialized_ = true;
  return result;
}

void TSESoundManager::ReleaseDriverHeap() {
  // Another manager may have taken over the hooks since; only the current owner clears them, and
  // does so before its heap goes away.
  if (g_heapOwner.load() == this) {
    plat::audio::SetMemoryHooks(nullptr, nullptr);
    g_heapOwner.store(nullptr);
  }
  driverHeap_.Release();
}

void TSESoundManager::Shutdown() {
  // Returns early when there is nothing to tear down, so an explicit shutdown followed by the
  // destructor does the work once.
  if (!initialized_ && !song_ && free_.empty() && active_.empty()) return;
  ResetSettings();
  // Fades point at voices and streams, so they go before the objects are deleted.
  fades_.clear();
  for (TSESample* voice : active_) {
    if (voice->playing) driver_->EndSample(voice->handle);
    driver_->ReleaseSample(voice->handle);
    delete voice;
  }
  for (TSESample* voice : free_) {
    driver_->ReleaseSample(voice->handle);
    delete voice;
  }
  active_.clear();
  free_.clear();
  for (TSEDormantSample* record : dormant_) delete record;
  for (TSEDormantSample* record : dormantAdditions_) delete record;
  dormant_.clear();
  dormantAdditions_.clear();
  dormantRemovals_.clear();
  if (song_) {
    if (song_->handle) driver_->ReleaseSample(song_->handle);
    song_.reset();
  }
  groups_.clear();
  music_.Reset();
  ambient_.Reset();
  for (TSEStream* stream : streams_) DeleteStream(stream);
  streams_.clear();
  for (TSEStream* stream : preloaded_) DeleteStream(stream);
  preloaded_.clear();
  // Requesters still waiting for a preload are told it is over, as it will no longer be opened.
  for (Preload& request : preloads_)
    if (request.completion) request.completion[2] = 1;
  preloads_.clear();
  // Voices and streams have been handed back by now. The driver closes before its heap is released
  // because its memory may still lie there.
  if (driver_ && driver_->IsOpen()) driver_->Close();
  ReleaseDriverHeap();
  initialized_ = false;
}

float TSESoundManager::SampleLevel(const TSEBaseSound& sound) const {
  // Tested before muting, so a sound that ignores the master levels stays audible while muted.
  // Otherwise the levels multiply: 0.8 effects, 0.5 ducking and 0.5 global give 0.2.
  if (sound.ignoresMasterLevels) return effectsVolume;
  if (muted) return 0.0f;
  return effectsVolume * duckingLevel * globalLevel;
}

// Channel 0 uses the music volume, channel 1 the ambient volume and the rest the speech volume.
// Ducking lowers only channels 0 and 1: with volume 0.8, global 0.5 and ducking 0.5, music comes
// to 0.2 and speech to 0.4.
float TSESoundManager::ChannelLevel(const TSEStreamPlayInfo& stream) const {
  if (muted && !stream.ignoresMasterLevels) return 0.0f;
  const float channel = stream.channel == 0 ? musicVolume : stream.channel == 1 ? ambientVolume : speechVolume;
  if (stream.ignoresMasterLevels) return channel;
  const bool ducked = stream.channel == 0 || stream.channel == 1;
  return channel * globalLevel * (ducked ? duckingLevel : 1.0f);
}

// Left squared to save the root; callers compare it with a squared range or with another squared
// distance.
float TSESoundManager::DistanceSquared(const float p[3]) const {
  const float dx = p[0] - listener[0], dy = p[1] - listener[1], dz = p[2] - listener[2];
  return dx * dx + dy * dy + dz * dz;
}

// The returned pointer holds only until the group list changes, so look the group up again after a
// call that may add one. A new group starts with no limit, no delay and nothing playing.
TSESoundManager::Group* TSESoundManager::FindOrCreateGroup(const void* key) {
  for (Group& group : groups_)
    if (group.key == key) return &group;
  groups_.push_back(Group{key, 0, 0, 0});
  return &groups_.back();
}

// Looks for a voice in stages: the range check, then the group's delay and limit, then a free
// voice, then one taken from a less or equally important sound. False means the request was
// refused, and the caller decides whether to keep it for later.
bool TSESoundManager::TryPlaySample(const TSESamplePlayInfo& record) {
  if (!soundAllowed) return false;
  if (record.positional &&
      DistanceSquared(record.position) > record.maximumDistance * record.maximumDistance)
    return false;
  if (record.group) {
    Group* group = FindOrCreateGroup(record.group);
    const bool atLimit = group->limit > 0 && group->playing >= group->limit;
    if (group->remainingDelay > 0 || atLimit) {
      // Only a sample with loop count 0 may displace a member of its own group, and only when the
      // limit is reached; a delay alone simply refuses the request.
      if (record.loopCount != 0 || !atLimit) return false;
      const float own = DistanceSquared(record.position);
      TSESample* farthest = nullptr;
      // Starting from the request's own distance means only a voice strictly farther from the
      // listener can lose its place. With limit 2 and voices at distances 5 and 30, a request at
      // 10 replaces the one at 30, while a request at 40 finds none and is refused.
      float farthestDistance = own;
      for (TSESample* voice : active_) {
        if (voice->group != record.group || !voice->playing) continue;
        const float d = DistanceSquared(voice->position);
        if (d > farthestDistance) {
          farthest = voice;
          farthestDistance = d;
        }
      }
      if (!farthest) return false;
      // Copies the displaced sound's record first, because starting the new sample overwrites the
      // voice. The displaced sound can then return through a later retry.
      MakeDormant(*farthest);
      RemoveFades(farthest->playId);
      StartSampleVoice(farthest, record, record.nextDelay);
      return true;
    }
  }
  TSESample* voice = nullptr;
  if (!free_.empty()) {
    voice = free_.front();
    free_.pop_front();
    active_.push_back(voice);
  } else {
    // Picks the lowest priority, and the earliest in the list among equals. With priorities 3, 1,
    // 1 a request of priority 1 takes the first of the two 1s; a request of priority 0 is refused.
    for (TSESample* candidate : active_)
      if (!voice || candidate->priority < voice->priority) voice = candidate;
    if (!voice || voice->priority > record.priority) return false;
    RemoveFades(voice->playId);
  }
  StartSampleVoice(voice, record, record.nextDelay);
  return true;
}

// Shared by pool voices and the song. It ends whatever the voice was playing, copies the new
// record, attaches the data and sends every setting before the driver starts, so nothing is heard
// with the previous sound's settings.
bool TSESoundManager::StartSampleVoice(TSESample* voice, const TSEResourceSound& record, int64_t) {
  if (voice->playing) StopVoice(voice);
  voice->CopyResourceFields(record);
  TSESoundData data;
  const TSESoundDataLookup lookup = g_lookup.load();
  if (!lookup || !lookup(record.sample, &data) || !data.data || data.size <= 0) return false;
  voice->dataSize = data.size;
  if (!driver_->SetSampleData(voice->handle, data.hint, data.data, data.size)) return false;
  voice->Apply3D();
  voice->StartFadeIn(this);
  voice->ApplyVolume(this);
  voice->ApplyReverb(this);
  // Must come before playing is set, since the random start offset is chosen only for a voice that
  // is not playing yet.
  voice->ApplyLooping();
  voice->ApplyRate();
  // 1.0 is the unfiltered value used by Update for near sounds; without it a reused voice could
  // keep its previous filter.
  driver_->SetSampleLowPass(voice->handle, 1.0f);
  // Lets the end callback tell which sound finished.
  driver_->SetSampleUserData(voice->handle, voice->playId);
  driver_->SetSampleEndCallback(voice->handle, &OnSoundEnded);
  driver_->StartSample(voice->handle);
  voice->playing = true;
  // Balanced by the decrement in StopVoice; the group's limit is checked against this count.
  if (voice->group) FindOrCreateGroup(voice->group)->playing += 1;
  return true;
}

// Ends the sound but leaves the voice in its list; moving it to the free list is up to the caller.
// Fades and the group count are handled first because Reset clears the fields that identify them.
void TSESoundManager::StopVoice(TSESample* voice) {
  if (!voice->playing) return;
  RemoveFades(voice->playId);
  if (voice->group)
    for (Group& group : groups_)
      if (group.key == voice->group && group.playing > 0) --group.playing;
  driver_->EndSample(voice->handle);
  voice->playing = false;
  voice->Reset();
}

// Depth 1 means the caller itself opened the only walk, so the list can be changed directly. A
// deeper level means an outer loop is still iterating, and the change waits in a pending list.
void TSESoundManager::AddDormant(TSEDormantSample* record) {
  if (dormantDepth_ <= 1) dormant_.push_back(record);
  else dormantAdditions_.push_back(record);
}

void TSESoundManager::RemoveDormant(TSEDormantSample* record) {
  // The direct case deletes the record at once, so the caller must leave its loop straight after.
  if (dormantDepth_ <= 1) {
    dormant_.remove(record);
    delete record;
  } else {
    dormantRemovals_.push_back(record);
  }
}

void TSESoundManager::EndDormantWalk() {
  // Only the outermost walk applies the pending changes, when no loop holds an iterator into the
  // list any more.
  if (--dormantDepth_ != 0) return;
  for (TSEDormantSample* record : dormantRemovals_) {
    dormant_.remove(record);
    delete record;
  }
  for (TSEDormantSample* record : dormantAdditions_) dormant_.push_back(record);
  dormantRemovals_.clear();
  dormantAdditions_.clear();
}

void TSESoundManager::MakeDormant(const TSEResourceSound& record) {
  BeginDormantWalk();
  auto* dormant = new TSEDormantSample;
  dormant->record.CopyResourceFields(record);
  // Update counts this down and tries the sound again once it drops below zero.
  dormant->countdown = kDormantRetry;
  AddDormant(dormant);
  EndDormantWalk();
}

// Looks among the active voices first, then the dormant records. True means the id was found,
// which includes a sound that has only begun to fade out and will be stopped by Update.
bool TSESoundManager::StopSample(int32_t playId, bool fadeOut) {
  for (auto it = active_.begin(); it != active_.end(); ++it) {
    TSESample* voice = *it;
    if (voice->playId != playId) continue;
    if (fadeOut && voice->fadeTime > 0) {
      FadeOutAndStop(voice, 0.0f);
      return true;
    }
    StopVoice(voice);
    // StopVoice returns early for a voice that is not playing, so the reset here makes sure it
    // enters the free list blank.
    voice->Reset();
    active_.erase(it);
    free_.push_back(voice);
    return true;
  }
  BeginDormantWalk();
  bool found = false;
  for (TSEDormantSample* record : dormant_) {
    if (record->record.playId != playId) continue;
    // A record already waiting for removal counts as gone; queuing it twice would delete it twice.
    if (std::find(dormantRemovals_.begin(), dormantRemovals_.end(), record) != dormantRemovals_.end()) continue;
    RemoveDormant(record);  // the loop ends here: the list may have changed
    found = true;
    break;
  }
  EndDormantWalk();
  return found;
}

void TSESoundManager::StopAllSamples() {
  for (TSESample* voice : active_) {
    StopVoice(voice);
    voice->Reset();
    free_.push_back(voice);
  }
  active_.clear();
  if (dormantDepth_ == 0) {
    for (TSEDormantSample* record : dormant_) delete record;
    dormant_.clear();
  } else {
    for (TSEDormantSample* record : dormant_) dormantRemovals_.push_back(record);
  }
}

// Uses the dedicated song voice and never interrupts: while a song is playing, a new request
// returns true and changes nothing. The flag also keeps PlayStream from starting music on top of
// it.
bool TSESoundManager::PlaySong(const TSESamplePlayInfo& record) {
  if (!musicAllowed || muted || !song_) return false;
  if (songPlaying_) return true;
  songPlaying_ = true;
  const float effects = effectsVolume;
  // SampleLevel reads effectsVolume, so the music volume is lent to it for this one start and the
  // old value put back. With effects 1.0 and music 0.4, the song starts at the 0.4 level.
  effectsVolume = musicVolume;
  StartSampleVoice(song_.get(), record, 0);
  effectsVolume = effects;
  return true;
}

void TSESoundManager::SetMusicVolume(float level) {
  musicVolume = level;
  RelevelStreams(true, 0);
  if (song_ && song_->IsValid()) {
    const float effects = effectsVolume;
    // The same temporary exchange as in PlaySong, so the running song follows the music volume.
    effectsVolume = musicVolume;
    song_->ApplyVolume(this);
    effectsVolume = effects;
  }
}

// --- Fades -------------------------------------------------------------------------

void TSESoundManager::RemoveFades(int32_t playId) {
  fades_.erase(std::remove_if(fades_.begin(), fades_.end(), [&](const Fade& f) { return f.playId == playId; }),
               fades_.end());
}

void TSESoundManager::AddFade(const Fade& fade) {
  // Keeps at most one fade per play id; two would overwrite each other's volume on every update.
  RemoveFades(fade.playId);
  fades_.push_back(fade);
}

// A positive time is used as given. Otherwise the sound's own fade time applies, capped at 4
// seconds: 1500000 us gives 1.5 s and 6000000 us gives 4 s. The stop itself is left to Update.
void TSESoundManager::FadeOutAndStop(TSEBaseSound* sound, float seconds) {
  float time = seconds;
  if (!(time > 0.0f)) time = std::min(Seconds(sound->fadeTime), 4.0f);
  AddFade(Fade{sound->volume, 0.0f, time, 0.0f, sound, sound->playId, true});
}

void TSESoundManager::FadeIn(TSEBaseSound* sound, float target) {
  AddFade(Fade{sound->volume, target, Seconds(sound->fadeTime), 0.0f, sound, sound->playId, false});
}

void TSESoundManager::FadeGlobalLevel(float target, float seconds) {
  // Being at the target is not enough to return: a running fade would carry the level away again,
  // so it is replaced. The new fade starts from the current level, which avoids a jump.
  if (target == globalLevel && !(globalFade_.duration > 0.0f)) return;
  globalFade_ = LevelFade{globalLevel, target, seconds, 0.0f};
}

void TSESoundManager::ClearFades(bool keepMusic) {
  duckingFade_ = LevelFade();
  globalFade_ = LevelFade();
  // music_ must still hold the current record here, so callers that also reset it have to clear
  // the fades first.
  const bool keep = keepMusic && music_.IsValid();
  fades_.erase(std::remove_if(fades_.begin(), fades_.end(),
                              [&](const Fade& f) { return !(keep && f.playId == music_.playId); }),
               fades_.end());
}

bool TSESoundManager::StepLevelFade(LevelFade& fade, float dt, float* level) {
  if (!(fade.duration > 0.0f)) return false;
  fade.elapsed += dt;
  if (fade.elapsed >= fade.duration) {
    *level = fade.end;
    fade = LevelFade();
  } else {
    *level = fade.start + (fade.end - fade.start) * fade.elapsed / fade.duration;
  }
  return true;
}

void TSESoundManager::RelevelSamples(bool forced) {
  // Sounds that ignore the master levels are skipped when only a master level changed; forced is
  // for a change of the volume they do follow.
  for (TSESample* voice : active_)
    if (forced || !voice->ignoresMasterLevels) voice->ApplyVolume(this);
}

void TSESoundManager::RelevelStreams(bool forced, int32_t channel) {
  for (TSEStream* stream : streams_) {
    // Channel -1 stands for every stream that is neither music (0) nor ambience (1).
    const bool matches = channel == -1 ? (stream->channel != 0 && stream->channel != 1) : stream->channel == channel;
    if (matches && (forced || !stream->ignoresMasterLevels)) stream->ApplyVolume(this);
  }
}

void TSESoundManager::UpdateDucking() {
  if (muted) return;
  float target = 1.0f;
  // The strongest ducking wins: streams asking for 0.5 and 0.3 give 0.3, and once the second is
  // gone the target rises to 0.5. With no streams it is 1.0.
  for (TSEStream* stream : streams_) target = std::min(target, stream->duckLevel);
  if (target != duckingLevel || duckingFade_.duration > 0.0f)
    duckingFade_ = LevelFade{duckingLevel, target, duckingFadeTime, 0.0f};
  if (!(duckingFade_.duration > 0.0f) && target != duckingLevel) {
    // A fade time of 0 ducks at once.
    duckingLevel = target;
    RelevelSamples(false);
    for (int32_t channel : {-1, 1, 0}) RelevelStreams(false, channel);
  }
}

// --- Update ------------------------------------------------------------------------

void TSESoundManager::Update(int64_t elapsed) {
  // Distance low-pass.
  for (TSESample* voice : active_) {
    // A negative start switches the distance filter off for this sound.
    if (!voice->positional || voice->lowPassStart < 0.0f) continue;
    const float d = std::sqrt(DistanceSquared(voice->position));
    float low = voice->lowPassStart, high = voice->lowPassEnd;
    // A start of exactly 0 asks for the manager's defaults, which scale the sound's own distances
    // by the configured factors.
    if (voice->lowPassStart == 0.0f) {
      low = voice->minimumDistance * lowPassMinimumFactor;
      high = voice->maximumDistance * lowPassMaximumFactor;
    }
    // Unfiltered below low and fully cut above high, linear between: with low 20 and high 100, a
    // distance of 60 gives 0.5. The inner test avoids dividing by zero when the two are equal.
    const float cut = d < low ? 1.0f : (d > high ? 0.0f : (high > low ? 1.0f - (d - low) / (high - low) : 0.0f));
    driver_->SetSampleLowPass(voice->handle, cut);
  }
  // Dormant sounds.
  if (soundAllowed) {
    // Retries made during the walk add and remove through the pending lists.
    BeginDormantWalk();
    for (auto it = dormant_.begin(); it != dormant_.end();) {
      TSEDormantSample* record = *it;
      record->countdown -= elapsed;
      if (record->countdown >= 0) {
        ++it;
        continue;
      }
      TSESamplePlayInfo retry;
      retry.CopyFrom(record->record);
      // Raises the depth to 2 during the attempt, so a voice displaced by it and made dormant goes
      // to the pending list instead of the list being walked.
      ++dormantDepth_;
      const bool started = TryPlaySample(retry);
      --dormantDepth_;
      if (!started) {
        record->countdown = kDormantRetry;
        ++it;
        continue;
      }
      // The sound now lives on a voice, so its dormant record is dropped; erase hands back the
      // next position.
      it = dormant_.erase(it);
      delete record;
    }
    EndDormantWalk();
  }
  // Groups.
  for (Group& group : groups_)
    if (group.remainingDelay > 0) group.remainingDelay = std::max<int64_t>(0, group.remainingDelay - elapsed);
  // A group with no delay left and nothing playing holds nothing that still restricts a request,
  // so it is dropped.
  groups_.erase(std::remove_if(groups_.begin(), groups_.end(),
                               [](const Group& g) { return g.remainingDelay <= 0 && g.playing == 0; }),
                groups_.end());
  // Opens at most one queued preload per update, which spreads the cost of opening files.
  OpenPreloadedStream();
  // Fades.
  const float dt = Seconds(elapsed);
  float level = 0.0f;
  if (StepLevelFade(duckingFade_, dt, &level)) {
    duckingLevel = level;
    RelevelSamples(false);
    for (int32_t channel : {-1, 1, 0}) RelevelStreams(false, channel);
  }
  if (StepLevelFade(globalFade_, dt, &level)) {
    globalLevel = level;
    RelevelSamples(false);
    for (int32_t channel : {-1, 1, 0}) RelevelStreams(false, channel);
  }
  // Stops are collected and carried out after the loop, because stopping a sound removes its fades
  // from the very list being walked.
  std::vector<int32_t> stops;
  for (size_t i = 0; i < fades_.size();) {
    Fade& fade = fades_[i];
    fade.elapsed += dt;
    const bool over = fade.elapsed >= fade.duration;
    fade.sound->volume = over ? fade.end : fade.start + (fade.end - fade.start) * fade.elapsed / fade.duration;
    // The volume is always stored, but it is sent to the driver only when the sound has a voice.
    if (fade.sound->IsVoice()) fade.sound->ApplyVolume(this);
    if (!over) {
      ++i;
      continue;
    }
    if (fade.stopAtEnd) stops.push_back(fade.playId);
    // The next fade moves into this index, so i stays where it is.
    fades_.erase(fades_.begin() + static_cast<std::ptrdiff_t>(i));
  }
  for (int32_t playId : stops) {
    if (StopSample(playId, false) || StopStream(playId, false)) continue;
    // The song is in neither the active list nor the streams, so it needs its own check.
    if (song_ && songPlaying_ && song_->playId == playId) {
      StopVoice(song_.get());
      songPlaying_ = false;
    }
  }
}

// --- Streams -----------------------------------------------------------------------

std::string TSESoundManager::ResolveStreamName(const char* name) const {
  if (!name || !*name) return std::string();
  const std::string text(name);
  if (text.find(":\\") != std::string::npos || text.find(":/") != std::string::npos || text[0] == '/' ||
      text[0] == '\\')
    return std::string();
  // No ".." component anywhere.
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find_first_of("\\/", start);
    if (end == std::string::npos) end = text.size();
    // Compares whole components, so "..\a.ogg" is refused while "a..b.ogg" passes.
    if (text.compare(start, end - start, "..") == 0) return std::string();
    start = end + 1;
  }
  std::string path = baseFolder_ + text;
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

bool TSESoundManager::OpenStream(TSEStream* stream, const TSEStreamPlayInfo& record) {
  if (stream->stream) CloseStream(stream);
  stream->CopyFrom(record);
  const std::string path = ResolveStreamName(record.name);
  plat::audio::StreamHandle handle = 0;
  if (path.empty()) {
    DebugPrintf("Stream \"%s\" refused: not a name below the base folder", kDebugError, record.name);
  } else {
    for (auto it = preloaded_.begin(); it != preloaded_.end(); ++it) {
      // A preloaded stream with the same name, ignoring case, gives up its open handle instead of
      // the file being opened again. This applies to preload requests too, so a repeated preload
      // takes over the earlier handle.
      if (strcasecmp((*it)->name, record.name) != 0) continue;
      handle = (*it)->stream;
      (*it)->stream = 0;
      (*it)->sampleHandle = 0;
      (*it)->callback = TSECallbackRecord();
      // Its handle and callback were cleared first: the handle lives on in the new stream, and no
      // callback may announce the end of the preload.
      delete *it;
      preloaded_.erase(it);
      break;
    }
    if (!handle) handle = driver_->OpenStream(path.c_str(), record.loadWhole ? 99999999 : 0);
  }
  if (!handle) {
    // The stream never opened, so CloseStream will not post this callback; it is sent here so the
    // requester still gets its answer.
    if (stream->callback.function) PostCallback(stream->callback);
    stream->Reset();
    return false;
  }
  stream->stream = handle;
  stream->sampleHandle = driver_->GetStreamSample(handle);
  stream->Apply3D();
  stream->StartFadeIn(this);
  stream->ApplyVolume(this);
  stream->ApplyReverb(this);
  stream->ApplyLooping();
  stream->ApplyRate();
  // A handle taken from a preload still carries the preload's play id, so the new one has to be
  // set.
  driver_->SetStreamUserData(handle, stream->playId);
  driver_->SetStreamEndCallback(handle, &OnSoundEnded);
  driver_->StartStream(handle);
  if (stream->paused) driver_->PauseStream(handle, true);
  return true;
}

void TSESoundManager::CloseStream(TSEStream* stream) {
  // Fades are removed first because they point at this stream. Clearing the handle afterwards
  // keeps DeleteStream from closing it, and posting the callback, a second time.
  RemoveFades(stream->playId);
  if (stream->stream) driver_->CloseStream(stream->stream);
  stream->stream = 0;
  stream->sampleHandle = 0;
  if (stream->callback.function) PostCallback(stream->callback);
}

void TSESoundManager::DeleteStream(TSEStream* stream) {
  if (stream->stream) CloseStream(stream);
  delete stream;
}

void TSESoundManager::PlayStream(const TSEStreamPlayInfo& record) {
  if (record.channel == TSEStreamPlayInfo::kMusic) {
    if (songPlaying_) return;
    // Has to precede the copy into music_, because StopMusic finds the old stream by the play id
    // stored there. The old music fades out over the new one's fade time, so the two cross over.
    StopMusic(Seconds(record.fadeTime));
    music_.CopyFrom(record);
    // The record is kept even when music is not allowed, but no stream is opened.
    if (!musicAllowed) return;
  } else if (record.channel == TSEStreamPlayInfo::kAmbient) {
    StopAmbient(Seconds(record.fadeTime));
    ambient_.CopyFrom(record);
    if (!ambientAllowed) return;
  }
  auto* stream = new TSEStream(this);
  if (!OpenStream(stream, record)) {
    delete stream;
    return;
  }
  streams_.push_back(stream);
  DebugPrintf("Stream \"%s\" started (%s), fading in over %lld us, loop count %d", kDebugInfo, record.name,
              record.channel == TSEStreamPlayInfo::kMusic     ? "music"
              : record.channel == TSEStreamPlayInfo::kAmbient ? "ambience"
                                                              : "other",
              static_cast<long long>(record.fadeTime), record.loopCount);
  if (record.ducking) UpdateDucking();
}

bool TSESoundManager::StopStream(int32_t playId, bool fadeOut) {
  for (auto it = streams_.begin(); it != streams_.end(); ++it) {
    TSEStream* stream = *it;
    if (stream->playId != playId) continue;
    if (fadeOut && stream->fadeTime > 0) {
      FadeOutAndStop(stream, 0.0f);
      return true;
    }
    // Taken off the list before deletion, so UpdateDucking then looks only at the streams that
    // remain.
    streams_.erase(it);
    DeleteStream(stream);
    UpdateDucking();
    return true;
  }
  return false;
}

void TSESoundManager::StopMusic(float seconds) {
  if (!music_.IsValid()) return;
  // A positive time fades the current music over exactly that long; otherwise StopSound uses the
  // fade time the stream was started with.
  if (seconds > 0.0f) {
    for (TSEStream* stream : streams_)
      if (stream->playId == music_.playId) FadeOutAndStop(stream, seconds);
    return;
  }
  StopSound(music_.playId, true);
}

void TSESoundManager::StopAmbient(float seconds) {
  if (!ambient_.IsValid()) return;
  if (seconds > 0.0f) {
    for (TSEStream* stream : streams_)
      if (stream->playId == ambient_.playId) FadeOutAndStop(stream, seconds);
    return;
  }
  // Unlike the music, ambience without a given time ends at once.
  StopSound(ambient_.playId, false);
}

void TSESoundManager::FadeMusic(float target, float seconds) {
  if (!music_.IsValid()) return;
  for (TSEStream* stream : streams_)
    if (stream->playId == music_.playId)
      AddFade(Fade{stream->volume, target, seconds, 0.0f, stream, stream->playId, false});
}

void TSESoundManager::FadeAmbient(float target, float seconds) {
  if (!ambient_.IsValid()) return;
  for (TSEStream* stream : streams_)
    if (stream->playId == ambient_.playId)
      AddFade(Fade{stream->volume, target, seconds, 0.0f, stream, stream->playId, false});
}

void TSESoundManager::PauseStreams(int32_t channel, bool paused) {
  for (TSEStream* stream : streams_) {
    // Streams already in the wanted state are skipped, so repeated requests do not reach the
    // driver. The channel is compared exactly; -1 has no wider meaning here.
    if (stream->channel != channel || (stream->paused != 0) == paused) continue;
    stream->paused = paused ? 1 : 0;
    if (stream->stream) driver_->PauseStream(stream->stream, paused);
  }
}

void TSESoundManager::StopStreams(bool keepMusic, bool keepAmbient) {
  // Resetting the record first means a channel that is not kept has no play id left to match. The
  // tests for 0 below stop an empty record from protecting a stream.
  if (!keepMusic) music_.Reset();
  if (!keepAmbient) ambient_.Reset();
  for (auto it = streams_.begin(); it != streams_.end();) {
    TSEStream* stream = *it;
    const bool kept = (keepMusic && stream->playId == music_.playId && music_.playId != 0) ||
                      (keepAmbient && stream->playId == ambient_.playId && ambient_.playId != 0);
    if (kept) {
      ++it;
      continue;
    }
    it = streams_.erase(it);
    DeleteStream(stream);
  }
}

// Only queues the request; the file is opened by a later Update. The completion array must stay
// alive until it is signalled.
void TSESoundManager::QueuePreload(const TSEStreamPlayInfo& record, int32_t* completion) {
  Preload request;
  request.record.CopyFrom(record);
  request.completion = completion;
  preloads_.push_back(request);
}

void TSESoundManager::OpenPreloadedStream() {
  if (preloads_.empty()) return;
  Preload request = preloads_.front();
  preloads_.pop_front();
  // OpenStream starts the stream and then pauses it, which leaves it open and silent until a play
  // request claims it by name.
  request.record.paused = 1;
  auto* stream = new TSEStream(this);
  if (OpenStream(stream, request.record)) preloaded_.push_back(stream);
  else delete stream;
  // Signalled whether or not the stream opened, so a waiter is not left hanging; the play id is
  // written before the done slot.
  if (request.completion) {
    request.completion[0] = request.record.playId;
    request.completion[2] = 1;
  }
}

void TSESoundManager::ClearPreloadedStreams() {
  for (Preload& request : preloads_)
    if (request.completion) request.completion[2] = 1;
  preloads_.clear();
  for (TSEStream* stream : preloaded_) DeleteStream(stream);
  preloaded_.clear();
}

HRESULT TSESoundManager::MeasureStreamFile(const char* name, int64_t* milliseconds) {
  // A refused name comes back as an empty path and is treated like a file that cannot be opened.
  // The output is written only on success and may be null.
  const std::string path = ResolveStreamName(name);
  const int64_t length = path.empty() ? -1 : plat::audio::MeasureSoundFile(path.c_str());
  if (length < 0) {
    DebugPrintf("Failed to open a stream handle for %s while measuring stream length!\n", kDebugError,
                name ? name : "");
    return E_FAIL;
  }
  if (milliseconds) *milliseconds = length;
  return 0;
}

int64_t TSESoundManager::GetStreamLengthMs(int32_t playId) {
  // Only playing streams are searched, so the id of a preloaded one gives -1.
  for (TSEStream* stream : streams_)
    if (stream->playId == playId && stream->stream) return driver_->GetStreamLengthMs(stream->stream);
  return -1;
}

// --- Both --------------------------------------------------------------------------

void TSESoundManager::StopSound(int32_t playId, bool fadeOut) {
  if (StopSample(playId, fadeOut) || StopStream(playId, fadeOut)) return;
  // The song has no fade-out path here and stops at once even when a fade is asked for.
  if (song_ && songPlaying_ && song_->playId == playId) {
    StopVoice(song_.get());
    songPlaying_ = false;
  }
}

void TSESoundManager::SetListener(const float p[3], const float f[3], const float u[3]) {
  listener[0] = p[0];
  listener[1] = p[1];
  listener[2] = p[2];
  driver_->SetListenerPosition(p[0], p[1], -p[2]);
  driver_->SetListenerOrientation(f[0], f[1], -f[2], u[0], u[1], -u[2]);
}

void TSESoundManager::SetGlobalReverb(float time, float delay, float damping) {
  // Limits the reverb to at most 8.0 for the time, 0.25 for the delay and 1.0 for the damping,
  // none below zero.
  driver_->SetMasterReverb(Clamp(time, 0.0f, 8.0f), Clamp(delay, 0.0f, 0.25f), Clamp(damping, 0.0f, 1.0f));
}

// May return a dormant sound, which has settings but no voice, so callers must check before
// touching the driver. Preloaded streams and the song are not found, and the pointer is good only
// until the sound is stopped.
TSEBaseSound* TSESoundManager::FindSound(int32_t playId) {
  for (TSESample* voice : active_)
    if (voice->playId == playId) return voice;
  for (TSEDormantSample* record : dormant_)
    if (record->record.playId == playId) return &record->record;
  for (TSEStream* stream : streams_)
    if (stream->playId == playId) return stream;
  return nullptr;
}

void TSESoundManager::SetVolumeKind(int32_t kind, float level) {
  switch (kind) {
    case 1:
      // Kind 1 moves ambience along with the effects, while kind 4 changes ambience alone. Levels
      // are sent with force because sounds that ignore the master levels still follow these
      // volumes.
      effectsVolume = ambientVolume = level;
      RelevelSamples(true);
      RelevelStreams(true, 1);
      break;
    case 2:
      SetMusicVolume(level);
      break;
    case 3:
      speechVolume = level;
      RelevelStreams(true, -1);
      break;
    case 4:
      ambientVolume = level;
      RelevelStreams(true, 1);
      break;
    default:
      break;
  }
}

void TSESoundManager::KillAll(bool alsoMusic, bool alsoAmbient) {
  // Comes before StopStreams, which may reset music_, the record that says which fade to keep. The
  // groups are cleared last because stopping the voices still updates their counts.
  ClearFades(!alsoMusic);
  StopAllSamples();
  StopStreams(!alsoMusic, !alsoAmbient);
  groups_.clear();
}

void TSESoundManager::SetAllowSound(bool allowed) {
  if (allowed == soundAllowed) return;
  soundAllowed = allowed;
  // Allowing sound again only opens the gate for new requests; what was stopped does not come
  // back.
  if (allowed) return;
  ClearFades(true);
  StopAllSamples();
  // The current music and ambience survive, and the other streams are closed.
  StopStreams(true, true);
  groups_.clear();
}

void TSESoundManager::SetMuted(bool value) {
  if (value == muted) return;
  muted = value;
  // Sounds that ignore the master levels also ignore muting, so they need no new volume.
  RelevelSamples(false);
  for (int32_t channel : {1, 0, -1}) RelevelStreams(false, channel);
}

void TSESoundManager::UpdateConfig(float fade, float minimumFactor, float maximumFactor) {
  // Taken in seconds, unlike the microseconds of the initial configuration. The low-pass factors
  // take effect at the next Update.
  duckingFadeTime = fade;
  lowPassMinimumFactor = minimumFactor;
  lowPassMaximumFactor = maximumFactor;
}
