// Placed lights and influencers from mutated archives: byte 0 gives the
// object count (1 to 6); then for each object a kind byte (point light,
// environment influencer, reverb influencer, entry-point marker, or the
// influencers' environment set), a count byte n and n pairs {offset, byte}
// XORed into the stored form of a well-filled object of that kind (an offset
// past the end appends the byte), which is then read. The objects join a
// running world, each with its view and an image in a scene whose image
// commands come straight from the ring; eight ticks follow, each with the
// objects switched on and off by the remaining bytes, the views refreshed,
// the images updated and drawn and the scene's influences and reverb blended
// about a listener the bytes move. Then everything leaves: no registration,
// light or link stays behind.
//
// FeedLightsArchive reads one object of a kind; further kinds join its
// switch (and MakeObject's).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <vector>

#include "base/Resource/EResourceManager.h"
#include "fuzz/FuzzArchive.h"
#include "fuzz/FuzzWorld.h"
#include "game/Entity/Core/LocalEntity.h"
#include "game/Objects/Markers/EntryPointMarkers.h"
#include "game/Objects/Markers/Influencers.h"
#include "game/Objects/Markers/PointLights.h"
#include "game/Objects/Objects.h"
#include "kz/Entity/KZEntityManager.h"
#include "kz/Entity/KZView.h"
#include "kz/World/KZEnvironment.h"
#include "kz/World/KZScene.h"
#include "kz/World/KZWorldClock.h"

