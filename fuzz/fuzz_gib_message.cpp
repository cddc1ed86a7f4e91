// The scene debris world's message 21 (debris from a model) over hostile
// bytes: byte 0 picks what the record's resource word points at (nothing, a
// model, an object that is no model), byte 1 the model's component count
// (components with geometry), the rest is the message; a length other than the record's is dropped and
// nothing may read outside the message.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "game/Physics/SceneDebrisWorld.h"
#include "physics/PhysicsWorld.h"
#include "render/Models/REModelResource.h"
#include "testsupport/DebrisModels.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || size > 4096) return 0;
  TERef model = testsupport::DebrisModel(data[1]);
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
    SceneDebrisWorld scene;
    scene.HandleMessage(2, nullptr, 0);
    scene.HandleMessage(1, message.empty() ? nullptr : message.data(), static_cast<int32_t>(message.size()));
    scene.Update(1000);
    scene.HandleMessage(1, message.empty() ? nullptr : message.data(), static_cast<int32_t>(message.size()));
  }
  PXCSystem::ShutdownPXC();
  return 0;
}
