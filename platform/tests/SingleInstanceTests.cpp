/*
 * Checks the per-name lock that tells a first running instance from a later one. The fixture
 * redirects the lock folder through the environment, and a forked child plays the second process,
 * reporting what it saw through its exit status.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/SingleInstance.h"

namespace {

using plat::InstanceCheck;

// Points the lock folder at a fresh temporary folder for one test.
class SingleInstanceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name into this array, so it cannot be a string literal.
    char pattern[] = "/tmp/vt-lock-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
    const char* old = std::getenv("XDG_RUNTIME_DIR");
    // An empty variable and an unset one are different, so the flag is kept beside the text. The
    // text is copied because setenv may invalidate the pointer from getenv.
    hadOld_ = old != nullptr;
    if (old) old_ = old;
    setenv("XDG_RUNTIME_DIR", folder_.c_str(), 1);
  }
  void TearDown() override {
    // The lock is released before its file is removed, and rmdir works only on an empty folder.
    plat::ReleaseSingleInstance("VORTHANE2");
    unlink((folder_ + "/VORTHANE2.lock").c_str());
    rmdir(folder_.c_str());
    if (hadOld_)
      setenv("XDG_RUNTIME_DIR", old_.c_str(), 1);
    else
      unsetenv("XDG_RUNTIME_DIR");
  }
  // What a second process sees.
  InstanceCheck CheckFromChild() {
    pid_t child = fork();
    // _exit skips the exit handlers and buffered output inherited from the test process. The
    // child's lock ends with it, so a kFirst here does not block the parent's later attempt.
    if (child == 0) _exit(static_cast<int>(plat::AcquireSingleInstance("VORTHANE2")));
    int status = 0;
    waitpid(child, &status, 0);
    return static_cast<InstanceCheck>(WEXITSTATUS(status));
  }
  std::string folder_;
  std::string old_;
  bool hadOld_ = false;
};

TEST_F(SingleInstanceTest, SecondProcessSeesTheFirst) {
  EXPECT_EQ(plat::SingleInstanceLockPath("VORTHANE2"), folder_ + "/VORTHANE2.lock");
  EXPECT_EQ(CheckFromChild(), InstanceCheck::kFirst);
  ASSERT_EQ(plat::AcquireSingleInstance("VORTHANE2"), InstanceCheck::kFirst);
  // A second attempt inside the owning process is refused as well.
  EXPECT_EQ(plat::AcquireSingleInstance("VORTHANE2"), InstanceCheck::kRunning);
  EXPECT_EQ(CheckFromChild(), InstanceCheck::kRunning);
  plat::ReleaseSingleInstance("VORTHANE2");
  EXPECT_EQ(CheckFromChild(), InstanceCheck::kFirst);
}

TEST_F(SingleInstanceTest, RefusedNamesAndFolders) {
  // The cast gives all list elements one type, without which the loop's list could not be deduced.
  for (const char* name : {static_cast<const char*>(nullptr), "", "../x", "a/b", "with space",
                           "x1234567890123456789012345678901234567890123456789012345678901234"}) {
    EXPECT_EQ(plat::SingleInstanceLockPath(name), "");
    EXPECT_EQ(plat::AcquireSingleInstance(name), InstanceCheck::kUnavailable);
  }
  // A relative or missing runtime folder falls back to the temporary folder, one lock per user.
  setenv("XDG_RUNTIME_DIR", "relative/dir", 1);
  setenv("TMPDIR", folder_.c_str(), 1);
  std::string expected = folder_ + "/VORTHANE2-" + std::to_string(getuid()) + ".lock";
  EXPECT_EQ(plat::SingleInstanceLockPath("VORTHANE2"), expected);
  // A planted link is not followed.
  ASSERT_EQ(symlink((folder_ + "/elsewhere").c_str(), expected.c_str()), 0);
  EXPECT_EQ(plat::AcquireSingleInstance("VORTHANE2"), InstanceCheck::kUnavailable);
  struct stat info;
  EXPECT_NE(stat((folder_ + "/elsewhere").c_str(), &info), 0);
  // TearDown removes just the plain lock file, so this link has to go here or the folder would not
  // be empty.
  unlink(expected.c_str());
  unsetenv("TMPDIR");
}

}  // namespace
