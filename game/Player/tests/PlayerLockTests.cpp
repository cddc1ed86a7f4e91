// The player control's lock: a lock turns the acting character to face its
// target with the keyboard and mouse and tells the image; the release of a
// flag steered by the sweep stick waits until the stick lets go or the
// wait runs out.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "base/System/EBaseLibrary.h"
#include "game/Characters/Catalogue/CharacterCatalogue.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Resources/CharacterResource.h"
#include "game/Player/Player.h"
#include "game/Player/tests/ImageCapture.h"
#include "game/Settings/Campaign/tests/CampaignFixture.h"
#include "kz/World/KZWorld.h"
#include "kz/World/tests/WorldTestDoubles.h"

namespace {

// An entity of the flag item's class.
class FakeFlag : public TKZLocalEntity {
  TE_CLASS_INFO(FakeFlag, TKZLocalEntity, 0x462047)
};

class PlayerLockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    StartupBaseLibrary();
    TECreateObject<TCharacterE>(avatarHeld);
    avatar()->lifeTracker.life = 10.0f;
    player.GetTower().world = &world;
    made.Adopt(new TKZWorld);
    control().Attach(made.As<TKZWorld>());
    control().SetAvatar(avatar());
    // Every entity answers as a target to lock on.
    SetFocusInteractionQuery([](TKZEntity*, TPlayerE*, bool, TFocusInteraction* out) {
      out->kind = 4;
      out->targetable = true;
      return true;
    });
  }
  void TearDown() override {
    control().Detach();
    SetFocusInteractionQuery(nullptr);
  }

  TPlayerControl& control() { return player.control; }
  TCharacterE* avatar() { return avatarHeld.As<TCharacterE>(); }
  // What the player posted to its own image.
  std::vector<int32_t> Images() { return images.Codes(&player); }

  playertest::ImageCapture images;
  campaigntest::RecordingWorld world;
  TERef avatarHeld;  // outlives the player's control
  TERef made;
  TPlayerE player;
};

// Locking with the keyboard and mouse (device type 1) turns the avatar to
// face the target; with the pad it keeps its facing.
TEST_F(PlayerLockTest, ALockWithTheMouseTurnsTheAvatarToFaceItsTarget) {
  TERef target;
  TECreateObject<TCharacterE>(target);
  TKZTransform at = target.As<TCharacterE>()->GetLayerTransform();
  at.position = {5.0f, 0.0f, 0.0f};
  target.As<TCharacterE>()->SetLayerTransform(at);
  at.position = {0.0f, 0.0f, 0.0f};
  avatar()->SetLayerTransform(at);
  auto facing = [&] {
    const TEQuaternion& q = avatar()->GetLayerTransform().rotation;
    return TEVector2{2.0f * (q.x * q.z + q.w * q.y), 1.0f - 2.0f * (q.x * q.x + q.y * q.y)};
  };
  control().inputDeviceType = 2;
  control().SetLocked(target.As<TKZEntity>());
  EXPECT_NEAR(facing().y, 1.0f, 1e-5f) << "the pad keeps the facing";
  control().ReleaseFocus();
  control().inputDeviceType = 1;
  control().SetLocked(target.As<TKZEntity>());
  EXPECT_TRUE(control().HasLockOn(target.As<TKZEntity>()));
  EXPECT_NEAR(facing().x, 1.0f, 1e-5f);
  EXPECT_NEAR(facing().y, 0.0f, 1e-5f);
  EXPECT_EQ(Images(), (std::vector<int32_t>{0x2038, 0x2039, 0x2038}));
  control().ReleaseFocus();
}

