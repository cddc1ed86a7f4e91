// Model resources over hostile bytes (bit 0 of the first byte: the
// byte-swapping reader), registered beside a skinned mesh "Body" with a hit
// box, a rigid mesh "Sword" hanging from "Hand" and a material "Paint" on the
// program's Direct3D 9 device over the graphics stand-in, resolved and put in
// use as a pack does: whatever frames and matrix maps were stored, a pose is built, drawn with the current and
// with a root-only pose, picked, its attach points placed, and it is written
// and read back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "base/Storage/EStream.h"
#include "fuzz/FuzzDevice.h"
#include "render/Materials/REMaterial.h"
#include "render/Models/REAttachPoint.h"
#include "render/Models/REModelDraw.h"
#include "render/Models/REModelResource.h"
#include "render/Module/RenderModule.h"
#include "render/Resources/REMeshResource.h"
#include "render/Resources/REResourceManager.h"
#include "testsupport/ArchiveIO.h"

namespace {

void AddFrame(TREMeshFrameSet& set, const char* name, int32_t parent, int32_t slot) {
  TREMeshFrame frame = {};
  std::strncpy(frame.name, name, sizeof frame.name - 1);
  frame.local[0] = frame.local[5] = frame.local[10] = frame.local[15] = 1.0f;
  frame.local[13] = 1.0f;
  frame.matrixIndex = slot;
  frame.hitBoxIndex = slot == 1 ? 0 : -1;
  frame.parent = parent;
  frame.nextSibling = frame.firstChild = -1;
  const int32_t index = static_cast<int32_t>(set.frames.size());
  set.frames.push_back(frame);
  if (parent < 0)
    set.frameIndexA = index;
  else
    set.frames[static_cast<size_t>(parent)].firstChild = index;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  InitRenderEngineModule();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
  if (size < 1 || size > (1u << 20)) return 0;
  TREDevice& device = *fuzzdevice::Device();
  TREResourceManager manager;
  TERef body, sword, paint, held;
  body.Adopt(new TREMeshResource);
  auto* skinned = body.As<TREMeshResource>();
  AddFrame(skinned->frameSet, "Hips", -1, 0);
  AddFrame(skinned->frameSet, "Spine", 0, 1);
  for (int i = 0; i < 2; ++i) skinned->frameSet.boneOffsets.Add(IdentityMatrix());
  const TREOrientedBox box = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {0.5f, 0.5f, 0.5f}, {0, 0, 0}};
  skinned->frameSet.hitBoxes.SetItems(&box, 1);
  sword.Adopt(new TREMeshResource);
  auto* rigid = sword.As<TREMeshResource>();
  AddFrame(rigid->frameSet, "Hand", -1, -1);
  rigid->frameSet.frameIndexB = 0;
  paint.Adopt(new TREMaterialResource);
  manager.RegisterResource(skinned, "Body", -1);
  manager.RegisterResource(rigid, "Sword", -1);
  manager.RegisterResource(paint.As<TREMaterialResource>(), "Paint", -1);
  manager.AttachDevice(&device);

  held.Adopt(new TREModelResource);
  auto* model = held.As<TREModelResource>();
  testsupport::ReadArchive(*model, input + 1, size - 1, (input[0] & 1) != 0);
  for (int32_t i = 0; i < model->components.GetCount(); ++i)
    if (model->components.GetComponent(i)->GetOwner() != model) abort();
  if (manager.RegisterResource(model, "Model", -1) >= 0) manager.ResolveResourceLinks(model);
  model->AddUse();

  const TEMatrix4x4 root = IdentityMatrix();
  TEMatrixList4x4 list;
  TREModelPose pose;
  pose.scale = (input[0] & 2) ? 1.0f : 2.0f;
  BuildPose(&root, model, &list, &pose);
  if (pose.matrixCount != model->frameSet.GetMatrixCount()) abort();
  RenderModelPoseDefault(nullptr, model, &pose);
  const TREModelPose placed = PlacedModelPose(root, pose.scale);
  TREModelRenderParams params;
  params.options = 7;
  RenderModelPose(&placed, model, nullptr, &params);
  float distance = 0.0f;
  const bool hit = model->IntersectRayModelPose(placed, {0, 1, -10}, {0, 0, 1}, &distance);
  if (hit != (distance < __builtin_huge_valf())) abort();
  model->DrawComponentBoxes(placed);
  model->RebuildBounds();

  TAttachPointList points;
  BuildAttachPointsFromModel(&points, model);
  UpdateAttachPointsFromModel(model, nullptr, &points, &root, 1.5f);
  ValidateAttachPoints(model, &points);

  const std::vector<uint8_t> archive = testsupport::WriteArchive(*model);
  TREModelResource again;
  testsupport::ReadArchive(again, archive);
  if (again.components.GetCount() != model->components.GetCount()) abort();

  model->ReleaseUse();
  if (model->GetFlags() & TEResource::kFlagLinksResolved) manager.ReleaseResourceLinks(model);
  manager.UnregisterResource(model);
  manager.DetachDevice();
  return 0;
}
