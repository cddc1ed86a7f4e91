/*
 * Plays samples and streams through OpenAL, with libsndfile reading the stream files. A handle
 * names a slot in a fixed array of voices, each with its own OpenAL source; a stream borrows one
 * such voice and feeds it from a ring of small buffers. Setters store a value in the voice and
 * Apply turns the stored values into source settings. A worker thread wakes every 10 ms, refills
 * streams, finds the voices that have stopped and runs their end callbacks with the lock released.
 * The macro must precede the includes, as it makes the extension headers declare the loopback and
 * effect functions called directly below.
 */
#define AL_ALEXT_PROTOTYPES
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <AL/efx.h>
#include <sndfile.h>
#include <strings.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <map>
#include <thread>
#include <vector>

#include "platform/Audio/Audio.h"
#include "platform/Audio/AudioDecode.h"

namespace plat::audio {

namespace {
constexpr int32_t kSources = 192;         // sample handles, streams' included
constexpr int32_t kStreamBuffers = 4;      // queued per stream
// Four buffers hold 32768 frames, about 0.74 seconds at 44100 Hz, which is how far a stream can
// play on without being refilled.
constexpr int32_t kStreamFrames = 8192;    // frames per stream buffer
constexpr int32_t kMaxQueuedLoops = 256;   // loop counts above it play this many passes

// Anything but one channel counts as stereo and anything but 8 bits as 16, so callers must have
// ruled out other layouts.
ALenum Format(int32_t channels, int32_t bits) {
  if (channels == 1) return bits == 8 ? AL_FORMAT_MONO8 : AL_FORMAT_MONO16;
  return bits == 8 ? AL_FORMAT_STEREO8 : AL_FORMAT_STEREO16;
}
}  // namespace

// Everything shared between the public methods and the worker. The helpers expect the lock to be
// held, except Run, which takes it.
struct OpenALDriver::State {
  // One slot of the array. Its OpenAL objects are made at the first use and outlive a release,
  // while the other values are reset at the next allocation.
  struct Voice {
    ALuint source = 0;
    ALuint buffer = 0;
    ALuint filter = 0;
    bool allocated = false;
    // True from the start until the end is seen or the voice is stopped by a call; a paused stream
    // stays true.
    bool playing = false;
    // Set by the first SetSample3DPosition and cleared by new sample data; it decides between
    // distance gain and pan in Apply.
    bool positional = false;
    int32_t stream = 0;  // the stream the voice plays, 0 for samples
    int32_t channels = 1;
    int32_t sourceRate = 0;
    // Zero or less means the sound's own rate.
    int32_t rate = -1;
    int64_t dataBytes = 0;     // of the buffer
    int64_t originalBytes = 0; // of the data handed over
    // Used by the next StartSample, which scales it from originalBytes to dataBytes.
    int64_t offset = 0;        // in the data handed over
    int32_t loopCount = 1;
    float position[3] = {0, 0, 0};
    float distances[2] = {1, 1};
    FalloffFunction falloff = nullptr;
    float volume = 1.0f;
    float pan = 0.5f;
    float wet = 0.0f;
    float lowPass = 1.0f;
    int32_t userData = 0;
    EndCallback callback = nullptr;
  };
  // An open file and the voice it plays on. The voice's stream field points back here, and the two
  // links are made and broken together.
  struct Stream {
    SNDFILE* file = nullptr;
    SF_INFO info{};
    SampleHandle sample = 0;
    ALuint buffers[kStreamBuffers] = {};
    int32_t loopCount = 1;
    // How often the file has been read to its end; compared with loopCount, where 0 means endless.
    int32_t passes = 0;
    bool atEnd = false;  // the file is read out for the last pass
    bool started = false;
    bool paused = false;
    int64_t lengthMs = -1;
  };

  std::mutex lock;
  std::condition_variable wake;
  bool loopback = false;
  bool quit = false;
  ALCdevice* device = nullptr;
  ALCcontext* context = nullptr;
  // False when effects are missing or could not be set up; filters and reverb are then left alone.
  bool efx = false;
  ALuint reverbSlot = 0;
  ALuint reverb = 0;
  float listener[3] = {0, 0, 0};
  Voice voices[kSources];
  std::map<int32_t, Stream> streams;
  int32_t nextStream = 1;
  std::thread thread;

