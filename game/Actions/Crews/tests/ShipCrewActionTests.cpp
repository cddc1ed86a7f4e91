// Ship crews started through the character's ship starters and run by the
// world's ticks: drums by the ship's movement, thrust and boost, oars by
// movement and side, the lookout's announce, the Vorthane's strike at a
// boost, and the ship's references to its crew actions.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "base/Text/EStrings.h"
#include "game/Actions/Crews/ShipCrewActions.h"
#include "game/Actions/Core/tests/ActionWorldFixture.h"
#include "game/Characters/Resources/Appearance.h"
#include "game/Machines/Ship.h"
#include "testsupport/ArchiveFixture.h"
#include "testsupport/ArchiveIO.h"

namespace {

// A minion as the drummer tells it: by its class id.
class FakeMinion : public TCharacterE {
  // Adds nothing to TCharacterE but this class id, so whatever the appearance test sees differ
  // between a FakeMinion and a plain character comes from the id alone.
  TE_CLASS_INFO(FakeMinion, TCharacterE, 0x464026)
};

// Holds ten animations told apart by their lengths, and one ship. The ship is held here and not
// added to the world, so the tests write its movementState, thrust, holdCount and boost by hand
// and then tick for the crew to read them.
class ShipCrews : public actiontest::ActionWorld {
 protected:
  void SetUp() override {
    ActionWorld::SetUp();
    // Ten animations of 0.1 s to 1.0 s, "[SYSTEM]CREW\20" to "\29".
    for (int32_t i = 0; i < 10; ++i) {
      // Lengths are in microseconds and grow with the index: i = 4 gives 500000, the 0.5 s of the
      // struck animation, under the name "[SYSTEM]CREW\24".
      crewAnimations.push_back(mixertest::MakeTimedAnimation(100000 * (i + 1)));
      const std::string name = "[SYSTEM]CREW\\" + std::to_string(20 + i);
      ASSERT_EQ(resources.RegisterResource(crewAnimations.back().As<TREAnimationResource>(), name.c_str(), 20 + i),
                S_OK);
    }
    shipHeld.Adopt(new TShipOE());
  }
  // The actions are reset while the ship is still held, because their stop clears the references
  // the ship keeps to them. The animations are let go last, after the base has taken down the
  // world whose tracks played them.
  void TearDown() override {
    for (TERef& held : crew) {
      if (auto* c = held.As<TCharacterE>()) c->actionControl.Reset();
    }
    if (characterHeld) Character()->actionControl.Reset();
    crew.clear();
    shipHeld.ReleaseRef();
    ActionWorld::TearDown();
    for (TERef& held : crewAnimations) held.ReleaseRef();
  }
  TShipOE* Ship() { return shipHeld.As<TShipOE>(); }
  static void Link(TKZAnimationLink& link, int32_t i) {
    link.GetAnimationResourceLink()->SetTargetByName(("[SYSTEM]CREW\\" + std::to_string(20 + i)).c_str());
  }
  TREAnimationResource* Crew(int32_t i) { return crewAnimations[static_cast<size_t>(i)].As<TREAnimationResource>(); }
  // A missing track and a track without an animation both give null, so an expected nullptr means
  // that nothing plays, whichever of the two it is.
  static TREAnimationResource* OnTrack(TCharacterE* c) {
    const TRETrackAM* t = c->GetMixer()->GetTrack(TCActionE::kActionTrack);
    return t ? t->GetAnimation() : nullptr;
  }
  // A missing track gives -1, which no test expects as a speed; the speed 0 of a held drum
  // therefore can't be confused with having no track.
  static float TrackSpeed(TCharacterE* c) {
    const TRETrackAM* t = c->GetMixer()->GetTrack(TCActionE::kActionTrack);
    return t ? t->GetSpeed() : -1.0f;
  }
  // The character exists with the resources in its default set, where the
  // starters find them.
  TCharacterE* Enlist(std::initializer_list<TCActionR*> crewResources) {
    // The set belongs to the character resource, so members made later by Another() on the same
    // resource find these actions too.
    TCharacterE* c = Character();
    for (TCActionR* r : crewResources) InDefaultSet(r);
    return c;
  }
  // A further member of the crew on the fixture's character resource.
  template <class T = TCharacterE>
  T* Another() {
    // The result is not used; the call makes sure the fixture's own character exists before a
    // further one is added.
    Character();
    TERef held;
    held.Adopt(new T());
    auto* c = held.As<T>();
    EXPECT_EQ(c->BindResource(kind()), 0);
    EXPECT_EQ(world.GetEntityManager().GetRoot().AddEntity(c), 0);
    c->SetWorldTransform({{104.0f, 0.0f, 100.0f}, {0.0f, 0.0f, 0.0f, 1.0f}}, true);
    // Keeps a reference until TearDown, so the raw pointer handed back stays valid after the local
    // reference is gone, and TearDown can reach the character to reset its action.
    crew.push_back(held);
    return c;
  }
  template <class T>
  static T* Current(TCharacterE* c) {
    // The class is checked before the cast, so null means either no current action or one of
    // another class. A test that asserts non-null has thereby checked the type as well.
    TActionEntity* current = c->actionControl.GetCurrentAction();
    return current && current->IsKindOf(T::kClassId) ? static_cast<T*>(current) : nullptr;
  }
  // The drummer's animations 0-3, its lists, at a fixture character.
  TCShipDrummerAR* Drums() {
    auto* drums = AddAction<TCShipDrummerAR>(TCShipDrummerAR::kClassId);
    Link(drums->idleAnimation, 0);
    Link(drums->normalAnimation, 1);
    Link(drums->boostAnimation, 2);
    Link(drums->struckAnimation, 4);  // 0.5 s
    return drums;
  }

