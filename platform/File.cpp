/*
 * Provides Windows-style file calls on top of POSIX descriptors. A path goes through ResolvePath
 * to a host path, the system call runs, and the outcome is left in the last-error value by Fail or
 * Succeed. OpenFile records each granted open in one process-wide table under a mutex; delete and
 * rename consult that table, and CloseFile takes the entry out again. The sharing rules therefore
 * bind this process alone, and handles have to be closed through CloseFile. Reads, writes and
 * seeks go straight to the descriptor without the table. Searches gather their whole result up
 * front and then step through it.
 */
#include "platform/File.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <mutex>
#include <vector>

namespace plat {
namespace {

constexpr uint32_t kAccessDelete = 4;  // internal: delete and rename ask for it

// Every open of this process with the access and sharing it was granted.
struct OpenFileEntry {
  int fd;
  // Device and inode together identify the file, so two paths or hard links that lead to the same
  // file are checked against each other.
  dev_t device;
  ino_t inode;
  uint32_t access;
  uint32_t share;
};

struct OpenFileTable {
  std::mutex mutex;
  std::vector<OpenFileEntry> entries;
};

OpenFileTable& Opens() {
  static auto* table = new OpenFileTable;  // lives until exit, like the handles in it
  return *table;
}

// Returns false so that a bool function can set the error and leave in one statement.
bool Fail(uint32_t error) {
  SetLastFileError(error);
  return false;
}

// Must run straight after the failed call, before anything else can change errno.
bool FailErrno() { return Fail(FileErrorFromErrno(errno)); }

bool Succeed() {
  SetLastFileError(kErrorNone);
  return true;
}

// Windows refuses a new open when it or any open of the same file does not
// share what the other asks for. Opens without access take no part. The table
// lock must be held.
bool ShareConflict(const OpenFileTable& table, const struct stat& st, uint32_t access, uint32_t share) {
  // An open that asks for no access conflicts with nothing, whatever the others share.
  if (!(access & (kAccessReadWrite | kAccessDelete))) return false;
  for (const OpenFileEntry& e : table.entries) {
    // Skips other files, and opens of this file that were granted neither reading nor writing.
    if (e.device != st.st_dev || e.inode != st.st_ino || !(e.access & kAccessReadWrite)) continue;
    // First direction: what the new open asks for must be shared by the existing one. A writer is
    // refused while a reader that shares only reading is open.
    if ((access & kAccessRead) && !(e.share & kShareRead)) return true;
    if ((access & kAccessWrite) && !(e.share & kShareWrite)) return true;
    if ((access & kAccessDelete) && !(e.share & kShareDelete)) return true;
    // Second direction: what the existing open already does must be shared by the new one. A
    // reader that shares only reading is refused while a writer is open, even if that writer
    // shares everything.
    if ((e.access & kAccessRead) && !(share & kShareRead)) return true;
    if ((e.access & kAccessWrite) && !(share & kShareWrite)) return true;
  }
  return false;
}

// Read-only is judged by the owner's write bit alone, and a folder never counts as read-only.
bool IsReadOnly(const struct stat& st) { return !S_ISDIR(st.st_mode) && !(st.st_mode & S_IWUSR); }

uint32_t AttributesOf(const struct stat& st) {
  if (S_ISDIR(st.st_mode)) return kAttributeDirectory;
  return IsReadOnly(st) ? kAttributeReadOnly : kAttributeNormal;
}

// Counts 100-nanosecond steps since 1601. One second and 500 ns after the start of 1970 gives
// 11644473601 * 10000000 + 5 = 116444736010000005.
uint64_t ToFileTime(const timespec& t) {
  constexpr int64_t kSecondsFrom1601To1970 = 11644473600LL;
  // A time before 1601 would turn into a huge unsigned number, so it becomes 0.
  if (t.tv_sec < -kSecondsFrom1601To1970) return 0;
  return static_cast<uint64_t>(t.tv_sec + kSecondsFrom1601To1970) * 10000000u +
         static_cast<uint64_t>(t.tv_nsec / 100);
}

// A failed read, write or seek on a descriptor: EBADF on a descriptor that is
// open means the handle lacks the access.
bool FailHandleErrno(FileHandle file) {
  // The fcntl probe tells the two meanings of EBADF apart: it succeeds on an open descriptor and
  // fails on a closed one.
  if (errno == EBADF && fcntl(file, F_GETFD) != -1) return Fail(kErrorAccessDenied);
  return FailErrno();
}

// Resolves a path that must name an existing entry and stats it (following
// links). A trailing separator must name a folder.
bool StatPath(PathArg path, ResolvedPath* resolved, struct stat* st) {
  if (!ResolvePath(path, resolved)) return false;
  if (!resolved->exists) return Fail(kErrorFileNotFound);
  // The entry was found but its target may not be: a link that leads nowhere gives ENOENT here and
  // is reported as a missing file.
  if (stat(resolved->host.c_str(), st) != 0)
    return Fail(errno == ENOENT ? kErrorFileNotFound : FileErrorFromErrno(errno));
  if (resolved->trailingSeparator && !S_ISDIR(st->st_mode)) return Fail(kErrorInvalidName);
  return true;
}

// Expects an absolute host path: "/a/b" gives "/a", and "/a" gives "/" instead of an empty string.
std::string HostFolderOf(const std::string& hostPath) {
  const size_t slash = hostPath.rfind('/');
  return slash == 0 ? std::string("/") : hostPath.substr(0, slash);
}

std::string HostNameOf(const std::string& hostPath) { return hostPath.substr(hostPath.rfind('/') + 1); }

bool HasWildcards(std::string_view name) { return name.find_first_of("*?") != std::string_view::npos; }

// Orders names with ASCII letters folded to upper case, so '_' (95) comes after every letter: "ab"
// precedes "a_". A name that is a prefix of another comes first. Names that differ only in case
// are settled by their raw bytes, which keeps the order the same from run to run.
bool LessByName(const FindData& a, const FindData& b) {
  const size_t n = std::min(a.name.size(), b.name.size());
  for (size_t i = 0; i < n; ++i) {
    char x = a.name[i], y = b.name[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 32);
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 32);
    if (x != y) return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
  }
  if (a.name.size() != b.name.size()) return a.name.size() < b.name.size();
  return a.name < b.name;
}

bool FillFindData(const std::string& hostPath, std::string name, FindData* out) {
  struct stat st;
  // Fails for an entry that vanished after it was listed or a link without a target; the searches
  // leave such entries out.
  if (stat(hostPath.c_str(), &st) != 0) return false;
  out->name = std::move(name);
  out->attributes = AttributesOf(st);
  out->size = S_ISDIR(st.st_mode) ? 0 : static_cast<uint64_t>(st.st_size);
  out->writeTime = ToFileTime(st.st_mtim);
  return true;
}

}  // namespace

