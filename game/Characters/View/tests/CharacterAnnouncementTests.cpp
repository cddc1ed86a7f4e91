// A character picking lines from its announcement sets: the set's line
// limit, the strict minimum distance, the automatic flag, the one pick per
// collection and the lookup by name.
#include <gtest/gtest.h>

#include "game/Characters/Core/Character.h"
#include "game/Characters/Catalogue/CharacterCatalogue.h"
#include "kz/Entity/KZEntityManager.h"
#include "kz/World/KZAnnouncement.h"
#include "kz/World/tests/WorldTestDoubles.h"

namespace {

// Links one character to one set of two lines, so every expected count is 0, 1 or 2 and each test
// changes a single condition at a time.
class Announcements : public worldtest::WorldFixture {
 protected:
  void SetUp() override {
    WorldFixture::SetUp();
    RegisterAnnouncementClasses();
    RegisterCharacterClasses();
    set = new TKZAnnouncementSetE;
    set->SetAlias("BARKS");
    set->minimumDistance = 10.0f;
    set->lineLimit = 2;
    first = new TKZAnnouncementE;
    second = new TKZAnnouncementE;
    first->SetAlias("HELLO");
    second->SetAlias("BYE");
    set->announcements.Add(first);
    set->announcements.Add(second);
    // The set's list keeps both lines alive from here on, so the raw pointers stay usable in the
    // tests.
    first->Release();
    second->Release();
    map.GetAnnouncementSets().Add(set);
    set->Release();
    Start();
    character = new TCharacterE;
    // Takes its reference before the creation one is released, which keeps the raw character
    // pointer valid.
    held = character;
    character->Release();
    ASSERT_EQ(character->BindResource(&kind), 0);
    ASSERT_EQ(world.GetEntityManager().GetRoot().AddEntity(character), 0);
    auto* link = new TKZAnnouncementSetLinkE;
    link->SetTarget(set);
    character->announcementSets.Add(link);
    link->Release();
  }
  void TearDown() override {
    character->announcementSets.SetCount(0);
    map.Deactivate();
    WorldFixture::TearDown();
  }
  // Each collection replaces the earlier candidates: in the distance test the count falls from 1
  // to 0 with no pick between.
  int32_t Collect(float distance) {
    character->CollectAnnouncements(distance);
    return character->announcementCandidates.GetCount();
  }

  // Declared before held, so it is destroyed after that reference to the character bound to it is
  // gone.
  TCharacterR kind;
  TERef held;
  TCharacterE* character = nullptr;
  TKZAnnouncementSetE* set = nullptr;
  TKZAnnouncementE* first = nullptr;
  TKZAnnouncementE* second = nullptr;
};

}  // namespace

TEST_F(Announcements, ASetGivesLinesUntilItsLimitAndOnePickPerCollection) {
  ASSERT_EQ(Collect(5.0f), 2);
  TKZAnnouncementE* picked = character->PickRandomAnnouncement();
  EXPECT_TRUE(picked == first || picked == second);
  EXPECT_EQ(set->linesPlayed, 1);
  EXPECT_EQ(character->PickRandomAnnouncement(), nullptr) << "the list is emptied by the pick";
  EXPECT_EQ(set->linesPlayed, 1);
  ASSERT_EQ(Collect(5.0f), 2);
  EXPECT_NE(character->PickRandomAnnouncement(), nullptr);
  EXPECT_EQ(set->linesPlayed, 2);
  // Two picks bring linesPlayed to the lineLimit of 2, and the whole set is then withheld, even if
  // one line was never picked.
  EXPECT_EQ(Collect(5.0f), 0) << "\"Lines played from set\" reached";
}

TEST_F(Announcements, DistanceAndTheAutomaticFlagDecide) {
  EXPECT_EQ(Collect(10.0f), 0) << "equal to \"Minimum distance\": skipped";
  second->automatic = 0;
  EXPECT_EQ(Collect(1.0f), 1) << "a line that is not automatic is never collected";
  EXPECT_EQ(character->announcementCandidates.GetItem(0), first);
  // The upper bound is strict too: at distance 1 a maximum of 1 already excludes the line.
  first->maximumDistance = 1.0f;
  EXPECT_EQ(Collect(1.0f), 0);
  set->enabled = 0;
  // Puts the line back in range, so only the disabled set can explain the 0.
  first->maximumDistance = 30.0f;
  EXPECT_EQ(Collect(1.0f), 0) << "a disabled set";
}

TEST_F(Announcements, ALineFoundByNameCountsAgainstItsSet) {
  EXPECT_EQ(character->FindAnnouncementByName("NONE"), nullptr);
  EXPECT_EQ(set->linesPlayed, 0);
  // No collection ran before this, so the lookup does not depend on the candidate list; only the
  // successful one raises the count.
  EXPECT_EQ(character->FindAnnouncementByName("BYE"), second);
  EXPECT_EQ(set->linesPlayed, 1);
}
