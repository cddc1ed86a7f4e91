// Life force, treasure and potions: their stored fields, and what receiving
// them gives the tower, the collecting character and the ambient-effects
// device (image command 8288 as the entity command ring carries it).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "game/Characters/Core/Character.h"
#include "base/Object/EProperty.h"
#include "game/Entity/Scene/AmbientEffectRequest.h"
#include "game/Entity/Core/LocalImage.h"
#include "game/Entity/Values/WornItems.h"
#include "game/Items/ItemClasses.h"
#include "game/Items/ItemReceivers.h"
#include "game/Settings/Campaign/PlayerTower.h"
#include "game/Settings/Campaign/tests/CampaignFixture.h"
#include "kz/Entity/KZImage.h"
#include "kz/World/KZWorldClock.h"
#include "render/Models/REModelResource.h"
#include "testsupport/ArchiveFixture.h"
#include "testsupport/ArchiveIO.h"
#include "testsupport/MakeObject.h"

using testsupport::ArchiveChunk;
using testsupport::ByteFixture;

namespace {

// The bytes are copied, as the sender's buffer need not outlive the call.
struct SentCommand {
  TKZEntity* entity;
  int32_t command;
  std::vector<uint8_t> data;
};
// These lists and the pointers further down are globals because the callbacks are plain functions
// and lambdas without captures, which have no other way to reach the fixture's state. SetUp resets
// them for each test.
std::vector<SentCommand> g_sent;
std::vector<std::string> g_log;

int32_t RecordCommand(TKZEntity* entity, int32_t command, const void* data, int32_t size) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  // With null data the range is empty whatever size is given, so no arithmetic is done on a null
  // pointer.
  g_sent.push_back({entity, command, std::vector<uint8_t>(bytes, bytes + (data ? size : 0))});
  return 0;
}

std::vector<TAmbientEffectRequest> AmbientRequests() {
  std::vector<TAmbientEffectRequest> out;
  for (const SentCommand& c : g_sent) {
    // Other commands pass through the same hook, so both the command number and the exact size
    // must fit before the bytes are read as a request.
    if (c.command != kImageCommandAmbientEffect || c.data.size() != sizeof(TAmbientEffectRequest)) continue;
    TAmbientEffectRequest request;
    // Copied instead of cast, since a byte vector's storage is not a TAmbientEffectRequest object.
    std::memcpy(&request, c.data.data(), sizeof request);
    out.push_back(request);
  }
  return out;
}

// A world whose minion records fail from the given count on.
class FailingWorld : public campaigntest::RecordingWorld {
 public:
  int32_t CreateMinionRecord(int32_t type, int32_t nameIndex, TERef& out) override {
    // The limit counts records made, not calls. With failFrom 1 the first call succeeds and raises
    // made to 1, and the second answers -1; with 0 even the first fails. A failure leaves out
    // untouched.
    if (made >= failFrom) return -1;
    ++made;
    return RecordingWorld::CreateMinionRecord(type, nameIndex, out);
  }
  int32_t made = 0;
  int32_t failFrom = 1000;
};

TKZEntity* g_player = nullptr;
TPlayerTower* g_tower = nullptr;
TKZEntity* g_avatar = nullptr;
int32_t g_difficulty = 0;
TKZEntity* g_helmet = nullptr;

// Only the helmet slot can be filled, so the other worn slots read as empty in these tests.
TKZEntity* WornSlot(TKZEntity*, int32_t slot) { return slot == kEquipSlotHelmet ? g_helmet : nullptr; }

class CollectedItemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterItemClassTable();
    g_sent.clear();
    g_log.clear();
    // The hooks are copied, one entry is replaced and the rest stay as they were; TearDown puts
    // the saved set back.
    hooks_ = GetWorldClockHooks();
    TKZWorldClockHooks hooks = hooks_;
    hooks.postEntityCommand = &RecordCommand;
    SetWorldClockHooks(&hooks);
    tower.world = &world;
    g_player = player.As<TKZEntity>();
    g_tower = &tower;
    g_avatar = avatar.As<TKZEntity>();
    g_difficulty = 0;
    g_helmet = nullptr;
    avatar.As<TKZEntity>()->view = testsupport::Make<TLocalView>();
    SetWornItemLookup(&WornSlot);
    TItemPlayerServices services;
    // Only the fixture's avatar has a player, and only that player has a tower, so collecting by
    // another character leads to neither.
    services.playerOf = [](TKZEntity* c) { return c == g_avatar ? g_player : nullptr; };
    services.towerOf = [](TKZEntity* p) { return p == g_player ? g_tower : nullptr; };
    services.difficultyOf = [](TKZEntity*) { return g_difficulty; };
    services.controlledCharacterOf = [](TKZEntity*) { return g_avatar; };
    services.avatarOf = [](TKZEntity*) { return g_avatar; };
    // The three callbacks below write into one log, so a test can check not only what ran but also
    // in which order.
    services.runTriggerSet = [](TKZEntity*, int32_t set) { g_log.push_back("triggers " + std::to_string(set)); };
    services.runGlobalScript = [](TKZEntity*, const TKZScriptData*, const char* event, TKZEntity*) {
      g_log.push_back(std::string("script ") + event);
    };
    services.playSound = [](TKZEntity*, const char* name) { g_log.push_back(std::string("sound ") + name); };
    SetItemPlayerServices(services);
  }
  void TearDown() override {
    SetWorldClockHooks(&hooks_);
    // The callbacks lead to members of this fixture, so the default services must be back before
    // those members are destroyed.
    SetItemPlayerServices(TItemPlayerServices());
    SetWornItemLookup(nullptr);
  }
  // The caller's reference keeps the item alive, and the resource has to stay as long as the item
  // does.
  TItemE* Spawn(TItemR& res, TERef& ref) {
    res.model = &model;
    EXPECT_EQ(res.SpawnEntity(ref), 0);
    auto* item = ref.As<TItemE>();
    item->view = testsupport::Make<TLocalView>();
    return item;
  }
  TAvatarE* Avatar() { return avatar.As<TAvatarE>(); }
  // Counts whole lines that are equal, not lines that contain the text.
  int32_t Count(const std::string& line) const {
    int32_t n = 0;
    for (const std::string& l : g_log) n += l == line ? 1 : 0;
    return n;
  }

  TKZWorldClockHooks hooks_;
  TREModelResource model;
  FailingWorld world;
  TPlayerTower tower;
  TERef player = testsupport::Make<TLocalEntity>();
  TERef avatar = testsupport::Make<TAvatarE>();
};

// --- Life force -------------------------------------------------------------------------------

