#include "platform/Video/Video.h"

#include <atomic>
#include <cstring>

#include "platform/Clock.h"
#include "platform/File.h"

namespace plat::video {
namespace {

constexpr uint32_t kMaxSide = 4096;
constexpr uint32_t kMaxFrames = 100000;
constexpr uint32_t kMaxTracks = 8;
constexpr uint32_t kMaxRects = 64;
constexpr uint32_t kHeaderSize = 32;
// Larger files are no container of ours (and not read whole).
constexpr uint32_t kMaxFileSize = 64u << 20;

std::atomic<int32_t> g_open{0};
std::atomic<uint32_t> g_ioSize{0x200000};

uint32_t ReadU32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}

void PutU32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

int64_t NowMicroseconds() {
  int64_t frequency = 0;
  int64_t count = 0;
  if (!QueryPerformanceFrequency(&frequency) || frequency <= 0 || !QueryPerformanceCounter(&count)) return 0;
  return static_cast<int64_t>(static_cast<double>(count) * 1000000.0 / static_cast<double>(frequency));
}

}  // namespace

Video* OpenMemory(const void* data, size_t size, uint32_t) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  if (!bytes || size < kHeaderSize || std::memcmp(bytes, "VTV1", 4) != 0) return nullptr;
  const uint32_t width = ReadU32(bytes + 4);
  const uint32_t height = ReadU32(bytes + 8);
  const uint32_t frames = ReadU32(bytes + 12);
  const uint32_t rate = ReadU32(bytes + 16);
  const uint32_t divisor = ReadU32(bytes + 20);
  const uint32_t flags = ReadU32(bytes + 24);
  const uint32_t tracks = ReadU32(bytes + 28);
  if (width == 0 || width > kMaxSide || height == 0 || height > kMaxSide || frames == 0 || frames > kMaxFrames ||
      rate == 0 || divisor == 0 || tracks > kMaxTracks)
    return nullptr;
  // Each frame needs at least its count: a file too short for that is refused
  // before anything is reserved for it.
  if ((size - kHeaderSize) / 4 < frames) return nullptr;

  auto* video = new Video;
  video->width_ = width;
  video->height_ = height;
  video->rate_ = rate;
  video->rateDivisor_ = divisor;
  video->hasAlpha_ = (flags & 1u) != 0;
  video->tracks_ = static_cast<int32_t>(tracks);
  video->frames_.resize(frames);
  size_t at = kHeaderSize;
  for (uint32_t f = 0; f < frames; ++f) {
    if (size - at < 4) {
      delete video;
      return nullptr;
    }
    const uint32_t count = ReadU32(bytes + at);
    at += 4;
    if (count > kMaxRects || (size - at) / 16 < count) {
      delete video;
      return nullptr;
    }
    for (uint32_t r = 0; r < count; ++r, at += 16) {
      const uint32_t left = ReadU32(bytes + at);
      const uint32_t top = ReadU32(bytes + at + 4);
      const uint32_t w = ReadU32(bytes + at + 8);
      const uint32_t h = ReadU32(bytes + at + 12);
      if (left > width || top > height || w > width - left || h > height - top) {
        delete video;
        return nullptr;
      }
      Rect rect;
      rect.left = static_cast<int32_t>(left);
      rect.top = static_cast<int32_t>(top);
      rect.right = static_cast<int32_t>(left + w);
      rect.bottom = static_cast<int32_t>(top + h);
      video->frames_[f].push_back(rect);
    }
  }
  video->readSize_ = g_ioSize.load();
  video->readUsed_ = video->readSize_;
  video->GetFrameBuffersInfo(&video->buffers_);
  g_open.fetch_add(1);
  return video;
}

Video* Open(const char* path, uint32_t flags) {
  FileHandle file = OpenFile(path, kAccessRead, kShareRead, FileCreation::OpenExisting);
  if (file == kInvalidFile) return nullptr;
  const uint32_t size = GetFileSize(file);
  std::vector<uint8_t> data;
  bool ok = size != kInvalidFileSize && size >= kHeaderSize && size <= kMaxFileSize;
  if (ok) {
    data.resize(size);
    uint32_t read = 0;
    ok = ReadFile(file, data.data(), size, &read) && read == size;
  }
  CloseFile(file);
  return ok ? OpenMemory(data.data(), data.size(), flags) : nullptr;
}

