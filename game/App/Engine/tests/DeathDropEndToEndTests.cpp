// A dying character's dropped parts through the game core's own threads: a
// generated map is made, registered and activated, the network thread's tick
// queue steps the world; on the simulation thread a character whose
// appearance lists three drops is spawned into the world and, some ticks
// later, killed by a blow. Its death puts one message 27 on the core's view
// ring, and the main thread's frame hands it to the client physics scene,
// which spawns one piece of debris per drop.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "base/Resource/EResourceManager.h"
#include "base/System/EBaseLibrary.h"
#include "game/App/Engine/Core.h"
#include "game/Characters/Resources/Appearance.h"
#include "game/Characters/Core/Character.h"
#include "game/Entity/Values/Damage.h"
#include "game/Entity/Core/LifeTracker.h"
#include "game/World/World.h"
#include "kz/Core/KZCoreMessage.h"
#include "kz/Core/KZSimulation.h"
#include "kz/Entity/KZEOctree.h"
#include "kz/Entity/KZEntityManager.h"
#include "kz/Grid/KZMoveSystem.h"
#include "kz/Grid/tests/MoveGrid.h"
#include "kz/Network/KZNetworkControlThread.h"
#include "kz/Network/KZNetworkThread.h"
#include "physics/PhysicsWorld.h"
#include "render/Models/REModelResource.h"

namespace {

constexpr int32_t kMapSize = 64;
constexpr int32_t kDeathDropEndToEndTerrain = 127;
constexpr int32_t kDrops = 3;

// What the simulation thread does to the world, tick by tick: the stage it
// reached, read by the test thread.
struct DeathScript {
  TCharacterR* kind = nullptr;  // held by the test; outlives the world
  TCAppearance* look = nullptr;
  std::atomic<int32_t> stage{0};  // 1 placed, 2 killed
  std::atomic<int32_t> ticks{0};
  std::atomic<int32_t> deathTick{-1};
  std::atomic<bool> dead{false};
};
DeathScript g_script;

class ScriptedWorld : public TWorld {
  TE_CLASS_INFO(ScriptedWorld, TWorld, 0x7F6A01)

 public:
  void SimulateTick(int64_t newTime) override {
    const int32_t tick = g_script.ticks.load();
    if (g_script.stage.load() == 0 && tick >= 2) {
      Spawn();
      g_script.stage = 1;
    } else if (g_script.stage.load() == 1 && tick >= 6) {
      Kill();
      g_script.deathTick = tick;
      g_script.stage = 2;
    }
    TWorld::SimulateTick(newTime);
    g_script.ticks.fetch_add(1);
  }

 private:
  // The kind's character with the appearance, standing on a floored node.
  void Spawn() {
    TKZMoveSystem* moves = GetNodeManagerObject().GetMoveSystem();
    ASSERT_NE(moves, nullptr);
    move_grid::Floor(*moves, 0, 0, kMapSize - 1, kMapSize - 1, kDeathDropEndToEndTerrain);
    TERef made;
    ASSERT_EQ(g_script.kind->SpawnWithAppearance(g_script.look, made), 0);
    auto* c = made.As<TCharacterE>();
    c->nodeX = 20;
    c->nodeZ = 20;
    c->nodeLayer = kDeathDropEndToEndTerrain;
    TEVector3 p;
    ASSERT_GE(GetNodeManagerObject().GetNodePosition({20, 20, kDeathDropEndToEndTerrain}, &p), 0);
    c->SetWorldTransform({p, {0.0f, 0.0f, 0.0f, 1.0f}}, true);
    c->layerTransform.position = p;
    c->boundingSphere = {p, 0.5f};
    ASSERT_EQ(GetEntityManager().GetRoot().AddEntity(c), 0);
    GetEntityManager().GetEntityOctree().InsertEntity(c);
    character_ = c;
  }
  // A blow beyond its life, as a damage dealer sends it.
  void Kill() {
    auto* c = character_.As<TCharacterE>();
    ASSERT_NE(c, nullptr);
    TDirectDamageRecord blow;
    blow.values.channels[kChannelPhysical] = 1000.0f;
    TENotifyMessage message;
    InitNotifyMessage(&message);
    message.code = TLifeTrackerE::kMessageDirectDamage;
    message.words[0] = reinterpret_cast<intptr_t>(&blow);
    c->Notify(&message);
    g_script.dead = c->IsDead();
  }

