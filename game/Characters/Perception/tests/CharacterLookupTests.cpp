// The character resource's action, skill and behaviour lookups: the weapon
// mask rule, qualifying entries and search order, and the random picks
// drawn from the thread's generator.
#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

#include "base/Math/ERandom.h"
#include "base/Memory/EHeap.h"
#include "base/Object/EList.h"
#include "base/Text/EStrings.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Catalogue/CharacterCatalogue.h"
#include "kz/Entity/KZEntity.h"

namespace {

// A skill whose level the tests can set, since the lookup reads it through the virtual GetLevel.
class LevelledSkill : public TCSkillResource {
  TE_CLASS_INFO(LevelledSkill, TCSkillResource, 0x46fff1)

 public:
  int32_t GetLevel() const override { return level; }
  int32_t level = 0;
};

// Adds nothing but its own class id, so the tests can tell a lookup that accepts derived classes
// from one that wants the exact class.
class DerivedSkill : public LevelledSkill {
  TE_CLASS_INFO(DerivedSkill, LevelledSkill, 0x46fff2)
};

class DerivedBehavior : public TCBehaviorResource {
  TE_CLASS_INFO(DerivedBehavior, TCBehaviorResource, 0x46fff3)
};

// Each test gets a fresh fixture and so an empty resource, while the classes are registered once
// for the whole suite.
class CharacterLookups : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    RegisterEntityClasses();
    RegisterCharacterClasses();
    AllocRandomSlot();  // the thread's generator keeps its state
  }
  // Reseeding before each test makes the random picks repeatable and independent of the order the
  // tests run in.
  void SetUp() override { SeedRandom(12345); }

  // Creates an object and appends it. The local reference goes away on return, so the list keeps
  // the object alive and the returned pointer is valid only while the entry stays.
  template <class T>
  static T* Add(TEObjectList& list) {
    TERef held;
    held.Adopt(new T);
    list.Add(held.Get());
    return held.As<T>();
  }
  TCAnimationAR* Animation(uint32_t type, uint32_t weapons, int32_t frequency) {
    TCAnimationAR* action = Add<TCAnimationAR>(resource.actionList);
    action->usageType = type;
    action->weaponMask = weapons;
    action->frequency = frequency;
    return action;
  }

  TCharacterR resource;
};

}  // namespace

// The top bit stands for a set that takes kinds 1, 3, 7 and 9, the next bit for one that takes 2,
// 4 and 8, and a low bit n for kind n alone. Kinds -1 and 32 fit nothing even with all bits set,
// as they name no bit of the mask.
TEST_F(CharacterLookups, WeaponMasksFitTheirKinds) {
  struct Case {
    uint32_t mask;
    int32_t kind;
    bool fits;
  };
  const Case cases[] = {
      {0x80000000u, 1, true},  {0x80000000u, 3, true},  {0x80000000u, 7, true},  {0x80000000u, 9, true},
      {0x80000000u, 0, false}, {0x80000000u, 2, false}, {0x80000000u, 5, false}, {0x40000000u, 2, true},
      {0x40000000u, 4, true},  {0x40000000u, 8, true},  {0x40000000u, 1, false}, {1u << 5, 5, true},
      {1u << 5, 4, false},     {0xFFFFFFFFu, -1, false}, {0xFFFFFFFFu, 32, false},
  };
  for (const Case& c : cases) EXPECT_EQ(WeaponMaskFits(c.mask, c.kind), c.fits) << std::hex << c.mask << " " << c.kind;
}

