/*
 * Runs effects out of fixed pools whose sizes follow the detail level, so SetDetailLevel has to
 * come before the first start. StartEffect takes an effect from the pool and parks it in a group's
 * pending list, or in unattached_ when it has just a lightning or trail. Render then emits a root
 * particle for each waiting effect, moves it to running, updates its tree of records and hands
 * finished effects back. Lightnings and trails are updated after the groups. The lists hold
 * counted references, so an effect is added to its new list before it leaves the old one.
 */
#include "effects/FXManager.h"

#include <cmath>
#include <cstring>
#include <new>

#include "base/Memory/EHeap.h"
#include "render/Effects/REParticles.h"
#include "render/Frame/RERenderer.h"
#include "render/Scene/RECamera.h"
#include "render/Scene/REScene.h"
#include "render/Scene/REScenePointLight.h"

// Made once, on the first call. If creation fails, the null result is kept and not tried again, so
// callers have to cope with null.
TEHeap* GetEffectsHeap() {
  static TEDLHeap* heap = [] {
    auto* made = new TEDLHeap;
    made->SetName("TFXManager");
    if (made->CreateDefault() < 0) {
      delete made;
      return static_cast<TEDLHeap*>(nullptr);
    }
    return made;
  }();
  return heap;
}

namespace {

// Directs the thread's allocations to the effects heap until the end of the block. Without a heap
// it does nothing, and active_ keeps the destructor from ending a scope that was not begun. Scopes
// nest, as when SetDetailLevel calls Clear.
class TFXHeapScope {
 public:
  TFXHeapScope() {
    if (TEHeap* heap = GetEffectsHeap()) BeginHeapScope(&scope_, heap), active_ = true;
  }
  ~TFXHeapScope() {
    if (active_) EndHeapScope(&scope_);
  }
  TFXHeapScope(const TFXHeapScope&) = delete;
  TFXHeapScope& operator=(const TFXHeapScope&) = delete;

 private:
  TEHeapScope scope_;
  bool active_ = false;
};

// effects is the size of the effect pool, base the number the record counts are derived from, and
// limit the record limit of an effect whose starter sets none.
struct TFXLevel {
  int32_t effects, base, limit;
};

// Two separate states, so drawing counts does not shift the sequence used for emission. They are
// plain globals, shared by all managers and without locking.
uint32_t g_emissionState = 0x1234;
uint32_t g_countState = 0x66337654;

// Constructs count records in one raw block and puts each on the free list. Null comes back for a
// count of zero or a failed allocation. ReleasePools later frees the block without running
// destructors, so by then a record may own nothing.
template <typename T>
T* MakeRecords(int32_t count, int32_t kind, TEList* free) {
  if (count <= 0) return nullptr;
  T* records = static_cast<T*>(ThreadHeapAlloc(sizeof(T) * static_cast<size_t>(count)));
  if (!records) return nullptr;
  for (int32_t i = 0; i < count; ++i) {
    new (&records[i]) T();
    records[i].kind = kind;
  }
  for (int32_t i = 0; i < count; ++i) free->Add(&records[i]);
  return records;
}

// Takes the record added last, or null when the list is empty. The cast is unchecked, so a free
// list may hold records of the one type T.
template <typename T>
T* Pop(TEList& free) {
  const int32_t n = free.GetCount();
  if (n == 0) return nullptr;
  auto* record = reinterpret_cast<T*>(free.GetAt(n - 1));
  free.Remove(free.GetAt(n - 1));
  return record;
}

}  // namespace

// Returns a value from -1 up to but not including 1. The 23 low bits become the mantissa of a
// float in 2 to 4: mantissa 0 is 2.0 and gives -1, mantissa 0x400000 is 3.0 and gives 0. Callers
// multiply it by a delta to get a plus or minus spread.
float EffectsRandom() {
  g_emissionState *= 16807u;
  const uint32_t bits = 0x40000000u | (g_emissionState & 0x7FFFFFu);
  float value;
  std::memcpy(&value, &bits, sizeof(value));
  return value - 3.0f;
}

// The state is multiplied at each draw, so a seed of 0 stays 0 and yields -1 every time; seeds
// should be nonzero.
void SeedEffectsRandom(uint32_t state) { g_emissionState = state; }

uint32_t EffectsCountRandom() {
  g_countState = (12345u - g_countState * 1043968403u) & 0x7FFFFFFFu;
  return g_countState;
}

void SeedEffectsCountRandom(uint32_t state) { g_countState = state; }

// --- Pool sink ----------------------------------------------------------------

