/*
 * Keeps a list of windows in step with shared state: bound, active and split-screen mode. Each
 * state change is recorded first and then passed to the listed windows, while a window added later
 * is brought up to the recorded state on entry. Walks go over a counted snapshot of the list,
 * because a window's operation may attach or detach windows. Destruction undoes activation and
 * binding window by window.
 */
#include "game/Menus/Core/WindowManager.h"

#include <vector>

#include "game/Menus/Core/WindowClasses.h"
#include "game/Settings/System/InterfaceSettings.h"
#include "game/Settings/System/ResourceManager.h"
#include "game/Settings/System/ResourcePacks.h"
#include "kz/World/KZWorld.h"
#include "platform/CallLog.h"
#include "ui/WidgetManager.h"

namespace {
constexpr uint32_t kBackgroundClassId = TMultiplayerMenuBackground::kClassId;

// The windows as the list stands, each held while it is visited: a window's
// operation may attach or detach windows.
std::vector<TERef> Snapshot(const TEObjectList& list) {
  std::vector<TERef> windows;
  windows.reserve(static_cast<size_t>(list.GetCount()));
  // Null items are left out, so the walks use each entry without a check.
  for (int32_t i = 0; i < list.GetCount(); ++i)
    if (TEObject* item = list.GetItem(i)) windows.emplace_back(item);
  return windows;
}
}  // namespace

void CreateWindowManager(TERef& out) {
  TERef made;
  TECreateObject<TWindowManager>(made);
  out = made;
}

TWindowManager::TWindowManager() { plat::CallLogAdd("CreateWindowManager"); }

TWindowManager::~TWindowManager() {
  // Going from the last index down, a removal does not shift the entries still to be visited.
  for (int32_t i = GetCount() - 1; i >= 0; --i) {
    auto* window = static_cast<TWindow*>(GetItem(i));
    if (!window) {
      RemoveAt(i);
      continue;
    }
    // Keeps the window alive through its own teardown, whatever references its operations drop.
    TERef hold(window);
    if (IsActive()) window->Deactivate();
    if (IsBound()) window->UnbindComponents();
    window->AttachToManager(nullptr);
    RemoveAt(i);
  }
}

void TWindowManager::AddWindow(TWindow* window) {
  if (!window) return;
  Add(window);
  if (IsBound()) {
    window->BindComponents(interfaceManager_);
    window->SetSplitScreenMode(splitScreenMode_);
  }
  if (IsActive()) window->Activate();
}

void TWindowManager::RemoveWindow(TWindow* window) { Remove(window); }

void TWindowManager::BindAll(TintManager* interfaceManager, TKZWorld* world) {
  world_ = world;
  if (IsBound()) return;
  // Flag and interface manager are set before the walk: a window attached during it is absent from
  // the snapshot, and AddWindow binds it instead. A later call only replaces the stored world.
  flags_ |= kFlagBound;
  interfaceManager_ = interfaceManager;
  for (const TERef& item : Snapshot(*this)) {
    auto* window = static_cast<TWindow*>(item.Get());
    window->BindComponents(interfaceManager);
    window->SetSplitScreenMode(splitScreenMode_);
  }
  if (world) CopyLightingSets(world);
}

void TWindowManager::CopyLightingSets(TKZWorld* world) {
  if (!interfaceManager_) return;
  // Without a resource manager of this class or its system pack, the interface keeps the lighting
  // sets it has.
  auto* resources = dynamic_cast<TResourceManager*>(world->GetResourceManager());
  TSystemResourcePack* pack = resources ? resources->GetSystemPack() : nullptr;
  if (!pack) return;
  const TInterfaceRS& settings = pack->GetInterfaceSettings();
  static_assert(TInterfaceRS::kLightingSetCount == TintManager::kLightingSetCount);
  for (int32_t i = 0; i < TintManager::kLightingSetCount; ++i)
    interfaceManager_->GetLightingSet(i).CopyValues(settings.lightingSets[i]);
}

void TWindowManager::ActivateAll() {
  if (IsActive()) return;
  flags_ |= kFlagActive;
  for (const TERef& item : Snapshot(*this)) static_cast<TWindow*>(item.Get())->Activate();
}

void TWindowManager::SetSplitScreenMode(int32_t mode) {
  if (mode == splitScreenMode_) return;
  splitScreenMode_ = mode;
  for (const TERef& item : Snapshot(*this)) static_cast<TWindow*>(item.Get())->SetSplitScreenMode(mode);
}

void TWindowManager::UpdateAll(int64_t now, int64_t elapsed) {
  ++updateCount_;
  // A window that left during the walk is skipped.
  for (const TERef& item : Snapshot(*this))
    if (IndexOf(item.Get()) >= 0) static_cast<TWindow*>(item.Get())->Update(now, elapsed);
}

void TWindowManager::ShowBackgrounds() {
  for (const TERef& item : Snapshot(*this))
    if (item.Get()->IsKindOf(kBackgroundClassId)) static_cast<TWindow*>(item.Get())->Show();
}

void TWindowManager::HideBackgrounds() {
  // After two Show calls the count is 2, and one Hide would leave the background up; the argument
  // 1 also resets the count to 0.
  for (const TERef& item : Snapshot(*this))
    if (item.Get()->IsKindOf(kBackgroundClassId)) static_cast<TMultiplayerMenuBackground*>(item.Get())->ForceHide(1);
}

void TWindowManager::CloseAllWindows() {
  for (const TERef& item : Snapshot(*this)) static_cast<TWindow*>(item.Get())->Hide();
}