  TERef character_;  // TCharacterE; the world's entity manager holds it too
};

// The game core with the scripted world, counting the messages 27 its
// frames hand on.
class DeathDropCore : public TCore {
 public:
  ~DeathDropCore() override { Shutdown(); }
  HRESULT CreateWorld(TERef& out) override {
    out.Adopt(new ScriptedWorld);
    return S_OK;
  }
  int32_t ExecuteCommand(int32_t number, TEObject* data, bool& exit) override {
    const int32_t result = TCore::ExecuteCommand(number, data, exit);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      results_.push_back(result);
    }
    changed_.notify_all();
    return result;
  }
  void HandleViewMessage(int32_t type, const void* payload, int32_t length) override {
    if (type == kCharacterDeathDrops) deathDropLengths.push_back(length);
    TCore::HandleViewMessage(type, payload, length);
  }
  // Posts the command and waits for its result (-100 after 20 s).
  int32_t Run(int32_t number, TEObject* data = nullptr) {
    std::unique_lock<std::mutex> lock(mutex_);
    const size_t target = results_.size() + 1;
    lock.unlock();
    if (Failed(PostCommand(number, data))) return -100;
    lock.lock();
    if (!changed_.wait_for(lock, std::chrono::seconds(20), [&] { return results_.size() >= target; })) return -100;
    return results_[target - 1];
  }

  static constexpr int32_t kCharacterDeathDrops = TCharacterE::kCoreMessageDeathDrops;
  std::vector<int32_t> deathDropLengths;  // main thread
  std::vector<int32_t> statuses;          // main thread

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<int32_t> results_;
};

void RecordStatus(TKZCoreMessage* message, void* context) {
  static_cast<DeathDropCore*>(context)->statuses.push_back(message->code);
}

class ThreadedDeathDrops : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(StartupBaseLibrary(), S_OK);
    ASSERT_GE(RegisterGameClasses(), 0);
    ASSERT_EQ(PXCSystem::InitializePXC(plat::physics::Backend::kRecording), 0);
    kind_.Adopt(new TCharacterR);
    auto* kind = kind_.As<TCharacterR>();
    kind->lifeValues.maximumLife = 10.0f;
    kind->lifeTracker = &kind->lifeValues;  // the life settings a character binds when it enters the world
    look_.Adopt(new TCAppearance);
    auto* look = look_.As<TCAppearance>();
    look->id = 4;
    look->onDeathDropDuration = 60.0f;  // the debris outlives the test
    // Every drop's model, as the appearance's links resolve them.
    dropModel_.Adopt(new TREModelResource);
    ASSERT_EQ(models_.RegisterResource(dropModel_.As<TREModelResource>(), "[SYSTEM]DROP", 1), S_OK);
    for (int32_t i = 0; i < kDrops; ++i) {
      TERef drop;
      drop.Adopt(new TCParticleDropSettings);
      drop.As<TCParticleDropSettings>()->model.SetTargetByName("[SYSTEM]DROP");
      drop.As<TCParticleDropSettings>()->model.Attach(drop.Get(), &models_, nullptr);
      look->onDeathDrops.Add(drop.Get());
    }
    kind->appearances.list.Add(look);
    g_script.kind = kind;
    g_script.look = look;
    g_script.stage = 0;
    g_script.ticks = 0;
    g_script.deathTick = -1;
    g_script.dead = false;
  }
  void TearDown() override {
    core_.reset();
    g_script.kind = nullptr;
    g_script.look = nullptr;
    kind_.As<TCharacterR>()->appearances.list.SetCount(0);
    TEObjectList& drops = look_.As<TCAppearance>()->onDeathDrops;
    for (int32_t i = 0; i < drops.GetCount(); ++i) static_cast<TCParticleDropSettings*>(drops.GetItem(i))->model.Detach();
    drops.SetCount(0);
    look_.ReleaseRef();
    kind_.ReleaseRef();
    PXCSystem::ShutdownPXC();
    ShutdownGameClasses();
    ShutdownBaseLibrary();
  }
  DeathDropCore& MakeCore() {
    core_ = std::make_unique<DeathDropCore>();
    TKZCoreSettings settings;
    settings.basePath = "C:\\Game\\";
    EXPECT_EQ(core_->Initialize(settings), 0);
    core_->AddMessageHandler(&RecordStatus, core_.get());
    // The network thread's first pass resets the match; the map starts after.
    TKZNetworkControlThread& network = GetNetworkControlThread();
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (network.IsRunning() && !(IsNetworkIdle() && network.GetQueuedCommandCount() == 0) &&
           std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return *core_;
  }
  // Main-thread frames until `done` holds; false after 20 s.
  bool PumpUntil(const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    TKZFrameRecord frame;
    frame.duration = 16666;
    while (std::chrono::steady_clock::now() < end) {
      core_->Update(frame);
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
  }
  bool HasStatus(int32_t code) const {
    for (const int32_t seen : core_->statuses)
      if (seen == code) return true;
    return false;
  }

  TEResourceManager models_;
  TERef dropModel_;
  TERef kind_;
  TERef look_;
  std::unique_ptr<DeathDropCore> core_;
};

}  // namespace

