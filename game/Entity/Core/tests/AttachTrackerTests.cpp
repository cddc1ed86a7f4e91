// The live attach trackers in a world: reservation by strategy, fallbacks
// and volumes, attach and detach with their events, counts, protection and
// membership, locks with delayed unlocks, hate, and the child's request
// keys, deadlines, callbacks and DetachAll.
#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

#include "game/Entity/Core/AttachTracker.h"
#include "game/Entity/Core/LifeTracker.h"
#include "game/Entity/Core/LocalEntity.h"
#include "game/Entity/Core/tests/EntityTestSupport.h"
#include "kz/Entity/KZEntityList.h"
#include "kz/Entity/KZEntityManager.h"
#include "kz/World/tests/WorldTestDoubles.h"
#include "render/Models/REModelResource.h"
#include "testsupport/ModelNodes.h"

using namespace worldtest;

namespace {

// Runs live parent and child trackers inside a test world. A child's RequestAttach asks the parent
// to reserve a point and returns a key; AttachRequest with that key turns the reservation into an
// attachment, and a detach from either side clears the parent's slot and the child's request.
// Along the way the parent keeps its counts, its member list and the protection count on the
// child's life tracker in step, which is what the tests compare. The resource supplies points,
// properties and volumes and has to be filled before the parent binds to it. Time comes from world
// ticks or is passed to Update, in microseconds.
class Child : public TLocalEntity {
 public:
  // The tracker needs its entity to act for it in the world, and the link has to be in place
  // before the first request.
  Child() { tracker.entity = this; }
  uint32_t GetPresenceFlags() override { return kPresencePlaced | kPresenceScheduled; }
  TEObject* GetAttachTrackerChild() override { return &tracker; }
  // Where the parent's attach and detach raise and lower protectionCount, so the tests can read
  // the effect directly on the child.
  TLifeTrackerE* GetOwnLifeTracker() override { return &life; }
  // A child leaving the world gives up every point it holds.
  void Deactivate() override {
    // Comes before the base call, so the points are given back while the child is still active in
    // the world.
    tracker.DetachAll();
    TLocalEntity::Deactivate();
  }
  TAttachTrackerChildE tracker;
  TLifeTrackerE life;
};

// Counts the calls of the lock hook, which lets a test see that each lock and each unlock reports
// its own change.
class CountingParentTracker : public TAttachTrackerParentE {
 public:
  void OnLockChanged() override { ++lockChanges; }
  int32_t lockChanges = 0;
};

// An entity that can be attached to. It offers its tracker and a member list, and attached
// children are entered in that list for as long as they hold on.
class Parent : public TLocalEntity {
 public:
  uint32_t GetPresenceFlags() override { return kPresencePlaced | kPresenceScheduled; }
  TEObject* GetAttachTrackerParent() override { return &tracker; }
  TKZEntityMemberList* GetMemberList() override { return &members; }
  // A parent leaving the world lets every child go.
  void Deactivate() override {
    // Lets go of the children before the base class takes the parent out of the world, while both
    // sides can still be updated.
    tracker.Unbind();
    TLocalEntity::Deactivate();
  }
  CountingParentTracker tracker;
  TKZEntityMemberList members{this};
};

// One recorded call of a detach callback. The info is stored by value, because the callback
// receives just a pointer to it.
struct DetachCall {
  int32_t key;
  TAttachDetachInfo info;
  void* data;
};

// Holds the resource, the placement, the parent and its children. The order in a test is to add
// points and volumes first and then call Bind, which creates the entities and binds the parent.
class AttachTrackerTest : public WorldFixture {
 protected:
  // The base fixture is set up first, and the classes are registered before the world starts.
  void SetUp() override {
    WorldFixture::SetUp();
    RegisterEntityTableClasses();
    RegisterLocalEntityClasses();
    RegisterComponentClasses();
    Start();
  }
  // The resource goes before the world lets its entities go.
  void TearDown() override {
    // A test may stop before it has made a parent, hence the check.
    if (parent) parent->tracker.Unbind();
    WorldFixture::TearDown();
  }
  template <class T>
  T* Add(TERef& ref) {
    // The ref takes over the reference from new. The returned pointer is borrowed and depends on
    // the ref and the world to keep the entity alive.
    ref = Adopted(new T);
    auto* entity = static_cast<T*>(ref.Get());
    EXPECT_EQ(world.GetEntityManager().GetRoot().AddEntity(entity), 0);
    return entity;
  }
  void TickTo(int64_t time) { world.SimulateTick(time); }
  // A point of the type at the position, with its property.
  void AddPoint(int32_t type, TEVector3 position, const char* name = nullptr) {
    // Point and property are added together, so both lists have the same length and one index
    // addresses both. The first call makes index 0.
    auto* point = new TAttachPoint;
    point->type = type;
    point->position = position;
    resource.points.Add(point);
    point->Release();
    auto* prop = new TATRAttachPointProp;
    prop->type = type;
    if (name) prop->name = name;
    resource.props.Add(prop);
    prop->Release();
  }
  // Parent and one child, bound over the resource's points.
  void Bind(int32_t children = 1) {
    parent = Add<Parent>(parentRef);
    // The ref from emplace_back is used just within Add. When the vector grows later the refs may
    // move, but the entities do not, so the pointers in kids stay valid.
    for (int32_t i = 0; i < children; ++i) kids.push_back(Add<Child>(childRefs.emplace_back()));
    // Short name for the first child. It means that children must be at least 1.
    child = kids[0];
    // Links are resolved by property name at this point, so a test that depends on them has to add
    // and name its points and volumes beforehand.
    resource.LinkVolumesToAttachPoints("parent");
    ASSERT_EQ(parent->tracker.Bind(parent, &resource, &placement), 0);
  }
  TAttachTrackerParentE& P() { return parent->tracker; }