void TFXPoolSink::BeginBatch(const TEVector3& emitter) {
  // Render passes a null pool when the frame has no renderer; the tests in this class let the
  // effects run on without drawing.
  if (pool_) pool_->BeginParticleBatch(emitter);
}

void TFXPoolSink::EndBatch() {
  if (pool_) pool_->EndParticleBatch();
}

void TFXPoolSink::Billboard(const TEVector3& at, int32_t end, int32_t frame, const float size[2], float angle,
                            uint32_t colour) {
  if (pool_) pool_->AddBillboardParticle(at, end, frame, size, angle, colour);
}

void TFXPoolSink::Rotated(const TEVector3& at, int32_t end, int32_t frame, const TEVector3& angles,
                          const TEMatrix4x4* world, const float size[2], uint32_t colour) {
  if (!pool_) return;
  if (world)
    pool_->AddRotatedParticleInFrame(at, end, frame, angles, *world, size, colour);
  else
    pool_->AddRotatedParticle(at, end, frame, angles, size, colour);
}

void TFXPoolSink::Oriented(const TEVector3& at, int32_t end, int32_t frame, const TEVector3& first,
                           const TEVector3& second, uint32_t colour) {
  if (pool_) pool_->AddOrientedParticle(at, end, frame, first, second, colour);
}

void TFXPoolSink::Sprite(const TEVector3& at, int32_t frame, float width, float height, uint32_t colour) {
  if (renderer_) renderer_->AddRendererSprite(at, width, height, frame, colour);
}

void TFXPoolSink::PointLight(TFXAdvancedParticle* owner, const TEVector3& at, float range, uint32_t colour) {
  if (!scene_) return;
  ScenePointLight* light = owner->light;
  // The light is made the first time its particle is drawn and stays with that particle until
  // ReturnRecord deletes it. When allocation fails, light stays null and the next draw tries
  // again.
  if (!light) {
    // Plain new: the general heap, not the effects heap.
    light = new (std::nothrow) ScenePointLight;
    if (!light) return;
    light->SetAttenuation(ScenePointLight::kQuadratic, range);
    light->entry.kind = kOctreeEntryEffectLight;
    light->effectFlag = 1;
    owner->light = light;
  }
  // Channel c sits in bits 8c to 8c+7: colour 0x000080FF gives 1.0, about 0.5 and 0. The top byte
  // is ignored, as the fourth channel is fixed at 1.
  for (int32_t c = 0; c < 3; ++c) light->baseColour[c] = static_cast<float>((colour >> (8 * c)) & 0xFFu) / 255.0f;
  light->baseColour[3] = 1.0f;
  light->SetPosition(at);
  // Done after SetPosition, so a new light enters the octree at the particle's place. A light that
  // already has a scene is not inserted twice.
  if (!light->scene) scene_->octree.InsertObject(scene_, light);
  light->UpdateFlicker(sceneTime_);
}

// --- Effects --------------------------------------------------------------------

void TFXEffect::SetBeamEnds(const TEVector3& end, const TEVector3& start, const TEVector3& direction) {
  TFXHeapScope heap;
  if (lightning) {
    lightning->start = start;
    lightning->direction = direction;
    lightning->end = end;
  }
  if (trail) trail->AddSample(start, end, 1.0f);
  position = end;
}

void TFXEffect::SetBladeEnds(const TEVector3& farPoint, const TEVector3& nearPoint, float lifetime) {
  TFXHeapScope heap;
  if (trail) trail->AddSample(farPoint, nearPoint, lifetime);
  if (lightning) {
    TEVector3 d{farPoint.x - nearPoint.x, farPoint.y - nearPoint.y, farPoint.z - nearPoint.z};
    NormalizeVector3(&d);
    // Coincident points have no direction, so the lightning then keeps its earlier ends. The trail
    // has taken its sample by now and the position moves in either case.
    if (std::isfinite(d.x) && (d.x != 0.0f || d.y != 0.0f || d.z != 0.0f)) {
      lightning->start = nearPoint;
      lightning->direction = d;
      lightning->end = farPoint;
    }
  }
  position = farPoint;
}

// --- The manager -------------------------------------------------------------------

TFXManager::TFXManager() { GetEffectsHeap(); }

TFXManager::~TFXManager() {
  TFXHeapScope heap;
  // Clear has to run while the record blocks still exist, because returning a tree writes to its
  // records and deletes their lights.
  Clear();
  effectPool_.SetCount(0);
  unattached_.SetCount(0);
  ReleasePools();
}

