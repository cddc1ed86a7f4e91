/*
 * Drives a keyboard, a mouse and pads directly, with no manager between, and checks the state they
 * keep: held and released lists, control tables, device masks, rumble entries and the cursor. A
 * device fills its button, stick and trigger lists on its first Update, so tests that read those
 * lists call Update(0.0f) first. Rumble ids come from one counter outside the pads, which
 * SetNextRumbleId seeds so that exact ids can be expected.
 */
#include <gtest/gtest.h>

#include "input/InputDevice.h"

namespace {

class TestPad : public TGamepad {
 public:
  int32_t GetPadKind() const override { return 2; }
};

TEST(InputDevice, ButtonRulesKeepOneHeldEntryAndIgnoreRepeats) {
  TKeyboard keyboard;
  keyboard.Update(0.0f);
  TInputButton& w = *keyboard.Key('W');
  TInputButton& a = *keyboard.Key('A');

  // Releasing a key that was never pressed changes nothing.
  keyboard.SetButtonState(w, false);
  EXPECT_TRUE(keyboard.Held().empty());
  EXPECT_TRUE(keyboard.Released().empty());

  keyboard.SetButtonState(w, true);
  // Planted by hand, because no Update with a positive step runs in this test.
  w.heldSeconds = 0.5f;
  keyboard.SetButtonState(w, true);  // a second press: still once, time kept
  keyboard.SetButtonState(a, true);
  ASSERT_EQ(keyboard.Held().size(), 2u);
  EXPECT_EQ(keyboard.Held()[0], &w);
  EXPECT_FLOAT_EQ(w.heldSeconds, 0.5f);

  keyboard.SetButtonState(w, false);
  // The gap closes, so A moves from index 1 to 0, while W waits in the released list until
  // ClearReleased.
  ASSERT_EQ(keyboard.Held().size(), 1u);
  EXPECT_EQ(keyboard.Held()[0], &a);
  ASSERT_EQ(keyboard.Released().size(), 1u);
  EXPECT_FALSE(w.pressed);
  keyboard.ClearReleased();
  EXPECT_TRUE(keyboard.Released().empty());
  EXPECT_FLOAT_EQ(w.heldSeconds, 0.0f);

  // A record carrying a key's code acts on the key-table entry.
  TInputButton copy;
  copy.code = 'Q';
  keyboard.SetButtonState(copy, true);
  EXPECT_TRUE(keyboard.IsPressed('Q'));
  EXPECT_FALSE(copy.pressed);
  copy.code = 70000;
  keyboard.SetButtonState(copy, true);  // outside the table: ignored
  EXPECT_EQ(keyboard.Held().size(), 2u);
}

TEST(InputDevice, RegistrationHappensOnTheFirstUpdateInTheListedOrder) {
  TKeyboard keyboard;
  TIMouse mouse;
  TestPad pad;
  EXPECT_TRUE(keyboard.Buttons().empty());
  EXPECT_FALSE(pad.IsRegistered());
  keyboard.Update(0.0f);
  mouse.Update(0.0f);
  pad.Update(0.0f);

  ASSERT_EQ(keyboard.Buttons().size(), 79u);
  EXPECT_EQ(keyboard.Buttons()[0]->code, 0x1B);
  EXPECT_EQ(keyboard.Buttons()[4]->code, 0x31);
  EXPECT_EQ(keyboard.Buttons()[13]->code, 0x30);
  EXPECT_EQ(keyboard.Buttons()[78]->code, 0x08);
  EXPECT_TRUE(keyboard.Sticks().empty());
  // The key table is wider than the 79 registered keys: 65534 has an entry, 65535 gives null.
  EXPECT_EQ(keyboard.Key(65534)->code, 65534);
  EXPECT_EQ(keyboard.Key(65535), nullptr);

  ASSERT_EQ(mouse.Buttons().size(), 10u);
  EXPECT_EQ(mouse.Buttons()[0]->code, 273);
  EXPECT_EQ(mouse.Buttons()[8]->code, 271);
  ASSERT_EQ(mouse.Sticks().size(), 2u);
  EXPECT_EQ(mouse.Sticks()[0], &mouse.Movement());
  EXPECT_EQ(mouse.Sticks()[1]->code, 270);

  // Code 268 is both button 14 and trigger 0, so a code alone does not tell the two apart.
  ASSERT_EQ(pad.Buttons().size(), 16u);
  EXPECT_EQ(pad.Buttons()[0]->code, 252);
  EXPECT_EQ(pad.Buttons()[13]->code, 265);
  EXPECT_EQ(pad.Buttons()[14]->code, 268);
  EXPECT_EQ(pad.Buttons()[15]->code, 269);
  EXPECT_EQ(pad.Sticks()[1]->code, 267);
  EXPECT_EQ(pad.Triggers()[0]->code, 268);

  // Each refusing mask is 0x3F without the device's own bit, for example 0x3F - 0x10 = 0x2F for
  // the keyboard.
  const struct {
    const TInputDevice* device;
    uint8_t mask;
    bool in;
  } masks[] = {{&keyboard, 0x10, true}, {&keyboard, 0x2F, false}, {&mouse, 0x20, true},
               {&mouse, 0x1F, false},   {&pad, 0x01, true},       {&pad, 0x3E, false}};
  for (const auto& m : masks) EXPECT_EQ(m.device->IsInDeviceMask(m.mask), m.in) << int(m.mask);
}

TEST(InputDevice, ModifierMaskFollowsEitherKeyOfEachPair) {
  TKeyboard keyboard;
  // Right Shift and left Alt give 3 together; right Ctrl then adds 4.
  keyboard.SetKeyState(0xA1, true);
  keyboard.SetKeyState(0xA4, true);
  EXPECT_EQ(GetModifierMask(&keyboard), 3);
  keyboard.SetKeyState(0xA3, true);
  EXPECT_EQ(GetModifierMask(&keyboard), 7);
  EXPECT_TRUE(keyboard.IsCtrlDown());
}

TEST(InputDevice, RumbleRequestsMergeOrAddByStrengthAndDuration) {
  SetNextRumbleId(1);
  TestPad pad;
  pad.Update(0.0f);
  EXPECT_FLOAT_EQ(pad.GetRumbleStrength(0), 0.0f);  // empty channel

  // Neither covers the other: a second entry.
  const int32_t first = pad.AddRumble(0, 0.3f, 0.4f);
  // Each request wins on one count, strength or duration, so both stay. The channel reports the
  // strongest, 0.5, not the sum 0.8.
  EXPECT_EQ(first, 1);
  EXPECT_EQ(pad.AddRumble(0, 0.5f, 0.2f), 2);
  EXPECT_EQ(pad.RumbleEntries(0).size(), 2u);
  EXPECT_FLOAT_EQ(pad.GetRumbleStrength(0), 0.5f);

  // Stronger and longer overwrites (same id); weaker and shorter is covered.
  const int32_t low = pad.AddRumble(1, 0.5f, 0.2f);
  EXPECT_EQ(pad.AddRumble(1, 1.0f, 0.4f), low);
  EXPECT_EQ(pad.AddRumble(1, 0.2f, 0.1f), 0);
  EXPECT_EQ(pad.RumbleEntries(1).size(), 1u);
  EXPECT_FLOAT_EQ(pad.GetRumbleStrength(1), 1.0f);

  // A long entry is never merged, in either direction.
  TestPad other;
  const int32_t longId = other.AddRumble(0, 0.5f, 0.6f);
  EXPECT_TRUE(other.RumbleEntries(0)[0].isLong);
  const int32_t beside = other.AddRumble(0, 1.0f, 2.0f);
  EXPECT_NE(beside, 0);
  EXPECT_NE(beside, longId);
  EXPECT_NE(other.AddRumble(0, 0.1f, 0.1f), 0);  // the long entry does not cover it
  EXPECT_EQ(other.RumbleEntries(0).size(), 3u);

  // Ageing frees expired entries; a disabled pad stops ageing.
  pad.Update(0.25f);
  // After 0.25 s the 0.2 s entry is gone and the 0.3 one has 0.15 s left.
  EXPECT_EQ(pad.RumbleEntries(0).size(), 1u);
  EXPECT_FLOAT_EQ(pad.GetRumbleStrength(0), 0.3f);
  pad.SetRumbleEnabled(false);
  pad.Update(1.0f);
  EXPECT_EQ(pad.RumbleEntries(0).size(), 1u);
  pad.SetRumbleEnabled(true);
  // The disabled second did not count: 0.25 + 0.15 reaches the 0.4 s duration only now.
  pad.Update(0.15f);
  EXPECT_TRUE(pad.RumbleEntries(0).empty());
  EXPECT_TRUE(pad.RumbleEntries(1).empty());
  EXPECT_EQ(pad.AddRumble(2, 1.0f, 1.0f), 0);  // no such channel
}

TEST(InputDevice, RumbleIdsWrapPastZeroAndMinusOne) {
  TestPad pad;
  // Ids may turn negative, so only 0 means that no entry was made. The counter skips -1 and 0,
  // which is why 0xFFFFFFFF yields 1. The equal requests get separate ids because long entries do
  // not merge.
  SetNextRumbleId(0x7FFFFFFFu);
  EXPECT_EQ(pad.AddRumble(0, 0.1f, 1.0f), 0x7FFFFFFF);
  EXPECT_EQ(pad.AddRumble(0, 0.1f, 1.0f), static_cast<int32_t>(0x80000000u));
  SetNextRumbleId(0xFFFFFFFFu);
  EXPECT_EQ(pad.AddRumble(0, 0.1f, 1.0f), 1);
  SetNextRumbleId(0);
  EXPECT_EQ(pad.AddRumble(0, 0.1f, 1.0f), 1);
  EXPECT_EQ(pad.AddRumble(0, 0.1f, 1.0f), 2);
}

TEST(InputDevice, NormalisedCursorIsMinusOneWhenEitherAxisIsOutside) {
  TIMouse mouse;
  // The far edge counts as inside: y = 600 of 600 gives 1.0, while 601 turns both results into -1,
  // although x = 400 is inside.
  const struct {
    float x, y, nx, ny;
  } cases[] = {
      {400, 300, 0.5f, 0.5f}, {0, 600, 0.0f, 1.0f}, {-1, 300, -1, -1}, {400, 601, -1, -1}, {801, -5, -1, -1}};
  for (const auto& c : cases) {
    mouse.SetCursor(c.x, c.y, 800, 600);
    EXPECT_FLOAT_EQ(mouse.GetNormalisedX(), c.nx) << c.x << "," << c.y;
    EXPECT_FLOAT_EQ(mouse.GetNormalisedY(), c.ny) << c.x << "," << c.y;
    // The raw position is kept even where the normalised one is refused.
    EXPECT_FLOAT_EQ(mouse.Cursor().x, c.x);
  }
  mouse.SetCursor(10, 10, 0, 0);  // an empty area
  EXPECT_FLOAT_EQ(mouse.GetNormalisedX(), -1.0f);
}

}  // namespace
