// A block of cooked convex meshes from pack data over hostile bytes: the
// 16-bit count and the meshes after it are read within the block only, and
// whatever was read is released again.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "physics/PhysicsMemory.h"
#include "physics/PhysicsWorld.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 65536) return 0;
  if (PXCSystem::InitializePXC(plat::physics::Backend::kRecording) != 0) return 0;
  std::vector<uint8_t> block(data, data + size);  // exactly the block: nothing past it to read
  std::vector<plat::physics::ConvexMesh*> meshes;
  LoadCookedConvexMeshes(block.data(), block.size(), &meshes);
  for (plat::physics::ConvexMesh* mesh : meshes) ReleaseConvexMeshHold(mesh);
  PXCSystem::PurgeIfNoWorlds();
  PXCSystem::ShutdownPXC();
  return 0;
}
