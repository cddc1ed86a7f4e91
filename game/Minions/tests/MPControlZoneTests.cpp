// Control zones on a small world: one scripted sequence of minion positions
// with the events, states and buffs expected per tick; the alias and the
// walk-plane rule; the clamps of radius and capture time.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "base/Object/EProperty.h"
#include "game/Behaviors/Core/tests/BehaviorWorldFixture.h"
#include "game/Characters/Core/CharacterEffectList.h"
#include "game/Characters/Minions/Minion.h"
#include "game/Characters/Skills/BonusEffects.h"
#include "game/Minions/MPControlZone.h"
#include "testsupport/ArchiveFixture.h"
#include "testsupport/ArchiveIO.h"

namespace {

using behaviorworld::BehaviorWorldFixture;
using locomotiontest::kTerrain;

// Sets a float through the generic property request, as an editor would, so the class's own set
// rules run instead of a plain field write. The result is the status the object left in the value
// record; the clamp test takes 0 as success.
int32_t SetFloatProperty(TEObject* target, const char* name, float number) {
  TEPropertyRequest request;
  request.operation = kPropertySet;
  request.name = name;
  TEPropertyValue value;
  value.value = PropertyWordFromFloat(number);
  target->AccessProperty(&request, &value);
  return value.status;
}

// A bare group that answers as a player's. The fixture makes two of them and hangs the minions on
// one or the other, which decides whose side a minion is on.
class TestPlayer : public TGroupE {
 public:
  bool IsPlayerGroup() const override { return true; }
};

// Records the raised events with their other entity.
class RecordingZone : public TMPControlZoneE {
 public:
  std::vector<std::pair<int32_t, TKZEntity*>> events;

 protected:
  // Notes the event first and then passes it on, so the base class still does its own work for it.
  // The stored pointer holds no reference; it stays good because the fixture keeps both players
  // for the whole test.
  void Raise(int32_t event, TKZEntity* player) override {
    events.emplace_back(event, player);
    TMPControlZoneE::Raise(event, player);
  }
};

// Tick times are in microseconds: one tick of 500000 lowers the capture timer by 0.5.
constexpr int64_t kHalfSecond = 500000;

class ControlZones : public BehaviorWorldFixture {
 protected:
  void SetUp() override {
    BehaviorWorldFixture::SetUp();
    RegisterEffectClasses();
    // The kinds get the colour bits 1, 2, 4 and 8. Minion() takes the index 0 to 3, not the bit.
    for (int32_t i = 0; i < 4; ++i) kinds[i].minionColour = 1 << i;
    for (int32_t i = 0; i < 2; ++i) {
      players[i].Adopt(new TestPlayer);
      players[i].As<TKZEntity>()->SetAlias(i == 0 ? "PLAYER1" : "PLAYER2");
    }
    // One second lasts two ticks down to 0.0. The scripted sequence still expects state 1 at 0.0
    // and the capture on the next counting tick, at -0.5.
    resource.timeToCapture = 1.0f;
    zoneHeld.Adopt(new RecordingZone);
    zone = zoneHeld.As<RecordingZone>();
    // The zone refers to the fixture's own resource member, so TearDown unlinks it before letting
    // the zone go.
    zone->resource = &resource;
    ASSERT_EQ(world.GetEntityManager().GetRoot().AddEntity(zone), 0);
    TEVector3 centre;
    // The centre is read from the node grid, so a minion placed at node (10, 10) stands at the
    // zone's centre.
    ASSERT_GE(Nodes().GetNodePosition({10, 10, kTerrain}, &centre), 0);
    zone->worldTransform.position = centre;
    zone->nodeLayer = kTerrain;
  }
  void TearDown() override {
    // Order matters here: the links from minions to players and from the zone to minions and
    // player are dropped first, then the characters are released, then the world, and the
    // fixture's own hold on the zone goes last.
    for (TMinionE* minion : minions) minion->group.ReleaseRef();
    zone->holders.clear();
    zone->others.clear();
    zone->controllingPlayer = nullptr;
    ReleaseCharacters();
    BehaviorWorldFixture::TearDown();  // the world lets the zone go
    zone->resource = nullptr;
    zoneHeld = nullptr;
  }
  // Places an active minion of players[owner] with the kind kinds[colour], and lists it so that
  // TearDown can undo its group link.
  TMinionE* Minion(int32_t owner, int32_t colour, int32_t x, int32_t z) {
    TMinionE* minion = PlaceKind<TMinionE>(&kinds[colour], x, z);
    minion->flags |= TKZEntity::kFlagActive;
    minion->group = players[owner];
    minions.push_back(minion);
    return minion;
  }
  // Moves the minion and then tells the octree, so that spatial lookups agree with the new
  // position.
  void Move(TMinionE* minion, int32_t x, int32_t z) {
    MoveTo(minion, x, z);
    world.GetEntityManager().GetEntityOctree().MoveEntity(minion);
  }
  static bool Buffed(TMinionE* minion) {
    minion->effects.AdvanceEffects(0);  // sweeps the ended ones
    return minion->effects.FindExact(TMPControlZoneE::kBuffEffectClassId) != nullptr;
  }
  TKZEntity* Player(int32_t i) { return players[i].As<TKZEntity>(); }

