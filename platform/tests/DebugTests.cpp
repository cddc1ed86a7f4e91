/*
 * Checks that debug text reaches stderr only while VT_DEBUG_OUTPUT switches it on. The variable
 * belongs to the whole process, so the fixture saves it and puts it back.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "platform/Debug.h"

namespace {

class DebugOutputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* value = std::getenv("VT_DEBUG_OUTPUT")) saved_ = value;
  }
  void TearDown() override {
    if (saved_) {
      setenv("VT_DEBUG_OUTPUT", saved_->c_str(), 1);
    } else {
      unsetenv("VT_DEBUG_OUTPUT");
    }
  }
  std::optional<std::string> saved_;
};

TEST_F(DebugOutputTest, WrittenToStderrOnlyWhenSwitchedOn) {
  struct Case {
    const char* value;  // null: unset
    bool enabled;
  };
  // Unset and exactly "0" mean off. "00" is on, so the value is not read as a number.
  const Case cases[] = {{nullptr, false}, {"0", false}, {"1", true}, {"yes", true}, {"00", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value ? c.value : "(unset)");
    if (c.value) {
      setenv("VT_DEBUG_OUTPUT", c.value, 1);
    } else {
      unsetenv("VT_DEBUG_OUTPUT");
    }
    // The variable changes between cases, so an answer remembered from an earlier case would fail
    // here.
    EXPECT_EQ(plat::DebugOutputEnabled(), c.enabled);
    ::testing::internal::CaptureStderr();
    plat::DebugOutput("File thread started\n");
    plat::DebugOutput(nullptr);
    plat::DebugOutput("");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.enabled ? "File thread started\n" : "");
  }
}

}  // namespace