void TFXManager::ReleasePools() {
  // The free lists point into the blocks, so they are emptied before the blocks go.
  freeParticles_.Clear();
  freeAdvanced_.Clear();
  freeEvents_.Clear();
  ThreadHeapFree(particles_);
  ThreadHeapFree(advanced_);
  ThreadHeapFree(events_);
  particles_ = nullptr;
  advanced_ = nullptr;
  events_ = nullptr;
  particleCount_ = advancedCount_ = eventCount_ = 0;
}

void TFXManager::Initialize(int32_t detailLevel) {
  TFXHeapScope heap;
  // Comes first because StartEffect below needs a filled effect pool. For a level outside 1 to 3
  // the pool is empty and the start returns null.
  SetDetailLevel(detailLevel);
  detailScale = 1.0f;
  if (ownResource_.particles.GetCount() == 0) {
    TERef made;
    ownResource_.particles.CreateItem(made);
    if (auto* keepAlive = made.As<TFXParticleSettings>()) {
      // A time of exactly -1 is what EmitParticle takes as endless life, so this effect does not
      // run out by itself.
      keepAlive->time = -1.0f;
      ownResource_.particles.Add(keepAlive);
    }
  }
  StartEffect(&ownResource_, 0, {0.0f, 0.0f, 0.0f}, 127, -1);
}

// Changing the level drops all effects, as their records live in the blocks being replaced.
// Setting the current level again returns at once and leaves them running.
void TFXManager::SetDetailLevel(int32_t level) {
  if (level == detailLevel_) return;
  TFXHeapScope heap;
  Clear();
  effectPool_.SetCount(0);
  unattached_.SetCount(0);
  ReleasePools();
  static const TFXLevel kLevels[4] = {{0, 0, 0}, {1000, 16000, 3000}, {750, 8000, 1500}, {50, 1000, 1500}};
  const TFXLevel chosen = level >= 1 && level <= 3 ? kLevels[level] : TFXLevel{0, 0, defaultLimit};
  const int32_t n = chosen.base;
  // Three quarters of the base are particles, a 64th advanced particles and a quarter events.
  // Level 1 with base 16000 gives 12000, 250 and 4000; level 3 with base 1000 gives 750, 15 and
  // 250.
  particleCount_ = (n >> 2) + (n >> 1);
  advancedCount_ = n >> 6;
  eventCount_ = n >> 2;
  particles_ = MakeRecords<TFXParticle>(particleCount_, TFXRecord::kParticle, &freeParticles_);
  advanced_ = MakeRecords<TFXAdvancedParticle>(advancedCount_, TFXRecord::kAdvanced, &freeAdvanced_);
  events_ = MakeRecords<TFXEventRecord>(eventCount_, TFXRecord::kEvent, &freeEvents_);
  // A block that could not be allocated gets a count of 0, or the seeding loops below would write
  // through null.
  if (!particles_) particleCount_ = 0;
  if (!advanced_) advancedCount_ = 0;
  if (!events_) eventCount_ = 0;
  for (int32_t i = 0; i < particleCount_; ++i) particles_[i].seed = static_cast<uint32_t>(i + 1);
  for (int32_t i = 0; i < advancedCount_; ++i) advanced_[i].seed = static_cast<uint32_t>(i + 1);
  for (int32_t i = 0; i < chosen.effects; ++i) {
    TERef effect;
    effect.Adopt(new TFXEffect);
    effectPool_.Add(effect.Get());
  }
  defaultLimit = chosen.limit;
  detailLevel_ = level;
}

TFXGroup* TFXManager::FindGroup(int32_t key) const {
  for (int32_t i = 0; i < groups_.GetCount(); ++i)
    if (TFXGroup* group = GroupAt(i); group && group->key == key) return group;
  return nullptr;
}

// Creates the group when it is missing. StartEffect alone uses it; the lookups by id go through
// FindGroup, so asking for an unknown key leaves no empty group behind.
TFXGroup* TFXManager::GetGroup(int32_t key) {
  if (TFXGroup* group = FindGroup(key)) return group;
  TERef made;
  made.Adopt(new TFXGroup);
  auto* group = made.As<TFXGroup>();
  group->owner = this;
  group->key = key;
  groups_.Add(group);
  return group;
}

