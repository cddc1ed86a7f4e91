// State objects and triggers over hostile bytes: the first byte picks the
// byte-swapping reader (bit 7) and the class pair (bit 0: a trigger), the
// next two give the length of the resource's archive (little-endian, cut to
// what follows) and the object's archive is the rest. Both must write and
// read back alike; then the object binds, joins a running world, first
// starts, takes state messages whose indices come from the data (in range
// and not), the trigger event and updates, and leaves again with its state
// inside -1..7.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz/FuzzArchive.h"
#include "fuzz/FuzzWorld.h"
#include "game/Entity/LocalEntity.h"
#include "game/Objects/Objects.h"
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

// Kind bit 0: resource (0) or object (1); bit 1: trigger classes.
TEObject* MakeState(uint8_t kind) {
  const bool trigger = (kind & 2) != 0;
  if (kind & 1) return trigger ? static_cast<TEObject*>(new TTriggerOE) : new TStateOE;
  return trigger ? static_cast<TEObject*>(new TTriggerOR) : new TStateOR;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static StateObjectWorld* running = new StateObjectWorld;  // kept to the end of the process
  if (size < 3 || size > (1 << 16)) return 0;
  const bool swapping = (data[0] & 0x80) != 0;
  const uint8_t trigger = (data[0] & 1) ? 2 : 0;
  const size_t rest = size - 3;
  size_t split = static_cast<size_t>(data[1]) | (static_cast<size_t>(data[2]) << 8);
  if (split > rest) split = rest;
  TERef resourceRef = fuzzarchive::ReadStable(&MakeState, trigger, data + 3, split, swapping);
  TERef entityRef = fuzzarchive::ReadStable(&MakeState, trigger | 1, data + 3 + split, rest - split, swapping);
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
  int64_t time = 0;
  for (size_t i = 0; i < 12 && i < size; ++i) {
    const uint8_t byte = data[size - 1 - i];
    TENotifyMessage message;
    switch (byte & 3) {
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
      default:
        message.code = TStateOE::kMessageStateChanged;
        break;
    }
    object->Notify(&message);
    if (message.code == TStateOE::kMessageGetState && (message.words[2] < -1 || message.words[2] > 7)) abort();
    time += 100000;
    object->Update(time, 100000);
  }
  if (object->GetStateIndex() < -1 || object->GetStateIndex() > 7) abort();
  if (object->IsActive()) root.RemoveEntity(object);
  object->UnbindResource();
  resource->model = nullptr;
  resource->ReleaseLinks();
  return 0;
}
