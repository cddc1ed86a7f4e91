// Effect resources over hostile bytes: the first byte picks the byte-swapping
// reader (bit 7) and the class (bit 0: a sound-event list, bit 1: a sound
// resource holding one, else an effect resource with its three settings lists
// and their records). What was read must write and read back
// to the same bytes; its links then resolve, its effects run 60 frames in an
// effects manager drawing, through a checking sink, into a particle pool of
// the program's device (its vertices written each frame, as the renderer
// does), and its links release; its counts stay sane and every record goes
// back to its pool.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "effects/FXModule.h"
#include "effects/FXEvents.h"
#include "effects/FXManager.h"
#include "effects/FXResource.h"
#include "effects/FXSoundResource.h"
#include "fuzz/FuzzArchive.h"
#include "fuzz/FuzzDevice.h"
#include "render/Effects/REParticles.h"
#include "render/Scene/RECamera.h"

namespace {

TEObject* Make(uint8_t kind) {
  if (kind & 1) return new TFXEventSettingsList;
  if (kind & 2) return new TSFXResource;
  return new TFXResource;
}

// Picks and fills play records from a list read from data: never the same
// entry twice running, never a record without a sample.
void PlayEvents(TFXEventSettingsList* list) {
  TFXEventSettings* last = nullptr;
  int32_t events = 0;
  for (int32_t i = 0; i < list->GetCount(); ++i)
    if (list->GetItem(i) && list->GetItem(i)->IsKindOf(TFXEventSettings::kClassId)) ++events;
  for (int32_t i = 0; i < 8; ++i) {
    TFXEventSettings* pick = list->PickRandomEntry();
    if ((pick == nullptr) != (events == 0)) abort();
    if (pick && events > 1 && events == list->GetCount() && pick == last) abort();
    last = pick;
    TSESamplePlayInfo info;
    if (FillSamplePlayInfoFromEvent(&info, pick, list, (i & 1) != 0) != -1) abort();
    if (pick) pick->GetRandomFrequency();
  }
  list->GetRandomNextDelay();
}

// Counts draws and checks what they carry, then hands them to the program's
// sink.
struct CheckingSink : IFXParticleSink {
  explicit CheckingSink(IFXParticleSink* program) : to(program) {}
  void BeginBatch(const TEVector3& at) override {
    ++open;
    to->BeginBatch(at);
  }
  void EndBatch() override {
    --open;
    to->EndBatch();
  }
  void Billboard(const TEVector3& at, int32_t end, int32_t frame, const float* size, float angle,
                 uint32_t colour) override {
    Drawn(end);
    to->Billboard(at, end, frame, size, angle, colour);
  }
  void Rotated(const TEVector3& at, int32_t end, int32_t frame, const TEVector3& angles, const TEMatrix4x4* world,
               const float* size, uint32_t colour) override {
    Drawn(end);
    to->Rotated(at, end, frame, angles, world, size, colour);
  }
  void Oriented(const TEVector3& at, int32_t end, int32_t frame, const TEVector3& first, const TEVector3& second,
                uint32_t colour) override {
    Drawn(end);
    to->Oriented(at, end, frame, first, second, colour);
  }
  void Sprite(const TEVector3& at, int32_t frame, float width, float height, uint32_t colour) override {
    ++draws;
    to->Sprite(at, frame, width, height, colour);
  }
  void PointLight(TFXAdvancedParticle* owner, const TEVector3& at, float range, uint32_t colour) override {
    if (!(range >= 0.001f)) abort();
    ++draws;
    to->PointLight(owner, at, range, colour);
  }
  void ReleaseLight(const TFXAdvancedParticle* owner) override { to->ReleaseLight(owner); }
  IFXParticleSink* to;
  void Drawn(int32_t) {
    if (open != 1) abort();
    ++draws;
  }
  int32_t open = 0;
  int64_t draws = 0;
};

// Every effect of the resource (the first eight) for 60 frames of 33 ms,
// stopped half-way; the pools are whole again once the manager is cleared.
void RunEffects(TFXResource* resource) {
  TFXManager manager;
  manager.Initialize(3);
  const int32_t particles = manager.FreeParticleCount();
  const int32_t events = manager.FreeEventCount();
  // The renderer's pool on the program's device, made once per process; a
  // frame table of 64 cells.
  static TREParticleSubset* pool = [] {
    auto* made = new TREParticleSubset;
    if (made->Initialize(fuzzdevice::Device(), TREParticles::kParticleCount, 1) < 0) abort();
    made->frameCount = 64;
    return made;
  }();
  static TREFrameRect frames[64] = {};
  const float scale[3] = {1.0f, 1.0f, 1.0f};
  TRECamera camera;
  camera.SetPosition({0.0f, 2.0f, -10.0f});
  camera.SetDirection({0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f});
  camera.UpdateProjection();
  TFXPoolSink program(pool);
  CheckingSink sink(&program);
  const int32_t count = resource->GetEffectCount() < 8 ? resource->GetEffectCount() : 8;
  for (int32_t i = 0; i < count; ++i) manager.StartEffect(resource, i, {1.0f * i, 0.0f, 0.0f}, 127, i & 1);
  TFXRenderContext context;
  context.frameTime = 33000;
  context.sink = &sink;
  for (int32_t frame = 0; frame < 60; ++frame) {
    if (frame == 30) manager.StopAll();
    context.sceneTime += context.frameTime;
    manager.Render(context);
    if (sink.open != 0 || pool->batchOpen || pool->usedCount > pool->capacity) abort();
    pool->PrepareParticleVertices(&camera, scale, frames);
    pool->Empty();
  }
  manager.Clear();
  if (manager.FreeParticleCount() != particles || manager.FreeEventCount() != events) abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // As the program's start-up: the render engine first, then the classes.
  if (StartupEffectsModule() < 0) abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  TERef object = fuzzarchive::ReadStable(&Make, data[0], data + 1, size - 1, (data[0] & 0x80) != 0);
  if (auto* list = object.As<TFXEventSettingsList>()) {
    PlayEvents(list);
    return 0;
  }
  if (auto* sound = object.As<TSFXResource>()) {
    if (sound->ResolveLinks() != 0 || sound->ResolveLinks() != E_FAIL) abort();
    PlayEvents(&sound->events);
    if (sound->ReleaseLinks() != 0) abort();
    return 0;
  }
  auto* resource = object.As<TFXResource>();
  if (!resource) return 0;
  const int32_t effects = resource->GetEffectCount();
  if (effects < resource->particles.GetCount() || resource->GetMemoryUsage() < 4) abort();
  if (resource->ResolveLinks() != 0) abort();
  RunEffects(resource);
  for (int32_t i = 0; i < resource->particles.GetCount(); ++i)
    if (const TESettings* item = resource->particles.GetSettings(i))
      if (item->id >= resource->particles.GetNextId() && item->id < INT32_MAX) abort();
  if (resource->ReleaseLinks() != 0) abort();
  if (resource->lightnings.GetCount() != 0 || resource->trails.GetCount() != 0) abort();
  return 0;
}