TFXEffect* TFXManager::AcquireEffect() {
  const int32_t n = effectPool_.GetCount();
  if (n == 0) return nullptr;
  TFXEffect* effect = effectPool_.At(n - 1);
  // Counted before the removal, which drops the pool's reference and could otherwise destroy the
  // effect.
  effect->AddRef();
  effectPool_.RemoveAt(n - 1);
  effect->root = nullptr;
  effect->starter = nullptr;
  effect->lightning = nullptr;
  effect->trail = nullptr;
  effect->clipped = 0;
  effect->owner = this;
  // Each use of a pooled effect gets a new id, so an id kept from its previous use does not find
  // the new one.
  effect->id = nextId_++;
  return effect;  // one reference, handed to the list that takes it
}

// Undoes what the effect holds and puts it back in the pool. The caller's list must still hold it
// during the call and drop it afterwards, so that the pool's reference exists before the old one
// goes.
void TFXManager::ReleaseEffect(TFXEffect* effect) {
  // A pooled effect is found by no caller again: its lightning would stand
  // for ever and its trail would never fade.
  if (effect->lightning) lightningManager.Remove(effect->lightning);
  if (effect->trail) effect->trail->Detach();
  if (effect->root) ReturnRecord(effect, effect->root);
  effect->root = nullptr;
  effect->starter = nullptr;
  effect->liveCount = 0;
  effectPool_.Add(effect);
}

// The index names the same slot in the particle, lightning and trail lists, and one effect serves
// whichever of them exist. Nothing is emitted yet: that waits for the next Render. The returned
// pointer is not counted for the caller; the list keeps the effect alive.
TFXEffect* TFXManager::StartEffect(TFXResource* resource, int32_t index, const TEVector3& position, uint8_t layer,
                                   int32_t groupKey) {
  if (!enabled || index < 0 || !resource) return nullptr;
  TFXHeapScope heap;
  TFXEffect* effect = nullptr;
  if (index < resource->particles.GetCount()) {
    TFXParticleSettings* starter = resource->ParticleAt(index);
    if (!starter) return nullptr;
    effect = AcquireEffect();
    if (!effect) return nullptr;
    effect->starter = starter;
    effect->layer = layer;
    effect->recordLimit = starter->maxParticles > 0 ? starter->maxParticles : defaultLimit;
    effect->minDetail = starter->minDetail;
    effect->timeOffset = 0.0f;
    effect->intensity = 1.0f;
    effect->liveCount = 0;
    effect->stopping = 0;
    effect->attached = 0;
    effect->targetMode = 0;
    effect->position = position;
    effect->suspended = 0;
    effect->held = 1;
    TFXGroup* group = GetGroup(groupKey);
    // The list takes its own reference, so the one from AcquireEffect is released right after.
    group->pending.Add(effect);
    effect->Release();
  }
  if (index < resource->lightnings.GetCount() || index < resource->trails.GetCount()) {
    // The lightning and the trail of the index hold the effect.
    if (!effect) {
      effect = AcquireEffect();
      if (!effect) return nullptr;
      effect->position = position;
      effect->targetMode = 0;
      effect->attached = 0;
      unattached_.Add(effect);
      effect->Release();
    }
    if (index < resource->lightnings.GetCount())
      if (TEObject* item = resource->lightnings.GetItem(index); item && item->IsKindOf(TFXLightningSettings::kClassId))
        lightningManager.Create(effect, static_cast<TFXLightningSettings*>(item));
    if (index < resource->trails.GetCount())
      if (TEObject* item = resource->trails.GetItem(index); item && item->IsKindOf(TFXSwordTrailSettings::kClassId))
        trailManager.Create(effect, static_cast<TFXSwordTrailSettings*>(item), this);
  }
  return effect;
}

namespace {

// A visible share, truncated; beyond 0 to 1024 (every rank drawn) it is
// clamped, as data may hold any detail.
int32_t ShareOf(float share) {
  // 256.7 becomes 256. NaN fails the first test and gives 0, and the upper bound is checked before
  // the cast because converting an oversized float is undefined.
  if (!(share > 0.0f)) return 0;
  return share < 1024.0f ? static_cast<int32_t>(share) : 1024;
}

// The newest entry with the id, or -1.
int32_t IndexOfId(const TFXEffectList& list, int32_t id) {
  for (int32_t i = list.GetCount() - 1; i >= 0; --i)
    if (const TFXEffect* effect = list.At(i); effect && effect->id == id) return i;
  return -1;
}

}  // namespace

