// The client physics scene's message 21 (a gibbed body's burst) over hostile
// bytes: byte 0 picks what the record's resource word points at (nothing, a
// model, an object that is no model), byte 1 the model's component count,
// the rest is the message; a length other than the record's is dropped and
// nothing may read outside the message.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "physics/ClientPhysicsScene.h"
#include "physics/PhysicsWorld.h"
#include "render/Models/REModelResource.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || size > 4096) return 0;
  TERef model;
  model.Adopt(new TREModelResource);
  for (int32_t i = 0; i < data[1]; ++i) {
    TERef component;
    component.Adopt(new TREModelComponent);
    model.As<TREModelResource>()->components.Add(component.Get());
  }
  TERef other;
  other.Adopt(new TEObject);
  std::vector<uint8_t> message(data + 2, data + size);
  if (message.size() >= sizeof(TEObject*)) {
    TEObject* pointed = nullptr;
    if (data[0] % 3 == 1) pointed = model.Get();
    if (data[0] % 3 == 2) pointed = other.Get();
    std::memcpy(message.data(), &pointed, sizeof pointed);
  }
  if (PXCSystem::InitializePXC(plat::physics::Backend::kRecording) != 0) return 0;
  {
    TClientPhysicsScene scene;
    scene.HandleMessage(22, nullptr, 0);
    scene.HandleMessage(21, message.empty() ? nullptr : message.data(), static_cast<int32_t>(message.size()));
    scene.Update(1000);
    scene.HandleMessage(21, message.empty() ? nullptr : message.data(), static_cast<int32_t>(message.size()));
  }
  PXCSystem::ShutdownPXC();
  return 0;
}
