/*
 * Aims hostility links from an attacker at a target and checks the records that the target's
 * tracker keeps. A link needs an owner before it can be aimed, and a tracker needs an owner before
 * it accepts a registration. Several links from one attacker share a record whose count rises with
 * each aim and falls with each drop. Tick ages a record whose count is 0 and removes it once
 * 1,000,000 has elapsed, while HeardTracker logs the added and removed callbacks.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/Entity/Core/Hostility.h"
#include "game/Entity/Core/LocalEntity.h"

namespace {

// A tracker that logs what its owner hears.
class HeardTracker : public THostilityTrackerE {
 public:
  void OnHostileAdded(TKZEntity*) override { heard.push_back("added"); }
  void OnHostileRemoved(TKZEntity*) override { heard.push_back("removed"); }
  std::vector<std::string> heard;
};

class TrackedEntity : public TLocalEntity {
 public:
  // Returning null when tracked is false lets one class stand for targets with and without a
  // tracker.
  THostilityTrackerE* GetHostilityTracker() override { return tracked ? &tracker : nullptr; }
  HeardTracker tracker;
  bool tracked = true;
};

// Aim and drop read link, a tick reads elapsed, and a reset uses neither.
struct Step {
  enum Kind { kAim, kDrop, kTick, kReset };
  Kind kind;
  int32_t link;     // which of the two links (aim and drop)
  int64_t elapsed;  // tick
};

struct Case {
  const char* what;
  std::vector<Step> steps;
  int32_t records;  // left at the end
  // Compared only when records is above 0, because there is no record to read otherwise.
  int32_t count;    // the attacker's count (when listed)
  std::vector<std::string> heard;
};

TEST(HostilityTracker, TheLinksCountAndTheLastDropLingersOneSecond) {
  // In the second case 600,000 passes while link 1 still holds the count at 1. After the second
  // drop the record ages by 999,999 + 1 = 1,000,000 and goes.
  const Case cases[] = {
      {"two links: one record counting both, one added",
       {{Step::kAim, 0, 0}, {Step::kAim, 1, 0}},
       1, 2, {"added"}},
      {"both dropped: gone one second after the second drop",
       {{Step::kAim, 0, 0}, {Step::kAim, 1, 0}, {Step::kDrop, 0, 0}, {Step::kTick, 0, 600000},
        {Step::kDrop, 1, 0}, {Step::kTick, 0, 999999}, {Step::kTick, 0, 1}},
       0, 0, {"added", "removed"}},
      {"999,999 after the last drop keeps the record",
       {{Step::kAim, 0, 0}, {Step::kDrop, 0, 0}, {Step::kTick, 0, 999999}},
       1, 0, {"added"}},
      {"re-aimed within the second: kept, nothing heard again",
       {{Step::kAim, 0, 0}, {Step::kDrop, 0, 0}, {Step::kTick, 0, 500000}, {Step::kAim, 0, 0},
        {Step::kTick, 0, 2000000}},
       1, 1, {"added"}},
      {"the target leaves the world: records gone, nothing heard",
       {{Step::kAim, 0, 0}, {Step::kAim, 1, 0}, {Step::kReset, 0, 0}, {Step::kTick, 0, 2000000}},
       0, 0, {"added"}},
  };
  for (const Case& c : cases) {
    TERef targetRef, attackerRef;
    targetRef.Adopt(new TrackedEntity);
    attackerRef.Adopt(new TLocalEntity);
    auto* target = targetRef.As<TrackedEntity>();
    auto* attacker = attackerRef.As<TLocalEntity>();
    // Must precede the steps: a tracker without an owner refuses registrations, so no record would
    // appear.
    target->tracker.owner = target;
    THostilityLink links[2];
    for (THostilityLink& link : links) {
      InitHostilityLink(&link);
      // Setting the owner enables the link; aiming before this would have no effect.
      SetHostilityLinkOwner(&link, attacker);
    }
    for (const Step& step : c.steps) {
      switch (step.kind) {
        case Step::kAim: SetHostilityLinkTarget(target, &links[step.link]); break;
        case Step::kDrop: SetHostilityLinkTarget(nullptr, &links[step.link]); break;
        case Step::kTick: target->tracker.Tick(step.elapsed); break;
        case Step::kReset: target->tracker.Reset(); break;
      }
    }
    EXPECT_EQ(static_cast<int32_t>(target->tracker.records.size()), c.records) << c.what;
    if (c.records > 0) {
      EXPECT_EQ(target->tracker.FindRecord(attacker), 0) << c.what;
      EXPECT_EQ(target->tracker.records[0].count, c.count) << c.what;
    }
    // Compares the whole list, so a second "added" on re-aiming would fail.
    EXPECT_EQ(target->tracker.heard, c.heard) << c.what;
    for (THostilityLink& link : links) {
      DestroyHostilityLink(&link);
      EXPECT_EQ(link.registered, 0) << c.what;
      EXPECT_FALSE(link.owner) << c.what;
    }
    // The tracker's owner reference points back at the entity holding the tracker; Reset lets go
    // of it.
    target->tracker.Reset();
  }
}

TEST(HostilityTracker, LinksAtEntitiesWithoutATrackerStayUnregistered) {
  TERef propRef, attackerRef, targetRef;
  propRef.Adopt(new TrackedEntity);
  attackerRef.Adopt(new TLocalEntity);
  targetRef.Adopt(new TrackedEntity);
  auto* prop = propRef.As<TrackedEntity>();
  prop->tracked = false;
  auto* target = targetRef.As<TrackedEntity>();
  THostilityLink link;
  InitHostilityLink(&link);
  SetHostilityLinkTarget(target, &link);
  EXPECT_FALSE(link.target) << "not enabled: nothing";
  SetHostilityLinkOwner(&link, attackerRef.As<TKZEntity>());
  SetHostilityLinkTarget(prop, &link);
  // The link holds its target even when there is no tracker to register with.
  EXPECT_EQ(link.target.Get(), prop);
  EXPECT_EQ(link.registered, 0);
  // A target whose tracker has no owner refuses the registration.
  SetHostilityLinkTarget(target, &link);
  EXPECT_EQ(link.registered, 0);
  EXPECT_TRUE(target->tracker.records.empty());
  target->tracker.owner = target;
  // Dropping to null first makes the next call start from an unaimed link, now that the tracker
  // has an owner.
  SetHostilityLinkTarget(nullptr, &link);
  SetHostilityLinkTarget(target, &link);
  EXPECT_EQ(link.registered, 1);
  // A new owner leaves the old target first.
  TERef otherRef;
  otherRef.Adopt(new TLocalEntity);
  SetHostilityLinkOwner(&link, otherRef.As<TKZEntity>());
  EXPECT_FALSE(link.target);
  // The old owner's record stays with count 0, since no tick has aged it yet.
  EXPECT_EQ(target->tracker.records[0].count, 0);
  // Unbalanced: a record counted below 0 is never aged.
  target->tracker.Unregister(attackerRef.As<TKZEntity>());
  // The count went from 0 to -1, so even five times the removal limit leaves the record in place.
  target->tracker.Tick(5000000);
  ASSERT_EQ(target->tracker.records.size(), 1u);
  EXPECT_EQ(target->tracker.records[0].count, -1);
  target->tracker.ClearRecords();
  EXPECT_TRUE(target->tracker.records.empty());
  EXPECT_EQ(target->tracker.owner.Get(), target) << "the owner stays";
  DestroyHostilityLink(&link);
  target->tracker.Reset();
  // Clearing lets go of both references and tells no tracker.
  target->tracker.owner = target;
  // A destroyed link can be used again once it is given an owner.
  SetHostilityLinkOwner(&link, attackerRef.As<TKZEntity>());
  SetHostilityLinkTarget(target, &link);
  EXPECT_EQ(link.registered, 1);
  ClearHostilityLink(&link);
  EXPECT_EQ(link.enabled, 0);
  EXPECT_EQ(link.registered, 0);
  EXPECT_EQ(target->tracker.records[0].count, 1) << "not unregistered";
  target->tracker.Reset();
  // With the link cleared and the tracker reset, the adopting references are the ones left.
  EXPECT_EQ(attackerRef->GetRefCount(), 1);
  EXPECT_EQ(targetRef->GetRefCount(), 1);
}

}  // namespace