  TAttachTrackerR resource;
  TAttachPlacement placement;
  TERef parentRef;
  std::vector<TERef> childRefs;
  Parent* parent = nullptr;
  Child* child = nullptr;
  std::vector<Child*> kids;
};

TEST_F(AttachTrackerTest, ReserveAttachDetachKeepsCountsMembershipAndEvents) {
  AddPoint(0, {1, 0, 0});
  AddPoint(0, {2, 0, 0});
  // Makes attaching to this point raise the child's protection count from 0 to 1 and detaching
  // lower it again.
  resource.props.GetProp(0)->invulnerableWhileAttached = 1;
  Bind();
  // The first two arguments are the type wanted and the strategy. The result is the request key,
  // which the later calls use instead of a point index.
  const int32_t key = child->tracker.RequestAttach(0, 0, parent, nullptr, nullptr, nullptr);
  EXPECT_EQ(key, 0);
  EXPECT_EQ(P().takenCount, 1);
  EXPECT_EQ(P().GetState(0)->state, TAttachTrackerParentE::kStateReserved);
  EXPECT_EQ(child->tracker.state, 1);
  // A reservation counts as taken but not as attached, so the point is blocked for others while
  // membership and protection wait for AttachRequest.
  EXPECT_FALSE(P().IsAttached(child));

  TickTo(5000);
  EXPECT_TRUE(child->tracker.AttachRequest(key, false));
  EXPECT_EQ(P().attachedCount, 1);
  // The time of the last tick, not the time of the reservation.
  EXPECT_EQ(P().firstAttachTime, 5000);
  EXPECT_EQ(child->tracker.state, 2);
  EXPECT_EQ(child->tracker.parent.Get(), parent);
  EXPECT_EQ(child->tracker.pointIndex, 0);
  EXPECT_EQ(child->life.protectionCount, 1);
  EXPECT_TRUE(ListContainsEntity(&parent->members.members, child));
  EXPECT_TRUE(P().IsAttached(child));
  EXPECT_TRUE(P().HasAttachedOfType(0));
  EXPECT_FALSE(P().HasAttachedOfType(1));
  EXPECT_TRUE(P().IsAnyTakenByType(0));
  // Attaching an attached point again is refused; so is a second attach
  // while attached without the detach flag, which changes nothing.
  EXPECT_FALSE(P().Attach(0, child, key));
  EXPECT_FALSE(child->tracker.AttachRequest(key, false));
  EXPECT_EQ(P().attachedCount, 1);

  // One call undoes everything the attach did: both counts, protection, membership, the child's
  // state and the request itself.
  EXPECT_TRUE(child->tracker.Detach(key));
  EXPECT_EQ(P().attachedCount, 0);
  EXPECT_EQ(P().takenCount, 0);
  EXPECT_EQ(child->life.protectionCount, 0);
  EXPECT_FALSE(ListContainsEntity(&parent->members.members, child));
  EXPECT_EQ(child->tracker.state, 0);
  EXPECT_EQ(child->tracker.pointIndex, -1);
  EXPECT_EQ(child->tracker.requests.GetCount(), 0);
  // The request went with the first detach, so the key means nothing now and the counts cannot be
  // lowered twice.
  EXPECT_FALSE(child->tracker.Detach(key));
}

TEST_F(AttachTrackerTest, DetachOfAReservedPointLowersOnlyTheTakenCount) {
  AddPoint(0, {1, 0, 0});
  Bind();
  const int32_t key = child->tracker.RequestAttach(0, 0, parent, nullptr, nullptr, nullptr);
  ASSERT_EQ(key, 0);
  // The point was reserved but never attached, so attachedCount must stay at 0 and not drop to -1.
  // The slot is emptied too, so the old key cannot match later.
  EXPECT_TRUE(P().Detach(0, child, key, nullptr));
  EXPECT_EQ(P().takenCount, 0);
  EXPECT_EQ(P().attachedCount, 0);
  EXPECT_EQ(P().GetState(0)->requestKey, -1);
  EXPECT_FALSE(P().GetState(0)->child);
}

TEST_F(AttachTrackerTest, DetachRefusesAnotherChildKeyOrIndex) {
  AddPoint(0, {1, 0, 0});
  resource.props.GetProp(0)->invulnerableWhileAttached = 1;
  Bind(2);
  Child* other = kids[1];
  const int32_t key = child->tracker.RequestAttach(0, 0, parent, nullptr, nullptr, nullptr);
  ASSERT_TRUE(child->tracker.AttachRequest(key, false));
  // Gives the second child a known starting count, so the last check shows that the refused detach
  // did not touch it.
  other->life.protectionCount = 0;
  // A detach must name the child and the key that hold the point. Either one being wrong is
  // refused and changes nothing.
  EXPECT_FALSE(P().Detach(0, other, key, nullptr));
  EXPECT_FALSE(P().Detach(0, child, key + 1, nullptr));
  // Below the range, the first index past the single point, and well beyond. DetachAttachPoint
  // reports the error as a negative number where the others return false.
  for (int32_t index : {-1, 1, 7}) {
    EXPECT_FALSE(P().Detach(index, child, key, nullptr));
    EXPECT_FALSE(P().Attach(index, child, key));
    EXPECT_LT(P().DetachAttachPoint(index, nullptr, 0, 0), 0);
  }
  EXPECT_EQ(P().attachedCount, 1);
  EXPECT_EQ(P().takenCount, 1);
  EXPECT_EQ(child->life.protectionCount, 1);
  EXPECT_EQ(other->life.protectionCount, 0);
}

TEST_F(AttachTrackerTest, ARefusedParentAttachIsNoSuccess) {
  AddPoint(0, {1, 0, 0});
  Bind(2);
  const int32_t key = child->tracker.RequestAttach(0, 0, parent, nullptr, nullptr, nullptr);
  // Another child took the point meanwhile (the parent refuses an attached
  // point).
  ASSERT_TRUE(P().Attach(0, kids[1], 9));
  EXPECT_FALSE(child->tracker.AttachRequest(key, false));
  EXPECT_FALSE(child->tracker.AttachRequest(42, false));  // no request carries it
}

// An attachment made directly on the parent has no request in the child's tracker. Each way of
// ending it must still restore counts, protection and membership, with or without a reservation by
// someone else underneath.
TEST_F(AttachTrackerTest, AttachmentsWithoutTheirOwnReservationAreUndoneByEveryDetachPath) {
  AddPoint(0, {1, 0, 0});
  resource.props.GetProp(0)->invulnerableWhileAttached = 1;
  Bind(2);
  Child* other = kids[1];
  // How the attachment ends: each detach path of the parent, and a new Bind.
  const std::vector<std::pair<const char*, std::function<void()>>> paths = {
      {"Detach", [&] { EXPECT_TRUE(P().Detach(0, other, 9, nullptr)); }},
      {"DetachAttachPoint", [&] { EXPECT_EQ(P().DetachAttachPoint(0, nullptr, 0, 0), 0); }},
      {"DetachAllOfType", [&] { P().DetachAllOfType(0, nullptr); }},
      {"Unbind", [&] { P().Unbind(); }},
      {"Bind", [&] { ASSERT_EQ(P().Bind(parent, &resource, &placement), 0); }},
  };
  // Five paths, each with and without a foreign reservation, make ten rounds on the same parent.
  // Whatever a round failed to undo would show up in the next one.
  for (const auto& [name, end] : paths) {
    for (bool reservedForAnother : {false, true}) {
      SCOPED_TRACE(testing::Message() << name << (reservedForAnother ? ", over another's reservation" : ""));
      // After the Unbind path the parent has no points, so it is bound again before the next
      // round.
      if (P().GetPointCount() == 0) {
        ASSERT_EQ(P().Bind(parent, &resource, &placement), 0);
      }
      if (reservedForAnother) {
        ASSERT_GE(child->tracker.RequestAttach(0, 0, parent, nullptr, nullptr, nullptr), 0);
      }
      ASSERT_TRUE(P().Attach(0, other, 9));
      // Taking over a reserved point does not count it a second time: takenCount is 1 in both
      // variants.
      EXPECT_EQ(P().takenCount, 1);
      EXPECT_EQ(other->life.protectionCount, 1);
      end();
      EXPECT_EQ(other->life.protectionCount, 0);
      EXPECT_EQ(child->life.protectionCount, 0);
      EXPECT_FALSE(ListContainsEntity(&parent->members.members, other));
      EXPECT_EQ(P().attachedCount, 0);
      EXPECT_EQ(P().takenCount, 0);
      // The first child may still hold the request whose point was taken over. Dropping it gives
      // the next round a clean start.
      child->tracker.DetachAll();
    }
  }
}

TEST_F(AttachTrackerTest, StrategiesAndFallbacks) {
  AddPoint(0, {2, 0, 0});
  AddPoint(0, {-2, 0, 0});
  AddPoint(0, {0, 0, 5});
  AddPoint(0, {0, 0, 9});
  Bind(3);
  // Nearest, equal distances: the lower index.
  EXPECT_EQ(P().ReserveAttachPoint(0, 0, child, 0, nullptr, nullptr, nullptr), 0);
  // Priority: the highest.
  resource.props.GetProp(2)->priority = 4.0f;
  // Strategy 2 goes by priority, so point 2 with priority 4 wins over point 1, which is nearer.
  // Points 0 and 2 are now taken.
  EXPECT_EQ(P().ReserveAttachPoint(0, 2, kids[1], 0, nullptr, nullptr, nullptr), 2);
  // A requested point that is hated falls back to the strategy search.
  P().HateAttachPoint(1);
  const int32_t requested = 1;
  // Point 1 was asked for but is hated, and 0 and 2 are taken, so the search ends at point 3
  // although it is the farthest.
  EXPECT_EQ(P().ReserveAttachPoint(0, 0, kids[2], 0, nullptr, nullptr, &requested), 3);
  EXPECT_TRUE(P().Detach(3, kids[2], 0, nullptr));
  // Options that exclude every free point: the hated point with fallback,
  // -1 without.
  TAttachReserveOptions options;
  // With 3 excluded and 0 and 2 taken, just the hated point 1 is left. allowFallback decides
  // between returning it and giving up.
  options.excludedIndex = 3;
  options.allowFallback = false;
  EXPECT_EQ(P().ReserveAttachPoint(0, 0, kids[2], 0, nullptr, &options, nullptr), -1);
  options.allowFallback = true;
  EXPECT_EQ(P().ReserveAttachPoint(0, 1, kids[2], 0, nullptr, &options, nullptr), 1);
  // Unknown strategy.
  EXPECT_EQ(P().ReserveAttachPoint(0, 9, kids[2], 1, nullptr, nullptr, nullptr), -1);
}

TEST_F(AttachTrackerTest, ExcludedPointsAndTheRequestedIndex) {
  AddPoint(0, {1, 0, 0});
  AddPoint(0, {9, 0, 0});
  AddPoint(0, {8, 0, 0});
  Bind();
  const int32_t requested = 2;
  TAttachReserveOptions options;
  options.excludedIndex = 0;
  // An exclusion outweighs the explicit wish: 2 is asked for but excluded, 0 is excluded as well,
  // and so 1 is returned although it lies farthest away.
  options.excludedIndices = {2};
  EXPECT_EQ(P().ReserveAttachPoint(0, 0, child, 0, nullptr, &options, &requested), 1);
  // Without exclusions the requested index is granted at once, even though point 0 is free and
  // much nearer.
  EXPECT_EQ(P().ReserveAttachPoint(0, 0, child, 1, nullptr, nullptr, &requested), 2);
}

TEST_F(AttachTrackerTest, FullTrackerAndTypes) {
  // A point of type 255 keeps its index but cannot be reserved, whether 255 or any type is asked
  // for. It is the nearest here, so a search that considered it would return 0.
  AddPoint(255, {1, 0, 0});
  AddPoint(0, {2, 0, 0});
  AddPoint(0, {3, 0, 0});
  Bind(3);
  // CountAttached counts the points that match the type, not the attachments: it gives 2 before
  // anything is reserved and still 2 at the end, when both points are taken.
  EXPECT_EQ(P().CountAttached(254), 2);
  EXPECT_EQ(P().CountAttached(0), 2);
  EXPECT_EQ(P().CountAttached(255), 0);
  EXPECT_EQ(P().ReserveAttachPoint(255, 0, child, 0, nullptr, nullptr, nullptr), -1);
  EXPECT_EQ(P().ReserveAttachPoint(254, 0, child, 0, nullptr, nullptr, nullptr), 1);
  EXPECT_EQ(P().ReserveAttachPoint(0, 0, kids[1], 0, nullptr, nullptr, nullptr), 2);
  // Both usable points are reserved by now, so none is free for the third child. A null child gets
  // no point either.
  EXPECT_FALSE(P().HasFreeAttachPoint(kids[2], 254, nullptr));
  EXPECT_FALSE(P().HasFreeAttachPoint(nullptr, 254, nullptr));
  EXPECT_EQ(P().CountAttached(254), 2);
}

TEST_F(AttachTrackerTest, LocksAndDelayedUnlocks) {
  AddPoint(0, {1, 0, 0});
  AddPoint(7, {1, 0, 0});
  Bind();
  TickTo(1000);
  P().Lock();
  EXPECT_EQ(parent->tracker.lockChanges, 1);
  // The lock closes type 0 and leaves type 7 open. The second argument is the type, so 7 is not an
  // index here.
  EXPECT_FALSE(P().CanReserve(child, 0, nullptr));
  EXPECT_TRUE(P().CanReserve(child, 7, nullptr));
  EXPECT_FALSE(child->tracker.CanAttachTo(parent, nullptr));
  const TEVector3 ahead = {0, 0, 1};
  EXPECT_FALSE(P().HasVolumeFacing(&ahead));

  // Raises the lock count to 2, which the unlocks queued below then bring down one by one.
  P().Lock();
  TERef first = Adopted(new TEObject);
  TERef second = Adopted(new TEObject);
  P().AddDelayedUnlock(1.0f, first.Get());
  P().AddDelayedUnlock(1.0f, second.Get());
  // Added last but due first, so it must be sorted to the front. A null requester is allowed.
  P().AddDelayedUnlock(0.5f, nullptr);
  ASSERT_EQ(P().delayedUnlocks.GetCount(), 3);
  EXPECT_EQ(P().delayedUnlocks.GetInfo(0)->requester.Get(), nullptr);
  EXPECT_EQ(P().delayedUnlocks.GetInfo(1)->requester.Get(), first.Get());  // equal times keep their order
  EXPECT_EQ(P().delayedUnlocks.GetInfo(2)->requester.Get(), second.Get());
  // The tick at 1000 plus one second, or 1000000 microseconds.
  EXPECT_EQ(P().delayedUnlocks.GetInfo(1)->unlockTime, 1001000);
  // One microsecond before the second deadline. Just the half-second unlock, due at 501000, has
  // run: the count goes from 2 to 1, and two locks plus one unlock make three changes.
  P().Update(1001000 - 1, 0);
  EXPECT_EQ(P().lockCount, 1);
  EXPECT_EQ(parent->tracker.lockChanges, 3);
  // An unlock is due when its time is reached, not after it. Both remaining ones run in this
  // single update, and the count goes from 1 to -1.
  P().Update(1001000, 1000000);
  EXPECT_EQ(P().lockCount, -1);
  EXPECT_EQ(parent->tracker.lockChanges, 5);
  EXPECT_EQ(P().delayedUnlocks.GetCount(), 0);
}

// A new binding starts without the old run's locks: the delayed unlocks
// that would lift them go too, and let their requesters go (an owner that
// requested its own would otherwise hold itself).
TEST_F(AttachTrackerTest, ABindingAnewDropsThePendingDelayedUnlocks) {
  AddPoint(0, {1, 0, 0});
  Bind();
  TickTo(1000);
  P().Lock();
  TERef requester = Adopted(new TEObject);
  P().AddDelayedUnlock(1.0f, requester.Get());
  ASSERT_EQ(P().delayedUnlocks.GetCount(), 1);
  ASSERT_EQ(P().Bind(parent, &resource, &placement), 0);
  EXPECT_EQ(P().delayedUnlocks.GetCount(), 0);
  // One reference is the test's own, so the queue must have given up the one it held while the
  // unlock was pending.
  EXPECT_EQ(requester->GetRefCount(), 1) << "the requester is let go";
  // Well past the old unlock time of 1001000. An entry that had survived the new binding would
  // take the count to -1 here.
  P().Update(5000000, 4000000);
  EXPECT_EQ(P().lockCount, 0) << "nothing lifts a lock that is no longer there";
}

TEST_F(AttachTrackerTest, HateGrowsToTheMaximumAndRunsDown) {
  AddPoint(0, {1, 0, 0});
  resource.SetHateTimeMaximum(10.0f);
  Bind();
  // The steps shrink as the hate time grows. With a maximum of 10 the first call gives 5, and the
  // next values fit adding 5 divided by the current time: 5 + 5/5 is 6, and 6 + 5/6 is about
  // 6.8333.
  const float expected[] = {5.0f, 6.0f, 6.8333335f};
  for (float value : expected) {
    P().HateAttachPoint(0);
    EXPECT_FLOAT_EQ(P().GetState(0)->hateTime, value);
  }
  // Changing the resource takes effect without a new Bind. The next call caps the time at 3, even
  // though that is less than the 6.8333 already reached.
  resource.SetHateTimeMaximum(3.0f);
  P().HateAttachPoint(0);
  EXPECT_FLOAT_EQ(P().GetState(0)->hateTime, 3.0f);
  EXPECT_FALSE(P().HasFreeAttachPoint(child, 0, nullptr));
  // The second argument is the elapsed time: 2.5 seconds take 3 down to 0.5. The next update stops
  // at 0 instead of going to -2, and the point is free again.
  P().Update(0, 2500000);
  EXPECT_FLOAT_EQ(P().GetState(0)->hateTime, 0.5f);
  P().Update(0, 2500000);
  EXPECT_EQ(P().GetState(0)->hateTime, 0.0f);
  EXPECT_TRUE(P().HasFreeAttachPoint(child, 0, nullptr));
}

TEST_F(AttachTrackerTest, RequestKeysSkipHeldOnesAndTheDeadlineGatesType0) {
  AddPoint(0, {1, 0, 0});
  AddPoint(2, {1, 0, 0});
  AddPoint(2, {1, 0, 0});
  Bind();
  TAttachTrackerChildE& c = child->tracker;
  EXPECT_EQ(c.NextRequestKey(), 0);
  EXPECT_EQ(c.NextRequestKey(), 1);
  // Enters a request under key 3 by hand. With lastKey at 2 the next candidate is 3, which is
  // held, so the search moves on to 4.
  c.AddRequest(parent, 3, 5);
  c.lastKey = 2;
  EXPECT_EQ(c.NextRequestKey(), 4);  // 3 is held
  c.RemoveRequest(3);
  // Starts the keys again from the beginning, so the first successful request below gets key 0.
  c.Reset();

  TickTo(1000000);
  // The new deadline is the current time plus the duration, 2000000. The second call would give
  // 1500000, which is earlier and therefore ignored.
  c.ExtendDeadline(1000000, 0);
  c.ExtendDeadline(500000, 0);  // never shortened
  EXPECT_EQ(c.deadline, 2000000);
  EXPECT_FALSE(c.IsDeadlinePassed());
  EXPECT_EQ(c.RequestAttach(0, 0, parent, nullptr, nullptr, nullptr), -1);
  EXPECT_EQ(P().takenCount, 0);  // the target was not asked
  // Type 2 is not held back by the deadline. Getting key 0 also shows that the refused request
  // before it did not use up a key.
  EXPECT_EQ(c.RequestAttach(2, 0, parent, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(P().takenCount, 1);
  // Exactly the deadline, which already counts as passed, so the type 0 request goes through with
  // the next key.
  TickTo(2000000);
  EXPECT_TRUE(c.IsDeadlinePassed());
  EXPECT_EQ(c.RequestAttach(0, 0, parent, nullptr, nullptr, nullptr), 1);
  EXPECT_EQ(c.RequestAttach(0, 0, nullptr, nullptr, nullptr, nullptr), -1);
}

// The callback is a plain function and cannot capture anything, so the running test leaves the
// address of its list here. It has to be set before the first detach.
std::vector<DetachCall>* gCalls = nullptr;
void RecordDetach(TAttachTrackerParentE*, TAttachTrackerChildE*, int32_t key, const TAttachDetachInfo* info,
                  void* data) {
  // Copies the info, because the pointer need not stay valid after the callback returns.
  gCalls->push_back({key, *info, data});
}

TEST_F(AttachTrackerTest, DetachEventsCallTheCallbackOnceAndDetachAllGoesBackwards) {
  AddPoint(0, {1, 0, 0});
  AddPoint(0, {2, 0, 0});
  AddPoint(0, {3, 0, 0});
  Bind();
  std::vector<DetachCall> calls;
  gCalls = &calls;
  TAttachTrackerChildE& c = child->tracker;
  int32_t keys[3];
  for (int32_t& key : keys) {
    key = c.RequestAttach(254, 0, parent, nullptr, nullptr, nullptr);
    ASSERT_GE(key, 0);
    // The callback belongs to one key, so each request registers its own along with the data
    // pointer that is handed back to it.
    c.SetDetachCallback(key, &RecordDetach, &calls);
  }
  EXPECT_TRUE(c.HasRequestWithCallback(&RecordDetach));
  ASSERT_TRUE(c.AttachRequest(keys[0], false));
  // The flag set to true makes the child leave its current point first. That detach reports key
  // 0's request with reason 1, and the callback runs before the new attachment is in place.
  ASSERT_TRUE(c.AttachRequest(keys[1], true));  // detaches the current one first
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].key, keys[0]);
  EXPECT_EQ(calls[0].info.firstWord, 0);
  EXPECT_EQ(calls[0].info.knockOff, 0);
  EXPECT_EQ(calls[0].info.reason, 1);
  EXPECT_EQ(calls[0].data, &calls);
  EXPECT_EQ(c.pointIndex, 1);

  // A knock-off passes the parent's info on.
  calls.clear();
  // The first point was freed by the switch above and is the only free one, so this request
  // reserves index 0. It is never attached.
  const int32_t again = c.RequestAttach(254, 0, parent, nullptr, nullptr, nullptr);
  c.SetDetachCallback(again, &RecordDetach, nullptr);
  TAttachDetachInfo info = {3, 1, 4};
  // A detach started by the parent calls the callback for a mere reservation as well. The reason 4
  // arrives unchanged, and the 250000 ends up as the child's deadline.
  P().DetachAttachPoint(0, &info, 250000, 0);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].info.reason, 4);
  EXPECT_EQ(c.deadline, 250000);

  calls.clear();
  c.DetachAll();
  ASSERT_EQ(calls.size(), 2u);
  // Two requests are left, the attached one and a later reservation. Going backwards lets
  // DetachAll remove requests from the list as it goes, so the newest is reported first.
  EXPECT_EQ(calls[0].key, keys[2]);
  EXPECT_EQ(calls[1].key, keys[1]);
  EXPECT_EQ(c.state, 0);
  EXPECT_EQ(P().takenCount, 0);
  EXPECT_FALSE(c.HasRequestWithCallback(&RecordDetach));
  // The list is local to this test, so the global pointer must not outlive it.
  gCalls = nullptr;
}

