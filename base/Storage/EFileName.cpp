#include "base/Storage/EFileName.h"

#include <cstring>
#include <string>

#include "base/Storage/EStream.h"
#include "base/Text/EStrings.h"
#include "platform/File.h"
#include "platform/Path.h"

namespace {

char UpperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

int32_t Length(const char* text) { return static_cast<int32_t>(std::strlen(text)); }

// Calls `visit` for every entry a search for `pattern` finds; false when the
// search finds nothing.
template <class Visit>
bool ForEachEntry(const std::string& pattern, Visit visit) {
  plat::FindData entry;
  plat::FindHandle* find = plat::FindFirstFile(pattern, &entry);
  if (!find) return false;
  do {
    visit(entry);
  } while (plat::FindNextFile(find, &entry));
  plat::FindClose(find);
  return true;
}

bool IsDirectory(const plat::FindData& entry) { return (entry.attributes & plat::kAttributeDirectory) != 0; }

}  // namespace

// ---------------------------------------------------------------------------
// Names

HRESULT ExtractFileExtension(const char* path, TEString& out) {
  const char* dot = path ? std::strrchr(path, '.') : nullptr;
  if (!dot) {
    out.Clear();
    return E_FAIL;
  }
  out = dot;
  return S_OK;
}

HRESULT StripFileExtension(TEString& out, const char* path) {
  const char* dot = path ? std::strrchr(path, '.') : nullptr;
  if (!dot) {
    out = path;
    return E_FAIL;
  }
  out.AssignN(path, static_cast<int32_t>(dot - path));
  return S_OK;
}

HRESULT ReplaceFileExtension(TEString& out, const char* path, const char* extension) {
  const char* dot = path ? std::strrchr(path, '.') : nullptr;
  if (dot) {
    out.AssignN(path, static_cast<int32_t>(dot - path));
  } else {
    out = path;
  }
  out.AppendCString(extension);
  return S_OK;
}

HRESULT ExtractFileName(TEString& out, const char* path) {
  const char* separator = path ? std::strrchr(path, '\\') : nullptr;
  if (!separator) {
    out = path;
    return E_FAIL;
  }
  out = separator + 1;
  return S_OK;
}

HRESULT ExtractFilePath(TEString& out, const char* path) {
  const char* separator = path ? std::strrchr(path, '\\') : nullptr;
  if (!separator && path) separator = std::strrchr(path, '/');
  if (!separator) {
    out = path;
    return E_FAIL;
  }
  out.AssignN(path, static_cast<int32_t>(separator - path + 1));
  return S_OK;
}

bool HasFileExtension(const char* path, const char* extension) {
  if (!path || !extension) return false;
  const char* dot = std::strrchr(path, '.');
  if (!dot) return false;
  const char* a = dot + 1;
  const char* b = extension;
  for (; *a && *b; ++a, ++b) {
    if (UpperAscii(*a) != UpperAscii(*b)) return false;
  }
  return *a == *b;
}

bool IsRelativePath(const char* path) {
  if (!path || path[0] == '\\') return false;
  return !(path[0] != 0 && path[1] == ':');
}

// ---------------------------------------------------------------------------
// Full and relative paths

HRESULT GetFullPath(TEString& out, const char* path) {
  std::string full;
  if (!path || !plat::GetFullPathName(path, &full) || full.size() >= static_cast<size_t>(kMaxPath)) {
    out.Clear();
    return E_FAIL;
  }
  out = full.c_str();
  return S_OK;
}

// The current directory and the full path are compared with letters folded to
// upper case. Past their common folders, the path keeps its remaining
// components and gains a "..\" for every folder of the current directory left.
HRESULT MakeRelativePath(TEString& out, const char* path) {
  out.Clear();
  TEString fullText;
  if (Failed(GetFullPath(fullText, path))) return E_FAIL;
  const std::string current = plat::GetCurrentDirectory();
  if (current.size() >= static_cast<size_t>(kMaxPath)) return E_FAIL;
  const char* full = fullText.CStr();
  const int32_t fullLength = Length(full);
  const int32_t currentLength = static_cast<int32_t>(current.size());
  const int32_t n = fullLength < currentLength ? fullLength : currentLength;

  int32_t i = 0;
  while (i < n && UpperAscii(full[i]) == UpperAscii(current[i])) ++i;
  if (i == n) {
    // One is a prefix of the other. It covers whole folders only when it ends
    // at a separator of the other (or the current directory is a root).
    const bool sameLength = fullLength == currentLength;
    const bool intoCurrent = fullLength > currentLength && (full[n] == '\\' || current[n - 1] == '\\');
    if (sameLength || intoCurrent) {
      const char* rest = full + n;
      if (*rest == '\\') ++rest;
      out = rest;
      return S_OK;
    }
  }

  // The folders differ from position i: keep the path from the last separator
  // before i on, and climb one folder for each separator of the current
  // directory from there.
  int32_t j = i - 1;
  while (j >= 0 && full[j] != '\\') --j;
  if (j < 0) {
    out = full;
    return S_OK;
  }
  TEString relative(full + j + 1);
  for (int32_t k = j > 0 ? j - 1 : 0; k < currentLength; ++k) {
    if (current[k] == '\\') relative.Prepend("..\\");
  }
  out = relative;
  return S_OK;
}

