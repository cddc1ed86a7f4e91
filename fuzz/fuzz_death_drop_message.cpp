// The client physics scene's message 27 (a dying character's dropped parts)
// over hostile bytes: the block is taken only when its length matches the
// entry count it states; nothing may read outside it.
#include <cstddef>
#include <cstdint>

#include "physics/ClientPhysicsScene.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1 << 16)) return 0;
  TClientPhysicsScene scene;
  scene.HandleMessage(22, nullptr, 0);
  scene.HandleMessage(27, size ? data : nullptr, static_cast<int32_t>(size));
  return 0;
}