TEST_F(AttachTrackerTest, AnyTypeDetachesEveryPointAndUnbindEndsAll) {
  AddPoint(0, {1, 0, 0});
  AddPoint(3, {2, 0, 0});
  Bind(2);
  const int32_t a = child->tracker.RequestAttach(0, 0, parent, nullptr, nullptr, nullptr);
  const int32_t b = kids[1]->tracker.RequestAttach(3, 0, parent, nullptr, nullptr, nullptr);
  ASSERT_TRUE(child->tracker.AttachRequest(a, false));
  ASSERT_TRUE(kids[1]->tracker.AttachRequest(b, false));
  // Detaches the second child alone, since the first one holds a point of type 0.
  P().DetachAllOfType(3, nullptr);
  EXPECT_EQ(P().attachedCount, 1);
  EXPECT_EQ(kids[1]->tracker.state, 0);
  P().Unbind();
  EXPECT_EQ(P().attachedCount, 0);
  EXPECT_EQ(child->tracker.state, 0);
  // Unbinding also gives up the points themselves, so a later use needs a new Bind.
  EXPECT_EQ(P().GetPointCount(), 0);
}

TEST_F(AttachTrackerTest, AttachedChildrenMoveWithTheParent) {
  AddPoint(0, {0, 0, 0});
  // Ties the point to the model's first node, from which the child's place is worked out.
  resource.points.GetPoint(0)->nodeIndex = 0;
  Bind();
  TREModelResource model;
  testsupport::AddModelNode(&model, "Hookup_0", 0.0f, 1.0f, 0.0f);
  const int32_t key = child->tracker.RequestAttach(254, 0, parent, nullptr, nullptr, nullptr);
  ASSERT_TRUE(child->tracker.AttachRequest(key, false));
  TEMatrix4x4 moveTo;
  MatrixFromTranslation(&moveTo, {10.0f, 0.0f, 4.0f});
  TAttachPlacement moved;
  moved.model = &model;
  moved.world = &moveTo;
  ASSERT_EQ(P().UpdateAttachedTransforms(&moved), 0);
  // The node lies at height 1 and the parent is moved by 10 in x and 4 in z, which puts the child
  // at (10, 1, 4).
  EXPECT_FLOAT_EQ(child->worldTransform.position.x, 10.0f);
  EXPECT_FLOAT_EQ(child->worldTransform.position.y, 1.0f);
  EXPECT_FLOAT_EQ(child->worldTransform.position.z, 4.0f);
  // Compares addresses: the key leads to the tracker's own point and to the resource's own
  // property, not to copies.
  EXPECT_EQ(child->tracker.GetAttachPoint(key), P().points.GetPoint(0));
  EXPECT_EQ(child->tracker.GetAttachPointProp(key), resource.props.GetProp(0));
  EXPECT_EQ(P().UpdateAttachedTransforms(nullptr), -1);
}

