// Reads arbitrary bytes as the archive of a model frame set (first byte even)
// or of a mesh frame set merged into a small model (odd), with the
// byte-swapping reader when bit 3 is set. A model set that reads must hold
// one tree over its frames with matrix indices below its matrix count, and
// its model-space matrices must be computable for every slot; a merge must
// leave such a set and a matrix map no larger than the mesh explains.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "render/Models/REModelFrameSet.h"
#include "render/Models/REModelLinks.h"
#include "render/Resources/REMeshResource.h"
#include "testsupport/ArchiveIO.h"

namespace {

using testsupport::ReadArchive;
using testsupport::WriteArchive;

void CheckSet(const TREModelFrameSet& set) {
  const int32_t count = set.GetCount();
  if (count > set.GetCapacity() || (count == 0) != (set.GetFirstRoot() == -1)) abort();
  int32_t reached = 0;
  std::vector<int32_t> pending;
  for (int32_t r = set.GetFirstRoot(); r != -1; r = set.GetFrame(r).nextSibling) {
    if (r < 0 || r >= count || ++reached > count) abort();
    pending.push_back(r);
  }
  while (!pending.empty()) {
    const int32_t f = pending.back();
    pending.pop_back();
    if (set.GetFrame(f).matrixIndex >= set.GetMatrixCount()) abort();
    for (int32_t c = set.GetFrame(f).firstChild; c != -1; c = set.GetFrame(c).nextSibling) {
      if (c < 0 || c >= count || set.GetFrame(c).parent != f || ++reached > count) abort();
      pending.push_back(c);
    }
  }
  if (reached != count) abort();
  std::vector<TEMatrix4x4> matrices(static_cast<size_t>(set.GetMatrixCount()) + 1);
  set.ComputeAllFrameMatrices(matrices.data());
  TEMatrix4x4 m;
  for (int32_t i = 0; i < count; ++i) {
    if (set.ComputeFrameModelMatrix(i, &m) != 0) abort();
    if (set.FindFrame(set.GetFrame(i).name) < i) abort();
  }
}

void CheckModel(const uint8_t* data, size_t size, bool swapping) {
  TREModelFrameSet set;
  ReadArchive(set, data, size, swapping);
  CheckSet(set);
  const std::vector<uint8_t> archive = WriteArchive(set);
  TREModelFrameSet again;
  ReadArchive(again, archive);
  if (again.GetCount() != set.GetCount() || again.GetMatrixCount() != set.GetMatrixCount()) abort();
}

void CheckMerge(const uint8_t* data, size_t size, bool swapping) {
  TREMeshFrameSet mesh;
  ReadArchive(mesh, data, size, swapping);
  TREModelFrameSet model;
  TEMatrix4x4 identity;
  MatrixIdentity(&identity);
  model.AddFrame(identity, "Root", -1);
  model.MergeMeshFrameSet(mesh);
  CheckSet(model);
  TREModelMatrixMap* map = new TREModelMatrixMap;
  BuildMatrixMap(map, mesh, model);
  if (map->GetCount() > mesh.GetBoneSlotCount() + static_cast<int32_t>(mesh.frames.size()) + 1) abort();
  // Slots no mesh frame names keep their 0.
  for (int32_t i = 0; i < map->GetCount(); ++i)
    if (map->GetAt(i) != 0 && map->GetAt(i) >= model.GetMatrixCount()) abort();
  map->Release();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 1 << 20) return 0;
  const uint8_t pick = data[0];
  if (pick & 1)
    CheckMerge(data + 1, size - 1, (pick & 8) != 0);
  else
    CheckModel(data + 1, size - 1, (pick & 8) != 0);
  return 0;
}
