// Archived 3D model controls over hostile bytes, read plainly and
// byte-swapped, written back stably; bound under a widget manager whose
// source holds a model and an animation the links may name, the control then
// runs frames and builds its draws on viewports with and without height.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz/FuzzArchive.h"
#include "render/Models/REAnimation.h"
#include "render/Models/REModelResource.h"
#include "render/Resources/REResourceManager.h"
#include "ui/WidgetManager.h"
#include "ui/Widgets/ModelControl.h"

namespace fuzz_model_control {

TEObject* Make(uint8_t) { return new Tint3DModelControl; }

TREResourceManager* g_names = nullptr;

}  // namespace fuzz_model_control


extern "C" int LLVMFuzzerInitialize(int*, char***) {
  RegisterWidgetClasses();
  TREResourceManager*& g_names = fuzz_model_control::g_names;
  g_names = new TREResourceManager;
  g_names->AddRef();
  auto* model = new TREModelResource;
  TEMatrix4x4 local;
  MatrixIdentity(&local);
  model->frameSet.AssignMatrixIndex(model->frameSet.AddFrame(local, "ROOT", -1));
  g_names->RegisterResource(model, "[UI]BODY", -1);
  auto* animation = new TREAnimationResource;
  g_names->RegisterResource(animation, "[UI]IDLE", -1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
  if (size > (1u << 20)) return 0;
  for (bool swapping : {false, true}) {
    TERef read = fuzzarchive::ReadStable(&fuzz_model_control::Make, 0, input, size, swapping);
    auto* control = read.As<Tint3DModelControl>();
    TERef manager;
    manager.Adopt(new TintManager);
    auto* widgets = manager.As<TintManager>();
    widgets->Activate();
    widgets->SetScreenSize(1024, 768);
    TEObjectList roots;
    roots.Add(control);
    widgets->Bind(&roots, fuzz_model_control::g_names);
    control->SetVisible(true);
    for (int64_t t = 1; t <= 3; ++t) widgets->Update(t * 33000, 33000);
    for (int32_t lines : {0, 720, 1080}) {
      TintModelDraw draw;
      if (control->BuildDraw(1.5f, widgets->GetCanvasWidth(), widgets->GetCanvasHeight(), lines, &draw)) {
        if (lines == 0 || !draw.model) abort();
        for (const auto& direction : draw.directions)
          for (float v : direction)
            if (!(std::fabs(v) <= 1.0f)) abort();
      }
    }
    widgets->Render(nullptr, false);
    widgets->DetachAll();
  }
  return 0;
}
