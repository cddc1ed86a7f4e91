/*
 * Ties the HUD components found at binding to the state of the player image. Update is the clock:
 * while the root is visible it refreshes the counter, runs the gear percentage and ages the pop-up
 * slots, and a change of average strength makes it push the gear panel itself. The life force and
 * maximum size pop-ups start from calls of their own. All three meet in PushPanel, which sets the
 * order, height and lifetime of the shared stack.
 */
#include "game/Menus/Play/MinionWindow.h"

#include <cstdio>

#include "base/Text/ELocalizedString.h"
#include "game/Menus/Play/HudPanels.h"
#include "game/Menus/Core/TextHelpers.h"
#include "game/Player/PlayerImage.h"
#include "ui/Widgets/Component.h"
#include "ui/Widgets/Label.h"

namespace {

// In the order of the colour index, which also numbers icons_, lifeForceMarks_ and the image's
// life force. The words are parts of component names: index 1 finds "RedIcon", "MountedRedIcon",
// "NonMountedRedIcon" and "RedLF".
const char* const kColours[4] = {"Brown", "Red", "Green", "Blue"};

// The colour index 0-3 of a colour bit, -1 for anything else.
int32_t ColourIndex(int32_t type) { return TPlayerI::KindIndex(type); }

// A format with a single conversion ignores b. Text past 47 characters is cut.
void SetNumber(TintLabel* label, const char* format, int32_t a, int32_t b = 0) {
  if (!label) return;
  char text[48];
  std::snprintf(text, sizeof text, format, a, b);
  SetLabelText(label, text);
}

}  // namespace

void TMinionWindow::ClearComponents() {
  allIcon_ = moralePanel_ = counterPanel_ = lifeForcePanel_ = maxMinionsPanel_ = gearPanel_ = nullptr;
  for (auto& colour : icons_)
    for (TintComponent*& icon : colour) icon = nullptr;
  for (TintComponent*& mark : lifeForceMarks_) mark = nullptr;
  moraleLabel_ = counterLabel_ = lifeForceLabel_ = maxMinionsLabel_ = gearLabel_ = nullptr;
  for (Slot& slot : stack_) slot = Slot();
}

int32_t TMinionWindow::BindComponents(TintManager* interfaceManager) {
  TWindow::BindComponents(interfaceManager);
  ClearComponents();
  TintComponent* root = LoadPanel("MinionPnl", interfaceManager);
  SetRootComponent(root);
  if (!root) return -1;
  allIcon_ = root->FindChild("AllIcon");
  for (int32_t c = 0; c < 4; ++c) {
    const std::string colour = kColours[c];
    icons_[c][0] = root->FindChild((colour + "Icon").c_str());
    icons_[c][1] = root->FindChild(("Mounted" + colour + "Icon").c_str());
    icons_[c][2] = root->FindChild(("NonMounted" + colour + "Icon").c_str());
  }
  moralePanel_ = FindComponent("MoralePnl");
  moraleLabel_ = FindComponentAs<TintLabel>("MoraleLbl");
  counterPanel_ = root->FindChild("CounterPnl");
  counterLabel_ = hud_panels::ChildOfKind<TintLabel>(counterPanel_, "CounterLbl");
  // The life force panel's top as loaded becomes the top of the whole stack; without that panel
  // stackTop_ keeps its earlier value.
  lifeForcePanel_ = LoadPanel("LifeForcePnl", interfaceManager);
  if (lifeForcePanel_) {
    stackTop_ = lifeForcePanel_->GetTop();
    lifeForceLabel_ = hud_panels::ChildOfKind<TintLabel>(lifeForcePanel_, "LifeForceLbl");
    for (int32_t c = 0; c < 4; ++c)
      lifeForceMarks_[c] = lifeForcePanel_->FindChild((std::string(kColours[c]) + "LF").c_str());
  }
  maxMinionsPanel_ = LoadPanel("MaxMinionsPnl", interfaceManager);
  maxMinionsLabel_ = hud_panels::ChildOfKind<TintLabel>(maxMinionsPanel_, "MaxMinionsLbl");
  gearPanel_ = LoadPanel("GearPnl", interfaceManager);
  gearLabel_ = hud_panels::ChildOfKind<TintLabel>(gearPanel_, "GearLbl");
  // Hands the current flag to the pop-up panels just loaded, which were not there when it was last
  // set.
  SetSecondPass(GetSecondPass());
  return 0;
}

void TMinionWindow::UnbindComponents() {
  TWindow::UnbindComponents();
  ClearComponents();
}

void TMinionWindow::SetSecondPass(bool flag) {
  TWindow::SetSecondPass(flag);
  for (TintComponent* panel : {lifeForcePanel_, maxMinionsPanel_, gearPanel_})
    if (panel) panel->SetIgnoresFade(flag);
}

void TMinionWindow::Activate() {
  TWindow::Activate();
  SetShown(moralePanel_, false);
  SetLabelText(moraleLabel_, "0");
  RefreshCounter();
}

// Forgets the slots and any count left from before hiding. With gearLast_ level with the target,
// only a later change of strength pops the gear panel up.
void TMinionWindow::Show() {
  TWindow::Show();
  gearRemaining_ = 0;
  for (Slot& slot : stack_) slot = Slot();
  gearLast_ = gearTarget_;
}

void TMinionWindow::Hide() {
  TWindow::Hide();
  for (TintComponent* panel : {lifeForcePanel_, maxMinionsPanel_, gearPanel_})
    if (panel) panel->SetVisible(false);
}

