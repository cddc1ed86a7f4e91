/*
 * Feeds control changes into the input managers and checks which listeners are called, and with
 * which events. Most tests add listeners, pass a button to SetControlState or an axis to
 * DispatchAxisEvent, and read what InputManagerHeard recorded. The last two run TPCInputManager,
 * which combines a DirectInput and an XInput side, and check how pads are dealt to players and how
 * one handle stands for a listener on both sides. Listener ids come from a counter shared by the
 * managers, and the connected XInput users are platform state that has to be reset between cases.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "input/DXInputManager.h"
#include "input/InputManager.h"
#include "input/PCInputManager.h"
#include "input/XInputManager.h"
#include "platform/Input.h"

namespace {

// Context and log in one: its address goes to AddListener and comes back as the first argument of
// Note. Events become short texts such as "press 87" for 'W', so a whole sequence can be compared
// at once.
struct InputManagerHeard {
  std::vector<std::string> events;
  static void Note(void* context, TInputEvent* event) {
    auto* heard = static_cast<InputManagerHeard*>(context);
    const char* kind = event->kind == kInputPressed    ? "press"
                       : event->kind == kInputReleased ? "release"
                                                       : "stick";
    heard->events.push_back(std::string(kind) + " " + std::to_string(event->code));
  }
};

TEST(InputManager, ListenerIdsComeFromOneCounterAndUnknownIdsAreIgnored) {
  // Seeding the counter makes the expected ids exact. It also shows that 0 is a valid listener id,
  // so it cannot serve as a "none" value.
  SetNextListenerId(0);
  TInputManager first;
  TInputManager second;
  InputManagerHeard heard;
  EXPECT_EQ(first.AddListener(&heard, &InputManagerHeard::Note, 251, 0x3F, 0), 0);
  EXPECT_EQ(second.AddListener(&heard, &InputManagerHeard::Note, 251, 0x3F, 0), 1);
  EXPECT_EQ(first.AddListener(&heard, &InputManagerHeard::Note, 251, 0x3F, 0), 2);
  first.RemoveListener(1);  // the other manager's id
  first.RemoveListener(77);
  EXPECT_EQ(first.Listeners().size(), 2u);
  first.RemoveListener(0);
  ASSERT_EQ(first.Listeners().size(), 1u);
  EXPECT_EQ(first.Listeners()[0].id, 2);
  // The plain manager brings no devices of its own: Initialize reports -1 and there is no pad to
  // return.
  EXPECT_EQ(first.Initialize(nullptr, true, true), -1);
  EXPECT_EQ(first.GetGamepad(0), nullptr);
}

TEST(InputManager, ListenersMatchByCodeMaskAndMode) {
  TInputManager manager;
  InputManagerHeard heard;
  manager.AddListener(&heard, &InputManagerHeard::Note, kCodePadA, 0x01, kListenPresses);
  TCustomDIGamepad custom(0);
  TXInputGamepad user0(0);
  TXInputGamepad user1(1);
  const struct {
    TGamepad* pad;
    int32_t code;
    bool pressed;
    bool heard;
  } cases[] = {
      {&custom, kCodePadA, true, true},  {&custom, kCodePadA, false, false},  // never the release
      {&custom, kCodePadB, true, false}, {&user1, kCodePadA, true, false},    // user 1 answers to 0x02
      {&user0, kCodePadA, true, true},
  };
  for (const auto& c : cases) {
    heard.events.clear();
    manager.SetControlState(c.pad, c.pad->Button(c.code), c.pressed);
    EXPECT_EQ(heard.events.size(), c.heard ? 1u : 0u) << c.code << " " << c.pressed;
    // The button state is stored whether or not a listener heard the change. Even after the
    // release case the released list is empty by the time SetControlState returns.
    EXPECT_EQ(c.pad->Button(c.code)->pressed, c.pressed);
    EXPECT_TRUE(c.pad->Released().empty());
  }

  // Mode 2 hears releases only; the extra word travels with the event.
  InputManagerHeard releases;
  manager.AddListener(&releases, &InputManagerHeard::Note, kCodeAnyControl, 0x10, kListenReleases);
  TKeyboard keyboard;
  TInputButton* w = keyboard.Key('W');
  w->extra = 0x11;
  int32_t extra = 0;
  // A lambda without captures converts to the plain callback pointer, so the result has to travel
  // through the context.
  manager.AddListener(
      &extra, [](void* c, TInputEvent* e) { *static_cast<int32_t*>(c) = e->extra; }, 'W', 0x10, 0);
  manager.SetControlState(&keyboard, w, true);
  EXPECT_TRUE(releases.events.empty());
  EXPECT_EQ(extra, 0x11);
  manager.SetControlState(&keyboard, w, false);
  EXPECT_EQ(releases.events, std::vector<std::string>{"release 87"});
}

TEST(InputManager, InactivityForcesReleasesAndLosingItReleasesOnce) {
  TInputManager manager;
  TKeyboard keyboard;
  manager.AddDevice(&keyboard);
  InputManagerHeard heard;
  manager.AddListener(&heard, &InputManagerHeard::Note, kCodeAnyControl, 0x10, kListenAll);
  manager.Update(0, true);  // registers the keys

  manager.SetControlState(&keyboard, keyboard.Key('W'), true);
  // The elapsed time is in microseconds: 250000 become 0.25 held seconds.
  manager.Update(250000, true);
  EXPECT_FLOAT_EQ(keyboard.Key('W')->heldSeconds, 0.25f);
  heard.events.clear();

  // Going inactive turns the held W into one release event and zeroes its time.
  manager.Update(0, false);
  EXPECT_EQ(heard.events, std::vector<std::string>{"release 87"});
  EXPECT_FALSE(keyboard.IsPressed('W'));
  EXPECT_FLOAT_EQ(keyboard.Key('W')->heldSeconds, 0.0f);
  manager.Update(0, false);
  // A press while inactive is stored as released and raises nothing.
  manager.SetControlState(&keyboard, keyboard.Key('Q'), true);
  EXPECT_FALSE(keyboard.IsPressed('Q'));
  manager.Update(0, true);
  // Still the single release of W: the second inactive Update, the press of Q and the return to
  // active added nothing.
  EXPECT_EQ(heard.events.size(), 1u);
  EXPECT_FALSE(manager.IsActive() == false);
}

TEST(InputManager, StickEventsReachModeZeroListenersOfAdmittingMasks) {
  TInputManager manager;
  InputManagerHeard all, presses, keyboardOnly, other;
  manager.AddListener(&all, &InputManagerHeard::Note, kCodeAnyControl, 0x01, kListenAll);
  manager.AddListener(&presses, &InputManagerHeard::Note, kCodeAnyControl, 0x01, kListenPresses);
  manager.AddListener(&keyboardOnly, &InputManagerHeard::Note, kCodeAnyControl, 0x10, kListenAll);
  manager.AddListener(&other, &InputManagerHeard::Note, kCodePadA, 0x01, kListenAll);  // codes are not compared
  TCustomDIGamepad pad(0);
  float x = 0, y = 0;
  // Folds both axes into one number, 0.5 + (-0.25 * 10) = -2.0; swapped axes would give 4.75. Code
  // 0 still hears the stick, as codes play no part here.
  manager.AddListener(
      &x, [](void* c, TInputEvent* e) { *static_cast<float*>(c) = e->x + e->y * 10; }, 0, 0x01, 0);
  manager.DispatchAxisEvent(0.5f, -0.25f, kCodePadLeftStick, &pad);
  EXPECT_EQ(all.events, std::vector<std::string>{"stick 266"});
  // The mask admits this listener, but its mode does not; for the keyboard listener it is the
  // other way round.
  EXPECT_TRUE(presses.events.empty());
  EXPECT_TRUE(keyboardOnly.events.empty());
  EXPECT_EQ(other.events.size(), 1u);
  EXPECT_FLOAT_EQ(x, -2.0f);
  (void)y;
}

// Callbacks that change the listener list while it is walked.
struct Mutator {
  TInputManager* manager = nullptr;
  // The ids stay -1 until AddListener returns them, so self and victim must be filled in before
  // the first dispatch, when the callback reads them.
  int32_t self = -1;
  int32_t victim = -1;
  int32_t added = -1;
  std::vector<std::string>* log = nullptr;
};

TEST(InputManager, CallbacksMayAddAndRemoveListenersDuringADispatch) {
  TInputManager manager;
  std::vector<std::string> log;
  Mutator mutator{&manager, -1, -1, -1, &log};
  InputManagerHeard second, late;
  // Registered first, so that it runs before the listener it removes has had its turn.
  mutator.self = manager.AddListener(
      &mutator,
      [](void* c, TInputEvent*) {
        auto* m = static_cast<Mutator*>(c);
        m->log->push_back("mutator");
        m->manager->RemoveListener(m->self);
        m->manager->RemoveListener(m->victim);
        m->added = m->manager->AddListener(
            m->log,
            [](void* l, TInputEvent*) { static_cast<std::vector<std::string>*>(l)->push_back("added"); },
            kCodeAnyControl, 0x3F, 0);
      },
      kCodeAnyControl, 0x3F, 0);
  mutator.victim = manager.AddListener(&second, &InputManagerHeard::Note, kCodeAnyControl, 0x3F, 0);
  manager.AddListener(&late, &InputManagerHeard::Note, kCodeAnyControl, 0x3F, 0);
  TKeyboard keyboard;
  // One press covers three rules: a listener removed before its turn is not called, one behind the
  // removed entries is not skipped, and one added during the walk waits for the next event.
  manager.SetControlState(&keyboard, keyboard.Key('A'), true);
  EXPECT_EQ(log, std::vector<std::string>{"mutator"});
  EXPECT_TRUE(second.events.empty());
  EXPECT_EQ(late.events.size(), 1u);
  manager.SetControlState(&keyboard, keyboard.Key('A'), false);
  EXPECT_EQ(log, (std::vector<std::string>{"mutator", "added"}));
  EXPECT_EQ(late.events.size(), 2u);
  // The late listener and the added one remain.
  EXPECT_EQ(manager.Listeners().size(), 2u);
}

// Connected XInput users live in the platform layer and outlast a manager, so the state is reset
// on both sides of each test.
class InputComposite : public ::testing::Test {
 protected:
  void SetUp() override { plat::ResetInput(); }
  void TearDown() override { plat::ResetInput(); }
};

TEST_F(InputComposite, PadsGoToPlayersByCustomFlagsMouseControlAndConnectedUsers) {
  // Player pads as (kind, user) pairs: "x0" XInput user 0, "c1" the custom
  // pad of player 2, "-" none.
  const struct {
    // A custom flag decides that player's pad first. Otherwise player 1 gets user 0 and player 2
    // user 1, but player 2 moves to user 0 when player 1 has a custom pad or the mouse. Users are
    // not closed up: with only user 1 connected, player 1 gets no pad.
    bool custom1, custom2, mouse;
    std::vector<uint32_t> connected;
    const char* player1;
    const char* player2;
  } cases[] = {
      {false, false, false, {0, 1, 2, 3}, "x0", "x1"},
      {false, false, false, {1}, "-", "x1"},
      {false, false, true, {0, 1}, "x0", "x0"},  // player 1 plays with the mouse
      {true, false, false, {0, 1}, "c0", "x0"},
      {false, true, false, {0, 1}, "x0", "c1"},
      {true, true, true, {0}, "c0", "c1"},
  };
  for (const auto& c : cases) {
    plat::ResetInput();
    for (uint32_t user : c.connected) plat::SetXInputConnected(user, true);
    TERef keep;
    TPCInputManager* manager = new TPCInputManager;
    // The assignment adds a reference to the one from new, so the Release below leaves keep as the
    // only owner and the manager goes with it at the end of the round.
    keep = manager;
    manager->Release();
    // The settings that decide the pads come before Initialize, because the players' pads are read
    // right after it.
    manager->SetCustomPadConfig("", c.custom1, c.custom2);
    manager->SetMouseControl(c.mouse);
    ASSERT_EQ(manager->Initialize(nullptr, true, true), 0);
    auto name = [](TGamepad* pad) -> std::string {
      if (!pad) return "-";
      // The kind has to be checked before the downcast: 3 is the custom pad, and the other pads
      // this manager hands out here are XInput ones.
      if (pad->GetPadKind() == 3)
        return "c" + std::to_string(static_cast<TCustomDIGamepad*>(pad)->GetPlayer());
      return "x" + std::to_string(static_cast<TXInputGamepad*>(pad)->GetUserIndex());
    };
    EXPECT_EQ(name(manager->GetGamepad(0)), c.player1) << c.custom1 << c.custom2 << c.mouse;
    EXPECT_EQ(name(manager->GetGamepad(1)), c.player2) << c.custom1 << c.custom2 << c.mouse;

    // Only the players' pads are enabled; users 2 and 3 never are.
    manager->Update(0, true);
    for (int32_t user = 0; user < 4; ++user) {
      TGamepad& pad = manager->XInput().Pad(user);
      // Compared by address, since one pad can serve both players, as in the mouse case.
      const bool used = &pad == manager->GetGamepad(0) || &pad == manager->GetGamepad(1);
      EXPECT_EQ(pad.IsEnabled(), used) << user;
    }
    for (int32_t i = 0; i < manager->DirectInput().CustomPadCount(); ++i)
      EXPECT_EQ(manager->DirectInput().CustomPad(i)->IsEnabled(), i == 0 ? c.custom1 : c.custom2);
    // Counts connected XInput users, not pads in use: four in the first case, where two are used,
    // and one in the last, where both players have custom pads.
    EXPECT_EQ(manager->GetGamepadCount(), static_cast<int32_t>(c.connected.size()));
  }
}

TEST_F(InputComposite, HandlesPairBothManagersAndOutliveAClear) {
  TPCInputManager manager;
  InputManagerHeard heard;
  // One handle covers a listener on each side, so removal has to go through the composite.
  const int32_t handle = manager.AddListener(&heard, &InputManagerHeard::Note, kCodeAnyControl, 0x3F, 0);
  EXPECT_EQ(manager.DirectInput().Listeners().size(), 1u);
  EXPECT_EQ(manager.XInput().Listeners().size(), 1u);
  manager.ClearListeners();
  EXPECT_TRUE(manager.XInput().Listeners().empty());
  manager.RemoveListener(handle);  // still known: no harm
  EXPECT_EQ(manager.GetHandleCount(), 0);
  // The handle is unknown by now, and removing it again is ignored.
  manager.RemoveListener(handle);
  EXPECT_TRUE(manager.IsActive());
  // The composite's IsActive therefore does not tell whether the last Update was an inactive one.
  manager.Update(0, false);
  EXPECT_TRUE(manager.IsActive()) << "the composite's own flag stays set";
}

}  // namespace
