// The scene debris world's message 27 (debris from posed parts) over hostile
// bytes: the block is taken only when its length matches the part count it
// states; nothing may read outside it. The parts' model words, which stay in
// the process, are each set to nothing, a model or an object that is no
// model by the part's first byte.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "game/Physics/SceneDebrisWorld.h"
#include "physics/PhysicsWorld.h"
#include "testsupport/DebrisModels.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1 << 16)) return 0;
  std::vector<uint8_t> block(data, data + size);
  TERef model = testsupport::DebrisModel(1);
  TERef other;
  other.Adopt(new TEObject);
  if (block.size() >= sizeof(TDeathDropHeader)) {
    for (size_t at = sizeof(TDeathDropHeader); at + sizeof(TDeathDropEntry) <= block.size();
         at += sizeof(TDeathDropEntry)) {
      const TEObject* pointed = nullptr;
      if (block[at] % 3 == 1) pointed = model.Get();
      if (block[at] % 3 == 2) pointed = other.Get();
      std::memcpy(block.data() + at + offsetof(TDeathDropEntry, model), &pointed, sizeof pointed);
    }
  }
  if (PXCSystem::InitializePXC(plat::physics::Backend::kRecording) != 0) return 0;
  {
    SceneDebrisWorld scene;
    scene.HandleMessage(2, nullptr, 0);
    scene.HandleMessage(7, block.empty() ? nullptr : block.data(), static_cast<int32_t>(block.size()));
  }
  PXCSystem::ShutdownPXC();
  return 0;
}
