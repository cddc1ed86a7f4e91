/*
 * Moves pooled objects through three lists: StartMotion takes one, builds its curve and appends it
 * to the flying list, Update passes it on to the fading list and then back to the free list, and
 * Render draws whatever is flying or fading. An object sits in one list at a time, so the lists
 * together hold the pool that Init made. StartMotion reads the ground under shared access, taking
 * the terrain share before the node share and releasing them in reverse. Times are in
 * microseconds, and the caller passes the current time to Update.
 */
#include "kz/Grid/KZMotionManager.h"

#include <cmath>

#include "kz/Core/KZCore.h"
#include "kz/Grid/KZNodeManager.h"
#include "kz/World/KZScene.h"
#include "render/Models/REModelResource.h"

namespace {

// The core's shared reads.
class CoreGroundAccess : public TKZMotionGroundAccess {
 public:
  explicit CoreGroundAccess(TKZCore* core) : core_(core) {}
  int32_t BeginTerrainAccess(TEObject** terrain) override { return core_->BeginTerrainAccess(terrain); }
  int32_t EndTerrainAccess() override { return core_->EndTerrainAccess(); }
  int32_t BeginNodeAccess(TEObject** nodes) override { return core_->BeginNodeAccess(nodes); }
  int32_t EndNodeAccess() override { return core_->EndNodeAccess(); }

 private:
  TKZCore* core_;
};

// Takes the entry out of one list into the end of another.
void MoveItem(TKZMotionObjectList* from, int32_t index, TKZMotionObjectList* to) {
  // The hold keeps a reference while the object is in neither list; without it RemoveAt could
  // release the last one before Add.
  TERef hold(from->GetItem(index));
  from->RemoveAt(index);
  to->Add(hold.Get());
}

float Clamp(float v, float low, float high) { return v < low ? low : (v > high ? high : v); }

}  // namespace

// Leaves holdTime, finishTime and world as they are: StartMotion sets the first, Update the second
// on entry to the fading list, and Render rebuilds the third before drawing.
void TKZMotionObject::Reset() {
  opacity = 1.0f;
  scale = 1.0f;
  model = nullptr;
  renderObject = nullptr;
  position = {0.0f, 0.0f, 0.0f};
  rotation = {0.0f, 0.0f, 0.0f, 1.0f};
  curve.Clear();
}

TKZMotionManager::TKZMotionManager() = default;

// An accessor given through SetGroundAccess is not owned and is not deleted here.
TKZMotionManager::~TKZMotionManager() { delete coreAccess_; }

void TKZMotionManager::Init(TKZScene* scene, int32_t poolSize) {
  scene_ = scene;
  // The cached accessor points at the previous scene's core, so it is dropped and Access() makes a
  // new one on demand.
  delete coreAccess_;
  coreAccess_ = nullptr;
  flying_.SetCount(0);
  fading_.SetCount(0);
  free_.SetCount(0);
  poolSize_ = poolSize > 0 ? poolSize : 0;
  // Integer division: a pool of 5 lets 2 fly.
  maxFlying_ = poolSize_ / 2;
  for (int32_t i = 0; i < poolSize_; ++i) {
    TERef object;
    object.Adopt(new TKZMotionObject);
    free_.Add(object.Get());
  }
}

// An accessor set from outside wins; null means there is no scene or no core yet, and StartMotion
// then gives up.
TKZMotionGroundAccess* TKZMotionManager::Access() {
  if (access_) return access_;
  TKZCore* core = scene_ ? scene_->GetCore() : nullptr;
  if (!core) return nullptr;
  if (!coreAccess_) coreAccess_ = new CoreGroundAccess(core);
  return coreAccess_;
}