void TMinionWindow::SelectMinions(int32_t type, int32_t variant) {
  const int32_t colour = ColourIndex(type);
  // Past this test a type other than kAll has an index of 0-3, so icons_ can be indexed below.
  // Without an image no colour counts as locked.
  if (type != kAll && (colour < 0 || (image_ && !image_->kindAvailable[colour]))) return;
  type_ = type;
  variant_ = variant;
  SetShown(allIcon_, false);
  for (auto& icons : icons_)
    for (TintComponent* icon : icons) SetShown(icon, false);
  if (type == kAll)
    SetShown(allIcon_, true);
  else if (variant >= 0 && variant < 3)
    SetShown(icons_[colour][variant], true);
}

void TMinionWindow::RefreshCounter() {
  if (!counterLabel_ || !image_) return;
  // With 12 alive and 3 busy the label reads "9 / 12".
  const int32_t alive = image_->GetMinionCountByIndex(type_, variant_);
  const int32_t away = image_->GetBusyMinionCountByIndex(type_, variant_);
  SetNumber(counterLabel_, "%d / %d", alive - away, alive);
}

void TMinionWindow::ShowLifeForce(int32_t type) {
  if (!image_) return;
  lifeForceType_ = type;
  const int32_t colour = ColourIndex(type);
  for (TintComponent* mark : lifeForceMarks_) SetShown(mark, false);
  // The sum of all colours has index -1 and shares mark 0 with brown.
  SetShown(lifeForceMarks_[colour > 0 ? colour : 0], true);
  const int32_t* stored = image_->hud.lifeForce;
  lifeForceValue_ = colour >= 0 ? stored[colour] : stored[0] + stored[1] + stored[2] + stored[3];
  TintComponent* root = GetRootComponent();
  // The value is already stored here, so GetLifeForceValue is current even when a hidden HUD keeps
  // the pop-up back.
  if (!lifeForcePanel_ || !root || !root->IsVisible()) return;
  PushPanel(lifeForcePanel_);
  SetNumber(lifeForceLabel_, "%d", lifeForceValue_);
}

void TMinionWindow::ShowMaxMinions(int32_t count) {
  if (maxMinionsLabel_) {
    TELocalizedString text;
    MakeLocalisedText("SYSTEM_RPK@MINION_HUD@MAX_MINIONS", &text);
    text.Format(count);
    SetLabelTextIfChanged(maxMinionsLabel_, text);
  }
  if (maxMinionsPanel_) PushPanel(maxMinionsPanel_);
}

// Pushing C on A (newest) and B gives C, A, B from the top. A panel already newest only restarts
// its time and popup; one in slot 1 is overwritten by the old newest and slot 2 stays put, so no
// gap opens.
void TMinionWindow::PushPanel(TintComponent* panel) {
  if (!panel) return;
  TintComponent* root = GetRootComponent();
  const int32_t order = root ? root->GetPriority() : 0;
  if (stack_[0].panel && stack_[0].panel != panel) {
    if (stack_[1].panel && stack_[1].panel != panel) {
      // Moved from the bottom up: slot 1 must be copied to slot 2 before slot 0 overwrites it.
      stack_[2] = stack_[1];
      stack_[2].panel->SetPriority(order - 3);
      hud_panels::GlideTo(stack_[2].panel, stackTop_ + 2 * kSlotPitch, kGlideTime);
    }
    stack_[1] = stack_[0];
    stack_[1].panel->SetPriority(order - 2);
    hud_panels::GlideTo(stack_[1].panel, stackTop_ + kSlotPitch, kGlideTime);
  }
  // The fade delay of 2.5 s and the fade of 1 s add up to kPanelLife, so the slot empties about
  // when the panel has faded.
  stack_[0] = Slot{panel, kPanelLife};
  hud_panels::PlaceAt(panel, stackTop_);
  hud_panels::StartPopup(panel, root, -1, kPanelFade, kPanelFadeDelay);
}

void TMinionWindow::Update(int64_t /*now*/, int64_t elapsed) {
  if (!image_) return;
  TintComponent* root = GetRootComponent();
  if (root && root->IsVisible()) {
    RefreshCounter();
    if (gearRemaining_ > 0) {
      gearRemaining_ -= elapsed;
      if (gearRemaining_ > 0) {
        // The factor takes kCountTime to be one second. From 40 to 60 with 250000 left, done is
        // 0.75 and 55 is shown; a falling value works the same way.
        const double done = 1.0 - static_cast<double>(gearRemaining_) * 0.000001;
        gearShown_ = gearStart_ + static_cast<int32_t>(done * (gearTarget_ - gearStart_));
      } else {
        gearStart_ = gearTarget_;
        gearShown_ = gearTarget_;
      }
    } else {
      gearShown_ = gearTarget_;
    }
    SetNumber(gearLabel_, "%d%%", gearShown_);
    // The second slot counts only while the newest one does.
    const bool newestCounting = stack_[0].remaining > 0;
    for (int32_t i = 0; i < 2; ++i) {
      if (stack_[i].remaining <= 0 || (i == 1 && !newestCounting)) continue;
      stack_[i].remaining -= elapsed;
      if (stack_[i].remaining <= 0) stack_[i] = Slot();
    }
  }
  // Read after the count above, so a new target starts counting on the next update.
  gearTarget_ = image_->hud.averageStrength;
  if (gearTarget_ != gearLast_) {
    if (root && root->IsVisible()) {
      // A change in the middle of a visible count goes on from the number on screen; otherwise the
      // count starts from the last known strength.
      gearStart_ = gearPanel_ && gearPanel_->IsVisible() && gearRemaining_ > 0 ? gearShown_ : gearLast_;
      gearRemaining_ = kCountTime;
      if (gearPanel_) {
        PushPanel(gearPanel_);
        gearPanel_->InvalidateLayout();
      }
    }
    // Also followed while the root is hidden, so such a change is not popped up later.
    gearLast_ = gearTarget_;
  }
}