// Effects in unattached_ belong to no group, so they are searched whatever the key is, after the
// group's own lists. The pointer is not counted and may be reused once the effect ends.
TFXEffect* TFXManager::FindEffect(int32_t groupKey, int32_t id) {
  TFXGroup* group = FindGroup(groupKey);
  if (!group) {
    const int32_t i = IndexOfId(unattached_, id);
    return i >= 0 ? unattached_.At(i) : nullptr;
  }
  if (const int32_t i = IndexOfId(group->running, id); i >= 0) return group->running.At(i);
  if (const int32_t i = IndexOfId(group->pending, id); i >= 0) return group->pending.At(i);
  // An effect of a lightning or trail alone.
  const int32_t i = IndexOfId(unattached_, id);
  return i >= 0 ? unattached_.At(i) : nullptr;
}

void TFXManager::SuspendEffect(int32_t groupKey, int32_t id) {
  TFXHeapScope heap;
  TFXGroup* group = FindGroup(groupKey);
  const int32_t i = group ? IndexOfId(group->running, id) : -1;
  if (i < 0) return;
  TFXEffect* effect = group->running.At(i);
  // The root stays with the effect, so resuming goes on with the same tree. The suspended flag
  // keeps UpdateGroup from moving it back to running in the next frame.
  group->pending.Add(effect);
  group->running.RemoveAt(i);
  effect->held = 1;
  effect->suspended = 1;
}

void TFXManager::ResumeEffect(int32_t groupKey, int32_t id) {
  TFXHeapScope heap;
  TFXGroup* group = FindGroup(groupKey);
  const int32_t i = group ? IndexOfId(group->pending, id) : -1;
  if (i < 0) return;
  TFXEffect* effect = group->pending.At(i);
  // An effect that has not started yet emits its root here. If no record is free, it stays in
  // pending with its flags unchanged.
  if (!effect->root && !EmitRoot(effect)) return;
  effect->suspended = 0;
  effect->held = 0;
  group->running.Add(effect);
  group->pending.RemoveAt(i);
}

namespace {

// Every endless life and event end in the tree becomes 0.
void EndEndless(TFXRecord* record) {
  // Walks siblings through next and children by recursion. Finite lives are left alone, so
  // particles already out play to their end instead of vanishing.
  for (; record; record = record->next) {
    if (record->kind == TFXRecord::kEvent) {
      auto* event = static_cast<TFXEventRecord*>(record);
      if (event->end < 0.0f) event->end = 0.0f;
      continue;
    }
    auto* particle = static_cast<TFXParticle*>(record);
    if (particle->life < 0.0f) particle->life = 0.0f;
    EndEndless(particle->firstChild);
  }
}

}  // namespace

bool TFXManager::RemoveUnattached(int32_t id) {
  const int32_t i = IndexOfId(unattached_, id);
  if (i < 0) return false;
  // Released while the list still holds it; the removal follows.
  ReleaseEffect(unattached_.At(i));
  unattached_.RemoveAt(i);
  return true;
}

// A running effect winds down: endless parts are ended and it leaves running once its root has
// finished. Pending effects, suspended ones included, are not updated, so they go back to the pool
// at once.
void TFXManager::StopEffect(int32_t groupKey, int32_t id) {
  TFXHeapScope heap;
  if (RemoveUnattached(id)) return;
  TFXGroup* group = FindGroup(groupKey);
  if (!group) return;
  if (const int32_t i = IndexOfId(group->running, id); i >= 0) {
    TFXEffect* effect = group->running.At(i);
    EndEndless(effect->root);
    effect->stopping = 1;
  } else if (const int32_t j = IndexOfId(group->pending, id); j >= 0) {
    ReleaseEffect(group->pending.At(j));
    group->pending.RemoveAt(j);
  }
}

// Unlike StopEffect, this returns a running effect's whole tree immediately, so its particles
// disappear without playing out.
void TFXManager::RemoveEffect(int32_t groupKey, int32_t id) {
  TFXHeapScope heap;
  if (RemoveUnattached(id)) return;
  TFXGroup* group = FindGroup(groupKey);
  if (!group) return;
  for (TFXEffectList* list : {&group->running, &group->pending}) {
    if (const int32_t i = IndexOfId(*list, id); i >= 0) {
      ReleaseEffect(list->At(i));
      list->RemoveAt(i);
      return;
    }
  }
}

void TFXManager::StopAll() {
  TFXHeapScope heap;
  for (int32_t g = 0; g < groups_.GetCount(); ++g) {
    TFXGroup* group = GroupAt(g);
    if (!group) continue;
    for (int32_t i = 0; i < group->running.GetCount(); ++i) {
      TFXEffect* effect = group->running.At(i);
      EndEndless(effect->root);
      effect->stopping = 1;
    }
    // The releases come before SetCount, which drops the list's references. Effects in unattached_
    // are not touched by this method.
    for (int32_t i = group->pending.GetCount() - 1; i >= 0; --i) ReleaseEffect(group->pending.At(i));
    group->pending.SetCount(0);
  }
}

