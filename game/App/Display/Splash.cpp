/*
 * Runs the splash show: pictures and videos shown one after another. Items are appended to the
 * loader, whose thread reads their files, and CollectLoadedSplashItems then joins that thread,
 * makes the textures and moves the usable items to the display's list. AdvanceSplash draws the
 * current item and steps on when its Render returns true. Reading and device work are separate
 * steps because textures are built from file data already in memory. The loader's array has no
 * lock, so the thread has to be finished before other code takes or destroys the items.
 */
#include "game/App/Display/Splash.h"

#include <cmath>
#include <cstring>

#include "base/System/EDebug.h"
#include "game/App/Display/RenderDisplay.h"
#include "game/App/Display/VideoPlayer.h"
#include "render/Device/REDevice.h"
#include "render/Device/REDeviceResource.h"
#include "render/Device/REImmediate.h"
#include "render/Device/REStateRecord.h"

namespace {

constexpr int32_t kHeapGrowth = 0x10000;
// Must match the register from which the splash pixel shader reads the fade.
constexpr int32_t kFadeRegister = 30;

template <class T>
void ReleaseCounted(T*& object) {
  // Clearing the pointer lets a destructor run after ReleaseDeviceObjects without giving up the
  // same count twice.
  if (object) {
    object->Release();
    object = nullptr;
  }
}

// The picture file with the device's texture extension in place of its own.
TEString WithTextureExtension(TRenderDisplay* display, const char* file) {
  std::string name = file ? file : "";
  const size_t dot = name.rfind('.');
  const size_t slash = name.rfind('\\');
  // A dot counts as an extension only behind the last backslash: "Art\Logo.tga" loses ".tga",
  // while "Art.v2\Logo" stays whole.
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) name.erase(dot);
  TREDevice* device = display->GetDevice();
  // Without a device the name gets no extension, so items should be added once the display has its
  // device.
  name += device ? device->GetTextureFileExtension() : "";
  return TEString(display->GetBasePath()).AppendCString(name.c_str());
}

// Creates a texture from file data (none without data); false on failure.
bool MakeTexture(TRenderDisplay* display, TEDataBuffer& data, TRETexture** out) {
  // The old texture goes first, so after a failure *out is null and not a stale picture.
  ReleaseCounted(*out);
  TREDevice* device = display->GetDevice();
  if (!device || data.GetSize() <= 0) return false;
  TERef made;
  if (device->CreateTextureFromFileData(made, data.GetData(), data.GetSize()) < 0) return false;
  TRETexture* texture = made.As<TRETexture>();
  if (!texture) return false;
  // This count belongs to *out and outlives the local reference; ReleaseCounted gives it back.
  texture->AddRef();
  *out = texture;
  return true;
}

// Yields 0 by 0 without a device, a size DrawSplashQuad refuses to draw with.
void ViewportSize(TREDevice* device, int32_t* width, int32_t* height) {
  *width = device ? device->viewport.right - device->viewport.left : 0;
  *height = device ? device->viewport.bottom - device->viewport.top : 0;
}

}  // namespace

// ---------------------------------------------------------------------------
// Items.

TSplashItem::TSplashItem(TRenderDisplay* display, const char* heapName) : display_(display) {
  heap_.SetName(heapName);
  TEHeapCreateInfo info;
  info.growthStep = kHeapGrowth;
  // Each item has its own heap, which the derived classes make current while they read or free
  // file data.
  heap_.Create(info);
}

TSplashItem::~TSplashItem() = default;

TSplashTextureItem::TSplashTextureItem(TRenderDisplay* display, const char* picturePath)
    : TSplashItem(display, "SplashItem"), picturePath_(picturePath) {}

TSplashTextureItem::~TSplashTextureItem() {
  ReleaseCounted(texture_);
  // The data was read with this heap current, so it is freed the same way, while the base class
  // still holds the heap.
  TEHeapScopeGuard scope(&heap_);
  data_.Free();
}

bool TSplashTextureItem::Load() {
  TEHeapScopeGuard scope(&heap_);
  return data_.LoadFile(picturePath_.CStr()) && data_.GetSize() > 0;
}

bool TSplashTextureItem::CreateDeviceObjects() { return MakeTexture(display_, data_, &texture_); }

// Only the file data goes; the texture stays until ReleaseDeviceObjects or the destructor.
void TSplashTextureItem::Unload() {
  TEHeapScopeGuard scope(&heap_);
  data_.Free();
}

void TSplashTextureItem::ReleaseDeviceObjects() { ReleaseCounted(texture_); }

