// The video codec the game's video player is written against, headless.
//
// The codec proper is not on this machine: every real video file is refused
// at open (callers take their "cannot be opened" path). What it plays is a
// small container of this program's own, with frames, rates, sound tracks and
// the rectangles each frame changes, but no pixels:
//
//   0   4  magic "VTV1"
//   4   4  width (1-4096)         8   4  height (1-4096)
//   12  4  frame count (1-100000)
//   16  4  frame rate             20  4  rate divisor (both 1 and above)
//   24  4  flags: bit 0 an alpha plane
//   28  4  sound tracks (0-8)
//   32  ..  per frame: the rectangle count (0-64), then each rectangle as
//           left, top, width, height (4 bytes each, inside the picture)
//
// All numbers little-endian, unsigned. Frame numbers count from 1. A video
// belongs to one thread.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace plat::video {

// Open flags (as the game passes them; the stand-in reads only kFromMemory).
constexpr uint32_t kOpenIoSize = 0x4000;
constexpr uint32_t kOpenSoundTrack = 0x400;
constexpr uint32_t kOpenNoFrameBuffers = 0x1000000;
constexpr uint32_t kOpenFromMemory = 0x4000000;

// Planes of a frame buffer.
enum Plane : int32_t { kPlaneY = 0, kPlaneCr = 1, kPlaneCb = 2, kPlaneAlpha = 3, kPlaneCount = 4 };

struct PlaneRecord {
  bool needed = false;
  uint8_t* pointer = nullptr;
  int32_t pitch = 0;
};

// The frame buffers a video decodes into (the caller provides the memory).
struct FrameBuffersInfo {
  static constexpr int32_t kMaxBuffers = 2;
  int32_t bufferCount = 0;
  int32_t yWidth = 0;  // Y and alpha planes
  int32_t yHeight = 0;
  int32_t chromaWidth = 0;  // Cr and Cb planes: half each way, rounded up
  int32_t chromaHeight = 0;
  int32_t decodingIndex = 0;  // the frame buffer the next decode writes
  PlaneRecord planes[kMaxBuffers][kPlaneCount];
};

struct Rect {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
};

struct RealtimeStats {
  uint32_t readBufferSize = 0;
  uint32_t readBufferUsed = 0;
};

// One open video.
class Video {
 public:
  uint32_t Width() const { return width_; }
  uint32_t Height() const { return height_; }
  uint32_t FrameCount() const { return static_cast<uint32_t>(frames_.size()); }
  uint32_t FrameRate() const { return rate_; }
  uint32_t FrameRateDivisor() const { return rateDivisor_; }
  bool HasAlpha() const { return hasAlpha_; }
  int32_t TrackCount() const { return tracks_; }
  // The frame the next decode shows (1-based); after the last decode of a
  // video it stays at the frame count.
  uint32_t CurrentFrame() const { return current_; }
  // The frame decoded last (0 before the first decode).
  uint32_t LastDecodedFrame() const { return lastDecoded_; }

  void GetFrameBuffersInfo(FrameBuffersInfo* out) const;
  // The planes the decoder writes into; copied.
  void RegisterFrameBuffers(const FrameBuffersInfo& info);
  const FrameBuffersInfo& RegisteredFrameBuffers() const { return buffers_; }

  // Decodes the current frame into the decoding frame buffer.
  void DoFrame();
  // Moves on to the next frame (nothing after the last).
  void NextFrame();
  // True when a frame is due: playing and one frame period passed since the
  // last frame was shown (the first frame after a resume is due at once).
  bool IsFrameDue();
  // True when decoding fell behind by more than one frame period.
  bool ShouldSkip();
  void Pause(bool paused);
  bool IsPaused() const { return paused_; }
  // Jumps to the frame (clamped to 1..count).
  void Goto(uint32_t frame);
  // The rectangles the last decode changed.
  const std::vector<Rect>& ChangedRects() const { return changed_; }
  void GetRealtime(RealtimeStats* out) const;
  void SetSoundOn(bool on) { soundOn_ = on; }
  bool IsSoundOn() const { return soundOn_; }
  // volume: 0 to 32768 (0x8000 is full).
  void SetVolume(int32_t track, int32_t volume);
  int32_t Volume(int32_t track) const;
  // What the stand-in read buffer holds (tests set it); starts full.
  void SetReadBuffer(uint32_t size, uint32_t used) {
    readSize_ = size;
    readUsed_ = used;
  }
  int32_t DecodeCount() const { return decodes_; }

 private:
  friend Video* OpenMemory(const void*, size_t, uint32_t);
  uint32_t width_ = 0;
  uint32_t height_ = 0;
  uint32_t rate_ = 1;
  uint32_t rateDivisor_ = 1;
  bool hasAlpha_ = false;
  int32_t tracks_ = 0;
  std::vector<std::vector<Rect>> frames_;
  uint32_t current_ = 1;
  uint32_t lastDecoded_ = 0;
  FrameBuffersInfo buffers_;
  std::vector<Rect> changed_;
  bool paused_ = false;
  bool soundOn_ = true;
  int64_t lastShown_ = -1;  // microseconds; -1 shows the next frame at once
  int32_t volumes_[8] = {0x8000, 0x8000, 0x8000, 0x8000, 0x8000, 0x8000, 0x8000, 0x8000};
  uint32_t readSize_ = 0x200000;
  uint32_t readUsed_ = 0x200000;
  int32_t decodes_ = 0;
};

// Parses a container; null for anything else (a real video file among them).
Video* OpenMemory(const void* data, size_t size, uint32_t flags);
// Reads the file through the platform's file layer (Windows paths); null when
// it cannot be read or parsed.
Video* Open(const char* path, uint32_t flags);
void Close(Video* video);
// Videos open now (leak checks).
int32_t OpenVideoCount();

// The codec's settings for the next open.
void SetIoSize(uint32_t bytes);
uint32_t GetIoSize();
void SetSoundTrackCount(int32_t count);

// Builds a container (tests and the sample game folder).
struct ContainerSpec {
  uint32_t width = 64;
  uint32_t height = 36;
  uint32_t rate = 30;
  uint32_t rateDivisor = 1;
  bool alpha = false;
  uint32_t tracks = 1;
  std::vector<std::vector<Rect>> frames;  // rectangles as left, top, right, bottom
};
std::vector<uint8_t> BuildContainer(const ContainerSpec& spec);

}  // namespace plat::video
