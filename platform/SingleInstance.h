// One running copy per user: a named lock held until the process ends.
//
// The lock is a file "<name>.lock" held with flock in $XDG_RUNTIME_DIR (a
// folder of the user's own), else in the temporary folder ($TMPDIR, else /tmp)
// as "<name>-<uid>.lock". Another process holding the same lock makes a new
// holder see kInstanceRunning; so does this process when it holds it already.
#pragma once
#include <string>

namespace plat {

enum class InstanceCheck {
  kFirst,        // the lock is ours now
  kRunning,      // another copy holds it
  kUnavailable,  // no lock could be made (bad name, unusable folder); start-up goes on
};

// Names are 1 to 64 letters, digits, "_" or "-".
InstanceCheck AcquireSingleInstance(const char* name);
// Gives the lock up (tests run the entry more than once in one process).
void ReleaseSingleInstance(const char* name);
// The lock file's host path; "" for a refused name.
std::string SingleInstanceLockPath(const char* name);

}  // namespace plat
