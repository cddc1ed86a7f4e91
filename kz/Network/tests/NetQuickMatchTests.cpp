// One match from the quick host and quick join over the in-memory transport.
// Runs in a process of its own: the quick join publishes its players once
// per process.
#include "kz/Network/tests/NetQuickMatch.h"

namespace {

using nettest::NetQuickMatch;

TEST_F(NetQuickMatch, QuickHostAndJoinPlayOneMatchUntilADivergenceEndsItOnBoth) { PlayOneMatch(); }

}  // namespace
