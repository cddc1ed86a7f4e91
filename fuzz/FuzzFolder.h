// A temporary host folder that the engine sees on drive F:, made once per fuzz
// process and removed when it exits, for targets that read their input from a
// file the way the program does.
#pragma once
#include <ftw.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "base/System/EBaseLibrary.h"
#include "platform/Path.h"

namespace fuzzfolder {

inline std::string& Root() {
  static std::string root;
  return root;
}

inline int RemoveEntry(const char* path, const struct stat*, int, FTW*) { return ::remove(path); }

inline void RemoveRoot() {
  if (!Root().empty()) nftw(Root().c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
}

// Starts the base library and maps the folder on the first call.
inline void Prepare() {
  if (!Root().empty()) return;
  char pattern[] = "/tmp/vt-fuzz-XXXXXX";
  if (!mkdtemp(pattern)) abort();
  Root() = pattern;
  atexit(RemoveRoot);
  StartupBaseLibrary();
  if (!plat::SetDriveMapping('F', Root().c_str())) abort();
}

// Replaces the host file `name` below the folder with the bytes; the engine
// reads it as "F:\name".
inline void WriteFile(const char* name, const uint8_t* data, size_t size) {
  const std::string host = Root() + "/" + name;
  FILE* file = fopen(host.c_str(), "wb");
  if (!file) abort();
  if (size > 0 && fwrite(data, 1, size, file) != size) abort();
  fclose(file);
}

}  // namespace fuzzfolder
