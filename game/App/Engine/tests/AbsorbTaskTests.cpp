// The absorbable damage dealer's task as the started program reads it: made
// by its class id, stored under the dealer's field 71, and offered to minions
// only once its priority set is resolved.
#include <gtest/gtest.h>

#include "base/System/EBaseLibrary.h"
#include "game/App/Engine/Core.h"
#include "game/Components/AbsorbableDealer.h"
#include "game/Settings/Records/TargetPriorities.h"
#include "testsupport/ArchiveFixture.h"
#include "testsupport/ArchiveIO.h"

namespace {

using testsupport::ArchiveChunk;
using testsupport::ReadArchive;
using testsupport::WriteArchive;

TEST(AbsorbTask, TheStartedProgramMakesStoresAndReadsTheTask) {
  ASSERT_EQ(StartupBaseLibrary(), S_OK);
  // Clearing both hooks first means that whatever they hold later was set by the registration
  // below, not left by an earlier test in the same process.
  SetTaskInteractionReader(nullptr);
  SetTaskLinkResolver(nullptr);
  ASSERT_GE(RegisterGameClasses(), 0);

  TAbsorbableDamageDealerCR r;
  auto* task = r.task.As<TTaskResource>();
  ASSERT_NE(task, nullptr) << "the task is made by its class id";
  // Chunk 71 encloses the task's own fields: float 23 lands in spawnRadius and byte 24 in
  // sweepEnabled.
  ASSERT_TRUE(ReadArchive(r, ArchiveChunk().Chunk(71, ArchiveChunk().Float(23, 4.0f).Byte(24, 0)).Bytes()));
  EXPECT_EQ(task->spawnRadius, 4.0f);
  EXPECT_EQ(task->sweepEnabled, 0);
  TAbsorbableDamageDealerCR back;
  // Writing the resource and reading it into a second one shows that the two directions agree: 4.0
  // survives the round trip.
  ASSERT_TRUE(ReadArchive(back, WriteArchive(r)));
  EXPECT_EQ(back.task.As<TTaskResource>()->spawnRadius, 4.0f);

  TAbsorbableDamageDealerCE dealer;
  dealer.resource = &r;
  dealer.activated = 1;
  TInteractionQuery query;
  InteractionMatch match;
  // The dealer is activated and has its task, so the unresolved priority set alone accounts for
  // the -1.
  EXPECT_EQ(dealer.QueryComponentInteraction(&query, &match), -1) << "no priority set resolved";
  // Releasing the links leaves it unresolved.
  r.ReleaseLinks();
  EXPECT_EQ(dealer.QueryComponentInteraction(&query, &match), -1);

  TTargetPrioritySetList sets;
  TERef set;
  sets.CreateItem(set);
  sets.AddItem(set.As<TTargetPrioritySet>());
  // The link finds its set by id, so the id must be copied before Resolve searches the list.
  task->priorityLink.id = set.As<TTargetPrioritySet>()->id;
  task->priorityLink.Resolve(&sets);
  ASSERT_EQ(dealer.QueryComponentInteraction(&query, &match), 0);
  // The cast is unchecked; the kind compared below confirms which record the query returned.
  auto* record = static_cast<TAbsorbTaskInteraction*>(match.record);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->kind, TAbsorbableDamageDealerCE::kInteractionKindAbsorb);
  EXPECT_EQ(record->prioritySet, set.Get());
  EXPECT_EQ(record->spawnRadius, 4.0f);
  EXPECT_EQ(record->sweepEnabled, 0);
  r.ReleaseLinks();
  EXPECT_EQ(dealer.QueryComponentInteraction(&query, &match), -1) << "released with the dealer's links";
  // Detaches the dealer from the stack-held resource before either is destroyed.
  dealer.resource = nullptr;
}

}  // namespace
