// Splash items: the full-screen pictures and the looping loading video shown
// while the game boots and while maps load. The splash loader reads their
// files on its own thread; the main thread then makes their device objects
// and shows them one after the other (the last one repeating) with a fade.
// Each item keeps its file data in a heap of its own.
//
// Also the small file-reading thread each screen state carries.
#pragma once
#include <cstdint>

#include "base/Memory/EHeap.h"
#include "base/Object/EObject.h"
#include "base/Storage/EDataBuffer.h"
#include "base/System/EThread.h"
#include "base/Text/EString.h"

class TRenderDisplay;
class TRETexture;

class TSplashItem {
 public:
  TSplashItem(TRenderDisplay* display, const char* heapName);
  virtual ~TSplashItem();
  TSplashItem(const TSplashItem&) = delete;
  TSplashItem& operator=(const TSplashItem&) = delete;

  virtual void Start() {}
  virtual bool Load() { return true; }
  virtual bool CreateDeviceObjects() { return true; }
  virtual void Unload() {}
  virtual void RestoreDeviceObjects() {}
  virtual void ReleaseDeviceObjects() {}
  // One frame of the item; true when it has finished.
  virtual bool Render(float fade, float elapsedSeconds) = 0;

  TRenderDisplay* GetDisplay() const { return display_; }
  TEThreadSafeDLHeap& GetHeap() { return heap_; }

 protected:
  TRenderDisplay* display_;
  TEThreadSafeDLHeap heap_;
};

class TSplashTextureItem : public TSplashItem {
 public:
  static constexpr float kDisplaySeconds = 5.0f;

  TSplashTextureItem(TRenderDisplay* display, const char* picturePath);
  ~TSplashTextureItem() override;

  void Start() override { remaining_ = kDisplaySeconds; }
  bool Load() override;
  bool CreateDeviceObjects() override;
  void Unload() override;
  void RestoreDeviceObjects() override { CreateDeviceObjects(); }
  void ReleaseDeviceObjects() override;
  bool Render(float fade, float elapsedSeconds) override;

  const TEString& GetPicturePath() const { return picturePath_; }
  TRETexture* GetTexture() const { return texture_; }
  float GetRemaining() const { return remaining_; }

 private:
  TEString picturePath_;
  TEDataBuffer data_;
  TRETexture* texture_ = nullptr;  // counted
  float remaining_ = 0.0f;
};

class TSplashVideoItem : public TSplashItem {
 public:
  TSplashVideoItem(TRenderDisplay* display, const char* videoPath, const char* picturePath);
  ~TSplashVideoItem() override;

  void Start() override;
  bool Load() override;
  bool CreateDeviceObjects() override;
  void Unload() override;
  void RestoreDeviceObjects() override { CreateDeviceObjects(); }
  void ReleaseDeviceObjects() override;
  bool Render(float fade, float elapsedSeconds) override;

  const TEString& GetVideoPath() const { return videoPath_; }
  const TEString& GetPicturePath() const { return picturePath_; }
  bool IsPlaying() const { return playing_ != 0; }

 private:
  TEString videoPath_;
  TEString picturePath_;
  TEDataBuffer videoData_;
  TEDataBuffer pictureData_;
  TRETexture* texture_ = nullptr;  // counted
  uint8_t playing_ = 0;
};

// The loader thread embedded in the display.
class TSplashLoader : public TEThread {
  TE_CLASS_INFO(TSplashLoader, TEThread, 0x500032)

 public:
  static constexpr const char* kThreadName = "Splash loader thread";

  TSplashLoader() = default;
  ~TSplashLoader() override;

  int32_t Run() override;
  void OnFinished() override {}

  // Main thread, while the loader does not run.
  void Append(TSplashItem* item);
  // Takes every item off the list (the caller owns them), in order.
  int32_t TakeItems(TSplashItem*** out);
  void DestroyItems();
  int32_t GetItemCount() const { return count_; }
  TSplashItem* GetItem(int32_t index) const { return index >= 0 && index < count_ ? items_[index] : nullptr; }
  // Set at the end of each run; reset by ClearSplashItems.
  TEThreadEvent& GetBatchLoadedEvent() { return loaded_; }
  // Starts the thread unless it runs.
  void StartLoading();

 private:
  bool Grow();
  TSplashItem** items_ = nullptr;
  int32_t count_ = 0;
  int32_t capacity_ = 0;
  TEThreadEvent loaded_;
};

void AddSplashTexture(TRenderDisplay* display, const char* fileName);
void AddSplashVideo(TRenderDisplay* display, const char* pictureFileName);
void CollectLoadedSplashItems(TRenderDisplay* display);
void ClearSplashItems(TRenderDisplay* display);
void ReleaseSplash(TRenderDisplay* display);
void AdvanceSplash(TRenderDisplay* display, float elapsedSeconds);
void DrawSplashQuad(TRenderDisplay* display, TRETexture* texture, int32_t x, int32_t y, int32_t width,
                    int32_t height, float fade);
// The rectangle a picture of width x height takes on a viewport of vw x vh
// with the device's aspect value (centred; sizes truncated and limited to
// the viewport).
void FitSplashPicture(int32_t width, int32_t height, int32_t vw, int32_t vh, float aspect, int32_t* x, int32_t* y,
                      int32_t* outWidth, int32_t* outHeight);

// Reads one file on its own thread: the data, then the done event.
class TSimpleFileThread : public TEThread {
  TE_CLASS_INFO(TSimpleFileThread, TEThread, 0x500034)

 public:
  int32_t Run() override;
  void SetPath(const char* path) { path_ = path; }
  TEDataBuffer& GetData() { return data_; }
  TEThreadEvent& GetDoneEvent() { return done_; }

 private:
  TEString path_;
  TEDataBuffer data_;
  TEThreadEvent done_;
};
