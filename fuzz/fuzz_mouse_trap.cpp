// Mouse trap settings read over hostile bytes (bit 7 of the first byte
// picks the byte-swapping reader): what was read writes and reads back to
// the same bytes, then its links resolve against a resource manager and
// are released again, leaving none attached; last every bait, pointed at a
// bones model and control animation of the manager's, is previewed with
// the constraints and preview settings it read.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "base/Math/EMatrix.h"
#include "base/Resource/EResourceManager.h"
#include "fuzz/FuzzArchive.h"
#include "game/Objects/MouseTrap.h"
#include "render/Device/REDebugRenderer.h"
#include "render/Models/REModelResource.h"

namespace {

TEObject* MakeTrap(uint8_t) { return new TCMouseTrapR; }

class CountingLines : public TREDebugRenderer {
 public:
  HRESULT DrawLine(const TEVector3&, const TEVector3&, uint32_t, uint8_t) override {
    ++count;
    return 0;
  }
  int32_t count = 0;
};

void PreviewEveryBait(TCMouseTrapR* trap) {
  TEResourceManager resources;
  TREModelResource model;
  TEMatrix4x4 identity;
  MatrixIdentity(&identity);
  model.frameSet.AddFrame(identity, "Hook", -1);
  TERef animationHeld;
  animationHeld.Adopt(new TREAnimationResource);
  auto* animation = animationHeld.As<TREAnimationResource>();
  auto* track = new TREAnimation;
  track->SetName("Hook");
  track->duration = 1000;
  track->translation.AddKey(0, {1.0f, 0.0f, 1.0f});
  animation->animations.Add(track);
  track->Release();
  if (resources.RegisterResource(&model, "[F]BONES", 1) < 0 ||
      resources.RegisterResource(animation, "[F]SPRING", 2) < 0)
    abort();
  trap->bonesModel.SetTargetByName("[F]BONES");
  for (TCMouseTrapCheeseR& cheese : trap->cheeses) {
    cheese.attachBoneName = "hook";
    cheese.victimControlAnimation.SetTargetByName("[F]SPRING");
  }
  trap->ResolveLinks(trap, &resources, nullptr);
  const int32_t chosen = trap->preview.cheeseNumber;
  for (int32_t number = -1; number <= TCMouseTrapR::kCheeseCount; ++number) {
    trap->preview.cheeseNumber = number;
    CountingLines lines;
    TCMouseTrapPreviewContext context;
    context.renderer = &lines;
    context.editorTime = static_cast<int64_t>(chosen) * 977;
    const int32_t drawn = trap->DrawPreview(context);
    if (drawn != lines.count || drawn > 100) abort();
    if ((number < 0 || number >= TCMouseTrapR::kCheeseCount) && drawn != 0) abort();
  }
  trap->ReleaseLinks();
  resources.UnregisterResource(animation);
  resources.UnregisterResource(&model);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (1 << 16)) return 0;
  TERef read = fuzzarchive::ReadStable(&MakeTrap, 0, data + 1, size - 1, (data[0] & 0x80) != 0);
  auto* trap = static_cast<TCMouseTrapR*>(read.Get());
  TEResourceManager resources;
  trap->ResolveLinks(trap, &resources, nullptr);
  trap->ReleaseLinks();
  if (trap->bonesModel.IsAttached()) abort();
  for (const TCMouseTrapCheeseR& cheese : trap->cheeses)
    if (cheese.victimControlAnimation.IsAttached() || cheese.victimTrappedAnimation.IsAttached()) abort();
  PreviewEveryBait(trap);
  return 0;
}