  std::vector<TERef> crewAnimations, crew;
  TERef shipHeld;
};

// One drummer runs through all the cases without being restarted, so each row also tests the
// change from the state the row before it left behind.
TEST_F(ShipCrews, DrumsFollowTheShipsMovementThrustAndHold) {
  auto* drums = Drums();
  TCharacterE* c = Enlist({drums});
  // A starter reports failure by a negative result. The running action is looked up after a tick,
  // not straight after this call.
  ASSERT_GE(c->StartShipDrummer(Ship()), 0);
  Tick();
  auto* drummer = Current<TCShipDrummerAE>(c);
  ASSERT_NE(drummer, nullptr);
  EXPECT_EQ(Ship()->drummer.Get(), drummer);
  const TERef kept(drummer);  // read after its stop
  struct Case {
    int32_t movement;
    float thrust;
    int32_t hold;
    uint8_t boost;
    int32_t state;
    int32_t animation;
    float speed;
  };
  // The drum's speed is the size of the thrust, without its sign: -0.5 at movement 2 plays the
  // normal animation at 0.5. A hold count of 1 makes that 0 and leaves the animation in place.
  // Movement 0 and 1 idle at speed 1 whatever the thrust, and the last row shows that boost does
  // not count there either.
  const Case cases[] = {
      {0, 1.0f, 0, 0, TCShipDrummerAE::kIdle, 0, 1.0f},
      {2, -0.5f, 0, 0, TCShipDrummerAE::kNormal, 1, 0.5f},
      {2, 1.0f, 1, 0, TCShipDrummerAE::kNormal, 1, 0.0f},  // held: the drum stands still
      {5, 0.75f, 0, 1, TCShipDrummerAE::kBoost, 2, 0.75f},
      {1, 0.75f, 0, 1, TCShipDrummerAE::kIdle, 0, 1.0f},
  };
  for (const Case& t : cases) {
    Ship()->movementState = t.movement;
    Ship()->thrust = t.thrust;
    Ship()->holdCount = t.hold;
    Ship()->boost = t.boost;
    Tick();
    EXPECT_EQ(drummer->drumState, t.state) << t.movement;
    EXPECT_EQ(OnTrack(c), Crew(t.animation)) << t.movement;
    EXPECT_FLOAT_EQ(TrackSpeed(c), t.speed) << t.movement;
  }
  // The drum lists play only in their own states.
  Ship()->movementState = 2;
  // The last case left boost at 1; without clearing it movement 2 would give the boost list
  // instead of the normal one.
  Ship()->boost = 0;
  Tick();
  EXPECT_TRUE(c->multimedia.IsPlaying(&drums->normalMultimedia));
  Ship()->boost = 1;
  Tick();
  EXPECT_FALSE(c->multimedia.IsPlaying(&drums->normalMultimedia));
  EXPECT_TRUE(c->multimedia.IsPlaying(&drums->boostMultimedia));
  // The reset stops the action at once, with no tick needed: its list ends, the ship forgets it
  // and its state goes back to kNone. The last check reads the stopped action through the
  // reference kept above.
  c->actionControl.Reset();
  EXPECT_FALSE(c->multimedia.IsPlaying(&drums->boostMultimedia));
  EXPECT_FALSE(Ship()->drummer) << "the ship's reference is cleared at the stop";
  EXPECT_EQ(drummer->drumState, TCShipDrummerAE::kNone);
}

// The strike goes from the ship to the steerer and on to the drummer. Two clocks follow: the
// steerer's 0.3 s strike and the drummer's 0.5 s struck period. A tick is about a thirtieth of a
// second, which is what the tick counts below are built on.
TEST_F(ShipCrews, TheVorthanesStrikeAtABoostRestartsOnlyTheStruckPeriod) {
  auto* drums = Drums();
  auto* helm = AddAction<TCAvatarShipSteerAR>(TCAvatarShipSteerAR::kClassId);
  Link(helm->idleAnimation, 5);
  Link(helm->strikeAnimation, 2);  // 0.3 s
  TCharacterE* drummerCharacter = Enlist({drums, helm});
  TCharacterE* vorthane = Another();
  // Set before the first tick so that the drummer is under way and can go over to boost when its
  // struck period ends; at movement 0 it would idle.
  Ship()->movementState = 2;
  ASSERT_GE(drummerCharacter->StartShipDrummer(Ship()), 0);
  ASSERT_GE(vorthane->StartAvatarShipSteer(Ship()), 0);
  Tick();
  auto* drummer = Current<TCShipDrummerAE>(drummerCharacter);
  auto* steerer = Current<TCAvatarShipSteerAE>(vorthane);
  ASSERT_NE(drummer, nullptr);
  ASSERT_NE(steerer, nullptr);
  EXPECT_EQ(Ship()->steerer.Get(), steerer);
  EXPECT_EQ(OnTrack(vorthane), Crew(5));

  // Takes effect within the call: the checks that follow see both characters' new animations
  // without a tick between.
  Ship()->StartBoost();
  EXPECT_EQ(Ship()->boost, 1);
  EXPECT_EQ(steerer->striking, 1);
  EXPECT_EQ(OnTrack(vorthane), Crew(2));
  EXPECT_EQ(drummer->drumState, TCShipDrummerAE::kStruck);
  EXPECT_EQ(OnTrack(drummerCharacter), Crew(4));
  EXPECT_TRUE(drummerCharacter->multimedia.IsPlaying(&drums->struckMultimedia));
  // Kept to compare after the second strike: the same track with a local time above 0 means that
  // the animation ran on, while struckTime alone moved forward.
  const TRETrackAM* struckTrack = drummerCharacter->GetMixer()->GetTrack(TCActionE::kActionTrack);
  const int64_t firstStrike = drummer->struckTime;
  for (int32_t i = 0; i < 10; ++i) Tick();  // just over 0.3 s
  EXPECT_EQ(steerer->striking, 0) << "the strike's 0.3 s have passed";
  EXPECT_EQ(OnTrack(vorthane), Crew(5));

  // Called on the drummer directly and not through StartBoost, so the ship and the steerer are
  // left out and just the drummer's period starts again.
  drummer->OnStruck();  // a second strike
  EXPECT_GT(drummer->struckTime, firstStrike);
  EXPECT_EQ(drummerCharacter->GetMixer()->GetTrack(TCActionE::kActionTrack), struckTrack);
  EXPECT_GT(struckTrack->GetLocalTime(), 0) << "the struck animation is not restarted";
  // Now 10 + 9 = 19 ticks, about 0.63 s, have passed since the first strike, which is beyond the
  // 0.5 s period. Since the second it is about 0.3 s, so the drummer is still struck only if the
  // period was counted anew.
  for (int32_t i = 0; i < 9; ++i) Tick();  // over 0.6 s after the first strike, 0.3 s after the second
  EXPECT_EQ(drummer->drumState, TCShipDrummerAE::kStruck) << "the period runs from the second strike";
  // 9 + 7 = 16 ticks, about 0.53 s after the second strike, put the period behind it. The ship's
  // boost is still on, so the drummer goes to boost and not back to normal.
  for (int32_t i = 0; i < 7; ++i) Tick();
  EXPECT_EQ(drummer->drumState, TCShipDrummerAE::kBoost) << "struck, then boost";
  EXPECT_FALSE(drummerCharacter->multimedia.IsPlaying(&drums->struckMultimedia));

  // Without a steerer a boost strikes nobody.
  vorthane->actionControl.Reset();
  EXPECT_FALSE(Ship()->steerer);
  // Puts the ship back to an unboosted run, so that the next StartBoost is a fresh one and the
  // missing steerer is what makes the difference.
  Ship()->movementState = 2;
  Ship()->boost = 0;
  Tick();
  Ship()->StartBoost();
  EXPECT_NE(drummer->drumState, TCShipDrummerAE::kStruck);
}

TEST_F(ShipCrews, OarsmenRowByMovementAndSide) {
  auto* oars = AddAction<TCShipOarsmanAR>(TCShipOarsmanAR::kClassId);
  // Animation i is linked to crew animation i, so the index found on a track is the index in the
  // resource: 0 to 4 for the left side, 5 to 9 for the right.
  for (int32_t i = 0; i < TCShipOarsmanAR::kAnimationCount; ++i) Link(oars->animations[i], i);
  TCharacterE* left = Enlist({oars});
  TCharacterE* right = Another();
  Ship()->oarAnimationSpeed = 0.5f;
  // The second argument is the side: 1 rows on the left, 0 on the right.
  ASSERT_GE(left->StartShipOarsman(Ship(), 1), 0);
  ASSERT_GE(right->StartShipOarsman(Ship(), 0), 0);
  for (int32_t i = 0; i < 3; ++i) Tick();
  ASSERT_NE(Current<TCShipOarsmanAE>(left), nullptr);
  EXPECT_EQ(OnTrack(left), nullptr) << "nothing while the ship's movement stays 0";
  EXPECT_EQ(OnTrack(right), nullptr);
  // Movement m plays index m - 1 on the left and 5 + m - 1 on the right. Movement 3, for example,
  // gives 2 and 7, "Left Backwards" and "Right Backwards"; movement 1 is the inactive pair, unlike
  // 0, which has no animation of its own.
  for (int32_t movement : {1, 2, 3, 4, 5}) {
    Ship()->movementState = movement;
    Tick();
    EXPECT_EQ(OnTrack(left), Crew(movement - 1)) << movement;
    EXPECT_EQ(OnTrack(right), Crew(5 + movement - 1)) << movement;
    EXPECT_FLOAT_EQ(TrackSpeed(left), 0.5f);
  }
  // Animation 4 is still there from movement 5, the last one in the loop. The new speed reaches it
  // all the same, so speed is applied even when no animation is chosen.
  Ship()->movementState = 0;
  Ship()->oarAnimationSpeed = 2.0f;
  Tick();
  EXPECT_EQ(OnTrack(left), Crew(4)) << "state 0 plays nothing new";
  EXPECT_FLOAT_EQ(TrackSpeed(left), 2.0f) << "the oar speed every update";
}

TEST_F(ShipCrews, TheLookoutAnnouncesThenIdles) {
  auto* nest = AddAction<TCShipCrowsnestDudeAR>(TCShipCrowsnestDudeAR::kClassId);
  Link(nest->idleAnimation, 0);
  Link(nest->announceAnimation, 3);  // 0.4 s
  TCharacterE* c = Enlist({nest});
  ASSERT_GE(c->StartShipCrowsnest(Ship()), 0);
  Tick();
  auto* lookout = Current<TCShipCrowsnestDudeAE>(c);
  ASSERT_NE(lookout, nullptr);
  EXPECT_EQ(Ship()->lookout.Get(), lookout);
  EXPECT_EQ(OnTrack(c), Crew(0));
  // Like the boost, the announcement replaces the idle within the call.
  lookout->Announce();
  EXPECT_EQ(OnTrack(c), Crew(3));
  // Twelve ticks come to about 0.4 s, the length of the animation, and reaching it is not enough:
  // the announcement ends when the time goes past it, at the thirteenth tick.
  for (int32_t i = 0; i < 12; ++i) Tick();
  EXPECT_EQ(lookout->announcing, 1) << "0.4 s have not passed beyond";
  Tick();
  EXPECT_EQ(lookout->announcing, 0);
  EXPECT_EQ(OnTrack(c), Crew(0));
  EXPECT_EQ(Current<TCShipCrowsnestDudeAE>(c), lookout) << "runs until stopped";
  c->actionControl.Reset();
  EXPECT_FALSE(Ship()->lookout);
}

TEST_F(ShipCrews, TheDrummersAppearanceAndTheMinionsOverrideFlag) {
  auto* drums = Drums();
  auto* own = kind();
  TERef plain, dressed;
  plain.Adopt(new TCAppearance());
  dressed.Adopt(new TCAppearance());
  plain.As<TCAppearance>()->id = 1;
  plain.As<TCAppearance>()->name.Assign("Plain");
  dressed.As<TCAppearance>()->id = 7;
  dressed.As<TCAppearance>()->name.Assign("Drummer");
  // The drummer's appearanceName is looked up by name in this list, and the id of the entry found,
  // 7 for "Drummer", is what the character wears.
  own->appearances.list.Add(plain.Get());
  own->appearances.list.Add(dressed.Get());
  Enlist({drums});
  struct Case {
    const char* name;
    bool minion;
    int32_t during;
    uint8_t flagDuring;
  };
  // The flag starts at 9, a value the action does not write, so an untouched flag shows. A plain
  // character keeps 9 throughout; a minion gets 1 while drumming and 0 after, not its old 9. For
  // "Nobody" the id stays 1, yet the minion's flag is still set.
  const Case cases[] = {
      {"Drummer", false, 7, 9},  // a plain character's flag is left as it was
      {"Drummer", true, 7, 1},
      {"Nobody", true, 1, 1},  // not among the appearances: unchanged
  };
  for (const Case& t : cases) {
    drums->appearanceName.Assign(t.name);
    // A new character for each row, so no appearance, flag or action is carried over from the row
    // before.
    TCharacterE* c = t.minion ? static_cast<TCharacterE*>(Another<FakeMinion>()) : Another();
    c->appearanceId = 1;
    c->appearanceOverride = 9;
    ASSERT_GE(c->StartShipDrummer(Ship()), 0);
    Tick();
    auto* drummer = Current<TCShipDrummerAE>(c);
    ASSERT_NE(drummer, nullptr);
    EXPECT_EQ(c->appearanceId, t.during) << t.name << t.minion;
    // The old id is saved even when no appearance matches the name, so the restore at the stop
    // works the same in all three rows.
    EXPECT_EQ(drummer->GetSavedAppearance(), 1);
    EXPECT_EQ(c->appearanceOverride, t.flagDuring) << t.name << t.minion;
    c->actionControl.Reset();
    EXPECT_EQ(c->appearanceId, 1) << "restored";
    EXPECT_EQ(c->appearanceOverride, t.minion ? 0 : 9);
  }
}

TEST(ShipCrewResources, StoredFieldsPropertiesAndPhases) {
  struct Case {
    TERef resource;
    std::vector<int32_t> fields;
    std::vector<std::string> phases;
    const char* display;
    int32_t significance;
  };
  TERef drummer, oarsman, nest, helm;
  drummer.Adopt(new TCShipDrummerAR());
  oarsman.Adopt(new TCShipOarsmanAR());
  nest.Adopt(new TCShipCrowsnestDudeAR());
  helm.Adopt(new TCAvatarShipSteerAR());
  drummer.As<TCShipDrummerAR>()->appearanceName.Assign("Drummer");  // an empty name is not stored
  const Case cases[] = {
      {drummer, {30, 31, 32, 33, 34, 35, 36, 37}, {"Idle", "Normal", "Boost", "Struck"}, "Minion Ship Drummer", 2},
      {oarsman,
       {30, 31, 32, 33, 34, 35, 36, 37, 38, 39},
       {"Left Inactive", "Left Forwards", "Left Backwards", "Left Turn Left", "Left Turn Right", "Right Inactive",
        "Right Forwards", "Right Backwards", "Right Turn Left", "Right Turn Right"},
       "Minion Ship Oarsman",
       1},
      {nest, {30, 31}, {"Idle", "Announce"}, "Minion Ship Crow's Nest Dude", 1},
      {helm, {30, 31}, {"Idle", "Strike"}, "Avatar Ship Steer", 2},
  };
  for (const Case& t : cases) {
    auto* resource = t.resource.As<TCActionR>();
    EXPECT_STREQ(resource->GetDisplayName(), t.display);
    EXPECT_EQ(resource->significance, t.significance) << t.display;
    const std::vector<uint8_t> bytes = testsupport::WriteArchive(*resource);
    std::vector<int32_t> ids;
    // The range begins at 30 to pass over the shared fields such as 15, and reaches well beyond
    // the last field expected, so an additional one would show up in the list.
    for (const auto& e : testsupport::ArchiveEntriesBetween(bytes, 30, 60)) ids.push_back(e.first);
    EXPECT_EQ(ids, t.fields) << t.display;
    TEStringList names;
    resource->GetPhaseNames(&names);
    ASSERT_EQ(names.GetCount(), static_cast<int32_t>(t.phases.size())) << t.display;
    for (int32_t i = 0; i < names.GetCount(); ++i) EXPECT_STREQ(names.GetItem(i)->CStr(), t.phases[i].c_str());
  }
  // The oarsman's inactive animations lie at 38 and 39: only the first
  // link differs from the defaults, and only entry 38 with it.
  auto* oars = oarsman.As<TCShipOarsmanAR>();
  // Proves where the link is stored by changing it: "Left Inactive" is index 0 in memory but entry
  // 38 in the archive. Entry 30 still holds a default link and serves as the pattern for the
  // others.
  oars->animations[0].speed = 3.0f;
  const std::vector<uint8_t> bytes = testsupport::WriteArchive(*oars);
  const auto entries = testsupport::ArchiveEntriesBetween(bytes, 30, 39);
  ASSERT_EQ(entries.size(), 10u);
  for (const auto& e : entries) {
    if (e.first == 38)
      EXPECT_NE(e.second, entries[0].second);
    else
      EXPECT_EQ(e.second, entries[0].second) << e.first;
  }
  TCShipOarsmanAR read;
  ASSERT_TRUE(testsupport::ReadArchive(read, bytes));
  EXPECT_EQ(read.animations[0].speed, 3.0f);
  // "Appearance Name" comes back; damaged archives read safely.
  auto* drums = drummer.As<TCShipDrummerAR>();
  ASSERT_TRUE(SetObjectProperty(drums, "Appearance Name", reinterpret_cast<uintptr_t>("Drum Dress")));
  EXPECT_STREQ(drums->appearanceName.CStr(), "Drum Dress");
  const std::vector<uint8_t> drumBytes = testsupport::WriteArchive(*drums);
  TCShipDrummerAR drumRead;
  ASSERT_TRUE(testsupport::ReadArchive(drumRead, drumBytes));
  EXPECT_STREQ(drumRead.appearanceName.CStr(), "Drum Dress");
  // Reads prefixes of the archive, from no bytes at all upwards in steps of 5. The result is left
  // unchecked, as a cut archive may be refused or partly read; what counts is that each read
  // returns.
  for (size_t cut = 0; cut < drumBytes.size(); cut += 5) {
    TCShipDrummerAR truncated;
    testsupport::ReadArchive(truncated, drumBytes.data(), cut);
  }
  uintptr_t word = 0;
  // A link property hands out the address of the link inside the resource, not a copy, so
  // comparing addresses for the first and the last index shows which link a name reaches.
  ASSERT_TRUE(GetObjectProperty(oars, "Left Side Inactive", &word));
  EXPECT_EQ(word, reinterpret_cast<uintptr_t>(&oars->animations[0]));
  ASSERT_TRUE(GetObjectProperty(oars, "Right Side Turn Right", &word));
  EXPECT_EQ(word, reinterpret_cast<uintptr_t>(&oars->animations[9]));
}

}  // namespace
