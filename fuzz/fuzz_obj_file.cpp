// OBJ collision text over hostile bytes: the line reader, box recognition
// and cooking stay within the vertices the file defines, and every group's
// shape can be added to an actor.
#include <cstddef>
#include <cstdint>
#include <string>

#include "physics/ObjCollision.h"
#include "physics/PhysicsMemory.h"
#include "physics/PhysicsWorld.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 65536) return 0;
  if (PXCSystem::InitializePXC(plat::physics::Backend::kRecording) != 0) return 0;
  {
    const std::string text(reinterpret_cast<const char*>(data), size);  // exactly the text
    ObjFile file;
    file.name = "fuzz.obj";
    ParseObjText(text.data(), text.size(), &file);
    for (const auto& group : file.groups)
      for (const auto& triangle : group->triangles)
        for (int32_t index : triangle)
          if (index < 0 || static_cast<size_t>(index) >= file.vertices.size()) __builtin_trap();
    RecognizeObjBoxes(&file);
    CookObjGroups(&file);
    TPXCWorld* world = PXCSystem::CreateWorld();
    PhysicsWorldDesc desc;
    if (world && world->Init(desc) == 0) {
      TPXCActor* actor = world->CreateActor();
      for (auto& group : file.groups) AddObjGroupShape(file, group.get(), actor);
      world->Step(16667);
    }
    if (world) PXCSystem::ReleaseWorld(world);
  }
  PXCSystem::ShutdownPXC();
  return 0;
}