  // Handle h is slot h - 1, so 0 can mean no sample. Free slots give null as well.
  Voice* Find(SampleHandle handle) {
    return handle >= 1 && handle <= kSources && voices[handle - 1].allocated ? &voices[handle - 1] : nullptr;
  }
  Stream* FindStream(StreamHandle handle) {
    auto found = streams.find(handle);
    return found == streams.end() ? nullptr : &found->second;
  }

  // Position, gain, pitch and filters from the voice's values: the engine's
  // falloff is the gain (OpenAL's own rolloff is 0); a voice without a
  // position pans with a position relative to the listener.
  void Apply(Voice& v) {
    // A slot that was never allocated has no source to set.
    if (!v.source) return;
    float gain = v.volume;
    if (v.positional) {
      alSourcei(v.source, AL_SOURCE_RELATIVE, AL_FALSE);
      alSource3f(v.source, AL_POSITION, v.position[0], v.position[1], v.position[2]);
      const float dx = v.position[0] - listener[0];
      const float dy = v.position[1] - listener[1];
      const float dz = v.position[2] - listener[2];
      const float distance = std::sqrt(dx * dx + dy * dy + dz * dz);
      // The falloff function is called with the lock held, so it must not call the driver.
      if (v.falloff) {
        gain *= v.falloff(distance, v.distances[0], v.distances[1]);
      } else if (distance > v.distances[1]) {
        // Without a falloff function the gain is full up to the minimum distance, then minimum /
        // distance, and zero past the maximum. With distances 5 and 50, a sound 20 away plays at a
        // quarter of its volume.
        gain = 0.0f;
      } else if (distance > v.distances[0] && distance > 0.0f) {
        gain *= v.distances[0] / distance;
      }
    } else {
      // Pan 0 is left, 0.5 the middle and 1 right. The point lies on a unit circle in front of the
      // listener: pan 0.75 gives x = 0.5 and z = -0.87. The clamp also keeps the square root's
      // argument from going negative.
      const float x = std::clamp(v.pan * 2.0f - 1.0f, -1.0f, 1.0f);
      alSourcei(v.source, AL_SOURCE_RELATIVE, AL_TRUE);
      alSource3f(v.source, AL_POSITION, x, 0.0f, -std::sqrt(1.0f - x * x));
    }
    alSourcef(v.source, AL_GAIN, std::clamp(gain, 0.0f, 1.0f));
    // Pitch is the wanted rate over the data's rate: 44100 for 22050 Hz data gives 2. The lower
    // bound keeps it above zero, which OpenAL does not accept.
    alSourcef(v.source, AL_PITCH, v.rate > 0 && v.sourceRate > 0 ? std::clamp(float(v.rate) / float(v.sourceRate), 0.01f, 10.0f)
                                                                  : 1.0f);
    if (efx && v.filter) {
      // A source takes a copy of the filter's values when it is attached, so each change has to
      // attach it again.
      alFilterf(v.filter, AL_LOWPASS_GAIN, 1.0f);
      alFilterf(v.filter, AL_LOWPASS_GAINHF, std::clamp(v.lowPass, 0.0f, 1.0f));
      alSourcei(v.source, AL_DIRECT_FILTER, static_cast<ALint>(v.filter));
      // The wet level works as a switch: any value above 0 sends the voice to the reverb slot in
      // full.
      alSource3i(v.source, AL_AUXILIARY_SEND_FILTER, v.wet > 0.0f ? static_cast<ALint>(reverbSlot) : AL_EFFECTSLOT_NULL,
                 0, AL_FILTER_NULL);
    }
  }

  void Detach(Voice& v) {
    // The source must be stopped before its buffer can be taken away. Setting buffer 0 also
    // empties a queue, which frees the buffers for refilling or deletion. As playing is cleared,
    // no end callback follows.
    alSourceStop(v.source);
    alSourcei(v.source, AL_BUFFER, 0);
    v.playing = false;
  }