void TKZMotionManager::StartMotion(const TKZModelMotionInfo& info) {
  if (!info.renderObject) return;
  TERef taken;
  // Preference is free, then fading, then flying, the last two from the front, where the earliest
  // added entry sits. The flying limit is not tested here; the next Update trims the excess.
  if (free_.GetCount() > 0) {
    taken = free_.GetItem(free_.GetCount() - 1);
    free_.RemoveAt(free_.GetCount() - 1);
  } else if (fading_.GetCount() > 0) {
    taken = fading_.GetItem(0);
    fading_.RemoveAt(0);
  } else if (flying_.GetCount() > 0) {
    taken = flying_.GetItem(0);
    flying_.RemoveAt(0);
  } else {
    return;
  }
  auto* object = taken.As<TKZMotionObject>();
  TKZMotionGroundAccess* access = Access();
  TEObject* terrain = nullptr;
  TEObject* nodes = nullptr;
  if (!access || access->BeginTerrainAccess(&terrain) < 0) {
    // A failed start puts the object in the free list even if it was taken from a flight or a
    // fade, which ends there.
    object->Reset();
    free_.Add(object);
    return;
  }
  if (access->BeginNodeAccess(&nodes) < 0) {
    access->EndTerrainAccess();
    object->Reset();
    free_.Add(object);
    return;
  }

  TKZDirectionalMotionInfo motion;
  motion.startTime = info.startTime;
  motion.startPosition = info.startPosition;
  motion.startRotation = info.startRotation;
  motion.secondPosition = info.secondPosition;
  motion.secondRotation = info.secondRotation;
  motion.mode = info.mode;
  // Made finite and positive first, because the size factor below divides it.
  motion.rate = EffectiveMotionRate(info.rate);
  motion.bounces = info.bounces;
  motion.height = info.height;
  motion.flags = info.flags;
  motion.factor = info.factor;
  motion.throwDistance = info.throwDistance;
  motion.directionX = info.directionX;
  motion.directionZ = info.directionZ;
  motion.secondOffsetX = info.secondOffsetX;
  motion.secondOffsetZ = info.secondOffsetZ;
  if (info.model) {
    const TREOrientedBox* box = &info.model->box;
    // The box centre under the given transform, its axes turned with it.
    TEVector3 centre;
    // With scale 2, box centre (0, 0.5, 0), no rotation and start (10, 0, 5), the centre becomes
    // (10, 1, 5).
    const TEVector3 scaled = {box->centre.x * info.scale, box->centre.y * info.scale, box->centre.z * info.scale};
    QuaternionRotateVector(info.startRotation, scaled, &centre);
    centre = {centre.x + info.startPosition.x, centre.y + info.startPosition.y, centre.z + info.startPosition.z};
    if (motion.directionX == 0.0f && motion.directionZ == 0.0f) {
      motion.directionX = centre.x - info.startPosition.x;
      motion.directionZ = centre.z - info.startPosition.z;
    }
    motion.startPosition = centre;
    // A model without a box yet (no vertices read) has no axes to turn by.
    bool hasAxes = false;
    TEMatrix4x4 axes = IdentityMatrix();
    for (int32_t r = 0; r < 3; ++r) {
      axes.m[r][0] = box->axes[r].x;
      axes.m[r][1] = box->axes[r].y;
      axes.m[r][2] = box->axes[r].z;
      hasAxes = hasAxes || box->axes[r].x != 0.0f || box->axes[r].y != 0.0f || box->axes[r].z != 0.0f;
    }
    TEQuaternion boxRotation;
    if (hasAxes && QuaternionFromRotationMatrix(axes, &boxRotation) >= 0) {
      TEQuaternion q = info.startRotation;
      QuaternionPreMultiply(&q, boxRotation);
      NormalizeQuaternion(q, &motion.startRotation);
    }
    // Large models hop more slowly.
    const float size = Clamp(8.0f * box->extents[0] * box->extents[1] * box->extents[2] * 70.0f, 0.5f, 2.0f);
    // The divisor runs from 0.75 to 1.5. Extents of 0.5 each give 70, clamped to 2, so a rate of 1
    // drops to about 0.67; very small boxes clamp to 0.5 and speed up to about 1.33. The info's
    // scale does not enter.
    motion.rate /= (size + 1.0f) * 0.5f;
  }
  object->model = info.model;
  object->renderObject = info.renderObject;
  object->holdTime = info.holdTime;
  object->scale = info.scale;
  object->opacity = 1.0f;
  if (motion.mode == TKZMotionInfo::kModeDirect)
    BuildDirectCurve(motion, &object->curve);
  else
    BuildBounceCurve(static_cast<const TKZNodeManager*>(nodes), &object->curve, motion, nullptr);
  // Gives the object a valid start pose in case Render runs before the next Update.
  EvaluateMotionCurve(motion.startTime, object->curve, &object->position, &object->rotation);
  flying_.Add(object);
  access->EndNodeAccess();
  access->EndTerrainAccess();
}