bool TSplashTextureItem::Render(float fade, float elapsedSeconds) {
  // An item collected while the device was lost arrives without a texture and makes it here from
  // the kept file data. Until that works the item returns false before its time is counted, so it
  // does not expire unseen.
  if (!texture_ && !CreateDeviceObjects()) return false;
  TREDevice* device = display_->GetDevice();
  int32_t vw = 0, vh = 0;
  ViewportSize(device, &vw, &vh);
  int32_t x = 0, y = 0, width = 0, height = 0;
  FitSplashPicture(texture_->width, texture_->height, vw, vh, device ? device->aspect : 1.0f, &x, &y, &width,
                   &height);
  DrawSplashQuad(display_, texture_, x, y, width, height, fade);
  remaining_ -= elapsedSeconds;
  return remaining_ < 0.0f;
}

TSplashVideoItem::TSplashVideoItem(TRenderDisplay* display, const char* videoPath, const char* picturePath)
    : TSplashItem(display, "SplashVideoItem"), videoPath_(videoPath), picturePath_(picturePath) {}

TSplashVideoItem::~TSplashVideoItem() {
  // The player may be reading the video from this item's memory.
  if (playing_) Unload();
  ReleaseCounted(texture_);
  TEHeapScopeGuard scope(&heap_);
  videoData_.Free();
  pictureData_.Free();
}

bool TSplashVideoItem::Load() {
  TEString path;
  if (!TVideoPlayer::FindLocalizedVideo(display_->GetBasePath().CStr(), videoPath_.CStr(), &path)) path = videoPath_;
  TEHeapScopeGuard scope(&heap_);
  const bool video = videoData_.LoadFile(path.CStr()) && videoData_.GetSize() > 0;
  // The picture is optional: its result is ignored, and only a missing or empty video makes the
  // loader drop the item.
  pictureData_.LoadFile(picturePath_.CStr());
  return video;
}

bool TSplashVideoItem::CreateDeviceObjects() {
  if (pictureData_.GetSize() <= 0) return true;
  // Picture data that is present but makes no texture fails the whole item, unlike an empty
  // buffer.
  return MakeTexture(display_, pictureData_, &texture_);
}

void TSplashVideoItem::Start() {
  TVideoPlayer* player = display_->GetVideoPlayer();
  if (!player) return;
  // A stopped player is taken to have its video open already, so a restart goes straight to Play;
  // in other states the video is opened from this item's memory.
  bool ready = player->GetState() == TVideoPlayer::kStopped;
  if (!ready) {
    TVideoOpenRecord record;
    record.memoryName = videoPath_.CStr();
    record.memory = videoData_.GetData();
    record.memorySize = videoData_.GetSize();
    record.device = display_->GetDevice();
    record.ambient = display_->GetAmbientEffectsManager();
    ready = player->OpenVideo(record);
  }
  if (!ready) return;
  // Records that this item has to close the player; Unload leaves the player alone when it is not
  // set.
  playing_ = 1;
  player->Play(false);
}

void TSplashVideoItem::Unload() {
  // The player is stopped and closed before the buffers are freed, since OpenVideo was given a
  // pointer into videoData_.
  if (playing_) {
    playing_ = 0;
    if (TVideoPlayer* player = display_->GetVideoPlayer()) {
      if (player->GetState() == TVideoPlayer::kPlaying) player->Stop();
      player->CloseVideo();
    }
  }
  TEHeapScopeGuard scope(&heap_);
  videoData_.Free();
  pictureData_.Free();
}

void TSplashVideoItem::ReleaseDeviceObjects() { ReleaseCounted(texture_); }

bool TSplashVideoItem::Render(float, float) {
  TVideoPlayer* player = display_->GetVideoPlayer();
  if (player) player->AdvanceAndRender(TVideoDrawRecord());
  // Drawn after the video so that it lies on top, at its own pixel size and at full strength
  // whatever the show's fade.
  if (texture_) {
    int32_t vw = 0, vh = 0;
    ViewportSize(display_->GetDevice(), &vw, &vh);
    // The lower left corner at a tenth of the viewport (y grows upwards).
    DrawSplashQuad(display_, texture_, vw / 10, vh / 10, texture_->width, texture_->height, 1.0f);
  }
  // Without a player this stays false, so the show does not move past the item.
  return player && player->GetState() == TVideoPlayer::kStopped;
}

// ---------------------------------------------------------------------------
// The loader.

TSplashLoader::~TSplashLoader() {
  // Run works on items_ and deletes from it, so the thread has to end before the array goes.
  StopAndWait();
  DestroyItems();
  ThreadHeapFree(items_);
}

bool TSplashLoader::Grow() {
  if (count_ < capacity_) return true;
  // Capacity runs 8, 16, 32 and so on; if the allocation fails, the old array and its capacity
  // stay in use.
  const int32_t capacity = capacity_ ? capacity_ * 2 : 8;
  auto* grown = static_cast<TSplashItem**>(ThreadHeapRealloc(items_, sizeof(TSplashItem*) * capacity));
  if (!grown) return false;
  items_ = grown;
  capacity_ = capacity;
  return true;
}