TEST_F(CharacterLookups, AnimationActionsMatchTypeAndWeapon) {
  // Not an animation action, so the lookups have to step over it at the head of the list.
  Add<TCMoveAR>(resource.actionList);
  // Usage 0x6 shares only one bit with the mask 0x2 asked for below: overlap is enough, equality
  // is not required.
  TCAnimationAR* sword = Animation(0x6, 1u << 3, 0);
  TCAnimationAR* group = Animation(0x2, 0x80000000u, 0);
  EXPECT_EQ(resource.FindAnimationAction(0, 3), nullptr) << "usage mask 0 finds nothing";
  // Both animations fit kind 3, the second through its group bit, so this checks that list order
  // decides. For kind 9 only the second fits.
  EXPECT_EQ(resource.FindAnimationAction(0x2, 3), sword);
  EXPECT_EQ(resource.FindAnimationAction(0x2, 9), group);
  EXPECT_EQ(resource.FindAnimationAction(0x8, 3), nullptr);
  EXPECT_EQ(resource.PickAnimationAction(0, 3), nullptr);

  TCharacterR lone;
  TERef held;
  held.Adopt(new TCAnimationAR);
  auto* rare = held.As<TCAnimationAR>();
  rare->usageType = 1;
  rare->weaponMask = 1;
  rare->frequency = 3;  // weight 5 x 2
  lone.actionList.Add(rare);
  // With a single fitting action each draw must return it, however small its weight.
  for (int i = 0; i < 20; ++i) EXPECT_EQ(lone.PickAnimationAction(1, 0), rare);
}

TEST_F(CharacterLookups, PickAnimationActionWeighsByFrequency) {
  TCAnimationAR* often = Animation(2, 1, 0);   // 100
  TCAnimationAR* seldom = Animation(2, 1, 3);  // 5
  // Its weapon mask has bit 1 only and kind 0 is asked for, so it must never be drawn; the sum of
  // 2000 below proves that.
  Animation(2, 2, 0);                          // another weapon
  int oftenCount = 0, seldomCount = 0;
  for (int i = 0; i < 2000; ++i) {
    TCAnimationAR* picked = resource.PickAnimationAction(2, 0);
    oftenCount += picked == often;
    seldomCount += picked == seldom;
  }
  EXPECT_EQ(oftenCount + seldomCount, 2000);
  // Weights 100 and 5 give the rare action 5 in 105, about 95 of 2000 draws. The bounds are wide
  // enough to tell weighting from an even split without depending on the exact sequence.
  EXPECT_GT(seldomCount, 30);
  EXPECT_LT(seldomCount, 200);
}

TEST_F(CharacterLookups, PickAnimationActionDrawsAsAChanceListOfTheFittingActions) {
  // 300 fitting actions among others that do not fit (another class, usage
  // or weapon): the first 256 light or weightless (frequencies 3, -1 and 4),
  // the rest heavy, so draws land on both sides of the 256th.
  static constexpr int32_t kWeights[4] = {100, 50, 25, 5};
  // Frequencies -1 and 4 lie outside the weight table and count 0. The first 256 actions together
  // weigh 800 and the last 44 weigh 3960, so about one draw in six lands in the first part.
  static constexpr int32_t kHeadFrequencies[4] = {3, -1, 3, 4};
  std::vector<std::pair<TCAnimationAR*, int32_t>> fitting;
  for (int32_t i = 0; i < 300; ++i) {
    // The misfits are mixed in between, so an action's place in the list differs from its place
    // among the fitting ones.
    if (i % 7 == 0) Add<TCStrikeAR>(resource.actionList);
    if (i % 11 == 0) Animation(4, 1, 0);
    if (i % 13 == 0) Animation(2, 2, 0);
    const int32_t frequency = i < 256 ? kHeadFrequencies[i % 4] : i % 4;
    const uint32_t type = i >= 256 || i % 8 == 0 ? 1u : 2u;
    int32_t weight = frequency >= 0 && frequency < 4 ? kWeights[frequency] : 0;
    // Usage type 1 doubles the weight: frequency 3 gives 10 instead of 5.
    if (type == 1) weight *= 2;
    fitting.emplace_back(Animation(type, 1, frequency), weight);
  }
  // Walking the list, then from the table link resolution builds.
  for (const bool resolved : {false, true}) {
    SCOPED_TRACE(resolved ? "resolved" : "walked");
    if (resolved) {
      ASSERT_EQ(resource.ResolveLinks(), 0);
    }
    // The table must not claim to describe the list before the links are resolved, and must do so
    // afterwards; otherwise both passes would test the same path.
    ASSERT_EQ(resource.lookupTable.Describes(resource.actionList), resolved);
    int32_t tail = 0;
    for (uint32_t seed = 1; seed <= 300; ++seed) {
      SeedRandom(seed);
      TCAnimationAR* picked = resource.PickAnimationAction(3, 0);
      // The number drawn next reveals the generator's state after the pick. Comparing it below
      // shows that the pick used up as many steps as a chance list does.
      const int32_t after = RandomIndex(1000000);

      // The same seed replays the draw on a chance list built in the same order, which serves as
      // the model for the expected action.
      SeedRandom(seed);
      TEChanceList chances;
      for (const auto& [action, weight] : fitting) chances.Add(reinterpret_cast<uintptr_t>(action), weight);
      const int32_t index = chances.PickRandom();
      ASSERT_GE(index, 0);
      EXPECT_EQ(picked, fitting[static_cast<size_t>(index)].first) << "seed " << seed;
      EXPECT_EQ(after, RandomIndex(1000000)) << "one step of the generator, seed " << seed;
      tail += index >= 256;
    }
    EXPECT_GT(tail, 0) << "some draws reach past the 256th candidate";
    EXPECT_LT(tail, 300) << "some draws stay among the first 256";
  }
  resource.ReleaseLinks();
}