void TFXManager::Clear() {
  TFXHeapScope heap;
  for (int32_t g = 0; g < groups_.GetCount(); ++g) {
    TFXGroup* group = GroupAt(g);
    if (!group) continue;
    for (TFXEffectList* list : {&group->running, &group->pending}) {
      for (int32_t i = list->GetCount() - 1; i >= 0; --i) ReleaseEffect(list->At(i));
      list->SetCount(0);
    }
  }
  groups_.SetCount(0);
  for (int32_t i = unattached_.GetCount() - 1; i >= 0; --i) ReleaseEffect(unattached_.At(i));
  unattached_.SetCount(0);
  // Cleared last, because ReleaseEffect above still removes each lightning through the manager and
  // detaches each trail.
  lightningManager.Clear();
  trailManager.Clear();
}

// --- Records ---------------------------------------------------------------------------

TFXParticle* TFXManager::TakeParticle(TFXEffect* effect, bool advanced) {
  // Particles and events count against the same limit of the effect. Reaching it, or an empty
  // pool, gives null, and the effect goes on with fewer records.
  if (effect->liveCount >= effect->recordLimit) return nullptr;
  TFXParticle* record = advanced ? Pop<TFXAdvancedParticle>(freeAdvanced_) : Pop<TFXParticle>(freeParticles_);
  if (!record) return nullptr;
  ++effect->liveCount;
  record->previous = record->next = nullptr;
  record->firstChild = nullptr;
  return record;
}

TFXEventRecord* TFXManager::TakeEvent(TFXEffect* effect) {
  if (effect->liveCount >= effect->recordLimit) return nullptr;
  auto* record = Pop<TFXEventRecord>(freeEvents_);
  if (!record) return nullptr;
  ++effect->liveCount;
  record->previous = record->next = nullptr;
  return record;
}

// Returns the record and everything below it to the free lists. It does not unlink the record from
// its parent or siblings, so the caller has to do that first.
void TFXManager::ReturnRecord(TFXEffect* effect, TFXRecord* record) {
  if (record->kind != TFXRecord::kEvent) {
    auto* particle = static_cast<TFXParticle*>(record);
    while (TFXRecord* child = particle->firstChild) {
      // Advanced before the call, because returning the child clears its next pointer and the
      // remaining siblings would be lost.
      particle->firstChild = child->next;
      ReturnRecord(effect, child);
    }
  }
  --effect->liveCount;
  record->previous = record->next = nullptr;
  switch (record->kind) {
    case TFXRecord::kEvent:
      freeEvents_.Add(record);
      break;
    case TFXRecord::kAdvanced: {
      auto* advanced = static_cast<TFXAdvancedParticle*>(record);
      // sink_ is set during the group updates of Render and null otherwise, so a release between
      // frames skips this call.
      if (advanced->lightMade && sink_) sink_->ReleaseLight(advanced);
      advanced->lightMade = 0;
      delete advanced->light;  // leaves the octree
      advanced->light = nullptr;
      freeAdvanced_.Add(record);
      break;
    }
    default:
      freeParticles_.Add(record);
  }
}

TFXParticle* TFXManager::EmitParticle(TFXEffect* effect, TFXParticleSettings* settings, const TEVector3& origin,
                                      float age, int32_t argument) {
  if (!settings) return nullptr;
  // Time 2 with delta 0.5 gives 1.5 up to 2.5. An endless particle makes no draw here.
  const float life = settings->time == -1.0f ? -1.0f : settings->time + settings->timeDelta * EffectsRandom();
  const bool hasEvents = settings->GetEventCount() > 0;
  // A particle already older than its life would be dead on arrival, so no record is taken: age 3
  // with an effective life of 2 gives null. One with events is made regardless, as they may still
  // have to fire.
  if (!(life < 0.0f || settings->EffectiveLife(life) > age || hasEvents)) return nullptr;
  TFXParticle* particle = TakeParticle(effect, settings->IsAdvanced());
  if (!particle) return nullptr;
  particle->age = age;
  particle->life = life;
  particle->r1 = EffectsRandom();
  particle->r2 = EffectsRandom();
  particle->r3 = EffectsRandom();
  particle->origin = origin;
  particle->settings = settings;
  particle->argument = argument;
  for (int32_t i = 0; i < settings->events.GetCount(); ++i) {
    TEObject* item = settings->events.GetItem(i);
    if (!item || !item->IsKindOf(TFXEventSettings::kClassId)) continue;
    if (TFXEventRecord* event = EmitEvent(effect, age, particle, static_cast<TFXEventSettings*>(item))) {
      // Each event goes to the head, so the children stand in reverse order of the settings. An
      // event that gets no record is left out and the particle lives on without it.
      event->next = particle->firstChild;
      if (particle->firstChild) particle->firstChild->previous = event;
      particle->firstChild = event;
    }
  }
  return particle;
}

