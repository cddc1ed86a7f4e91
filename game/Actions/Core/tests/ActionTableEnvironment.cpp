// Every test of the actions sees the whole action class table. The class
// registry keeps the first creator of a class id, and fixtures of the
// characters register the character classes without installing the table,
// which would leave the least action resources behind for every later test
// of the process.
#include <gtest/gtest.h>

#include "game/Actions/Core/ActionRegistry.h"

namespace {

class ActionTableEnvironment : public testing::Environment {
 public:
  void SetUp() override { InstallActionClasses(); }
};

testing::Environment* const kActionTableEnvironment = testing::AddGlobalTestEnvironment(new ActionTableEnvironment);

}  // namespace
