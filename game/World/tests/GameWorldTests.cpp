// The game world: tick limits, the physics world and its terrain tiles,
// end music, transitions, side relations, spawning and the players.
#include <gtest/gtest.h>

#include <string>

#include "game/Characters/Minions/Minion.h"
#include "game/Characters/Minions/MinionResources.h"
#include "game/Characters/Resources/Appearance.h"
#include "game/Commands/ClientCommands.h"
#include "game/Machines/MinionGate.h"
#include "game/Settings/Campaign/PlayerTower.h"
#include "game/Settings/Campaign/tests/CampaignFixture.h"
#include "game/World/tests/GameWorldDoubles.h"
#include "kz/Core/KZSimulation.h"
#include "kz/Network/KZNetworkThread.h"
#include "physics/XWorld.h"
#include "platform/Physics/PhysicsRecording.h"
#include "sound/Multimedia.h"

using namespace gameworldtest;

namespace {

int32_t Tick(TKZWorld& world, int64_t duration) {
  TERef data;
  TECreateObject<TKZSimulationData>(data);
  data.As<TKZSimulationData>()->tickDuration = duration;
  return world.RunWorldTick(data.As<TKZSimulationData>());
}

class GameWorldTest : public GameWorldFixture {
 protected:
  void SetUp() override {
    GameWorldFixture::SetUp();
    ASSERT_GE(PXCSystem::InitializePXC(plat::physics::Backend::kRecording), 0);
  }
  void TearDown() override {
    if (world.IsActive()) world.Deactivate();
    SetNetworkGameFlags(false, false);
    GetGameSettings() = TGameSettings{};
    MatchWon() = false;
    PXCSystem::ShutdownPXC();
  }
  void Start() {
    Attach();
    ASSERT_EQ(0, map.Register(nullptr, nullptr, 1));
    ASSERT_EQ(0, map.Activate());
  }
  // A registered player with the number and score.
  TPlayerE* AddPlayer(int32_t number, int32_t score) {
    TERef player = Make<TPlayerE>();
    // Activation takes the player's number from its alias; its client is
    // the stored player index.
    As<TPlayerE>(player)->SetAlias(("PLAYER" + std::to_string(number)).c_str());
    As<TPlayerE>(player)->playerNumber = number;
    As<TPlayerE>(player)->clientControl.As<TKZClientControlObject>()->clientId = number;
    As<TPlayerE>(player)->score = score;
    Add(player);
    return As<TPlayerE>(player);
  }

