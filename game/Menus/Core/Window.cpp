/*
 * Implements the window base, which ties a counted root component to a window manager, and the HUD
 * and client windows built on it. A derived BindComponents sets the root and subscribes through
 * the Subscribe methods; these record each listener so that UnbindComponents can withdraw it. The
 * root's draw listeners point back at the window and must come off before either goes. Hide runs
 * the close callback, while a fade over a root only clears the shown flag. Client windows also
 * suspend their client's input through the shared services.
 */
#include "game/Menus/Core/Window.h"

#include <cstdio>

#include "base/System/EHooks.h"
#include "game/Menus/Core/WindowClient.h"
#include "game/Menus/Core/WindowManager.h"
#include "ui/WidgetManager.h"
#include "ui/Widgets/Button.h"
#include "ui/Widgets/Component.h"
#include "ui/Widgets/Control.h"
#include "ui/Widgets/ScrollBar.h"
#include "ui/Widgets/TabControl.h"

namespace {
TWindowClientServices g_clientServices;

// The root hooks, as listener callbacks (user data: the window).
void RootPreRender(void* window, void* event) { static_cast<TWindow*>(window)->OnRootPreRender(event); }
void RootPostRender(void* window, void* event) { static_cast<TWindow*>(window)->OnRootPostRender(event); }
}  // namespace

void SetWindowClientServices(const TWindowClientServices& services) { g_clientServices = services; }
VT_HOOK("SetWindowClientServices", IsSetRecord(g_clientServices))
const TWindowClientServices& GetWindowClientServices() { return g_clientServices; }

// ---------------------------------------------------------------------------
// TWindow

TWindow::~TWindow() {
  // From here the virtual UnbindComponents resolves to this class, so a subclass with its own
  // cleanup has to call it in its own destructor.
  Detach();
  for (auto& record : records_) record.clear();
  if (root_) {
    // Detach leaves the root held, so the window's reference is given up here, after its hooks are
    // off.
    UnhookRoot(root_);
    root_->Release();
    root_ = nullptr;
  }
}

void TWindow::SetShown(TintComponent* component, bool shown) {
  if (component && component->IsVisible() != shown) component->SetVisible(shown);
}

// The tooltip hook is not put on the root: the toolkit lets any tooltip
// listener take over the component's own hint, and the hook is empty. The
// toolkit has no notify list.
void TWindow::HookRoot(TintComponent* root) {
  root->beforeDrawListeners.Add(this, &RootPreRender);
  root->afterDrawListeners.Add(this, &RootPostRender);
}

void TWindow::UnhookRoot(TintComponent* root) {
  // Each call takes off one pair, and a negative result means none is left. A root that was set
  // twice carries two pairs of each kind, so a single call would leave a listener behind.
  while (root->beforeDrawListeners.Remove(this, &RootPreRender) >= 0) {
  }
  while (root->afterDrawListeners.Remove(this, &RootPostRender) >= 0) {
  }
}

void TWindow::SetRootComponent(TintComponent* component) {
  if (component != root_) {
    // The new root is counted before the old one is released: if the old tree held the last
    // reference to it, the other order could destroy it.
    if (component) component->AddRef();
    TintComponent* old = root_;
    root_ = component;
    if (old) {
      UnhookRoot(old);
      old->Release();
    }
  }
  if (!root_) return;
  // Setting the same root again hooks again; Detach and the destructor take
  // every pair of the window off.
  HookRoot(root_);
  // SetSecondPass only stores its flag while there is no root, so it is applied to the root that
  // arrives later.
  root_->SetIgnoresFade(secondPass_ != 0);
}

TintComponent* TWindow::FindComponent(const char* name, TintComponent* parent) {
  TintComponent* under = parent ? parent : root_;
  // Without a root, a parent or a name the result is null as well, and each of these cases writes
  // the line below.
  TintComponent* found = under && name ? under->FindComponent(name) : nullptr;
  if (!found) {
    char line[320];
    std::snprintf(line, sizeof line, "Missing interface component: %s - %s", name_.CStr(), name ? name : "");
    DebugWrite(kDebugInfo, line);
  }
  return found;
}

TintComponent* TWindow::FindComponentOfKind(const char* name, uint32_t classId, TintComponent* parent) {
  TintComponent* found = FindComponent(name, parent);
  // A null result has already been reported by FindComponent, so it passes through without a
  // second line.
  if (found && !found->IsKindOf(classId)) {
    char line[320];
    std::snprintf(line, sizeof line, "Interface component of the wrong kind: %s - %s (%s)", name_.CStr(),
                  name ? name : "", found->GetClassName());
    DebugWrite(kDebugInfo, line);
    return nullptr;
  }
  return found;
}

void TWindow::Show() {
  flags_ |= kFlagShown;
  if (root_) root_->SetVisible(true);
}