// The lookup table built at link resolution answers as the list does after
// every kind of change: field edits are read from the actions, a change of
// entries is seen by the store count or by an entry no longer at its index,
// and a link-change notice builds the table anew.
TEST_F(CharacterLookups, LookupsFromTheTableFollowEveryChangeOfTheList) {
  // What the lookups must answer, from the list itself.
  auto expectAsTheList = [&](const char* step) {
    SCOPED_TRACE(step);
    // The masks 1 and 2 select single usage bits and 3 selects both, so each step checks different
    // sets of candidates.
    for (const uint32_t mask : {1u, 2u, 3u}) {
      TCAnimationAR* first = nullptr;
      TEChanceList chances;
      for (int32_t i = 0; i < resource.actionList.GetCount(); ++i) {
        TEObject* item = resource.actionList.GetItem(i);
        auto* action =
            item && item->IsKindOf(TCAnimationAR::kClassId) ? static_cast<TCAnimationAR*>(item) : nullptr;
        if (!action || (action->usageType & mask) == 0 || !WeaponMaskFits(action->weaponMask, 0)) continue;
        if (!first) first = action;
        static constexpr int32_t kWeights[4] = {100, 50, 25, 5};
        const int32_t weight = action->frequency >= 0 && action->frequency < 4 ? kWeights[action->frequency] : 0;
        // The doubling asks for usage type exactly 1; an action with type 3 also matches mask 1
        // but keeps its plain weight.
        chances.Add(reinterpret_cast<uintptr_t>(action), action->usageType == 1 ? weight * 2 : weight);
      }
      EXPECT_EQ(resource.FindAnimationAction(mask, 0), first) << "mask " << mask;
      for (uint32_t seed = 1; seed <= 40; ++seed) {
        SeedRandom(seed);
        const int32_t index = chances.PickRandom();
        SeedRandom(seed);
        TCAnimationAR* picked = resource.PickAnimationAction(mask, 0);
        // A negative index means the chance list had nothing to draw, for which the pick must
        // return null.
        EXPECT_EQ(picked, index < 0 ? nullptr : reinterpret_cast<TCAnimationAR*>(chances.GetItems()[index].value))
            << "mask " << mask << " seed " << seed;
      }
    }
    for (const uint32_t classId : {TCAnimationAR::kClassId, TCStrikeAR::kClassId, 0u}) {
      std::vector<TEObject*> exact;
      for (int32_t i = 0; i < resource.actionList.GetCount(); ++i)
        if (TEObject* item = resource.actionList.GetItem(i); item && item->GetClassId() == classId)
          exact.push_back(item);
      for (uint32_t seed = 1; seed <= 20; ++seed) {
        SeedRandom(seed);
        // The model draws a number only for two or more matches; one match is taken directly and
        // none gives null.
        TEObject* expected = exact.empty()       ? nullptr
                             : exact.size() == 1 ? exact[0]
                                                 : exact[static_cast<size_t>(
                                                       RandomRange(0, static_cast<int32_t>(exact.size()) - 1))];
        SeedRandom(seed);
        EXPECT_EQ(resource.PickRandomAction(classId), expected) << std::hex << classId << " seed " << seed;
      }
    }
  };
  const TCActionLookupTable& table = resource.lookupTable;
  // The list becomes strike, a, b, c, strike, move at indices 0 to 5; the swaps and removals below
  // rely on these places.
  Add<TCStrikeAR>(resource.actionList);
  TCAnimationAR* a = Animation(2, 1, 0);
  TCAnimationAR* b = Animation(1, 1, 3);
  TCAnimationAR* c = Animation(2, 1, 2);
  Add<TCStrikeAR>(resource.actionList);
  Add<TCMoveAR>(resource.actionList);
  ASSERT_EQ(resource.ResolveLinks(), 0);
  ASSERT_TRUE(table.Describes(resource.actionList));
  expectAsTheList("resolved");

  // c before a in the strike's place: a is still where it was, and c is the
  // first to fit mask 2.
  resource.actionList.Swap(0, 3);
  EXPECT_TRUE(table.Describes(resource.actionList)) << "a swap stores nothing";
  expectAsTheList("an animation swapped before the others");
  // Swapped back, so the next step starts from the order the table was built for.
  resource.actionList.Swap(0, 3);
  resource.actionList.Swap(4, 5);  // a strike and a move: the strikes are not where they were
  expectAsTheList("a strike swapped with a move");
  resource.actionList.Swap(4, 5);

  // After these edits only a fits mask 1, since b's weapon no longer matches kind 0, and only c
  // fits mask 2. A table that had copied the fields would still answer with the old ones.
  a->usageType = 1;
  c->frequency = 0;
  b->weaponMask = 2;
  EXPECT_TRUE(table.Describes(resource.actionList)) << "fields are read from the actions";
  expectAsTheList("fields edited");

  resource.actionList.RemoveAt(1);  // a leaves the list, the others move down
  // The list is now strike, b, c, strike, move and an empty entry. The count alone cannot show the
  // change, so the lookups must notice that entries are no longer at their recorded index and must
  // cope with the null.
  resource.actionList.SetCount(6);  // back to six with an empty last entry
  EXPECT_TRUE(table.Describes(resource.actionList)) << "same array, count and stores";
  expectAsTheList("one removed, the count restored");

  TCAnimationAR* d = Animation(3, 1, 1);
  EXPECT_FALSE(table.Describes(resource.actionList)) << "an action added";
  expectAsTheList("one added");

  TENotifyMessage message;
  InitNotifyMessage(&message);
  message.code = 0x10001;
  // The notice alone has to rebuild the table; ResolveLinks is not called again here.
  resource.Notify(&message);
  EXPECT_TRUE(table.Describes(resource.actionList)) << "built anew on a link change";
  expectAsTheList("notified");

  TERef replacement;
  replacement.Adopt(new TCAnimationAR);
  replacement.As<TCAnimationAR>()->usageType = 3;
  replacement.As<TCAnimationAR>()->weaponMask = 1;
  // The count stays the same, so only the store itself can tell the table that it is out of date.
  resource.actionList.SetItem(resource.actionList.IndexOf(d), replacement.Get());
  EXPECT_FALSE(table.Describes(resource.actionList));
  expectAsTheList("one replaced");

  // Without a table the lookups must go back to walking the list and give the same answers.
  resource.ReleaseLinks();
  EXPECT_FALSE(table.Describes(resource.actionList)) << "released";
  expectAsTheList("released");
}