// Takes ownership even on failure: an item that finds no room is deleted, so callers can pass a
// new object directly. Call it only while the thread is idle, because Run rewrites the array and
// count_.
void TSplashLoader::Append(TSplashItem* item) {
  if (!item) return;
  if (!Grow()) {
    delete item;
    return;
  }
  items_[count_++] = item;
}

// Hands over both the items and the array, which the caller frees with ThreadHeapFree. The loader
// is left empty and allocates anew on the next Append.
int32_t TSplashLoader::TakeItems(TSplashItem*** out) {
  *out = items_;
  const int32_t count = count_;
  items_ = nullptr;
  count_ = 0;
  capacity_ = 0;
  return count;
}

// Keeps the array and its capacity for the next batch; the destructor frees them.
void TSplashLoader::DestroyItems() {
  for (int32_t i = 0; i < count_; ++i) delete items_[i];
  count_ = 0;
}

void TSplashLoader::StartLoading() {
  if (IsRunning()) return;
  // A finished run's thread is joined before the next one starts.
  WaitUntilFinished();
  Start(0);
}

int32_t TSplashLoader::Run() {
  SetThreadName(kThreadName);
  int32_t kept = 0;
  // Packs the loaded items to the front in their order. With A, B, C and a failing B, C moves to
  // slot 1 and count_ ends at 2; kept never passes i, so no unread slot is overwritten.
  for (int32_t i = 0; i < count_; ++i) {
    TSplashItem* item = items_[i];
    if (item->Load()) {
      items_[kept++] = item;
    } else {
      delete item;
    }
  }
  count_ = kept;
  // Set after count_ is final, so whoever waits on the event finds the packed batch.
  loaded_.Set();
  return 0;
}

// ---------------------------------------------------------------------------
// The display's splash show.

void AddSplashTexture(TRenderDisplay* display, const char* fileName) {
  display->GetSplashLoader().Append(new TSplashTextureItem(display, WithTextureExtension(display, fileName).CStr()));
}

void AddSplashVideo(TRenderDisplay* display, const char* pictureFileName) {
  const TEString video = TEString(display->GetBasePath()).AppendCString("Video\\Loading_Loop.bik");
  display->GetSplashLoader().Append(
      new TSplashVideoItem(display, video.CStr(), WithTextureExtension(display, pictureFileName).CStr()));
}

void CollectLoadedSplashItems(TRenderDisplay* display) {
  TSplashLoader& loader = display->GetSplashLoader();
  loader.WaitUntilFinished();
  TSplashItem** items = nullptr;
  const int32_t count = loader.TakeItems(&items);
  TREDevice* device = display->GetDevice();
  const bool lost = device && device->TestDeviceLost();
  for (int32_t i = 0; i < count; ++i) {
    // On a lost device no texture is tried and the item is kept, to make its own at its first
    // Render. Otherwise an item that fails here is deleted.
    if (lost || items[i]->CreateDeviceObjects())
      display->GetSplashItems().push_back(items[i]);
    else
      delete items[i];
  }
  ThreadHeapFree(items);
}

void ClearSplashItems(TRenderDisplay* display) {
  TSplashLoader& loader = display->GetSplashLoader();
  loader.GetBatchLoadedEvent().Reset();
  loader.WaitUntilFinished();
  loader.DestroyItems();
  for (TSplashItem* item : display->GetSplashItems()) delete item;
  display->GetSplashItems().clear();
  // A negative duration switches the fade off in AdvanceSplash, and the index of -1 makes the next
  // show begin with item 0.
  display->SetSplashFade(-1.0f, -1.0f);
  display->SetSplashIndex(-1);
}

// Unlike ClearSplashItems, this leaves the loader, the fade values and the index as they are.
void ReleaseSplash(TRenderDisplay* display) {
  display->ReleaseSplashShaders();
  for (TSplashItem* item : display->GetSplashItems()) delete item;
  display->GetSplashItems().clear();
}

