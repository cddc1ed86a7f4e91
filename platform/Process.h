// Starting a program of the content tools and waiting for it: the program
// is run directly with an argument list (no shell, nothing in the arguments
// is interpreted), its standard output and error written to files that are
// created or emptied. Paths are engine paths.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/Path.h"

namespace plat {

enum class ProcessResult {
  kExited,       // ran and ended; see exitCode
  kNotStarted,   // the program or an output file could not be opened
  kTimedOut,     // still running at the time limit; it and every process
                 // of its group (it leads one) were killed
};

struct ProcessRun {
  std::string program;             // engine path of the program
  std::vector<std::string> args;   // after the program's own name
  std::string standardOutput;      // engine path; empty keeps the caller's
  std::string standardError;       // engine path; empty keeps the caller's
  uint32_t timeoutMs = 0;          // 0 waits without a limit
};

ProcessResult RunProcess(const ProcessRun& run, int32_t* exitCode);

// The same with host paths throughout (a program of this installation, not
// of the game's folders); a program ended by a signal exits with -1.
ProcessResult RunHostProcess(const ProcessRun& run, int32_t* exitCode);

}  // namespace plat
