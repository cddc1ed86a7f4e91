// The game local entity: messages, fade-out and removal, visibility mode and
// range, life queries, component queries and the geometry helpers.
#include <gtest/gtest.h>

#include <limits>

#include <cstddef>
#include <new>
#include <cmath>
#include <vector>

#include "game/Entity/Core/tests/EntityTestSupport.h"
#include "game/Entity/Core/LifeTracker.h"
#include "game/Entity/Core/LocalEntity.h"
#include "base/Storage/EObjectCopy.h"
#include "kz/Entity/KZEntityManager.h"

namespace {

// Records the messages it is sent after the entity's own handling.
class ProbeEntity : public TLocalEntity {
 public:
  void Notify(TENotifyMessage* message) override {
    // Noted before the base handles it, so messages sent during that handling follow the one that
    // caused them; the life check test compares that order. A null message is not noted but still
    // passed on.
    if (message) codes.push_back(message->code);
    TLocalEntity::Notify(message);
  }
  std::vector<int32_t> codes;
};

// Sends a message with just its code set. It goes straight to Notify, so the effect can be checked
// as soon as this returns.
void Send(TLocalEntity& entity, int32_t code) {
  TENotifyMessage message;
  InitNotifyMessage(&message);
  message.code = code;
  entity.Notify(&message);
}

TEST(LocalEntityTest, EnableDisableMessages) {
  TLocalEntity entity;
  EXPECT_EQ(entity.enabled, 1);
  Send(entity, TLocalEntity::kMessageDisable);
  EXPECT_EQ(entity.enabled, 0);
  Send(entity, TLocalEntity::kMessageEnable);
  EXPECT_EQ(entity.enabled, 1);
}

TEST(LocalEntityTest, LifeCheckWithoutTrackerBecomesNoTrackerMessage) {
  ProbeEntity entity;
  // An entity without a tracker counts as dead, not as unharmed, and the life check then reports
  // the lack of a tracker by a message of its own.
  EXPECT_TRUE(entity.IsDead());
  EXPECT_FALSE(entity.HasLifeLeft());
  Send(entity, TLocalEntity::kMessageLifeCheck);
  EXPECT_EQ(entity.codes, (std::vector<int32_t>{TLocalEntity::kMessageLifeCheck, TLocalEntity::kMessageNoLifeTracker}));

  ProbeEntity alive;
  TERef component = Adopted(new TLifeTrackerCE());
  // A plain pointer for convenience; the reference in component keeps the object alive to the end
  // of the test.
  auto* ce = static_cast<TLifeTrackerCE*>(component.Get());
  ce->tracker->life = 5.0f;
  alive.AddComponent(ce);
  EXPECT_FALSE(alive.IsDead());
  EXPECT_TRUE(alive.HasLifeLeft());
  Send(alive, TLocalEntity::kMessageLifeCheck);
  // The entity itself adds nothing; its tracker, reached through the
  // component, takes the kill (damage taken, then the death notice).
  EXPECT_EQ(alive.codes, (std::vector<int32_t>{TLocalEntity::kMessageLifeCheck, TLifeTrackerE::kMessageDamageTaken,
                                               TLifeTrackerE::kMessageDied}));
  EXPECT_TRUE(alive.IsDead());
  ce->flags &= static_cast<uint8_t>(~TKZEComponentE::kFlagEnabled);  // inactive tracker counts as none
  EXPECT_EQ(alive.GetLifeTracker(), nullptr);
  alive.RemoveComponent(ce);
}

TEST(LocalEntityTest, FadeOutSetsTimesAndUpdateRemovesAfterThem) {
  TLocalEntity entity;
  entity.StartFadeOut(0.0f, 0.0f);
  EXPECT_EQ(entity.fadeStartTime, 0);
  EXPECT_EQ(entity.removalTime, 0);  // at or below 0: no removal pending
  // The duration counts from the end of the delay: 1.5 s gives a start of 1500000 microseconds,
  // and 2 s more gives a removal at 3500000.
  entity.StartFadeOut(1.5f, 2.0f);
  EXPECT_EQ(entity.fadeStartTime, 1500000);
  EXPECT_EQ(entity.removalTime, 3500000);
  entity.StartFadeOut(-1.0f, 0.5f);  // negative times are not rejected
  EXPECT_EQ(entity.fadeStartTime, -1000000);

  // Seconds beyond the range, infinite or not a number clamp; times saturate.
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // 1e13 s would be 1e19 microseconds, above the 64-bit limit of about 9.22e18, so it stops there.
  // 5e12 is stored in a float as 4999999913984, which still fits, but adding it twice does not.
  // Not a number counts as 0, and a negative duration added to the lowest value stays at the
  // lowest value.
  struct Case {
    float delay, duration;
    int64_t start, removal;
  } cases[] = {{1e13f, 1.0f, INT64_MAX, INT64_MAX}, {5e12f, 5e12f, 4999999913984000000, INT64_MAX},
               {1.0f, 1e13f, 1000000, INT64_MAX},
               {inf, inf, INT64_MAX, INT64_MAX},    {nan, 2.0f, 0, 2000000},
               {-inf, -1.0f, INT64_MIN, INT64_MIN}};
  for (const Case& c : cases) {
    entity.StartFadeOut(c.delay, c.duration);
    EXPECT_EQ(entity.fadeStartTime, c.start) << c.delay << " " << c.duration;
    EXPECT_EQ(entity.removalTime, c.removal) << c.delay << " " << c.duration;
  }
}

// A local entity on the manager's own scheduler, without a view.
class ScheduledEntity : public TLocalEntity {
 public:
  uint32_t GetPresenceFlags() override { return kPresenceScheduled; }
};

TEST(LocalEntityTest, LeavesTheWorldAtTheFirstUpdateAfterTheRemovalTime) {
  TKZEntityManager manager;
  ASSERT_EQ(manager.Open(nullptr), 0);
  TERef ref = Adopted(new ScheduledEntity);
  auto* entity = static_cast<ScheduledEntity*>(ref.Get());
  ASSERT_EQ(manager.GetRoot().AddEntity(entity), 0);
  // Copied while the entity is in the world, so the later lookups do not depend on what removal
  // does to the field.
  const int32_t id = entity->id;
  // Set directly, without a fade-out, to a small time that the ticks below can hit exactly.
  entity->removalTime = 2000;
  manager.TickManager(1000);
  manager.TickManager(2000);  // not later than the removal time: kept and rescheduled
  EXPECT_EQ(manager.FindEntityById(id), entity);
  EXPECT_TRUE(entity->IsScheduled());
  manager.TickManager(2001);
  // One more tick before the lookup, so the test does not demand that the entity be gone within
  // the very tick that found its time passed.
  manager.TickManager(3000);
  EXPECT_EQ(manager.FindEntityById(id), nullptr);
  manager.Close();
}

TEST(LocalEntityTest, PlayerVisibilityModeTable) {
  class TBlockRProbe : public TLocalEntityResource {
   public:
    // Answers to the block class by name, which is enough for the entity to treat this resource as
    // a block.
    bool IsKindOfName(const char* n) const override {
      return TEClassNameMatches(n, "TBlockR") || TLocalEntityResource::IsKindOfName(n);
    }
  };
  // An override of 0 leaves the resource's value in force; any other replaces it. A value of 2 or
  // 3 then stands, while 1 or the unlisted 7 falls back on the kind: 3 for a block, 2 for the
  // rest. So a block with resource 2 and override 7 gives 3, and a plain one with resource 3 and
  // override 1 gives 2.
  struct Case {
    bool block;
    int32_t resourceValue;
    int32_t override_;
    int32_t expected;
  };
  const Case cases[] = {
      {false, 3, 0, 3}, {false, 1, 0, 2}, {true, 1, 0, 3}, {true, 2, 0, 2}, {true, 3, 1, 3},
      {false, 3, 1, 2}, {false, 1, 2, 2}, {true, 1, 3, 3}, {true, 2, 7, 3}, {false, 2, 7, 2},
  };
  for (const Case& c : cases) {
    TLocalEntityResource plain;
    TBlockRProbe block;
    // Both arms are references to the base type, so res is the chosen object itself and not a
    // sliced copy that would have lost the block's name.
    TLocalEntityResource& res = c.block ? static_cast<TLocalEntityResource&>(block) : plain;
    res.global.playerVisibility = c.resourceValue;
    TLocalEntity entity;
    entity.resource = &res;
    entity.playerVisibilityOverride = c.override_;
    EXPECT_EQ(entity.GetPlayerVisibilityMode(), c.expected)
        << "block " << c.block << " resource " << c.resourceValue << " override " << c.override_;
    // The pointer was put in the field without binding, so it is taken out the same way before the
    // entity is destroyed.
    entity.resource = nullptr;
  }
  TLocalEntity bare;
  // No resource at all gives the same mode as a plain resource at its default.
  EXPECT_EQ(bare.GetPlayerVisibilityMode(), 2);
}

TEST(LocalEntityTest, VisibilityRangeReplacesSizeClassUnless127) {
  TLocalEntity entity;
  // The engine's entity serves as the yardstick, so the test does not fix what the engine's own
  // size class is.
  TKZLocalEntity plain;
  EXPECT_EQ(entity.GetSizeClass(), plain.GetSizeClass());
  entity.SetVisibilityRange(4);
  EXPECT_EQ(entity.GetSizeClass(), 4);
  // 127 stands for no range of its own: it undoes the 4 set above and the engine's answer returns.
  entity.SetVisibilityRange(127);
  EXPECT_EQ(entity.GetSizeClass(), plain.GetSizeClass());
}

class AnsweringComponent : public TLocalEntityComponentE {
 public:
  explicit AnsweringComponent(int32_t a) : answer(a) {}
  int32_t QueryComponentInteraction(const TInteractionQuery*, InteractionMatch*) override { return answer; }
  // The two queries refuse differently, the interaction with -1 and the status bar with 0. Adding
  // 10 keeps a real answer of 0 from looking like a refusal here: 0 becomes 10 and 5 becomes 15.
  int32_t GetStatusBarInfo(StatusBarRecord*, TEObject*) override { return answer < 0 ? 0 : answer + 10; }
  int32_t answer;
};

TEST(LocalEntityTest, ComponentQueriesTakeFirstAnswerInChainOrder) {
  TLocalEntity entity;
  InteractionMatch match;
  StatusBarRecord record;
  EXPECT_EQ(entity.QueryComponentInteraction(nullptr, &match), -1);
  EXPECT_EQ(entity.GetStatusBarInfo(&record, nullptr), 0);
  TERef plainEngine = Adopted(new TKZLocalEntityComponentE());  // not a game component: never asked
  TERef refusing = Adopted(new AnsweringComponent(-1));
  TERef first = Adopted(new AnsweringComponent(0));
  TERef second = Adopted(new AnsweringComponent(5));
  for (TERef* r : {&plainEngine, &refusing, &first, &second})
    entity.AddComponent(static_cast<TKZEComponentE*>(r->Get()));
  // Chain order is the order of adding.
  ASSERT_EQ(entity.GetFirstComponent(), plainEngine.Get());
  // The -1 is passed over and the 0 after it is taken. If 0 were treated as no answer, the result
  // would be 5 from the last component.
  EXPECT_EQ(entity.QueryComponentInteraction(nullptr, &match), 0);
  EXPECT_EQ(entity.GetStatusBarInfo(&record, nullptr), 10);
  for (TERef* r : {&plainEngine, &refusing, &first, &second})
    entity.RemoveComponent(static_cast<TKZEComponentE*>(r->Get()));
}

TEST(LocalEntityTest, ComponentClassesCreatedByIdAreEngineKinds) {
  RegisterComponentClasses();
  RegisterLocalEntityClasses();
  TERef e, r, entity;
  ASSERT_EQ(CreateObjectByClassId(0x4600F2, e), 0);
  ASSERT_EQ(CreateObjectByClassId(0x4600F3, r), 0);
  ASSERT_EQ(CreateObjectByClassId(0x463033, entity), 0);
  // The three objects are asked for the ids of engine classes, not their own, so this checks that
  // each game class is linked to its engine base.
  EXPECT_TRUE(e->IsKindOf(0x40000E0));
  EXPECT_TRUE(r->IsKindOf(0x40000E1));
  EXPECT_TRUE(entity->IsKindOf(0x4000072));
  EXPECT_TRUE(static_cast<TLocalEntityComponentR*>(r.Get())->AcceptsComponentList(nullptr));
}

TEST(LocalEntityTest, SavedFieldsSurviveACopy) {
  RegisterLocalEntityClasses();
  TLocalEntity entity;
  entity.playerVisibilityOverride = 3;
  entity.visibilityRange = 5;
  TERef copy;
  // The clone is made by the call and not supplied by the test, so the class is registered first.
  // Both values are set away from those of a new entity, as a field left out of the copy would
  // otherwise go unseen.
  ASSERT_EQ(CloneObject(&entity, copy), S_OK);
  auto* c = static_cast<TLocalEntity*>(copy.Get());
  EXPECT_EQ(c->playerVisibilityOverride, 3);
  EXPECT_EQ(c->visibilityRange, 5);
}

TEST(LocalEntityTest, SignedAngleToPoint) {
  AngleReference ref;  // direction +z, side normal +x
  // An offset along y has no part along the direction or the side, so there is no angle to measure
  // and 0 is the answer.
  EXPECT_EQ(SignedAngleToPoint(ref, {0.0f, 5.0f, 0.0f}), 0.0f);  // straight above
  EXPECT_NEAR(SignedAngleToPoint(ref, {1.0f, 0.0f, 0.0f}), 1.5707963f, 1e-5);
  EXPECT_NEAR(SignedAngleToPoint(ref, {-1.0f, 0.0f, 0.0f}), -1.5707963f, 1e-5);
  // Straight behind could be either half turn; the positive one is expected.
  EXPECT_NEAR(SignedAngleToPoint(ref, {0.0f, 0.0f, -2.0f}), 3.1415926f, 1e-5);
}

TEST(LocalEntityTest, AppendSinglePointHoldsOne) {
  SinglePointList list;
  EXPECT_TRUE(AppendSinglePoint(&list, {1.0f, 2.0f, 3.0f}));
  // A full list refuses and keeps its first point, as the count and x below show.
  EXPECT_FALSE(AppendSinglePoint(&list, {4.0f, 5.0f, 6.0f}));
  EXPECT_EQ(list.count, 1);
  EXPECT_EQ(list.point.x, 1.0f);
  EXPECT_EQ(SingleEntryList(nullptr, {0.0f, 0.0f, 0.0f}), -1);
  // Unlike appending, this overwrites what is there and returns the entry's index, 0; without a
  // list it returns -1.
  EXPECT_EQ(SingleEntryList(&list, {7.0f, 8.0f, 9.0f}), 0);
  EXPECT_EQ(list.count, 1);
  EXPECT_EQ(list.point.x, 7.0f);
}

}  // namespace