TEST_F(CharacterLookups, RandomPicksTakeNothingFromTheHeap) {
  // 300 candidates of each pick: more than a chance list or candidate array
  // holds without growing.
  for (int32_t i = 0; i < 300; ++i) {
    Add<TCStrikeAR>(resource.actionList);
    Animation(2, 1, i % 4);
  }
  ASSERT_TRUE(AllocThreadHeapSlot());
  // Walking the list, then from the table link resolution builds.
  for (const bool resolved : {false, true}) {
    if (resolved) {
      // Links are resolved before the test heap is put in place, so storage for the table is not
      // counted against the picks.
      ASSERT_EQ(resource.ResolveLinks(), 0);
    }
    TEHeap* previous = GetThreadHeap();
    TEDLHeap heap;
    // This assertion stands before the heap is swapped in, so an early return cannot leave the
    // thread pointing at a destroyed heap.
    ASSERT_EQ(heap.CreateDefault(), S_OK);
    SetThreadHeap(&heap);
    // Counted after the heap is set up, so only requests made by the three lookups can change it.
    const int32_t requests = heap.GetRequestCount();
    EXPECT_NE(resource.PickAnimationAction(2, 0), nullptr);
    EXPECT_NE(resource.PickRandomAction(TCStrikeAR::kClassId), nullptr);
    EXPECT_NE(resource.FindAnimationAction(2, 0), nullptr);
    EXPECT_EQ(heap.GetRequestCount(), requests) << "resolved " << resolved;
    // The thread's former heap must be back before the local one is destroyed at the end of the
    // loop body.
    SetThreadHeap(previous);
  }
  resource.ReleaseLinks();
}

