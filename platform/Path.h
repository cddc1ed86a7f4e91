// Engine paths and their host translation.
//
// The engine names files with Windows paths: "\" separators ("/" is accepted
// too), a drive letter, and a current directory of the engine's own. Each drive
// letter in use is mapped to a host folder; drive C: is the game folder and
// starts out mapped to the process's working directory. Every component of a
// path is matched without regard to ASCII case, so "Resources\SYSTEM.SPK" finds
// "resources/System.spk": a component spelt exactly as on disk is taken at once,
// otherwise its folder is scanned. A new file or folder is created with the
// spelling the engine gives; it never becomes a second entry that differs from
// an existing one only by case.
//
// Failures set a per-thread error code (GetLastFileError), numbered as Windows
// numbers them; success sets it to kErrorNone unless stated otherwise.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace plat {

enum FileError : uint32_t {
  kErrorNone = 0,
  kErrorFileNotFound = 2,
  kErrorPathNotFound = 3,
  kErrorTooManyOpenFiles = 4,
  kErrorAccessDenied = 5,
  kErrorInvalidHandle = 6,
  kErrorNotSameDevice = 17,
  kErrorNoMoreFiles = 18,
  kErrorGeneric = 31,
  kErrorSharingViolation = 32,
  kErrorFileExists = 80,
  kErrorInvalidParameter = 87,
  kErrorDiskFull = 112,
  kErrorInvalidName = 123,
  kErrorNegativeSeek = 131,
  kErrorDirNotEmpty = 145,
  kErrorAlreadyExists = 183,
  kErrorFileNameTooLong = 206,
  kErrorFileTooLarge = 223,
  kErrorDirectory = 267,  // the path names a file where a folder is needed
};

uint32_t GetLastFileError();
void SetLastFileError(uint32_t error);
// The code for a host errno value.
uint32_t FileErrorFromErrno(int error);

// A path argument: a C string (null is refused as an invalid parameter) or a
// counted string (one holding a NUL byte is refused as an invalid name).
class PathArg {
 public:
  PathArg(const char* text) : text_(text), size_(text ? std::strlen(text) : 0) {}
  PathArg(const std::string& text) : text_(text.c_str()), size_(text.size()) {}
  PathArg(std::string_view text) : text_(text.data() ? text.data() : ""), size_(text.size()) {}

  bool IsNull() const { return text_ == nullptr; }
  std::string_view View() const { return {text_ ? text_ : "", size_}; }

 private:
  const char* text_;
  size_t size_;
};

// Maps drive `letter` (A-Z, either case) to a host folder; a relative folder is
// taken against the process's working directory. Null or "" removes the
// mapping. False for a letter that is not A-Z.
bool SetDriveMapping(char letter, const char* hostFolder);
// Host folder of a drive; false when the drive is not mapped.
bool GetDriveMapping(char letter, std::string* hostFolder);

// The engine's current directory as a full engine path: "C:\" at start-up, no
// trailing separator except at a drive root.
std::string GetCurrentDirectory();
// Makes an existing folder the current directory (kept as spelt, normalised).
bool SetCurrentDirectory(PathArg path);

// Normalises an engine path into a full one without touching the disk: the
// drive and current directory are supplied, "/" becomes "\", runs of
// separators collapse, "." and ".." are resolved (".." stops at the root) and,
// as Windows does, a component ending in a single "." loses it and the last
// component loses trailing dots and spaces. A trailing separator is kept.
// "X:name" without a separator is relative to the current directory on the
// current drive, to the root on another drive. Network paths ("\\server") are
// refused.
bool GetFullPathName(PathArg path, std::string* fullPath);

// Translates an engine path into the host path it names: every folder must
// exist; the last component is given as found on disk, or as the engine
// spells it when it does not exist.
bool ResolveHostPath(PathArg path, std::string* hostPath);

// What ResolvePath found.
struct ResolvedPath {
  std::string host;      // host path, see ResolveHostPath
  std::string full;      // full engine path
  std::string lastName;  // last component as the engine spells it ("" at a root)
  bool exists = false;   // the last component was found
  bool isRoot = false;   // the path names a drive root
  bool trailingSeparator = false;
};
// As ResolveHostPath with the details the file functions need. `wildcards`
// lets the last component hold "*" and "?"; it is then not looked up.
bool ResolvePath(PathArg path, ResolvedPath* out, bool wildcards = false);

// Windows matching of a file name against a pattern, without regard to ASCII
// case: "*" matches any run of characters, "?" exactly one, and a pattern that
// ends in ".*" also matches the name without it ("*.*" matches "README").
bool MatchFileNamePattern(std::string_view name, std::string_view pattern);

// The user's documents folder on the host: the override when set, else
// $XDG_DOCUMENTS_DIR, else $HOME/Documents; "" when none can be named.
std::string GetDocumentsHostFolder();
// Tests point the documents folder elsewhere; null or "" removes the override.
void SetDocumentsFolderOverride(const char* hostFolder);

// The drive the documents folder appears on.
constexpr char kDocumentsDrive = 'U';
// The documents folder in engine form, for the engine to append its own
// "\My Games\..." to: maps kDocumentsDrive to the host folder (creating that
// folder when missing) and answers "U:", the root of that drive. False when no
// documents folder can be named or created.
bool GetDocumentsFolder(std::string* enginePath);

}  // namespace plat
