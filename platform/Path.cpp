/*
 * Turns Windows-style engine paths into host paths on a case-sensitive POSIX file system.
 * ParseFull makes a path absolute against the current directory, then ResolvePath maps its drive
 * letter to a host folder and walks the components, matching each on disk without regard to case.
 * Drive mappings, the current directory and the documents override share one mutex, which is not
 * recursive, so functions here release it before calling another that locks. Failures return false
 * and leave a Windows-style error code in a per-thread variable.
 */
#include "platform/Path.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace plat {
namespace {

thread_local uint32_t t_lastError = kErrorNone;

struct PathConfig {
  std::mutex mutex;
  std::string drives[26];  // host folder per drive letter, "" when unmapped
  std::string current = "C:\\";
  std::string documentsOverride;
};

// Falls back to the root folder when getcwd fails, for instance when the path exceeds the
// 4096-byte buffer.
std::string HostWorkingDirectory() {
  std::string buffer(4096, '\0');
  if (!getcwd(buffer.data(), buffer.size())) return "/";
  buffer.resize(std::strlen(buffer.c_str()));
  return buffer;
}

PathConfig& Config() {
  static PathConfig* config = [] {
    auto* c = new PathConfig;  // lives until exit: file calls may come from late destructors
    c->drives['C' - 'A'] = HostWorkingDirectory();
    return c;
  }();
  return *config;
}

char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
bool IsDriveLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// Folds ASCII letters only; bytes of accented or other non-ASCII characters must match exactly.
bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (UpperAscii(a[i]) != UpperAscii(b[i])) return false;
  return true;
}

bool PathFail(uint32_t error) {
  t_lastError = error;
  return false;
}

std::string JoinHost(const std::string& folder, std::string_view name) {
  std::string out = folder;
  if (out.empty() || out.back() != '/') out += '/';
  out += name;
  return out;
}

// A full engine path taken apart.
struct FullPath {
  char drive = 'C';
  std::vector<std::string> parts;
  bool trailingSeparator = false;
};

void SplitCurrent(const std::string& current, FullPath* out) {
  out->drive = current[0];
  out->parts.clear();
  // Skips the drive, colon and backslash, so the current directory must always be stored in the
  // form "C:\...".
  size_t start = 3;
  while (start < current.size()) {
    size_t end = current.find('\\', start);
    if (end == std::string::npos) end = current.size();
    if (end > start) out->parts.emplace_back(current, start, end - start);
    start = end + 1;
  }
}

// Makes a path absolute without touching the disk. With the current directory C:\a\b, "..\x" gives
// C:\a\x, "\x" gives C:\x, "C:x" gives C:\a\b\x and "D:x" gives D:\x. Paths that begin with two
// separators, and those with an embedded NUL, are refused as invalid names.
bool ParseFull(std::string_view in, const std::string& current, FullPath* out) {
  if (in.empty() || in.find('\0') != std::string_view::npos) return PathFail(kErrorInvalidName);
  if (in.size() >= 2 && IsSeparator(in[0]) && IsSeparator(in[1])) return PathFail(kErrorInvalidName);

  FullPath base;
  SplitCurrent(current, &base);
  std::string_view rest = in;
  if (in.size() >= 2 && IsDriveLetter(in[0]) && in[1] == ':') {
    const char drive = UpperAscii(in[0]);
    rest = in.substr(2);
    // Only one current directory is kept, not one per drive, so a path on another drive starts at
    // that drive's root.
    if (drive != base.drive || (!rest.empty() && IsSeparator(rest[0]))) base.parts.clear();
    base.drive = drive;
  } else if (IsSeparator(in[0])) {
    base.parts.clear();
  }

  out->drive = base.drive;
  out->parts = std::move(base.parts);
  out->trailingSeparator = !rest.empty() && IsSeparator(rest.back());

  size_t start = 0;
  while (start < rest.size()) {
    size_t end = start;
    while (end < rest.size() && !IsSeparator(rest[end])) ++end;
    std::string name(rest.substr(start, end - start));
    size_t next = end;
    while (next < rest.size() && IsSeparator(rest[next])) ++next;
    // A component followed by a trailing separator is not treated as last, so "a..\" keeps its
    // dots while "a.." becomes "a".
    const bool last = next >= rest.size() && !out->trailingSeparator;
    start = next;

    if (name.empty() || name == ".") continue;
    if (name == "..") {
      // Going up from the root stays at the root.
      if (!out->parts.empty()) out->parts.pop_back();
      continue;
    }
    // Windows drops a single trailing dot of a component, and every trailing
    // dot and space of the last one.
    if (name.size() >= 2 && name.back() == '.' && name[name.size() - 2] != '.') name.pop_back();
    if (last)
      while (!name.empty() && (name.back() == '.' || name.back() == ' ')) name.pop_back();
    if (!name.empty()) out->parts.push_back(std::move(name));
  }
  return true;
}