TEST(LifeForceResource, FieldsFollowTheirTableAndTheHeightIsClamped) {
  TLifeForceIR lifeForce;
  // Field 37 is the minion type and field 38 the height.
  ASSERT_TRUE(testsupport::ReadArchive(lifeForce, ArchiveChunk().UInt(37, 4).Float(38, 2.5f).Bytes()));
  EXPECT_EQ(lifeForce.minionType, 4);
  EXPECT_EQ(lifeForce.heightAboveGround, 2.5f);
  // There are two defaults: a newly constructed resource has the height 0.0, while reading data
  // that lacks the field sets 0.5. Giving both the same value would change one of the two cases.
  TLifeForceIR bare;
  EXPECT_EQ(bare.heightAboveGround, 0.0f) << "constructed";
  EXPECT_EQ(bare.minionType, 1) << "constructed";
  ASSERT_TRUE(testsupport::ReadArchive(bare, ArchiveChunk().Bytes()));
  EXPECT_EQ(bare.heightAboveGround, 0.5f) << "data without 38 reads the default";

  // Below, above and within the range: -1 becomes 0, 11 becomes 10 and 3 stays. NaN compares false
  // with either bound, so comparing alone would let it through; it has to end at 0.
  for (const auto& [given, stored] : std::vector<std::pair<float, float>>{
           {-1.0f, 0.0f}, {11.0f, 10.0f}, {3.0f, 3.0f}, {std::nanf(""), 0.0f}}) {
    ASSERT_TRUE(SetObjectProperty(&bare, "Height above Ground (0.0-10.0m)", PropertyWordFromFloat(given)));
    EXPECT_EQ(bare.heightAboveGround, stored) << given;
  }

  TTreasureIR treasure;
  // Field 41 is one block of three numbers, the smallest value for each size of gold in turn;
  // index 1 is the medium one.
  ASSERT_TRUE(testsupport::ReadArchive(
      treasure, ArchiveChunk().Raw(41, ByteFixture().I32(10).I32(20).I32(30)).Int(42, 99).Bytes()));
  EXPECT_EQ(treasure.goldMin[0], 10);
  EXPECT_EQ(treasure.goldMin[2], 30);
  EXPECT_EQ(treasure.largeGoldMax, 99);
  // Gold bounds have a lower limit but no upper one in their names: -5 and -1 both become 0.
  ASSERT_TRUE(SetObjectProperty(&treasure, "Medium Gold Value Min (>=0)", PropertyWordFromInt(-5)));
  ASSERT_TRUE(SetObjectProperty(&treasure, "Large Gold Value Max (>=0)", PropertyWordFromInt(-1)));
  EXPECT_EQ(treasure.goldMin[1], 0);
  EXPECT_EQ(treasure.largeGoldMax, 0);
}

TEST_F(CollectedItemTest, ARedOrbAddsOneRedMinionOneEffectAndTheRedAmbientEvent) {
  TLifeForceIR res;
  res.minionType = TMinionData::kRed;
  TERef ref;
  TItemE* orb = Spawn(res, ref);

  ASSERT_EQ(ReceiveLifeForce(orb, Avatar()), 0);
  // The minion goes to the tower, while the effect goes to the avatar that collected the orb.
  EXPECT_EQ(tower.tower.minions.GetCount(), 1);
  EXPECT_EQ(orb->state, kItemCarried);
  EXPECT_EQ(Avatar()->effects.GetCount(), 1);
  auto* effect = static_cast<TCAbsorbingRedEffect*>(Avatar()->effects.FindExact(TCAbsorbingRedEffect::kClassId));
  ASSERT_NE(effect, nullptr);
  EXPECT_EQ(effect->remainingCount, 1) << "two ticks";
  EXPECT_EQ(effect->timeToNextTick, 1000000);
  EXPECT_EQ(effect->period, 1000000);
  EXPECT_EQ(Count("script OnLifeForceReceive"), 1);
  EXPECT_EQ(Count("triggers 0"), 1);
  EXPECT_EQ(world.log.front(), "image 8245 2");
  // Index 1 is the entry for red in the statistics.
  EXPECT_EQ(tower.tower.statistics.minionsGained[1], 1) << "one new red minion counted";

  const std::vector<TAmbientEffectRequest> requests = AmbientRequests();
  ASSERT_EQ(requests.size(), 1u);
  const std::string path = requests[0].scriptPath;
  // Only the end of the path is compared; the folder in front of it is left open.
  EXPECT_EQ(path.substr(path.size() - std::strlen("amBXData\\Effects\\LifeForcePickup_RED.xml")),
            "amBXData\\Effects\\LifeForcePickup_RED.xml");
  EXPECT_EQ(requests[0].kind, 3);
  EXPECT_TRUE(std::isinf(requests[0].first) && std::isinf(requests[0].second));

  // A second receive changes nothing.
  EXPECT_EQ(ReceiveLifeForce(orb, Avatar()), -1);
  EXPECT_EQ(tower.tower.minions.GetCount(), 1);
  // The recorded commands were not cleared, so a second ambient request would make this 2. The orb
  // remembers that it was received.
  EXPECT_EQ(AmbientRequests().size(), 1u);
}

