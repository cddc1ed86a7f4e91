// Merging a mesh's bones into a model's frame set: one chain of N bones merged
// into an empty set, against adding the same N frames by hand (the merge's
// own lookups left out). The merge finds every name through a hash index, so
// both grow linearly with N.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "render/Models/REModelFrameSet.h"
#include "render/Resources/REMeshResource.h"

namespace {

std::vector<std::string> BoneNames(int32_t n) {
  std::vector<std::string> names;
  for (int32_t i = 0; i < n; ++i) names.push_back("Bone" + std::to_string(i));
  return names;
}

TEMatrix4x4 Step() {
  TEMatrix4x4 m = IdentityMatrix();
  m.m[3][1] = 0.1f;
  return m;
}

void BM_ReferenceAddChain(benchmark::State& state) {
  const int32_t n = static_cast<int32_t>(state.range(0));
  const std::vector<std::string> names = BoneNames(n);
  const TEMatrix4x4 local = Step();
  for (auto _ : state) {
    TREModelFrameSet set;
    set.Suspend();
    for (int32_t i = 0; i < n; ++i)
      set.AssignMatrixIndex(set.AddFrame(local, names[static_cast<size_t>(i)].c_str(), i - 1));
    set.Resume();
    benchmark::DoNotOptimize(set.GetCount());
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_ReferenceAddChain)->Arg(500)->Arg(2000);

void BM_MergeMeshChain(benchmark::State& state) {
  const int32_t n = static_cast<int32_t>(state.range(0));
  const std::vector<std::string> names = BoneNames(n);
  TREMeshFrameSet mesh;
  const TEMatrix4x4 local = Step();
  for (int32_t i = 0; i < n; ++i) {
    TREMeshFrame frame = {};
    std::strncpy(frame.name, names[static_cast<size_t>(i)].c_str(), sizeof frame.name - 1);
    std::memcpy(frame.local, &local, sizeof frame.local);
    frame.matrixIndex = i;
    frame.hitBoxIndex = -1;
    frame.parent = i - 1;
    frame.nextSibling = -1;
    frame.firstChild = i + 1 < n ? i + 1 : -1;
    mesh.frames.push_back(frame);
    mesh.boneOffsets.Add(IdentityMatrix());
  }
  mesh.frameIndexA = 0;
  for (auto _ : state) {
    TREModelFrameSet set;
    set.MergeMeshFrameSet(mesh);
    benchmark::DoNotOptimize(set.GetCount());
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_MergeMeshChain)->Arg(500)->Arg(2000);

}  // namespace