void AdvanceSplash(TRenderDisplay* display, float elapsedSeconds) {
  std::vector<TSplashItem*>& items = display->GetSplashItems();
  if (items.empty() || !display->HasSplashShaders()) return;
  int32_t current = display->GetSplashIndex();
  if (current < 0 || current >= static_cast<int32_t>(items.size())) {
    current = 0;
    display->SetSplashIndex(0);
    items[0]->Start();
  }
  float fade = 1.0f;
  float duration = display->GetSplashFadeDuration();
  if (duration > 0.0f) {
    float remaining = display->GetSplashFadeRemaining() - elapsedSeconds;
    if (remaining < 0.0f) remaining = 0.0f;
    display->SetSplashFade(duration, remaining);
    // Falls from 1 to 0 over the duration: with 2 seconds set and 0.5 left it is 0.25. Without a
    // positive duration it stays 1.
    fade = remaining / duration;
  }
  if (!items[static_cast<size_t>(current)]->Render(fade, elapsedSeconds)) return;
  int32_t next = current + 1;
  const int32_t last = static_cast<int32_t>(items.size()) - 1;
  // The show holds on its last item: of three, index 2 gives next 3, cut back to 2. That item is
  // not unloaded but started again, which replays a video that has stopped.
  if (next > last) next = last;
  if (next != current) items[static_cast<size_t>(current)]->Unload();
  display->SetSplashIndex(next);
  items[static_cast<size_t>(next)]->Start();
}

// Centres the picture in the viewport. Pictures up to 1000 high keep their size, so 800x600 in
// 1024x768 lands at 112, 84; taller ones are scaled to the full width or height, depending on
// their shape.
void FitSplashPicture(int32_t width, int32_t height, int32_t vw, int32_t vh, float aspect, int32_t* x, int32_t* y,
                      int32_t* outWidth, int32_t* outHeight) {
  int32_t w = width, h = height;
  // A device without a usable aspect (0, negative, not a number) scales the
  // picture as a square pixel device would: the division must stay finite.
  if (!(aspect > 0.0f) || !std::isfinite(aspect)) aspect = 1.0f;
  if (height > 1000 && vw > 0 && vh > 0) {
    const float viewAspect = static_cast<float>(vw) / static_cast<float>(vh);
    if (static_cast<float>(width) / static_cast<float>(height) > 1.7f) {
      w = vw;
      // With aspect equal to vw / vh the two cancel out: 1920x1080 in 1024x768 at aspect 4/3
      // becomes 1024x576, placed at 0, 96.
      h = static_cast<int32_t>(static_cast<float>(vw) * 0.5625f * aspect / viewAspect);
    } else {
      h = vh;
      w = static_cast<int32_t>(static_cast<float>(vh) / (0.75f * aspect / viewAspect));
    }
  }
  // Each side is cut on its own, so the result fits the viewport even where the scaling overshoots
  // or a small picture is larger than the view.
  if (w > vw) w = vw;
  if (h > vh) h = vh;
  *outWidth = w;
  *outHeight = h;
  *x = vw / 2 - w / 2;
  *y = vh / 2 - h / 2;
}

void DrawSplashQuad(TRenderDisplay* display, TRETexture* texture, int32_t x, int32_t y, int32_t width,
                    int32_t height, float fade) {
  TREDevice* device = display->GetDevice();
  if (!texture || !device) return;
  int32_t vw = 0, vh = 0;
  ViewportSize(device, &vw, &vh);
  if (vw <= 0 || vh <= 0) return;
  // Pixels become clip coordinates from -1 to 1: x at a quarter of the width gives (0.25 - 0.5) *
  // 2 = -0.5. The quad's v runs the other way, 1 at the bottom and 0 at the top, to keep the
  // picture upright.
  const float left = (static_cast<float>(x) / static_cast<float>(vw) - 0.5f) * 2.0f;
  const float bottom = (static_cast<float>(y) / static_cast<float>(vh) - 0.5f) * 2.0f;
  const float right = left + static_cast<float>(width) / static_cast<float>(vw) * 2.0f;
  const float top = bottom + static_cast<float>(height) / static_cast<float>(vh) * 2.0f;
  const TREInputVertex quad[4] = {
      {left, bottom, 0.0f, 0.0f, 1.0f},
      {left, top, 0.0f, 0.0f, 0.0f},
      {right, bottom, 0.0f, 1.0f, 1.0f},
      {right, top, 0.0f, 1.0f, 0.0f},
  };
  device->SetTexture(0, texture);
  device->SetVertexShader(display->GetSplashVertexShader());
  device->SetPixelShader(display->GetSplashPixelShader());
  device->SetDepthEnable(0);
  device->SetDepthWriteEnable(0);
  device->SetAlphaTestEnable(0);
  const TEVector4 constant{fade, fade, fade, fade};
  device->SetPixelShaderConstants(kFadeRegister, &constant, 1);
  device->DrawDynamic(kPrimitiveTriangleStrip, quad, 4, 2, 0);
  // Unbound so that slot 0 does not go on naming a texture its item may release.
  device->SetTexture(0, nullptr);
}

// ---------------------------------------------------------------------------
// The screen states' file thread.

int32_t TSimpleFileThread::Run() {
  data_.Free();
  if (!data_.LoadFile(path_.CStr())) DebugPrintf("Cannot read %s", kDebugWarning, path_.CStr());
  // Set after a failed read too, so a waiter wakes either way and has to check the data itself.
  done_.Set();
  return 0;
}