TFXEventRecord* TFXManager::EmitEvent(TFXEffect* effect, float age, TFXParticle* particle, TFXEventSettings* event) {
  const bool emits = event->effect && event->effect->IsKindOf(TFXParticleSettings::kClassId);
  // An event that neither emits a particle record nor plays a sound has nothing to fire, so it
  // takes no record from the pool.
  if (!emits && event->eventType != TFXEventSettings::kSound) return nullptr;
  TFXEventRecord* record = TakeEvent(effect);
  if (!record) return nullptr;
  record->settings = event;
  if (event->eventType == TFXEventSettings::kPlayAtDeath) {
    record->elapsed = age;
    // Due just before the end: a life of 2 seconds sets the firing to about 1.999999, ahead of the
    // end at 2.
    record->nextFiring = particle->life - 0.000001f;
    record->end = particle->life;
    return record;
  }
  // A start delay makes elapsed negative: age 0 with start 1.5 and no delta begins at -1.5 and
  // meets nextFiring, 0, when the delay is over.
  record->elapsed = age - (event->start + event->startDelta * EffectsRandom());
  record->nextFiring = 0.0f;
  if (event->time >= 0.0f)
    record->end = event->time + event->timeDelta * EffectsRandom();
  else
    record->end = event->eventType == TFXEventSettings::kSound ? -1.0f : particle->life;
  return record;
}

bool TFXManager::EmitRoot(TFXEffect* effect) {
  if (!effect->starter) return false;
  // The sign is turned, so an offset of -2 makes a root that is already 2 seconds old. The offset
  // is reset below once used; on failure it is kept for the next try.
  TFXParticle* root = EmitParticle(effect, effect->starter, {0.0f, 0.0f, 0.0f}, -effect->timeOffset, 0);
  if (!root) return false;
  effect->root = root;
  effect->timeOffset = 0.0f;
  const TFXParticleSettings& s = *effect->starter;
  // Squared once here so that UpdateEffect can compare squared distances without a root per frame.
  effect->farCull = s.farCullDistance * s.farCullDistance;
  effect->nearCull = s.nearCullDistance * s.nearCullDistance;
  effect->maxCull = s.maxCullDistance * s.maxCullDistance;
  return true;
}

// --- Frames ----------------------------------------------------------------------------

void TFXManager::RenderEffects(TRECamera* camera, const int32_t*, TRERenderer* renderer, TEObject* scene) {
  TFXRenderContext context;
  context.camera = camera;
  context.renderer = renderer;
  context.scene = scene;
  if (scene && scene->IsKindOf(TKZScene::kClassId)) {
    const int64_t now = static_cast<TKZScene*>(scene)->currentTime;
    context.sceneTime = now;
    // The first frame, and a scene clock that stands still or runs back, give 0. From 1000000 to
    // 1016000 the step is 16000 microseconds.
    context.frameTime = lastSceneTime >= 0 && now > lastSceneTime ? now - lastSceneTime : 0;
    lastSceneTime = now;
  }
  Render(context);
}

void TFXManager::Render(const TFXRenderContext& context) {
  if (!enabled) return;
  TFXHeapScope heap;
  frameSeconds = static_cast<float>(static_cast<double>(context.frameTime) * 0.000001);
  sceneSeconds = static_cast<float>(static_cast<double>(context.sceneTime) * 0.000001);
  TREScene* scene = context.scene && context.scene->IsKindOf(TREScene::kClassId) ? static_cast<TREScene*>(context.scene)
                                                                                  : nullptr;
  TFXPoolSink poolSink(context.renderer ? &context.renderer->CurrentParticlePool().pool : nullptr, context.renderer,
                       scene, context.sceneTime);
  // A sink given in the context replaces the pool sink for the whole pass.
  IFXParticleSink* sink = context.sink ? context.sink : &poolSink;
  sink_ = sink;
  // Runs backwards because finished groups are removed on the way.
  for (int32_t g = groups_.GetCount() - 1; g >= 0; --g) {
    TFXGroup* group = GroupAt(g);
    if (!group) continue;
    if (UpdateGroup(group, context, sink)) groups_.RemoveAt(g);
  }
  // poolSink dies with this call, so the pointer must not outlive it.
  sink_ = nullptr;
  const bool interfaceCamera = context.camera && context.camera->GetProjectionKind() == TRECamera::kOrthographic;
  // With an orthographic camera, lightnings and trails are neither aged nor drawn. Otherwise they
  // age even when beams is null.
  if (!interfaceCamera) {
    TFXRendererBeamSink rendererBeams(context.renderer);
    IFXBeamSink* beams = context.beams ? context.beams : (context.renderer ? &rendererBeams : nullptr);
    lightningManager.Update(frameSeconds);
    lightningManager.Render(beams);
    trailManager.Update(frameSeconds);
    trailManager.Render(beams);
  }
}