TEST_F(CollectedItemTest, ABonusHelmetAddsTwoMinionsAndTheOrbIsTakenWhenOnlyTheSecondFails) {
  TForgeHelmetIR helmetRes;
  // A chance of 1 makes the bonus certain, so the test does not depend on a random number.
  helmetRes.bonusLifeForceChance = 1.0f;
  TERef helmetRef;
  g_helmet = Spawn(helmetRes, helmetRef);

  struct Case {
    int32_t failFrom;
    int32_t answer;
    int32_t minions;
  };
  // With the second record failing the tower has changed: the orb is taken.
  for (const Case& c : {Case{1000, 0, 2}, Case{1, 0, 1}, Case{0, -1, 0}}) {
    SCOPED_TRACE(c.failFrom);
    g_sent.clear();
    g_log.clear();
    world.made = 0;
    world.failFrom = c.failFrom;
    // The tower and the avatar are shared by the cases, so both are emptied before each one.
    tower.tower.minions.RemoveFirst(tower.tower.minions.GetCount());
    Avatar()->effects.RemoveAllEffects();
    TLifeForceIR res;
    res.minionType = TMinionData::kGreen;
    TERef ref;
    TItemE* orb = Spawn(res, ref);
    EXPECT_EQ(ReceiveLifeForce(orb, Avatar()), c.answer);
    EXPECT_EQ(tower.tower.minions.GetCount(), c.minions);
    // The script runs once per minion gained, while the effect and the ambient request come once
    // per orb, however many minions it gave.
    EXPECT_EQ(Count("script OnLifeForceReceive"), c.minions);
    const int32_t once = c.minions > 0 ? 1 : 0;
    EXPECT_EQ(Avatar()->effects.GetCount(), once);
    EXPECT_EQ(static_cast<int32_t>(AmbientRequests().size()), once);
  }
}

TEST_F(CollectedItemTest, InSurvivalGamesEveryMinionGoesToTheFirstPlayer) {
  // Static because the lambdas below capture nothing and so cannot reach ordinary locals.
  static TKZEntity* s_first;
  static TPlayerTower* s_firstTower;
  static int32_t s_gameType;
  campaigntest::RecordingWorld firstWorld;
  TPlayerTower firstTower;
  firstTower.world = &firstWorld;
  TERef first = testsupport::Make<TLocalEntity>();
  s_first = first.As<TKZEntity>();
  s_firstTower = &firstTower;
  TItemPlayerServices services = GetItemPlayerServices();
  services.towerOf = [](TKZEntity* p) { return p == g_player ? g_tower : p == s_first ? s_firstTower : nullptr; };
  // Index 0 is the first player and index 1 the collector, so the player who gets the minion is
  // not the one who picked up the orb.
  services.worldPlayer = [](TKZWorld*, int32_t index) { return index == 0 ? s_first : index == 1 ? g_player : nullptr; };
  services.multiplayerGameType = [] { return s_gameType; };
  SetItemPlayerServices(services);

  struct Case {
    int32_t gameType;
    int32_t first, own;
  };
  // Game types 1 and 4 send the minion to the first player's tower; types 2 and 3 leave it with
  // the collector.
  for (const Case& c : {Case{1, 1, 0}, Case{4, 1, 0}, Case{2, 0, 1}, Case{3, 0, 1}}) {
    SCOPED_TRACE(c.gameType);
    s_gameType = c.gameType;
    firstWorld.log.clear();
    world.log.clear();
    firstTower.tower.minions.RemoveFirst(firstTower.tower.minions.GetCount());
    tower.tower.minions.RemoveFirst(tower.tower.minions.GetCount());
    // An orb can be received only once, so each case needs a new one.
    TLifeForceIR res;
    res.minionType = TMinionData::kBlue;
    TERef ref;
    ASSERT_EQ(ReceiveLifeForce(Spawn(res, ref), Avatar()), 0);
    EXPECT_EQ(firstTower.tower.minions.GetCount(), c.first);
    EXPECT_EQ(tower.tower.minions.GetCount(), c.own);
    // The collecting (second) player hears of the minion either way.
    EXPECT_EQ(world.log, std::vector<std::string>{"image 8245 8"});
    // The first player's world gets an entry only when the minion went to that player.
    EXPECT_EQ(firstWorld.log.size(), static_cast<size_t>(c.first));
  }
}

