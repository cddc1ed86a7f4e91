// Tower objects, absorbable objects, bone-link damage objects and web
// cocoons over hostile bytes: the first byte picks the byte-swapping reader
// (bit 7) and the class pair (bits 0-1: tower, absorbable, bone link,
// cocoon), the next two give the length of the resource's archive
// (little-endian, cut to what follows) and the object's archive is the
// rest. Both must write and read back alike; then the object binds, joins
// a running world, first starts, takes window events, absorb steps, bone
// attachments, victims and the footprint refresh from the data, and
// updates, and leaves again (or has left, drained with "Remove On Absorb").
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz/FuzzArchive.h"
#include "fuzz/FuzzWorld.h"
#include "game/Entity/Core/LocalEntity.h"
#include "game/Objects/Objects.h"
#include "game/Objects/States/Absorbable.h"
#include "game/Objects/States/BoneLinkDamage.h"
#include "game/Objects/States/TowerObject.h"
#include "game/Objects/States/WebCocoon.h"
#include "kz/Entity/KZEntityManager.h"
#include "render/Models/REModelResource.h"

namespace {

struct TowerObjectWorld : fuzzworld::RunningWorld {
  TowerObjectWorld()
      : RunningWorld([] {
          RegisterLocalEntityClasses();
          RegisterComponentClasses();
          RegisterObjectClasses();
        }) {}
};

// Kind bit 0: resource (0) or object (1); bits 1-2: tower, absorbable,
// bone-link or cocoon classes.
TEObject* MakeKind(uint8_t kind) {
  const bool entity = (kind & 1) != 0;
  switch ((kind >> 1) & 3) {
    case 1:
      return entity ? static_cast<TEObject*>(new TAbsorbableOE) : new TAbsorbableOR;
    case 2:
      return entity ? static_cast<TEObject*>(new TBoneLinkDamageOE) : new TBoneLinkDamageOR;
    case 3:
      return entity ? static_cast<TEObject*>(new TWebCocoonOE) : new TWebCocoonOR;
    default:
      return entity ? static_cast<TEObject*>(new TTowerOE) : new TTowerOR;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static TowerObjectWorld* running = new TowerObjectWorld;  // kept to the end of the process
  if (size < 3 || size > (1 << 16)) return 0;
  const bool swapping = (data[0] & 0x80) != 0;
  const uint8_t pair = static_cast<uint8_t>((data[0] & 3) << 1);
  const size_t rest = size - 3;
  size_t split = static_cast<size_t>(data[1]) | (static_cast<size_t>(data[2]) << 8);
  if (split > rest) split = rest;
  TERef resourceRef = fuzzarchive::ReadStable(&MakeKind, pair, data + 3, split, swapping);
  TERef entityRef = fuzzarchive::ReadStable(&MakeKind, pair | 1, data + 3 + split, rest - split, swapping);
  auto* resource = resourceRef.As<TCustomOR>();
  auto* object = entityRef.As<TCustomOE>();
  if (!resource || !object) abort();

  resource->ResolveLinks();
  TREModelResource model;
  resource->model = &model;
  if (object->BindResource(resource) < 0) abort();
  TKZTransform at;
  at.rotation = {0.0f, 0.0f, 0.0f, 1.0f};
  at.position = {20.0f, 0.0f, 20.0f};
  object->SetWorldTransform(at, true);
  TKZEntityManagerRoot& root = running->world.GetEntityManager().GetRoot();
  if (root.AddEntity(object) != 0) abort();
  object->MarkInitialised();
  TERef keep(object);
  TERef hostRef;
  hostRef.Adopt(new TLocalEntity);
  auto* host = hostRef.As<TLocalEntity>();
  int64_t time = 0;
  for (size_t i = 0; i < 12 && i < size; ++i) {
    const uint8_t byte = data[size - 1 - i];
    const int32_t words[3] = {static_cast<int8_t>(byte), byte & 7, byte >> 4};
    switch (byte & 7) {
      case 0:
        object->HandleTowerEvent(static_cast<int8_t>(byte) >> 3, words);
        break;
      case 1:
        if (object->IsKindOf(TTowerOE::kClassId)) static_cast<TTowerOE*>(object)->OnUsed(host);
        break;
      case 2: {
        float given = 0.0f;
        object->GiveTo(host, static_cast<float>(byte >> 3) * 0.5f, &given);
        if (given < 0.0f) abort();
        break;
      }
      case 3:
        if (object->IsKindOf(TBoneLinkDamageOE::kClassId)) {
          auto* link = static_cast<TBoneLinkDamageOE*>(object);
          if (link->AttachToBone(host, "hand") >= 0 && !link->IsAttached()) abort();
        }
        break;
      case 4:
        if (object->IsKindOf(TWebCocoonOE::kClassId))
          static_cast<TWebCocoonOE*>(object)->SetVictim((byte & 8) ? host : nullptr, static_cast<float>(byte >> 4));
        break;
      case 5: {
        TENotifyMessage message;
        message.code = TCustomOE::kMessageRefreshFootprint;
        object->Notify(&message);
        break;
      }
      default:
        object->OnTransformChanged();
        break;
    }
    time += 100000;
    if (object->IsActive()) object->Update(time, 100000);
  }
  if (object->IsKindOf(TAbsorbableOE::kClassId)) {
    float points = 0.0f;
    if (static_cast<TAbsorbableOE*>(object)->GetAbsorbPoints(&points) == 0 && !(points > 0.0f)) abort();
  }
  if (object->IsActive()) root.RemoveEntity(object);
  if (object->IsKindOf(TBoneLinkDamageOE::kClassId) && static_cast<TBoneLinkDamageOE*>(object)->IsAttached())
    abort();
  if (object->IsKindOf(TWebCocoonOE::kClassId) && static_cast<TWebCocoonOE*>(object)->victim) abort();
  object->UnbindResource();
  resource->model = nullptr;
  resource->ReleaseLinks();
  return 0;
}
