// The display's video player: opens a video (a file, with its localised
// variant looked up, or a block in memory), steps its frames at the video's
// rate, loops or stops at the end, and draws the current frame as a full
// screen quad (letterboxed to 16:9 on a display that is not wide) through the
// frame textures of VideoFrames.h. While a video plays, a matching ambient
// effects script runs.
//
// States: 0 closed, 1 playing, 2 paused, 3 stopped (open, at its first frame
// or at its end). Main thread only.
#pragma once
#include <cstdint>
#include <string>

#include "base/Text/EString.h"

class TamBXManagerBase;
class TREDevice;
struct TVideoTextureSet;
namespace plat::video {
class Video;
}

struct TVideoOpenRecord {
  const char* fileName = nullptr;  // null: open the memory block
  const char* memoryName = nullptr;
  const void* memory = nullptr;
  int32_t memorySize = 0;
  TREDevice* device = nullptr;
  TamBXManagerBase* ambient = nullptr;
};

struct TVideoInfo {
  TEString path;
  int32_t width = 0;
  int32_t height = 0;
  float currentTime = 0.0f;  // seconds
  float duration = 0.0f;     // seconds
  int32_t lastDecodedFrame = 0;
  int32_t frameCount = 0;
  float frameRate = 0.0f;
};

struct TVideoDrawRecord {
  uint8_t fitToScreen = 1;
  int32_t x = 0;
  int32_t y = 0;
  int32_t width = 0;
  int32_t height = 0;
  float alpha = 1.0f;
};

class TVideoPlayer {
 public:
  static constexpr int32_t kClosed = 0;
  static constexpr int32_t kPlaying = 1;
  static constexpr int32_t kPaused = 2;
  static constexpr int32_t kStopped = 3;
  // Flag bits.
  static constexpr uint8_t kFlagLoop = 0x01;
  static constexpr uint8_t kFlagSoundOn = 0x02;
  static constexpr uint8_t kFlagRefreshFrame = 0x04;
  static constexpr uint8_t kFlagDeviceAvailable = 0x10;
  static constexpr uint8_t kFlagReleasePending = 0x20;

  TVideoPlayer() = default;
  TVideoPlayer(const TVideoPlayer&) = delete;
  TVideoPlayer& operator=(const TVideoPlayer&) = delete;

  virtual bool Open(const TVideoOpenRecord& record) = 0;
  virtual void Close() = 0;
  virtual bool IsFrameDue() = 0;
  virtual void DecodeFrame(bool* skipped, bool* atEnd) = 0;
  virtual void Draw(int32_t x, int32_t y, int32_t width, int32_t height, float alpha) = 0;
  virtual void ReleaseDeviceObjects() {}
  virtual bool CreateDeviceObjects() { return true; }
  virtual void RegisterFrameBuffers() {}
  virtual ~TVideoPlayer() = default;
  virtual void GetInfo(TVideoInfo* out) = 0;
  virtual void Play(bool loop);
  virtual void Pause() { state_ = kPaused; }
  virtual void Stop() { state_ = kStopped; }
  virtual bool IsStarved() { return false; }
  // Whether the device objects left by the last video fit the open one (its
  // planes and their sizes); those that do not are made anew.
  virtual bool FitsDeviceObjects() { return true; }

  // Closes an open video first. False when the video cannot be opened or its
  // textures cannot be made.
  bool OpenVideo(const TVideoOpenRecord& record);
  void CloseVideo();
  // Decodes the frames that are due; at the end loops or stops.
  void Pump();
  void Render(const TVideoDrawRecord& record);
  // One frame's part: a paused player draws its frame once, a playing one
  // pumps and draws.
  void AdvanceAndRender(const TVideoDrawRecord& record);
  bool RestoreDevice();
  // The localised file of a name inside the videos folder ("VIDEO\" under the
  // base path): the language's folder, then "ENGLISH", then the folder
  // itself; false (out untouched) when the name lies outside the folder or no
  // file exists.
  static bool FindLocalizedVideo(const char* basePath, const char* name, TEString* out);

  int32_t GetState() const { return state_; }
  void SetState(int32_t state) { state_ = state; }
  uint8_t GetFlags() const { return flags_; }
  void SetFlags(uint8_t bits) { flags_ = static_cast<uint8_t>(flags_ | bits); }
  void ClearFlags(uint8_t bits) { flags_ = static_cast<uint8_t>(flags_ & ~bits); }
  bool IsOpen() const { return state_ != kClosed; }
  float GetVolume() const { return volume_; }
  void SetVolume(float volume) { volume_ = volume; }
  void SetSoundOn(bool on) { on ? SetFlags(kFlagSoundOn) : ClearFlags(kFlagSoundOn); }
  // The base folder that video and script paths start from.
  void SetBasePath(const char* path) { basePath_ = path ? path : ""; }
  const TEString& GetBasePath() const { return basePath_; }
  const TEString& GetVideoPath() const { return videoPath_; }
  const TEString& GetScriptPath() const { return scriptPath_; }
  // Whether the current frame was drawn since it was decoded (a paused
  // player draws it once).
  bool HasDrawnFrame() const { return drawn_; }

 protected:
  // Takes a reference to the manager (null lets go of the one held).
  void SetAmbient(TamBXManagerBase* manager);

  int32_t state_ = kClosed;
  TREDevice* device_ = nullptr;
  float volume_ = 1.0f;
  uint8_t flags_ = kFlagSoundOn | kFlagDeviceAvailable;
  TEString basePath_;
  TEString videoPath_;
  TEString scriptPath_;
  TamBXManagerBase* ambient_ = nullptr;  // counted
  bool drawn_ = false;
};

// The player over the platform's video codec (platform/Video).
class TBinkVideoPlayer : public TVideoPlayer {
 public:
  TBinkVideoPlayer();
  ~TBinkVideoPlayer() override;

  bool Open(const TVideoOpenRecord& record) override;
  void Close() override;
  bool IsFrameDue() override;
  void DecodeFrame(bool* skipped, bool* atEnd) override;
  void Draw(int32_t x, int32_t y, int32_t width, int32_t height, float alpha) override;
  void ReleaseDeviceObjects() override;
  bool CreateDeviceObjects() override;
  void RegisterFrameBuffers() override;
  void GetInfo(TVideoInfo* out) override;
  void Play(bool loop) override;
  void Pause() override;
  void Stop() override;
  bool IsStarved() override { return starved_ != 0; }
  bool FitsDeviceObjects() override;

  plat::video::Video* GetVideo() const { return video_; }
  TVideoTextureSet* GetTextureSet() const { return textures_; }

 private:
  void ApplyVolume();
  void SendAmbientScript(const TEString& path);

  plat::video::Video* video_ = nullptr;
  TVideoTextureSet* textures_ = nullptr;
  uint8_t starved_ = 0;
};