std::string FormatFull(const FullPath& path) {
  std::string out{path.drive, ':', '\\'};
  for (size_t i = 0; i < path.parts.size(); ++i) {
    if (i) out += '\\';
    out += path.parts[i];
  }
  // The root already ends in a backslash, so it gets no second one.
  if (path.trailingSeparator && !path.parts.empty()) out += '\\';
  return out;
}

bool ValidName(std::string_view name, bool wildcards) {
  for (char c : name) {
    // The cast keeps bytes from 128 up, as in UTF-8 names, from looking negative and being refused
    // as control characters.
    if (static_cast<unsigned char>(c) < 32) return false;
    switch (c) {
      case '<':
      case '>':
      case ':':
      case '"':
      case '|':
        return false;
      case '*':
      case '?':
        if (!wildcards) return false;
        break;
      default:
        break;
    }
  }
  return true;
}

// Looks `name` up in host folder `folder`: the exact spelling first, else a
// scan without regard to case (the smallest byte-wise match when several
// spellings exist). 1 found (`real` is the name on disk), 0 absent, -1 error.
int FindEntry(const std::string& folder, const std::string& name, std::string* real) {
  struct stat st;
  const std::string exact = JoinHost(folder, name);
  // lstat does not follow links, so a dangling symbolic link still counts as an existing entry.
  if (lstat(exact.c_str(), &st) == 0) {
    *real = name;
    return 1;
  }
  if (errno != ENOENT) {
    t_lastError = errno == ENOTDIR ? kErrorPathNotFound : FileErrorFromErrno(errno);
    return -1;
  }
  DIR* dir = opendir(folder.c_str());
  if (!dir) {
    t_lastError = errno == ENOENT || errno == ENOTDIR ? kErrorPathNotFound : FileErrorFromErrno(errno);
    return -1;
  }
  bool found = false;
  while (const dirent* entry = readdir(dir)) {
    const std::string_view candidate = entry->d_name;
    if (candidate == "." || candidate == ".." || !EqualNoCase(candidate, name)) continue;
    // readdir gives no fixed order; taking the smallest spelling makes the result repeatable when,
    // say, "Data" and "data" both exist ("Data" wins).
    if (!found || candidate < std::string_view(*real)) *real = candidate;
    found = true;
  }
  closedir(dir);
  return found ? 1 : 0;
}

