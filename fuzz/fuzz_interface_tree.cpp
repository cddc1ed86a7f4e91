// Archived interface trees over hostile bytes: a component read plainly and
// byte-swapped must hold only components, each knowing its parent, sorted by
// Priority, and write back stably; attached under a widget manager the tree
// then runs a frame, a pointer press, a key and both drawing passes. Gauges
// and option selectors read from the bytes then take steps and values, and
// must keep Position within 0 and Max and Selected within -1 and the
// entries after a layout.
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstdlib>

#include "fuzz/FuzzArchive.h"
#include "ui/WidgetManager.h"
#include "ui/Widgets/Component.h"
#include "ui/Widgets/Gauge.h"
#include "ui/Widgets/TabControl.h"

namespace {

TEObject* Make(uint8_t) { return new TintComponent; }

void DriveGaugesAndSelectors(TintComponent* root, TintManager* widgets) {
  TEObjectList gauges, selectors;
  root->CollectByKind(TintGuage::kClassId, &gauges);
  root->CollectByKind(TintTabControl::kClassId, &selectors);
  for (int32_t i = 0; i < gauges.GetCount(); ++i) {
    auto* gauge = static_cast<TintGuage*>(gauges.GetItem(i));
    if (gauge->GetPosition() < 0 || gauge->GetPosition() > std::max(gauge->GetMax(), 0)) abort();
    gauge->SetPosition(gauge->GetMax() / 2);
    gauge->SetPosition(gauge->GetMax() + 1);
    if (gauge->GetMax() >= 0 && gauge->GetPosition() != gauge->GetMax()) abort();
    gauge->SetMax(gauge->GetMax() / 3);
    gauge->highlightTime = 1;
  }
  for (int32_t i = 0; i < selectors.GetCount(); ++i) {
    auto* selector = static_cast<TintTabControl*>(selectors.GetItem(i));
    selector->StepForward();
    selector->StepBack();
    selector->StepBack();
    selector->AddItemUtf8("\xC3\xA4\xF0\x9F\x98\x80");
    selector->Relayout();
    if (selector->GetSelected() < -1 || selector->GetSelected() >= selector->GetItemCount()) abort();
  }
  widgets->Update(33000, 33000);
  widgets->Render(nullptr, true);
}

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
    DriveGaugesAndSelectors(root, widgets);
    root->FindDescendant("Button");
    root->FindById(7);
    root->SetParent(nullptr, nullptr, nullptr);
    root->DetachAll();
  }
  return 0;
}
