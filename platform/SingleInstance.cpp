#include "platform/SingleInstance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

namespace plat {
namespace {

std::mutex& LockTableMutex() {
  static std::mutex* mutex = new std::mutex;
  return *mutex;
}

// Descriptors of the locks this process holds, by name.
std::map<std::string, int>& HeldLocks() {
  static auto* held = new std::map<std::string, int>;
  return *held;
}

bool IsValidName(const char* name) {
  if (name == nullptr) return false;
  size_t length = std::strlen(name);
  if (length == 0 || length > 64) return false;
  for (size_t i = 0; i < length; ++i) {
    char c = name[i];
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    if (!ok) return false;
  }
  return true;
}

// An absolute path naming an existing folder.
bool IsUsableFolder(const char* path) {
  if (path == nullptr || path[0] != '/') return false;
  struct stat info;
  return stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

std::string SingleInstanceLockPath(const char* name) {
  if (!IsValidName(name)) return {};
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (IsUsableFolder(runtime)) return std::string(runtime) + "/" + name + ".lock";
  const char* temp = std::getenv("TMPDIR");
  std::string folder = IsUsableFolder(temp) ? temp : "/tmp";
  // The temporary folder is shared: one lock per user.
  return folder + "/" + name + "-" + std::to_string(getuid()) + ".lock";
}

InstanceCheck AcquireSingleInstance(const char* name) {
  std::string path = SingleInstanceLockPath(name);
  if (path.empty()) return InstanceCheck::kUnavailable;
  std::lock_guard<std::mutex> guard(LockTableMutex());
  if (HeldLocks().count(name)) return InstanceCheck::kRunning;
  // No links followed: in a shared folder the name could have been planted.
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return InstanceCheck::kUnavailable;
  struct stat info;
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != getuid()) {
    close(fd);
    return InstanceCheck::kUnavailable;
  }
  int result;
  do {
    result = flock(fd, LOCK_EX | LOCK_NB);
  } while (result != 0 && errno == EINTR);
  if (result != 0) {
    bool held = errno == EWOULDBLOCK;
    close(fd);
    return held ? InstanceCheck::kRunning : InstanceCheck::kUnavailable;
  }
  HeldLocks()[name] = fd;
  return InstanceCheck::kFirst;
}

void ReleaseSingleInstance(const char* name) {
  if (!IsValidName(name)) return;
  std::lock_guard<std::mutex> guard(LockTableMutex());
  auto it = HeldLocks().find(name);
  if (it == HeldLocks().end()) return;
  // Closing the last descriptor releases the lock; the file stays for the next run.
  close(it->second);
  HeldLocks().erase(it);
}

}  // namespace plat