TEST_F(CollectedItemTest, AnOrbOfNoColourIsMarkedReceivedAndGivesNothing) {
  TLifeForceIR res;
  // The number 3 is none of the minion colours. The orb is marked before that is found out, so the
  // -1 does not mean it can be tried again.
  res.minionType = 3;
  TERef ref;
  auto* orb = static_cast<TLifeForceIE*>(Spawn(res, ref));
  EXPECT_EQ(ReceiveLifeForce(orb, Avatar()), -1);
  EXPECT_EQ(orb->received, 1);
  EXPECT_EQ(tower.tower.minions.GetCount(), 0);
  EXPECT_EQ(Avatar()->effects.GetCount(), 0);
  EXPECT_TRUE(AmbientRequests().empty());
}

TEST(LifeForceView, FloatsAtItsHeightWhilePlacedOnly) {
  RegisterItemClassTable();
  TLifeForceIR res;
  // An empty archive gives the height 0.5 that the check below counts on; a constructed resource
  // would float at 0.
  ASSERT_TRUE(testsupport::ReadArchive(res, ArchiveChunk().Bytes()));
  TREModelResource model;
  res.model = &model;
  TERef ref;
  ASSERT_EQ(res.SpawnEntity(ref), 0);
  auto* orb = ref.As<TLifeForceIE>();
  TLifeForceIV view;
  view.CopyFromEntity(1, orb);
  // Outside a world the time is 0: sin(0) adds nothing to the 0.5 m.
  EXPECT_FLOAT_EQ(view.position.y, orb->GetWorldTransform().position.y + 0.5f);
  orb->state = kItemCarried;
  // The height is added to the view's position, not to the entity's. Copying again after the state
  // change must therefore start from the entity's position and add nothing.
  view.CopyFromEntity(1, orb);
  EXPECT_FLOAT_EQ(view.position.y, orb->GetWorldTransform().position.y);
}

TEST(LifeForceEffects, TheBrownAbsorbingEffectIsMadeByItsClassId) {
  RegisterItemClassTable();
  uint32_t base = 0;
  ASSERT_EQ(GetBaseClassId(0x46b00c, &base), S_OK);
  EXPECT_EQ(base, TCEffect::kClassId);
  TERef made;
  ASSERT_EQ(CreateObjectByClassId(0x46b00c, made), S_OK);
  // The name is accepted in lower case as well. The cast after it checks the C++ type itself,
  // which the registered name alone would not prove.
  EXPECT_TRUE(made->IsKindOfName("tcabsorbingbrowneffect"));
  EXPECT_NE(dynamic_cast<TCAbsorbingBrownEffect*>(made.Get()), nullptr);
}

// --- Treasure ---------------------------------------------------------------------------------

TEST_F(CollectedItemTest, TreasureAddsOnlyWhatItCarriesAndAlwaysRunsItsScripts) {
  TTreasureIR res;
  TERef ref;
  auto* treasure = static_cast<TTreasureIE*>(Spawn(res, ref));
  // Only the gems are set, so gold and value3 must stay at 0 and send no image command of their
  // own.
  treasure->fairyGems = 3;
  ASSERT_EQ(OnTreasureReceive(g_player, treasure), 0);
  EXPECT_EQ(tower.tower.gold, 0);
  EXPECT_EQ(tower.tower.value2, 3);
  EXPECT_EQ(tower.tower.value3, 0);
  EXPECT_EQ(world.log, std::vector<std::string>{"image 8311 3"});
  // The order is part of the check: first the sound for what was added, then the trigger set, then
  // the global script.
  EXPECT_EQ(g_log, (std::vector<std::string>{"sound Add FairyGem to Tower SFX", "triggers 1",
                                             "script OnTreasureReceive"}));
  // A second receive is refused before anything is added, so the tower still has 3.
  EXPECT_EQ(OnTreasureReceive(g_player, treasure), -1);
  EXPECT_EQ(tower.tower.value2, 3);
}

