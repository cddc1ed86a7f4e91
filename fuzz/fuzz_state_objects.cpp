// State objects, triggers, damage objects and damage-dealer objects over
// hostile bytes: the first byte picks the byte-swapping reader (bit 7) and
// the class pair (bits 0-1: state, trigger, damage, damage dealer), the
// next two give the length of the resource's archive (little-endian, cut to
// what follows) and the object's archive is the rest. Both must write and
// read back alike; then the object binds, joins a running world, first
// starts, takes state messages whose indices come from the data (in range
// and not), the trigger event, area damage, projectile hits and the life
// tracker's reports, and updates, and leaves again (or has left, destroyed)
// with its state inside -1..7. A dealer's archive without tag 80 is read as
// data version 0.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz/FuzzArchive.h"
#include "fuzz/FuzzWorld.h"
#include "game/Entity/Core/LocalEntity.h"
#include "game/Objects/Objects.h"
#include "game/Objects/States/DamageDealer.h"
#include "game/Objects/States/Trigger.h"
#include "kz/Entity/KZEntityManager.h"
#include "render/Models/REModelResource.h"

namespace {

struct StateObjectWorld : fuzzworld::RunningWorld {
  StateObjectWorld()
      : RunningWorld([] {
          RegisterLocalEntityClasses();
          RegisterComponentClasses();
          RegisterObjectClasses();
        }) {}
};

// Kind bit 0: resource (0) or object (1); bits 1-2: state, trigger,
// damage or damage-dealer classes.
TEObject* MakeState(uint8_t kind) {
  const bool entity = (kind & 1) != 0;
  switch ((kind >> 1) & 3) {
    case 1:
      return entity ? static_cast<TEObject*>(new TTriggerOE) : new TTriggerOR;
    case 2:
      return entity ? static_cast<TEObject*>(new TDamageOE) : new TDamageOR;
    case 3:
      if (!entity) return new TDamageDealerOR;
      {
        // As a stored object: version 0 until its tag 80 says otherwise.
        auto* dealer = new TDamageDealerOE;
        dealer->dataVersion = 0;
        return dealer;
      }
    default:
      return entity ? static_cast<TEObject*>(new TStateOE) : new TStateOR;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static StateObjectWorld* running = new StateObjectWorld;  // kept to the end of the process
  if (size < 3 || size > (1 << 16)) return 0;
  const bool swapping = (data[0] & 0x80) != 0;
  const uint8_t pair = static_cast<uint8_t>((data[0] & 3) << 1);
  const size_t rest = size - 3;
  size_t split = static_cast<size_t>(data[1]) | (static_cast<size_t>(data[2]) << 8);
  if (split > rest) split = rest;
  TERef resourceRef = fuzzarchive::ReadStable(&MakeState, pair, data + 3, split, swapping);
  TERef entityRef = fuzzarchive::ReadStable(&MakeState, pair | 1, data + 3 + split, rest - split, swapping);
  auto* resource = resourceRef.As<TStateOR>();
  auto* object = entityRef.As<TStateOE>();
  if (!resource || !object) abort();
  for (int32_t i = 0; i < TStateOR::kStateCount; ++i)
    if (!resource->GetStateRecord(i) || !object->GetStateRecord(i)) abort();

  resource->ResolveLinks();
  TREModelResource model;
  resource->model = &model;
  if (object->BindResource(resource) < 0) abort();
  TKZTransform at;
  at.position = {20.0f, 0.0f, 20.0f};
  object->SetWorldTransform(at, true);
  TKZEntityManagerRoot& root = running->world.GetEntityManager().GetRoot();
  if (root.AddEntity(object) != 0) abort();
  object->MarkInitialised();
  // The object may leave the world by its own handling (destroyed on death).
  TERef keep(object);
  TAreaDamageRecord area;
  area.values.SetPhysical(40.0f);
  TProjectileHitRecord hit;
  hit.values.SetPhysical(25.0f);
  TDamageRecord report;
  int64_t time = 0;
  for (size_t i = 0; i < 12 && i < size; ++i) {
    const uint8_t byte = data[size - 1 - i];
    TENotifyMessage message;
    switch ((byte & 3) | ((byte & 0x40) ? 4 : 0)) {
      case 4:
        message.code = TLifeTrackerE::kMessageAreaDamage;
        message.words[0] = reinterpret_cast<intptr_t>(&area);
        break;
      case 5:
        message.code = TLifeTrackerE::kMessageProjectileHit;
        message.words[0] = reinterpret_cast<intptr_t>(&hit);
        break;
      case 6:
        message.code = TLifeTrackerE::kMessageDamaged;
        report.killed = byte & 8;
        message.words[0] = reinterpret_cast<intptr_t>(&report);
        break;
      case 7:
        message.code = TLifeTrackerE::kMessageDestroy;
        break;
      case 0:
        message.code = TStateOE::kMessageSetState;
        message.words[2] = static_cast<int8_t>(byte) >> 2;  // -32 .. 31
        message.words[3] = byte & 4;
        break;
      case 1:
        message.code = TStateOE::kMessageGetState;
        break;
      case 2:
        message.code = TKZEntity::kRaiseEventCode;
        break;
      case 3:
        message.code = TStateOE::kMessageStateChanged;
        break;
    }
    object->Notify(&message);
    if (message.code == TStateOE::kMessageGetState && (message.words[2] < -1 || message.words[2] > 7)) abort();
    time += 100000;
    if (object->IsActive()) object->Update(time, 100000);
  }
  if (object->GetStateIndex() < -1 || object->GetStateIndex() > 7) abort();
  if (object->IsActive()) root.RemoveEntity(object);
  object->UnbindResource();
  resource->model = nullptr;
  resource->ReleaseLinks();
  return 0;
}