// The local resource follows the binding: a non-local resource answers none,
// also one made later at the address of a local resource let go (the kept
// kind answer must not outlive the binding).
TEST(LocalEntityTest, TheLocalResourceFollowsTheBoundResourceEvenAtAReusedAddress) {
  // Room for the larger of the two types, aligned for either, so that both can be built at the
  // same address one after the other.
  alignas(std::max_align_t) unsigned char storage[sizeof(TLocalEntityResource) > sizeof(TKZEntityResource)
                                                      ? sizeof(TLocalEntityResource)
                                                      : sizeof(TKZEntityResource)];
  TLocalEntity entity;
  EXPECT_EQ(entity.GetLocalResource(), nullptr);

  auto* local = ::new (storage) TLocalEntityResource;
  ASSERT_EQ(entity.BindResource(local), 0);
  EXPECT_EQ(entity.GetLocalResource(), local);
  // No query between letting go and the next binding.
  entity.UnbindResource();
  // Built in place, so it is destroyed by an explicit call; the storage is a local array and must
  // not be deleted.
  local->~TLocalEntityResource();

  auto* plain = ::new (storage) TKZEntityResource;
  // The test means nothing unless both objects share the address: an answer remembered by address
  // alone would then wrongly give the new resource out as a local one.
  ASSERT_EQ(static_cast<void*>(plain), static_cast<void*>(local));
  ASSERT_EQ(entity.BindResource(plain), 0);
  EXPECT_EQ(entity.GetLocalResource(), nullptr);
  entity.UnbindResource();
  plain->~TKZEntityResource();

  // A resource put in place without binding is checked as well.
  TLocalEntityResource other;
  entity.resource = &other;
  EXPECT_EQ(entity.GetLocalResource(), &other);
  // Clearing the field directly must also take effect at once, without a call to unbind.
  entity.resource = nullptr;
  EXPECT_EQ(entity.GetLocalResource(), nullptr);
}
