// The game core over the engine core's real threads and rings: its creations,
// the game commands on the simulation thread, the client physics scene fed by
// core messages, and map-header reading.
#include <gtest/gtest.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

#include "base/Storage/EByteOrder.h"
#include "base/Storage/EObjectCopy.h"
#include "base/Storage/EStream.h"
#include "base/Resource/EResourceManager.h"
#include "base/System/EBaseLibrary.h"
#include "game/Commands/ClientCommands.h"
#include "game/App/Engine/Core.h"
#include "game/App/Client/ClientScene.h"
#include "game/App/Engine/CoreClasses.h"
#include "game/Characters/View/CharacterImage.h"
#include "game/Characters/Resources/CharacterResource.h"
#include "game/Settings/Campaign/CampaignData.h"
#include "game/Settings/Campaign/PlayerTower.h"
#include "kz/Core/KZMapFile.h"
#include "kz/World/KZResourceManager.h"
#include "physics/PhysicsActor.h"
#include "physics/PhysicsWorld.h"
#include "physics/XWorld.h"
#include "platform/Physics/PhysicsRecording.h"
#include "render/Models/REModelResource.h"
#include "testsupport/DebrisModels.h"
#include "testsupport/TempGameFolder.h"

namespace {

// Records the results of the commands the simulation thread ran.
class RecordingCore : public TCore {
 public:
  // The threads stop before the members they record into go.
  ~RecordingCore() override { Shutdown(); }
  int32_t ExecuteCommand(int32_t number, TEObject* data, bool& exit) override {
    const int32_t result = TCore::ExecuteCommand(number, data, exit);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      results_.push_back(result);
    }
    changed_.notify_all();
    return result;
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

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<int32_t> results_;
};

// A gibbed body's model: one piece per component.
TERef GibbedBody(int32_t pieces) { return testsupport::DebrisModel(pieces); }

class ThreadedGameCore : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(StartupBaseLibrary(), S_OK);
    ASSERT_GE(RegisterGameClasses(), 0);
    ASSERT_EQ(PXCSystem::InitializePXC(plat::physics::Backend::kRecording), 0);
  }
  void TearDown() override {
    core_.reset();
    EXPECT_EQ(TCore::GetGameCore(), nullptr);
    PXCSystem::ShutdownPXC();
    ShutdownGameClasses();
    ShutdownBaseLibrary();
  }
  RecordingCore& MakeCore() {
    core_ = std::make_unique<RecordingCore>();
    TKZCoreSettings settings;
    settings.basePath = "C:\\Game\\";
    EXPECT_EQ(core_->Initialize(settings), 0);
    return *core_;
  }
  void Frame(int64_t duration = 1000) {
    TKZFrameRecord frame;
    frame.duration = duration;
    core_->Update(frame);
  }

  std::unique_ptr<RecordingCore> core_;
};

TEST_F(ThreadedGameCore, CreationsHandOutTheGamesClassesAndOneResourceManager) {
  RecordingCore& core = MakeCore();
  EXPECT_EQ(TCore::GetGameCore(), &core);
  TERef first, second;
  EXPECT_EQ(core.CreateResourceManager(first), 0);
  EXPECT_EQ(core.CreateResourceManager(second), 0);
  ASSERT_TRUE(first);
  EXPECT_EQ(first.Get(), second.Get());
  EXPECT_EQ(first->GetClassId(), TResourceManager::kClassId);
  EXPECT_EQ(static_cast<TEObject*>(core.GetResourceManager()), first.Get());
  EXPECT_EQ(core.GetSceneDebrisWorld().GetResourceManager(), first.Get());

  struct Case {
    HRESULT (TCore::*create)(TERef&);
    uint32_t classId;
  };
  const Case cases[] = {{&TCore::CreateMap, TMap::kClassId},       {&TCore::CreateScene, TScene::kClassId},
                        {&TCore::CreateWorld, TWorld::kClassId},   {&TCore::CreateClient, TClient::kClassId},
                        {&TCore::CreateScriptManager, TCoreScriptManager::kClassId}};
  for (const Case& c : cases) {
    TERef reference;
    reference.Adopt(new TEObject);
    TERef other = reference;  // a second owner sees the old object released once
    EXPECT_EQ((core.*c.create)(reference), 0);
    ASSERT_TRUE(reference);
    EXPECT_EQ(reference->GetClassId(), c.classId);
    EXPECT_EQ(reference->GetRefCount(), 1);
    EXPECT_EQ(other->GetRefCount(), 1);
  }
  EXPECT_TRUE(core.IsKindOfName("tkzcore"));
  EXPECT_TRUE(core.IsKindOf(0x4000013));
}

