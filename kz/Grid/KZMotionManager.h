// The scene's motion manager: a fixed pool of motion objects, models that
// fly along a bounce or direct motion curve purely for show, then fade out
// over two seconds and return to the pool. At most half the pool flies at
// once; a start beyond that takes the oldest fading, then the oldest flying
// object.
//
// Main thread only. A start reads the simulation's terrain and node manager
// under the core's shared access to both.
#pragma once
#include <cstdint>

#include "base/Math/EMatrix.h"
#include "base/Object/EObject.h"
#include "base/Object/EObjectList.h"
#include "kz/Grid/KZMotionCurve.h"

class TKZScene;
class TREModelResource;

// What draws motion objects: the visibility test of a bounding sphere
// against the view and the draw of a model with an opacity.
class TKZMotionRenderObject {
 public:
  virtual ~TKZMotionRenderObject() = default;
  virtual bool IsSphereVisible(const TEVector3& centre, float radius) = 0;
  virtual HRESULT DrawModel(TREModelResource* model, const TEMatrix4x4& world, float opacity) = 0;
};

// The shared reads of the running world's terrain and node manager (the
// core's Begin/End pairs): -1 when not available.
class TKZMotionGroundAccess {
 public:
  virtual ~TKZMotionGroundAccess() = default;
  virtual int32_t BeginTerrainAccess(TEObject** terrain) = 0;
  virtual int32_t EndTerrainAccess() = 0;
  virtual int32_t BeginNodeAccess(TEObject** nodeManager) = 0;
  virtual int32_t EndNodeAccess() = 0;
};

class TKZMotionObject : public TEObject {
  TE_CLASS_INFO(TKZMotionObject, TEObject, 0x40000D5)

 public:
  // Back to the pool state: opacity and scale 1, no model, pose cleared.
  void Reset();

  TREModelResource* model = nullptr;
  TEMatrix4x4 world = IdentityMatrix();
  TKZMotionRenderObject* renderObject = nullptr;
  int64_t holdTime = 0;
  TKZMotionCurve curve;
  TEVector3 position = {0.0f, 0.0f, 0.0f};
  TEQuaternion rotation = {0.0f, 0.0f, 0.0f, 1.0f};
  float opacity = 1.0f;
  float scale = 1.0f;
  int64_t finishTime = 0;
};

class TKZMotionObjectList : public TEObjectList {
  TE_CLASS_INFO(TKZMotionObjectList, TEObjectList, 0x40000D6)

 public:
  TKZMotionObject* GetObject(int32_t index) const { return static_cast<TKZMotionObject*>(GetItem(index)); }
};

class TKZMotionManager : public TEObject {
  TE_CLASS_INFO(TKZMotionManager, TEObject, 0x40000A1)

 public:
  static constexpr int64_t kFadeTime = 2000000;

  TKZMotionManager();
  ~TKZMotionManager() override;

  // Empties the lists and makes `poolSize` free objects (none for 0 or
  // less); at most half of them fly.
  void Init(TKZScene* scene, int32_t poolSize);
  // Sets an object flying; nothing without a render object or when the
  // ground cannot be read.
  void StartMotion(const TKZModelMotionInfo& info);
  // Advances the flying and the fading objects.
  virtual void Update(int64_t now);
  // Draws every flying and fading object that its render object sees.
  void Render();
  // Every flying and fading object back to the free list.
  void ResetAll();

  // The ground reads go through the scene's core unless one is given here.
  void SetGroundAccess(TKZMotionGroundAccess* access) { access_ = access; }

  int32_t GetPoolSize() const { return poolSize_; }
  int32_t GetMaxFlying() const { return maxFlying_; }
  const TKZMotionObjectList& GetFlying() const { return flying_; }
  const TKZMotionObjectList& GetFree() const { return free_; }
  const TKZMotionObjectList& GetFading() const { return fading_; }
  uint8_t active = 0;

 private:
  TKZMotionGroundAccess* Access();

  TKZScene* scene_ = nullptr;
  int32_t maxFlying_ = 0;
  int32_t poolSize_ = 0;
  TKZMotionObjectList flying_;
  TKZMotionObjectList free_;
  TKZMotionObjectList fading_;
  TKZMotionGroundAccess* access_ = nullptr;
  TKZMotionGroundAccess* coreAccess_ = nullptr;  // owned
};

void RegisterMotionManagerClasses();