bool IsHostDirectory(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Matches * and ? without recursion. On a mismatch it returns to the latest * and lets it take one
// more character. For "abcbc" against "*bc", the star first takes "a", "bc" matches too early, and
// the star grows to "abc" before the final "bc" fits.
bool MatchGlob(std::string_view name, std::string_view pattern) {
  size_t n = 0, p = 0, starP = std::string_view::npos, starN = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      starP = p++;
      starN = n;
    } else if (p < pattern.size() && (pattern[p] == '?' || UpperAscii(pattern[p]) == UpperAscii(name[n]))) {
      ++n;
      ++p;
    } else if (starP != std::string_view::npos) {
      p = starP + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

bool MakeHostFolders(const std::string& path) {
  // Starts at 1 so the leading slash never yields an empty prefix: "/a/b" creates "/a", then
  // "/a/b".
  for (size_t i = 1; i <= path.size(); ++i) {
    if (i < path.size() && path[i] != '/') continue;
    const std::string prefix = path.substr(0, i);
    if (mkdir(prefix.c_str(), 0777) != 0 && errno != EEXIST) return false;
  }
  // EEXIST is also reported for a plain file, so the final check confirms that the result is a
  // folder.
  return IsHostDirectory(path);
}

}  // namespace

uint32_t GetLastFileError() { return t_lastError; }
void SetLastFileError(uint32_t error) { t_lastError = error; }

uint32_t FileErrorFromErrno(int error) {
  switch (error) {
    case 0:
      return kErrorNone;
    case ENOENT:
      return kErrorFileNotFound;
    case ENOTDIR:
      return kErrorPathNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY:
      return kErrorAccessDenied;
    case EEXIST:
      return kErrorAlreadyExists;
    case ENOTEMPTY:
      return kErrorDirNotEmpty;
    case ENOSPC:
    case EDQUOT:
      return kErrorDiskFull;
    case ENAMETOOLONG:
      return kErrorFileNameTooLong;
    case EBADF:
      return kErrorInvalidHandle;
    case EMFILE:
    case ENFILE:
      return kErrorTooManyOpenFiles;
    case EXDEV:
      return kErrorNotSameDevice;
    case EINVAL:
      return kErrorInvalidParameter;
    case EFBIG:
    case EOVERFLOW:
      return kErrorFileTooLarge;
    default:
      return kErrorGeneric;
  }
}

// A null or empty folder removes the mapping, and later lookups of the letter fail with
// kErrorPathNotFound.
bool SetDriveMapping(char letter, const char* hostFolder) {
  if (!IsDriveLetter(letter)) return PathFail(kErrorInvalidParameter);
  std::string folder = hostFolder ? hostFolder : "";
  // A relative folder is fixed to the working directory at this moment, so a later change of
  // directory does not move the drive.
  if (!folder.empty() && folder[0] != '/') folder = JoinHost(HostWorkingDirectory(), folder);
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  PathConfig& config = Config();
  std::lock_guard lock(config.mutex);
  config.drives[UpperAscii(letter) - 'A'] = std::move(folder);
  t_lastError = kErrorNone;
  return true;
}

bool GetDriveMapping(char letter, std::string* hostFolder) {
  if (!IsDriveLetter(letter)) return PathFail(kErrorInvalidParameter);
  PathConfig& config = Config();
  std::lock_guard lock(config.mutex);
  const std::string& folder = config.drives[UpperAscii(letter) - 'A'];
  if (folder.empty()) return PathFail(kErrorPathNotFound);
  if (hostFolder) *hostFolder = folder;
  t_lastError = kErrorNone;
  return true;
}

std::string GetCurrentDirectory() {
  PathConfig& config = Config();
  std::lock_guard lock(config.mutex);
  return config.current;
}

bool SetCurrentDirectory(PathArg path) {
  ResolvedPath resolved;
  if (!ResolvePath(path, &resolved)) return false;
  if (!resolved.exists) return PathFail(kErrorFileNotFound);
  if (!IsHostDirectory(resolved.host)) return PathFail(kErrorDirectory);
  std::string full = std::move(resolved.full);
  // Drops the trailing separator from "C:\x\" but keeps the three characters of "C:\", which
  // SplitCurrent relies on.
  if (full.size() > 3 && full.back() == '\\') full.pop_back();
  PathConfig& config = Config();
  std::lock_guard lock(config.mutex);
  config.current = std::move(full);
  t_lastError = kErrorNone;
  return true;
}

bool GetFullPathName(PathArg path, std::string* fullPath) {
  if (path.IsNull()) return PathFail(kErrorInvalidParameter);
  FullPath parsed;
  if (!ParseFull(path.View(), GetCurrentDirectory(), &parsed)) return false;
  if (fullPath) *fullPath = FormatFull(parsed);
  t_lastError = kErrorNone;
  return true;
}

// Finds the host path for an engine path. A missing last component still succeeds, with exists
// false and the name as given, so callers can create it; a missing or non-folder component before
// it fails with kErrorPathNotFound. Use the output only after true, since some fields are filled
// before the disk is searched.
bool ResolvePath(PathArg path, ResolvedPath* out, bool wildcards) {
  if (path.IsNull() || !out) return PathFail(kErrorInvalidParameter);
  FullPath parsed;
  if (!ParseFull(path.View(), GetCurrentDirectory(), &parsed)) return false;
  std::string host;
  if (!GetDriveMapping(parsed.drive, &host)) return PathFail(kErrorPathNotFound);

  const size_t count = parsed.parts.size();
  // Wildcards are accepted in the last component alone, and only when the caller asks for them.
  for (size_t i = 0; i < count; ++i)
    if (!ValidName(parsed.parts[i], wildcards && i + 1 == count)) return PathFail(kErrorInvalidName);

  out->full = FormatFull(parsed);
  out->trailingSeparator = parsed.trailingSeparator;
  out->isRoot = count == 0;
  out->lastName = count ? parsed.parts.back() : std::string();
  out->exists = true;
  for (size_t i = 0; i < count; ++i) {
    const std::string& name = parsed.parts[i];
    const bool last = i + 1 == count;
    // A pattern names no single entry, so it is appended unsearched and reported as not existing.
    if (last && name.find_first_of("*?") != std::string::npos) {
      out->exists = false;
      host = JoinHost(host, name);
      break;
    }
    std::string real;
    const int found = FindEntry(host, name, &real);
    // FindEntry has already set the error; calling PathFail here would overwrite it.
    if (found < 0) return false;
    host = JoinHost(host, found ? real : name);
    if (last) {
      out->exists = found != 0;
    } else if (!found || !IsHostDirectory(host)) {
      return PathFail(kErrorPathNotFound);
    }
  }
  // The root has no components for the loop to check, so the mapped folder itself is tested here.
  if (out->isRoot && !IsHostDirectory(host)) return PathFail(kErrorPathNotFound);
  out->host = std::move(host);
  t_lastError = kErrorNone;
  return true;
}

bool ResolveHostPath(PathArg path, std::string* hostPath) {
  ResolvedPath resolved;
  if (!ResolvePath(path, &resolved)) return false;
  if (hostPath) *hostPath = std::move(resolved.host);
  return true;
}

bool MatchFileNamePattern(std::string_view name, std::string_view pattern) {
  if (MatchGlob(name, pattern)) return true;
  // As on Windows, a final ".*" also matches names with no extension: "*.*" fails on "README"
  // because there is no dot, then the shortened "*" matches.
  return pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == ".*" &&
         MatchGlob(name, pattern.substr(0, pattern.size() - 2));
}

// The override wins, then XDG_DOCUMENTS_DIR, then Documents under HOME. Variables that do not hold
// an absolute path are ignored, and an empty result means no folder is known.
std::string GetDocumentsHostFolder() {
  {
    PathConfig& config = Config();
    std::lock_guard lock(config.mutex);
    if (!config.documentsOverride.empty()) return config.documentsOverride;
  }
  const char* xdg = std::getenv("XDG_DOCUMENTS_DIR");
  if (xdg && xdg[0] == '/') return xdg;
  const char* home = std::getenv("HOME");
  if (home && home[0] == '/') return JoinHost(home, "Documents");
  return std::string();
}

void SetDocumentsFolderOverride(const char* hostFolder) {
  PathConfig& config = Config();
  std::lock_guard lock(config.mutex);
  config.documentsOverride = hostFolder ? hostFolder : "";
}

bool GetDocumentsFolder(std::string* enginePath) {
  std::string host = GetDocumentsHostFolder();
  if (host.empty()) return PathFail(kErrorPathNotFound);
  if (!MakeHostFolders(host)) return PathFail(kErrorPathNotFound);
  // The drive is mapped again on each call, so a changed override takes effect the next time this
  // runs, not when it is set.
  if (!SetDriveMapping(kDocumentsDrive, host.c_str())) return false;
  if (enginePath) *enginePath = std::string{kDocumentsDrive, ':'};
  t_lastError = kErrorNone;
  return true;
}

}  // namespace plat