TEST_F(ThreadedGameCore, GameCommandsRunOnTheSimulationThread) {
  RecordingCore& core = MakeCore();
  EXPECT_EQ(core.Run(kGameCommandBeginTitleWindow), -1);  // no map
  EXPECT_EQ(core.Run(kGameCommandEndTitleWindow), -1);
  EXPECT_EQ(core.Run(kGameCommandStopCutScenePreview), 0);

  TERef newMap;
  newMap.Adopt(new TKZNewMapTCD);
  ASSERT_EQ(core.Run(kCoreCommandNewMap, newMap.Get()), 0);
  {
    TECriticalSectionGuard guard(core.GetCoreLock());
    ASSERT_NE(core.GetMap(), nullptr);
    EXPECT_EQ(core.GetMap()->GetClassId(), TMap::kClassId);
    EXPECT_EQ(core.GetWorld()->GetClassId(), TWorld::kClassId);
  }
  EXPECT_EQ(core.Run(kGameCommandBeginTitleWindow), 0);
  EXPECT_EQ(core.Run(kGameCommandEndTitleWindow), 0);

  // An alias that names no entity starts no preview.
  TERef preview;
  preview.Adopt(new TCutScenePreviewTCD);
  static_cast<TCutScenePreviewTCD*>(preview.Get())->alias = "NoSuchScene";
  EXPECT_EQ(core.Run(kGameCommandStartCutScenePreview, preview.Get()), 0);
  {
    TECriticalSectionGuard guard(core.GetCoreLock());
    EXPECT_EQ(static_cast<TWorld*>(core.GetWorld())->GetPreviewedCutScene(), nullptr);
  }
  // Other numbers reach the engine core.
  EXPECT_EQ(core.Run(kCoreCommandCloseWorld), 0);
  EXPECT_FALSE(core.HasWorld());
}