  // Fills a stream buffer; false when nothing is left to play.
  bool Fill(Stream& s, ALuint buffer) {
    MemoryBlock block(static_cast<size_t>(kStreamFrames) * s.info.channels * 2);
    auto* pcm = static_cast<int16_t*>(block.data);
    if (!pcm) return false;
    sf_count_t got = 0;
    // Reads on across the end of the file so that loops join without a gap. A 3000-frame file with
    // loop count 3 fills the first buffer with 3000 + 3000 + 2192 frames and the second with the
    // remaining 808.
    while (got < kStreamFrames && !s.atEnd) {
      const sf_count_t n = sf_readf_short(s.file, pcm + got * s.info.channels, kStreamFrames - got);
      if (n > 0) {
        got += n;
        continue;
      }
      // The file is read out: another pass when loops remain (0 forever).
      ++s.passes;
      // The test for frames keeps an endless loop over an empty file from spinning here for good.
      const bool again = (s.loopCount <= 0 || s.passes < s.loopCount) && s.info.frames > 0;
      if (!again || sf_seek(s.file, 0, SEEK_SET) != 0) s.atEnd = true;
    }
    if (got <= 0) return false;
    // OpenAL copies the data, so the block is not needed after this call.
    alBufferData(buffer, Format(s.info.channels, 16), pcm, static_cast<ALsizei>(got * s.info.channels * 2),
                 s.info.samplerate);
    return true;
  }

  // Refills the streams' played buffers and restarts a stream that ran dry
  // before its end.
  void ServiceStreams() {
    for (auto& [handle, s] : streams) {
      Voice* v = Find(s.sample);
      // Streams that were not started or have ended are left alone.
      if (!v || !s.started || !v->playing) continue;
      ALint processed = 0;
      alGetSourcei(v->source, AL_BUFFERS_PROCESSED, &processed);
      while (processed-- > 0) {
        ALuint buffer = 0;
        alSourceUnqueueBuffers(v->source, 1, &buffer);
        // A buffer that Fill had nothing for stays out of the queue, so the queue runs empty after
        // the last pass.
        if (Fill(s, buffer)) alSourceQueueBuffers(v->source, 1, &buffer);
      }
      ALint state = 0, queued = 0;
      alGetSourcei(v->source, AL_SOURCE_STATE, &state);
      alGetSourcei(v->source, AL_BUFFERS_QUEUED, &queued);
      // A source stops by itself when it has played all it had; buffers queued since then need a
      // new play call. A paused stream waits for PauseStream instead.
      if (state == AL_STOPPED && queued > 0 && !s.paused) alSourcePlay(v->source);
    }
  }

  // The voices that stopped since the last look: their end callbacks.
  std::vector<std::pair<EndCallback, int32_t>> CollectEnds() {
    std::vector<std::pair<EndCallback, int32_t>> ended;
    for (Voice& v : voices) {
      if (!v.allocated || !v.playing) continue;
      ALint state = 0;
      alGetSourcei(v.source, AL_SOURCE_STATE, &state);
      // Paused sources and those not yet played report other states, so they do not count as
      // ended.
      if (state != AL_STOPPED) continue;
      // A stopped stream may only have run dry. It has ended when the file is read out and no
      // unplayed buffer is left in its queue.
      if (v.stream) {
        ALint queued = 0;
        alGetSourcei(v.source, AL_BUFFERS_QUEUED, &queued);
        ALint processed = 0;
        alGetSourcei(v.source, AL_BUFFERS_PROCESSED, &processed);
        Stream* s = FindStream(v.stream);
        if (s && !(s->atEnd && processed >= queued)) continue;
      }
      // Cleared here so that one start gives at most one callback.
      v.playing = false;
      if (v.callback) ended.emplace_back(v.callback, v.userData);
    }
    return ended;
  }

  void Run() {
    std::unique_lock<std::mutex> guard(lock);
    while (!quit) {
      wake.wait_for(guard, std::chrono::milliseconds(10));
      // Without a context there is nothing to ask OpenAL about, so the thread idles until Open.
      if (quit || !context) continue;
      // Refilling comes first, so that a stream which ran dry is running again before the ends are
      // judged.
      ServiceStreams();
      auto ended = CollectEnds();
      // Callbacks may call the driver, whose methods take this lock. They work from copied values,
      // since a voice can be released or reused in the meantime.
      guard.unlock();
      for (auto& [callback, value] : ended) callback(value);
      guard.lock();
    }
  }