// --- Potions ----------------------------------------------------------------------------------

TEST(PotionResource, FieldsFollowTheirTable) {
  TPotionIR potion;
  // Fields 70 and 74 are left out of the data on purpose to leave the default height visible.
  ASSERT_TRUE(testsupport::ReadArchive(
      potion, ArchiveChunk().Byte(71, 1).Float(72, 20.0f).Float(73, 50.0f).Float(75, 5.0f).Float(76, 7.0f).Bytes()));
  EXPECT_EQ(potion.heightAboveGround, 0.5f) << "data without 70";
  EXPECT_EQ(potion.floatAnimation, 1);
  EXPECT_EQ(potion.manaValue, 20.0f);
  EXPECT_EQ(potion.healthValue, 50.0f);
  EXPECT_EQ(potion.manaValueHard, 5.0f);
  EXPECT_EQ(potion.healthValueHard, 7.0f);
  EXPECT_EQ(potion.GetEffects(), &potion.effects);
  ASSERT_TRUE(SetObjectProperty(&potion, "Height above Ground (0.0-10.0m)", PropertyWordFromFloat(20.0f)));
  EXPECT_EQ(potion.heightAboveGround, 10.0f);
  // The height is limited to 10, but the health value has no limit, so a negative number is kept.
  ASSERT_TRUE(SetObjectProperty(&potion, "Health Value", PropertyWordFromFloat(-3.0f)));
  EXPECT_EQ(potion.healthValue, -3.0f) << "stored as given";
}

class PotionTest : public CollectedItemTest {
 protected:
  void SetUp() override {
    // The base set-up comes first. The avatar then starts at full life, so a potion that gives
    // health is refused until a test lowers it.
    CollectedItemTest::SetUp();
    Avatar()->lifeTracker.maximumLife = 100.0f;
    Avatar()->lifeTracker.life = 100.0f;
  }
  // One resource serves the potions of a test, and this call overwrites its two values. The first
  // test is therefore done with one potion before it makes the next.
  TItemE* Potion(float health, float mana, TERef& ref) {
    res.healthValue = health;
    res.manaValue = mana;
    return Spawn(res, ref);
  }
  TPotionIR res;
};

TEST_F(PotionTest, FullLifeOrFullManaRefusesAndReceivingNeverOverfills) {
  TERef a;
  TItemE* healthOnly = Potion(30.0f, 0.0f, a);
  EXPECT_FALSE(CanReceivePotion(healthOnly, Avatar())) << "full life";
  Avatar()->lifeTracker.life = 90.0f;
  EXPECT_TRUE(CanReceivePotion(healthOnly, Avatar()));
  ASSERT_EQ(ReceivePotion(healthOnly, Avatar()), 0);
  // A life of 90 plus 30 would be 120; the maximum of 100 holds it.
  EXPECT_EQ(Avatar()->lifeTracker.life, 100.0f) << "never above the maximum";
  EXPECT_EQ(ReceivePotion(healthOnly, Avatar()), -1);

  // Health 50 and mana 20: low life, full mana: refused.
  TERef b;
  TItemE* both = Potion(50.0f, 20.0f, b);
  Avatar()->lifeTracker.life = 10.0f;
  Avatar()->mana = Avatar()->GetMaxMana();
  // Room for one part is not enough: life 10 of 100 could take the 50, but the mana is full, so
  // the whole potion is refused.
  EXPECT_FALSE(CanReceivePotion(both, Avatar()));

  // Neither health nor mana: always accepted.
  TERef c;
  Avatar()->lifeTracker.life = 100.0f;
  // With nothing to give, nothing can be full, so full life is no reason to refuse.
  EXPECT_TRUE(CanReceivePotion(Potion(0.0f, 0.0f, c), Avatar()));
}