TEST_F(ThreadedGameCore, CoreMessagesDriveTheSceneDebrisWorld) {
  RecordingCore& core = MakeCore();
  SceneDebrisWorld& scene = core.GetSceneDebrisWorld();
  // 23 before 22 releases nothing.
  ASSERT_EQ(core.PostViewMessage(23, nullptr, 0), S_OK);
  Frame();
  EXPECT_EQ(scene.GetWorld(), nullptr);
  EXPECT_EQ(PXCSystem::GetWorldCount(), 0);

  // 22 twice makes one world, with its pool and group pairs.
  ASSERT_EQ(core.PostViewMessage(22, nullptr, 0), S_OK);
  ASSERT_EQ(core.PostViewMessage(22, nullptr, 0), S_OK);
  Frame(2000);
  ASSERT_NE(scene.GetWorld(), nullptr);
  EXPECT_EQ(PXCSystem::GetWorldCount(), 1);
  EXPECT_TRUE(scene.GetPool().HasRecords());
  plat::physics::Sdk* sdk = PXCSystem::GetSdk();
  auto logged = [&](const char* prefix) { return plat::physics::RecordingLogOf(sdk, prefix); };
  EXPECT_EQ(logged("setGroupCollisionFlag 4 5 0").size(), 1u) << "the world's first step";
  EXPECT_TRUE(logged("setGroupCollisionFlag 2 3").empty());

  // The level's static collision from a clone buffer (one owned by the
  // message, one malformed), debris that expires, updates.
  std::unique_ptr<TPXCNewActorCloneBuffer> level = CreateNewActorCloneBuffer();
  for (int32_t i = 0; i < 3; ++i) {
    TPXCActor* source = scene.GetWorld()->CreateActor();
    source->AddBoxShape({1.0f, 1.0f, 1.0f}, PhysicsPose{}, "Tile");
    ASSERT_TRUE(level->AddActor(source));
    scene.GetWorld()->ReleaseActor(source);  // released pending: never reaches the SDK
  }
  TPXCNewActorCloneBuffer* handed = level.release();
  ASSERT_EQ(core.PostViewMessage(20, &handed, sizeof(handed)), S_OK);
  ASSERT_EQ(core.PostViewMessage(20, &handed, 4), S_OK);
  // A gibbed body of 60 pieces living 4.5 ms and fading 0.5 ms.
  TERef gibbed = GibbedBody(60);
  TGibSpawnRecord gibs;
  gibs.resource = gibbed.Get();
  gibs.lifetime = 4500;
  gibs.fadeTime = 500;
  ASSERT_EQ(core.PostViewMessage(21, &gibs, sizeof(gibs)), S_OK);
  // A presence, then its entity's two moves of one tick as the game world
  // sends them: one message 26 with the later pose.
  TPresenceAddRecord presence;
  presence.entityId = 12;
  presence.collisionType = 1;
  presence.flags = TPresenceAddRecord::kDynamic;
  presence.model = gibbed.As<TREModelResource>();
  ASSERT_EQ(core.PostViewMessage(24, &presence, sizeof(presence)), S_OK);
  PresencePoseBatch batch;
  PhysicsPose moved;
  moved.position = {1.0f, 0.0f, 0.0f};
  batch.SetPose(12, moved);
  moved.position = {4.0f, 0.0f, 0.0f};
  batch.SetPose(12, moved);
  batch.Flush(&core);
  Frame(3000);
  const TXActorManager& actors = *static_cast<TXWorld*>(scene.GetWorld())->GetActorManager();
  EXPECT_EQ(actors.GetDetachedBodies().size(), 3u) << "the buffer's actors went after the step; their bodies stay";
  EXPECT_EQ(logged("createActor").size(), 3u + 1u + DebrisPool::kPiecesPerFrame);
  ASSERT_EQ(scene.GetPresences().count(12), 1u);
  EXPECT_EQ(scene.GetPresences().find(12)->second->GetPose().position.x, 4.0f) << "the later pose";
  EXPECT_EQ(scene.GetPool().GetActiveCount(), DebrisPool::kPiecesPerFrame);  // the budget limits a frame's spawns
  // The spawn's frame aged the debris by 3000 already.
  Frame(2000);  // 5000 reached: not yet past
  EXPECT_EQ(scene.GetPool().GetActiveCount(), DebrisPool::kPiecesPerFrame);
  Frame(1);
  EXPECT_EQ(scene.GetPool().GetActiveCount(), 0);
  EXPECT_EQ(actors.GetSimulated().size(), 1u) << "the presence's actor";

  EXPECT_EQ(logged("simulate").back(), "simulate 0.000001");

  // The device's release frees the pool; its restore brings it back.
  core.ReleaseDeviceObjects();
  EXPECT_FALSE(scene.GetPool().HasRecords());
  core.RestoreDeviceObjects(nullptr);
  EXPECT_TRUE(scene.GetPool().HasRecords());

  ASSERT_EQ(core.PostViewMessage(23, nullptr, 0), S_OK);
  Frame();
  EXPECT_EQ(scene.GetWorld(), nullptr);
  EXPECT_TRUE(scene.GetPresences().empty());
  EXPECT_EQ(PXCSystem::GetWorldCount(), 0);
}

// A level's static collision no frame took: the buffer goes with the core
// (the leak check sees it otherwise), also without a world to take it.
TEST_F(ThreadedGameCore, AStaticCollisionBufferNoFrameTookGoesWithTheCore) {
  RecordingCore& core = MakeCore();
  for (int32_t i = 0; i < 2; ++i) {
    std::unique_ptr<TPXCNewActorCloneBuffer> level = CreateNewActorCloneBuffer();
    TPXCNewActorCloneBuffer* handed = level.release();
    ASSERT_EQ(core.PostViewMessage(20, &handed, sizeof(handed)), S_OK);
    if (i == 0) Frame();
  }
  EXPECT_EQ(core.GetSceneDebrisWorld().GetWorld(), nullptr);
}

