// The audio driver the sound manager is written against: a digital driver
// with a pool of sample handles that play data kept in memory, streams read
// from files while they play, one listener and a master reverb. Positions are
// handed over as the caller has already converted them (the sound manager
// negates z).
//
// Two back ends: OpenAL Soft (a device, or a loopback output that tests
// render themselves), and the null driver (headless runs and tests), which
// keeps a virtual clock, records every call and ends each sample after its
// length. The driver is used from the sound thread only; end callbacks
// arrive on a thread of the driver's own, and ReadWaveInfo may be called from
// any thread.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace plat::audio {

using SampleHandle = int32_t;  // 0: none
using StreamHandle = int32_t;  // 0: none
// Called once when a sample or stream has finished, with its user data word.
using EndCallback = void (*)(int32_t userData);
// The engine's falloff: the gain at a distance between the two distances.
using FalloffFunction = float (*)(float distance, float minimum, float maximum);

// The drivers' own working memory (decoded sound data, stream blocks):
// malloc and free until a caller routes it elsewhere; blocks are 16-byte
// aligned. Null hooks go back to malloc and free. A block goes back through
// the free hook that was current when it was taken.
using AllocateHook = void* (*)(size_t size);
using FreeHook = void (*)(void* block);
void SetMemoryHooks(AllocateHook allocate, FreeHook release);
struct MemoryBlock {
  void* data = nullptr;
  FreeHook release = nullptr;

  explicit MemoryBlock(size_t size);
  ~MemoryBlock();
  MemoryBlock(const MemoryBlock&) = delete;
  MemoryBlock& operator=(const MemoryBlock&) = delete;
};

// What a wave file's header says.
struct WaveInfo {
  int32_t format = 0;       // 1 PCM
  int32_t channels = 0;
  int32_t bits = 0;
  int32_t rate = 0;         // Hz
  int32_t dataOffset = 0;   // of the sample data in the file
  int32_t dataBytes = 0;
};
// True and the header's values when the bytes are a RIFF/WAVE file with a
// format chunk and a data chunk (the data is cut at the end of the bytes).
// Any thread.
bool ReadWaveInfo(const void* data, int64_t size, WaveInfo* out);

// The length in milliseconds of sound data in memory (wave, Ogg or MP3) by
// its file-kind hint (".wav", ".ogg", ".mp3"); -1 when it cannot be decoded
// (".xma" never can).
int64_t MeasureSoundData(const char* hint, const void* data, int64_t size);
// Sound files are named by engine paths ("C:\\Resources\\Songs\\a.ogg", either
// separator), found through the drive mappings; a name without a drive is a
// host path. The length in milliseconds of a sound file; -1 when it cannot be
// read.
int64_t MeasureSoundFile(const char* path);

class Driver {
 public:
  virtual ~Driver() = default;

  // Opens the output (rate, bits, channel value and flags as the caller
  // passes them). False when no device answers.
  virtual bool Open(int32_t rate, int32_t bits, int32_t channels, int32_t flags) = 0;
  virtual void Close() = 0;
  virtual bool IsOpen() const = 0;
  // How many mixer channels the caller wants (sample pool and extras).
  virtual void SetMixerChannels(int32_t count) = 0;

  // Samples: a fixed pool of handles; 0 when none is left.
  virtual SampleHandle AllocateSample() = 0;
  virtual void ReleaseSample(SampleHandle sample) = 0;
  // False when the data cannot be played (the hint names its kind).
  virtual bool SetSampleData(SampleHandle sample, const char* hint, const void* data, int64_t size) = 0;
  virtual void SetSample3DPosition(SampleHandle sample, float x, float y, float z) = 0;
  virtual void SetSample3DDistances(SampleHandle sample, float minimum, float maximum) = 0;
  virtual void SetSampleFalloff(SampleHandle sample, FalloffFunction falloff) = 0;
  virtual void SetSampleVolumePan(SampleHandle sample, float volume, float pan) = 0;
  virtual void SetSampleReverbLevels(SampleHandle sample, float dry, float wet) = 0;
  virtual void SetSampleOffset(SampleHandle sample, int64_t byteOffset) = 0;
  virtual void SetSampleLoopCount(SampleHandle sample, int32_t count) = 0;  // 0 forever
  virtual void SetSampleRate(SampleHandle sample, int32_t hz) = 0;
  virtual void SetSampleLowPass(SampleHandle sample, float cutOff) = 0;     // 1 none, 0 everything
  virtual void SetSampleUserData(SampleHandle sample, int32_t value) = 0;
  virtual int32_t GetSampleUserData(SampleHandle sample) = 0;
  virtual void SetSampleEndCallback(SampleHandle sample, EndCallback callback) = 0;
  virtual void StartSample(SampleHandle sample) = 0;
  virtual void EndSample(SampleHandle sample) = 0;

  // Streams. Memory 0 the driver's default; a large value reads the whole
  // file when it opens. 0 when the file cannot be opened.
  virtual StreamHandle OpenStream(const char* path, int32_t memory) = 0;
  virtual SampleHandle GetStreamSample(StreamHandle stream) = 0;
  virtual void SetStreamUserData(StreamHandle stream, int32_t value) = 0;
  virtual void SetStreamEndCallback(StreamHandle stream, EndCallback callback) = 0;
  virtual void SetStreamLoopCount(StreamHandle stream, int32_t count) = 0;
  virtual void StartStream(StreamHandle stream) = 0;
  virtual void PauseStream(StreamHandle stream, bool paused) = 0;
  virtual void CloseStream(StreamHandle stream) = 0;
  virtual int64_t GetStreamLengthMs(StreamHandle stream) = 0;