TEST_F(CharacterLookups, FirstMatchLookups) {
  Add<TCGestureAR>(resource.actionList)->gestureType = 2;
  // Agrees with the next move in mode and direction and differs only in weapon. Kind 8 must pass
  // over it, while kind 4 fits both and takes this one because it comes first.
  TCMoveAR* wrongWeapon = Add<TCMoveAR>(resource.actionList);
  wrongWeapon->mode = 1;
  wrongWeapon->direction = 2;
  wrongWeapon->weaponMask = 1u << 4;
  TCMoveAR* move = Add<TCMoveAR>(resource.actionList);
  move->mode = 1;
  move->direction = 2;
  move->weaponMask = 0x40000000u;
  TCTurnOldAR* turn = Add<TCTurnOldAR>(resource.actionList);
  turn->turnType = 3;
  TCTriggerAR* trigger = Add<TCTriggerAR>(resource.actionList);
  trigger->triggerType = 7;
  // A pickup of type 0 stands ahead of the one expected, so the lookup has to check the type and
  // not just the class.
  Add<TCPickupAR>(resource.actionList)->pickupType = 0;
  TCPickupAR* pickup = Add<TCPickupAR>(resource.actionList);
  pickup->pickupType = 1;
  TCHoverAR* hover = Add<TCHoverAR>(resource.actionList);
  hover->hoverMode = 1;
  TCTurnWheelAR* wheel = Add<TCTurnWheelAR>(resource.actionList);
  TCTransportAR* transport = Add<TCTransportAR>(resource.actionList);

  EXPECT_EQ(resource.FindMoveAction(1, 2, 8), move);
  EXPECT_EQ(resource.FindMoveAction(1, 2, 4), wrongWeapon);
  EXPECT_EQ(resource.FindMoveAction(1, 3, 8), nullptr);
  EXPECT_EQ(resource.FindTurnAction(3), turn);
  EXPECT_EQ(resource.FindTurnAction(4), nullptr);
  EXPECT_EQ(resource.FindTriggerAction(7), trigger);
  EXPECT_EQ(resource.FindPickupAction(), pickup);
  EXPECT_EQ(resource.FindHoverAction(), hover);
  EXPECT_EQ(resource.FindTurnWheelAction(), wheel);
  EXPECT_EQ(resource.FindTransportAction(), transport);
  EXPECT_EQ(resource.FindTunnelAction(), nullptr);
  EXPECT_EQ(resource.FindGestureAction(), nullptr) << "gesture type 2 only";
  // An empty list must give null from both the plain lookup and the random picks.
  TCharacterR empty;
  EXPECT_EQ(empty.FindGestureAction(), nullptr);
  EXPECT_EQ(empty.PickTransitionAction(), nullptr);
  EXPECT_EQ(empty.PickRandomAction(TCStrikeAR::kClassId), nullptr);
}

