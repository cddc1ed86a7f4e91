/*
 * Plays videos: TVideoPlayer holds the state machine and the timing of calls, and TBinkVideoPlayer
 * supplies the decoder, the textures and the ambient light scripts. OpenVideo leaves a video
 * stopped, Play starts it, and AdvanceAndRender is the per-frame entry that pumps due frames and
 * then draws. Device objects outlive a closed video: CloseVideo only sets kFlagReleasePending, and
 * the next OpenVideo or RestoreDevice either takes the old set over or builds a new one. While
 * kFlagDeviceAvailable is clear, a video can be opened but is not drawn.
 */
#include "game/App/Display/VideoPlayer.h"

#include <cctype>
#include <cmath>
#include <limits>
#include <string>

#include "base/Memory/EHeap.h"
#include "base/Storage/EFileName.h"
#include "base/Text/EDictionary.h"
#include "game/App/Display/AmbientEffects.h"
#include "game/App/Display/VideoFrames.h"
#include "platform/Graphics/GfxDevice.h"
#include "platform/Video/Video.h"
#include "render/D3D9/DXDevice.h"
#include "render/Device/REDevice.h"

namespace {

// 0x200000 is 2097152 bytes, or 2 MB.
constexpr uint32_t kIoSize = 0x200000;
constexpr uint32_t kOpenFileFlags = 0x1004400;
constexpr uint32_t kOpenMemoryFlags = 0x5004400;
// Viewports at least this wide for their height show videos unboxed.
constexpr float kWideAspect = 1.7f;

// Null for a missing device as well as for one that is not a Direct3D 9 device, so callers test a
// single result.
plat::gfx::Device* GfxOf(TREDevice* device) {
  TDXDevice* dx = device ? AsDXDevice(device) : nullptr;
  return dx ? dx->direct3DDevice : nullptr;
}

std::string Lower(std::string text) {
  // The cast to unsigned char matters: tolower is undefined for the negative values a plain char
  // can hold.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

// ---------------------------------------------------------------------------
// The player's common operations.

void TVideoPlayer::Play(bool loop) {
  // Starting from the stopped state rewinds through Stop; from the paused state this is skipped
  // and playback resumes where it was.
  if (state_ == kStopped) Stop();
  loop ? SetFlags(kFlagLoop) : ClearFlags(kFlagLoop);
  state_ = kPlaying;
}

bool TVideoPlayer::OpenVideo(const TVideoOpenRecord& record) {
  if (state_ != kClosed) CloseVideo();
  if (!Open(record)) return false;
  drawn_ = false;
  if (!(flags_ & kFlagDeviceAvailable)) {
    // The textures are made when the device comes back.
    state_ = kStopped;
    return true;
  }
  // The set a closed video left is taken over only when it fits this one: a
  // decoder writing into planes of another size would write past them.
  if ((flags_ & kFlagReleasePending) && FitsDeviceObjects()) {
    ClearFlags(kFlagReleasePending);
  } else {
    ClearFlags(kFlagReleasePending);
    if (!CreateDeviceObjects()) {
      // Open has already succeeded, so the decoder must be closed again; the state ends as
      // kClosed.
      CloseVideo();
      return false;
    }
  }
  RegisterFrameBuffers();
  state_ = kStopped;
  return true;
}

void TVideoPlayer::CloseVideo() {
  // The textures are kept, marked for takeover or replacement later. Without a device there is
  // nothing to mark.
  if (flags_ & kFlagDeviceAvailable) SetFlags(kFlagReleasePending);
  Close();
  state_ = kClosed;
}

void TVideoPlayer::Pump() {
  if (state_ != kPlaying || !IsFrameDue()) return;
  bool skipped = false;
  bool atEnd = false;
  // When the video has fallen behind, frames are decoded one after another until one is to be
  // shown. The atEnd test bounds the loop, and DecodeFrame reports the end when there is no video.
  do {
    DecodeFrame(&skipped, &atEnd);
  } while (skipped && !atEnd);
  drawn_ = false;
  if (atEnd) {
    // A looping video is still in the playing state here, so Play does not go through Stop;
    // otherwise Stop rewinds and pauses.
    if (flags_ & kFlagLoop)
      Play(true);
    else
      Stop();
  }
}

void TVideoPlayer::Render(const TVideoDrawRecord& record) {
  int32_t x = record.x, y = record.y, width = record.width, height = record.height;
  // Fitting replaces the record's position and size entirely with the viewport's.
  if (record.fitToScreen && device_) {
    const TREViewport& view = device_->viewport;
    width = view.right - view.left;
    height = view.bottom - view.top;
    x = 0;
    y = 0;
    const bool wide = height > 0 && static_cast<float>(width) / static_cast<float>(height) >= kWideAspect;
    if (!wide) {
      // 0.5625 is 9/16. A 1024 x 768 viewport has a ratio of 1.33, so the picture becomes 576 high
      // and starts at y = 96; 1920 x 1080 has 1.78 and is filled completely.
      const int32_t boxed = static_cast<int32_t>(static_cast<float>(width) * 0.5625f);
      if (height > boxed) {
        y = static_cast<int32_t>(static_cast<float>(height - boxed) * 0.5f);
        height = boxed;
      }
    }
  }
  if (flags_ & kFlagDeviceAvailable) {
    Draw(x, y, width, height, record.alpha);
    // Set only after a real draw, so a paused frame that could not be drawn is tried again.
    drawn_ = true;
  }
}

void TVideoPlayer::AdvanceAndRender(const TVideoDrawRecord& record) {
  if (state_ == kPaused) {
    // A paused video is drawn once and then left alone until drawn_ is cleared by an open or a
    // pump. Stopped and closed videos draw nothing.
    if (!drawn_) Render(record);
  } else if (state_ == kPlaying) {
    Pump();
    Render(record);
  }
}

bool TVideoPlayer::RestoreDevice() {
  SetFlags(kFlagDeviceAvailable);
  if (state_ == kClosed) return true;
  const int32_t before = state_;
  // Playback starts over from the first frame with the same loop setting, and a video that was
  // paused is paused again.
  Stop();
  Play((flags_ & kFlagLoop) != 0);
  if (before == kPaused) Pause();
  // Makes the next Pump decode without waiting for the video's clock, so the textures get a
  // picture soon.
  SetFlags(kFlagRefreshFrame);
  if ((flags_ & kFlagReleasePending) && FitsDeviceObjects()) {
    ClearFlags(kFlagReleasePending);
    return true;
  }
  ClearFlags(kFlagReleasePending);
  if (!CreateDeviceObjects()) return false;
  RegisterFrameBuffers();
  return true;
}

bool TVideoPlayer::FindLocalizedVideo(const char* basePath, const char* name, TEString* out) {
  if (!name) return false;
  // The added backslash leaves a doubled one, which the loop below folds, along with others in the
  // base path, up to ten in all.
  std::string folder = std::string(basePath ? basePath : "") + "VIDEO\\" + "\\";
  for (int round = 0; round < 10; ++round) {
    const size_t at = folder.find("\\\\");
    if (at == std::string::npos) break;
    folder.erase(at, 1);
  }
  const std::string lowerName = Lower(name);
  // The folder is matched without regard to case. Lowering keeps the length, so the position found
  // also holds in the original name.
  const size_t at = lowerName.find(Lower(folder));
  if (at == std::string::npos) return false;
  const std::string rest = std::string(name).substr(at + folder.size());
  const std::string prefix = std::string(name).substr(0, at + folder.size());
  const std::string language = TEDictionaryManager::GetInstance()->GetLanguage().CStr();
  // For "Data\Video\intro.bik" with base "Data\" and language GERMAN, this tries
  // Data\Video\GERMAN\intro.bik, then Data\Video\ENGLISH\intro.bik, then the name itself.
  const std::string candidates[] = {prefix + language + "\\" + rest, prefix + "ENGLISH\\" + rest, prefix + rest};
  for (const std::string& candidate : candidates) {
    if (FileExists(candidate.c_str())) {
      *out = candidate.c_str();
      return true;
    }
  }
  // The output is untouched on failure, and Open then falls back to the name it was given.
  return false;
}

// ---------------------------------------------------------------------------
// The codec's player.

TBinkVideoPlayer::TBinkVideoPlayer() { textures_ = new TVideoTextureSet; }

TBinkVideoPlayer::~TBinkVideoPlayer() {
  if (video_) {
    if (flags_ & kFlagDeviceAvailable) SetFlags(kFlagReleasePending);
    Close();
    state_ = kClosed;
  }
  // The textures go before the set that points to them is deleted; the set is owned by this
  // player.
  ReleaseFrameTextures(textures_);
  delete textures_;
  textures_ = nullptr;
  // Needed even when no video is open: Open takes the manager before opening the file, so a failed
  // open leaves the reference held.
  SetAmbient(nullptr);
}

bool TBinkVideoPlayer::Open(const TVideoOpenRecord& record) {
  SetAmbient(record.ambient);
  plat::video::SetIoSize(kIoSize);
  if (!(flags_ & kFlagSoundOn)) plat::video::SetSoundTrackCount(0);
  if (record.fileName) {
    TEString path;
    if (!FindLocalizedVideo(basePath_.CStr(), record.fileName, &path)) path = record.fileName;
    videoPath_ = path;
    video_ = plat::video::Open(path.CStr(), kOpenFileFlags);
  } else {
    videoPath_ = "0";
    video_ = plat::video::OpenMemory(record.memory, record.memorySize > 0 ? static_cast<size_t>(record.memorySize) : 0,
                                     kOpenMemoryFlags);
    // Without a name the path is empty, which makes Play skip the ambient script.
    videoPath_ = record.memoryName ? record.memoryName : "";
  }
  if (!video_) return false;
  starved_ = 1;
  if (!(flags_ & kFlagSoundOn)) video_->SetSoundOn(false);
  device_ = record.device;
  ApplyVolume();
  // The video stays paused until Play releases it.
  video_->Pause(true);
  return true;
}

void TBinkVideoPlayer::Close() {
  if (video_) video_->Pause(true);
  plat::video::Close(video_);
  video_ = nullptr;
  SetAmbient(nullptr);
}

bool TBinkVideoPlayer::IsFrameDue() {
  return (video_ && video_->IsFrameDue()) || (flags_ & kFlagRefreshFrame) != 0;
}

void TBinkVideoPlayer::DecodeFrame(bool* skipped, bool* atEnd) {
  *skipped = false;
  *atEnd = true;
  if (!video_) return;
  plat::video::RealtimeStats stats;
  video_->GetRealtime(&stats);
  if (stats.readBufferSize != 0) {
    // The product is formed in 64 bits so that large buffers do not wrap. Below 40 percent
    // starved_ is set and above 80 it is cleared; between them it keeps its value, so 1 MB used of
    // 2 MB, 50 percent, changes nothing.
    const uint64_t fill = static_cast<uint64_t>(stats.readBufferUsed) * 100u / stats.readBufferSize;
    if (fill <= 80) {
      if (fill < 40) starved_ = 1;
    } else {
      starved_ = 0;
    }
  } else {
    starved_ = 0;
  }
  const bool refresh = (flags_ & kFlagRefreshFrame) != 0;
  // The planes the decoder writes: registered pointers while locked.
  LockFrameTextures(textures_);
  // Registered again for each frame, because locking can return new addresses.
  video_->RegisterFrameBuffers(textures_->info);
  video_->DoFrame();
  // Read before NextFrame moves the position on. A refresh does not advance, so it decodes the
  // current frame again.
  const bool last = video_->CurrentFrame() >= video_->FrameCount();
  if (!refresh) video_->NextFrame();
  // UploadFrameTextures copies from the buffer named here, so the index is switched to the other
  // buffer for that call and then set back for the next lock.
  textures_->info.decodingIndex = video_->RegisteredFrameBuffers().decodingIndex ^ 1;
  UploadFrameTextures(GfxOf(device_), textures_, video_);
  textures_->info.decodingIndex = video_->RegisteredFrameBuffers().decodingIndex;
  *skipped = !refresh && video_->ShouldSkip();
  *atEnd = last;
  ClearFlags(kFlagRefreshFrame);
}

void TBinkVideoPlayer::Draw(int32_t x, int32_t y, int32_t width, int32_t height, float alpha) {
  ApplyVolume();
  plat::gfx::Device* gfx = GfxOf(device_);
  // DrawFrame sets states on the Direct3D device directly, bypassing the engine's device, so the
  // engine's state cache is reset before and after.
  if (device_) device_->ResetStateCache();
  DrawFrame(textures_, gfx, width, height, x, y, alpha);
  if (gfx) {
    gfx->SetPixelShader(nullptr);
    gfx->SetVertexShader(nullptr);
  }
  if (device_) device_->ResetStateCache();
}

void TBinkVideoPlayer::ReleaseDeviceObjects() {
  if (!GfxOf(device_)) return;
  ReleaseFrameTextures(textures_);
  ReleaseVideoShaders();
  device_->ResetStateCache();
}

bool TBinkVideoPlayer::CreateDeviceObjects() {
  plat::gfx::Device* gfx = GfxOf(device_);
  if (!CreateVideoShaders(gfx)) return false;
  if (!video_) return false;
  // A set still held from an earlier video goes first.
  ReleaseFrameTextures(textures_);
  // The info is refilled only after the release above, which reads the plane pointers in it to
  // know what to unlock.
  video_->GetFrameBuffersInfo(&textures_->info);
  if (!CreateFrameTextures(textures_, gfx)) {
    ReleaseVideoShaders();
    return false;
  }
  return true;
}

bool TBinkVideoPlayer::FitsDeviceObjects() {
  if (!video_) return false;
  plat::video::FrameBuffersInfo wanted;
  video_->GetFrameBuffersInfo(&wanted);
  const plat::video::FrameBuffersInfo& held = textures_->info;
  if (wanted.yWidth != held.yWidth || wanted.yHeight != held.yHeight || wanted.bufferCount != held.bufferCount)
    return false;
  for (int32_t b = 0; b < wanted.bufferCount && b < TVideoTextureSet::kBuffers; ++b)
    for (int32_t p = 0; p < TVideoTextureSet::kPlanes; ++p)
      if (wanted.planes[b][p].needed != (textures_->system[b][p] != nullptr)) return false;
  return textures_->quad != nullptr;
}

void TBinkVideoPlayer::RegisterFrameBuffers() {
  if (video_) video_->RegisterFrameBuffers(textures_->info);
}

void TBinkVideoPlayer::GetInfo(TVideoInfo* out) {
  *out = TVideoInfo();
  out->path = videoPath_;
  if (!video_) return;
  // The rate is a fraction: 30000 over 1001 gives 29.97 frames per second, so 300 frames last
  // about 10.01 seconds.
  const float rate = static_cast<float>(video_->FrameRate()) / static_cast<float>(video_->FrameRateDivisor());
  out->width = static_cast<int32_t>(video_->Width());
  out->height = static_cast<int32_t>(video_->Height());
  out->lastDecodedFrame = static_cast<int32_t>(video_->LastDecodedFrame());
  out->frameCount = static_cast<int32_t>(video_->FrameCount());
  out->frameRate = rate;
  out->currentTime = static_cast<float>(out->lastDecodedFrame) / rate;
  out->duration = static_cast<float>(out->frameCount) / rate;
}

void TBinkVideoPlayer::Play(bool loop) {
  // The base call goes first because it may run Stop, which pauses the video; the unpausing at the
  // end has to come after it.
  TVideoPlayer::Play(loop);
  if (ambient_ && videoPath_.Length() > 0) {
    std::string name = videoPath_.CStr();
    const size_t slash = name.rfind('\\');
    if (slash != std::string::npos) name = name.substr(slash + 1);
    // The script is named after the video file with its extension kept: intro.bik gives
    // amBXData\Video\intro.bik.xml under the base path.
    const TEString script = TEString(basePath_).AppendCString(("amBXData\\Video\\" + name + ".xml").c_str());
    SendAmbientScript(script);
    scriptPath_ = script;
  }
  if (video_) video_->Pause(false);
}

void TBinkVideoPlayer::Pause() {
  TVideoPlayer::Pause();
  if (video_) video_->Pause(true);
}

void TBinkVideoPlayer::Stop() {
  state_ = kStopped;
  if (video_) {
    // Frames are counted from 1, so this is the first one.
    video_->Goto(1);
    video_->Pause(true);
  }
  // Retracts only what Play has sent. Clearing the path keeps a second Stop from sending it again.
  if (ambient_ && scriptPath_.Length() > 0) {
    SendAmbientScript(TEString(basePath_).AppendCString("amBXData\\Video\\Retract_All.bik.xml"));
    scriptPath_.Clear();
  }
}

void TVideoPlayer::SetAmbient(TamBXManagerBase* manager) {
  // Held: the display may replace its manager while a video is open.
  if (manager) manager->AddRef();
  // Released after the new reference is taken, so passing the manager already held cannot destroy
  // it in between.
  if (ambient_) ambient_->Release();
  ambient_ = manager;
}

void TBinkVideoPlayer::ApplyVolume() {
  if (!video_) return;
  for (int32_t track = 0; track < video_->TrackCount(); ++track)
    video_->SetVolume(track, static_cast<int32_t>(volume_ * 32768.0f));
}

void TBinkVideoPlayer::SendAmbientScript(const TEString& path) {
  // Needs a manager; both callers test ambient_ first.
  ambient_->PlayAmbientEffect(TAmbientEffectRequest::PlayScript(path.CStr()));
}
