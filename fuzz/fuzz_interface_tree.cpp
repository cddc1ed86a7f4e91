// Archived interface trees over hostile bytes: a component read plainly and
// byte-swapped must hold only components, each knowing its parent, sorted by
// Priority, and write back stably; attached under a widget manager the tree
// then runs a frame, a pointer press, a key and both drawing passes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz/FuzzArchive.h"
#include "ui/WidgetManager.h"
#include "ui/Widgets/Component.h"

namespace {

TEObject* Make(uint8_t) { return new TintComponent; }

void Check(const TintComponent* component, int32_t depth) {
  if (depth > 1000) abort();
  for (int32_t i = 0; i < component->GetChildCount(); ++i) {
    const TEObject* item = component->GetChildren().GetItem(i);
    if (!item || !item->IsKindOf(TintComponent::kClassId)) abort();
    const TintComponent* child = component->GetChild(i);
    if (child->GetParent() != component) abort();
    if (i > 0 && component->GetChild(i - 1)->GetPriority() > child->GetPriority()) abort();
    Check(child, depth + 1);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  RegisterWidgetClasses();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
  if (size > (1u << 20)) return 0;
  for (bool swapping : {false, true}) {
    TERef tree = fuzzarchive::ReadStable(&Make, 0, input, size, swapping);
    auto* root = tree.As<TintComponent>();
    Check(root, 0);
    TERef manager;
    manager.Adopt(new TintManager);
    auto* widgets = manager.As<TintManager>();
    widgets->Activate();
    widgets->SetScreenSize(1024, 768);
    root->SetParent(nullptr, widgets, widgets);
    widgets->Update(0, 33000);
    widgets->MouseEvent(271, 1, 512, 384);
    widgets->KeyDown(13, 0);
    widgets->PadInput(256, 1);
    widgets->StickDirection(0, 0.9f, 0.2f);
    widgets->PointerMove(100, 100);
    widgets->Render(nullptr, true);
    widgets->Render(nullptr, false);
    root->FindDescendant("Button");
    root->FindById(7);
    root->SetParent(nullptr, nullptr, nullptr);
    root->DetachAll();
  }
  return 0;
}