  TCharacterR characterResource;  // outlives the world's deactivation
};

// An active player takes its client's commands in the world's tick; its
// cut-scene input (source, code; a code outside 0-14 reads as 14) reaches
// the world's cut-scene manager in order. Another client's input does not.
TEST_F(GameWorldTest, APlayersCutSceneInputReachesTheWorldsCutSceneManager) {
  AddPlayer(2, 0)->clientControl.As<TKZClientControlObject>()->clientId = 1;  // its stored index
  Start();
  ASSERT_NE(world.GetClientControlObjects().FindClient(1), nullptr) << "the active player's slot";
  TERef data;
  TECreateObject<TKZSimulationData>(data);
  data.As<TKZSimulationData>()->tickDuration = 10000;
  for (const int32_t clientId : {1, 2}) {
    TERef client;
    TECreateObject<TKZClientSimulationData>(client);
    client.As<TKZClientSimulationData>()->clientId = clientId;
    for (const int32_t code : {7, 99}) {
      TERef command;
      auto* input = NewClientCommand<TCutSceneCommand>(command);
      input->values[0] = clientId + 2;
      input->values[1] = code;
      client.As<TKZClientSimulationData>()->commands.Add(input);
    }
    data.As<TKZSimulationData>()->clientData.Add(client.Get());
  }
  ASSERT_EQ(0, world.RunWorldTick(data.As<TKZSimulationData>()));
  ASSERT_EQ(world.cutScenes.inputs.size(), 2u);
  EXPECT_EQ(world.cutScenes.inputs[0].source, 3);
  EXPECT_EQ(world.cutScenes.inputs[0].code, 7);
  EXPECT_EQ(world.cutScenes.inputs[1].code, 14);
}

TEST_F(GameWorldTest, APlayingCutSceneLetsOneTickCoverASlowFrame) {
  Start();
  ASSERT_EQ(0, Tick(world, 200000));
  EXPECT_EQ(world.GetCurrentTime(), 66666) << "at most 66,666 otherwise";
  world.cutScenes.state = TCutSceneManager::kPlaying;
  EXPECT_EQ(world.GetMaxTickDuration(), -1);
  ASSERT_EQ(0, Tick(world, 200000));
  EXPECT_EQ(world.GetCurrentTime(), 266666);
  world.cutScenes.state = TCutSceneManager::kStarting;
  EXPECT_EQ(world.GetMaxTickDuration(), 66666);
}

TEST_F(GameWorldTest, ASinglePlayerWorldTilesTheFirst512CellsAndStepsItsPhysics) {
  map.Create(100, 100);
  Start();
  auto* physics = static_cast<TXWorld*>(world.GetPhysicsWorld());
  ASSERT_NE(physics, nullptr);
  EXPECT_EQ(physics->GetJointBreakReporter(), &world.jointBreakReporter);
  const std::vector<TXActor*>& tiles = physics->GetActorManager()->GetPending();
  ASSERT_EQ(tiles.size(), 64u) << "a 100 by 100 field still gets 64 tiles";
  const TXActor& last = *tiles.back();
  EXPECT_STREQ(last.GetName(), "HeightField");
  EXPECT_EQ(last.GetPose().position.x, 448.0f);
  EXPECT_EQ(last.GetPose().position.z, 448.0f);
  const NewActorDescription& description = *last.GetDescription();
  EXPECT_EQ(description.body.actorGroup, 1);
  EXPECT_EQ(description.shapeGroup, 2);
  ASSERT_EQ(description.body.shapes.size(), 1u);
  const plat::physics::HeightField* field = description.body.shapes[0].heightField;
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(field->GetRows(), 65u) << "64 cells: one sample more, so that tiles meet";
  EXPECT_EQ(field->GetColumns(), 65u);

  TPlayerE* player = world.GetPlayer(0);  // the new map's first player
  ASSERT_NE(player, nullptr);
  plat::physics::Sdk* sdk = PXCSystem::GetSdk();
  ASSERT_EQ(0, Tick(world, 25000));
  ASSERT_EQ(0, Tick(world, 25000));
  EXPECT_EQ(plat::physics::RecordingLogOf(sdk, "simulate 0.025000").size(), 2u);
  EXPECT_EQ(plat::physics::RecordingLogOf(sdk, "createActor").size(), 64u);
  const std::vector<std::string> interest = plat::physics::RecordingLogOf(sdk, "setActorGroupPairFlags");
  EXPECT_EQ(interest, (std::vector<std::string>{"setActorGroupPairFlags 1 2 2", "setActorGroupPairFlags 1 3 2",
                                                "setActorGroupPairFlags 4 3 2"}));
  EXPECT_GT(player->physicsStepStamp, 0u) << "the time the last simulation took";
  world.Deactivate();
  EXPECT_EQ(world.GetPhysicsWorld(), nullptr);
  EXPECT_EQ(PXCSystem::GetWorldCount(), 0) << "the world's slot is given back";
  Remove(TERef(player));
}

TEST_F(GameWorldTest, AnActiveWorldDestroyedGivesItsPhysicsPlaceBack) {
  auto* other = new TWorld;
  TMap otherMap;
  otherMap.Create(128, 128);
  TKZWorldAttachRecord record;
  record.map = &otherMap;
  ASSERT_EQ(0, other->AttachMap(record));
  otherMap.SetMapWorld(other);
  ASSERT_EQ(0, otherMap.Register(nullptr, nullptr, 1));
  ASSERT_EQ(0, otherMap.Activate());
  ASSERT_NE(other->GetPhysicsWorld(), nullptr);
  TERef ship = Make<TShipOE>();
  ASSERT_EQ(0, other->GetEntityManager().GetRoot().AddEntity(As<TKZEntity>(ship)));
  other->Release();
  EXPECT_EQ(PXCSystem::GetWorldCount(), 0);
}

TEST_F(GameWorldTest, ANetworkedOrSplitScreenMatchHasNoPhysicsWorld) {
  for (const bool networked : {true, false}) {
    SetNetworkGameFlags(networked, !networked);
    TWorld other;
    TMap otherMap;
    otherMap.Create(512, 512);
    TKZWorldAttachRecord record;
    record.map = &otherMap;
    ASSERT_EQ(0, other.AttachMap(record));
    otherMap.SetMapWorld(&other);
    ASSERT_EQ(0, otherMap.Register(nullptr, nullptr, 1));
    ASSERT_EQ(0, otherMap.Activate());
    EXPECT_EQ(other.GetPhysicsWorld(), nullptr);
    EXPECT_EQ(0, Tick(other, 25000)) << "the step goes on without physics";
    other.Deactivate();
  }
}

TEST_F(GameWorldTest, TheEndSongStartsOnceOnTheFirstTickPastTheDelay) {
  Start();
  ASSERT_EQ(0, Tick(world, 50000));
  world.StartEndMusic();
  const int64_t start = world.endMusicStart;
  EXPECT_EQ(start, 50000);
  ASSERT_EQ(0, Tick(world, 50000));
  world.StartEndMusic();
  EXPECT_EQ(world.endMusicStart, start) << "the second call keeps the first time";
  // 600,000 after the start is not yet past the delay.
  while (world.GetCurrentTime() + 50000 <= start + TWorld::kEndMusicDelay) ASSERT_EQ(0, Tick(world, 50000));
  EXPECT_EQ(world.endMusicStarted, 0);
  ASSERT_EQ(0, Tick(world, 50000));
  EXPECT_EQ(world.endMusicStarted, 1);
  world.Deactivate();
  EXPECT_EQ(world.endMusicStart, 0);
  EXPECT_EQ(world.endMusicStarted, 0);
}

TEST_F(GameWorldTest, EndSongByMapKindAndScores) {
  GetGameSettings().victorySong = "Win";
  GetGameSettings().defeatSong = "Lose";
  map.gameKind = 2;
  TPlayerE* first = AddPlayer(1, 5);
  TPlayerE* local = AddPlayer(0, 5);
  Attach();
  EXPECT_STREQ(world.GetEndMusicName().CStr(), "Win") << "an equal score of the local player replaces the best";
  local->playerNumber = 2;
  first->playerNumber = 3;
  EXPECT_STREQ(world.GetEndMusicName().CStr(), "Lose");
  local->playerNumber = 0;
  local->score = 4;
  EXPECT_STREQ(world.GetEndMusicName().CStr(), "Lose") << "the earlier player keeps the best score";
  first->playerNumber = 0;
  EXPECT_STREQ(world.GetEndMusicName().CStr(), "Win");
  SetNetworkGameFlags(false, true);
  local->playerNumber = 5;
  first->playerNumber = 5;
  EXPECT_STREQ(world.GetEndMusicName().CStr(), "Win") << "a split-screen match always wins";
  SetNetworkGameFlags(false, false);
  map.gameKind = 1;
  EXPECT_STREQ(world.GetEndMusicName().CStr(), "Lose");
  MatchWon() = true;
  EXPECT_STREQ(world.GetEndMusicName().CStr(), "Win");
  map.gameKind = 7;
  EXPECT_STREQ(world.GetEndMusicName().CStr(), "Lose");
  Remove(TERef(first));
  Remove(TERef(local));
}

TEST_F(GameWorldTest, ADeferredTransitionKeepsTheLastRequestAndOnlyOneIsStarted) {
  Attach();
  world.location.kind = 4;
  world.SetTransitionDeferred(true);
  TGameTransitionInfo a, b;
  a.location.kind = 4;
  a.location.name = "first";
  b.location.kind = 2;
  b.location.name = "second";
  EXPECT_EQ(world.StartMapTransition(a), 0);
  EXPECT_EQ(world.GetPropertyList().GetInt("SelectedDungeonEnemy", 7), 7) << "staying in a dungeon keeps the enemy";
  EXPECT_EQ(world.StartMapTransition(b), 0);
  EXPECT_EQ(world.GetPropertyList().GetInt("SelectedDungeonEnemy", 7), -1);
  auto* stored = world.storedTransition.As<TGameTransitionInfo>();
  ASSERT_NE(stored, nullptr);
  EXPECT_STREQ(stored->location.name.CStr(), "second");
  EXPECT_EQ(world.transitionStarted, 0);
  world.PostStoredTransition();
  EXPECT_EQ(world.transitionStarted, 1);
  EXPECT_EQ(world.transitionDeferred, 0);
  world.SetTransitionDeferred(true);
  EXPECT_EQ(world.StartMapTransition(a), 0);
  EXPECT_STREQ(world.storedTransition.As<TGameTransitionInfo>()->location.name.CStr(), "second")
      << "ignored once a transition started";
}

TEST_F(GameWorldTest, SideRelationsChangeBothWaysAndOnlyWhenDifferent) {
  TSideE a, b;
  a.id = 1;
  b.id = 2;
  // A member of b's group keeps a personally hostile towards it.
  TERef group = Make<TGroupE>();
  TERef member = Make<TCharacterE>();
  As<TGroupE>(group)->members.members.Add(member.Get());
  b.groups.Add(group.Get());
  As<TCharacterE>(member)->AddHostileSide(&a);
  As<TCharacterE>(member)->AddHostileSide(&a);
  EXPECT_EQ(As<TCharacterE>(member)->hostileSides.GetCount(), 1);

  a.relations.SetRelation(2, TSideRelationList::kNeutral);
  world.SetSideRelation(&a, &b, TSideRelationList::kNeutral);
  EXPECT_EQ(b.relations.GetRelation(1), TSideRelationList::kNeutral);
  EXPECT_EQ(As<TCharacterE>(member)->hostileSides.GetCount(), 0) << "b was told and its members forgot";
  world.SetSideRelation(&a, &b, TSideRelationList::kFriendly);
  EXPECT_EQ(a.relations.GetRelation(2), TSideRelationList::kFriendly);
  EXPECT_EQ(b.relations.GetRelation(1), TSideRelationList::kFriendly);
  world.SetSideRelation(&a, &a, TSideRelationList::kNeutral);
  EXPECT_EQ(a.relations.GetRelation(1), TSideRelationList::kHostile) << "one side: left alone";
  b.groups.Remove(group.Get());
  As<TGroupE>(group)->members.members.Remove(member.Get());
}

TEST_F(GameWorldTest, SpawningRegistersTheCharacterOrNothing) {
  Start();
  TCharacterR& resource = characterResource;
  TERef appearance = Make<TEObject>();
  TERef group = Make<TGroupE>();
  Add(group);
  TSpawnRequest request;
  request.resource = &resource;
  request.parent = As<TKZEntity>(group);
  TEntityReference failed = world.SpawnCharacterFromRequest(request);
  EXPECT_EQ(failed.status, -1) << "no appearance";
  EXPECT_EQ(failed.text.Length(), 0);
  EXPECT_EQ(world.characters.GetCount(), 0) << "a failed spawn registers no character";

  request.appearance = appearance.Get();
  request.transform.position = {10.0f, 0.0f, 20.0f};
  TEntityReference spawned = world.SpawnCharacterFromRequest(request);
  ASSERT_EQ(spawned.status, 0);
  ASSERT_EQ(world.characters.GetCount(), 1);
  TKZEntity* character = world.characters.GetEntity(0);
  char expected[16];
  std::snprintf(expected, sizeof(expected), "#%x", static_cast<unsigned>(character->id));
  EXPECT_STREQ(spawned.text.CStr(), expected);
  // The group takes it as a member that keeps ticking on its own.
  EXPECT_EQ(As<TGroupE>(group)->GetMember(0), character);
  EXPECT_EQ(static_cast<TCharacterE*>(character)->group.Get(), group.Get());
  EXPECT_EQ(character->memberOwner, nullptr);
  EXPECT_EQ(static_cast<TCharacterE*>(character)->GetWorldTransform().position.z, 20.0f);
}

TEST_F(GameWorldTest, PlayersTakeViewRangesOptionsAndStartAndLeaveFromANumberOn) {
  map.activation[0] = 10.0f;
  map.activation[3] = 40.0f;
  TPlayerE* zero = AddPlayer(0, 0);
  TPlayerE* one = AddPlayer(1, 0);
  TERef member = Make<TCharacterE>();
  Add(member);
  AddEntityMember(&one->members, As<TKZEntity>(member));
  Attach();
  world.BeginTick();
  EXPECT_EQ(zero->GetViewRange(0), 10.0f);
  EXPECT_EQ(one->GetViewRange(3), 40.0f);
  EXPECT_EQ(one->GetViewRange(4), -1.0f);
  TKZStartSimulationTCD options;
  options.startByte = 1;
  EXPECT_EQ(world.SetOptions(&options), 0);
  EXPECT_TRUE(world.GetFlags() & TKZWorld::kFlagOptions);
  // A minion the first player carries into the map leaves its records at
  // the start (this world knows no kind for it: it is dropped).
  TERef carried;
  carried.Adopt(new TMinionData);
  zero->storedMinions.Add(carried.Get());
  EXPECT_EQ(world.StartPlayers(), 0);
  EXPECT_EQ(zero->storedMinions.GetCount(), 0);
  EXPECT_EQ(zero->GetTower().world, static_cast<ICampaignWorld*>(&world));
  EXPECT_EQ(one->GetTower().world, static_cast<ICampaignWorld*>(&world));
  EXPECT_EQ(zero->optionsTaken + one->optionsTaken, 2);
  EXPECT_EQ(zero->starts + one->starts, 2);
  TLocationData location;
  location.kind = 3;
  world.SetLocationData(location);
  EXPECT_EQ(world.GetLocationKind(), 3);
  EXPECT_EQ(one->startRecordsTaken, 1);

  TERef keepOne(one);
  world.RemovePlayersFrom(1);
  EXPECT_EQ(world.GetPlayerCount(), 1);
  EXPECT_EQ(world.GetPlayer(0), zero);
  EXPECT_EQ(world.characters.GetCount(), 0) << "the player's members leave with it";
  Remove(TERef(zero));
}

TEST_F(GameWorldTest, ACutSceneRequestWaitsForAnIdleManager) {
  Start();
  TERef scene = Make<TKZEntity>();
  As<TKZEntity>(scene)->SetAlias("INTRO");
  Add(scene);
  TCutSceneRequest request;
  request.alias = "NOBODY";
  world.RequestCutScene(request);
  EXPECT_EQ(world.pendingCutScene, nullptr);
  request.alias = "INTRO";
  request.trackIndex = -1;
  request.startValue = 9;
  world.cutScenes.state = TCutSceneManager::kPlaying;
  world.RequestCutScene(request);
  EXPECT_EQ(world.pendingCutScene, As<TKZEntity>(scene));
  EXPECT_EQ(world.cutScenes.stops, 1) << "a busy manager is stopped first";
  EXPECT_EQ(world.cutScenes.request.startValue, -1);
  ASSERT_EQ(0, Tick(world, 25000));
  EXPECT_EQ(world.pendingCutScene, nullptr);
  EXPECT_EQ(world.cutScenes.starts, 1);
  Remove(scene);
}

TEST_F(GameWorldTest, AttachGivesTheMapTheSettingsBounds) {
  struct Case {
    float lower, upper, mapUpper;
    float wantLower, wantUpper;
  } cases[] = {
      {-3.0f, 50.0f, 130.0f, 0.0f, 50.0f},   // a negative lower bound is raised to 0
      {10.0f, 5.0f, 130.0f, 10.0f, 10.5f},   // an upper bound not above the lower one
      {10.0f, -1.0f, 130.0f, 10.0f, 10.5f},  // no upper bound
      {200.0f, 300.0f, 130.0f, 129.5f, 300.0f},  // the lower bound above the map's upper value
  };
  for (const Case& c : cases) {
    GetGameSettings().lowerBound = c.lower;
    GetGameSettings().upperBound = c.upper;
    TWorld other;
    TMap otherMap;
    otherMap.Create(64, 64);
    otherMap.float39 = c.mapUpper;
    TKZWorldAttachRecord record;
    record.map = &otherMap;
    ASSERT_EQ(other.AttachMap(record), 0);
    EXPECT_EQ(otherMap.float38, c.wantLower) << c.lower << " " << c.upper;
    EXPECT_EQ(otherMap.float39, c.wantUpper) << c.lower << " " << c.upper;
    EXPECT_EQ(other.perceptionManager.GetWorld(), &other);
  }
}

// The game's announcement set class.
class TAnnouncementSetE : public TKZAnnouncementSetE {
  TE_CLASS_INFO(TAnnouncementSetE, TKZAnnouncementSetE, 0x460134)
};

TEST_F(GameWorldTest, AnnouncementSetCommandsFindTheGameSetAndTheCharacter) {
  Start();
  TERef set = Make<TAnnouncementSetE>();
  TERef engineSet = Make<TKZAnnouncementSetE>();
  TERef character = Make<TCharacterE>();
  As<TKZEntity>(set)->SetAlias("BARKS");
  As<TKZEntity>(engineSet)->SetAlias("PLAIN");
  As<TKZEntity>(character)->SetAlias("HERO");
  for (TERef* entity : {&set, &engineSet, &character}) Add(*entity);
  As<TKZAnnouncementSetE>(set)->linesPlayed = 4;
  EXPECT_EQ(ResetLinesCountAnnouncementSet(&world, "BARKS"), 0);
  EXPECT_EQ(As<TKZAnnouncementSetE>(set)->linesPlayed, 0);
  EXPECT_EQ(ResetLinesCountAnnouncementSet(&world, "PLAIN"), -1) << "only the game's sets";
  EXPECT_EQ(AssignAnnouncementSet(&world, "HERO", "BARKS"), 0);
  ASSERT_EQ(As<TCharacterE>(character)->announcementSets.GetCount(), 1);
  auto* link = static_cast<TKZAnnouncementSetLinkE*>(As<TCharacterE>(character)->announcementSets.GetItem(0));
  EXPECT_EQ(link->GetTarget(), As<TKZEntity>(set));
  EXPECT_EQ(AssignAnnouncementSet(&world, "BARKS", "BARKS"), -1) << "not a character";
  EXPECT_EQ(AssignAnnouncementSet(&world, "HERO", "NOBODY"), -1);
  for (TERef* entity : {&set, &engineSet, &character}) Remove(*entity);
}

// A minion going into the tower through a gate is stored in its own
// player's tower; in the survival modes (1 and 4) in the first player's,
// whoever it belongs to. It leaves the world either way.
TEST_F(GameWorldTest, AMinionThroughAGateIsStoredInItsPlayersTowerInSurvivalTheFirstPlayers) {
  TPlayerE* first = AddPlayer(1, 0);
  TPlayerE* second = AddPlayer(2, 0);
  Start();
  campaigntest::RecordingWorld records;
  first->GetTower().world = &records;
  second->GetTower().world = &records;
  TERef gate = Make<TMinionGateOE>();
  TMinionR kind;
  struct Case {
    int32_t gameKind;
    int32_t firstStored, secondStored;
  };
  for (const Case& c : {Case{0, 0, 1}, Case{2, 0, 1}, Case{1, 1, 0}, Case{4, 1, 0}}) {
    map.gameKind = c.gameKind;
    first->GetTower().tower.minions.SetCount(0);
    second->GetTower().tower.minions.SetCount(0);
    TERef held = Make<TMinionE>();
    auto* minion = As<TMinionE>(held);
    ASSERT_EQ(minion->BindResource(&kind), 0);
    records.minions[minion].minionType = TMinionE::kBrown;
    Add(held);
    minion->group = second;
    EXPECT_EQ(minion->EnterTower(As<TKZEntity>(gate)), 0) << c.gameKind;
    EXPECT_EQ(first->GetTower().tower.minions.GetCount(), c.firstStored) << c.gameKind;
    EXPECT_EQ(second->GetTower().tower.minions.GetCount(), c.secondStored) << c.gameKind;
    EXPECT_FALSE(minion->flags & TKZEntity::kFlagActive) << "out of the world";
    minion->group.ReleaseRef();
    records.minions.erase(minion);
  }
  first->GetTower().world = nullptr;
  second->GetTower().world = nullptr;
  Remove(TERef(first));
  Remove(TERef(second));
}

}  // namespace

