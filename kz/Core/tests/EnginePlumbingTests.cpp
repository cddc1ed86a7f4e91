// Engine plumbing that the larger suites pass by: the network set-up wait,
// the property store's lock depth, the bit buffer's one-bit ranged field and
// the entity root's removal result.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "base/Text/EDictionary.h"
#include "kz/Core/KZClient.h"
#include "kz/Core/KZLanguageLoad.h"
#include "kz/Core/KZPackLibrary.h"
#include "kz/Core/KZPropertyStore.h"
#include "kz/Core/tests/CoreTestDoubles.h"
#include "kz/Entity/KZEntityManager.h"
#include "kz/Entity/tests/EntityTestDoubles.h"
#include "kz/Network/KZNetBitBuffer.h"
#include "kz/Network/KZNetworkControlThread.h"
#include "kz/Network/KZNetworkThread.h"
#include "testsupport/DebugCapture.h"
#include "kz/Core/tests/PackFixtures.h"
#include "testsupport/TempGameFolder.h"

namespace {

using Store = TKZPropertyStore;

// --- Network set-up wait -----------------------------------------------------

// Without a network thread nobody clears the flag: the wait must report the
// time-out, not success.
TEST(ThreadedNetworkSetupWait, ReportsFailureWhenTheTimeRunsOutAndSuccessWhenCleared) {
  StartupBaseLibrary();
  testsupport::DebugCapture log;
  ASSERT_FALSE(GetNetworkControlThread().IsRunning());
  Store* store = GetEnginePropertyStore();
  const uint32_t key = Store::KeyOf("WaitingOnSetup");
  EXPECT_FALSE(WaitForNetworkSetup(45));
  EXPECT_TRUE(store->GetBool(key)) << "the flag stays raised for the caller to see";

  // Another thread clears it meanwhile: success, however long the limit.
  std::atomic<bool> go{false};
  std::thread clearer([&] {
    while (!go.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
    store->SetBool(false, key);
  });
  go.store(true);
  EXPECT_TRUE(WaitForNetworkSetup(20000));
  clearer.join();
  EXPECT_FALSE(store->GetBool(key));
  ShutdownBaseLibrary();
}

class ThreadedNetworkSetupCore : public coretest::CoreFixture {};

// The program's path: the core's running network thread does the set-up and
// clears the flag well within the limit.
TEST_F(ThreadedNetworkSetupCore, TheRunningNetworkThreadEndsTheWait) {
  MakeCore();
  ASSERT_TRUE(GetNetworkControlThread().IsRunning());
  EXPECT_TRUE(WaitForNetworkSetup(20000));
  EXPECT_FALSE(GetEnginePropertyStore()->GetBool(Store::KeyOf("WaitingOnSetup")));
}

// --- Property store lock depth ------------------------------------------------

TEST(PropertyStoreLockDepth, AStrayUnlockLeavesTheNextLockCounted) {
  Store store;
  store.Unlock();
  store.Unlock();
  store.Lock();
  EXPECT_TRUE(store.IsLockHeld()) << "a stray unlock must not have lowered the depth below zero";
  store.Lock();
  store.Unlock();
  EXPECT_TRUE(store.IsLockHeld());
  store.Unlock();
  EXPECT_FALSE(store.IsLockHeld());
  // The store still works as a plain store afterwards.
  store.Declare(1, Store::kTypeInt);
  store.SetInt(5, 1);
  EXPECT_EQ(5, store.GetInt(1));
  EXPECT_FALSE(store.IsLockHeld());
}

// --- Bit buffer ---------------------------------------------------------------

TEST(NetBitBufferRanged, MaximumZeroTakesOneBitAlsoAtAByteBoundary) {
  struct Case {
    int32_t leadingBits;  // bits written before the ranged field
  };
  for (const Case c : {Case{0}, Case{8}, Case{16}, Case{7}}) {
    SCOPED_TRACE(c.leadingBits);
    TKZNetBitBuffer buffer;
    buffer.WriteValue(0, c.leadingBits);
    buffer.WriteRanged(1, 0);
    buffer.WriteValue(0x5, 3);
    EXPECT_EQ(c.leadingBits + 4, buffer.GetBitsWritten());
    EXPECT_EQ((c.leadingBits + 4 + 7) / 8, buffer.GetByteCount());
    // The ranged bit sits right after the leading bits, the next field after it.
    const uint8_t* bytes = buffer.GetData();
    EXPECT_EQ(1, (bytes[c.leadingBits / 8] >> (c.leadingBits % 8)) & 1);
    TKZNetBitBuffer back;
    back.LoadFromBytes(buffer.GetData(), buffer.GetByteCount());
    back.ReadValue(c.leadingBits);
    EXPECT_EQ(1u, back.ReadRanged(0));
    EXPECT_EQ(0x5u, back.ReadValue(3));
    EXPECT_FALSE(back.HasOverrun());
  }
}

// --- Entity root removal ----------------------------------------------------

TEST(EntityRootRemoval, AnswersZeroOnlyForAnEntityItHolds) {
  TKZEntityManager manager;
  TERef held = entitytest::RecordingEntity::Make();
  TERef stranger = entitytest::RecordingEntity::Make();
  auto* entity = static_cast<TKZEntity*>(held.Get());
  ASSERT_EQ(0, manager.GetRoot().AddEntity(entity));
  const int32_t id = entity->id;
  ASSERT_EQ(entity, manager.FindEntityById(id));

  EXPECT_EQ(-1, manager.GetRoot().RemoveEntity(nullptr));
  EXPECT_EQ(-1, manager.GetRoot().RemoveEntity(static_cast<TKZEntity*>(stranger.Get())));
  EXPECT_EQ(0, manager.GetRoot().RemoveEntity(entity));
  EXPECT_EQ(nullptr, manager.FindEntityById(id));
  EXPECT_EQ(-1, manager.GetRoot().RemoveEntity(entity)) << "already gone";
  manager.Close();
}

// --- Pack language file -------------------------------------------------------

// A carried language file mounts only with both a block and a name.
TEST(PackLanguageFileMount, NeedsBothDataAndAName) {
  StartupBaseLibrary();
  {
    testsupport::TempGameFolder folder;
    folder.MakeFile("english.xml", LanguageSheet("Carried"));
    TEDictionaryManager* dictionaries = GetCoreDictionaryManager();
    ASSERT_NE(nullptr, dictionaries);
    const int32_t before = dictionaries->GetDictionaryCount();

    TKZResourcePackLanguageFile nameless;
    ASSERT_TRUE(nameless.LoadFile("C:\\english.xml"));
    EXPECT_FALSE(nameless.Mount(false));
    EXPECT_TRUE(nameless.GetDictionaryName().IsEmpty());
    EXPECT_EQ(before, dictionaries->GetDictionaryCount());

    TKZResourcePackLanguageFile empty;
    empty.SetFileName("x:\\build\\language\\resources\\english.xml");
    EXPECT_FALSE(empty.Mount(false));
    EXPECT_EQ(before, dictionaries->GetDictionaryCount());

    // Given the name, the same block mounts.
    nameless.SetFileName("x:\\build\\language\\resources\\carried.xml");
    std::remove(folder.Host("english.xml").c_str());
    EXPECT_TRUE(nameless.Mount(false));
    EXPECT_EQ(before + 1, dictionaries->GetDictionaryCount());
    nameless.Unmount();
  }
  ShutdownBaseLibrary();
}

}  // namespace
