// One match from the quick host and quick join over the in-memory transport
// with 300 ms on the link while it runs (nine steps at 30 Hz): the steps
// wait for the data, and the host's checksums still come in time to be
// compared.
// Runs in a process of its own: the quick join publishes its players once
// per process.
#include "kz/Network/tests/NetQuickMatch.h"

namespace {

class NetQuickMatchDelayed : public nettest::NetQuickMatch {
 protected:
  NetQuickMatchDelayed() : NetQuickMatch(false, 300000) {}
};

TEST_F(NetQuickMatchDelayed, QuickHostAndJoinPlayOneMatchUntilADivergenceEndsItOnBoth) { PlayOneMatch(); }

}  // namespace