namespace {

class HearingPerceptor : public TPerceptor {
 public:
  void Perceive(TPerception* perception) override { perceived.push_back(perception); }
  void PerceptionWithdrawn(TPerception* perception) override { withdrawn.push_back(perception); }
  void GetListenerPosition(TEVector3* out) override { *out = {0.0f, 0.0f, 0.0f}; }
  std::vector<TPerception*> perceived, withdrawn;
};

// A local entity of the world posts into the manager the world ticks: its
// timed perception ends with the world's time and every perceptor hears it.
TEST_F(GameWorldTest, AnEntitysTimedPerceptionEndsWithTheWorldsTicks) {
  Start();
  TERef perceptor = Make<HearingPerceptor>();
  world.perceptionManager.AddPerceptor(As<HearingPerceptor>(perceptor));
  TERef entity = Make<TLocalEntity>();
  As<TLocalEntity>(entity)->worldTransform.position = {1.0f, 0.0f, 0.0f};
  Add(entity);
  ASSERT_EQ(As<TLocalEntity>(entity)->GetPerceptionManager(), &world.perceptionManager);
  As<TLocalEntity>(entity)->SetCustomPerception(2, 0.1f, 5.0f, {0.0f, 0.0f, 0.0f});
  ASSERT_EQ(world.perceptionManager.perceptions.GetCount(), 1);
  EXPECT_EQ(As<HearingPerceptor>(perceptor)->perceived.size(), 1u);

  ASSERT_EQ(0, Tick(world, 66666));
  EXPECT_EQ(world.perceptionManager.perceptions.GetCount(), 1) << "0.1 s have not passed";
  ASSERT_EQ(0, Tick(world, 66666));
  EXPECT_EQ(world.perceptionManager.perceptions.GetCount(), 0);
  EXPECT_EQ(As<HearingPerceptor>(perceptor)->withdrawn.size(), 1u);
  Remove(entity);
}

}  // namespace

