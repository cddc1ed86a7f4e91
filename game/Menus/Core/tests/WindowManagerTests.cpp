// The window manager: what it brings a window to when it is attached before
// and after the display's start, split modes, updates in attachment order,
// the multiplayer backgrounds and destruction from the last window to the
// first; the window classes' class information and the factories.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/Menus/FrontEnd/CreditsWindows.h"
#include "game/Menus/Play/GameWindows.h"
#include "game/Menus/Play/HudWindows.h"
#include "game/Menus/Play/QAWindow.h"
#include "game/Menus/Core/WindowClasses.h"
#include "game/Menus/Core/WindowManager.h"
#include "game/Settings/System/InterfaceSettings.h"
#include "game/Settings/System/ResourceManager.h"
#include "game/Settings/System/ResourcePacks.h"
#include "kz/World/KZMap.h"
#include "kz/World/KZWorld.h"
#include "ui/WidgetManager.h"

namespace window_manager_tests {

// Records every call a LoggingWindow gets, prefixed with its label, so that tests can compare
// which windows the manager called and in what order. The Manager fixture makes one manager and
// three unattached windows; a test attaches, binds, activates or updates them and reads the log
// with Take. The log is global and outlives each fixture, so SetUp empties it. The later tests do
// without it: they check the ids and names of the window classes, and how the factories and
// TWindowPtr handle ownership.
std::vector<std::string> g_calls;

// A window that logs what the manager asks of it, with its label.
class LoggingWindow : public TWindow {
 public:
  explicit LoggingWindow(const char* label) : label_(label) {}
  int32_t BindComponents(TintManager* manager) override {
    // Logged before the base class runs, so anything the base call sets off is listed after its
    // cause.
    g_calls.push_back(label_ + " bind");
    return TWindow::BindComponents(manager);
  }
  void UnbindComponents() override {
    g_calls.push_back(label_ + " unbind");
    TWindow::UnbindComponents();
  }
  void Activate() override {
    g_calls.push_back(label_ + " activate");
    TWindow::Activate();
  }
  void Deactivate() override {
    g_calls.push_back(label_ + " deactivate");
    TWindow::Deactivate();
  }
  void SetSplitScreenMode(int32_t mode) override {
    g_calls.push_back(label_ + " split " + std::to_string(mode));
    TWindow::SetSplitScreenMode(mode);
  }
  void Update(int64_t, int64_t) override {
    g_calls.push_back(label_ + " update");
    // Lets one window take another out of the manager while UpdateAll is still going through its
    // windows.
    if (detachOnUpdate) detachOnUpdate->Detach();
  }
  // Not owned; the window pointed to must still exist when Update runs.
  TWindow* detachOnUpdate = nullptr;

 private:
  std::string label_;
};

class Manager : public ::testing::Test {
 protected:
  void SetUp() override {
    interface.AddRef();
    CreateWindowManager(managerRef);
    manager = managerRef.As<TWindowManager>();
    // Windows still attached at the end of an earlier test log their deactivation and unbinding
    // during its TearDown, after its last Take.
    g_calls.clear();
    for (const char* label : {"first", "second", "third"}) windows.push_back(std::make_unique<LoggingWindow>(label));
  }
  void TearDown() override {
    // The manager goes first because its destruction still calls the windows and gives back its
    // references to them; only then may the owning pointers delete them.
    managerRef.ReleaseRef();
    windows.clear();
  }
  std::vector<std::string> Take() {
    std::vector<std::string> calls;
    // Swapping empties the log, so each check sees just the calls made since the previous Take.
    calls.swap(g_calls);
    return calls;
  }