  virtual void SetListenerPosition(float x, float y, float z) = 0;
  virtual void SetListenerOrientation(float fx, float fy, float fz, float ux, float uy, float uz) = 0;
  virtual void SetMasterReverb(float time, float delay, float damping) = 0;
};

// The driver operations, declared by each back end.
#define VT_AUDIO_DRIVER_OVERRIDES \
  bool Open(int32_t rate, int32_t bits, int32_t channels, int32_t flags) override; \
  void Close() override; \
  bool IsOpen() const override; \
  void SetMixerChannels(int32_t count) override; \
  SampleHandle AllocateSample() override; \
  void ReleaseSample(SampleHandle sample) override; \
  bool SetSampleData(SampleHandle sample, const char* hint, const void* data, int64_t size) override; \
  void SetSample3DPosition(SampleHandle sample, float x, float y, float z) override; \
  void SetSample3DDistances(SampleHandle sample, float minimum, float maximum) override; \
  void SetSampleFalloff(SampleHandle sample, FalloffFunction falloff) override; \
  void SetSampleVolumePan(SampleHandle sample, float volume, float pan) override; \
  void SetSampleReverbLevels(SampleHandle sample, float dry, float wet) override; \
  void SetSampleOffset(SampleHandle sample, int64_t byteOffset) override; \
  void SetSampleLoopCount(SampleHandle sample, int32_t count) override; \
  void SetSampleRate(SampleHandle sample, int32_t hz) override; \
  void SetSampleLowPass(SampleHandle sample, float cutOff) override; \
  void SetSampleUserData(SampleHandle sample, int32_t value) override; \
  int32_t GetSampleUserData(SampleHandle sample) override; \
  void SetSampleEndCallback(SampleHandle sample, EndCallback callback) override; \
  void StartSample(SampleHandle sample) override; \
  void EndSample(SampleHandle sample) override; \
  StreamHandle OpenStream(const char* path, int32_t memory) override; \
  SampleHandle GetStreamSample(StreamHandle stream) override; \
  void SetStreamUserData(StreamHandle stream, int32_t value) override; \
  void SetStreamEndCallback(StreamHandle stream, EndCallback callback) override; \
  void SetStreamLoopCount(StreamHandle stream, int32_t count) override; \
  void StartStream(StreamHandle stream) override; \
  void PauseStream(StreamHandle stream, bool paused) override; \
  void CloseStream(StreamHandle stream) override; \
  int64_t GetStreamLengthMs(StreamHandle stream) override; \
  void SetListenerPosition(float x, float y, float z) override; \
  void SetListenerOrientation(float fx, float fy, float fz, float ux, float uy, float uz) override; \
  void SetMasterReverb(float time, float delay, float damping) override;

// The null driver: no device. A sample plays for length / rate x loops on a
// virtual clock (loops forever: never ends) and its end callback comes from
// the driver's own thread; every call is noted.
class NullDriver : public Driver {
 public:
  static constexpr int32_t kSampleHandles = 256;

  // Real time: the clock follows the microsecond counter; else it moves only
  // with Advance.
  explicit NullDriver(bool realTime = false);
  ~NullDriver() override;

  // Moves the virtual clock and waits until every end callback now due has run.
  void Advance(int64_t microseconds);
  // The calls so far, each as "Name a b ...", oldest first; and emptying them.
  std::vector<std::string> Calls();
  void ClearCalls();
  // Limits the handles AllocateSample gives (tests of a small pool).
  void SetSampleHandleLimit(int32_t limit);

  // What a sample handle plays now.
  struct SampleState {
    bool allocated = false;
    bool playing = false;
    bool paused = false;
    int64_t lengthUs = -1;   // one pass; -1 unknown
    int32_t loopCount = 1;
    int32_t rate = -1;
    int32_t sourceRate = 0;
    int64_t startedAt = 0;
    float volume = 1.0f;
    float pan = 0.5f;
    float position[3] = {0, 0, 0};
    float distances[2] = {0, 0};
    float lowPass = 1.0f;
    int32_t userData = 0;
    EndCallback callback = nullptr;
    int32_t stream = 0;  // the stream the handle belongs to
  };
  SampleState GetSample(SampleHandle sample);
  int32_t PlayingCount();
  float ListenerPosition(int32_t axis);

  VT_AUDIO_DRIVER_OVERRIDES

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// The OpenAL Soft driver: a fixed pool of sources; the engine's falloff is
// the gain (OpenAL's rolloff is 0), rates are pitch against the data's own
// rate, low-pass and reverb are EFX filters and the one reverb slot; a loop
// count above 1 queues the data that many times; streams are buffer queues
// refilled by the driver's thread, which also polls for ends and calls the
// end callbacks (outside its lock). One driver is open at a time (the
// context is the process's current one).
class OpenALDriver : public Driver {
 public:
  // Loopback: the output is mixed only when Render is called.
  explicit OpenALDriver(bool loopback = false);
  ~OpenALDriver() override;

  // Whether the default device opens.
  static bool DeviceAnswers();
  // Loopback only: mixes count stereo frames of 16-bit samples into frames.
  bool Render(int16_t* frames, int32_t count);

  VT_AUDIO_DRIVER_OVERRIDES

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// The driver a run plays on: OpenAL on the default device when one answers
// and the run is not headless; else the null driver on the real clock, with
// fellBack set when a device was wanted but none answered.
std::unique_ptr<Driver> OpenAudioDriver(bool headless, bool* fellBack);

}  // namespace plat::audio
