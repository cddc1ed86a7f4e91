/*
 * Stands in for a sound device: nothing is heard, but the state of samples and streams is kept and
 * many of the calls are noted as text for later reading. A stream is a sample with a number of its
 * own, so both kinds live in one map and end by the same rule. A worker thread compares each
 * playing sample's end time with a clock and runs the end callbacks. The clock is either real
 * time, which the worker polls, or a manual one that moves when Advance is called. One mutex
 * guards the shared state, and it is released while callbacks run.
 */
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <map>
#include <thread>

#include "platform/Audio/Audio.h"

namespace plat::audio {

namespace {
// Stream n owns sample 100000 + n, so stream 1 has sample 100001. Handles from AllocateSample
// count up from 1 and stay apart as long as the handle limit is below this base.
constexpr int32_t kStreamSampleBase = 100000;  // stream handles' samples
int64_t SteadyMicroseconds() {
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}
}  // namespace

// Everything the public methods and the worker share. The helpers here take no lock themselves,
// apart from Run, so their callers must hold it.
struct NullDriver::State {
  std::mutex lock;
  std::condition_variable wake;
  // Signalled after a pass of the worker, when its callbacks have returned; Advance waits on it.
  std::condition_variable done;
  bool realTime = false;
  bool open = false;
  bool quit = false;
  // The manual time in microseconds; Now ignores it in real-time mode.
  int64_t clock = 0;
  int64_t clockBase = 0;
  // Each Advance takes the next number here, and the worker copies the number it has served into
  // processed. Equal values mean that no manual step is waiting.
  uint64_t requested = 0;
  uint64_t processed = 0;
  int32_t handleLimit = kSampleHandles;
  int32_t nextStream = 1;
  float listener[3] = {0, 0, 0};
  std::map<int32_t, SampleState> samples;
  std::map<int32_t, int32_t> streams;  // stream -> its sample
  std::vector<std::string> calls;
  std::thread thread;