// Released while the sweep stick steers it, a locked flag waits: it goes
// once the stick is back at rest, or after 0.3 s at the latest. A flag
// without the stick, like any other target, goes at once.
TEST_F(PlayerLockTest, AFlagSteeredByTheSweepStickIsReleasedOnceTheStickRestsOrTheWaitEnds) {
  TERef flag;
  flag.Adopt(new FakeFlag);
  flag.As<FakeFlag>()->flags |= TKZEntity::kFlagActive;
  const struct {
    float stick;
    int64_t update;  // world time of the update after the release
    bool kept;
  } cases[] = {{0.5f, 0, true}, {0.5f, 300000, false}, {0.0f, 0, false}, {0.2f, 0, false}};
  for (const auto& c : cases) {
    control().SetLocked(flag.As<TKZEntity>());
    control().sweepStick = {c.stick, c.stick};
    control().HandleLockCommand(3);
    control().Update(c.update, 1);
    EXPECT_EQ(control().HasLockOn(flag.As<TKZEntity>()), c.kept) << c.stick << " " << c.update;
    control().sweepStick = {0.0f, 0.0f};
    control().Update(c.update, 1);
    EXPECT_FALSE(control().focusLocked) << "the stick at rest lets go";
  }
  // Locking again drops a pending release.
  control().SetLocked(flag.As<TKZEntity>());
  control().sweepStick = {0.5f, 0.5f};
  control().HandleLockCommand(3);
  control().SetLocked(flag.As<TKZEntity>());
  control().sweepStick = {0.0f, 0.0f};
  control().Update(0, 1);
  EXPECT_TRUE(control().HasLockOn(flag.As<TKZEntity>()));
}

// A lock that goes invalid while trigger strafe is on stays locked without
// a target and tells the image so (0x2038 with -1); without trigger
// strafe the lock goes.
TEST_F(PlayerLockTest, AnInvalidLockWithTriggerStrafeStaysLockedWithoutATarget) {
  for (const bool strafe : {true, false}) {
    TERef target;
    TECreateObject<TCharacterE>(target);
    target.As<TCharacterE>()->flags |= TKZEntity::kFlagActive;
    control().triggerStrafeEnabled = strafe ? 1 : 0;
    control().SetLocked(target.As<TKZEntity>());
    ASSERT_TRUE(control().HasLockOn(target.As<TKZEntity>()));
    target.As<TCharacterE>()->flags &= ~TKZEntity::kFlagActive;  // left the world
    const size_t before = images.Lines(&player).size();
    control().Update(0, 1);
    EXPECT_EQ(control().focusTarget.Get(), nullptr) << strafe;
    EXPECT_EQ(control().focusLocked != 0, strafe);
    std::vector<std::string> posted = images.Lines(&player);
    posted.erase(posted.begin(), posted.begin() + static_cast<std::ptrdiff_t>(before));
    EXPECT_EQ(posted.back(), strafe ? "image 8248 -1" : "image 8249 -1") << strafe;
    control().triggerStrafeEnabled = 0;
    control().ReleaseFocus();
  }
}

// In the world, a character that is locked on hears script event 12 and,
// let go, event 13.
class PlayerLockInWorld : public worldtest::WorldFixture {
 protected:
  void SetUp() override {
    WorldFixture::SetUp();
    StartupBaseLibrary();
    RegisterCharacterClasses();
    Start();
  }
  void TearDown() override {
    player.control.Detach();
    map.Deactivate();
    WorldFixture::TearDown();
  }
  TCharacterR kind;
  TERef target;
  TPlayerE player;
};

TEST_F(PlayerLockInWorld, ALockedCharacterHearsEvent12AndLetGo13) {
  kind.globalOnEventScript.name = "global";
  ASSERT_TRUE(kind.globalOnEventScript.SetChunk("return true", 11));
  TECreateObject<TCharacterE>(target);
  auto* character = target.As<TCharacterE>();
  ASSERT_EQ(character->BindResource(&kind), 0);
  character->lifeTracker.Bind(&kind.lifeValues);
  ASSERT_EQ(world.GetEntityManager().GetRoot().AddEntity(character), 0);
  ASSERT_TRUE(character->IsActive());
  std::vector<int32_t> events;
  world.Scripts()->onRun = [&](const std::string&) { events.push_back(world.Scripts()->GetEvent()); };
  player.control.SetLocked(character);
  player.control.ReleaseFocus();
  EXPECT_EQ(events, (std::vector<int32_t>{12, 13}));
  world.Scripts()->onRun = nullptr;
}

}  // namespace
