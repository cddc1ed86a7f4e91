// A temporary host folder that the engine sees on a drive letter, with the
// current directory at its root. The previous mapping and current directory
// come back and the folder is removed when the object goes.
#pragma once
#include <ftw.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/Path.h"

namespace testsupport {

class TempGameFolder {
 public:
  explicit TempGameFolder(char drive = 'C') : drive_(drive) {
    char pattern[] = "/tmp/vt-test-XXXXXX";
    if (!mkdtemp(pattern)) {
      ADD_FAILURE() << "mkdtemp failed";
      return;
    }
    root_ = pattern;
    hadDrive_ = plat::GetDriveMapping(drive_, &savedDrive_);
    savedCurrent_ = plat::GetCurrentDirectory();
    EXPECT_TRUE(plat::SetDriveMapping(drive_, root_.c_str()));
    EXPECT_TRUE(plat::SetCurrentDirectory(std::string(1, drive_) + ":\\"));
  }
  ~TempGameFolder() {
    if (root_.empty()) return;
    plat::SetDriveMapping(drive_, hadDrive_ ? savedDrive_.c_str() : nullptr);
    plat::SetCurrentDirectory(savedCurrent_);
    nftw(root_.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
  }
  TempGameFolder(const TempGameFolder&) = delete;
  TempGameFolder& operator=(const TempGameFolder&) = delete;

  const std::string& Root() const { return root_; }
  // Host path of a "/"-separated name below the folder.
  std::string Host(const std::string& relative) const { return root_ + "/" + relative; }
  // Creates a host file and the folders on its way.
  void MakeFile(const std::string& relative, const std::string& bytes = "x") const {
    for (size_t slash = relative.find('/'); slash != std::string::npos; slash = relative.find('/', slash + 1))
      mkdir(Host(relative.substr(0, slash)).c_str(), 0777);
    if (!relative.empty() && relative.back() != '/') std::ofstream(Host(relative), std::ios::binary) << bytes;
  }
  void MakeFolder(const std::string& relative) const { MakeFile(relative + "/"); }
  bool IsHostFolder(const std::string& relative) const {
    struct stat st;
    return stat(Host(relative).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
  }
  std::string HostBytes(const std::string& relative) const {
    std::ifstream in(Host(relative), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

 private:
  static int RemoveEntry(const char* path, const struct stat*, int, FTW*) { return ::remove(path); }

  char drive_;
  std::string root_;
  std::string savedDrive_;
  std::string savedCurrent_;
  bool hadDrive_ = false;
};

}  // namespace testsupport
