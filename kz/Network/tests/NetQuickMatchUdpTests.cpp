// One match from the quick host and quick join over UDP on 127.0.0.1 (two
// ENet hosts in one process).
// Runs in a process of its own: the quick join publishes its players once
// per process.
#include "kz/Network/tests/NetQuickMatch.h"

namespace {

class NetQuickMatchOverUdp : public nettest::NetQuickMatch {
 protected:
  NetQuickMatchOverUdp() : NetQuickMatch(true) {}
};

TEST_F(NetQuickMatchOverUdp, QuickHostAndJoinPlayOneMatchUntilADivergenceEndsItOnBoth) { PlayOneMatch(); }

}  // namespace