void Close(Video* video) {
  if (!video) return;
  delete video;
  g_open.fetch_sub(1);
}

int32_t OpenVideoCount() { return g_open.load(); }
void SetIoSize(uint32_t bytes) { g_ioSize.store(bytes); }
uint32_t GetIoSize() { return g_ioSize.load(); }
void SetSoundTrackCount(int32_t) {}

void Video::GetFrameBuffersInfo(FrameBuffersInfo* out) const {
  FrameBuffersInfo info;
  info.bufferCount = FrameBuffersInfo::kMaxBuffers;
  info.yWidth = static_cast<int32_t>(width_);
  info.yHeight = static_cast<int32_t>(height_);
  info.chromaWidth = static_cast<int32_t>((width_ + 1) / 2);
  info.chromaHeight = static_cast<int32_t>((height_ + 1) / 2);
  for (auto& buffer : info.planes) {
    buffer[kPlaneY].needed = true;
    buffer[kPlaneCr].needed = true;
    buffer[kPlaneCb].needed = true;
    buffer[kPlaneAlpha].needed = hasAlpha_;
  }
  info.decodingIndex = buffers_.decodingIndex;
  *out = info;
}

void Video::RegisterFrameBuffers(const FrameBuffersInfo& info) { buffers_ = info; }

void Video::DoFrame() {
  const uint32_t index = current_ >= 1 && current_ <= FrameCount() ? current_ - 1 : 0;
  changed_ = frames_[index];
  lastDecoded_ = index + 1;
  ++decodes_;
  lastShown_ = lastShown_ < 0 ? NowMicroseconds() : lastShown_ + static_cast<int64_t>(1000000.0 * rateDivisor_ / rate_);
  buffers_.decodingIndex = (buffers_.decodingIndex + 1) % FrameBuffersInfo::kMaxBuffers;
}

void Video::NextFrame() {
  if (current_ < FrameCount()) ++current_;
}

bool Video::IsFrameDue() {
  if (paused_) return false;
  if (lastShown_ < 0) return true;
  const int64_t period = static_cast<int64_t>(1000000.0 * rateDivisor_ / rate_);
  return NowMicroseconds() - lastShown_ >= period;
}

bool Video::ShouldSkip() {
  if (lastShown_ < 0) return false;
  const int64_t period = static_cast<int64_t>(1000000.0 * rateDivisor_ / rate_);
  return NowMicroseconds() - lastShown_ > period;
}

void Video::Pause(bool paused) {
  if (paused_ == paused) return;
  paused_ = paused;
  // Time spent paused does not count as lateness.
  if (!paused) lastShown_ = -1;
}

void Video::Goto(uint32_t frame) {
  current_ = frame < 1 ? 1 : (frame > FrameCount() ? FrameCount() : frame);
  lastShown_ = -1;
}

void Video::GetRealtime(RealtimeStats* out) const {
  out->readBufferSize = readSize_;
  out->readBufferUsed = readUsed_;
}

void Video::SetVolume(int32_t track, int32_t volume) {
  if (track >= 0 && track < static_cast<int32_t>(kMaxTracks)) volumes_[track] = volume;
}

int32_t Video::Volume(int32_t track) const {
  return track >= 0 && track < static_cast<int32_t>(kMaxTracks) ? volumes_[track] : 0;
}

std::vector<uint8_t> BuildContainer(const ContainerSpec& spec) {
  std::vector<uint8_t> out{'V', 'T', 'V', '1'};
  PutU32(out, spec.width);
  PutU32(out, spec.height);
  PutU32(out, static_cast<uint32_t>(spec.frames.size()));
  PutU32(out, spec.rate);
  PutU32(out, spec.rateDivisor);
  PutU32(out, spec.alpha ? 1u : 0u);
  PutU32(out, spec.tracks);
  for (const auto& frame : spec.frames) {
    PutU32(out, static_cast<uint32_t>(frame.size()));
    for (const Rect& r : frame) {
      PutU32(out, static_cast<uint32_t>(r.left));
      PutU32(out, static_cast<uint32_t>(r.top));
      PutU32(out, static_cast<uint32_t>(r.right - r.left));
      PutU32(out, static_cast<uint32_t>(r.bottom - r.top));
    }
  }
  return out;
}

}  // namespace plat::video