TEST_F(ThreadedDeathDrops, ACharacterDyingInATickPutsOneDropMessageOnTheRingAndTheSceneSpawnsItsDebris) {
  DeathDropCore& core = MakeCore();
  SceneDebrisWorld& scene = core.GetSceneDebrisWorld();

  TERef newMap;
  newMap.Adopt(new TKZNewMapTCD);
  newMap.As<TKZNewMapTCD>()->size[0] = kMapSize;
  newMap.As<TKZNewMapTCD>()->size[1] = kMapSize;
  ASSERT_EQ(core.Run(kCoreCommandNewMap, newMap.Get()), 0);
  ASSERT_EQ(S_OK, core.RequestRegisterMap(nullptr, nullptr));
  ASSERT_TRUE(PumpUntil([&] { return HasStatus(kCoreStatusMapRegistered); }));
  TERef activate;
  activate.Adopt(new TKZActivateMapTCD);
  ASSERT_EQ(core.Run(kCoreCommandActivateMap, activate.Get()), 0);
  // The client scene's world, as the level's physics set-up makes it.
  ASSERT_EQ(core.PostViewMessage(22, nullptr, 0), S_OK);
  PostNetworkThreadCommand(kNetworkCommandMapStarts, nullptr, 0);

  ASSERT_TRUE(PumpUntil([] { return g_script.stage.load() == 2; })) << "the world ticks, the character is placed and hit";
  EXPECT_TRUE(g_script.dead.load());
  // The death's frame and a few ticks after it: still one message.
  const int32_t deathTick = g_script.deathTick.load();
  ASSERT_TRUE(PumpUntil([&] { return g_script.ticks.load() >= deathTick + 5 && !core.deathDropLengths.empty(); }));
  ASSERT_EQ(core.deathDropLengths.size(), 1u) << "one death, one block";
  EXPECT_EQ(core.deathDropLengths[0], DeathDropBlockSize(kDrops));
  ASSERT_NE(scene.GetWorld(), nullptr);
  EXPECT_EQ(scene.GetPool().GetActiveCount(), kDrops);
  int32_t ofTheModel = 0;
  for (const DebrisPool::Record* record = scene.GetPool().GetOldest(); record; record = record->next)
    if (record->model == dropModel_.Get() && !record->part) ++ofTheModel;
  EXPECT_EQ(ofTheModel, kDrops) << "each piece draws its part's model";

  ASSERT_EQ(S_OK, core.PostCommand(kCoreCommandDeactivateMap, nullptr));
  ASSERT_TRUE(PumpUntil([&] { return HasStatus(kCoreStatusMapDeactivated); }));
  ASSERT_TRUE(PumpUntil([] { return IsNetworkIdle(); }));
  core.ResetCompletion(kCompletionWorldClosed);
  ASSERT_EQ(S_OK, core.PostCommand(kCoreCommandCloseWorld, nullptr));
  ASSERT_TRUE(core.GetCompletionEvent(kCompletionWorldClosed).Wait(20000));
  EXPECT_FALSE(core.HasWorld());
  TKZFrameRecord last;
  core.Update(last);
  EXPECT_EQ(core.deathDropLengths.size(), 1u);
}