  TintManager interface;
  TERef managerRef;
  TWindowManager* manager = nullptr;
  std::vector<std::unique_ptr<LoggingWindow>> windows;
};

TEST_F(Manager, WindowsBeforeTheStartAreListedThenBoundAndActivatedInOrder) {
  windows[0]->AttachToManager(manager);
  windows[1]->AttachToManager(manager);
  EXPECT_TRUE(Take().empty());
  manager->SetSplitScreenMode(2);
  // A mode change reaches windows that are listed but not yet bound.
  EXPECT_EQ(Take(), (std::vector<std::string>{"first split 2", "second split 2"}));

  manager->BindAll(&interface, nullptr);
  // Each window is bound and given its mode before the next one is touched, and mode 2 is passed
  // again although the windows had it before the bind.
  EXPECT_EQ(Take(), (std::vector<std::string>{"first bind", "first split 2", "second bind", "second split 2"}));
  manager->ActivateAll();
  EXPECT_EQ(Take(), (std::vector<std::string>{"first activate", "second activate"}));
  // Windows that are already active are not activated a second time.
  manager->ActivateAll();
  EXPECT_TRUE(Take().empty());

  // Late: bind, split, activate, in that order.
  windows[2]->AttachToManager(manager);
  EXPECT_EQ(Take(), (std::vector<std::string>{"third bind", "third split 2", "third activate"}));
  EXPECT_EQ(manager->GetWindowCount(), 3);
  EXPECT_EQ(windows[2]->GetManager(), manager);
  // A new window starts with one reference and attaching adds the manager's own.
  EXPECT_EQ(windows[2]->GetRefCount(), 2) << "the manager holds a reference";
}

TEST_F(Manager, ASecondBindChangesOnlyTheWorldAndAnUnchangedModeCallsNoWindow) {
  windows[0]->AttachToManager(manager);
  auto* world = reinterpret_cast<TKZWorld*>(&interface);  // only stored
  manager->BindAll(&interface, nullptr);
  Take();
  TintManager other;
  other.AddRef();
  manager->BindAll(&other, world);
  EXPECT_TRUE(Take().empty());
  EXPECT_EQ(manager->GetWorld(), world);
  // The second interface manager is ignored: the windows stay bound to the first one, while the
  // world is replaced.
  EXPECT_EQ(manager->GetInterfaceManager(), &interface);

  // A new manager starts in mode 0, so this is no change and no window hears of it.
  manager->SetSplitScreenMode(0);
  EXPECT_TRUE(Take().empty());
  manager->SetSplitScreenMode(3);
  EXPECT_EQ(Take(), (std::vector<std::string>{"first split 3"}));
  EXPECT_EQ(windows[0]->GetSplitScreenMode(), 3);
}

TEST_F(Manager, UpdatesRunInAttachmentOrderAndSkipAWindowThatLeft) {
  for (auto& window : windows) window->AttachToManager(manager);
  // The first window removes the second during its own update. The loop must then neither call the
  // second, which has left, nor miss the third, which has moved up one place.
  windows[0]->detachOnUpdate = windows[1].get();
  // No bind or activation came before this, so updates reach windows as soon as they are attached.
  manager->UpdateAll(10, 5);
  EXPECT_EQ(Take(), (std::vector<std::string>{"first update", "third update"}));
  EXPECT_EQ(windows[1]->GetManager(), nullptr);
  EXPECT_EQ(windows[1]->GetRefCount(), 1);
  EXPECT_EQ(manager->GetWindowCount(), 2);
}

TEST_F(Manager, DetachingABoundActiveWindowDeactivatesAndUnbindsIt) {
  windows[0]->AttachToManager(manager);
  manager->BindAll(&interface, nullptr);
  manager->ActivateAll();
  Take();
  windows[0]->Detach();
  const std::vector<std::string> calls = Take();
  ASSERT_FALSE(calls.empty());
  // Only the first call is fixed here; the two flags below show that the window ended up both
  // inactive and unbound.
  EXPECT_EQ(calls.front(), "first deactivate");
  EXPECT_FALSE(windows[0]->IsActive());
  EXPECT_FALSE(windows[0]->IsBound());
  EXPECT_EQ(manager->GetWindowCount(), 0);
  windows[0]->Detach();  // twice: nothing to leave
}

TEST_F(Manager, DestructionVisitsTheWindowsFromTheLastToTheFirst) {
  for (auto& window : windows) window->AttachToManager(manager);
  manager->BindAll(&interface, nullptr);
  manager->ActivateAll();
  Take();
  // This drops the last reference, so the manager is destroyed here, and TearDown later finds the
  // pointer already empty.
  managerRef.ReleaseRef();
  EXPECT_EQ(Take(), (std::vector<std::string>{"third deactivate", "third unbind", "second deactivate", "second unbind",
                                              "first deactivate", "first unbind"}));
  for (auto& window : windows) {
    EXPECT_EQ(window->GetManager(), nullptr);
    // The manager's reference is gone, and the fixture's pointer again holds the only one.
    EXPECT_EQ(window->GetRefCount(), 1);
  }
}

TEST_F(Manager, BackgroundsShownTwiceHideInOneCall) {
  TWindowPtr<TMultiplayerMenuBackground> background;
  CreateWindowInto(background);
  manager->ShowBackgrounds();  // none yet: nothing
  windows[0]->AttachToManager(manager);
  background->AttachToManager(manager);
  manager->ShowBackgrounds();
  manager->ShowBackgrounds();
  // Shows are counted: two calls give 2, Hide takes one off and leaves 1, and the next
  // ShowBackgrounds brings it to 2 again. HideBackgrounds then goes straight to 0 instead of
  // taking one off.
  EXPECT_EQ(background->GetShowCount(), 2);
  EXPECT_FALSE(windows[0]->IsShown()) << "only backgrounds";
  background->Hide();
  EXPECT_TRUE(background->IsShown()) << "one of two menus still shows it";
  manager->ShowBackgrounds();
  manager->HideBackgrounds();
  EXPECT_FALSE(background->IsShown());
  EXPECT_EQ(background->GetShowCount(), 0);
}

// The first bind with a world copies the twelve lighting sets of the
// world's interface settings; a later one copies nothing.
TEST_F(Manager, TheFirstBindWithAWorldCopiesTheInterfaceLightingSets) {
  TResourceManager resources;
  TERef pack;
  ASSERT_GE(resources.CreateSystemPack(pack), 0);
  TInterfaceRS& settings = resources.GetSystemPack()->GetInterfaceSettings();
  for (int32_t i = 0; i < TInterfaceRS::kLightingSetCount; ++i) {
    // Every set gets values made from its own index, for example 0x100003, 0x200003 and 3.0 for
    // set 3, so a set copied to the wrong place or a mixed-up field shows in the comparison below.
    settings.lightingSets[i].ambient = 0x100000u + static_cast<uint32_t>(i);
    settings.lightingSets[i].lights[1].colour = 0x200000u + static_cast<uint32_t>(i);
    settings.lightingSets[i].lights[0].direction[2] = static_cast<float>(i);
  }
  TKZMap map;
  map.Create(64, 64);
  TKZWorld world;
  world.AddRef();
  TKZWorldAttachRecord record;
  record.map = &map;
  record.resources = &resources;
  ASSERT_EQ(world.AttachMap(record), 0);

  manager->BindAll(&interface, &world);
  for (int32_t i = 0; i < TintManager::kLightingSetCount; ++i) {
    const TintLightingSet& set = interface.GetLightingSet(i);
    EXPECT_EQ(set.ambient, 0x100000u + static_cast<uint32_t>(i)) << i;
    EXPECT_EQ(set.lights[1].colour, 0x200000u + static_cast<uint32_t>(i)) << i;
    EXPECT_FLOAT_EQ(set.lights[0].direction[2], static_cast<float>(i)) << i;
  }
  // Changes the source after the copy: if the second bind copied again, set 0 would read 0x777777
  // instead of 0x100000.
  settings.lightingSets[0].ambient = 0x777777u;
  manager->BindAll(&interface, &world);
  EXPECT_EQ(interface.GetLightingSet(0).ambient, 0x100000u) << "a second bind copies nothing";
  resources.UnloadSystemPack();
}

// --- Class information and factories ------------------------------------------------

TEST(WindowClasses, EveryWindowClassIsAWindowAndTheManagerIsNot) {
  int32_t count = 0;
  const TWindowClassEntry* classes = GetWindowClasses(&count);
  // A lower bound, so adding window classes to the table does not break the test.
  ASSERT_GE(count, 35);
  for (int32_t i = 0; i < count; ++i) {
    TERef made;
    // Goes through the table's own creator, so an entry whose id or name does not match the object
    // it makes fails here.
    classes[i].creator(made);
    ASSERT_TRUE(made) << classes[i].name;
    EXPECT_EQ(made->GetClassId(), classes[i].classId) << classes[i].name;
    EXPECT_STREQ(made->GetClassName(), classes[i].name);
    EXPECT_TRUE(made->IsKindOf(TWindow::kClassId)) << classes[i].name;
    // The same id that the next test gives as the base of TWindow, so the kind check has to climb
    // past TWindow itself.
    EXPECT_TRUE(made->IsKindOf(0x400009)) << classes[i].name;
    // Class names are compared without regard to case, and a null name matches nothing.
    EXPECT_TRUE(made->IsKindOfName("twindow")) << classes[i].name;
    EXPECT_TRUE(made->IsKindOfName("TEOBJECT")) << classes[i].name;
    EXPECT_FALSE(made->IsKindOfName(nullptr)) << classes[i].name;
    EXPECT_FALSE(made->IsKindOfName("TWindowManager")) << classes[i].name;
    EXPECT_EQ(made->GetInstanceSize() >= sizeof(TWindow), true) << classes[i].name;
  }
  TWindowManager manager;
  EXPECT_FALSE(manager.IsKindOf(TWindow::kClassId));
  // The manager is a kind of object list, so code that looks for windows by class id will not take
  // it for one.
  EXPECT_TRUE(manager.IsKindOf(0x40000a));
  EXPECT_TRUE(manager.IsKindOfName("teobjectlist"));
  EXPECT_EQ(manager.GetBaseClassId(), 0x40000au);
  EXPECT_STREQ(manager.GetClassName(), "TWindowManager");
}

TEST(WindowClasses, BaseIdsFollowTheClassTree) {
  // Turns the creator's output parameter into a return value; the returned reference keeps the
  // object alive for the checks.
  auto make = [](TECreatorFn creator) {
    TERef made;
    creator(made);
    return made;
  };
  // The ids form chains: TDungeonWindow 0x46800b has base 0x468019, the id of TTeleportWindow,
  // whose base is 0x468016, TClientWindow, and that leads to TWindow, 0x468001.
  const struct {
    TECreatorFn creator;
    uint32_t id, base;
  } cases[] = {
      {&TECreateObject<TWindow>, 0x468001, 0x400009},
      {&TECreateObject<THUDWindow>, 0x468027, 0x468001},
      {&TECreateObject<TClientWindow>, 0x468016, 0x468001},
      {&TECreateObject<TDungeonWindow>, 0x46800b, 0x468019},
      {&TECreateObject<TTeleportWindow>, 0x468019, 0x468016},
      {&TECreateObject<TQAWindow>, 0x468023, 0x468016},
      {&TECreateObject<TItemRackWindow>, 0x46800c, 0x46801b},
      {&TECreateObject<TMinionWindow>, 0x468004, 0x468027},
      {&TECreateObject<TInGameTimerWindow>, 0x46801c, 0x468001},
      {&TECreateObject<TCommandWindow>, 0x468009, 0x468001},
      {&TECreateObject<TMultiplayerMenuBackground>, 0x46802b, 0x468001},
      {&TECreateObject<TTitleWindow>, 0x50000f, 0x468001},
  };
  for (const auto& c : cases) {
    TERef made = make(c.creator);
    EXPECT_EQ(made->GetClassId(), c.id);
    EXPECT_EQ(made->GetBaseClassId(), c.base) << made->GetClassName();
  }
  // The chat pair shares its id; the name tells them apart.
  TGameChatInputWindow input;
  TGameChatOutputWindow output;
  // As both classes have one id, a check by id accepts either window for the other; code that must
  // tell them apart has to ask by name.
  EXPECT_TRUE(input.IsKindOf(TGameChatOutputWindow::kClassId));
  EXPECT_TRUE(output.IsKindOf(TGameChatInputWindow::kClassId));
  EXPECT_FALSE(input.IsKindOfName("TGameChatOutputWindow"));
  EXPECT_TRUE(output.IsKindOfName("tgamechatoutputwindow"));
}

// Counts destroyed CountedWindow objects across the whole program, so a test sets it to 0 just
// before the step it measures.
int32_t g_destroyed = 0;
class CountedWindow : public TWindow {
 public:
  ~CountedWindow() override { ++g_destroyed; }
};

TEST(WindowFactories, AFactoryReleasesWhatThePointerHeldAndNamesSomeWindows) {
  TWindowPtr<CountedWindow> window;
  CreateWindowInto(window);
  ASSERT_TRUE(window);
  EXPECT_EQ(window->GetRefCount(), 1);
  g_destroyed = 0;
  CountedWindow* first = window.get();
  CreateWindowInto(window);
  // Exactly one window went, the one the pointer held before; the new one is still alive.
  EXPECT_EQ(g_destroyed, 1);
  // The new window may be given the address just freed, so comparing it with first would prove
  // nothing.
  EXPECT_NE(window.get(), nullptr);
  (void)first;

  EXPECT_STREQ(MakeWindow<TLoadingWindow>()->GetName().CStr(), "Loading");
  EXPECT_STREQ(MakeWindow<TTitleWindow>()->GetName().CStr(), "Title");
  EXPECT_STREQ(MakeWindow<TLegalWindow>()->GetName().CStr(), "Legal");
  EXPECT_STREQ(MakeWindow<TStartWindow>()->GetName().CStr(), "Start");
  // A window its factory does not name has an empty name, not a null one.
  EXPECT_STREQ(MakeWindow<TPauseWindow>()->GetName().CStr(), "");
}

TEST(WindowFactories, ReleasingTheOwnerPointerTakesTheWindowOutOfItsManager) {
  TERef managerRef;
  CreateWindowManager(managerRef);
  auto* manager = managerRef.As<TWindowManager>();
  TWindowPtr<TPauseWindow> window;
  CreateWindowInto(window);
  window->AttachToManager(manager);
  ASSERT_EQ(manager->GetWindowCount(), 1);
  // The manager holds a reference too, so merely giving back the owner's would leave the window
  // listed; resetting the pointer also has to detach it.
  window.reset();
  EXPECT_EQ(manager->GetWindowCount(), 0);
}

}  // namespace window_manager_tests
