// Motion trails: the short-lived ribbons left behind swung weapons and flying
// arrows. The client scene embeds a trail manager with two fixed pools of
// trails (20 swing trails, 20 arrow trails, made once per device and reused);
// the item images that produce the points take a free trail, write its
// points, base colour and start time and raise its point count. Each update
// ages the live trails (they fade out over their lifetime and die after it),
// uploads a trail's points once it has three, and the game renderer draws
// them after buckets 14 and 4.
//
// Main (render) thread only.
#pragma once
#include <cstdint>

#include "base/Object/EObject.h"
#include "render/Device/REStateRecord.h"
#include "render/Device/REVertexFormat.h"

class TKZScene;
class TREDevice;
class TREVertexBuffer;

// One trail vertex, 24 bytes: position at 0, colour at 12, texture
// coordinates at 16.
struct TTrailVertex {
  float position[3];
  uint32_t colour;
  float uv[2];
};
static_assert(sizeof(TTrailVertex) == 24);

class TMotionTrail {
 public:
  TMotionTrail() = default;
  TMotionTrail(const TMotionTrail&) = delete;
  TMotionTrail& operator=(const TMotionTrail&) = delete;

  // Seconds a trail lives after its start.
  virtual float GetLifetime() const = 0;
  virtual int32_t GetMaxSegments() const = 0;
  // Read by the producer of the points.
  virtual float GetTrailValueA() const = 0;
  virtual float GetTrailValueB() const = 0;
  virtual ~TMotionTrail();

  // Nothing when the trail has a vertex buffer; otherwise keeps the device
  // and format and sizes the trail to GetMaxSegments x 3 vertices.
  HRESULT BindToDevice(TREDevice* device, const TREVertexFormat* format);
  // When the size differs and the device is usable: a new zeroed vertex
  // array, a new vertex buffer of that many vertices (the old one released,
  // buffer valid cleared).
  HRESULT ResizeTrail(int32_t vertices);
  // Ages the trail to `time` (scene seconds); true when it died.
  bool Update(float time);
  // The trail dies now: no owner, no points, nothing to upload.
  void Free();
  // A producer takes the trail: its owner and start time, no points yet.
  void Start(void* producer, float time);
  bool IsLive() const { return owner != nullptr; }
  TREVertexBuffer* GetVertexBuffer() const;

  uint8_t uploaded = 0;
  uint8_t bufferValid = 0;
  void* owner = nullptr;  // the producing item image
  int32_t pointCount = 0;
  int32_t primitiveCount = 0;
  int32_t vertexCapacity = 0;
  float startTime = 0.0f;
  TTrailVertex* vertices = nullptr;  // vertexCapacity of them (thread heap)
  TERef vertexBuffer;
  TREDevice* device = nullptr;
  const TREVertexFormat* format = nullptr;
  float colour[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  float baseColour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
};

class TSwingTrail : public TMotionTrail {
 public:
  float GetLifetime() const override { return 0.5f; }
  int32_t GetMaxSegments() const override { return 40; }
  float GetTrailValueA() const override { return 0.6f; }
  float GetTrailValueB() const override { return 0.1f; }
};

class TArrowTrail : public TMotionTrail {
 public:
  float GetLifetime() const override { return 0.5f; }
  int32_t GetMaxSegments() const override { return 20; }
  float GetTrailValueA() const override { return 4.0f; }
  float GetTrailValueB() const override { return 1.3f; }
};

// The scene's two pools and what draws them.
class TMotionTrailManager {
 public:
  static constexpr int32_t kPoolSize = 20;
  static constexpr const char* kTextureName = "[SYSTEM]TX\\20";
  // Pixel-shader register of a trail's colour.
  static constexpr int32_t kColourRegister = 20;
  enum Kind : int32_t { kSwing = 0, kArrow = 1 };

  // Disabled, empty pools, the three-element vertex format, the render
  // state record at its defaults.
  TMotionTrailManager();
  // ClearTrails, then the device objects.
  ~TMotionTrailManager();
  TMotionTrailManager(const TMotionTrailManager&) = delete;
  TMotionTrailManager& operator=(const TMotionTrailManager&) = delete;

  // -1 without a device or scene, or while the device is lost. Otherwise
  // releases what was there, makes the declaration, grows both pools to 20
  // and takes the trail texture of the scene's resources (-1, logged "Not
  // Found:" and the name, when it is missing); then fills the state record
  // with the "MotionTrail" shaders. A failing step returns its result.
  HRESULT RestoreTrailDeviceObjects(TREDevice* device, TKZScene* scene);
  void ReleaseTrailDeviceObjects();
  // Nothing unless enabled; the live trails age to the scene time
  // (microseconds), swing pool first, and the dead ones leave the counts.
  void UpdateTrails(int64_t sceneTime);
  // Nothing while disabled or with no live trail; otherwise the state record,
  // then each live trail with primitives and a valid buffer: stream 0, its
  // colour in register 20, its triangles. The first failing call ends it.
  HRESULT RenderTrails();
  // Destroys every trail; counts and capacities 0.
  void ClearTrails();
  // Every live trail dies; the pools stay for the next map.
  void FreeTrails();
  // Frees the live swing trail of that owner (only the swing pool).
  void ReleaseTrailsOf(void* owner);
  // The producers' side: a free trail of the pool, started for the owner at
  // the current time; null when every trail is live or there is no pool.
  TMotionTrail* TakeFreeTrail(Kind kind, void* owner);

  int32_t GetLiveCount(Kind kind) const { return kind == kSwing ? liveSwing : liveArrow; }
  int32_t GetCapacity(Kind kind) const { return kind == kSwing ? swingCapacity : arrowCapacity; }
  TMotionTrail* GetTrail(Kind kind, int32_t index) const;
  const TREVertexFormat& GetVertexFormat() const { return vertexFormat; }

  int32_t enabled = 0;
  TREDevice* device = nullptr;
  TKZScene* scene = nullptr;
  int32_t liveSwing = 0;
  int32_t swingCapacity = 0;
  TMotionTrail** swingTrails = nullptr;
  int32_t liveArrow = 0;
  int32_t arrowCapacity = 0;
  TMotionTrail** arrowTrails = nullptr;
  float currentTime = 0.0f;
  TERef vertexDeclaration;
  TREVertexFormat vertexFormat;
  TERef trailTexture;
  TRERenderStateRecord stateRecord;

 private:
  HRESULT GrowPool(Kind kind, int32_t size);
  void UpdatePool(TMotionTrail** pool, int32_t capacity, int32_t& live);
  HRESULT RenderPool(TMotionTrail** pool, int32_t capacity, int32_t live);
};

// The shader ids registered under "MotionTrail" by RegisterGameClasses (-1
// before registration).
int32_t GetMotionTrailVertexShader();
int32_t GetMotionTrailPixelShader();