// ---- volumes ---------------------------------------------------------------

TAttachTrackerVolumeR* AddVolume(TAttachTrackerR* tracker, const char* linkedPoint) {
  auto* volume = new TAttachTrackerVolumeR;
  // With null the volume is linked to no point.
  if (linkedPoint) volume->linkedPointNames.Add(linkedPoint, 0);
  tracker->volumes.volumes.Add(volume);
  volume->Release();
  return volume;
}

TEST_F(AttachTrackerTest, VolumesGateThePointsTheyAreLinkedTo) {
  AddPoint(0, {0, 0, 0}, "gated");
  TAttachTrackerVolumeR* volume = AddVolume(&resource, "gated");
  Bind();
  // The default capsule has radius 2 and a half height of 1, so it reaches 2 sideways and 1 + 2 =
  // 3 upwards. Both limits still count as inside, and 0.01 more is outside.
  const TEVector3 positions[] = {{2.0f, 0.0f, 0.0f}, {2.01f, 0.0f, 0.0f}, {0.0f, 3.0f, 0.0f}, {0.0f, 3.01f, 0.0f}};
  const bool passes[] = {true, false, true, false};
  for (int i = 0; i < 4; ++i) {
    child->worldTransform.position = positions[i];
    EXPECT_EQ(P().HasFreeAttachPoint(child, 0, nullptr), passes[i]) << i;
  }
  // The bypass flag skips the geometry, not the filter.
  const uint8_t bypass = 1;
  EXPECT_TRUE(P().HasFreeAttachPoint(child, 0, &bypass));
  volume->allowFilter.othersMode = TATRAttachVolumeAllowFilter::kModeRefuse;
  EXPECT_FALSE(P().HasFreeAttachPoint(child, 0, &bypass));
  volume->allowFilter.othersMode = 0;

  // Inside an enabled inner capsule: refused.
  volume->volume.innerEnabled = 1;
  volume->volume.inner.SetRadius(1.0f);
  // The geometry is bound again after each change, whereas the filter change above took effect
  // without that.
  ASSERT_EQ(P().Bind(parent, &resource, &placement), 0);
  // At 0.5 the child is within the inner radius of 1. At 1.5 it stands between the inner and the
  // outer capsule, where attaching is allowed.
  child->worldTransform.position = {0.5f, 0.0f, 0.0f};
  EXPECT_FALSE(P().HasFreeAttachPoint(child, 0, nullptr));
  child->worldTransform.position = {1.5f, 0.0f, 0.0f};
  EXPECT_TRUE(P().HasFreeAttachPoint(child, 0, nullptr));

  // A weak spot of 90 degrees towards +z.
  volume->volume.innerEnabled = 0;
  volume->volume.weakSpot.SetRange(90.0f);
  ASSERT_EQ(P().Bind(parent, &resource, &placement), 0);
  child->worldTransform.position = {0.0f, 0.0f, 1.0f};
  EXPECT_TRUE(P().HasFreeAttachPoint(child, 0, nullptr));
  // The request goes through the same volume test as the query, so both have to agree, here and in
  // the refusal below.
  EXPECT_EQ(child->tracker.RequestAttach(0, 0, parent, nullptr, nullptr, nullptr), 0);
  // Frees the point again, so the refusal that follows comes from the weak spot and not from a
  // taken point.
  child->tracker.DetachAll();
  child->worldTransform.position = {0.0f, 0.0f, -1.0f};
  EXPECT_FALSE(P().HasFreeAttachPoint(child, 0, nullptr));
  EXPECT_EQ(child->tracker.RequestAttach(0, 0, parent, nullptr, nullptr, nullptr), -1);
}