// A gibbed character's image in a client scene of the core: the gib command
// puts one message 21 on the core's view ring, and the core's next frame
// hands it to the client physics scene, which throws one piece per component
// of the kind's gibbed body from where the image stands.
TEST_F(ThreadedGameCore, AGibbedCharactersImageBurstsIntoTheSceneDebrisWorld) {
  RecordingCore& core = MakeCore();
  SceneDebrisWorld& physics = core.GetSceneDebrisWorld();
  ASSERT_EQ(core.PostViewMessage(22, nullptr, 0), S_OK);
  Frame();
  ASSERT_NE(physics.GetWorld(), nullptr);

  TEResourceManager manager;
  TERef body = GibbedBody(4);
  ASSERT_EQ(manager.RegisterResource(body.As<TREModelResource>(), "[SYSTEM]GIBS\\ORC", 1), S_OK);
  TCharacterR kind;
  kind.gibbedBody.SetTargetByName("[SYSTEM]GIBS\\ORC");
  kind.gibbedBody.Attach(&kind, &manager, nullptr);

  TScene scene;
  scene.SetCore(&core);
  ASSERT_TRUE(scene.GetImageManager().InitOctree({0.0f, 0.0f, 0.0f}, {64.0f, 64.0f, 64.0f}));
  scene.GetImageManager().Activate(&scene);
  TCharacterI image;
  image.entityId = 12;
  image.resource = &kind;
  image.scale = 2.0f;
  image.transform.position = {10.0f, 1.0f, 20.0f};
  // As the view hand-off brings a new image in.
  image.AttachToManager(&scene.GetImageManager());
  scene.GetImageManager().AddImage(&image);

  const float command[6] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 3.0f};
  image.HandleCommand(TCharacterI::kCommandGibs, command, static_cast<int32_t>(sizeof(command)));
  EXPECT_EQ(physics.GetPool().GetActiveCount(), 0) << "the burst waits for the main thread's frame";
  Frame(1000);
  ASSERT_EQ(physics.GetPool().GetActiveCount(), 4);
  const TXActorManager& actors = *static_cast<TXWorld*>(physics.GetWorld())->GetActorManager();
  ASSERT_EQ(actors.GetSimulated().size(), 4u);
  for (const TXActor* piece : actors.GetSimulated()) {
    EXPECT_EQ(piece->GetPose().position.x, 10.0f);
    EXPECT_EQ(piece->GetPose().position.z, 20.0f);
    EXPECT_EQ(piece->GetKind(), TPXCActor::kDynamic);
  }
  const std::vector<std::string> made = plat::physics::RecordingLogOf(PXCSystem::GetSdk(), "createActor");
  ASSERT_EQ(made.size(), 4u);
  EXPECT_NE(made[0].find("dynamic density 1000"), std::string::npos) << made[0];
  // 3.5 s and the 0.5 s fade after the frame that spawned them, once past.
  Frame(3998000);
  EXPECT_EQ(physics.GetPool().GetActiveCount(), 4);
  Frame(1000);
  EXPECT_EQ(physics.GetPool().GetActiveCount(), 4);
  Frame(1);
  EXPECT_EQ(physics.GetPool().GetActiveCount(), 0);

  // A kind without a gibbed body posts nothing.
  kind.gibbedBody.Detach();
  image.HandleCommand(TCharacterI::kCommandGibs, nullptr, 0);
  Frame();
  EXPECT_EQ(plat::physics::RecordingLogOf(PXCSystem::GetSdk(), "createActor").size(), 4u);

  scene.GetImageManager().RemoveImage(&image);
  image.DetachFromManager(&scene.GetImageManager());
  scene.GetImageManager().Deactivate();
  image.resource = nullptr;
}

