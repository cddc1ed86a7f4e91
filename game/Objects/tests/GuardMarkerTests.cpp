// Guard markers without a player: the stored task settings, the offer and
// hiding that follow the priority set, and damaged archives.
#include <gtest/gtest.h>

#include "base/Object/EList.h"
#include "game/Objects/MarkerObjects.h"
#include "testsupport/ArchiveFixture.h"
#include "testsupport/ArchiveIO.h"

namespace {

using testsupport::ArchiveChunk;

TEST(GuardMarkerStoredForm, TheTaskSettingsLieUnder90) {
  TGuardMarkerOR written;
  written.task.spawnRadius = 6.0f;
  written.task.priorityLink.id = 4;
  const auto bytes = testsupport::WriteArchive(written);
  const auto entries = testsupport::ArchiveEntriesBetween(bytes, 90, 90);
  ASSERT_EQ(entries.size(), 1u);
  TTaskResource alone;
  alone.spawnRadius = 6.0f;
  alone.priorityLink.id = 4;
  // Comparing with a task written alone fixes the nesting: tag 90 holds that chunk byte for byte,
  // with nothing added by the marker.
  EXPECT_EQ(entries[0].second, testsupport::WriteArchive(alone)) << "the embedded task's own chunk";
  TGuardMarkerOR read;
  ASSERT_TRUE(testsupport::ReadArchive(read, bytes));
  EXPECT_EQ(read.task.spawnRadius, 6.0f);
  EXPECT_EQ(read.task.priorityLink.id, 4);
  // Tries each shorter length, from empty to one byte missing. The result is ignored because a cut
  // may or may not be reported; what matters is that reading ends without a crash. A new object
  // each time keeps earlier partial reads out.
  for (size_t cut = 0; cut < bytes.size(); ++cut) {
    TGuardMarkerOR damaged;
    testsupport::ReadArchive(damaged, bytes.data(), cut);
  }
}

TEST(GuardMarkers, WithoutAPrioritySetTheMarkerIsHiddenAndOffersNothing) {
  TGuardMarkerOR resource;
  TGuardMarkerOE marker;
  marker.resource = &resource;
  InteractionMatch match;
  EXPECT_TRUE(marker.IsHiddenMarker());
  // A hidden marker reports bit 0 alone; once a priority set is linked, bit 1 joins it and the
  // value becomes 3.
  EXPECT_EQ(marker.GetPresenceFlags(), 1u);
  EXPECT_EQ(marker.QueryComponentInteraction(nullptr, &match), -1);
  TTargetPrioritySet* set = nullptr;
  EXPECT_EQ(marker.GetTaskPrioritySet(nullptr, nullptr, &set), -1);

  TTargetPrioritySet priorities;
  // The target is set directly, without resolving an id. The marker looks at the link on each
  // call, so the same object changes from hidden to offering.
  resource.task.priorityLink.target = &priorities;
  EXPECT_FALSE(marker.IsHiddenMarker());
  EXPECT_EQ(marker.GetPresenceFlags(), 3u);
  EXPECT_EQ(marker.QueryComponentInteraction(nullptr, &match), 0) << "unclaimed";
  EXPECT_EQ(static_cast<TGuardMarkerOffer*>(match.record)->prioritySet, &priorities);
  EXPECT_EQ(marker.GetTaskPrioritySet(nullptr, nullptr, &set), 0);
  EXPECT_EQ(set, &priorities);
  EXPECT_FALSE(marker.AssignGuard(nullptr, false));
  marker.resource = nullptr;
}

}  // namespace