TEST_F(AttachTrackerTest, AHookUpOnAMissingPointFailsTheBind) {
  AddPoint(0, {0, 0, 0}, "a");
  TAttachTrackerVolumeR* volume = AddVolume(&resource, "a");
  volume->hookUp.mode = 1;
  volume->hookUp.pointName = "b";
  // Added by hand, since the fixture's Bind expects success and this test needs the failure.
  parent = Add<Parent>(parentRef);
  EXPECT_EQ(parent->tracker.Bind(parent, &resource, &placement), -1);
  volume->hookUp.pointName = "a";
  // A failed bind leaves the tracker usable: once the name exists, the same call succeeds and the
  // name has been resolved to index 0.
  EXPECT_EQ(parent->tracker.Bind(parent, &resource, &placement), 0);
  EXPECT_EQ(parent->tracker.GetVolumeInstance(0)->hookUpIndex, 0);
  EXPECT_EQ(parent->tracker.Bind(nullptr, &resource, &placement), -1);
}

TEST_F(AttachTrackerTest, VerdictsAreCachedInlineUpTo64Volumes) {
  AddPoint(0, {0, 0, 0});
  for (int32_t count : {64, 65}) {
    // Empties the volume list, so the second round has exactly 65 volumes and not 64 more.
    resource.volumes.volumes.SetCapacity(0);
    for (int32_t i = 0; i < count; ++i) AddVolume(&resource, nullptr);
    // Entities are created in the first round only. The Bind after it lets the existing parent
    // pick up the new volume list.
    if (!parent) Bind();
    ASSERT_EQ(P().Bind(parent, &resource, &placement), 0);
    child->worldTransform.position = {0.0f, 0.0f, 0.0f};
    TAttachVolumeTest test;
    ASSERT_EQ(test.Bind(&P(), child, nullptr), 0);
    EXPECT_TRUE(test.Passes(count - 1));
    // 64 verdicts still fit in the test object itself, and one more volume makes it use other
    // storage. The answers have to be the same either way.
    EXPECT_EQ(test.UsesInlineCache(), count == 64);
    // The verdict is kept: moving the child away changes nothing for this
    // request.
    child->worldTransform.position = {50.0f, 0.0f, 0.0f};
    EXPECT_TRUE(test.Passes(count - 1));
    // Volume 0 had not been asked about before, so it is judged now, with the child 50 away. An
    // index equal to the count is refused.
    EXPECT_FALSE(test.Passes(0));
    EXPECT_FALSE(test.Passes(count));
  }
  TAttachVolumeTest unbound;
  EXPECT_EQ(unbound.Bind(nullptr, child, nullptr), -1);
}

