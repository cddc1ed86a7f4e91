#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "platform/Network/NetworkTransport.h"

namespace {

int64_t ReadClock(void* context) { return *static_cast<int64_t*>(context); }

struct Sent {
  int64_t dueUs;
  std::vector<uint8_t> bytes;
};

// Messages of uneven sizes (one well over the size whose buffer a slot
// keeps) pile up behind a delay and are taken a few at a time, so the
// receiving end's queue wraps around and widens while it holds messages:
// each arrives whole, in order, and not before it is due.
TEST(NetMemoryTransport, MessagesArriveWholeInOrderAndWhenDueWhileTheQueueWrapsAndWidens) {
  int64_t now = 1000;
  plat::NetMemoryTransport transport(&ReadClock, &now);
  std::unique_ptr<plat::NetEndpoint> host = transport.OpenEndpoint(5000);
  std::unique_ptr<plat::NetEndpoint> member = transport.OpenEndpoint(5000);
  uint16_t port = 0;
  ASSERT_TRUE(host->Listen(0, &port));
  const uint32_t toHost = member->Connect(port);
  ASSERT_NE(0u, toHost);
  plat::NetTransportEvent event;
  ASSERT_TRUE(host->Poll(&event));
  EXPECT_EQ(plat::NetTransportEvent::kConnected, event.kind);
  ASSERT_TRUE(member->Poll(&event));
  EXPECT_EQ(plat::NetTransportEvent::kConnected, event.kind);

  constexpr int64_t kDelayUs = 1000;
  transport.SetDelayUs(kDelayUs);
  std::deque<Sent> expected;
  int serial = 0;
  auto takeDue = [&] {
    while (host->Poll(&event)) {
      ASSERT_FALSE(expected.empty());
      EXPECT_EQ(plat::NetTransportEvent::kReceived, event.kind);
      EXPECT_LE(expected.front().dueUs, now);
      EXPECT_EQ(expected.front().bytes, event.bytes) << "message " << serial;
      expected.pop_front();
    }
    // Nothing due is left behind.
    EXPECT_TRUE(expected.empty() || expected.front().dueUs > now);
  };
  for (int round = 0; round < 60; ++round) {
    for (int k = 0; k <= round % 5; ++k) {
      const size_t size = (serial % 7 == 3) ? 20000 : static_cast<size_t>(serial % 13);
      std::vector<uint8_t> bytes(size);
      for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(serial * 31 + static_cast<int>(i));
      member->Send(toHost, bytes.data(), bytes.size());
      expected.push_back(Sent{now + kDelayUs, std::move(bytes)});
      ++serial;
    }
    now += 300;
    takeDue();
  }
  EXPECT_GT(expected.size(), 8u);  // the queue held more than its first slots
  now += 10 * kDelayUs;
  takeDue();
  EXPECT_TRUE(expected.empty());
  EXPECT_FALSE(transport.HasPending());
}

}  // namespace