// A finished list and the index of the entry to hand out next. Changes in the folder after
// FindFirstFile do not show up in it.
struct FindHandle {
  std::vector<FindData> entries;
  size_t next = 0;
};

// Checks the arguments and the resolved path first, then opens, and only then applies the file
// type, read-only and sharing rules to the descriptor itself. Success can still leave
// kErrorAlreadyExists as the last error, so the returned handle is what tells success from
// failure.
FileHandle OpenFile(PathArg path, uint32_t access, uint32_t share, FileCreation creation) {
  if ((access & ~kAccessReadWrite) || (share & ~(kShareRead | kShareWrite | kShareDelete)) ||
      (creation == FileCreation::TruncateExisting && !(access & kAccessWrite))) {
    Fail(kErrorInvalidParameter);
    return kInvalidFile;
  }
  ResolvedPath resolved;
  if (!ResolvePath(path, &resolved)) return kInvalidFile;
  if (resolved.isRoot) {
    Fail(kErrorAccessDenied);
    return kInvalidFile;
  }
  if (resolved.trailingSeparator) {
    Fail(kErrorInvalidName);
    return kInvalidFile;
  }
  const bool existed = resolved.exists;
  if (existed && creation == FileCreation::CreateNew) {
    Fail(kErrorFileExists);
    return kInvalidFile;
  }
  const bool mayCreate = creation == FileCreation::CreateNew || creation == FileCreation::CreateAlways ||
                         creation == FileCreation::OpenAlways;
  if (!existed && !mayCreate) {
    Fail(kErrorFileNotFound);
    return kInvalidFile;
  }

  // Truncation waits until the share rule has admitted the open.
  int flags = O_CLOEXEC | O_NOCTTY;
  // A handle without access that creates nothing needs no permission on the file. O_PATH still
  // allows fstat, so size and write time work, while a read fails with EBADF, which
  // FailHandleErrno reports as access denied.
  if (access == kAccessNone && !mayCreate) {
    flags |= O_PATH;
  } else {
    // A creating open without access ends up as O_RDONLY here, since O_PATH cannot create a file.
    flags |= access == kAccessReadWrite ? O_RDWR : access == kAccessWrite ? O_WRONLY : O_RDONLY;
    flags |= O_NONBLOCK;  // a FIFO must not block the open; it is refused below
    if (mayCreate) flags |= creation == FileCreation::CreateNew ? O_CREAT | O_EXCL : O_CREAT;
  }

  OpenFileTable& table = Opens();
  // Held from the open until the entry is in the table. Otherwise two conflicting opens could both
  // pass ShareConflict before either was recorded.
  std::lock_guard lock(table.mutex);
  int fd;
  do {
    fd = open(resolved.host.c_str(), flags, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    // With O_EXCL, EEXIST means the file appeared after ResolvePath had found nothing.
    Fail(errno == EEXIST ? kErrorFileExists : FileErrorFromErrno(errno));
    return kInvalidFile;
  }
  struct stat st;
  uint32_t error = kErrorNone;
  if (fstat(fd, &st) != 0) {
    error = FileErrorFromErrno(errno);
  } else if (!S_ISREG(st.st_mode)) {
    // Only regular files get a handle: folders, FIFOs and devices are turned away.
    error = kErrorAccessDenied;
  } else if ((access & kAccessWrite) && existed && IsReadOnly(st)) {
    // Checked explicitly because a privileged process can open a file for writing despite its mode
    // bits. A file that was not there before is exempt, as the umask may have removed its write
    // bit.
    error = kErrorAccessDenied;
  } else if (ShareConflict(table, st, access, share)) {
    // Reached before the truncation below, so a refused open leaves the contents alone.
    error = kErrorSharingViolation;
  } else if (existed &&
             (creation == FileCreation::CreateAlways || creation == FileCreation::TruncateExisting) &&
             ftruncate(fd, 0) != 0) {
    error = FileErrorFromErrno(errno);
  } else if ((flags & O_NONBLOCK) && fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
    error = FileErrorFromErrno(errno);
  }
  if (error != kErrorNone) {
    close(fd);
    Fail(error);
    return kInvalidFile;
  }
  table.entries.push_back({fd, st.st_dev, st.st_ino, access, share});
  // Tells the caller of CreateAlways or OpenAlways whether the file was already there, although
  // the open succeeded.
  SetLastFileError(existed && (creation == FileCreation::CreateAlways || creation == FileCreation::OpenAlways)
                       ? kErrorAlreadyExists
                       : kErrorNone);
  return fd;
}

bool CloseFile(FileHandle file) {
  OpenFileTable& table = Opens();
  // Held through the close, so that OpenFile cannot receive the same descriptor number while the
  // old entry is being removed.
  std::lock_guard lock(table.mutex);
  auto it = std::find_if(table.entries.begin(), table.entries.end(),
                         [file](const OpenFileEntry& e) { return e.fd == file; });
  if (it == table.entries.end()) return Fail(kErrorInvalidHandle);  // not ours: never close it
  table.entries.erase(it);
  // The descriptor is gone even when close reports an error (EINTR included:
  // it must not be closed twice), but the error says written data may be lost.
  if (close(file) != 0 && errno != EINTR) return FailErrno();
  return Succeed();
}

// Repeats short reads until count bytes have arrived or the file ends. Success with fewer bytes
// than asked for, or with 0, means the end of the file.
bool ReadFile(FileHandle file, void* buffer, uint32_t count, uint32_t* transferred) {
  if (transferred) *transferred = 0;
  if (file < 0) return Fail(kErrorInvalidHandle);
  if (!buffer && count) return Fail(kErrorInvalidParameter);
  uint32_t done = 0;
  while (done < count) {
    // Keeps one call to 1 GiB, which fits ssize_t even at 32 bits: a 3 GiB request takes at least
    // three reads.
    const size_t chunk = std::min<uint32_t>(count - done, 1u << 30);
    const ssize_t n = read(file, static_cast<char*>(buffer) + done, chunk);
    if (n < 0) {
      if (errno == EINTR) continue;
      // Bytes that arrived before the error are still reported, and the file position has moved
      // past them.
      if (transferred) *transferred = done;
      return FailHandleErrno(file);
    }
    if (n == 0) break;
    done += static_cast<uint32_t>(n);
  }
  if (transferred) *transferred = done;
  return Succeed();
}

bool WriteFile(FileHandle file, const void* buffer, uint32_t count, uint32_t* transferred) {
  if (transferred) *transferred = 0;
  if (file < 0) return Fail(kErrorInvalidHandle);
  if (!buffer && count) return Fail(kErrorInvalidParameter);
  uint32_t done = 0;
  while (done < count) {
    const size_t chunk = std::min<uint32_t>(count - done, 1u << 30);
    const ssize_t n = write(file, static_cast<const char*>(buffer) + done, chunk);
    if (n < 0 && errno == EINTR) continue;
    // A write that takes nothing without an error ends the loop as a full disk; retrying could go
    // on forever.
    if (n <= 0) {
      if (transferred) *transferred = done;
      if (n == 0) return Fail(kErrorDiskFull);
      return FailHandleErrno(file);
    }
    done += static_cast<uint32_t>(n);
  }
  if (transferred) *transferred = done;
  return Succeed();
}

// Works out an absolute target first, so it can be range-checked before the position moves. With a
// file of 100 bytes, -10 from the end gives 90, while -101 gives -1 and fails with the position
// unchanged.
uint32_t SetFilePointer(FileHandle file, int32_t offset, uint32_t origin) {
  if (file < 0) {
    Fail(kErrorInvalidHandle);
    return kInvalidFilePosition;
  }
  int64_t base = 0;
  if (origin == kSeekCurrent) {
    const off_t position = lseek(file, 0, SEEK_CUR);
    if (position < 0) {
      FailHandleErrno(file);
      return kInvalidFilePosition;
    }
    base = position;
  } else if (origin == kSeekEnd) {
    struct stat st;
    if (fstat(file, &st) != 0) {
      FailErrno();
      return kInvalidFilePosition;
    }
    base = st.st_size;
  } else if (origin != kSeekBegin) {
    Fail(kErrorInvalidParameter);
    return kInvalidFilePosition;
  }
  const int64_t target = base + offset;
  if (target < 0) {
    Fail(kErrorNegativeSeek);
    return kInvalidFilePosition;
  }
  // A position equal to the failure value could not be told from an error, and a larger one might
  // not fit the 32-bit result, so both are refused.
  if (target >= static_cast<int64_t>(kInvalidFilePosition)) {
    Fail(kErrorFileTooLarge);
    return kInvalidFilePosition;
  }
  if (lseek(file, target, SEEK_SET) < 0) {
    FailHandleErrno(file);
    return kInvalidFilePosition;
  }
  Succeed();
  return static_cast<uint32_t>(target);
}

bool GetFileSize64(FileHandle file, uint64_t* size) {
  struct stat st;
  if (file < 0) return Fail(kErrorInvalidHandle);
  if (fstat(file, &st) != 0) return FailErrno();
  if (size) *size = static_cast<uint64_t>(st.st_size);
  return Succeed();
}

uint32_t GetFileSize(FileHandle file) {
  uint64_t size = 0;
  if (!GetFileSize64(file, &size)) return kInvalidFileSize;
  // The same limit as for positions: a size that would read as the failure value is an error.
  // GetFileSize64 has no such limit.
  if (size >= kInvalidFileSize) {
    Fail(kErrorFileTooLarge);
    return kInvalidFileSize;
  }
  return static_cast<uint32_t>(size);
}

// Cuts or extends the file to the current position, which itself stays put. Seeking to 500 in a
// 100-byte file and calling this adds 400 zero bytes.
bool SetEndOfFile(FileHandle file) {
  if (file < 0) return Fail(kErrorInvalidHandle);
  const off_t position = lseek(file, 0, SEEK_CUR);
  if (position < 0) return FailHandleErrno(file);
  if (ftruncate(file, position) != 0) {
    // ftruncate can report a descriptor without write access as EINVAL. Rewriting it as EBADF lets
    // FailHandleErrno turn it into access denied.
    if (errno == EINVAL) errno = EBADF;  // not open for writing
    return FailHandleErrno(file);
  }
  return Succeed();
}

bool FlushFileBuffers(FileHandle file) {
  if (file < 0) return Fail(kErrorInvalidHandle);
  // Waits for the data and whatever is needed to read it back, such as the size, but not
  // necessarily for the timestamps.
  if (fdatasync(file) != 0) return FailHandleErrno(file);
  return Succeed();
}

// Syncs the folder that holds the name, so that a create, rename or delete in it is on disk as
// well as the file's data. The name itself need not exist, which allows a call after a delete.
bool FlushFolderOf(PathArg path) {
  ResolvedPath resolved;
  if (!ResolvePath(path, &resolved)) return false;
  if (resolved.isRoot) return Fail(kErrorInvalidName);
  int fd;
  do {
    fd = open(HostFolderOf(resolved.host).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return FailErrno();
  const bool synced = fsync(fd) == 0;
  // Saved before close, which may overwrite errno.
  const int error = errno;
  close(fd);
  if (!synced) return Fail(FileErrorFromErrno(error));
  return Succeed();
}

bool GetFileWriteTime(FileHandle file, uint64_t* writeTime) {
  struct stat st;
  if (file < 0) return Fail(kErrorInvalidHandle);
  if (fstat(file, &st) != 0) return FailErrno();
  if (writeTime) *writeTime = ToFileTime(st.st_mtim);
  return Succeed();
}

uint32_t GetFileAttributes(PathArg path) {
  ResolvedPath resolved;
  struct stat st;
  if (!StatPath(path, &resolved, &st)) return kInvalidFileAttributes;
  Succeed();
  return AttributesOf(st);
}

// Only the read-only bit has an effect; other attributes are accepted and ignored, and a folder is
// left as it is.
bool SetFileAttributes(PathArg path, uint32_t attributes) {
  ResolvedPath resolved;
  struct stat st;
  if (!StatPath(path, &resolved, &st)) return false;
  if (S_ISDIR(st.st_mode)) return Succeed();
  // Read-only removes write permission for everyone, while clearing it gives write permission back
  // to the owner alone: 0664 becomes 0444 and then 0644.
  const mode_t mode =
      (attributes & kAttributeReadOnly) ? (st.st_mode & 07777 & ~0222) : (st.st_mode & 07777) | S_IWUSR;
  if (chmod(resolved.host.c_str(), mode) != 0) return FailErrno();
  return Succeed();
}

bool GetFileWriteTime(PathArg path, uint64_t* writeTime) {
  ResolvedPath resolved;
  struct stat st;
  if (!StatPath(path, &resolved, &st)) return false;
  if (writeTime) *writeTime = ToFileTime(st.st_mtim);
  return Succeed();
}

bool DeleteFile(PathArg path) {
  ResolvedPath resolved;
  struct stat st;
  if (!StatPath(path, &resolved, &st)) return false;
  if (S_ISDIR(st.st_mode) || IsReadOnly(st)) return Fail(kErrorAccessDenied);
  OpenFileTable& table = Opens();
  // Covers both the check and the unlink, so no open through OpenFile can slip in between them.
  std::lock_guard lock(table.mutex);
  // Asks for delete access and shares everything, so only an existing open that does not share
  // deletion stands in the way. Where all share it, their descriptors go on working after the name
  // is gone.
  if (ShareConflict(table, st, kAccessDelete, kShareRead | kShareWrite | kShareDelete))
    return Fail(kErrorSharingViolation);
  if (unlink(resolved.host.c_str()) != 0) return FailErrno();
  return Succeed();
}

bool CopyFile(PathArg source, PathArg destination, bool failIfExists) {
  const FileHandle from = OpenFile(source, kAccessRead, kShareRead, FileCreation::OpenExisting);
  if (from == kInvalidFile) return false;
  // Shares nothing, so no other OpenFile call with read or write access gets at the half-written
  // copy. Copying a file onto itself fails here too, because the source is already open for
  // reading.
  const FileHandle to = OpenFile(destination, kAccessWrite, kShareNone,
                                 failIfExists ? FileCreation::CreateNew : FileCreation::CreateAlways);
  if (to == kInvalidFile) {
    // Saved because CloseFile sets the last error itself.
    const uint32_t error = GetLastFileError();
    CloseFile(from);
    return Fail(error);
  }

  uint32_t error = kErrorNone;
  std::unique_ptr<char[]> buffer(new char[1 << 16]);
  for (;;) {
    uint32_t got = 0, put = 0;
    if (!ReadFile(from, buffer.get(), 1 << 16, &got)) {
      error = GetLastFileError();
      break;
    }
    if (got == 0) break;
    if (!WriteFile(to, buffer.get(), got, &put)) {
      error = GetLastFileError();
      break;
    }
  }
  struct stat st;
  if (error == kErrorNone) {
    if (fstat(from, &st) == 0) {
      // Set after the last write, since writing would move the modification time again. The
      // results of both calls are ignored: a copy that cannot keep its times or mode still counts.
      const timespec times[2] = {st.st_atim, st.st_mtim};
      futimens(to, times);
      fchmod(to, st.st_mode & 07777);
    } else {
      error = FileErrorFromErrno(errno);
    }
  }
  // Both handles must be closed before the cleanup below: the destination shares no deletion, so
  // DeleteFile would refuse while it is open.
  CloseFile(from);
  CloseFile(to);
  if (error != kErrorNone) {
    // Removes the partial copy. The first error is kept in a local variable, as this call sets its
    // own.
    DeleteFile(destination);
    return Fail(error);
  }
  return Succeed();
}

// Renames in place where it can and falls back to copy and delete for a file that moves to another
// file system. Folders are never copied and never replace anything.
bool MoveFile(PathArg source, PathArg destination, bool replaceExisting) {
  ResolvedPath from, to;
  struct stat fromStat, toStat;
  if (!StatPath(source, &from, &fromStat)) return false;
  if (!ResolvePath(destination, &to)) return false;
  if (from.isRoot || to.isRoot) return Fail(kErrorAccessDenied);
  const bool folder = S_ISDIR(fromStat.st_mode);
  if (to.trailingSeparator && !folder) return Fail(kErrorInvalidName);

  std::string target = to.host;
  bool replacing = false;
  if (to.exists) {
    // Moving "save.dat" to "SAVE.DAT" can resolve both to one host entry. That needs no permission
    // to replace, and target then takes the new spelling.
    if (to.host == from.host) {
      // The same entry: a change of case only.
      target = HostFolderOf(from.host) + "/" + to.lastName;
    } else if (!replaceExisting) {
      return Fail(kErrorAlreadyExists);
    } else {
      if (stat(to.host.c_str(), &toStat) != 0) return FailErrno();
      // Only a writable file may be replaced, and only by a file.
      if (folder || S_ISDIR(toStat.st_mode) || IsReadOnly(toStat)) return Fail(kErrorAccessDenied);
      replacing = true;
    }
  }

  {
    // The lock lives in this inner block because CopyFile and DeleteFile below take the same
    // mutex, which cannot be locked twice by one thread.
    OpenFileTable& table = Opens();
    std::lock_guard lock(table.mutex);
    const uint32_t all = kShareRead | kShareWrite | kShareDelete;
    if (ShareConflict(table, fromStat, kAccessDelete, all) ||
        (replacing && ShareConflict(table, toStat, kAccessDelete, all)))
      return Fail(kErrorSharingViolation);
    int result;
    if (to.exists) {
      result = rename(from.host.c_str(), target.c_str());
    } else {
      // Refuses to overwrite a destination that appeared after ResolvePath looked. Where the
      // kernel or file system lacks this flag, a plain rename takes over.
      result = renameat2(AT_FDCWD, from.host.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE);
      if (result != 0 && (errno == EINVAL || errno == ENOSYS))
        result = rename(from.host.c_str(), target.c_str());
    }
    if (result == 0) return Succeed();
    if (errno != EXDEV) return Fail(errno == EEXIST ? kErrorAlreadyExists : FileErrorFromErrno(errno));
    if (folder) return Fail(kErrorNotSameDevice);
  }
  // Another host file system: copy, then delete the source.
  if (!CopyFile(source, destination, !replaceExisting)) return false;
  // If the source cannot be removed, the copy is deleted again and the move reports the first
  // error, so the file does not end up in both places.
  if (!DeleteFile(source)) {
    const uint32_t error = GetLastFileError();
    DeleteFile(destination);
    return Fail(error);
  }
  return Succeed();
}

bool CreateDirectory(PathArg path) {
  ResolvedPath resolved;
  if (!ResolvePath(path, &resolved)) return false;
  if (resolved.isRoot || resolved.exists) return Fail(kErrorAlreadyExists);
  if (mkdir(resolved.host.c_str(), 0777) != 0) return FailErrno();
  return Succeed();
}

// Creates each missing folder from the drive root down. For "C:\a\b" it checks "C:\", then handles
// "C:\a" and "C:\a\b". Folders made before a failure stay.
bool CreateDirectoryPath(PathArg path) {
  std::string full;
  if (!GetFullPathName(path, &full)) return false;
  // Drops one closing separator, but keeps that of a bare root such as "C:\", which is three
  // characters long.
  if (full.size() > 3 && full.back() == '\\') full.pop_back();
  if (GetFileAttributes(full.substr(0, 3)) == kInvalidFileAttributes) return false;
  size_t start = 3;
  while (start < full.size()) {
    size_t end = full.find('\\', start);
    if (end == std::string::npos) end = full.size();
    const std::string prefix = full.substr(0, end);
    const uint32_t attributes = GetFileAttributes(prefix);
    if (attributes == kInvalidFileAttributes) {
      // Only a missing entry is created; any other error ends the walk and remains the last error.
      if (GetLastFileError() != kErrorFileNotFound || !CreateDirectory(prefix)) return false;
    } else if (!(attributes & kAttributeDirectory)) {
      return Fail(kErrorPathNotFound);
    }
    start = end + 1;
  }
  return Succeed();
}

bool RemoveDirectory(PathArg path) {
  ResolvedPath resolved;
  struct stat st;
  if (!StatPath(path, &resolved, &st)) return false;
  if (resolved.isRoot) return Fail(kErrorAccessDenied);
  if (!S_ISDIR(st.st_mode)) return Fail(kErrorDirectory);
  // POSIX lets rmdir report a folder with contents as EEXIST, hence the special case.
  if (rmdir(resolved.host.c_str()) != 0)
    return Fail(errno == EEXIST ? kErrorDirNotEmpty : FileErrorFromErrno(errno));
  return Succeed();
}

// Collects all matches at once and hands out the first. The caller owns the returned handle and
// ends it with FindClose; null means an error or no match.
FindHandle* FindFirstFile(PathArg pattern, FindData* out) {
  ResolvedPath resolved;
  if (!ResolvePath(pattern, &resolved, true)) return nullptr;
  if (resolved.isRoot || resolved.trailingSeparator) {
    Fail(kErrorFileNotFound);
    return nullptr;
  }
  auto find = std::make_unique<FindHandle>();
  const std::string folder = HostFolderOf(resolved.host);
  const std::string& mask = resolved.lastName;
  if (!HasWildcards(mask)) {
    FindData entry;
    // Without wildcards there is at most one match, named as the host spells it rather than as the
    // caller typed it.
    if (resolved.exists && FillFindData(resolved.host, HostNameOf(resolved.host), &entry))
      find->entries.push_back(std::move(entry));
  } else {
    DIR* dir = opendir(folder.c_str());
    if (!dir) {
      FailErrno();
      return nullptr;
    }
    while (const dirent* d = readdir(dir)) {
      const std::string_view name = d->d_name;
      if (name == "." || name == ".." || !MatchFileNamePattern(name, mask)) continue;
      FindData entry;
      if (FillFindData(folder + "/" + d->d_name, d->d_name, &entry))
        find->entries.push_back(std::move(entry));
    }
    closedir(dir);
    // readdir promises no order, so sorting makes the sequence repeatable.
    std::sort(find->entries.begin(), find->entries.end(), LessByName);
    // Below a drive root Windows lists the folder itself and its parent first.
    const bool atRoot = resolved.full.find('\\', 3) == std::string::npos;
    // Index 3 is just past "C:\". "C:\*.dat" has no later separator and is at the root, while
    // "C:\save\*" has one at index 7.
    if (!atRoot) {
      FindData dots[2];
      int count = 0;
      // The count grows only when an entry was filled, so an unmatched "." leaves its slot to
      // "..".
      if (MatchFileNamePattern(".", mask) && FillFindData(folder, ".", &dots[count])) ++count;
      if (MatchFileNamePattern("..", mask) && FillFindData(HostFolderOf(folder), "..", &dots[count])) ++count;
      find->entries.insert(find->entries.begin(), dots, dots + count);
    }
  }
  if (find->entries.empty()) {
    Fail(kErrorFileNotFound);
    return nullptr;
  }
  if (out) *out = find->entries[0];
  // Entry 0 has just been handed out, so FindNextFile goes on with entry 1.
  find->next = 1;
  Succeed();
  return find.release();
}

bool FindNextFile(FindHandle* find, FindData* out) {
  if (!find) return Fail(kErrorInvalidHandle);
  // The index stays at the end, so further calls keep giving the same error.
  if (find->next >= find->entries.size()) return Fail(kErrorNoMoreFiles);
  if (out) *out = find->entries[find->next];
  ++find->next;
  return Succeed();
}

// Accepts null and leaves the last error alone.
void FindClose(FindHandle* find) { delete find; }

}  // namespace plat
