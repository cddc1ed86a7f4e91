// One drawn instance of a 60-bone model of four skinned components (15 bones
// each): BuildPose into a list that has its room, then RenderModelPose with
// that current pose, against the bare work it stands on (the 60 frame-matrix
// products and four draw-record copies). The counter reports thread-heap
// requests per frame (0 with a current pose).
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "base/Memory/EHeap.h"
#include "render/Device/tests/RecordingDevice.h"
#include "render/Materials/REMaterial.h"
#include "render/Models/REModelDraw.h"
#include "render/Models/REModelResource.h"
#include "render/Module/RenderModule.h"
#include "render/Resources/REMeshResource.h"
#include "render/Resources/REResourceManager.h"

namespace {

constexpr int32_t kModelsBones = 60;
constexpr int32_t kParts = 4;
// Integer division, so kParts must divide kModelsBones: 60 / 4 gives 15, while 7 parts would get 8
// each and leave bones 56 to 59 in no part.
constexpr int32_t kBonesPerPart = kModelsBones / kParts;

std::string ModelsBoneName(int32_t i) { return "Bone" + std::to_string(i); }

TEMatrix4x4 LocalMatrix(int32_t i) {
  TEMatrix4x4 m;
  MatrixRotationY(&m, 0.01f * static_cast<float>(i));
  // The offset sits in row 3 of the matrix, set after the rotation has been written. Bone 0 stays
  // at the origin and each later bone stands 0.1 above its parent.
  m.m[3][1] = i == 0 ? 0.0f : 0.1f;
  return m;
}

// The skeleton is a chain; part p is skinned to bones 15p .. 15p + 14 and
// carries the chain down to them.
TREMeshResource* MakePart(int32_t part) {
  auto* mesh = new TREMeshResource;
  TREMeshFrameSet& set = mesh->frameSet;
  // Every part starts its chain at bone 0, so later parts hold more frames: part 0 has 15, part 3
  // has all 60. A given bone has the same name in each part that holds it.
  const int32_t last = (part + 1) * kBonesPerPart;
  for (int32_t i = 0; i < last; ++i) {
    TREMeshFrame frame = {};
    // The copy stops one byte short, and the zeroed frame supplies the terminator.
    std::strncpy(frame.name, ModelsBoneName(i).c_str(), sizeof frame.name - 1);
    const TEMatrix4x4 local = LocalMatrix(i);
    std::memcpy(frame.local, &local, sizeof frame.local);
    // Indices are local to the part, and -1 marks a bone carried only as an ancestor. In part 2,
    // frame 29 gets -1, frame 30 gets 0 and frame 44 gets 14.
    frame.matrixIndex = i >= part * kBonesPerPart ? i - part * kBonesPerPart : -1;
    frame.flags = 1;  // every bone animatable: one matrix index per frame
    frame.hitBoxIndex = -1;
    frame.parent = i - 1;
    frame.nextSibling = -1;
    frame.firstChild = i + 1 < last ? i + 1 : -1;
    set.frames.push_back(frame);
  }
  set.frameIndexA = 0;
  // One offset for each matrix index handed out above, 0 to 14.
  for (int32_t s = 0; s < kBonesPerPart; ++s) set.boneOffsets.Add(IdentityMatrix());
  return mesh;
}

struct ModelsScene {
  ModelsScene() {
    InitRenderEngineModule();
    manager.AttachDevice(&device);
    paint.Adopt(new TREMaterialResource);
    manager.RegisterResource(paint.As<TREMaterialResource>(), "Paint", -1);
    for (int32_t p = 0; p < kParts; ++p) {
      parts[p].Adopt(MakePart(p));
      manager.RegisterResource(parts[p].As<TREMeshResource>(), ("Part" + std::to_string(p)).c_str(), -1);
    }
    model.Adopt(new TREModelResource);
    auto* resource = model.As<TREModelResource>();
    for (int32_t p = 0; p < kParts; ++p) {
      auto* component = new TREModelComponent;
      component->SetOwner(resource);
      component->meshLink.SetTargetByName(("Part" + std::to_string(p)).c_str());
      component->materialLink.SetTargetByName("Paint");
      resource->components.Add(component);
      component->Release();
    }
    manager.RegisterResource(resource, "Model", -1);
    // The components name their meshes and material, so this follows the registration of all of
    // them; the frame set is rebuilt once the links are resolved.
    manager.ResolveResourceLinks(resource);
    resource->RebuildFrameSet();
    resource->AddUse();
  }
  // Members are destroyed in reverse order, so the device outlives the manager attached to it.
  TRecordingDevice device;
  TREResourceManager manager;
  TERef paint;
  TERef parts[kParts];
  TERef model;
};

ModelsScene& ModelsGetScene() {
  // Built on the first call and kept until exit, since the library may enter a benchmark function
  // several times while it settles the iteration count.
  static ModelsScene scene;
  return scene;
}

void BM_ReferencePoseAndDraws(benchmark::State& state) {
  TEMatrix4x4 locals[kModelsBones];
  for (int32_t i = 0; i < kModelsBones; ++i) locals[i] = LocalMatrix(i);
  TEMatrix4x4 out[kModelsBones];
  TREModelDrawInfo sink[kParts];
  TREModelDrawInfo info;
  const TEMatrix4x4 root = IdentityMatrix();
  for (auto _ : state) {
    out[0] = locals[0];
    // Ascending order matters: out[i - 1] must already hold the parent's finished matrix.
    for (int32_t i = 1; i < kModelsBones; ++i) MatrixMultiply(locals[i], out[i - 1], &out[i]);
    info.world = &root;
    for (int32_t p = 0; p < kParts; ++p) {
      info.boneCount = kBonesPerPart;
      sink[p] = info;
      benchmark::DoNotOptimize(sink[p]);
    }
    benchmark::DoNotOptimize(out);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ReferencePoseAndDraws);

void BM_BuildPoseAndRender(benchmark::State& state) {
  ModelsScene& scene = ModelsGetScene();
  auto* model = scene.model.As<TREModelResource>();
  // A static initialiser, so the slot is allocated once however often the function is entered.
  static const bool slot = AllocThreadHeapSlot();
  (void)slot;
  TEDLHeap heap;
  heap.CreateDefault();
  TEHeap* previous = GetThreadHeap();
  SetThreadHeap(&heap);
  {
    // The inner scope destroys the list and pose while their heap is still alive and installed.
    TEMatrixList4x4 list;
    list.SetCapacity(model->frameSet.GetMatrixCount());
    const TEMatrix4x4 root = IdentityMatrix();
    TREModelPose pose;
    const TREModelRenderParams params;
    // One pass before the baseline count keeps first-use requests out of the per-frame figure.
    BuildPose(&root, model, &list, &pose);
    RenderModelPose(&pose, model, nullptr, &params);
    const int64_t before = heap.GetRequestCount();
    for (auto _ : state) {
      BuildPose(&root, model, &list, &pose);
      RenderModelPose(&pose, model, nullptr, &params);
      benchmark::DoNotOptimize(pose);
    }
    state.counters["heap_requests_per_frame"] =
        static_cast<double>(heap.GetRequestCount() - before) / static_cast<double>(state.iterations());
    state.counters["matrices"] = pose.matrixCount;
  }
  // The thread must not be left pointing at the local heap, which ends with this function.
  SetThreadHeap(previous);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BuildPoseAndRender);

}  // namespace