  TCharacterR kinds[4];
  TERef players[2];
  TMPControlZoneR resource;
  TERef zoneHeld;
  // Borrowed from zoneHeld, which keeps the object alive; not to be used after TearDown.
  RecordingZone* zone = nullptr;
  std::vector<TMinionE*> minions;
};

// Zone at node (10, 10), radius 5 m (10 nodes of 0.5 m), capture time 1 s,
// ticks of half a second.
TEST_F(ControlZones, CaptureConflictTakeOverAndEmptyFollowTheScriptedPositions) {
  TMinionE* a1 = Minion(0, 1, 40, 40);
  TMinionE* a2 = Minion(0, 2, 41, 40);
  TMinionE* b1 = Minion(1, 3, 40, 41);
  // Serves as x and z alike: Move gets (40, 40) for it and (x, 10) for other values. That is 30
  // nodes or 15 m from the centre on each axis, far beyond the 5 m radius.
  constexpr int32_t kOut = 40;
  struct Tick {
    const char* what;
    std::vector<std::pair<TMinionE*, int32_t>> moves;  // to node (n, 10); kOut leaves
    bool killB1;
    std::vector<std::pair<int32_t, int32_t>> events;  // event, player index (-1 none)
    int32_t state;
    float timer;
  };
  // The rows build on one another, since zone and minions carry over from tick to tick. The timer
  // starts at 1.0 and the entering tick already counts, giving 0.5; it holds while contested,
  // reaches 0.0 and then -0.5 at the capture, and stays there afterwards, even when the zone falls
  // empty.
  const std::vector<Tick> ticks = {
      {"a1 enters a free zone", {{a1, 10}}, false, {{86, 0}}, 1, 0.5f},
      {"b1 contests", {{b1, 11}}, false, {{90, 0}}, 2, 0.5f},
      {"the timer stands still", {}, false, {}, 2, 0.5f},
      {"b1 dies: the timer resumes", {}, true, {{91, 0}}, 1, 0.0f},
      {"captured", {}, false, {{87, 0}}, 3, -0.5f},
      {"a2 enters a captured zone", {{a2, 9}}, false, {}, 3, -0.5f},
      {"a1 leaves", {{a1, kOut}}, false, {}, 3, -0.5f},
      {"a2 leaves", {{a2, kOut}}, false, {{89, 0}}, 0, -0.5f},
  };
  int32_t row = 0;
  for (const Tick& tick : ticks) {
    SCOPED_TRACE(tick.what);
    for (auto [minion, x] : tick.moves) Move(minion, x, x == kOut ? kOut : 10);
    // The dead minion is not moved away, so its death alone must end the contest.
    if (tick.killB1) b1->dead = 1;
    // Cleared just before the update, so that the comparison sees the events of this tick alone,
    // in the order raised.
    zone->events.clear();
    zone->Update(0, kHalfSecond);
    std::vector<std::pair<int32_t, int32_t>> seen;
    for (auto [event, player] : zone->events) seen.emplace_back(event, player == Player(0) ? 0 : player == Player(1) ? 1 : -1);
    EXPECT_EQ(seen, tick.events);
    EXPECT_EQ(zone->state, tick.state);
    EXPECT_NEAR(zone->captureTimer, tick.timer, 1e-4f);
    // The cases are row numbers of the table above, so a row added in the middle shifts them. Row
    // 3 pins that a timer of exactly 0.0 gives no buff yet.
    switch (row++) {
      case 3: EXPECT_FALSE(Buffed(a1)); break;
      case 4: EXPECT_TRUE(Buffed(a1)) << "every holder at the capture"; break;
      case 5: EXPECT_TRUE(Buffed(a2)) << "an entering holder of a captured zone"; break;
      case 6:
        EXPECT_FALSE(Buffed(a1)) << "lost on leaving";
        EXPECT_TRUE(Buffed(a2));
        break;
      case 7: EXPECT_FALSE(Buffed(a2)); break;
      default: break;
    }
  }
  EXPECT_EQ(zone->controllingPlayer.Get(), nullptr);
  EXPECT_EQ(resource.buff.damageBonus, 1.5f);
}

TEST_F(ControlZones, TakeOverOfACapturedZoneAndAnEmptiedCaptureRaiseTheOldPlayer) {
  TMinionE* a = Minion(0, 1, 10, 10);
  TMinionE* b = Minion(1, 1, 11, 10);
  using Events = std::vector<std::pair<int32_t, TKZEntity*>>;
  // Both minions stand inside from the first tick, and the test does not fix which player is taken
  // first; the roles are read from the zone afterwards.
  zone->Update(0, kHalfSecond);
  ASSERT_EQ(zone->state, 2) << "both enter together: capture begun and contested at once";
  // Whoever began the capture: its minion dies while the other's stays.
  TMinionE* holder = zone->controllingPlayer.Get() == Player(0) ? a : b;
  TMinionE* rival = holder == a ? b : a;
  TKZEntity* first = Player(holder == a ? 0 : 1);
  TKZEntity* second = Player(holder == a ? 1 : 0);
  EXPECT_EQ(zone->events, (Events{{86, first}, {90, first}}));
  holder->dead = 1;
  zone->events.clear();
  zone->Update(0, kHalfSecond);
  EXPECT_EQ(zone->events, (Events{{88, first}, {86, second}, {91, second}})) << "not yet captured: cancelled";
  EXPECT_EQ(zone->state, 1);
  EXPECT_NEAR(zone->captureTimer, 0.5f, 1e-4f) << "a new capture from the start, counting that tick";
  // From 0.5 the timer goes to 0.0 and then -0.5, so the capture falls in the second of these
  // ticks.
  zone->Update(0, kHalfSecond);
  zone->Update(0, kHalfSecond);
  ASSERT_EQ(zone->state, 3);
  EXPECT_TRUE(Buffed(rival));
  // The first side comes back and the holder dies: control lost, the buff
  // goes, and the first side captures from the start.
  holder->dead = 0;
  // The revived minion never left its node, so it contests at once. A contested captured zone is
  // state 4, unlike the 2 of a contested capture.
  zone->Update(0, kHalfSecond);
  ASSERT_EQ(zone->state, 4);
  rival->dead = 1;
  zone->events.clear();
  zone->Update(0, kHalfSecond);
  // Event 89 instead of the 88 seen above, because this time the zone had been captured.
  EXPECT_EQ(zone->events, (Events{{89, second}, {86, first}}));
  EXPECT_FALSE(Buffed(rival));
  EXPECT_FALSE(Buffed(holder)) << "a new holder of an uncaptured zone";
  EXPECT_NEAR(zone->captureTimer, 0.5f, 1e-4f);
  // Everyone leaves a zone being captured: cancelled, and the timer keeps
  // its value.
  holder->dead = 1;
  zone->events.clear();
  zone->Update(0, kHalfSecond);
  EXPECT_EQ(zone->events, (Events{{88, first}}));
  EXPECT_EQ(zone->state, 0);
  EXPECT_EQ(zone->controllingPlayer.Get(), nullptr);
  EXPECT_NEAR(zone->captureTimer, 0.5f, 1e-4f);
}

TEST_F(ControlZones, TheAliasAndTheWalkPlaneDecideWhoCounts) {
  TMinionE* a = Minion(0, 1, 10, 10);
  TMinionE* b = Minion(1, 2, 11, 10);
  // With an alias set, only the group of that alias counts. Player 1's minion must not even be
  // listed among the others, or it would contest.
  zone->playerAlias = "PLAYER2";
  zone->Update(0, kHalfSecond);
  EXPECT_EQ(zone->controllingPlayer.Get(), Player(1));
  EXPECT_EQ(zone->state, 1) << "player 1 neither captures nor contests";
  EXPECT_TRUE(zone->others.empty());

  struct Case {
    int32_t zoneLayer;
    int32_t minionLayer;
    bool counts;
  };
  // Equal layers match, and 127 and 5 match in either order, while 130 matches neither 127 nor
  // 131. Both orders are listed because the rule must be symmetric.
  const Case cases[] = {{127, 127, true}, {127, 5, true}, {5, 127, true}, {127, 130, false}, {130, 127, false},
                        {130, 131, false}, {130, 130, true}};
  for (const Case& c : cases) {
    zone->nodeLayer = c.zoneLayer;
    b->nodeLayer = c.minionLayer;
    EXPECT_EQ(zone->Counts(b), c.counts) << c.zoneLayer << " " << c.minionLayer;
  }
  (void)a;
}

TEST_F(ControlZones, RadiusAndCaptureTimeClampOnSet) {
  struct Case {
    const char* name;
    float set;
    float expected;
  };
  // The radius has a floor of 1.0 and the capture time one of 0.0; a value above its floor is
  // stored as given. A clamped set still reports status 0.
  for (const Case& c : {Case{"Radius", 0.5f, 1.0f}, Case{"Radius", 7.0f, 7.0f}, Case{"Time To Capture", -3.0f, 0.0f},
                        Case{"Time To Capture", 2.0f, 2.0f}}) {
    // The cast gives both arms of the conditional a common type, as the zone and the resource are
    // different classes.
    TEObject* target = std::string(c.name) == "Radius" ? static_cast<TEObject*>(zone) : &resource;
    ASSERT_EQ(SetFloatProperty(target, c.name, c.set), 0) << c.name;
    EXPECT_EQ(std::string(c.name) == "Radius" ? zone->radius : resource.timeToCapture, c.expected) << c.name;
  }
}

// The stored forms from the field table: the resource's 80 and embedded 81,
// the placement's 70 and 71; damaged archives read without harm.
TEST(ControlZoneStoredForm, CaptureTimeBuffRadiusAndAlias) {
  using testsupport::ArchiveChunk;
  const auto resourceForm = ArchiveChunk().Float(80, 2.5f).Chunk(81, ArchiveChunk().Float(30, 0.75f)).Bytes();
  TMPControlZoneR resource;
  ASSERT_TRUE(testsupport::ReadArchive(resource, resourceForm));
  EXPECT_EQ(resource.timeToCapture, 2.5f);
  EXPECT_EQ(resource.buff.damageBonus, 0.75f);
  EXPECT_EQ(testsupport::ArchiveEntriesBetween(testsupport::WriteArchive(resource), 80, 80),
            testsupport::ArchiveEntriesBetween(resourceForm, 80, 80));
  TMPControlZoneR fresh;
  // A field at its default is left out of the archive, so the reader has to supply it.
  EXPECT_TRUE(testsupport::ArchiveEntriesBetween(testsupport::WriteArchive(fresh), 80, 80).empty())
      << "5.0 is the default";
  TMPControlZoneR back;
  ASSERT_TRUE(testsupport::ReadArchive(back, testsupport::WriteArchive(fresh)));
  EXPECT_EQ(back.buff.damageBonus, 1.5f);

  const auto zoneForm = ArchiveChunk().Float(70, 8.0f).String(71, "PLAYER3").Bytes();
  TMPControlZoneE zone;
  ASSERT_TRUE(testsupport::ReadArchive(zone, zoneForm));
  EXPECT_EQ(zone.radius, 8.0f);
  EXPECT_STREQ(zone.playerAlias.CStr(), "PLAYER3");
  EXPECT_EQ(testsupport::ArchiveEntriesBetween(testsupport::WriteArchive(zone), 70, 71),
            testsupport::ArchiveEntries(zoneForm));

  // Tries every proper prefix of the archive, the empty one included. Whether a read succeeds is
  // left open; the zone must stay free in either case.
  for (size_t cut = 0; cut < zoneForm.size(); ++cut) {
    TMPControlZoneE damaged;
    testsupport::ReadArchive(damaged, zoneForm.data(), cut);
    EXPECT_EQ(damaged.state, TMPControlZoneE::kFree);
  }
  for (size_t cut = 0; cut < resourceForm.size(); ++cut) {
    TMPControlZoneR damaged;
    testsupport::ReadArchive(damaged, resourceForm.data(), cut);
  }
}

}  // namespace