void TKZMotionManager::Update(int64_t now) {
  // Runs backwards because MoveItem removes entry i, which shifts only the entries after it.
  for (int32_t i = flying_.GetCount() - 1; i >= 0; --i) {
    TKZMotionObject* object = flying_.GetObject(i);
    const int64_t end = object->curve.GetEndTime() + object->holdTime;
    if (now < end) {
      EvaluateMotionCurve(now, object->curve, &object->position, &object->rotation);
    } else {
      // Counts the fade from the planned end, not from this call: an update 500,000 late shows
      // opacity 0.75 at once, since the fading loop below runs in the same call.
      object->finishTime = end;
      MoveItem(&flying_, i, &fading_);
    }
  }
  const int32_t excess = flying_.GetCount() - maxFlying_;
  for (int32_t k = 0; k < excess; ++k) {
    // Flights cut short begin their fade now, the longest flying first.
    flying_.GetObject(0)->finishTime = now;
    MoveItem(&flying_, 0, &fading_);
  }
  for (int32_t i = fading_.GetCount() - 1; i >= 0; --i) {
    TKZMotionObject* object = fading_.GetObject(i);
    const int64_t faded = now - object->finishTime;
    if (faded < kFadeTime) {
      EvaluateMotionCurve(now, object->curve, &object->position, &object->rotation);
      // Reaches 0 just as kFadeTime runs out; 1,000,000 gives 0.5.
      object->opacity = 1.0f - static_cast<float>(faded) * 0.0000005f;
    } else {
      object->Reset();
      MoveItem(&fading_, i, &free_);
    }
  }
}

void TKZMotionManager::Render() {
  const TKZMotionObjectList* lists[2] = {&flying_, &fading_};
  for (const TKZMotionObjectList* list : lists)
    for (int32_t i = 0; i < list->GetCount(); ++i) {
      TKZMotionObject* object = list->GetObject(i);
      // StartMotion accepts an info without a model; such an object flies and fades undrawn.
      if (!object->renderObject || !object->model) continue;
      const TEVector3 scale = {object->scale, object->scale, object->scale};
      MatrixFromQuaternionScaleTranslation(object->rotation, scale, object->position, &object->world);
      const TREOrientedBox& box = object->model->box;
      TEVector3 centre;
      TransformPoint(object->world, box.centre, &centre);
      // The half diagonal of the unscaled box, hence the scale factor in the test below; the
      // centre already has it from the world matrix.
      const float radius = std::sqrt(box.extents[0] * box.extents[0] + box.extents[1] * box.extents[1] +
                         box.extents[2] * box.extents[2]);
      if (!object->renderObject->IsSphereVisible(centre, radius * object->scale)) continue;
      object->renderObject->DrawModel(object->model, object->world, object->opacity);
    }
}

void TKZMotionManager::ResetAll() {
  while (flying_.GetCount() > 0) {
    flying_.GetObject(0)->Reset();
    MoveItem(&flying_, 0, &free_);
  }
  while (fading_.GetCount() > 0) {
    fading_.GetObject(0)->Reset();
    MoveItem(&fading_, 0, &free_);
  }
}

void RegisterMotionManagerClasses() {
  RegisterObjectClass<TKZMotionManager>();
  RegisterObjectClass<TKZMotionObject>();
  RegisterObjectClass<TKZMotionObjectList>();
}