// What the campaign state asks of a minion through the world: its level,
// and a new one by an appearance of that level.
TEST_F(GameWorldTest, TheCampaignReadsAndSetsAMinionsLevel) {
  TMinionR kind;
  for (const int32_t level : {1, 3}) {
    TERef look = Make<TCAppearance>();
    As<TCAppearance>(look)->id = 10 + level;
    As<TCAppearance>(look)->minionLevel = static_cast<uint8_t>(level);
    kind.appearances.list.Add(look.Get());
  }
  TERef held = Make<TMinionE>();
  auto* minion = As<TMinionE>(held);
  ASSERT_EQ(minion->BindResource(&kind), 0);
  minion->appearanceId = 11;
  ICampaignWorld& campaign = world;
  EXPECT_EQ(campaign.GetMinionLevel(minion), 1);
  campaign.SetMinionLevel(minion, 3);
  EXPECT_EQ(minion->appearanceId, 13);
  EXPECT_EQ(campaign.GetMinionLevel(minion), 3);
  campaign.SetMinionLevel(minion, 12);
  EXPECT_EQ(campaign.GetMinionLevel(minion), 3) << "no such level";
  TERef other = Make<TCharacterE>();
  EXPECT_EQ(campaign.GetMinionLevel(other.Get()), 0) << "no minion";
}

// Every tick starts with the whole multimedia message budget.
TEST_F(GameWorldTest, EachTickStartsWithTheMultimediaBudgetCleared) {
  TMultimediaE::imageMessagesThisTick = TMultimediaE::kImageMessageBudget + 1;
  ASSERT_TRUE(TMultimediaE::IsOverBudget());
  world.BeginTick();
  EXPECT_EQ(TMultimediaE::imageMessagesThisTick, 0);
  EXPECT_FALSE(TMultimediaE::IsOverBudget());
}