void TWindow::Hide() {
  // A window already hidden or faded out stops here, so the close callback does not run a second
  // time for one showing.
  if (!IsShown()) return;
  if (root_) root_->SetVisible(false);
  // Cleared before the callback runs, so the callback sees a hidden window and may show it again.
  flags_ &= ~kFlagShown;
  if (closeCallback_) closeCallback_(this, closeUserData_);
}

void TWindow::AttachToManager(TWindowManager* manager) {
  manager_ = manager;
  if (manager) manager->AddWindow(this);
}

int32_t TWindow::BindComponents(TintManager* /*interfaceManager*/) {
  flags_ |= kFlagBound;
  return 0;
}

void TWindow::BindAgainIfRootMissing() {
  // A window whose panel was missing never set its own bound flag: the
  // manager's says the binding took place.
  if (!root_ && manager_ && manager_->IsBound() && manager_->GetInterfaceManager())
    BindComponents(manager_->GetInterfaceManager());
}

void TWindow::UnbindComponents() {
  flags_ &= ~kFlagBound;
  for (int32_t r = 0; r < kRecordCount; ++r) {
    std::vector<Subscription> record;
    // The record is empty before the first listener is removed, so a repeated call finds nothing
    // to do.
    record.swap(records_[r]);
    for (const Subscription& pair : record) {
      TintComponent* component = pair.component;
      if (!component) continue;
      // The record's index tells which listener list holds the pair; the kind is checked again
      // before the cast.
      switch (r) {
        case kRecordButton:
          if (auto* button = component->IsKindOf(TintAbstractButton::kClassId)
                                 ? static_cast<TintAbstractButton*>(component)
                                 : nullptr)
            button->clickListeners.Remove(this, pair.callback);
          break;
        case kRecordTabControl:
          if (component->IsKindOf(TintTabControl::kClassId))
            static_cast<TintTabControl*>(component)->changeListeners.Remove(this, pair.callback);
          break;
        case kRecordHScrollBar:
          if (component->IsKindOf(TintScrollControl::kClassId))
            static_cast<TintScrollControl*>(component)->changeListeners.Remove(this, pair.callback);
          break;
        default:
          // Nothing fills the check-box and list-box records.
          break;
      }
    }
  }
}

void TWindow::SetSecondPass(bool flag) {
  // Kept even without a root; SetRootComponent passes it on.
  secondPass_ = flag ? 1 : 0;
  if (root_) root_->SetIgnoresFade(flag);
}

void TWindow::ShowRoot() {
  if (root_) root_->SetVisible(true);
}

void TWindow::Detach() {
  if (root_) UnhookRoot(root_);
  if (IsActive()) Deactivate();
  if (IsBound()) UnbindComponents();
  // A copy is needed because AttachToManager(nullptr) clears the member before RemoveWindow is
  // called.
  TWindowManager* manager = manager_;
  if (!manager) return;
  // Decided by the manager's state this time, which also reaches a window whose own flags are not
  // set. With both set, Deactivate and UnbindComponents run twice, so overrides must bear a second
  // call.
  if (manager->IsActive()) Deactivate();
  if (manager->IsBound()) UnbindComponents();
  AttachToManager(nullptr);
  manager->RemoveWindow(this);
}

void TWindow::FadeIn(float seconds) {
  fadeSeconds = seconds;
  // Counted on each request, even when the window is already shown and nothing else happens.
  ++fadeIns;
  if (IsShown()) return;
  if (!root_) return Show();
  flags_ |= kFlagShown;
  if (root_->IsKindOf(TintControl::kClassId)) {
    auto* control = static_cast<TintControl*>(root_);
    const float opacity = control->GetAlpha();
    // The time covers only the opacity still to gain, in microseconds: from 0.25 with 2 seconds it
    // is 0.75 * 2 * 1000000 = 1500000. A half-faded window thus returns at the same speed.
    control->FadeIn(opacity, static_cast<int64_t>((1.0f - opacity) * seconds * 1000000.0f));
  } else {
    root_->SetVisible(true);
  }
}

void TWindow::FadeOut(float seconds) {
  fadeSeconds = seconds;
  ++fadeOuts;
  if (!IsShown()) return;
  if (!root_) return Hide();
  // The window counts as hidden from the start of the fade, while its root can still be seen.
  flags_ &= ~kFlagShown;
  if (root_->IsKindOf(TintControl::kClassId)) {
    auto* control = static_cast<TintControl*>(root_);
    const float opacity = control->GetAlpha();
    // The time shrinks with the opacity left to lose: 0.25 with 2 seconds gives 500000
    // microseconds.
    control->FadeOut(0.0f, opacity, static_cast<int64_t>(opacity * seconds * 1000000.0f), 0);
  } else {
    root_->SetVisible(false);
  }
}

void TWindow::AttachTo(TWindowManager* manager) {
  // Attaching to the same manager again does nothing, so the window is not added twice; a
  // different manager is left completely before the new one is joined.
  if (manager_ == manager) return;
  if (manager_) Detach();
  if (manager) AttachToManager(manager);
}

