// TintResourceManager: the batched drawing every widget goes through. Widgets
// queue render calls (an image of the interface atlas, or a glyph of a font's
// glyph atlas) in canvas pixels; Flush writes four vertices a call into a
// ring of vertex buffers and draws runs of calls that share a texture and a
// shader as one indexed triangle list each. Calls come from fixed pools and
// are recycled, so queuing allocates nothing. Main thread only.
#pragma once
#include <cstdint>

#include "base/Object/EObject.h"
#include "base/Object/EObjectList.h"
#include "base/Text/EString.h"
#include "render/Device/REVertexFormat.h"

class TREDevice;
class TREResourceManager;
class TRETextureAtlas;
class TintResourceManager;

// One queued textured rectangle. Colours are stored with red and blue
// exchanged (0xAARRGGBB becomes 0xAABBGGRR); a clip side of 0 or less is off.
class TintResourceManagerRenderCall : public TEObject {
  TE_CLASS_INFO(TintResourceManagerRenderCall, TEObject, 0x710031)

 public:
  // Writes the call's four vertices (96 bytes) at `destination`; false when
  // its image or glyph is missing (nothing written).
  virtual bool WriteVertices(uint8_t* destination, TintResourceManager* manager, TREDevice* device) = 0;
  // Draws the call at once through the device's textured rectangle instead
  // of the queue: 0, 1 when its image or glyph is missing (nothing drawn), or
  // the device's failure.
  virtual HRESULT DrawImmediate(TREDevice* device, TintResourceManager* manager) = 0;
  // Clips the position rectangle to the call's clip sides, moving the source
  // rectangle by the clipped amount over the scale.
  void ClipQuad(float* position, float* source, bool rotated) const;
  // The same on integer rectangles, without the scale.
  void ClipRect(int32_t* position, int32_t* source, bool rotated) const;
  virtual bool IsGlyph() const { return false; }

  int32_t x = 0, y = 0;
  uint32_t colour = 0;
  float screenScaleX = 1.0f, screenScaleY = 1.0f;
  int32_t clip[4] = {-1, -1, -1, -1};
  float scaleX = 1.0f, scaleY = 1.0f;

 protected:
  // Draws the integer screen rectangle (canvas pixels, scaled here to the
  // screen) showing the texel rectangle of the stage-0 texture of `atlas`.
  HRESULT DrawTexelRect(TREDevice* device, TRETextureAtlas* atlas, const int32_t* rect, const int32_t* texels,
                        bool rotated) const;
  // The quad of a screen rectangle and a texture rectangle, mapped to clip
  // space with the device's viewport.
  void EmitQuad(uint8_t* destination, TREDevice* device, const float* rect, const float* uv, bool rotated) const;
};

class TintResourceManagerRenderCallImage : public TintResourceManagerRenderCall {
  TE_CLASS_INFO(TintResourceManagerRenderCallImage, TintResourceManagerRenderCall, 0x710032)

 public:
  bool WriteVertices(uint8_t* destination, TintResourceManager* manager, TREDevice* device) override;
  HRESULT DrawImmediate(TREDevice* device, TintResourceManager* manager) override;

  TEString image;
};

class TintResourceManagerRenderCallGlyph : public TintResourceManagerRenderCall {
  TE_CLASS_INFO(TintResourceManagerRenderCallGlyph, TintResourceManagerRenderCall, 0x710033)

 public:
  bool WriteVertices(uint8_t* destination, TintResourceManager* manager, TREDevice* device) override;
  HRESULT DrawImmediate(TREDevice* device, TintResourceManager* manager) override;
  bool IsGlyph() const override { return true; }

  TRETextureAtlas* atlas = nullptr;  // not counted: listed by the manager
  int32_t glyph = 0;
  int32_t fontSize = 0;
};

class TintResourceManager : public TEObject {
  TE_CLASS_INFO(TintResourceManager, TEObject, 0x710030)

 public:
  static constexpr int32_t kImageCalls = 5000;
  static constexpr int32_t kGlyphCalls = 10000;
  static constexpr int32_t kRingSize = 37;
  static constexpr int32_t kQuadsPerBuffer = 400;
  static constexpr int32_t kVerticesPerBuffer = 1600;
  static constexpr int32_t kIndexCount = 2400;
  static constexpr const char* kAtlasName = "INTERFACETEXTUREATLAS";

  TintResourceManager();
  ~TintResourceManager() override;

  // Remembers the owner; the first time (and after a release) fills the
  // pools and takes "INTERFACETEXTUREATLAS" from the owner's names, else
  // builds a 2048 x 2048 atlas of every image of the owner.
  void Initialize(TREResourceManager* owner);
  // The declaration, 37 vertex buffers of 1600 vertices and the shared index
  // buffer: 0, or the first failing device result.
  HRESULT CreateDeviceObjects();
  virtual void ReleaseDeviceObjects();
  void SetDevice(TREDevice* device) { device_ = device; }
  // Remembers the device (null keeps the current one) and binds the
  // interface atlas to its stage 0, brought up to date first when it is the
  // first listed atlas: the immediate draws use it.
  HRESULT AttachDevice(TREDevice* device);
  TREDevice* GetDevice() const { return device_; }

  // Queue a call; false when its pool is empty (dropped, one warning per
  // frame).
  bool QueueImage(const char* image, int32_t x, int32_t y, uint32_t colour, float screenScaleX, float screenScaleY,
                  int32_t clipLeft, int32_t clipTop, int32_t clipRight, int32_t clipBottom, float scaleX,
                  float scaleY);
  bool QueueGlyph(TRETextureAtlas* atlas, int32_t glyph, int32_t fontSize, int32_t x, int32_t y, uint32_t colour,
                  float screenScaleX, float screenScaleY);
  void AddAtlas(TRETextureAtlas* atlas);
  // Draws and empties the queue (kept while no device is attached). 0, or the
  // first failing device result (the queue is emptied either way).
  HRESULT Flush(bool clearUsageMarks);

  TRETextureAtlas* GetInterfaceAtlas() const;
  void SetInterfaceAtlas(TRETextureAtlas* atlas);
  int32_t GetQueuedCount() const { return queue_.GetCount(); }
  // The queued calls, oldest first.
  const TEObjectList& GetQueue() const { return queue_; }
  int32_t GetFreeImageCalls() const { return freeImages_.GetCount(); }
  int32_t GetFreeGlyphCalls() const { return freeGlyphs_.GetCount(); }
  int32_t GetRingCursor() const { return ringCursor_; }
  int32_t GetDroppedCalls() const { return droppedImages_ + droppedGlyphs_; }
  const TEObjectList& GetRing() const { return ring_; }
  const TEObjectList& GetAtlases() const { return atlases_; }
  const TREVertexFormat& GetVertexFormat() const { return format_; }

 private:
  void FillPools();
  HRESULT DrawBatch(int32_t first, int32_t count, TEObject* buffer);

  TERef indexBuffer_;
  TEObjectList ring_;
  int32_t ringSize_ = 0;
  int32_t ringCursor_ = 0;
  TREVertexFormat format_;
  TERef declaration_;
  TERef interfaceAtlas_;
  TREResourceManager* owner_ = nullptr;  // not counted
  TREDevice* device_ = nullptr;          // not counted
  TEObjectList queue_;
  TEObjectList freeGlyphs_;
  TEObjectList freeImages_;
  TEObjectList atlases_;
  int32_t queuedImages_ = 0;
  int32_t queuedGlyphs_ = 0;
  int32_t droppedImages_ = 0;
  int32_t droppedGlyphs_ = 0;
};