TEST_F(AttachTrackerTest, PickVolumeFacingTakesAFacingOneElseTheNearestEdge) {
  AddPoint(0, {0, 0, 0});
  for (float offset : {0.0f, 90.0f, 180.0f}) {
    TAttachTrackerVolumeR* volume = AddVolume(&resource, nullptr);
    // Each volume faces 30 degrees to either side of its direction. Offsets 0, 90 and 180 point
    // these towards +z, +x and -z, in the order of the volume indices.
    volume->volume.weakSpot.SetRange(60.0f);
    volume->volume.weakSpot.SetOffset(offset);
  }
  Bind();
  EXPECT_EQ(P().PickVolumeFacing({1.0f, 0.0f, 0.0f}), 1);
  EXPECT_TRUE(P().AnyVolumeFacing({0.0f, 0.0f, -1.0f}));
  // Between +x and -z (nearer -z): nothing faces it, the -z volume's edge is
  // nearest.
  const TEVector3 between = {-0.5f, 0.0f, -0.866f};
  // The direction is almost exactly 30 degrees from -z. Its z part of 0.866 stays just under cos
  // 30, about 0.8660254, so the third volume misses it by a hair and is then picked as the nearest
  // edge.
  EXPECT_FALSE(P().AnyVolumeFacing(between));
  EXPECT_EQ(P().PickVolumeFacing(between), 2);
  EXPECT_FALSE(P().HasVolumeFacing(nullptr));
}

}  // namespace
