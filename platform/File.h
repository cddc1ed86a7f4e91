// Files, folders and file searches over engine paths (see Path.h), with the
// Windows rules the engine was written against: share modes checked between
// the opens of this process, 32-bit file positions, a read-only attribute,
// wildcard searches.
//
// Share rule: an open that reads needs every other open of the same file to
// share reading, one that writes needs them to share writing, and the new
// open's share flags must in turn admit what the others do. Deleting or
// renaming needs every open to share deletion. Opens without access (attribute
// queries) take part in neither side. The rule holds within the process; other
// processes are not consulted.
//
// Read-only attribute: a file without the owner's write permission. It refuses
// opens for writing and deletion, whoever runs the process.
//
// File times are 64-bit counts of 100-nanosecond intervals since 1 January 1601
// UTC.
#pragma once
#include <cstdint>
#include <string>

#include "platform/Path.h"

namespace plat {

// A handle is the host file descriptor; kInvalidFile when no file is open.
using FileHandle = int32_t;
constexpr FileHandle kInvalidFile = -1;

enum FileAccess : uint32_t {
  kAccessNone = 0,  // attributes, size and time only
  kAccessRead = 1,
  kAccessWrite = 2,
  kAccessReadWrite = 3,
};

enum FileShare : uint32_t {
  kShareNone = 0,
  kShareRead = 1,
  kShareWrite = 2,
  kShareDelete = 4,
};

enum class FileCreation {
  CreateNew,         // fails with kErrorFileExists when the file exists
  CreateAlways,      // creates, or truncates an existing file
  OpenExisting,      // fails with kErrorFileNotFound when it does not exist
  OpenAlways,        // opens, or creates a missing file
  TruncateExisting,  // opens an existing file and truncates it; needs write access
};

// Opens a regular file. CreateAlways and OpenAlways on an existing file
// succeed with kErrorAlreadyExists as the last error, as Windows reports it.
// A file that is refused by the share rule is left untouched (not truncated).
// A folder is refused with kErrorAccessDenied.
FileHandle OpenFile(PathArg path, uint32_t access, uint32_t share, FileCreation creation);
// The handle is gone afterwards in every case; false when it was not open or
// when the host reported an error on closing (data written may be lost).
bool CloseFile(FileHandle file);

// Transfers up to `count` bytes; `transferred` (may be null) receives the
// count moved. A read at the end of the file succeeds with 0 bytes.
bool ReadFile(FileHandle file, void* buffer, uint32_t count, uint32_t* transferred);
bool WriteFile(FileHandle file, const void* buffer, uint32_t count, uint32_t* transferred);

enum SeekOrigin : uint32_t { kSeekBegin = 0, kSeekCurrent = 1, kSeekEnd = 2 };
constexpr uint32_t kInvalidFilePosition = 0xFFFFFFFFu;
// Moves the file position by a signed 32-bit offset and returns the new
// position. kInvalidFilePosition on failure, the position unchanged: a bad
// handle or origin, a position before the start (kErrorNegativeSeek) or one
// that a 32-bit answer cannot tell from the failure value, 0xFFFFFFFF or more
// (kErrorFileTooLarge). A position past the end is allowed.
uint32_t SetFilePointer(FileHandle file, int32_t offset, uint32_t origin);

constexpr uint32_t kInvalidFileSize = 0xFFFFFFFFu;
// Size of the file; kInvalidFileSize on failure, also for a file of 4 GiB - 1
// bytes or more (kErrorFileTooLarge), whose size would not fit.
uint32_t GetFileSize(FileHandle file);
bool GetFileSize64(FileHandle file, uint64_t* size);
// Cuts or extends the file to the current position.
bool SetEndOfFile(FileHandle file);
// Commits written data to the disk.
bool FlushFileBuffers(FileHandle file);
// Commits the folder that holds `path` (its entries: a rename or a new file
// in it) to the disk.
bool FlushFolderOf(PathArg path);
bool GetFileWriteTime(FileHandle file, uint64_t* writeTime);

// Attributes, numbered as Windows numbers them.
enum FileAttribute : uint32_t {
  kAttributeReadOnly = 0x01,
  kAttributeDirectory = 0x10,
  kAttributeNormal = 0x80,  // a file with no other attribute
};
constexpr uint32_t kInvalidFileAttributes = 0xFFFFFFFFu;
uint32_t GetFileAttributes(PathArg path);
// Sets or clears the read-only attribute of a file; other bits are ignored.
bool SetFileAttributes(PathArg path, uint32_t attributes);
bool GetFileWriteTime(PathArg path, uint64_t* writeTime);

bool DeleteFile(PathArg path);
// Copies content, write time and read-only attribute; the destination is
// created or (unless failIfExists) replaced. A partial copy is removed.
bool CopyFile(PathArg source, PathArg destination, bool failIfExists);
// Moves or renames a file or folder. An existing destination fails with
// kErrorAlreadyExists unless replaceExisting (files only). A name that differs
// only by case renames the entry. A file moves between host file systems by
// copy and delete; a folder does not (kErrorNotSameDevice).
bool MoveFile(PathArg source, PathArg destination, bool replaceExisting = false);

// Creates one folder; its parent must exist. kErrorAlreadyExists when it does.
bool CreateDirectory(PathArg path);
// Creates every missing folder of the path; true when it exists afterwards.
bool CreateDirectoryPath(PathArg path);
// Removes an empty folder.
bool RemoveDirectory(PathArg path);

struct FindData {
  std::string name;  // as on disk
  uint32_t attributes = 0;
  uint64_t size = 0;
  uint64_t writeTime = 0;
};

struct FindHandle;  // opaque

// Searches folder\pattern (see MatchFileNamePattern; without wildcards the
// last component names one entry). The folder part resolves without regard to
// case. Entries come sorted by name without regard to case; a folder other
// than a drive root also yields "." and ".." first, as Windows does. Returns
// null with kErrorFileNotFound when nothing matches, kErrorPathNotFound when
// the folder does not exist.
FindHandle* FindFirstFile(PathArg pattern, FindData* out);
// False with kErrorNoMoreFiles after the last entry.
bool FindNextFile(FindHandle* find, FindData* out);
void FindClose(FindHandle* find);

}  // namespace plat
