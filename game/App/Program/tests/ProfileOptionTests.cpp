// Profile options: declared in the three option stores, applied to the sound
// layer, input, the renderer's gamma and the first client, selected, deleted
// and saved.
#include <gtest/gtest.h>

#include "testsupport/SoundProbe.h"
#include "game/App/Engine/CoreClasses.h"
#include "game/App/Display/RenderDisplay.h"
#include "game/App/Display/VideoPlayer.h"
#include "game/App/Display/tests/BootFixture.h"
#include "input/PCInputManager.h"
#include "kz/Core/KZOptionStore.h"
#include "kz/Core/KZPropertyStore.h"
#include "kz/World/KZRenderer.h"
#include "sound/SoundModule.h"

namespace {

// Options are addressed by a number derived from their name, so the text given here must match the
// registered name, spaces included, as in "Music Volume".
uint32_t Key(const char* name) { return TKZPropertyStore::KeyOf(name); }

// Tests choose how far the display comes up: Started() boots it and starts the game, which
// registers the options, while Boot() alone leaves the stores without them.
class ThreadedProfileOptions : public bootfixture::BootFixture {
 protected:
  // Uses EXPECT_EQ because gtest's fatal ASSERT macros need a function returning void; a failed
  // start is recorded and the test goes on.
  TRenderDisplay& Started() {
    TRenderDisplay& display = Boot();
    EXPECT_EQ(display.StartGame(), 0);  // declares the options
    return display;
  }
  // The live values of user slot 0, which ApplyProfileOptions(..., 0) reads. It goes through
  // display_, so call it only after Boot() or Started().
  TKZPropertyStore& Values() { return *display_->GetProfileStore()->GetUserStore(0); }
};

TEST_F(ThreadedProfileOptions, EveryStoreGetsTheOptionsWithTheirDefaultsOnce) {
  TRenderDisplay& display = Started();
  for (int32_t i = 0; i < 3; ++i) {
    TKZOptionsStorePC* store = display.GetOptionStore(i);
    ASSERT_TRUE(store->IsReady()) << i;
    TKZPropertyStore& values = *store->GetUserStore(0);
    EXPECT_FLOAT_EQ(values.GetFloat(Key("Brightness")), 0.5f);
    EXPECT_FLOAT_EQ(values.GetFloat(Key("MouseZoomSpeed")), 5.0f);
    EXPECT_TRUE(values.GetBool(Key("Vibration")));
    EXPECT_EQ(values.GetType(Key("NumSlaughterMatchesWon")), TKZPropertyStore::kTypeInt);
    EXPECT_EQ(values.GetType(Key("InvertY")), TKZPropertyStore::kTypeBool);
  }
  // A second registration changes nothing.
  Values().SetFloat(0.9f, Key("Brightness"));
  display.RegisterProfileOptions();
  EXPECT_FLOAT_EQ(Values().GetFloat(Key("Brightness")), 0.9f);
}

TEST_F(ThreadedProfileOptions, BrightnessSetsTheGammaOnceAndNothingElse) {
  TRenderDisplay& display = Started();
  TKZGamma* gamma = display.GetRenderer()->GetGamma();
  // Counted from here, so that gamma changes made during start-up do not matter.
  const int32_t applied = gamma->applyCount;
  // Sets the sound layer to full music while the store says 0. If applying "Brightness" also
  // applied the music option, the level below would drop from 0.8 to 0.
  QueueSetMusicVolume(1.0f);
  Values().SetFloat(0.0f, Key("Music Volume"));
  Values().SetFloat(0.2f, Key("Brightness"));
  ASSERT_TRUE(display.ApplyProfileOptions("Brightness", nullptr, 0));
  // The level is the brightness plus 0.5: 0.2 gives 0.7.
  EXPECT_FLOAT_EQ(gamma->level, 0.7f);
  EXPECT_EQ(gamma->applyCount, applied + 1);
  EXPECT_FLOAT_EQ(soundtest::Settle().music, 0.8f) << "only the option named";
  // The same brightness again gives the same level, so the gamma is not applied a second time.
  ASSERT_TRUE(display.ApplyProfileOptions("Brightness", nullptr, 0));
  EXPECT_EQ(gamma->applyCount, applied + 1);
}

TEST_F(ThreadedProfileOptions, AllOptionsApplyAndPreviousValuesHoldBackTheUnchanged) {
  TRenderDisplay& display = Started();
  auto* client = static_cast<TClient*>(display.GetClient(0));
  ASSERT_NE(client, nullptr);
  Values().SetFloat(0.5f, Key("SFX Volume"));
  Values().SetBool(true, Key("Subtitles"));
  Values().SetBool(false, Key("Vibration"));
  Values().SetFloat(0.75f, Key("MouseSensitivity"));
  Values().SetBool(true, Key("InvertY"));
  ASSERT_TRUE(display.ApplyProfileOptions(nullptr, nullptr, 0));
  // The sound layer scales by 0.8: an effects volume of 0.5 arrives as 0.4.
  EXPECT_FLOAT_EQ(soundtest::Settle().effects, 0.4f);
  EXPECT_FLOAT_EQ(display.GetVideoPlayer()->GetVolume(), 0.5f);
  EXPECT_TRUE(client->subtitles);
  EXPECT_TRUE(client->invertY);
  EXPECT_FALSE(display.GetInputManager()->IsRumbleEnabled());
  EXPECT_FLOAT_EQ(static_cast<TPCInputManager*>(display.GetInputManager())->GetMouseSensitivity(), 0.75f);
  // Not set by this test, so it comes from the option's registered default.
  EXPECT_TRUE(display.IsMinimapShown());

  // With the previous values equal, nothing is applied again.
  TKZPropertyStore previous;
  for (const char* name : {"Subtitles", "InvertY"}) TKZPropertyStore::CopyEntry(previous, Values(), Key(name));
  // Cleared by hand while the store still says true, so applying the option again would show as
  // true.
  client->subtitles = false;
  client->invertY = false;
  // InvertY now differs from its previous value, which is true, while Subtitles is true in both
  // stores.
  Values().SetBool(false, Key("InvertY"));
  ASSERT_TRUE(display.ApplyProfileOptions(nullptr, &previous, 0));
  EXPECT_FALSE(client->subtitles) << "unchanged: not applied";
  EXPECT_FALSE(client->invertY);
}

// A damaged profile's fractions reach the sound, the gamma and the mouse held
// to 0-1.
TEST_F(ThreadedProfileOptions, ValuesOutsideTheirRangeAreHeldBeforeTheyApply) {
  TRenderDisplay& display = Started();
  Values().SetFloat(2.0f, Key("MouseSensitivity"));
  Values().SetFloat(-3.0f, Key("Brightness"));
  Values().SetFloat(7.0f, Key("Music Volume"));
  ASSERT_TRUE(display.ApplyProfileOptions(nullptr, nullptr, 0));
  EXPECT_FLOAT_EQ(static_cast<TPCInputManager*>(display.GetInputManager())->GetMouseSensitivity(), 1.0f);
  // -3 is held to 0, and 0 plus 0.5 gives the level 0.5.
  EXPECT_FLOAT_EQ(display.GetRenderer()->GetGamma()->level, 0.5f);
  EXPECT_FLOAT_EQ(soundtest::Settle().music, 0.8f);  // as full volume gives
}

TEST_F(ThreadedProfileOptions, AnUnloadedSlotIsWaitedForOnlySoLong) {
  TRenderDisplay& display = Boot();  // no options registered: no slot loaded
  // Both calls below need a loaded slot; once the limit runs out they return false instead of
  // waiting on.
  display.SetProfileWaitLimit(60);
  EXPECT_FALSE(display.ApplyProfileOptions(nullptr, nullptr, 0));
  EXPECT_FALSE(display.SaveProfile(0));
}

TEST_F(ThreadedProfileOptions, ProfilesAreSelectedIntoTheirSaveFolderAndDeleted) {
  TRenderDisplay& display = Started();
  TKZOptionsStorePC* store = display.GetProfileStore();
  int32_t index = -1;
  // Fatal on failure, because the steps below use the index that this call fills in.
  ASSERT_EQ(store->CreateProfile("Hero", &index), 0);
  ASSERT_EQ(display.SelectProfile(index), 0);
  EXPECT_TRUE(folder_.IsHostFolder("Save - Hero"));
  EXPECT_STREQ(store->GetCurrentProfileName().CStr(), "Hero");
  // Only one profile exists, so index 7 names none; the selection is refused.
  EXPECT_EQ(display.SelectProfile(7), E_FAIL);
  // The first player's store learns of the profile when it is saved.
  EXPECT_TRUE(display.SaveProfile(0));
  ASSERT_EQ(display.GetOptionStore(2)->GetProfileCount(), 0) << "the base display copies no profile list";
  EXPECT_EQ(display.DeleteProfile(index), 0);
  EXPECT_EQ(store->GetProfileCount(), 0);
  EXPECT_EQ(display.GetOptionStore(2)->GetProfileCount(), 0);
  // The list is empty by now, so the old index no longer names a profile and a second deletion
  // fails.
  EXPECT_EQ(display.DeleteProfile(index), E_FAIL);
}

}  // namespace
