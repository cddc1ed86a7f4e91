#include "platform/Process.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

extern char** environ;

namespace plat {

namespace {

// The host path a new output file gets; false when its folder is missing.
bool OutputHostPath(const std::string& enginePath, std::string* host) {
  return !enginePath.empty() && ResolveHostPath(enginePath.c_str(), host);
}

}  // namespace

ProcessResult RunProcess(const ProcessRun& run, int32_t* exitCode) {
  if (exitCode) *exitCode = -1;
  ProcessRun host = run;
  if (!ResolveHostPath(run.program.c_str(), &host.program)) return ProcessResult::kNotStarted;
  if (!run.standardOutput.empty() && !OutputHostPath(run.standardOutput, &host.standardOutput))
    return ProcessResult::kNotStarted;
  if (!run.standardError.empty() && !OutputHostPath(run.standardError, &host.standardError))
    return ProcessResult::kNotStarted;
  return RunHostProcess(host, exitCode);
}

ProcessResult RunHostProcess(const ProcessRun& run, int32_t* exitCode) {
  if (exitCode) *exitCode = -1;
  const std::string& program = run.program;
  const std::string& out = run.standardOutput;
  const std::string& err = run.standardError;
  if (program.empty() || access(program.c_str(), X_OK) != 0) return ProcessResult::kNotStarted;

  posix_spawn_file_actions_t actions;
  if (posix_spawn_file_actions_init(&actions) != 0) return ProcessResult::kNotStarted;
  bool ok = true;
  if (!out.empty())
    ok = posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644) == 0;
  if (ok && !err.empty())
    ok = posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644) == 0;
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& arg : run.args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  // The program leads a process group of its own, so that a time-out ends
  // whatever it started too.
  posix_spawnattr_t attributes;
  if (posix_spawnattr_init(&attributes) != 0) {
    posix_spawn_file_actions_destroy(&actions);
    return ProcessResult::kNotStarted;
  }
  ok = ok && posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP) == 0 &&
       posix_spawnattr_setpgroup(&attributes, 0) == 0;
  pid_t pid = -1;
  ok = ok && posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), environ) == 0;
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (!ok) return ProcessResult::kNotStarted;

  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(run.timeoutMs);
  int status = 0;
  for (;;) {
    const pid_t done = waitpid(pid, &status, run.timeoutMs == 0 ? 0 : WNOHANG);
    if (done == pid) break;
    if (done < 0 && errno != EINTR) return ProcessResult::kNotStarted;
    if (run.timeoutMs != 0 && std::chrono::steady_clock::now() >= deadline) {
      kill(-pid, SIGKILL);
      while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
      return ProcessResult::kTimedOut;
    }
    if (done == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (exitCode) *exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  // A program that could not be executed ends with 127 from the child.
  return ProcessResult::kExited;
}

}  // namespace plat
