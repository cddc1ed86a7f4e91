// Box trees over hostile bytes: the tree read from an archive (refused unless
// its nodes form a tree over its triangle list), then ray queries into a
// fixed mesh whose triangle numbers the tree may or may not match.
#include <cstddef>
#include <cstdint>

#include "render/Geometry/REOrientedBox.h"
#include "render/Module/RenderModule.h"
#include "testsupport/ArchiveIO.h"
#include "testsupport/OBBTreeBuilder.h"

namespace {

const testsupport::TriangleSoup& Soup() {
  static const testsupport::TriangleSoup soup = testsupport::RandomSoup(64, 1, 20);
  return soup;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  InitRenderEngineModule();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
  if (size > (1u << 20)) return 0;
  TREOBBoxTree tree;
  testsupport::ReadArchive(tree, input, size);
  tree.SetMeshData(Soup().MeshData());
  static const TEVector3 rays[][2] = {{{0, 0, -30}, {0, 0, 1}}, {{-30, 1, 2}, {1, 0, 0}}, {{0, 0, 0}, {0.6f, 0.8f, 0}},
                                      {{5, 5, 5}, {0, 0, 0}}};
  for (const auto& ray : rays) {
    float distance = 0;
    int32_t triangle = -1;
    if (tree.IntersectRay(ray[0], ray[1], &distance, &triangle) &&
        (triangle < 0 || triangle >= Soup().TriangleCount()))
      __builtin_trap();
  }
  // What was accepted writes and reads back the same.
  TREOBBoxTree copy;
  testsupport::ReadArchive(copy, testsupport::WriteArchive(tree));
  if (copy.GetNodeCount() != tree.GetNodeCount()) __builtin_trap();
  return 0;
}