  // Microseconds since construction in real-time mode, otherwise the manual clock. Start times and
  // end times are both on this scale.
  int64_t Now() {
    return realTime ? SteadyMicroseconds() - clockBase : clock;
  }
  // Adds one line to the log, the name and its values parted by spaces, such as "Open 44100 16 2
  // 0".
  void Note(const char* name, const std::string& values = std::string()) {
    calls.push_back(values.empty() ? std::string(name) : std::string(name) + " " + values);
  }
  // Null for a handle that is unknown or released. The pointer is good only while the lock is
  // held, since a release or a close erases the entry.
  SampleState* Find(int32_t handle) {
    auto found = samples.find(handle);
    return found == samples.end() || !found->second.allocated ? nullptr : &found->second;
  }
  // The end time of a playing sample; -1 when it does not end.
  static int64_t EndOf(const SampleState& s) {
    // Paused samples, unknown lengths and loop counts of 0 or less have no end.
    if (!s.playing || s.paused || s.lengthUs < 0 || s.loopCount <= 0) return -1;
    int64_t length = s.lengthUs;
    // A changed rate shortens or stretches the sound: 1000000 us of 22050 Hz data played at 44100
    // Hz lasts 500000 us, and three loops of it end 1500000 us after the start. Without both rates
    // the measured length stands.
    if (s.rate > 0 && s.sourceRate > 0) length = length * s.sourceRate / s.rate;
    return s.startedAt + length * s.loopCount;
  }
  void Run() {
    std::unique_lock<std::mutex> guard(lock);
    while (!quit) {
      // Real time passes without anybody signalling, so the worker looks again every 5 ms; with
      // the manual clock it sleeps until Advance or the destructor wakes it.
      if (realTime) wake.wait_for(guard, std::chrono::milliseconds(5));
      else wake.wait(guard, [this] { return quit || requested != processed; });
      // Read before the scan: an Advance made while the callbacks run gets a higher number and so
      // a pass of its own, instead of being marked as served by this one.
      const uint64_t target = requested;
      const int64_t now = Now();
      // Callbacks are copied out with their values because the map may change once the lock is
      // released.
      std::vector<std::pair<EndCallback, int32_t>> ended;
      for (auto& [handle, s] : samples) {
        const int64_t end = EndOf(s);
        if (end < 0 || end > now) continue;
        // Cleared before the callback runs, so the callback can start the same sample again
        // without this pass undoing it.
        s.playing = false;
        if (s.callback) ended.emplace_back(s.callback, s.userData);
      }
      // The callbacks may call the driver's methods, which take this lock themselves; holding it
      // here would deadlock.
      guard.unlock();
      for (auto& [callback, value] : ended) callback(value);
      guard.lock();
      processed = target;
      done.notify_all();
    }
  }
};

NullDriver::NullDriver(bool realTime) : state_(std::make_unique<State>()) {
  // The mode and the clock's base are set before the thread starts, as Run reads them at once.
  state_->realTime = realTime;
  state_->clockBase = SteadyMicroseconds();
  state_->thread = std::thread([this] { state_->Run(); });
}

NullDriver::~NullDriver() {
  {
    std::lock_guard<std::mutex> guard(state_->lock);
    // Set under the lock so that the worker cannot miss it between testing its condition and going
    // to sleep. The join must come before the state is destroyed, because the thread works on it.
    state_->quit = true;
  }
  state_->wake.notify_all();
  state_->thread.join();
}

// Moves the manual clock and returns when the worker has run the callbacks of the samples that
// ended by then. The step is taken whole: after Advance(2500), a 1000 us sample started at 0 ends
// once, and if its callback restarts it, the new start is 2500, not 1000. An end callback must not
// call this, since it runs on the very thread that is waited for.
void NullDriver::Advance(int64_t microseconds) {
  std::unique_lock<std::mutex> guard(state_->lock);
  state_->clock += microseconds;
  const uint64_t ticket = ++state_->requested;
  state_->wake.notify_all();
  state_->done.wait(guard, [&] { return state_->processed >= ticket || state_->quit; });
}

std::vector<std::string> NullDriver::Calls() {
  std::lock_guard<std::mutex> guard(state_->lock);
  return state_->calls;
}

void NullDriver::ClearCalls() {
  std::lock_guard<std::mutex> guard(state_->lock);
  state_->calls.clear();
}

void NullDriver::SetSampleHandleLimit(int32_t limit) {
  std::lock_guard<std::mutex> guard(state_->lock);
  state_->handleLimit = limit;
}

// Returns a copy, so the caller can read it without the lock; an unknown handle gives a default
// state.
NullDriver::SampleState NullDriver::GetSample(SampleHandle sample) {
  std::lock_guard<std::mutex> guard(state_->lock);
  SampleState* s = state_->Find(sample);
  return s ? *s : SampleState();
}

// Paused streams count as playing, because a pause leaves that flag alone.
int32_t NullDriver::PlayingCount() {
  std::lock_guard<std::mutex> guard(state_->lock);
  int32_t count = 0;
  for (auto& entry : state_->samples) count += entry.second.playing ? 1 : 0;
  return count;
}

float NullDriver::ListenerPosition(int32_t axis) {
  std::lock_guard<std::mutex> guard(state_->lock);
  return axis >= 0 && axis < 3 ? state_->listener[axis] : 0.0f;
}

namespace {
// Joins the values with spaces in %g form, which keeps six significant digits: 0.5 gives "0.5" and
// 1234567 gives "1.23457e+06".
std::string Numbers(std::initializer_list<double> values) {
  std::string out;
  char text[32];
  for (double v : values) {
    std::snprintf(text, sizeof(text), "%s%g", out.empty() ? "" : " ", v);
    out += text;
  }
  return out;
}
}  // namespace

// The values land in a braced list of doubles, where an int variable would be a narrowing error;
// hence the double(...) casts at the uses. The lock must be held.
#define VT_NOTE(name, ...) state_->Note(name, Numbers({__VA_ARGS__}))

bool NullDriver::Open(int32_t rate, int32_t bits, int32_t channels, int32_t flags) {
  std::lock_guard<std::mutex> guard(state_->lock);
  VT_NOTE("Open", double(rate), double(bits), double(channels), double(flags));
  state_->open = true;
  return true;
}

// Drops samples and streams without running their end callbacks. The log and the stream counter
// stay, so stream numbers are not used again after a reopening.
void NullDriver::Close() {
  std::lock_guard<std::mutex> guard(state_->lock);
  state_->Note("Close");
  state_->open = false;
  state_->samples.clear();
  state_->streams.clear();
}

bool NullDriver::IsOpen() const { return state_->open; }

void NullDriver::SetMixerChannels(int32_t count) {
  std::lock_guard<std::mutex> guard(state_->lock);
  VT_NOTE("SetMixerChannels", double(count));
}

// Gives the lowest free handle up to the limit, reset to default values, or 0 when all are taken.
SampleHandle NullDriver::AllocateSample() {
  std::lock_guard<std::mutex> guard(state_->lock);
  for (int32_t handle = 1; handle <= state_->handleLimit; ++handle) {
    SampleState& s = state_->samples[handle];
    if (s.allocated) continue;
    s = SampleState();
    s.allocated = true;
    return handle;
  }
  return 0;
}

void NullDriver::ReleaseSample(SampleHandle sample) {
  std::lock_guard<std::mutex> guard(state_->lock);
  state_->samples.erase(sample);
}

bool NullDriver::SetSampleData(SampleHandle sample, const char* hint, const void* data, int64_t size) {
  // Measured before the lock is taken, so other calls and the worker do not wait for it.
  const int64_t length = MeasureSoundData(hint, data, size);
  WaveInfo wave;
  const bool isWave = ReadWaveInfo(data, size, &wave);
  std::lock_guard<std::mutex> guard(state_->lock);
  state_->Note("SetSampleData", std::string(hint ? hint : "") + " " + std::to_string(size));
  SampleState* s = state_->Find(sample);
  // The call is in the log even when it fails; the sample then keeps its former values.
  if (!s || length < 0) return false;
  s->lengthUs = length * 1000;
  // Data that is not a wave has no known source rate here, and the 0 makes EndOf ignore
  // SetSampleRate for it.
  s->sourceRate = isWave ? wave.rate : 0;
  s->loopCount = 1;
  s->rate = -1;
  s->playing = false;
  return true;
}

void NullDriver::SetSample3DPosition(SampleHandle sample, float x, float y, float z) {
  std::lock_guard<std::mutex> guard(state_->lock);
  VT_NOTE("SetSample3DPosition", double(sample), x, y, z);
  if (SampleState* s = state_->Find(sample)) {
    s->position[0] = x;
    s->position[1] = y;
    s->position[2] = z;
  }
}

void NullDriver::SetSample3DDistances(SampleHandle sample, float minimum, float maximum) {
  std::lock_guard<std::mutex> guard(state_->lock);
  VT_NOTE("SetSample3DDistances", double(sample), minimum, maximum);
  if (SampleState* s = state_->Find(sample)) {
    s->distances[0] = minimum;
    s->distances[1] = maximum;
  }
}

void NullDriver::SetSampleFalloff(SampleHandle sample, FalloffFunction falloff) {
  std::lock_guard<std::mutex> guard(state_->lock);
  VT_NOTE("SetSampleFalloff", double(sample), falloff ? 1.0 : 0.0);
}

void NullDriver::SetSampleVolumePan(SampleHandle sample, float volume, float pan) {
  std::lock_guard<std::mutex> guard(state_->lock);
  VT_NOTE("SetSampleVolumePan", double(sample), volume, pan);
  if (SampleState* s = state_->Find(sample)) {
    s->volume = volume;
    s->pan = pan;
  }
}

void NullDriver::SetSampleReverbLevels(SampleHandle sample, float dry, float wet) {
  std::lock_guard<std::mutex> guard(state_->lock);
  VT_NOTE("SetSampleReverbLevels", double(sample), dry, wet);
}

// The offset is noted only; it does not bring the sample's end time forward.
void NullDriver::SetSampleOffset(SampleHandle sample, int64_t byteOffset) {
  std::lock_guard<std::mutex> guard(state_->lock);
  VT_NOTE("SetSampleOffset", double(sample), double(byteOffset));
}

void NullDriver::SetSampleLoopCount(SampleHandle sample, int32_t count) {
  std::lock_guard<std::mutex> guard(state_->lock);
  VT_NOTE("SetSampleLoopCount", double(sample), double(count));
  if (SampleState* s = state_->Find(sample)) s->loopCount = count;
}

void NullDriver::SetSampleRate(SampleHandle sample, int32_t hz) {
  std::lock_guard<std::mutex> guard(state_->lock);
  VT_NOTE("SetSampleRate", double(sample), double(hz));
  if (SampleState* s = state_->Find(sample)) s->rate = hz;
}

void NullDriver::SetSampleLowPass(SampleHandle sample, float cutOff) {
  std::lock_guard<std::mutex> guard(state_->lock);
  VT_NOTE("SetSampleLowPass", double(sample), cutOff);
  if (SampleState* s = state_->Find(sample)) s->lowPass = cutOff;
}

void NullDriver::SetSampleUserData(SampleHandle sample, int32_t value) {
  std::lock_guard<std::mutex> guard(state_->lock);
  if (SampleState* s = state_->Find(sample)) s->userData = value;
}

int32_t NullDriver::GetSampleUserData(SampleHandle sample) {
  std::lock_guard<std::mutex> guard(state_->lock);
  SampleState* s = state_->Find(sample);
  return s ? s->userData : 0;
}

void NullDriver::SetSampleEndCallback(SampleHandle sample, EndCallback callback) {
  std::lock_guard<std::mutex> guard(state_->lock);
  if (SampleState* s = state_->Find(sample)) s->callback = callback;
}

// Starting a sample that already plays begins its time anew.
void NullDriver::StartSample(SampleHandle sample) {
  std::lock_guard<std::mutex> guard(state_->lock);
  VT_NOTE("StartSample", double(sample));
  if (SampleState* s = state_->Find(sample)) {
    s->playing = true;
    s->paused = false;
    s->startedAt = state_->Now();
  }
}

// Stops without an end callback, since the worker passes over samples that are not playing.
void NullDriver::EndSample(SampleHandle sample) {
  std::lock_guard<std::mutex> guard(state_->lock);
  VT_NOTE("EndSample", double(sample));
  if (SampleState* s = state_->Find(sample)) s->playing = false;
}

// Returns 0 when the file cannot be measured, though the attempt is still noted.
StreamHandle NullDriver::OpenStream(const char* path, int32_t memory) {
  const int64_t length = MeasureSoundFile(path);
  std::lock_guard<std::mutex> guard(state_->lock);
  state_->Note("OpenStream", std::string(path ? path : "") + " " + std::to_string(memory));
  if (length < 0) return 0;
  const int32_t stream = state_->nextStream++;
  const int32_t sample = kStreamSampleBase + stream;
  SampleState& s = state_->samples[sample];
  s = SampleState();
  s.allocated = true;
  s.lengthUs = length * 1000;
  s.stream = stream;
  state_->streams[stream] = sample;
  return stream;
}

SampleHandle NullDriver::GetStreamSample(StreamHandle stream) {
  std::lock_guard<std::mutex> guard(state_->lock);
  auto found = state_->streams.find(stream);
  return found == state_->streams.end() ? 0 : found->second;
}

void NullDriver::SetStreamUserData(StreamHandle stream, int32_t value) {
  std::lock_guard<std::mutex> guard(state_->lock);
  auto found = state_->streams.find(stream);
  if (found != state_->streams.end()) state_->samples[found->second].userData = value;
}

void NullDriver::SetStreamEndCallback(StreamHandle stream, EndCallback callback) {
  std::lock_guard<std::mutex> guard(state_->lock);
  auto found = state_->streams.find(stream);
  if (found != state_->streams.end()) state_->samples[found->second].callback = callback;
}

void NullDriver::SetStreamLoopCount(StreamHandle stream, int32_t count) {
  std::lock_guard<std::mutex> guard(state_->lock);
  VT_NOTE("SetStreamLoopCount", double(stream), double(count));
  auto found = state_->streams.find(stream);
  if (found != state_->streams.end()) state_->samples[found->second].loopCount = count;
}

void NullDriver::StartStream(StreamHandle stream) {
  std::lock_guard<std::mutex> guard(state_->lock);
  VT_NOTE("StartStream", double(stream));
  auto found = state_->streams.find(stream);
  if (found == state_->streams.end()) return;
  SampleState& s = state_->samples[found->second];
  s.playing = true;
  s.paused = false;
  s.startedAt = state_->Now();
}

// Pausing twice or resuming twice changes nothing, because the start only moves when the flag
// changes.
void NullDriver::PauseStream(StreamHandle stream, bool paused) {
  std::lock_guard<std::mutex> guard(state_->lock);
  VT_NOTE("PauseStream", double(stream), paused ? 1.0 : 0.0);
  auto found = state_->streams.find(stream);
  if (found == state_->streams.end()) return;
  SampleState& s = state_->samples[found->second];
  // A paused stream keeps its place: its start moves by the paused time.
  if (paused && !s.paused) s.startedAt -= state_->Now();
  // Started at 1000, paused at 5000 and resumed at 9000, the start goes to -4000 and then to 5000,
  // so the 4000 us already played still count. In between the value is no real time, and EndOf
  // leaves paused samples out.
  if (!paused && s.paused) s.startedAt += state_->Now();
  s.paused = paused;
}

void NullDriver::CloseStream(StreamHandle stream) {
  std::lock_guard<std::mutex> guard(state_->lock);
  VT_NOTE("CloseStream", double(stream));
  auto found = state_->streams.find(stream);
  if (found == state_->streams.end()) return;
  state_->samples.erase(found->second);
  state_->streams.erase(found);
}

int64_t NullDriver::GetStreamLengthMs(StreamHandle stream) {
  std::lock_guard<std::mutex> guard(state_->lock);
  auto found = state_->streams.find(stream);
  return found == state_->streams.end() ? -1 : state_->samples[found->second].lengthUs / 1000;
}

void NullDriver::SetListenerPosition(float x, float y, float z) {
  std::lock_guard<std::mutex> guard(state_->lock);
  VT_NOTE("SetListenerPosition", x, y, z);
  state_->listener[0] = x;
  state_->listener[1] = y;
  state_->listener[2] = z;
}

void NullDriver::SetListenerOrientation(float fx, float fy, float fz, float ux, float uy, float uz) {
  std::lock_guard<std::mutex> guard(state_->lock);
  VT_NOTE("SetListenerOrientation", fx, fy, fz, ux, uy, uz);
}

void NullDriver::SetMasterReverb(float time, float delay, float damping) {
  std::lock_guard<std::mutex> guard(state_->lock);
  VT_NOTE("SetMasterReverb", time, delay, damping);
}

}  // namespace plat::audio
