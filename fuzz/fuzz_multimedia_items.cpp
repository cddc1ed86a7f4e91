// The multimedia effect and feedback items over hostile fields: the first
// byte picks the kind (bit 0: the forge items' scaled variant, bit 2: a
// beam item beside it; bit 7 a feedback item, bits 4-6 which) and the owner
// order; the
// rest fills the item's fields, the lightning and sword-trail settings of
// the effect it plays, and the scaled item's amounts. The item is started
// on a local entity and on a plain entity (which it refuses), driven for
// 100 ticks with targets and positions, its image placing the effects in a
// scene's effects manager that advances and draws lightning and trails
// every frame.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "base/Math/ERandom.h"
#include "base/Resource/EResourceManager.h"
#include "effects/FXBeams.h"
#include "effects/FXManager.h"
#include "effects/FXModule.h"
#include "render/Effects/RELightning.h"
#include "effects/MultimediaBeam.h"
#include "effects/MultimediaFX.h"
#include "effects/MultimediaFeedback.h"
#include "kz/Entity/KZImage.h"
#include "kz/Entity/KZLocalEntity.h"
#include "kz/World/KZScene.h"
#include "kz/World/KZWorldClock.h"
#include "sound/Multimedia.h"

namespace {

class TFuzzLocalEntity : public TKZLocalEntity {
  TE_CLASS_INFO(TFuzzLocalEntity, TKZLocalEntity, 0x463033)
};
// The face and deformation items play on characters only.
class TFuzzCharacter : public TFuzzLocalEntity {
  // The playFace service checks for this same id, 0x464016, with IsKindOf, so the two must change
  // together. The class also descends from the local entity, which lets one owner serve the items
  // that need either kind.
  TE_CLASS_INFO(TFuzzCharacter, TFuzzLocalEntity, 0x464016)
};

// Reads the input's bytes in order; zeros once they run out.
struct FieldReader {
  const uint8_t* data;
  size_t size;
  size_t at = 0;
  // The position stops at size, so a short input is never read past its end and the fields left
  // over become 0.
  uint8_t Byte() { return at < size ? data[at++] : 0; }
  int32_t Int() {
    uint32_t v = 0;
    // Bytes are joined lowest first whatever the host's byte order: 01 02 00 00 gives 0x0201,
    // which is 513. Input that ends part way leaves the upper bytes zero.
    for (int32_t i = 0; i < 4; ++i) v |= static_cast<uint32_t>(Byte()) << (8 * i);
    return static_cast<int32_t>(v);
  }
  // Any float, NaN and infinities among them.
  float Float() {
    const uint32_t bits = static_cast<uint32_t>(Int());
    float f;
    std::memcpy(&f, &bits, sizeof(f));
    return f;
  }
  // A small signed value for modes and indices.
  int32_t Small() { return static_cast<int32_t>(static_cast<int8_t>(Byte())); }
};

class FuzzBeams : public IFXBeamSink {
 public:
  void BeginLightningBatch(const TEVector3&) override { segments = 0; }
  // Per frame at most: 64 effects (more than the pool holds), each of at
  // most 64 beams of at most 256 segments.
  void AddLightningSegment(const TRELightningSegment&) override {
    // The count restarts in BeginLightningBatch, so the limit of 1,048,576 segments holds per
    // batch and not over the whole run.
    if (++segments > 64 * 64 * 256) abort();
  }
  void EndLightningBatch() override {}
  bool TrailsEnabled() const override { return true; }
  void BeginTrailBatch(const TEVector3&) override {}
  void AddTrailSample(const TEVector3&, const float* a, const float* b, const float*, const TEVector3&) override {
    // All four components of both arrays must lie within 0 to 1, give or take 0.001 for rounding:
    // 1.0005 passes and 1.01 aborts.
    for (int32_t c = 0; c < 4; ++c)
      if (a[c] < -0.001f || a[c] > 1.001f || b[c] < -0.001f || b[c] > 1.001f) abort();
  }
  void EndTrailBatch() override {}
  int32_t segments = 0;
};

// Points at the image on Drive's stack, and is set just for the length of that call. The hook
// below has no context argument of its own, so it finds the image here, and answers -1 while this
// is null.
TMultimediaI* g_itemsImage = nullptr;

// Hands a posted command to the image at once, inside the call that posted it, so a Start or Stop
// has reached the image before the next line of Drive runs. A payload too short for its command
// matches no branch: it is dropped and the answer is still 0.
int32_t DeliverToItemsImage(TKZEntity*, int32_t command, const void* data, int32_t size) {
  if (!g_itemsImage) return -1;
  if (command == TMultimediaE::kImageTargets) {
    TMultimediaTargetRecord targets;
    // The record is moved into the image, and only after unpacking succeeded, so a malformed
    // target message leaves the stored targets as they were.
    if (UnpackTargetRecord(data, size, &targets)) g_itemsImage->StoreTargets(std::move(targets));
  } else if ((command == TMultimediaE::kImageStart || command == TMultimediaE::kImageStop) &&
             size >= static_cast<int32_t>(sizeof(TMultimediaStartPayload))) {
    TMultimediaStartPayload payload;
    std::memcpy(&payload, data, sizeof(payload));
    if (command == TMultimediaE::kImageStart)
      g_itemsImage->AddRecord(payload);
    else
      g_itemsImage->StopRecord(payload);
  } else if (command == TMultimediaE::kImagePosition && size >= TMultimediaI::kPositionRecordSize) {
    TMultimediaPositionRecord record;
    std::memcpy(&record, data, sizeof(record));
    g_itemsImage->StorePosition(record);
  } else if (command == TMultimediaE::kImageStopAll) {
    g_itemsImage->StopAll();
  }
  return 0;
}

// Takes 78 bytes in a fixed order. Adding, removing or moving a read shifts the meaning of every
// later byte, so inputs already collected would then exercise different fields.
void FillItem(TMultimediaFXItem* item, FieldReader& in) {
  item->timingMode = in.Small();
  item->triggerId = in.Small();
  // Read as a small integer and then converted, so the condition is a whole number from -128 to
  // 127 and never NaN.
  item->conditionValue = static_cast<float>(in.Small());
  item->repeatDelay = in.Float();
  item->repeatVariation = in.Float();
  item->startTime = in.Float();
  item->stopTime = in.Float();
  item->playMode = in.Small();
  item->attachToBone = in.Byte();
  // A braced list is evaluated left to right, so the three reads land in x, y, z order on every
  // compiler. The same reads as plain function arguments would have no fixed order.
  item->localMotion = {in.Float(), in.Float(), in.Float()};
  item->localRotation = {in.Float(), in.Float(), in.Float()};
  item->targetAction = in.Small();
  item->targetType = in.Small();
  item->targetBone = in.Small();
  item->targetOffset = {in.Float(), in.Float(), in.Float()};
  item->targetVelocity = in.Float();
  item->effect.index = in.Small();
  item->effect.offset = {in.Float(), in.Float(), in.Float()};
  if (in.Byte() & 1) item->bone.SetBoneName("Hand");
}

// Takes 66 bytes. Minimum and maximum are read independently, so a minimum may exceed its maximum,
// and segments takes the full 32-bit range, negative counts included. The end settings keep what
// CreateItem gave them.
void FillLightning(TFXLightningSettings* s, FieldReader& in) {
  s->beams = in.Small();
  s->segments = in.Int();
  s->textureIndex = in.Small();
  s->textureTiling = in.Float();
  s->beamWidth = in.Float();
  s->segmentSizeRandomness = in.Float();
  s->minLife = in.Float();
  s->maxLife = in.Float();
  s->minIdleTime = in.Float();
  s->maxIdleTime = in.Float();
  s->directionMemory = in.Float();
  s->widening = in.Float();
  s->startSettings.minSegmentOffset = in.Float();
  s->startSettings.maxSegmentOffset = in.Float();
  s->startSettings.minBigOffset = in.Float();
  s->startSettings.maxBigOffset = in.Float();
  s->startSettings.minForceBigOffset = in.Float();
  s->startSettings.color = static_cast<uint32_t>(in.Int());
}

// Runs one item through start, 100 ticks and shutdown. The list must already hold the item; a beam
// beside it is reached through the list alone. The hook and g_itemsImage are in place before Start
// because the messages it posts are delivered immediately, and both are cleared before the locals
// they refer to go away.
void Drive(TMultimediaItemR* item, TMultimediaR* list, TFXResource* resource, FieldReader& in, uint8_t kind) {
  TKZWorldClockHooks hooks;
  hooks.postEntityCommand = &DeliverToItemsImage;
  SetWorldClockHooks(&hooks);
  TERef manager;
  manager.Adopt(new TFXManager);
  auto* effects = manager.As<TFXManager>();
  effects->Initialize(3);
  TKZScene scene;
  scene.SetEffectsManager(effects);
  TKZLocalImage picture;
  picture.transform.position = {in.Float(), in.Float(), in.Float()};
  picture.transform.rotation = {0.0f, 0.0f, 0.0f, 1.0f};
  TMultimediaI image;
  image.SetOwner(&picture, &scene, 3);
  g_itemsImage = &image;
  TFuzzCharacter local;
  TKZEntity plain;
  // Both entities get a view and both players are marked active, so the class of the owner is what
  // sets the accepted run apart from the refused one.
  local.view.Adopt(new TEObject);
  plain.view.Adopt(new TEObject);
  TMultimediaE media;
  TMultimediaE refused;
  media.owner = &local;
  refused.owner = &plain;
  media.active = refused.active = 1;
  (void)resource;
  float amounts[4] = {in.Float(), in.Float(), in.Float(), in.Float()};
  FuzzBeams beams;
  const int64_t kTick = 33333;
  // Bit 1 of kind changes who starts first and nothing more; inside the tick loop media always
  // goes before refused.
  TMultimediaE* const order[2] = {(kind & 2) ? &refused : &media, (kind & 2) ? &media : &refused};
  for (TMultimediaE* m : order) m->Start(list, m->owner, 0);
  for (int32_t tick = 0; tick < 100; ++tick) {
    // The budget is static and so shared by both players; it is renewed before either of them is
    // driven in this tick.
    TMultimediaE::BeginTickBudget();
    if (item->IsKindOf(TMultimediaFXItemScaled::kClassId)) {
      // A different slot grows each tick, so StorePending sees changed amounts every time. Over
      // 100 ticks each slot is raised 25 times, by about 0.25 in all, unless it began as NaN or
      // infinite.
      amounts[tick % 4] += 0.01f;
      static_cast<TMultimediaFXItemScaled*>(item)->StorePending(amounts);
    }
    for (TMultimediaE* m : {&media, &refused}) {
      m->AddTime(kTick);
      m->DriveByTime(list);
      m->DriveByProgress(list, tick % 100, 100, 0);
      // Fires every seventh tick, with the phase taken from kind: for kind 0x85 (133) the
      // remainder is 0, so it fires at ticks 0, 7 and so on to 98, 15 times.
      if (tick % 7 == kind % 7) m->Fire(list);
    }
    // A fresh record each tick, apart from those the image keeps, so this direct Update call
    // carries nothing over in the record from the tick before.
    TMultimediaLiveRecord record;
    record.item = item;
    record.list = list;
    item->Update(&media, &record);
    if (tick % 13 == 0) TMultimediaE::PostItemPositionFiltered(MultimediaListKey(list), &media, 1.0f, 2.0f, 3.0f,
                                                              in.Small(), in.Small());
    // Flips every ten ticks: 0 for ticks 0 to 9, 1 for 10 to 19, and so on, so the image is
    // updated under both values while effects are running.
    picture.displayFlag = static_cast<uint8_t>((tick / 10) & 1);
    picture.transform.position.x += 0.1f;
    image.Update(1 + tick * kTick);
    TFXRenderContext frame;
    frame.frameTime = kTick;
    frame.beams = &beams;
    effects->Render(frame);
    for (int32_t i = 0; i < effects->GroupCount(); ++i)
      if (TFXGroup* group = effects->GroupAt(i))
        for (int32_t j = 0; j < group->running.GetCount(); ++j)
          if (TFXEffect* effect = group->running.At(j)) {
            // Both kinds of ends are set on every running effect, whatever it is made of. This
            // comes after Render, so the new ends are first drawn in the next frame. Each effect
            // also consumes four input bytes, so the reads that follow depend on how many are
            // running.
            effect->SetBladeEnds({picture.transform.position.x, 2.0f, 0.0f}, picture.transform.position, 0.2f);
            effect->SetBeamEnds({0.0f, 0.0f, 0.0f}, {in.Float(), 1.0f, 0.0f}, {0.0f, -1.0f, 0.0f});
          }
  }
  media.Stop(list, 1);
  refused.Stop(list, 1);
  // The times go on past the last tick's 1 + 99 * kTick, so the image's clock never runs backwards
  // while stopped records wind down.
  image.Update(101 * kTick);
  image.Update(102 * kTick);
  media.StopAll();
  // The world's close: the stop-all's dropped beams let their targets go.
  ReleaseMultimediaBeamTargets();
  image.Update(103 * kTick);
  // After both stops, StopAll and the closing updates no record may be left; one that remained
  // would outlive the item and list it was started from.
  if (!image.records.empty()) abort();
  g_itemsImage = nullptr;
  effects->Clear();
  local.view.ReleaseRef();
  plain.view.ReleaseRef();
  SetWorldClockHooks(nullptr);
}

// The players a shake reaches, with the cameras the input puts them at;
// the game's services as stand-ins that check what they are handed.
struct FuzzPlayer {
  TKZEntity entity;
  TEVector3 camera{0.0f, 0.0f, 0.0f};
};
// Kept at file scope because playerCamera returns the address of an entity in here and its lambda
// captures nothing. DriveFeedback refills the cameras and views for each input.
FuzzPlayer g_fuzzPlayers[2];
// Owns the object whose bare pointer addDeformation returns, so that pointer stays valid after the
// lambda has ended.
TERef g_fuzzDeformation;

// Runs once per process, at the first feedback input, and the services then stay installed for
// later inputs. Anything that varies per input must therefore live in the globals above and not in
// the lambdas.
void InstallFeedbackStandIns() {
  TMultimediaFeedbackServices services;
  services.playerCount = [](TKZWorld*) { return 2; };
  services.playerCamera = [](TKZWorld*, int32_t i, TEVector3* camera) -> TKZEntity* {
    if (i < 0 || i > 1) abort();
    *camera = g_fuzzPlayers[i].camera;
    return &g_fuzzPlayers[i].entity;
  };
  services.playFace = [](TKZEntity* character, TEObject*, int64_t, int64_t, int64_t) {
    if (!character || !character->IsKindOf(0x464016)) abort();
    return 0;
  };
  // The comma expression gives the abort branch an int value so that both arms of the conditional
  // agree in type; any fade other than 300000 ends the run.
  services.stopFace = [](TKZEntity*, int64_t fade) { return fade == 300000 ? 0 : (abort(), -1); };
  services.addDeformation = [](TKZEntity*, TEObject*) -> TEObject* {
    g_fuzzDeformation.Adopt(new TEObject);
    return g_fuzzDeformation.Get();
  };
  services.aimDeformation = [](TKZEntity*, TEObject* held, int32_t) {
    if (!held) abort();
  };
  services.removeDeformation = [](TKZEntity*, TEObject* held) {
    if (!held) abort();
  };
  SetMultimediaFeedbackServices(services);
  TMultimediaRumblePlayer rumble;
  rumble.rumbleEnabled = [](TKZScene*, TKZImage** own) {
    *own = nullptr;
    return true;
  };
  rumble.rumble = [](TKZScene*, float left, float right, float seconds) {
    // Written as a negated range so that NaN fails too: 0.5 passes, while 1.5 and NaN abort. The
    // exact comparison with 0.25 works because a float holds that value without rounding.
    if (!(left >= 0.0f && left <= 1.0f) || !(right >= 0.0f && right <= 1.0f) || seconds != 0.25f) abort();
  };
  SetMultimediaRumblePlayer(rumble);
  g_postParticleExplosion = [](TKZWorld*, const TEVector3&, const TEQuaternion&, TEObject*, float scale) {
    return scale == 1.0f ? 0 : (abort(), -1);
  };
}

// Reads the fields of the chosen kind first and the shared timing fields after them, so the timing
// bytes sit at a different offset for each kind. The item is adopted as soon as it is made, and
// the returned reference is its owner.
TERef MakeFeedbackItem(int32_t which, FieldReader& in) {
  TERef made;
  switch (which) {
    case 0: {
      auto* shake = new TMultimediaShakeItem;
      made.Adopt(shake);
      shake->minRange = in.Float();
      break;
    }
    case 1: {
      auto* rumble = new TMultimediaRumbleItem;
      made.Adopt(rumble);
      rumble->locationMode = in.Small();
      rumble->range = in.Float();
      rumble->strengthLeft = in.Float();
      rumble->strengthRight = in.Float();
      break;
    }
    case 2: {
      auto* face = new TMultimediaFaceExpressionItem;
      made.Adopt(face);
      face->duration = in.Float();
      face->fadeInTime = in.Float();
      face->fadeOutTime = in.Float();
      break;
    }
    case 3: {
      auto* environment = new TMultimediaEnvironmentItem;
      made.Adopt(environment);
      environment->fadeIn = in.Float();
      environment->linger = in.Float();
      environment->fadeOut = in.Float();
      environment->filter = static_cast<uint32_t>(in.Int());
      break;
    }
    case 4: {
      auto* explosion = new TMultimediaParticlePhysicsExplosionItem;
      made.Adopt(explosion);
      explosion->attachToBone = in.Byte();
      break;
    }
    default: {
      auto* deformation = new TMultimediaDeformationItem;
      made.Adopt(deformation);
      deformation->targetBone = in.Small();
      break;
    }
  }
  auto* item = made.As<TMultimediaItemR>();
  item->timingMode = in.Small();
  item->triggerId = in.Small();
  item->startTime = in.Float();
  item->stopTime = in.Float();
  item->repeatDelay = in.Float();
  return made;
}

void DriveFeedback(uint8_t kind, FieldReader& in) {
  for (FuzzPlayer& player : g_fuzzPlayers) {
    player.camera = {in.Float(), in.Float(), in.Float()};
    player.entity.view.Adopt(new TEObject);
  }
  TMultimediaR list;
  // Three bits give 0 to 7 for six kinds, so the last two wrap: 0xD0 gives 5, the deformation,
  // while 0xE0 gives 6 and wraps to 0, the shake.
  TERef made = MakeFeedbackItem(((kind >> 4) & 7) % 6, in);
  auto* item = made.As<TMultimediaItemR>();
  list.Add(item);
  TEResourceManager resources;
  item->SetOwner(&resources, &list);
  Drive(item, &list, nullptr, in, kind);
  item->ReleaseLinks();
  // Done while g_fuzzDeformation still holds its object, since a removal hands the held pointer
  // back to removeDeformation.
  ReleaseMultimediaDeformations();
  g_fuzzDeformation.ReleaseRef();
  for (FuzzPlayer& player : g_fuzzPlayers) player.entity.view.ReleaseRef();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The comma expression runs both setup calls once per process, at the first input, and before
  // the size test, so even an empty input leaves the classes registered.
  static const bool registered = (RegisterEffectsClasses(), AllocRandomSlot(), true);
  (void)registered;
  if (size < 1) return 0;
  // The reader starts after the kind byte. An input of one byte is valid: the reader is then empty
  // and every field reads as zero.
  FieldReader in{data + 1, size - 1};
  const uint8_t kind = data[0];
  if (kind & 0x80) {
    static const bool standIns = (InstallFeedbackStandIns(), true);
    (void)standIns;
    DriveFeedback(kind, in);
    return 0;
  }
  TERef resourceRef;
  resourceRef.Adopt(new TFXResource);
  auto* resource = resourceRef.As<TFXResource>();
  TERef made;
  resource->particles.CreateItem(made);
  resource->particles.Add(made.Get());
  // Drops this function's reference before the variable is used for the next CreateItem; the list
  // keeps the particle settings it was given.
  made.Adopt(nullptr);
  resource->lightnings.CreateItem(made);
  if (auto* lightning = made.As<TFXLightningSettings>()) {
    FillLightning(lightning, in);
    resource->lightnings.Add(lightning);
  }
  made.Adopt(nullptr);
  resource->trails.CreateItem(made);
  if (auto* trail = made.As<TFXSwordTrailSettings>()) {
    trail->startSettings.top = static_cast<uint32_t>(in.Int());
    trail->endSettings.bottom = static_cast<uint32_t>(in.Int());
    resource->trails.Add(trail);
  }
  resource->ResolveLinks();
  TMultimediaR list;
  TERef itemRef;
  // The scaled class derives from the plain one, so FillItem and Drive treat both alike, and the
  // extra amounts are filled afterwards under the IsKindOf test.
  itemRef.Adopt(kind & 1 ? new TMultimediaFXItemScaled : new TMultimediaFXItem);
  auto* item = itemRef.As<TMultimediaFXItem>();
  FillItem(item, in);
  if (auto* scaled = item->IsKindOf(TMultimediaFXItemScaled::kClassId) ? static_cast<TMultimediaFXItemScaled*>(item)
                                                                        : nullptr) {
    scaled->requiredType = in.Int();
    scaled->minAmount = in.Float();
    scaled->maxAmount = in.Float();
    scaled->minRepeatDelay = in.Float();
    scaled->maxRepeatDelay = in.Float();
  }
  list.Add(item);
  // A beam beside it on the same list, its fields fuzzed too.
  TERef beamRef;
  TMultimediaBeamItem* beam = nullptr;
  if (kind & 4) {
    beamRef.Adopt(beam = new TMultimediaBeamItem);
    beam->timingMode = in.Small();
    beam->startTime = in.Float();
    beam->stopTime = in.Float();
    beam->targetMode = in.Small();
    beam->targetBone = in.Small();
    beam->sourceOrientation = in.Small();
    beam->targetOffset = {in.Float(), in.Float(), in.Float()};
    beam->targetOffsetRandom = in.Float();
    beam->nearestPoint = in.Byte();
    beam->collisionLineCheck = in.Byte();
    beam->effect.index = in.Small();
    beam->effect.offset = {in.Float(), in.Float(), in.Float()};
    if (in.Byte() & 1) beam->sourceBone.SetBoneName("Hand");
    beam->effect.effect.SetResourceId(90);
    list.Add(beam);
  }
  TEResourceManager resources;
  // The resource must be registered under 90 before SetOwner is called, because the item and the
  // beam name their effect by that id alone.
  if (resources.RegisterResource(resource, "FuzzFX", 90) != 0) abort();
  item->effect.effect.SetResourceId(90);
  item->SetOwner(&resources, &list);
  if (beam) beam->SetOwner(&resources, &list);
  // Proves that the link found the resource by its id; otherwise the whole drive would pass
  // without playing any effect.
  if (item->effect.effect.GetTarget() != resource) abort();
  Drive(item, &list, resource, in, kind);
  // Links are released while the manager and the resource still exist. The resource is then
  // unregistered, and its own ReleaseLinks answers the ResolveLinks made above.
  item->ReleaseLinks();
  if (beam) beam->ReleaseLinks();
  resources.UnregisterResource(resource);
  resource->ReleaseLinks();
  return 0;
}