  // The caller holds the lock. The source lets go of the buffers before they are deleted, because
  // OpenAL refuses to delete a buffer in use. The voice becomes free but keeps its source, and the
  // map entry goes last because s points into it. No end callback is run.
  void CloseStreamLocked(StreamHandle handle) {
    Stream* s = FindStream(handle);
    if (!s) return;
    if (Voice* v = Find(s->sample)) {
      Detach(*v);
      v->stream = 0;
      v->allocated = false;
    }
    alDeleteBuffers(kStreamBuffers, s->buffers);
    sf_close(s->file);
    streams.erase(handle);
  }
};

OpenALDriver::OpenALDriver(bool loopback) : state_(std::make_unique<State>()) {
  state_->loopback = loopback;
  // Started after the mode is set; it finds no context and idles until Open succeeds.
  state_->thread = std::thread([this] { state_->Run(); });
}

OpenALDriver::~OpenALDriver() {
  // Close takes the lock itself, so it has to run before the block below. The thread is joined
  // before the state it uses is destroyed.
  Close();
  {
    std::lock_guard<std::mutex> guard(state_->lock);
    state_->quit = true;
  }
  state_->wake.notify_all();
  state_->thread.join();
}

// Opens the default device and closes it again, to learn whether there is one.
bool OpenALDriver::DeviceAnswers() {
  ALCdevice* device = alcOpenDevice(nullptr);
  if (!device) return false;
  alcCloseDevice(device);
  return true;
}

bool OpenALDriver::Open(int32_t rate, int32_t, int32_t, int32_t) {
  std::lock_guard<std::mutex> guard(state_->lock);
  State& s = *state_;
  // A second Open succeeds without applying the new rate.
  if (s.context) return true;
  if (rate <= 0) rate = 48000;
  if (s.loopback) {
    s.device = alcLoopbackOpenDeviceSOFT(nullptr);
    // Render hands out 16-bit stereo, so a loopback device that cannot do this at the given rate
    // is given up.
    if (s.device && !alcIsRenderFormatSupportedSOFT(s.device, rate, ALC_STEREO_SOFT, ALC_SHORT_SOFT)) {
      alcCloseDevice(s.device);
      s.device = nullptr;
    }
  } else {
    s.device = alcOpenDevice(nullptr);
  }
  if (!s.device) return false;
  // Names and values in pairs, ended by 0. The source counts ask for enough sources for every
  // voice, whether mono or stereo.
  const ALCint loopbackAttributes[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_SHORT_SOFT,
                                       ALC_FREQUENCY,            rate,            ALC_MONO_SOURCES,     kSources,
                                       ALC_STEREO_SOURCES,       kSources,        ALC_MAX_AUXILIARY_SENDS, 1,
                                       0};
  const ALCint deviceAttributes[] = {ALC_FREQUENCY, rate, ALC_MONO_SOURCES, kSources, ALC_STEREO_SOURCES, kSources,
                                     ALC_MAX_AUXILIARY_SENDS, 1, 0};
  s.context = alcCreateContext(s.device, s.loopback ? loopbackAttributes : deviceAttributes);
  // A failure undoes what was opened, so the driver counts as closed and Open can be tried again.
  if (!s.context || !alcMakeContextCurrent(s.context)) {
    if (s.context) alcDestroyContext(s.context);
    alcCloseDevice(s.device);
    s.context = nullptr;
    s.device = nullptr;
    return false;
  }
  s.efx = alcIsExtensionPresent(s.device, "ALC_EXT_EFX") == ALC_TRUE;
  if (s.efx) {
    alGenAuxiliaryEffectSlots(1, &s.reverbSlot);
    alGenEffects(1, &s.reverb);
    alEffecti(s.reverb, AL_EFFECT_TYPE, AL_EFFECT_REVERB);
    // The reverb is silent until SetMasterReverb gives it a time.
    alAuxiliaryEffectSlotf(s.reverbSlot, AL_EFFECTSLOT_GAIN, 0.0f);
    alAuxiliaryEffectSloti(s.reverbSlot, AL_EFFECTSLOT_EFFECT, static_cast<ALint>(s.reverb));
    if (alGetError() != AL_NO_ERROR) s.efx = false;
  }
  // OpenAL's distance gain is switched off because Apply works out the gain itself.
  alDistanceModel(AL_NONE);
  return true;
}

// Does nothing when not open. Streams go first, since closing one gives back its voice; then each
// source goes before its buffer and filter, and the effect slot before the effect it holds. The
// voices are reset, so the next Open starts with fresh objects.
void OpenALDriver::Close() {
  std::lock_guard<std::mutex> guard(state_->lock);
  State& s = *state_;
  if (!s.context) return;
  while (!s.streams.empty()) s.CloseStreamLocked(s.streams.begin()->first);
  for (State::Voice& v : s.voices) {
    if (v.source) {
      s.Detach(v);
      alDeleteSources(1, &v.source);
    }
    if (v.buffer) alDeleteBuffers(1, &v.buffer);
    if (v.filter) alDeleteFilters(1, &v.filter);
    v = State::Voice();
  }
  if (s.efx) {
    alDeleteAuxiliaryEffectSlots(1, &s.reverbSlot);
    alDeleteEffects(1, &s.reverb);
  }
  // A context must not be current when it is destroyed.
  alcMakeContextCurrent(nullptr);
  alcDestroyContext(s.context);
  alcCloseDevice(s.device);
  s.context = nullptr;
  s.device = nullptr;
}

bool OpenALDriver::IsOpen() const { return state_->context != nullptr; }

void OpenALDriver::SetMixerChannels(int32_t) {}

// Draws sound from a loopback device; frames must have room for two values per frame, so 480
// frames need 960. Streams are refilled after the drawing, which means one call gets no more of a
// stream than was already queued. End callbacks still come from the worker.
bool OpenALDriver::Render(int16_t* frames, int32_t count) {
  std::lock_guard<std::mutex> guard(state_->lock);
  if (!state_->loopback || !state_->device || count <= 0) return false;
  alcRenderSamplesSOFT(state_->device, frames, count);
  state_->ServiceStreams();
  return true;
}

SampleHandle OpenALDriver::AllocateSample() {
  std::lock_guard<std::mutex> guard(state_->lock);
  State& s = *state_;
  if (!s.context) return 0;
  for (int32_t i = 0; i < kSources; ++i) {
    State::Voice& v = s.voices[i];
    if (v.allocated) continue;
    if (!v.source) {
      // Clears an older error, so that the check below speaks of this source alone.
      alGetError();
      alGenSources(1, &v.source);
      if (alGetError() != AL_NO_ERROR) {
        v.source = 0;
        return 0;
      }
      alGenBuffers(1, &v.buffer);
      if (s.efx) {
        alGenFilters(1, &v.filter);
        alFilteri(v.filter, AL_FILTER_TYPE, AL_FILTER_LOWPASS);
      }
      alSourcef(v.source, AL_ROLLOFF_FACTOR, 0.0f);
    }
    // The OpenAL objects are carried over the reset; losing their names here would leak them.
    const ALuint source = v.source, buffer = v.buffer, filter = v.filter;
    v = State::Voice();
    v.source = source;
    v.buffer = buffer;
    v.filter = filter;
    v.allocated = true;
    return i + 1;
  }
  return 0;
}

void OpenALDriver::ReleaseSample(SampleHandle sample) {
  std::lock_guard<std::mutex> guard(state_->lock);
  State::Voice* v = state_->Find(sample);
  // A stream's voice is given back by CloseStream only.
  if (!v || v->stream) return;
  state_->Detach(*v);
  v->allocated = false;
}

bool OpenALDriver::SetSampleData(SampleHandle sample, const char* hint, const void* data, int64_t size) {
  DecodedSound decoded;
  // Decoding can take long, so it is done before the lock is taken and the worker keeps feeding
  // the streams.
  if (!DecodeSoundData(hint, data, size, &decoded)) return false;
  std::lock_guard<std::mutex> guard(state_->lock);
  State::Voice* v = state_->Find(sample);
  if (!v || v->stream) return false;
  // A buffer cannot be refilled while a source holds it.
  state_->Detach(*v);
  alGetError();
  alBufferData(v->buffer, Format(decoded.channels, decoded.bits), decoded.bytes, static_cast<ALsizei>(decoded.size),
               decoded.rate);
  if (alGetError() != AL_NO_ERROR) return false;
  // New data resets rate, offset, loops, position mode and effects. Volume, pan, distances,
  // falloff, user data and callback stay as they were.
  v->channels = decoded.channels;
  v->sourceRate = decoded.rate;
  v->dataBytes = decoded.size;
  v->originalBytes = size;
  v->rate = -1;
  v->offset = 0;
  v->loopCount = 1;
  v->positional = false;
  v->wet = 0.0f;
  v->lowPass = 1.0f;
  return true;
}

void OpenALDriver::SetSample3DPosition(SampleHandle sample, float x, float y, float z) {
  std::lock_guard<std::mutex> guard(state_->lock);
  if (State::Voice* v = state_->Find(sample)) {
    v->positional = true;
    v->position[0] = x;
    v->position[1] = y;
    v->position[2] = z;
    state_->Apply(*v);
  }
}

void OpenALDriver::SetSample3DDistances(SampleHandle sample, float minimum, float maximum) {
  std::lock_guard<std::mutex> guard(state_->lock);
  if (State::Voice* v = state_->Find(sample)) {
    v->distances[0] = minimum;
    v->distances[1] = maximum;
    state_->Apply(*v);
  }
}

void OpenALDriver::SetSampleFalloff(SampleHandle sample, FalloffFunction falloff) {
  std::lock_guard<std::mutex> guard(state_->lock);
  if (State::Voice* v = state_->Find(sample)) {
    // Null brings back the built-in falloff in Apply.
    v->falloff = falloff;
    state_->Apply(*v);
  }
}

void OpenALDriver::SetSampleVolumePan(SampleHandle sample, float volume, float pan) {
  std::lock_guard<std::mutex> guard(state_->lock);
  if (State::Voice* v = state_->Find(sample)) {
    v->volume = volume;
    v->pan = pan;
    state_->Apply(*v);
  }
}

// The dry level is the voice's volume, which SetSampleVolumePan already set;
// the wet level sends the voice to the master reverb.
void OpenALDriver::SetSampleReverbLevels(SampleHandle sample, float, float wet) {
  std::lock_guard<std::mutex> guard(state_->lock);
  if (State::Voice* v = state_->Find(sample)) {
    v->wet = wet;
    state_->Apply(*v);
  }
}

void OpenALDriver::SetSampleOffset(SampleHandle sample, int64_t byteOffset) {
  std::lock_guard<std::mutex> guard(state_->lock);
  if (State::Voice* v = state_->Find(sample)) v->offset = byteOffset < 0 ? 0 : byteOffset;
}

void OpenALDriver::SetSampleLoopCount(SampleHandle sample, int32_t count) {
  std::lock_guard<std::mutex> guard(state_->lock);
  if (State::Voice* v = state_->Find(sample)) {
    // Negative counts play once, while 0 is kept as endless.
    v->loopCount = count < 0 ? 1 : count;
    if (v->stream) {
      // A stream's loops are counted in Fill, which reads the stream's own count, so the change
      // takes hold at the next end of the file.
      if (State::Stream* s = state_->FindStream(v->stream)) s->loopCount = v->loopCount;
    }
  }
}

void OpenALDriver::SetSampleRate(SampleHandle sample, int32_t hz) {
  std::lock_guard<std::mutex> guard(state_->lock);
  if (State::Voice* v = state_->Find(sample)) {
    v->rate = hz;
    state_->Apply(*v);
  }
}

void OpenALDriver::SetSampleLowPass(SampleHandle sample, float cutOff) {
  std::lock_guard<std::mutex> guard(state_->lock);
  if (State::Voice* v = state_->Find(sample)) {
    v->lowPass = cutOff;
    state_->Apply(*v);
  }
}

void OpenALDriver::SetSampleUserData(SampleHandle sample, int32_t value) {
  std::lock_guard<std::mutex> guard(state_->lock);
  if (State::Voice* v = state_->Find(sample)) v->userData = value;
}

int32_t OpenALDriver::GetSampleUserData(SampleHandle sample) {
  std::lock_guard<std::mutex> guard(state_->lock);
  State::Voice* v = state_->Find(sample);
  return v ? v->userData : 0;
}

// The callback runs on the worker thread and gets the user data the voice has when its end is
// found.
void OpenALDriver::SetSampleEndCallback(SampleHandle sample, EndCallback callback) {
  std::lock_guard<std::mutex> guard(state_->lock);
  if (State::Voice* v = state_->Find(sample)) v->callback = callback;
}

// A loop count above 1 queues the buffer that many times; 0 loops the one
// buffer forever. The offset (in the bytes handed over) is scaled to the
// buffer and kept to a frame.
void OpenALDriver::StartSample(SampleHandle sample) {
  std::lock_guard<std::mutex> guard(state_->lock);
  State::Voice* v = state_->Find(sample);
  // Streams are started through StartStream, and a voice without data has nothing to play.
  if (!v || v->stream || v->dataBytes <= 0) return;
  // Makes a restart begin cleanly; queueing also needs a source that has no single buffer set.
  state_->Detach(*v);
  if (v->loopCount == 1 || v->loopCount == 0) {
    alSourcei(v->source, AL_BUFFER, static_cast<ALint>(v->buffer));
  } else {
    // The same buffer may stand in a queue many times: count 3 queues it three times, and count
    // 300 is cut to 256.
    const std::vector<ALuint> passes(static_cast<size_t>(std::min(v->loopCount, kMaxQueuedLoops)), v->buffer);
    alSourceQueueBuffers(v->source, static_cast<ALsizei>(passes.size()), passes.data());
  }
  alSourcei(v->source, AL_LOOPING, v->loopCount == 0 ? AL_TRUE : AL_FALSE);
  state_->Apply(*v);
  if (v->offset > 0 && v->originalBytes > 0) {
    // A step of this size is one 16-bit frame or two 8-bit ones, so rounding to it lands on a
    // whole frame either way.
    const int64_t frame = static_cast<int64_t>(v->channels) * 2;
    // An offset past the end wraps. With 10000 bytes handed over, 30000 in a stereo buffer and
    // offset 12501, this gives 2501 and then 7503, which is rounded down to 7500.
    const int64_t at = v->offset % v->originalBytes * v->dataBytes / v->originalBytes;
    alSourcei(v->source, AL_BYTE_OFFSET, static_cast<ALint>(at / frame * frame));
  }
  alSourcePlay(v->source);
  v->playing = true;
}

void OpenALDriver::EndSample(SampleHandle sample) {
  std::lock_guard<std::mutex> guard(state_->lock);
  State::Voice* v = state_->Find(sample);
  if (!v) return;
  if (v->stream) {
    // The queue and the file are kept; CloseStream frees them.
    alSourceStop(v->source);
    v->playing = false;
    return;
  }
  state_->Detach(*v);
}

StreamHandle OpenALDriver::OpenStream(const char* path, int32_t) {
  std::string host;
  if (!HostSoundPath(path, &host)) return 0;
  SF_INFO info{};
  SNDFILE* file = sf_open(host.c_str(), SFM_READ, &info);
  if (!file) return 0;
  if (info.channels < 1 || info.channels > 2 || info.samplerate <= 0) {
    sf_close(file);
    return 0;
  }
  // AllocateSample locks for itself, so the guard comes after it. It gives 0 when the driver is
  // closed or full, Find then gives null, and the file is closed again.
  const SampleHandle sample = AllocateSample();
  std::lock_guard<std::mutex> guard(state_->lock);
  State::Voice* v = state_->Find(sample);
  if (!v) {
    sf_close(file);
    return 0;
  }
  const int32_t handle = state_->nextStream++;
  State::Stream& s = state_->streams[handle];
  s.file = file;
  s.info = info;
  s.sample = sample;
  // 441000 frames at 44100 Hz give 10000 ms.
  s.lengthMs = info.frames >= 0 ? static_cast<int64_t>(info.frames) * 1000 / info.samplerate : -1;
  alGenBuffers(kStreamBuffers, s.buffers);
  // From here on the sample calls that load, start or release data refuse this voice.
  v->stream = handle;
  v->channels = info.channels;
  v->sourceRate = info.samplerate;
  return handle;
}

SampleHandle OpenALDriver::GetStreamSample(StreamHandle stream) {
  std::lock_guard<std::mutex> guard(state_->lock);
  State::Stream* s = state_->FindStream(stream);
  return s ? s->sample : 0;
}

void OpenALDriver::SetStreamUserData(StreamHandle stream, int32_t value) {
  std::lock_guard<std::mutex> guard(state_->lock);
  if (State::Stream* s = state_->FindStream(stream))
    if (State::Voice* v = state_->Find(s->sample)) v->userData = value;
}

void OpenALDriver::SetStreamEndCallback(StreamHandle stream, EndCallback callback) {
  std::lock_guard<std::mutex> guard(state_->lock);
  if (State::Stream* s = state_->FindStream(stream))
    if (State::Voice* v = state_->Find(s->sample)) v->callback = callback;
}

void OpenALDriver::SetStreamLoopCount(StreamHandle stream, int32_t count) {
  std::lock_guard<std::mutex> guard(state_->lock);
  // Read by Fill when it reaches the end of the file, which may be several buffers ahead of what
  // is heard.
  if (State::Stream* s = state_->FindStream(stream)) s->loopCount = count < 0 ? 1 : count;
}

void OpenALDriver::StartStream(StreamHandle stream) {
  std::lock_guard<std::mutex> guard(state_->lock);
  State::Stream* s = state_->FindStream(stream);
  State::Voice* v = s ? state_->Find(s->sample) : nullptr;
  // A stream starts once; later calls do nothing.
  if (!v || s->started) return;
  s->started = true;
  for (ALuint buffer : s->buffers)
    if (state_->Fill(*s, buffer)) alSourceQueueBuffers(v->source, 1, &buffer);
  // Looping on the source would repeat the queued buffers; the passes over the file are made by
  // Fill.
  alSourcei(v->source, AL_LOOPING, AL_FALSE);
  state_->Apply(*v);
  // A stream paused before its start is filled but not played, and PauseStream(false) sets it
  // going. Its source has not stopped, so it is not taken for ended.
  if (!s->paused) alSourcePlay(v->source);
  v->playing = true;
}

void OpenALDriver::PauseStream(StreamHandle stream, bool paused) {
  std::lock_guard<std::mutex> guard(state_->lock);
  State::Stream* s = state_->FindStream(stream);
  State::Voice* v = s ? state_->Find(s->sample) : nullptr;
  if (!v) return;
  // Kept even before the start, where StartStream looks at it.
  s->paused = paused;
  if (!s->started) return;
  if (paused) alSourcePause(v->source);
  else alSourcePlay(v->source);
}

void OpenALDriver::CloseStream(StreamHandle stream) {
  std::lock_guard<std::mutex> guard(state_->lock);
  state_->CloseStreamLocked(stream);
}

int64_t OpenALDriver::GetStreamLengthMs(StreamHandle stream) {
  std::lock_guard<std::mutex> guard(state_->lock);
  State::Stream* s = state_->FindStream(stream);
  return s ? s->lengthMs : -1;
}

void OpenALDriver::SetListenerPosition(float x, float y, float z) {
  std::lock_guard<std::mutex> guard(state_->lock);
  State& s = *state_;
  s.listener[0] = x;
  s.listener[1] = y;
  s.listener[2] = z;
  // The position is kept while closed too, for the distances that Apply works out later.
  if (!s.context) return;
  alListener3f(AL_POSITION, x, y, z);
  // The falloff gains follow the listener.
  for (State::Voice& v : s.voices)
    if (v.allocated && v.positional) s.Apply(v);
}

void OpenALDriver::SetListenerOrientation(float fx, float fy, float fz, float ux, float uy, float uz) {
  std::lock_guard<std::mutex> guard(state_->lock);
  if (!state_->context) return;
  // OpenAL expects the forward direction first and then the up direction.
  const ALfloat values[6] = {fx, fy, fz, ux, uy, uz};
  alListenerfv(AL_ORIENTATION, values);
}

void OpenALDriver::SetMasterReverb(float time, float delay, float damping) {
  std::lock_guard<std::mutex> guard(state_->lock);
  State& s = *state_;
  if (!s.context || !s.efx) return;
  alEffectf(s.reverb, AL_REVERB_DECAY_TIME, std::clamp(time, AL_REVERB_MIN_DECAY_TIME, AL_REVERB_MAX_DECAY_TIME));
  alEffectf(s.reverb, AL_REVERB_LATE_REVERB_DELAY,
            std::clamp(delay, AL_REVERB_MIN_LATE_REVERB_DELAY, AL_REVERB_MAX_LATE_REVERB_DELAY));
  // Damping is the loss of high frequencies: 0 keeps them all, 0.75 leaves a gain of 0.25.
  alEffectf(s.reverb, AL_REVERB_GAINHF, std::clamp(1.0f - damping, AL_REVERB_MIN_GAINHF, AL_REVERB_MAX_GAINHF));
  // Re-attached so that the slot takes the new values; no time, no reverb.
  alAuxiliaryEffectSloti(s.reverbSlot, AL_EFFECTSLOT_EFFECT, static_cast<ALint>(s.reverb));
  // Needed because a time of 0 was clamped to the shortest decay above and would still be heard.
  alAuxiliaryEffectSlotf(s.reverbSlot, AL_EFFECTSLOT_GAIN, time > 0.0f ? 1.0f : 0.0f);
}

// Returns a driver that still has to be opened. The flag, which may be null, becomes true only
// when a device was wanted and none answered. The substitute runs on real time, so sounds still
// end and their callbacks still come.
std::unique_ptr<Driver> OpenAudioDriver(bool headless, bool* fellBack) {
  if (fellBack) *fellBack = false;
  if (!headless && OpenALDriver::DeviceAnswers()) return std::make_unique<OpenALDriver>(false);
  if (fellBack) *fellBack = !headless;
  return std::make_unique<NullDriver>(true);
}

}  // namespace plat::audio
