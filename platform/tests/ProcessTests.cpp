#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "platform/Process.h"
#include "testsupport/TempGameFolder.h"

namespace {

// True while a process of that id runs (a zombie or a missing one does not).
bool Running(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return false;
  // The program name stands in parentheses and may itself contain spaces or a parenthesis, so the
  // last ')' is searched. The state letter is two characters on: in "42 (a) b) S 1" that gives S.
  const size_t close = line.rfind(')');
  return close != std::string::npos && close + 2 < line.size() && line[close + 2] != 'Z';
}

TEST(RunProcess, ATimeOutEndsEverythingTheProgramStarted) {
  testsupport::TempGameFolder folder;
  // The program starts a helper that would outlive it with the output open,
  // writes the helper's id, and waits.
  folder.MakeFile("Tools/forks.sh",
                  "#!/bin/sh\n"
                  "sleep 60 &\n"
                  "echo $! > \"$(dirname \"$0\")/child.pid\"\n"
                  "echo started\n"
                  "sleep 60\n");
  chmod(folder.Host("Tools/forks.sh").c_str(), 0755);
  plat::ProcessRun run;
  run.program = "C:\\Tools\\forks.sh";
  run.standardOutput = "C:\\Tools\\out.txt";
  run.timeoutMs = 500;
  int32_t exitCode = 0;
  ASSERT_EQ(plat::RunProcess(run, &exitCode), plat::ProcessResult::kTimedOut);
  EXPECT_EQ(exitCode, -1);
  pid_t child = 0;
  std::ifstream(folder.Host("Tools/child.pid")) >> child;
  // If the script never wrote the file, child stays 0, and kill with id 0 would signal the test's
  // own process group.
  ASSERT_GT(child, 0);
  // The helper is gone once its parent's reaper has collected it.
  bool running = Running(child);
  // Polls for up to about two seconds, 400 times 5 ms.
  for (int i = 0; running && i < 400; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    running = Running(child);
  }
  // Ends a surviving helper so that a failing test leaves no sleeper behind.
  if (running) kill(child, SIGKILL);
  EXPECT_FALSE(running);
  EXPECT_EQ(folder.HostBytes("Tools/out.txt"), "started\n");
}

TEST(RunProcess, ExitCodesAndMissingPrograms) {
  testsupport::TempGameFolder folder;
  folder.MakeFile("Tools/exit3.sh", "#!/bin/sh\necho \"$1\" >&2\nexit 3\n");
  chmod(folder.Host("Tools/exit3.sh").c_str(), 0755);
  plat::ProcessRun run;
  run.program = "C:\\Tools\\exit3.sh";
  // The argument has to arrive as one piece; a shell in between would split it at the space and
  // the semicolon.
  run.args = {"a b;c"};
  run.standardError = "C:\\Tools\\err.txt";
  int32_t exitCode = 0;
  ASSERT_EQ(plat::RunProcess(run, &exitCode), plat::ProcessResult::kExited);
  EXPECT_EQ(exitCode, 3);
  EXPECT_EQ(folder.HostBytes("Tools/err.txt"), "a b;c\n");
  run.program = "C:\\Tools\\none.sh";
  EXPECT_EQ(plat::RunProcess(run, &exitCode), plat::ProcessResult::kNotStarted);
  run.program = "C:\\Tools\\exit3.sh";
  // An output file that cannot be opened stops the start just as a missing program does.
  run.standardError = "C:\\Missing\\err.txt";
  EXPECT_EQ(plat::RunProcess(run, &exitCode), plat::ProcessResult::kNotStarted);
}

}  // namespace
