// From start-up to shut-down: the base library and the engine core start, a
// generated system pack is written and loaded through the core's own core
// resources, with a library of its own found from the game folder, a player
// profile is made,
// a game is saved into slot 1, listed in the save index and loaded back, and
// everything shuts down with every module count back at 0.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "base/System/EBaseLibrary.h"
#include "base/Resource/ELibrary.h"
#include "base/Resource/EResource.h"
#include "base/Storage/EStorageStream.h"
#include "kz/Core/KZModule.h"
#include "kz/Core/KZOptionStore.h"
#include "kz/Core/KZResourcePack.h"
#include "kz/Core/KZSaveGameManager.h"
#include "kz/Core/tests/CoreTestDoubles.h"
#include "kz/World/KZResourceManager.h"
#include "testsupport/TempGameFolder.h"

using namespace coretest;
using testsupport::TempGameFolder;

namespace {

class EndToEndGame : public TKZGame {
  TE_CLASS_INFO(EndToEndGame, TKZGame, 0x7F0720)

 public:
  void SerializeFields(TEStorageStream* stream) override {
    TKZGame::SerializeFields(stream);
    stream->SerializeInt(gold, 20);
    stream->SerializeString(tower, 21);
  }
  int32_t gold = 0;
  TEString tower;
};

// Runs the core's frame until `done` holds; false after 20 s.
template <class Done>
bool Pump(TKZCore& core, Done done) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  TKZFrameRecord frame;
  frame.duration = 16666;
  while (std::chrono::steady_clock::now() < end) {
    core.Update(frame);
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

}  // namespace

TEST(ThreadedEndToEnd, SaveGameRoundTripFromStartupToShutdown) {
  TempGameFolder folder;
  folder.MakeFolder("Game/Resources");
  folder.MakeFolder("Users");
  ASSERT_EQ(GetEngineCoreStartupCount(), 0);
  const int32_t baseCount = GetBaseLibraryStartupCount();

  StartupBaseLibrary();
  ASSERT_GE(StartupEngineCore(), 0);
  EXPECT_EQ(GetEngineCoreStartupCount(), 1);
  RegisterObjectClass<EndToEndGame>();

  // A generated system pack naming a library by its place under the game
  // folder, as pack data does.
  RegisterObjectClass<TEDataResource>();
  {
    TERef library;
    library.Adopt(new TELibrary);
    auto* lib = static_cast<TELibrary*>(library.Get());
    lib->SetName(nullptr, "FOREST");
    TERef oak;
    oak.Adopt(new TEDataResource);
    static_cast<TEResource*>(oak.Get())->SetName("[FOREST]Oak");
    lib->GetResources().Add(oak.Get());
    ASSERT_EQ(lib->Save("C:\\Game\\Resources\\forest.clb"), S_OK);

    TERef made;
    ASSERT_EQ(S_OK, CreateObjectByClassId(TKZResourcePack::kClassId, made));
    TKZResourcePack* pack = made.As<TKZResourcePack>();
    ASSERT_NE(pack, nullptr);
    pack->SetPackName("System");
    pack->SetPackNumber(1);
    pack->GetLibraryFileNames().Add("RESOURCES\\forest.clb", 0);
    pack->SetFilePath("C:\\Game\\Resources\\System.spk");
    ASSERT_EQ(S_OK, SavePackFile(pack));
  }

  {
    // A player profile, whose name names the save folder.
    TKZOptionsStorePC options;
    options.SetProfilesFolder("C:\\Users\\");
    options.Refresh();
    int32_t profile = -1;
    ASSERT_EQ(S_OK, options.CreateProfile("Tester", &profile));
    ASSERT_EQ(S_OK, options.SelectProfile(profile));
    const TEString saveFolder = TEString("C:\\Users\\Save - ").Append(options.GetCurrentProfileName()).AppendCString("\\");
    folder.MakeFolder("Users/Save - Tester");

    // The core with one client, whose manager saves into the profile's folder.
    plat::SetFakeProcessAffinityMask(0xF);
    SetNetworkTickFeedEnabled(false);
    auto core = std::make_unique<TestCore>();
    TKZCoreSettings settings;
    settings.basePath = "C:\\Game\\";
    core->Initialize(settings);

    // The core's own core resources read the system pack from its resource
    // folder and its library from the game folder.
    core->ResetCompletion(kCompletionCoreResourcesLoaded);
    ASSERT_EQ(S_OK, core->PostCommand(kCoreCommandLoadCoreResources, nullptr, kCompletionCoreResourcesLoaded));
    ASSERT_TRUE(core->GetCompletionEvent(kCompletionCoreResourcesLoaded).Wait(20000));
    {
      TECriticalSectionGuard guard(core->GetCoreLock());
      TKZResourcePack* system = core->GetResourceManager()->GetSystemPack();
      ASSERT_NE(system, nullptr);
      EXPECT_STREQ(system->GetPackName().CStr(), "System");
      EXPECT_EQ(system->GetLoadedLibraries().GetCount(), 1);
      EXPECT_NE(core->GetResourceManager()->FindResource("[FOREST]Oak"), nullptr);
    }

    TERef client;
    ASSERT_EQ(S_OK, core->AddClient(client, TKZClientSettings{}));
    TKZSaveGameManager* manager = nullptr;
    if (TKZClient* c = client.As<TKZClient>()) {
      TERef held(c->GetSaveGameManager());
      manager = held.As<TKZSaveGameManager>();
    }
    ASSERT_NE(manager, nullptr);
    EXPECT_STREQ(manager->GetSaveFolder().CStr(), "C:\\Game\\Saves\\");
    manager->SetSaveFolder(saveFolder.CStr());
    auto idle = [&] { return !manager->IsBusy(); };

    // Save into slot 1.
    EndToEndGame game;
    game.name = "Campaign";
    game.gold = 1234;
    game.tower = "Dark Tower";
    game.CaptureContentPacks();
    const TEString slot = TEString(saveFolder).AppendCString("slot1.vsg");
    manager->SaveGame(slot.CStr(), &game);
    ASSERT_TRUE(Pump(*core, idle));
    ASSERT_NE(manager->GetCurrentGame(), nullptr);
    EXPECT_FALSE(folder.HostBytes("Users/Save - Tester/slot1.vsg").empty());

    // List it in the index.
    TERef prepared;
    TECreateObject<TKZSaveGameIndex>(prepared);
    TKZSaveGameIndex* entry = static_cast<TKZSaveGameIndex*>(prepared.Get());
    FillIndexEntry(entry, TELocalizedString::FromUtf8("Dark Tower"), 1, 0.5f, 7);
    manager->SetPreparedEntry(entry);
    manager->StoreIndexEntry(1);
    manager->SaveSaveIndex("SaveInfo.vsi");
    ASSERT_TRUE(Pump(*core, idle));
    manager->LoadSaveIndex("SaveInfo.vsi");
    ASSERT_TRUE(Pump(*core, idle));
    TKZSaveGameIndex* listed = FindIndexEntry(core->GetSaveIndex(), 1);
    ASSERT_NE(listed, nullptr);
    EXPECT_STREQ(listed->titleText.CStr(), "Dark Tower");
    EXPECT_EQ(listed->buildStamp, kSaveBuildStamp);
    EXPECT_EQ(listed->gameNumber, 7);
    EXPECT_NE(listed->saveTime.year, 0);

    // Load it back: equal, but a copy of its own.
    manager->LoadGame(slot.CStr());
    ASSERT_TRUE(Pump(*core, idle));
    TEObject* current = manager->GetCurrentGame();
    ASSERT_NE(current, nullptr);
    ASSERT_TRUE(current->IsKindOf(EndToEndGame::kClassId));
    EndToEndGame* loaded = static_cast<EndToEndGame*>(current);
    EXPECT_NE(loaded, &game);
    EXPECT_STREQ(loaded->name.CStr(), "Campaign");
    EXPECT_EQ(loaded->gold, 1234);
    EXPECT_STREQ(loaded->tower.CStr(), "Dark Tower");
    EXPECT_EQ(loaded->version, 1);

    client.ReleaseRef();
    core.reset();
    SetNetworkTickFeedEnabled(true);
    plat::SetFakeProcessAffinityMask(0);
  }

  DrainDebugMessages();
  EXPECT_EQ(ShutdownEngineCore(), 0);
  ShutdownBaseLibrary();
  EXPECT_EQ(GetEngineCoreStartupCount(), 0);
  EXPECT_EQ(GetBaseLibraryStartupCount(), baseCount);
  EXPECT_EQ(baseCount, 0);
}