TEST_F(ThreadedGameCore, LockPlayerDataAndSelectQuestNeedAWorld) {
  RecordingCore& core = MakeCore();
  TEObject* data = reinterpret_cast<TEObject*>(1);
  EXPECT_EQ(core.LockPlayerData(0, &data), -1);
  EXPECT_EQ(data, reinterpret_cast<TEObject*>(1));
  TEObjectList markers;
  TERef kept;
  kept.Adopt(new TEObject);
  markers.Add(kept.Get());
  core.SelectQuest(3, &markers);
  EXPECT_EQ(markers.GetCount(), 1);

  TERef newMap;
  newMap.Adopt(new TKZNewMapTCD);
  ASSERT_EQ(core.Run(kCoreCommandNewMap, newMap.Get()), 0);
  TPlayerTower tower;
  TERef marker;
  marker.Adopt(new TEObject);
  {
    TECriticalSectionGuard guard(core.GetCoreLock());
    auto* world = static_cast<TWorld*>(core.GetWorld());
    world->SetFirstPlayerTower(&tower);
    world->questMarkers.Add(marker.Get());
    auto* entry = new TPlayerTableEntry;
    entry->playerId = 7;
    entry->simulationData.Adopt(new TSimulationData);
    world->playerTable.Add(entry);
    entry->Release();
  }
  // The table is not ready until the world says so.
  const bool ready = (static_cast<TWorld*>(core.GetWorld())->GetFlags() & TWorld::kFlagPlayersReady) != 0;
  if (!ready) {
    EXPECT_EQ(core.LockPlayerData(7, &data), -1);
  }
  static_cast<TWorld*>(core.GetWorld())->SetFlags(TWorld::kFlagPlayersReady);
  EXPECT_EQ(core.LockPlayerData(8, &data), -1);
  ASSERT_EQ(core.LockPlayerData(7, &data), 0);
  EXPECT_EQ(data->GetClassId(), TSimulationData::kClassId);
  core.UnlockPlayerData(7);

  core.SelectQuest(3, &markers);
  EXPECT_EQ(tower.GetActiveQuest(), 3);
  // The world emptied its markers for the new quest; nothing was gathered.
  EXPECT_EQ(markers.GetCount(), 0);
  core.SelectQuest(4, nullptr);
  EXPECT_EQ(tower.GetActiveQuest(), 3) << "a selection with nowhere to put its markers is refused";
  {
    TECriticalSectionGuard guard(core.GetCoreLock());
    static_cast<TWorld*>(core.GetWorld())->SetFirstPlayerTower(nullptr);
  }
  static_cast<TWorld*>(core.GetWorld())->ClearFlags(TWorld::kFlagPlayersReady);
}

// A map image whose header block holds `header` (any class).
std::string MapImageWith(TEObject* header) {
  TEMemoryStream block;
  TERef held = header;
  EXPECT_EQ(WriteObjectWithClassToStream(&block, held), S_OK);
  TEMemoryStream image;
  TERef map;
  map.Adopt(new TMap);
  EXPECT_EQ(WriteMapImage(static_cast<TMap*>(map.Get()), &image), 0);
  std::string bytes(reinterpret_cast<const char*>(image.GetBuffer()), kMapFileHeaderSize);
  StoreLE32(bytes.data() + 12, static_cast<uint32_t>(block.GetSize()));
  return bytes + std::string(reinterpret_cast<const char*>(block.GetBuffer()), block.GetSize());
}

TEST_F(ThreadedGameCore, ReadMapHeaderCopiesOnlyAMapHeader) {
  testsupport::TempGameFolder folder;
  TMapHeader written;
  written.width = 64;
  written.displayName = "Arena";
  written.minPlayers = 3;
  folder.MakeFile("header.vmp", MapImageWith(&written));
  TItemData other;
  folder.MakeFile("other.vmp", MapImageWith(&other));
  folder.MakeFile("short.vmp", MapImageWith(&written).substr(0, kMapFileHeaderSize));

  TMapHeader header;
  header.width = 5;
  EXPECT_EQ(TCore::ReadMapHeader("C:\\missing.vmp", &header), -1);
  EXPECT_EQ(TCore::ReadMapHeader("C:\\short.vmp", &header), 0);
  EXPECT_EQ(header.width, 5);
  EXPECT_EQ(TCore::ReadMapHeader("C:\\OTHER.VMP", &header), 0);
  EXPECT_EQ(header.width, 5);
  EXPECT_EQ(TCore::ReadMapHeader("C:\\header.vmp", &header), 0);
  EXPECT_EQ(header.width, 64);
  EXPECT_STREQ(header.displayName.CStr(), "Arena");
  EXPECT_EQ(header.minPlayers, 3);
  EXPECT_EQ(header.GetRefCount(), 1);
}

}  // namespace