TEST_F(PotionTest, OnHardOnlyTheHardValuesCount) {
  g_difficulty = 1;
  res.healthValueHard = 0.0f;
  res.manaValueHard = 0.0f;
  TERef ref;
  // The normal values of 40 would refuse this potion at full life and raise the life from 10 to
  // 50. Both checks below show that they are not read on hard.
  TItemE* potion = Potion(40.0f, 40.0f, ref);
  Avatar()->lifeTracker.life = 100.0f;
  EXPECT_TRUE(CanReceivePotion(potion, Avatar())) << "nothing to give: accepted at full life";
  Avatar()->lifeTracker.life = 10.0f;
  ASSERT_EQ(ReceivePotion(potion, Avatar()), 0);
  EXPECT_EQ(Avatar()->lifeTracker.life, 10.0f);
}

TEST_F(PotionTest, TheAmbientPathNamesThePotionAndUnsafeNamesSendNothing) {
  struct Case {
    const char* name;
    const char* tail;  // null: nothing sent
  };
  // Kept in a variable because the case below holds only a pointer to its characters.
  const std::string longName(300, 'x');
  // Spaces turn into underscores, as in Pickup_Big_Red_Potion.xml. A name with path separators, or
  // one of 300 characters, sends no request at all rather than a shortened or changed path.
  for (const Case& c : {Case{"Big Red Potion", "amBXData\\Effects\\Pickup_Big_Red_Potion.xml"},
                        Case{"..\\..\\evil", nullptr}, Case{"a/b", nullptr}, Case{longName.c_str(), nullptr}}) {
    SCOPED_TRACE(c.name);
    g_sent.clear();
    // The name belongs to the resource, so each case has its own and does not use the shared one.
    TPotionIR named;
    named.SetName(c.name);
    named.model = &model;
    TERef ref;
    ASSERT_EQ(named.SpawnEntity(ref), 0);
    auto* potion = ref.As<TItemE>();
    potion->view = testsupport::Make<TLocalView>();
    EXPECT_EQ(ReceivePotion(potion, Avatar()), 0) << "the potion is still taken";
    const std::vector<TAmbientEffectRequest> requests = AmbientRequests();
    if (!c.tail) {
      EXPECT_TRUE(requests.empty());
      continue;
    }
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(g_sent[0].entity, potion) << "sent to the potion's own image";
    const std::string path = requests[0].scriptPath;
    EXPECT_EQ(path.substr(path.size() - std::strlen(c.tail)), c.tail);
  }
}

TEST_F(PotionTest, EachUpdateListsThePlayersWhoseAvatarCannotReceiveIt) {
  // Static for the lambdas without captures, which find the players and their avatars here.
  static TKZEntity* s_players[2];
  static TKZEntity* s_avatars[2];
  TERef players[2] = {testsupport::Make<TLocalEntity>(), testsupport::Make<TLocalEntity>()};
  TERef avatars[2] = {testsupport::Make<TAvatarE>(), testsupport::Make<TAvatarE>()};
  for (int32_t i = 0; i < 2; ++i) {
    s_players[i] = players[i].As<TKZEntity>();
    s_players[i]->id = 20 + i;
    s_avatars[i] = avatars[i].As<TKZEntity>();
    avatars[i].As<TAvatarE>()->lifeTracker.maximumLife = 100.0f;
  }
  avatars[0].As<TAvatarE>()->lifeTracker.life = 100.0f;  // full: cannot
  avatars[1].As<TAvatarE>()->lifeTracker.life = 40.0f;
  TItemPlayerServices services = GetItemPlayerServices();
  // Answers null past the second player, as for a place in the world that nobody holds.
  services.worldPlayer = [](TKZWorld*, int32_t index) { return index >= 0 && index < 2 ? s_players[index] : nullptr; };
  services.avatarOf = [](TKZEntity* player) { return player == s_players[0] ? s_avatars[0] : s_avatars[1]; };
  services.playerIdOf = [](TKZEntity* player) { return player->id; };
  SetItemPlayerServices(services);

  TERef ref;
  auto* potion = static_cast<TPotionIE*>(Potion(30.0f, 0.0f, ref));
  potion->Update(100000, 100000);
  // Player 20's avatar has 100 of 100 life and cannot take it, while 21's has 40 and can.
  EXPECT_EQ(potion->cannotReceive, std::vector<int32_t>{20});
  avatars[1].As<TAvatarE>()->lifeTracker.life = 100.0f;
  potion->Update(200000, 100000);
  // The list is built anew at each update: adding to the old one would have given 20 twice.
  EXPECT_EQ(potion->cannotReceive, (std::vector<int32_t>{20, 21}));
  // Carried: the list keeps its last contents.
  potion->state = kItemCarried;
  // The first avatar could take the potion now, so an update that still looked would leave 20 out.
  avatars[0].As<TAvatarE>()->lifeTracker.life = 10.0f;
  potion->Update(300000, 100000);
  EXPECT_EQ(potion->cannotReceive, (std::vector<int32_t>{20, 21}));
}