TintButton* TWindow::SubscribeButton(TintComponent* parent, const char* name, TECallbackFn callback) {
  TintComponent* found = FindComponentOfKind(name, TintButton::kClassId, parent);
  if (!found) return nullptr;
  auto* button = static_cast<TintButton*>(found);
  // Without a callback this is only a typed search. With one, the listener and its record go
  // together, or UnbindComponents could not withdraw it.
  if (callback) {
    button->clickListeners.Add(this, callback);
    AddRecord(kRecordButton, button, callback);
  }
  return button;
}

TintTabControl* TWindow::SubscribeTabControl(TintComponent* component, TECallbackFn callback) {
  // Takes the component itself and not a name, so a missing one or another kind gives null without
  // a debug line.
  if (!component || !component->IsKindOf(TintTabControl::kClassId)) return nullptr;
  auto* tabs = static_cast<TintTabControl*>(component);
  if (callback) {
    tabs->changeListeners.Add(this, callback);
    AddRecord(kRecordTabControl, tabs, callback);
  }
  return tabs;
}

TintHScrollBar* TWindow::SubscribeHScrollBar(TintComponent* component, TECallbackFn callback) {
  if (!component || !component->IsKindOf(TintHScrollBar::kClassId)) return nullptr;
  auto* bar = static_cast<TintHScrollBar*>(component);
  if (callback) {
    bar->changeListeners.Add(this, callback);
    AddRecord(kRecordHScrollBar, bar, callback);
  }
  return bar;
}

void SetComponentEnabledVisible(TintComponent* component, bool flag) {
  if (!component) return;
  // The two states are compared separately, so a setter is called only for the one that differs.
  if (component->IsEnabled() != flag) component->SetEnabled(flag);
  if (component->IsVisible() != flag) component->SetVisible(flag);
}

// ---------------------------------------------------------------------------
// THUDWindow

const char* THUDWindow::PanelPrefix(int32_t index) {
  // Index 0 and any index outside 1 to 3 use the plain name.
  switch (index) {
    case 1:
      return "P2";
    case 2:
      return "P3";
    case 3:
      return "P4";
    default:
      return "";
  }
}

TintComponent* THUDWindow::LoadPanel(const char* name, TintManager* interfaceManager) const {
  if (!interfaceManager || !name) return nullptr;
  TEString full;
  // For player index 2 the name "Map" is looked up as "P3Map".
  full.Assign(PanelPrefix(playerIndex_));
  full.AppendCString(name);
  return interfaceManager->FindChild(full.CStr());
}

// ---------------------------------------------------------------------------
// TClientWindow

TClientWindow::~TClientWindow() {
  // A window destroyed while shown would otherwise leave its client's input suspended.
  SetInputSuspended(false);
  // The cancel subscription lives as long as the window: the button goes
  // with the root's tree, which the window still holds here.
  if (cancelButton_ && GetRootComponent() &&
      (cancelButton_ == GetRootComponent() || GetRootComponent()->FindDescendant(cancelButton_->GetName().CStr())))
    cancelButton_->clickListeners.Remove(this, &OnCancelClicked);
}

void TClientWindow::Show() {
  // A repeated call must not clear a cancel request that is still waiting to be seen.
  if (IsShown()) return;
  TWindow::Show();
  FindCancelButton();
  cancelRequested_ = 0;
  SetInputSuspended(true);
}

void TClientWindow::Hide() {
  const bool shown = IsShown();
  TWindow::Hide();
  // The close callback inside the base's Hide may show the window again; input then has to stay
  // suspended, so the flag is read once more.
  if (shown && !IsShown()) SetInputSuspended(false);
}

void TClientWindow::FindCancelButton() {
  TintComponent* root = GetRootComponent();
  // The search is repeated at each showing until a button is found, since the root can come late.
  // Once found it is kept, so the listener is added only once.
  if (cancelButton_ || !root) return;
  TintComponent* found = root->FindComponent("CancelBtn");
  // The second name is tried only when no component has the first; a CancelBtn that is no button
  // ends the search.
  if (!found) found = root->FindComponent("BackBtn");
  if (!found || !found->IsKindOf(TintButton::kClassId)) return;
  cancelButton_ = static_cast<TintButton*>(found);
  cancelButton_->clickListeners.Add(this, &OnCancelClicked);
}

void TClientWindow::OnCancelClicked(void* window, void* /*event*/) {
  static_cast<TClientWindow*>(window)->RequestCancel();
}

void TClientWindow::SetInputSuspended(bool suspended) {
  // Equal requests stop here, so the service hears of changes only, and suspending twice needs
  // just one resume.
  if ((inputSuspended_ != 0) == suspended) return;
  inputSuspended_ = suspended ? 1 : 0;
  const TWindowClientServices& services = GetWindowClientServices();
  if (services.suspendInput && ownerClient_) services.suspendInput(ownerClient_, this, suspended);
}