namespace {

constexpr int32_t kMaxObjects = 6;
constexpr int32_t kSetResourceId = 91;

enum Kind : uint8_t { kPointLight, kEnvironment, kReverb, kEntryPoint, kEnvironmentSet, kKinds };

struct LightsWorld : fuzzworld::RunningWorld {
  LightsWorld()
      : RunningWorld([] {
          RegisterLocalEntityClasses();
          RegisterComponentClasses();
          RegisterObjectClasses();
        }) {
    TREOctreeSettings settings = {64, 4, {0.0f, -64.0f, 0.0f}, {256.0f, 64.0f, 256.0f}};
    scene.octree.Initialize(settings);
    scene.stateFlags |= TMarkerObjectI::kMarkerDisplayFlags;
    scene.GetImageManager().Activate(&scene);
    TKZEnvironmentManager& manager = scene.GetEnvironmentManager();
    manager.container = &scene.GetEnvironmentContainer();
    manager.reverbZones = &scene.GetEnvironmentContainer().GetReverbZones();
    environment.environment.SetResourceId(kSetResourceId);
  }
  TKZScene scene;
  TEResourceManager resources;
  TPointLightR lightResource;
  TEnvironmentInfluencerR environment;
  TReverbInfluencerR reverbResource;
  TEntryPointMarkerOR entryResource;
};

// The images by entity id: the ring delivers each command at once.
std::map<int32_t, TKZImage*>& Images() {
  static auto* images = new std::map<int32_t, TKZImage*>;
  return *images;
}

int32_t Deliver(TKZEntity* entity, int32_t command, const void* data, int32_t size) {
  const auto found = Images().find(entity->id);
  if (found != Images().end()) found->second->HandleCommand(command, data, size);
  return 0;
}

TEObject* MakeObject(uint8_t kind) {
  switch (kind % kKinds) {
    case kEnvironment: {
      auto* object = new TEnvironmentInfluencerE;
      object->rangeStart = 3.0f;
      object->rangeEnd = 10.0f;
      return object;
    }
    case kReverb: {
      auto* object = new TReverbInfluencerE;
      object->reverb.time = 2.0f;
      object->reverb.delay = 0.1f;
      object->reverb.damping = 0.5f;
      object->reverb.rangeStart = 1.0f;
      object->reverb.rangeEnd = 8.0f;
      return object;
    }
    case kEntryPoint: {
      auto* object = new TEntryPointMarkerOE;
      object->cameraSequence.targetId = 2;
      object->cutScene.targetId = 3;
      return object;
    }
    case kEnvironmentSet: {
      auto* object = new TKZEnvironmentSet;
      object->rangeStart = 2.0f;
      object->rangeEnd = 12.0f;
      return object;
    }
    default: {
      auto* object = new TPointLightE;
      object->light.effectType = TPointLightData::kFlicker;
      object->light.effectSpeed = 2.0f;
      object->light.effectValue = 0.25f;
      object->light.mode = TPointLightData::kLinear;
      object->light.radius = 6.0f;
      object->light.colour = 0x00804020;
      object->light.offset = {0.5f, 2.0f, -0.5f};
      object->light.global = 1;
      object->useResourceDefaults = true;
      return object;
    }
  }
}

// One object of the kind: its well-filled stored form, mutated by the
// pairs at data[*at], read back. Moves *at past what it used.
TERef FeedLightsArchive(uint8_t kind, const uint8_t* data, size_t size, size_t* at) {
  TERef model;
  model.Adopt(MakeObject(kind));
  std::vector<uint8_t> archive = fuzzarchive::Write(model.Get());
  const size_t pairs = *at < size ? data[(*at)++] : 0;
  for (size_t i = 0; i < pairs && *at + 1 < size; ++i, *at += 2) {
    const size_t offset = data[*at];
    if (offset < archive.size())
      archive[offset] ^= data[*at + 1];
    else
      archive.push_back(data[*at + 1]);
  }
  // The set's own stored form has readers of its own: it is only read here.
  if (kind % kKinds == kEnvironmentSet) {
    TERef read;
    read.Adopt(MakeObject(kind));
    fuzzarchive::Read(read.Get(), archive.data(), archive.size(), false);
    return read;
  }
  return fuzzarchive::ReadStable(&MakeObject, kind, archive.data(), archive.size(), false);
}

TKZEntityResource* ResourceOf(LightsWorld* running, uint8_t kind) {
  switch (kind % kKinds) {
    case kEnvironment: return &running->environment;
    case kReverb: return &running->reverbResource;
    case kEntryPoint: return &running->entryResource;
    default: return &running->lightResource;
  }
}

void Refresh(TKZEntity* entity, TKZImage* image, int32_t pass) {
  auto* view = entity->view.As<TKZView>();
  view->CopyFromEntity(1, entity);
  view->ApplyToImage(pass, image);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static LightsWorld* running = new LightsWorld;  // kept to the end of the process
  if (size < 1 || size > (1 << 14)) return 0;
  TKZWorldClockHooks hooks = GetWorldClockHooks();
  hooks.postEntityCommand = &Deliver;
  SetWorldClockHooks(&hooks);
  const int32_t count = data[0] % kMaxObjects + 1;
  size_t at = 1;
  // The influencers' set: read from the bytes when the first kind asks for it.
  TERef set;
  set.Adopt(new TKZEnvironmentSetResource);
  if (running->resources.RegisterResource(set.As<TEResource>(), "Set", kSetResourceId) != 0) abort();
  std::vector<TERef> objects;
  std::vector<uint8_t> kinds;
  for (int32_t i = 0; i < count; ++i) {
    const uint8_t kind = at < size ? data[at++] : 0;
    TERef object = FeedLightsArchive(kind, data, size, &at);
    if (kind % kKinds == kEnvironmentSet) {
      set.As<TKZEnvironmentSetResource>()->set.CopyFrom(*object.As<TKZEnvironmentSet>());
      continue;
    }
    objects.push_back(object);
    kinds.push_back(kind);
  }
  const bool linked = (data[0] & 0x80) == 0;
  running->environment.environment.AttachById(&running->environment, linked ? &running->resources : nullptr);
  TKZEntityManager& manager = running->world.GetEntityManager();
  std::vector<TERef> images(objects.size());
  for (size_t i = 0; i < objects.size(); ++i) {
    auto* entity = objects[i].As<TLocalEntity>();
    if (!entity) abort();
    entity->id = static_cast<int32_t>(i) + 10;
    if (entity->BindResource(ResourceOf(running, kinds[i])) < 0) abort();
    TKZTransform place;
    place.position = {10.0f + 3.0f * static_cast<float>(i), 0.0f, 20.0f};
    place.rotation = {0.0f, 0.0f, 0.0f, 1.0f};
    entity->SetWorldTransform(place, true);
    manager.GetRoot().AddEntity(entity);
    entity->MakeView();
    auto* view = entity->view.As<TKZView>();
    if (!view) abort();
    view->CopyFromEntity(1, entity);
    view->CreateImage(images[i]);
    auto* image = images[i].As<TKZLocalImage>();
    if (!image) abort();
    image->SetResource(entity->resource);
    image->transform.position = place.position;
    view->ApplyToImage(0, image);
    image->AttachToManager(&running->scene.GetImageManager());
    running->scene.GetImageManager().AddImage(image);
    Images()[entity->id] = image;
  }
  TKZEnvironmentManager& environment = running->scene.GetEnvironmentManager();
  for (int64_t tick = 1; tick <= 8; ++tick) {
    const uint8_t step = at < size ? data[at++] : 0;
    for (size_t i = 0; i < objects.size(); ++i) {
      auto* entity = objects[i].As<TLocalEntity>();
      if (step & (1u << (i % 8))) entity->SetEnabled(!entity->enabled);
      Refresh(entity, images[i].As<TKZImage>(), static_cast<int32_t>(tick % 3));
    }
    manager.TickManager(tick * 33000);
    TKZImageFrameRecord frame;
    const int64_t time = tick * 333333 + static_cast<int64_t>(step) * 1000003;
    frame.frameTime[0] = static_cast<int32_t>(time & 0xFFFFFFFF);
    frame.frameTime[1] = static_cast<int32_t>(time >> 32);
    running->scene.GetImageManager().UpdateImages(frame);
    for (TERef& image : images) image.As<TKZLocalImage>()->Render(nullptr);
    environment.listenerPosition = {10.0f + static_cast<float>(step % 32), 0.0f, 20.0f};
    environment.BlendAll(environment.CollectInfluences());
    environment.BlendReverb(environment.CollectReverbZones());
  }
  for (size_t i = 0; i < objects.size(); ++i) {
    auto* image = images[i].As<TKZLocalImage>();
    running->scene.GetImageManager().RemoveImage(image);
    image->DetachFromManager(&running->scene.GetImageManager());
    if (auto* light = images[i].As<TPointLightI>(); light && (light->inserted || light->light.entry.node)) abort();
    if (auto* influencer = images[i].As<TEnvironmentInfluencerI>(); influencer && influencer->IsRegistered()) abort();
    if (auto* reverb = images[i].As<TReverbInfluencerI>(); reverb && reverb->IsRegistered()) abort();
    auto* entity = objects[i].As<TLocalEntity>();
    Images().erase(entity->id);
    if (entity->IsActive()) manager.GetRoot().RemoveEntity(entity);
    if (auto* entry = objects[i].As<TEntryPointMarkerOE>(); entry && (entry->cameraSequence.target || entry->cutScene.target))
      abort();
    entity->view.ReleaseRef();
    entity->UnbindResource();
  }
  if (running->scene.GetEnvironmentContainer().GetUsedCount() != 0) abort();
  if (running->scene.GetEnvironmentContainer().GetReverbZones().GetCount() != 0) abort();
  running->environment.environment.Detach();
  running->resources.UnregisterResource(set.As<TEResource>());
  SetWorldClockHooks(nullptr);
  return 0;
}