// The gesture is put at each of five places and sought with 39 seeds. Wherever a random search
// starts, it must wrap round the end of the list to reach the only match.
TEST_F(CharacterLookups, ASingleGestureIsFoundFromAnyStart) {
  for (int32_t place = 0; place < 5; ++place) {
    TCharacterR kind;
    TCGestureAR* gesture = nullptr;
    for (int32_t index = 0; index < 5; ++index) {
      TERef held;
      // The cast gives both branches of the conditional a common type, as the two classes are
      // unrelated pointers otherwise.
      held.Adopt(index == place ? static_cast<TEObject*>(new TCGestureAR) : new TCTriggerAR);
      kind.actionList.Add(held.Get());
      if (index == place) (gesture = held.As<TCGestureAR>())->gestureType = 1;
    }
    for (uint32_t seed = 1; seed < 40; ++seed) {
      SeedRandom(seed);
      EXPECT_EQ(kind.FindGestureAction(), gesture) << "at " << place << " seed " << seed;
    }
  }
}

TEST_F(CharacterLookups, TransitionsAreWeighted) {
  // It carries by far the largest weight, so it would soon be drawn if its states did not rule it
  // out.
  TCTransitionAR* ineligible = Add<TCTransitionAR>(resource.actionList);
  ineligible->fromState = 1;
  ineligible->intoState = 1;
  ineligible->selectionWeight = 50.0f;
  TCTransitionAR* first = Add<TCTransitionAR>(resource.actionList);
  TCTransitionAR* second = Add<TCTransitionAR>(resource.actionList);
  second->intoState = 2;
  second->fromState = 3;
  // Two transitions qualify here but weigh nothing, and a total of 0 must give null, not the first
  // of them.
  EXPECT_EQ(resource.PickTransitionAction(), nullptr) << "weights 0, 0";
  second->selectionWeight = 2.0f;
  for (int i = 0; i < 20; ++i) EXPECT_EQ(resource.PickTransitionAction(), second) << "weights 0 and 2";
  first->selectionWeight = 2.0f;
  std::set<TCTransitionAR*> seen;
  for (int i = 0; i < 50; ++i) seen.insert(resource.PickTransitionAction());
  // With equal weights, 50 draws all but surely show both. Comparing the whole set also proves
  // that the ineligible one was not drawn.
  EXPECT_EQ(seen, (std::set<TCTransitionAR*>{first, second}));
}

