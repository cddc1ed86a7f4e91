// The game's map in a game world: its header, a new map's side, player and
// default state, activation (minimap resources, the default state), the
// placed lists, layers taking their state from world variables, map states
// with music and map resource items.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/Storage/EObjectCopy.h"
#include "base/Storage/EStream.h"
#include "game/Characters/Catalogue/CharacterRecords.h"
#include "game/Settings/Maps/Map.h"
#include "game/Settings/Multiplayer/MapList.h"
#include "kz/Network/KZNetworkThread.h"
#include "game/World/tests/GameWorldDoubles.h"
#include "kz/Sound/KZSoundRecords.h"
#include "kz/World/KZWorldClock.h"
#include "testsupport/DebugCapture.h"

namespace gameworldtest {
namespace {

// The base fixture creates the map but neither attaches nor activates it, so a test chooses how
// far to go.
class GameMap : public GameWorldFixture {
 protected:
  void SetUp() override {
    GameWorldFixture::SetUp();
    RegisterGameMapClasses();
    RegisterObjectClass<TMapHeader>();
    RegisterObjectClass<TMapState>();
    RegisterObjectClass<TLayer>();
  }
  // Attaching comes before registering, and registering before activating. A failed ASSERT leaves
  // only this helper, not the test that called it.
  void Activate() {
    Attach();
    ASSERT_EQ(0, map.Register(nullptr, nullptr, 1));
    ASSERT_EQ(0, map.Activate());
  }
  // The cast relies on the map making its states as TMapState. The index must be below the number
  // of states.
  TMapState* State(int32_t index) { return static_cast<TMapState*>(map.GetMapStates().GetStates().GetState(index)); }
};

TEST_F(GameMap, TheHeaderCarriesTheMatchValuesTheListAccepts) {
  struct Case {
    int32_t time;
    uint8_t players;
    int32_t wantTime;
    uint8_t wantPlayers;
  } const cases[] = {{17, 0, 15, 1}, {4, 6, -1, 4}, {-1, 3, -1, 3}, {25, 4, 25, 4}, {5, 1, 5, 1}};
  // Times are brought to a value the list knows: 17 becomes 15, 4 becomes -1, while 5 and 25 stay.
  // Player numbers are kept within 1 to 4, so 0 becomes 1 and 6 becomes 4.
  for (const Case& c : cases) {
    map.timeLimit = c.time;
    // Both limits get the same number, so that one expected value checks the minimum and the
    // maximum.
    map.minPlayers = c.players;
    map.maxPlayers = c.players;
    map.displayName = "MP@ARENA";
    map.secondText = "second";
    map.gameKind = 3;
    map.scoreLimit = 900;
    map.value38 = 5;
    map.value39 = 6;
    TERef made;
    // CreateHeader only makes the object; its values come from FillHeader.
    map.CreateHeader(made);
    auto* header = made.As<TMapHeader>();
    ASSERT_NE(header, nullptr);
    map.FillHeader(header);
    EXPECT_EQ(header->timeLimit, c.wantTime) << c.time;
    EXPECT_EQ(header->minPlayers, c.wantPlayers);
    EXPECT_EQ(header->maxPlayers, c.wantPlayers);
    // The width comes from the map's own size, set by Create in the fixture, and not from a field
    // given here.
    EXPECT_EQ(header->width, 512);
    EXPECT_STREQ(header->displayName.CStr(), "MP@ARENA");
    EXPECT_STREQ(header->secondText.CStr(), "second");
    EXPECT_EQ(header->gameMode, 3);
    EXPECT_EQ(header->scoreLimit, 900);
    EXPECT_EQ(header->value38, 5);
    EXPECT_EQ(header->value39, 6);
  }
}

TEST_F(GameMap, ANewMapHasThePlayerSideItsPlayerAndTheDefaultState) {
  TKZLayer* base = map.GetLayerManager().GetLayers().FindById(0);
  ASSERT_NE(base, nullptr);
  EXPECT_TRUE(base->IsKindOf(TLayer::kClassId));
  // The order is part of what is checked: the side is entity 0, and the player that belongs to it
  // is entity 1.
  ASSERT_EQ(base->entities.GetCount(), 2);
  auto* side = static_cast<TSideE*>(base->entities.GetEntity(0));
  ASSERT_TRUE(side->IsKindOf(TSideE::kClassId));
  EXPECT_STREQ(side->name.CStr(), "Player 1");
  auto* player = base->entities.GetEntity(1);
  ASSERT_TRUE(player->IsKindOf(TPlayerE::kClassId));
  EXPECT_EQ(static_cast<TPlayerE*>(player)->GetSide(), side);
  EXPECT_EQ(side->layerId, 0);
  EXPECT_EQ(player->layerId, 0);
  ASSERT_EQ(map.GetMapStates().GetStates().GetCount(), 1);
  EXPECT_STREQ(State(0)->name.CStr(), "DEFAULT");
  EXPECT_TRUE(State(0)->IsDefaultState());

  // A state added later gets a placeholder name and does not take the default flag from the first
  // one.
  TKZMapState* added = map.AddNewMapState();
  ASSERT_TRUE(added->IsKindOf(TMapState::kClassId));
  EXPECT_STREQ(added->name.CStr(), "noname");
  EXPECT_FALSE(added->IsDefaultState());
  EXPECT_EQ(map.GetMapStates().GetStates().GetCount(), 2);
}

TEST_F(GameMap, ActivationStartsTheMinimapOnceAndFlagsTheStartState) {
  // A map read from a file: states named "Start" and "Other".
  map.GetMapStates().GetStates().SetCount(0);
  TERef start;
  TECreateObject<TMapState>(start);
  start.As<TMapState>()->name = "Start";
  map.GetMapStates().AddState(start.As<TMapState>());
  Activate();
  // Activation both renames the state and flags it, so the state can be found as the default from
  // then on.
  EXPECT_STREQ(start.As<TMapState>()->name.CStr(), "DEFAULT");
  EXPECT_TRUE(start.As<TMapState>()->IsDefaultState());
  EXPECT_TRUE(map.IsMinimapActive());
  EXPECT_EQ(map.minimapResources.GetActivationCount(), 1);
  ASSERT_EQ(0, map.Deactivate());
  EXPECT_FALSE(map.IsMinimapActive());
  EXPECT_FALSE(map.minimapResources.IsActive());
  ASSERT_EQ(0, map.Activate());
  // The count goes up with each real start: 1 after the first activation, 2 after the deactivation
  // and the next one.
  EXPECT_EQ(map.minimapResources.GetActivationCount(), 2) << "each activation after a deactivation";
  // A second activation while active does nothing more.
  map.Activate();
  EXPECT_EQ(map.minimapResources.GetActivationCount(), 2);
}

TEST_F(GameMap, AMapWithoutDefaultOrStartStateFlagsNone) {
  map.GetMapStates().GetStates().SetCount(0);
  TERef other;
  TECreateObject<TMapState>(other);
  other.As<TMapState>()->name = "Other";
  map.GetMapStates().AddState(other.As<TMapState>());
  // No ASSERT around the call, since its result is expected to be a refusal; only what happens to
  // the state matters.
  map.Activate();  // not registered: the engine refuses, the game's part runs
  EXPECT_FALSE(other.As<TMapState>()->IsDefaultState());
  EXPECT_STREQ(other.As<TMapState>()->name.CStr(), "Other");
}

TEST_F(GameMap, PlacedListsRegisterWithTheWorldInTheirOrder) {
  // The test's own references keep both objects alive, so that their ids can still be read after
  // Unregister.
  TERef set = Make<TCharacterSet>();
  TERef camera = Make<TSideE>();  // any entity placed in the list
  map.characterSets.Add(set.Get());
  map.cameraSettings.Add(camera.Get());
  map.cutSceneEvents.Add(Make<TItemData>().Get());  // not an entity: skipped
  Attach();
  ASSERT_EQ(0, map.Register(nullptr, nullptr, 1));
  // An id of -1 means that the entity is not registered.
  EXPECT_NE(As<TKZEntity>(set)->id, -1);
  EXPECT_NE(As<TKZEntity>(camera)->id, -1);
  EXPECT_EQ(world.GetEntityManager().FindEntityById(As<TKZEntity>(set)->id), As<TKZEntity>(set));
  ASSERT_EQ(0, map.Unregister());
  // The entity still exists, but the world no longer finds it under its id.
  EXPECT_EQ(world.GetEntityManager().FindEntityById(As<TKZEntity>(camera)->id), nullptr);
}

TEST_F(GameMap, LayersTakeTheirStateFromTheWorldVariable) {
  testsupport::DebugCapture log;
  TERef made;
  map.CreateLayer(made);
  auto* layer = made.As<TLayer>();
  // With 3 as the default and 2 in the variable, the result tells which of the two was taken.
  layer->integer36 = 3;  // the default state
  layer->name = "BRIDGE";
  world.GetPropertyList().SetInt("BRIDGE", 2);
  layer->Activate(&world);
  EXPECT_EQ(layer->stateValue, 2);
  layer->Deactivate(&world);

  // A variable of -1 means that no state is set, so the layer goes back to its default, 3.
  world.GetPropertyList().SetInt("BRIDGE", -1);
  layer->Activate(&world);
  EXPECT_EQ(layer->stateValue, 3);
  layer->Deactivate(&world);

  layer->name = "GATE";  // no variable yet: made with -1
  layer->Activate(&world);
  EXPECT_EQ(layer->stateValue, 3);
  // The 7 would come back if there were no such variable; -1 proves that activating the layer made
  // it.
  EXPECT_EQ(world.GetPropertyList().GetInt("GATE", 7), -1);
  layer->Deactivate(&world);

  layer->name = "";
  layer->Activate(&world);
  EXPECT_EQ(layer->stateValue, 3);
  EXPECT_TRUE(log.Contains(kDebugError, "Could not generate a metaVarName for Layer \"Untitled\"."));
  EXPECT_TRUE(log.Contains(kDebugError, "Reverting active layerstate to the default state."));
  layer->Deactivate(&world);

  // Outside the game's world the state is left alone.
  TKZWorld engineWorld;
  // 9 is neither the default nor the variable's value, so any change to the state would show.
  layer->stateValue = 9;
  layer->Activate(&engineWorld);
  EXPECT_EQ(layer->stateValue, 9);
  layer->Deactivate(&engineWorld);
}

TEST_F(GameMap, MapResourceItemNamesFollowTheAliasRules) {
  testsupport::DebugCapture log;
  TMapResourceItem item;
  // Lower case is accepted but stored in capitals, so "start_1" reads back as START_1.
  EXPECT_TRUE(item.SetName("start_1"));
  EXPECT_STREQ(item.GetName(), "START_1");
  // Setting the name the item already has returns false, as an invalid name does, so false alone
  // does not mean a bad name.
  EXPECT_FALSE(item.SetName("START_1"));
  EXPECT_FALSE(item.SetName("bad name"));
  EXPECT_TRUE(log.Contains(kDebugError, "Found invalid character in alias name, ASCII: ' '!"));
  EXPECT_FALSE(item.SetName("9LIVES"));
  EXPECT_TRUE(log.Contains(kDebugError, "Alias name may not start with a cipher, found ASCII: '9'!"));
  // The refused names have left the last good one in place.
  EXPECT_STREQ(item.GetName(), "START_1");
  EXPECT_STREQ(item.GetTypeName(), "ERROR");

  // The name and description survive the archive.
  item.description = "Opens the gate";
  TEMemoryStream bytes;
  // An ASSERT, because reading back makes sense only when the write went through.
  ASSERT_GE(WriteObjectToStream(&item, &bytes), 0);
  TMapResourceItem copy;
  ASSERT_GE(ReadObjectFromMemory(&copy, bytes.GetBuffer(), bytes.GetSize()), 0);
  EXPECT_STREQ(copy.GetName(), "START_1");
  EXPECT_STREQ(copy.description.CStr(), "Opens the gate");
}

// An item that records its binding.
class RecordingItem : public TMapResourceItem {
 public:
  // The world is only noted, not held; the test compares the address while the item is bound and
  // expects null afterwards.
  void Bind(TKZWorld* world) override { bound = world; }
  void Unbind() override { bound = nullptr; }
  TKZWorld* bound = nullptr;
};

TEST_F(GameMap, MapResourcesBindTheirItemsWhileActive) {
  TERef resource = Make<TMapResource>();
  TERef item;
  item.Adopt(new RecordingItem);
  As<TMapResource>(resource)->items.Add(item.Get());
  Attach();
  Add(resource);
  // Called on the resource itself, without activating the map, so the binding is seen to come from
  // the resource alone.
  As<TMapResource>(resource)->Activate(&world);
  EXPECT_EQ(As<RecordingItem>(item)->bound, &world);
  EXPECT_EQ(As<TMapResource>(resource)->GetBoundWorld(), &world);
  As<TMapResource>(resource)->Deactivate();
  EXPECT_EQ(As<RecordingItem>(item)->bound, nullptr);
  EXPECT_EQ(As<TMapResource>(resource)->GetBoundWorld(), nullptr);
  EXPECT_FALSE(As<TMapResource>(resource)->IsActive());
  // The fixture has no TearDown of its own, so the test takes out what it added before its
  // references end.
  Remove(resource);
}

TEST_F(GameMap, TheMapsFieldsSurviveTheArchive) {
  map.displayName = "MP@ARENA";
  map.timeLimit = 20;
  map.minPlayers = 2;
  map.startingMinions[2] = 4;
  map.minionCap = 30;
  map.gameKind = 2;
  map.value104 = 0;
  map.characterSets.Add(Make<TSideE>().Get());
  TEMemoryStream bytes;
  ASSERT_GE(WriteObjectToStream(&map, &bytes), 0);
  // The copy is not given a size or fields by the test, so the values checked below come from the
  // archive.
  TMap copy;
  ASSERT_GE(ReadObjectFromMemory(&copy, bytes.GetBuffer(), bytes.GetSize()), 0);
  EXPECT_STREQ(copy.displayName.CStr(), "MP@ARENA");
  EXPECT_EQ(copy.timeLimit, 20);
  EXPECT_EQ(copy.minPlayers, 2);
  // Not set above: the maximum of 1 is the map's own value and has to come through as well.
  EXPECT_EQ(copy.maxPlayers, 1);
  EXPECT_EQ(copy.startingMinions[2], 4);
  EXPECT_EQ(copy.minionCap, 30);
  EXPECT_EQ(copy.gameKind, 2);
  EXPECT_EQ(copy.characterSets.GetCount(), 1);
  // Exactly one state: the one from the map, still flagged as default, with no second one beside
  // it.
  ASSERT_EQ(copy.GetMapStates().GetStates().GetCount(), 1);
  EXPECT_TRUE(static_cast<TMapState*>(copy.GetMapStates().GetStates().GetState(0))->IsDefaultState());
}

TEST_F(GameMap, InAMatchEveryPlayersTowerTakesTheMapsSettings) {
  map.redMinionsAllowed = 0;
  map.greenMinionsAllowed = 1;
  map.blueMinionsAllowed = 0;
  map.minionCap = 12;
  // The flags hold for the whole process. They are set for the activation only, which is when the
  // towers take the settings, and reset at once so that later tests run outside a match.
  SetNetworkGameFlags(true, false);
  Activate();
  SetNetworkGameFlags(false, false);
  TPlayerE* player = world.GetPlayer(0);
  ASSERT_NE(player, nullptr);
  const TTower& tower = player->GetTower().tower;
  EXPECT_EQ(tower.redMinionsAllowed, 0);
  EXPECT_EQ(tower.greenMinionsAllowed, 1);
  EXPECT_EQ(tower.maxMinions, 12);
}

TEST_F(GameMap, OutsideAMatchTheTowersKeepTheirSettings) {
  map.minionCap = 12;
  Activate();
  // The map's 12 is ignored and the tower keeps its own 20.
  EXPECT_EQ(world.GetPlayer(0)->GetTower().tower.maxMinions, 20);
}

TEST_F(GameMap, TheScoreScreenReadsEveryPlayersTowerUnderItsLock) {
  Activate();
  TERef second = Make<TPlayerE>();
  Add(second);
  TTower& first = world.GetPlayer(0)->GetTower().tower;
  first.gold = 300;
  first.statistics.playerScore = 12;
  first.statistics.deaths = 2;
  // AddKill returns the new entry, whose count is then set directly. The numbers all differ, so a
  // value in the wrong column would show.
  first.statistics.kills.AddKill("Vorthane", 1)->count = 3;
  first.statistics.kills.AddKill("Gnome", 2)->count = 5;
  As<TPlayerE>(second)->GetTower().tower.statistics.deaths = 7;

  MatchRecord record;
  // A leftover value in a row without a player: even the call made before the players are ready
  // must clear it.
  record.scores[3][1] = 99;
  TEStringList& names = SessionPlayerNames();
  // The list is shared by the whole session, so it is emptied before the test fills it and again
  // after the last gathering.
  names.SetCount(0);
  // More names than players, which shows that a name alone brings no scores into rows 2 and 3.
  for (const char* name : {"A", "B", "C", "D", "E"}) names.Add(name, 0);
  GatherScoreScreenStatsOf(&record, &world);
  EXPECT_EQ(record.scores[3][1], 0) << "nothing before the players are ready";

  world.SetFlags(TWorld::kFlagPlayersReady);
  GatherScoreScreenStatsOf(&record, &world);
  world.ClearFlags(TWorld::kFlagPlayersReady);
  names.SetCount(0);
  // The tower's values in column order: score 12, gold 300, the 5 Gnome kills, the 3 Vorthane
  // kills and 2 deaths.
  const int32_t want0[5] = {12, 300, 5, 3, 2};
  for (int32_t c = 0; c < 5; ++c) EXPECT_EQ(record.scores[0][c], want0[c]) << c;
  EXPECT_EQ(record.scores[1][kScoreColumnDeaths], 7);
  for (int32_t row = 2; row < 4; ++row)
    for (int32_t c = 0; c < 5; ++c) EXPECT_EQ(record.scores[row][c], 0);
  Remove(second);
}

// A scene dispatcher that shows through a view: it takes scene messages.
class ShowingDispatcher : public TKZEntity {
 public:
  uint32_t GetPresenceFlags() override { return 2; }
};

// The hook is a plain function with no place for a test's own data, so the record is shared. Each
// test has to clear it before use.
std::vector<std::pair<int32_t, std::vector<uint8_t>>>& Posted() {
  static std::vector<std::pair<int32_t, std::vector<uint8_t>>> posted;
  return posted;
}
int32_t RecordPost(TKZEntity*, int32_t type, const void* data, int32_t size) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  // The bytes are copied, so that a test can unpack the message after the call that sent it is
  // over.
  Posted().emplace_back(type, std::vector<uint8_t>(bytes, bytes + size));
  return 0;
}

TEST_F(GameMap, AnEnabledStatePlaysItsMusic) {
  const TKZWorldClockHooks saved = GetWorldClockHooks();
  // Starts from the hooks in use and replaces one, so the others go on working.
  TKZWorldClockHooks hooks = saved;
  hooks.postEntityCommand = &RecordPost;
  SetWorldClockHooks(&hooks);
  Posted().clear();
  TERef dispatcher;
  dispatcher.Adopt(new ShowingDispatcher);
  world.SetSceneDispatcher(As<TKZEntity>(dispatcher));
  Activate();
  TMapState* state = State(0);
  EXPECT_TRUE(state->IsEnabled());
  // Counted after the activation, so that messages sent until then do not enter the comparison.
  const size_t before = Posted().size();  // no music: nothing played
  // The state is already enabled; it has to be disabled first so that Enable starts it anew with
  // the music.
  state->Disable();
  state->music = "Battle.mp3";
  state->Enable();
  // Put back before the ASSERTs, because one that fails leaves the test, and the recording hook
  // would stay in place for others.
  SetWorldClockHooks(&saved);
  ASSERT_EQ(Posted().size(), before + 1);
  EXPECT_EQ(Posted().back().first, kScenePlayStream);
  TSEStreamPlayInfo record;
  ASSERT_TRUE(UnpackStreamRecord(Posted().back().second.data(), static_cast<int32_t>(Posted().back().second.size()),
                                 &record));
  // The state stores only the file name; the folder is put in front when the music is played.
  EXPECT_STREQ(record.name, "Resources\\Songs\\Battle.mp3");
  EXPECT_FLOAT_EQ(record.volume, 1.0f);
  // The dispatcher ends with this test while the world lives on in the fixture, so the world's
  // pointer is cleared.
  world.SetSceneDispatcher(nullptr);
}

TEST_F(GameMap, AStoredMusicNameThatIsNotOneFileNameIsRefusedAndLogged) {
  const TKZWorldClockHooks saved = GetWorldClockHooks();
  TKZWorldClockHooks hooks = saved;
  hooks.postEntityCommand = &RecordPost;
  SetWorldClockHooks(&hooks);
  TERef dispatcher;
  dispatcher.Adopt(new ShowingDispatcher);
  world.SetSceneDispatcher(As<TKZEntity>(dispatcher));
  Activate();
  TMapState* state = State(0);
  // The names step up a folder, go into one with either slash, name a drive, start at the root, or
  // consist only of dots and spaces. None is a single file name.
  for (const char* music : {"..\\..\\Save\\Profile.sav", "Sub\\Battle.mp3", "Sub/Battle.mp3", "C:Battle.mp3",
                            "\\Battle.mp3", "..", ". ."}) {
    SCOPED_TRACE(music);
    state->Disable();
    // As a map file stores it.
    TERef stored;
    TECreateObject<TMapState>(stored);
    stored.As<TMapState>()->music = music;
    TEMemoryStream archive;
    ASSERT_EQ(WriteObjectToStream(stored.Get(), &archive), S_OK);
    // Writing leaves the position at the end, so it is set back for the read.
    archive.SetPosition(0);
    ASSERT_EQ(ReadObjectFromStream(state, &archive), S_OK);
    // Loading keeps the name exactly as stored. The refusal therefore comes from Enable and not
    // from the archive.
    ASSERT_STREQ(state->music.CStr(), music);
    // A new capture for each name, opened after the load, so the logged refusal must come from the
    // Enable below.
    testsupport::DebugCapture log;
    Posted().clear();
    state->Enable();
    EXPECT_TRUE(Posted().empty());
    EXPECT_TRUE(log.Contains(kDebugError, "refused"));
  }
  SetWorldClockHooks(&saved);
  world.SetSceneDispatcher(nullptr);
}

}  // namespace
}  // namespace gameworldtest
