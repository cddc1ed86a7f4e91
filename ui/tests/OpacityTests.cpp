// A control's opacity reaches every control below it, also those under
// components that are no controls, each told once.
#include <gtest/gtest.h>

#include "ui/Widgets/Button.h"
#include "ui/Widgets/Component.h"
#include "ui/Widgets/Label.h"
#include "ui/Widgets/Panel.h"

namespace opacity_tests {

// A control that counts the alphas it is told.
class CountingLabel : public TintLabel {
 public:
  void SetAlpha(float alpha) override {
    ++calls;
    TintLabel::SetAlpha(alpha);
  }
  int32_t calls = 0;
};

template <class T>
T* AddTo(TintComponent* parent, TERef& hold) {
  hold.Adopt(new T);
  parent->AddChild(static_cast<T*>(hold.Get()));
  return static_cast<T*>(hold.Get());
}

TEST(ControlOpacity, ReachesEveryDescendantControlOnce) {
  TERef panelRef, labelRef, plainRef, buttonRef, innerRef;
  panelRef.Adopt(new TintPanel);
  auto* panel = static_cast<TintPanel*>(panelRef.Get());
  auto* label = AddTo<CountingLabel>(panel, labelRef);
  auto* plain = AddTo<TintComponent>(panel, plainRef);
  auto* button = AddTo<TintButton>(plain, buttonRef);
  auto* inner = AddTo<CountingLabel>(button, innerRef);

  // The alpha alone stops at the plain component.
  panel->SetAlpha(0.5f);
  EXPECT_FLOAT_EQ(label->GetAlpha(), 0.5f);
  EXPECT_FLOAT_EQ(button->GetAlpha(), 1.0f);

  label->calls = inner->calls = 0;
  panel->SetOpacity(0.25f);
  for (TintControl* control : {static_cast<TintControl*>(panel), static_cast<TintControl*>(label),
                               static_cast<TintControl*>(button), static_cast<TintControl*>(inner)})
    EXPECT_FLOAT_EQ(control->GetAlpha(), 0.25f) << control->GetClassName();
  EXPECT_EQ(label->calls, 1);
  EXPECT_EQ(inner->calls, 1);
}

}  // namespace opacity_tests