bool TFXManager::UpdateGroup(TFXGroup* group, const TFXRenderContext& context, IFXParticleSink* sink) {
  for (int32_t i = group->pending.GetCount() - 1; i >= 0; --i) {
    TFXEffect* effect = group->pending.At(i);
    if (effect->suspended) continue;
    if (effect->root)
      effect->held = 0;
    else if (!EmitRoot(effect))
      continue;
    effect->held = 0;
    group->running.Add(effect);
    group->pending.RemoveAt(i);
  }
  if (group->running.GetCount() > 0) {
    // The group is drawn as one batch, which takes the position of its first running effect.
    sink->BeginBatch(group->running.At(0)->position);
    for (int32_t i = group->running.GetCount() - 1; i >= 0; --i) {
      TFXEffect* effect = group->running.At(i);
      if (!UpdateEffect(effect, context, sink)) continue;
      ReleaseEffect(effect);
      group->running.RemoveAt(i);
    }
    sink->EndBatch();
  }
  // True tells Render to drop the group; GetGroup makes a new one when the key is used again.
  return group->running.GetCount() == 0 && group->pending.GetCount() == 0;
}

// Returns true when the effect is finished and may be released. The camera distance sets the fade
// and the share of particles drawn, with 512 as the full share.
bool TFXManager::UpdateEffect(TFXEffect* effect, const TFXRenderContext& context, IFXParticleSink* sink) {
  TFXDrawState state;
  state.manager = this;
  state.effect = effect;
  state.sink = sink;
  state.camera = context.camera;
  state.frame = frameSeconds;
  // A minimum detail of 0.2 at scale 0.5 gives 0.6; results below 0.1 are raised to it.
  float d = effect->minDetail + (1.0f - effect->minDetail) * detailScale;
  state.detail = d < 0.1f ? 0.1f : d;
  const bool interfaceCamera = context.camera && context.camera->GetProjectionKind() == TRECamera::kOrthographic;
  state.alpha = effect->intensity;
  state.share = 512;
  if (!interfaceCamera && context.camera) {
    const TEVector3& eye = context.camera->GetPosition();
    const float dx = effect->position.x - eye.x, dy = effect->position.y - eye.y, dz = effect->position.z - eye.z;
    float s = dx * dx + dy * dy + dz * dz;
    const float far = effect->farCull, near = effect->nearCull, maximum = effect->maxCull;
    const float minimum = effect->starter ? effect->starter->minDetail : effect->minDetail;
    if (s > far) {
      if (s > maximum) s = maximum;
      // Fades evenly over the squared distance. With far 100, maximum 400 and a squared distance
      // of 250, alpha is half the intensity, and at intensity 1 the share is 256. When maximum is
      // not above far, the effect is cut off at once.
      state.alpha = maximum > far ? effect->intensity * (1.0f - (s - far) / (maximum - far)) : 0.0f;
      const float share = state.alpha * 512.0f;
      state.share = ShareOf(share);
    } else if (s < near * 0.25f) {
      state.share = ShareOf(minimum * 512.0f);
    } else if (s < near) {
      const float t = (s - near * 0.25f) / (near * 0.75f);
      state.share = ShareOf((minimum + t * (1.0f - minimum)) * 512.0f);
    }
  }
  if (!effect->root) return true;
  // False from UpdateParticle's test means the root has finished; its tree is returned here, and
  // the null root tells ReleaseEffect that nothing is left to return.
  if (!UpdateParticle(effect->root, {0.0f, 0.0f, 0.0f}, state)) return false;
  ReturnRecord(effect, effect->root);
  effect->root = nullptr;
  return true;
}
