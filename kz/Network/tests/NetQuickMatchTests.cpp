// One match from the quick host and quick join over the in-memory transport.
#include "kz/Network/tests/NetQuickMatch.h"

namespace {

using nettest::NetQuickMatch;

TEST_F(NetQuickMatch, QuickHostAndJoinPlayOneMatchUntilADivergenceEndsItOnBoth) { PlayOneMatch(); }

}  // namespace