// ---------------------------------------------------------------------------
// Files and folders

bool FileExists(const char* path) {
  if (!path) return false;
  plat::FindData entry;
  plat::FindHandle* find = plat::FindFirstFile(path, &entry);
  if (!find) return false;
  plat::FindClose(find);
  return true;
}

bool DirectoryExists(const char* path) {
  if (!path) return false;
  plat::FindData entry;
  plat::FindHandle* find = plat::FindFirstFile(path, &entry);
  if (!find) return false;
  plat::FindClose(find);
  return IsDirectory(entry);
}

HRESULT MakeDirectoryPath(const char* path) {
  if (!path) return E_FAIL;
  if (plat::CreateDirectory(path)) return S_OK;

  // Create the folders one by one; each piece of the path ends at the next
  // separator of either kind, so that a path mixing "/" and "\" creates
  // every folder on its way.
  std::string accumulated;
  bool created = false;
  const char* rest = path;
  for (;;) {
    const char* separator = std::strpbrk(rest, "/\\");
    if (!separator) break;
    accumulated.append(rest, static_cast<size_t>(separator - rest + 1));
    rest = separator + 1;
    created = plat::CreateDirectory(accumulated);
  }
  return created ? S_OK : E_FAIL;
}

bool CopyFileContents(const char* source, const char* destination) {
  TEFileStream in;
  if (Failed(in.Open(TEFileStream::kModeRead, source, true))) return false;
  TEFileStream out;
  if (Failed(out.Open(TEFileStream::kModeCreate, destination, false))) return false;
  const int32_t size = in.GetSize();
  if (size < 0) return false;
  return in.WriteToStream(&out, size) == S_OK;
}

// ---------------------------------------------------------------------------
// Searches

HRESULT ListSubfolders(TEStrings& list, const char* folder) {
  std::string pattern = folder ? folder : "";
  pattern += '*';
  bool added = false;
  ForEachEntry(pattern, [&](const plat::FindData& entry) {
    if (!IsDirectory(entry) || entry.name == "." || entry.name == "..") return;
    list.Add(entry.name.c_str(), 0);
    added = true;
  });
  return added ? S_OK : E_FAIL;
}

HRESULT FindFilesToList(TEStrings& list, const char* folder, const char* prefix, const char* pattern, bool recurse) {
  if (!pattern) return E_FAIL;
  const std::string base = std::string(folder ? folder : "") + (prefix ? prefix : "");
  const std::string prefixText = prefix ? prefix : "";

  const bool found = ForEachEntry(base + pattern, [&](const plat::FindData& entry) {
    if (!IsDirectory(entry)) list.Add((prefixText + entry.name).c_str(), 0);
  });
  if (!recurse) return found ? S_OK : E_FAIL;

  TEStringList folders;
  ForEachEntry(base + "*.*", [&](const plat::FindData& entry) {
    if (IsDirectory(entry)) folders.Add(entry.name.c_str(), 0);
  });
  for (int32_t k = 0; k < folders.GetCount(); ++k) {
    const char* name = folders.GetItem(k)->CStr();
    if (name[0] == '.') continue;
    const std::string subPrefix = prefixText + name + "\\";
    // Paths past the engine's limit are not searched; this also ends folder
    // loops made by links.
    if (base.size() + std::strlen(name) + 1 + std::strlen(pattern) >= static_cast<size_t>(kMaxPath)) continue;
    FindFilesToList(list, folder, subPrefix.c_str(), pattern, recurse);
  }
  return S_OK;
}

HRESULT FindFileRecursive(const char* folder, const char* name, TEString& out) {
  if (!name) return E_FAIL;
  TEString extension;
  ExtractFileExtension(name, extension);
  const TEString pattern = ConcatCString("*", extension);
  TEStringList list;
  FindFilesToList(list, folder, "", pattern.CStr(), true);
  UpperCaseAll(list);
  TEString wanted;
  wanted.AssignUpper(name);
  for (int32_t k = 0; k < list.GetCount(); ++k) {
    const char* entry = list.GetItem(k)->CStr();
    const char* separator = std::strrchr(entry, '\\');
    const char* fileName = separator ? separator + 1 : entry;
    if (std::strcmp(fileName, wanted.CStr()) == 0) {
      out = entry;
      return S_OK;
    }
  }
  return E_FAIL;
}
