// The match's game settings read from the engine store, and the network
// message hook.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "kz/Core/KZPropertyStore.h"
#include "kz/Network/KZGameSettings.h"
#include "kz/Network/KZNetworkControlThread.h"
#include "testsupport/DebugCapture.h"

namespace {

class GameSettingsTest : public ::testing::Test {
 protected:
  // The store and the callback outlive a test, so both are emptied here; otherwise a record or
  // hook left by one test would change the next one's result.
  void TearDown() override {
    Store(nullptr, 0);
    SetNetworkCallback(nullptr);
  }
  static void Store(const void* bytes, int32_t length) {
    GetEnginePropertyStore()->SetData(bytes, length, TKZPropertyStore::KeyOf("GameSettings"));
  }
};

struct GameSettingsMessage {
  int32_t number;
  std::string data;
};
// The static list outlives the test that fills it, so it is cleared before counting. The callback
// captures nothing and reaches the list through this function.
std::vector<GameSettingsMessage>& Messages() {
  static std::vector<GameSettingsMessage> messages;
  return messages;
}

}  // namespace

TEST_F(GameSettingsTest, OnlyAWhole32ByteRecordIsRead) {
  uint8_t bytes[32];
  for (int32_t i = 0; i < 8; ++i) {
    // The values are 0, 100, up to 600 and then -2, so a mix-up in order or sign shows.
    const int32_t value = i == 7 ? -2 : i * 100;
    std::memcpy(bytes + 4 * i, &value, 4);  // little-endian on this machine
  }
  TKZGameSettingsRecord untouched;
  untouched.values[0] = 42;

  // 28 bytes hold seven of the eight values, and a partial record must leave the output as it was.
  Store(bytes, 28);
  TKZGameSettingsRecord record = untouched;
  EXPECT_FALSE(ReadSessionGameSettings(&record));
  EXPECT_EQ(record.values[0], 42) << "nothing copied";
  Store(nullptr, 0);
  EXPECT_FALSE(ReadSessionGameSettings(&record));

  Store(bytes, 32);
  EXPECT_TRUE(ReadSessionGameSettings(nullptr)) << "the size alone decides";
  // The capture must exist before the read, since the log line is written during it.
  testsupport::DebugCapture capture;
  ASSERT_TRUE(ReadSessionGameSettings(&record));
  for (int32_t i = 0; i < 7; ++i) EXPECT_EQ(record.values[i], i * 100);
  EXPECT_EQ(record.values[7], -2);
  EXPECT_TRUE(capture.Contains(kDebugInfo, "Reading settings: 0, 100, 200, 300, 400, 500, 600, -2"));
  // A lock left held by the read would block later users of the store.
  EXPECT_FALSE(GetEnginePropertyStore()->IsLockHeld());
}

TEST_F(GameSettingsTest, TheHookIsCalledOnlyOnceRegistered) {
  const char payload[] = "abc";
  EXPECT_FALSE(InvokeNetworkCallback(13, payload, 3));
  SetNetworkCallback([](int32_t message, const void* data, int32_t size) {
    Messages().push_back({message, std::string(static_cast<const char*>(data), static_cast<size_t>(size))});
  });
  Messages().clear();
  EXPECT_TRUE(InvokeNetworkCallback(13, payload, 3));
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_EQ(Messages()[0].number, 13);
  EXPECT_EQ(Messages()[0].data, "abc");
  SetNetworkCallback(nullptr);
  EXPECT_FALSE(InvokeNetworkCallback(13, payload, 3));
}