TEST_F(CharacterLookups, PickRandomActionTakesExactClassesAmongTheFirst256) {
  Add<TCTurnOldAR>(resource.actionList);
  // The only entry is of another class, so asking for the base class must find nothing.
  EXPECT_EQ(resource.PickRandomAction(TCActionR::kClassId), nullptr) << "exactly of the class";
  TCStrikeAR* only = Add<TCStrikeAR>(resource.actionList);
  EXPECT_EQ(resource.PickRandomAction(TCStrikeAR::kClassId), only);
  // The strikes now fill indices 1 to 300, behind the turn at 0. The first 256 matches are
  // therefore indices 1 to 256, and the last 44 must never be picked.
  for (int i = 1; i < 300; ++i) Add<TCStrikeAR>(resource.actionList);
  std::set<TEObject*> seen;
  for (int i = 0; i < 3000; ++i) {
    TEObject* picked = resource.PickRandomAction(TCStrikeAR::kClassId);
    const int32_t index = resource.actionList.IndexOf(picked);
    ASSERT_GE(index, 1);
    ASSERT_LE(index, 256) << "among the first 256 matches";
    seen.insert(picked);
  }
  // About 3000 even draws over 256 entries reach nearly all of them; a pick stuck in a small part
  // of the range would fail here.
  EXPECT_GT(seen.size(), 200u);
}

TEST_F(CharacterLookups, SkillsAndBehaviours) {
  LevelledSkill* a = Add<LevelledSkill>(resource.skillList);
  DerivedSkill* derived = Add<DerivedSkill>(resource.skillList);
  derived->level = 2;
  LevelledSkill* b = Add<LevelledSkill>(resource.skillList);
  b->level = 2;
  // Level -1 means any level, and then the last skill of exactly that class wins. With a level
  // given, the first match wins and derived classes count, so the derived skill comes before b
  // although both have level 2.
  EXPECT_EQ(resource.FindSkill(LevelledSkill::kClassId, -1), b) << "the later exact one";
  EXPECT_EQ(resource.FindSkill(LevelledSkill::kClassId, 2), derived) << "the first of the class or derived";
  EXPECT_EQ(resource.FindSkill(LevelledSkill::kClassId, 0), a);
  EXPECT_EQ(resource.FindSkill(LevelledSkill::kClassId, 5), nullptr);
  // Only derived skills are in the list, so the exact search for the base class finds none.
  EXPECT_EQ(resource.FindSkill(TCSkillResource::kClassId, -1), nullptr);

  TCBehaviorResourceList& behaviours = resource.behaviorResources.resources;
  Add<DerivedBehavior>(behaviours);
  EXPECT_EQ(resource.FindBehaviorResource(TCBehaviorResource::kClassId), nullptr) << "a derived class is missed";
  Add<TCBehaviorResource>(behaviours);
  TCBehaviorResource* last = Add<TCBehaviorResource>(behaviours);
  // Both plain resources match exactly, and the later one is returned.
  EXPECT_EQ(resource.FindBehaviorResource(TCBehaviorResource::kClassId), last);
}

TEST_F(CharacterLookups, EditorNameListsHoldTheNamedClasses) {
  TEStringList actions;
  TCharacterR::ListActionNames(&actions);
  const int32_t animation = actions.IndexOf("Animation");
  ASSERT_GE(animation, 0);
  // Each name carries its class id as the list value, so a name can be turned back into the class
  // it stands for.
  EXPECT_EQ(static_cast<uint32_t>(actions.GetValue(animation)), TCAnimationAR::kClassId);
  const int32_t tunnel = actions.IndexOf("Tunnel");
  ASSERT_GE(tunnel, 0);
  EXPECT_EQ(static_cast<uint32_t>(actions.GetValue(tunnel)), TCTunnelAR::kClassId);
  EXPECT_LT(actions.IndexOfValue(static_cast<int32_t>(TCActionR::kClassId)), 0) << "no display name, not listed";
  EXPECT_LT(actions.IndexOfValue(static_cast<int32_t>(TCSkillResource::kClassId)), 0);

  TEStringList skills;
  TCharacterR::ListSkillNames(&skills);
  EXPECT_LT(skills.IndexOfValue(static_cast<int32_t>(TCSkillResource::kClassId)), 0);
  // There is nothing to compare: the call only has to accept a null list and return.
  TCharacterR::ListSkillNames(nullptr);
}
