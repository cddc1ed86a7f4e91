// File names, folders and file searches over engine paths (platform/Path.h).
//
// Paths are C strings with "\" separators unless stated; out parameters are
// TEStrings. Searches follow the Windows wildcard rules of the platform layer
// and find names without regard to case.
#pragma once
#include <cstdint>

#include "base/Text/EString.h"
#include "base/System/ETypes.h"

class TEStrings;

// Longest path the engine's path buffers hold, terminating zero included.
constexpr int32_t kMaxPath = 260;

// out = the text from the last "." to the end, dot included; E_FAIL and out
// empty when there is no dot.
HRESULT ExtractFileExtension(const char* path, TEString& out);
// out = path cut at its last "."; E_FAIL and out = path when there is no dot.
HRESULT StripFileExtension(TEString& out, const char* path);
// out = path cut at its last "." (when there is one) followed by extension.
HRESULT ReplaceFileExtension(TEString& out, const char* path, const char* extension);
// out = the text after the last "\"; E_FAIL and out = path when there is none
// ("/" does not count).
HRESULT ExtractFileName(TEString& out, const char* path);
// out = path up to and including its last "\", or when there is none its last
// "/"; E_FAIL and out = path when there is neither.
HRESULT ExtractFilePath(TEString& out, const char* path);
// The text after the last "." equals extension (given without the dot),
// ignoring case; false for a null argument or no dot.
bool HasFileExtension(const char* path, const char* extension);
// False for null, for a path starting with "\" and for one whose second
// character is ":"; true otherwise.
bool IsRelativePath(const char* path);

// out = the full engine path; E_FAIL when it cannot be formed or does not fit
// kMaxPath.
HRESULT GetFullPath(TEString& out, const char* path);
// out = path relative to the current directory ("..\" for every folder to
// climb), or the full path when it lies on another drive.
HRESULT MakeRelativePath(TEString& out, const char* path);

// A search for path finds an entry (a file, a folder or a wildcard match).
bool FileExists(const char* path);
// The first entry a search for path finds is a folder.
bool DirectoryExists(const char* path);
// Creates the folder path (ending with a separator) and its missing parents.
// 0 when the last folder was created; E_FAIL otherwise, also when it existed.
HRESULT MakeDirectoryPath(const char* path);
// Copies the source's bytes into a new (or truncated) destination file.
bool CopyFileContents(const char* source, const char* destination);

// Adds the name of every sub-folder of folder (which ends with a separator),
// "." and ".." left out, with value 0. 0 when at least one was added.
HRESULT ListSubfolders(TEStrings& list, const char* folder);
// Adds prefix + name of every file matching folder + prefix + pattern, with
// value 0; with recurse, then the files of every sub-folder not starting with
// "." (prefix extended by the folder's name and "\"). Files of a folder come
// before those of its sub-folders. 0 when the first search found any entry,
// always 0 with recurse; E_FAIL otherwise.
HRESULT FindFilesToList(TEStrings& list, const char* folder, const char* prefix, const char* pattern, bool recurse);
// Searches folder and its sub-folders for a file called name (ignoring case);
// out = its path relative to folder, upper-cased. E_FAIL when none is found.
HRESULT FindFileRecursive(const char* folder, const char* name, TEString& out);