TEST_F(PotionTest, APlayerWhoCannotReceiveSeesThePotionHalfTransparent) {
  TERef ref;
  auto* potion = static_cast<TPotionIE*>(Potion(30.0f, 0.0f, ref));
  // Set by hand, without an update. The list then travels from the entity to the view when it is
  // copied, and the view compares it with the local player when it is applied to the image.
  potion->cannotReceive = {7};
  TPotionIV view;
  view.CopyFromEntity(1, potion);
  TKZImageManager images;
  TERef held;
  view.CreateImage(held);
  auto& image = *held.As<TPotionII>();
  image.entityId = 9;
  image.AttachToManager(&images);
  images.AddImage(&image);
  TItemPlayerServices services = GetItemPlayerServices();
  for (const auto& [local, opacity] : std::vector<std::pair<int32_t, float>>{{7, 0.5f}, {8, 1.0f}}) {
    // Static so that the lambda can read it without a capture. The services are a copy, so they
    // are set again in each round.
    static int32_t g_local;
    g_local = local;
    services.localPlayerId = [] { return g_local; };
    SetItemPlayerServices(services);
    view.ApplyToImage(1, &image);
    EXPECT_EQ(image.GetOpacity(), opacity) << local;
  }
  // The image leaves the manager before its own reference ends, which happens before the manager
  // is destroyed.
  images.RemoveImage(&image);
}

}  // namespace

namespace {

// Every resource class of these kinds writes what it reads back, and the
// class table makes it by its id.
TEST(CollectedItemResources, EachClassReadsBackWhatItWrites) {
  RegisterItemClassTable();
  for (uint32_t id : {TLifeForceIR::kClassId, TTreasureIR::kClassId, TPotionIR::kClassId, TUseIR::kClassId,
                      TBeerIR::kClassId, TFoodIR::kClassId, TEquipmentPickupIR::kClassId, TExplosiveIR::kClassId,
                      TFlagIR::kClassId}) {
    SCOPED_TRACE(id);
    TERef first, second;
    ASSERT_EQ(CreateObjectByClassId(id, first), S_OK);
    ASSERT_EQ(CreateObjectByClassId(id, second), S_OK);
    // As answers null for another class, so each block acts only on its own kind. The values
    // differ from the constructed ones: a field left at its default would look right even if it
    // were never read.
    if (auto* bomb = first.As<TExplosiveIR>()) {
      bomb->footprintVersion = 1;  // written by this version
      bomb->footprint.radius = 1.5f;
      bomb->triggerType = kTriggerProximity;
    }
    if (auto* potion = first.As<TPotionIR>()) potion->healthValueHard = 12.0f;
    if (auto* orb = first.As<TLifeForceIR>()) orb->minionType = 8;
    const std::vector<uint8_t> bytes = testsupport::WriteArchive(*first.Get());
    ASSERT_TRUE(testsupport::ReadArchive(*second.Get(), bytes));
    // Comparing what the second object writes covers every stored field without naming one: a
    // value that was written but not read back would change the bytes.
    EXPECT_EQ(testsupport::WriteArchive(*second.Get()), bytes);
  }
}

}  // namespace
