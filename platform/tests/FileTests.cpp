/*
 * Tests a file layer that offers Windows paths, share modes, error codes and 32-bit positions on a
 * POSIX file system. The fixture maps drive C: to a fresh folder under /tmp; tests act through the
 * layer with Windows paths and check the outcome with plain host calls on that folder, so the
 * layer does not vouch for itself. The drive mapping and the current directory outlast a test, so
 * SetUp saves them and TearDown puts them back. The last file error is changed by successful calls
 * too, so it has to be read straight after the call under test.
 */
#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/File.h"
#include "platform/Path.h"

namespace plat {
namespace {

// Callback for nftw. remove() deletes a file or an empty folder, so one function serves both; a
// non-zero result, as when a removal fails, ends the walk.
int RemoveEntry(const char* path, const struct stat*, int, FTW*) { return ::remove(path); }

// A temporary host folder mapped as drive C:, the engine's current directory at
// its root. The previous mapping and current directory come back afterwards.
class FileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Has to be a writable array: mkdtemp replaces the six X characters in place, and root_ then
    // copies the finished name.
    char pattern[] = "/tmp/vt-file-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    // Both values are read before the new mapping replaces them. hadDrive_ tells TearDown whether
    // to map C: again or to remove the mapping.
    hadDrive_ = GetDriveMapping('C', &savedDrive_);
    savedCurrent_ = GetCurrentDirectory();
    ASSERT_TRUE(SetDriveMapping('C', root_.c_str()));
    ASSERT_TRUE(SetCurrentDirectory("C:\\"));
  }

  void TearDown() override {
    // Handles still listed here were left open by the test, for example because an ASSERT ended it
    // early. They go before the drive is remapped and the folder deleted.
    for (FileHandle h : handles_) CloseFile(h);
    // The drive comes back before the current directory, so that the saved directory is looked up
    // on its own mapping and not in the temporary folder.
    SetDriveMapping('C', hadDrive_ ? savedDrive_.c_str() : nullptr);
    SetCurrentDirectory(savedCurrent_);
    SetDocumentsFolderOverride(nullptr);
    SetDriveMapping(kDocumentsDrive, nullptr);
    chmod(root_.c_str(), 0700);
    // FTW_DEPTH visits a folder after its contents, so it is empty when RemoveEntry reaches it.
    // FTW_PHYS reports symbolic links without following them, which keeps the deletion inside
    // root_. At most 16 descriptors are held open at a time.
    nftw(root_.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
  }

  // Gives the real path, in forward slashes and exact case, around the layer's own path handling.
  std::string Host(const std::string& relative) const { return root_ + "/" + relative; }

  // Creates a host file (and its folders) holding `text`.
  void MakeFile(const std::string& relative, const std::string& text) {
    // Makes each parent in turn: "a/bB/Cc/dd.txt" creates a, a/bB and a/bB/Cc. The result of mkdir
    // is ignored, since a parent may exist already.
    for (size_t slash = relative.find('/'); slash != std::string::npos; slash = relative.find('/', slash + 1))
      mkdir(Host(relative.substr(0, slash)).c_str(), 0777);
    // The temporary stream is closed at the end of the statement, so the text is on disk for the
    // next call. An existing file is replaced, which tests use to reset one.
    std::ofstream(Host(relative), std::ios::binary) << text;
  }

  // A missing file reads as "", just like an empty one; where the difference matters, HostExists
  // has to tell.
  std::string HostText(const std::string& relative) const {
    std::ifstream in(Host(relative), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  bool HostExists(const std::string& relative) const {
    struct stat st;
    // lstat looks at the entry itself, so a symbolic link counts even when its target is gone.
    return lstat(Host(relative).c_str(), &st) == 0;
  }

  // Byte-wise sorted names in a host folder.
  std::vector<std::string> HostNames(const std::string& relative) const {
    std::vector<std::string> names;
    if (DIR* dir = opendir(Host(relative).c_str())) {
      while (const dirent* d = readdir(dir))
        if (std::string_view(d->d_name) != "." && std::string_view(d->d_name) != "..")
          names.push_back(d->d_name);
      closedir(dir);
    }
    // readdir promises no order. Sorting by bytes puts capitals first, so "Slot2.VSG" and "Sub"
    // come before "slot1.vsg".
    std::sort(names.begin(), names.end());
    return names;
  }

  // Records the handle so that TearDown closes it if the test does not. Such a handle is to be
  // closed with Close, which also strikes it off the list; a bare CloseFile would leave it there
  // to be closed twice.
  FileHandle Open(PathArg path, uint32_t access, uint32_t share, FileCreation creation) {
    FileHandle h = OpenFile(path, access, share, creation);
    if (h != kInvalidFile) handles_.push_back(h);
    return h;
  }

  void Close(FileHandle h) {
    EXPECT_TRUE(CloseFile(h));
    std::erase(handles_, h);
  }

  // A failed open comes back as text such as "<error 2>", so a comparison with the expected
  // content fails and shows the code. Only reading is shared, so the open is refused while the
  // file is held for writing.
  std::string ReadAll(PathArg path) {
    FileHandle h = OpenFile(path, kAccessRead, kShareRead, FileCreation::OpenExisting);
    if (h == kInvalidFile) return "<error " + std::to_string(GetLastFileError()) + ">";
    std::string text(GetFileSize(h), '\0');
    uint32_t got = 0;
    EXPECT_TRUE(ReadFile(h, text.data(), static_cast<uint32_t>(text.size()), &got));
    EXPECT_EQ(got, text.size());
    CloseFile(h);
    return text;
  }

  std::vector<std::string> Find(PathArg pattern) {
    std::vector<std::string> names;
    FindData data;
    FindHandle* find = FindFirstFile(pattern, &data);
    // With no match the handle is null, the loop does not run and the answer is an empty list.
    // Otherwise the first name comes from FindFirstFile and the others from FindNextFile, in the
    // order the layer gives them.
    for (bool more = find != nullptr; more; more = FindNextFile(find, &data)) names.push_back(data.name);
    if (find) {
      // The search has to end because the names ran out; any other error would mean a list cut
      // short.
      EXPECT_EQ(GetLastFileError(), kErrorNoMoreFiles);
    }
    FindClose(find);
    return names;
  }

  std::string root_;
  std::string savedDrive_, savedCurrent_;
  bool hadDrive_ = false;
  // Handles from Open that Close has not yet taken out.
  std::vector<FileHandle> handles_;
};

TEST_F(FileTest, FullPathNormalisation) {
  MakeFile("Game/bin/x", "");
  // On disk the folder is Game/bin. The current directory keeps the caller's spelling instead,
  // with the drive letter raised, slashes turned and the last separator dropped.
  ASSERT_TRUE(SetCurrentDirectory("c:/game/BIN/"));
  EXPECT_EQ(GetCurrentDirectory(), "C:\\game\\BIN");

  // Paths are worked out as text, so most of these folders need not exist. ".." stops at the root:
  // "C:\a\..\..\..\b" gives "C:\b". A drive without a current directory starts at its root. Final
  // dots and blanks go ("name. ." gives "name"), but inside a path the blank in "dir \x" and the
  // component "..." stay. A closing separator is kept.
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"..\\Data\\x.txt", "C:\\game\\Data\\x.txt"},
      {"x.txt", "C:\\game\\BIN\\x.txt"},
      {".\\.\\y", "C:\\game\\BIN\\y"},
      {"\\x", "C:\\x"},
      {"/a//b\\\\c/", "C:\\a\\b\\c\\"},
      {"C:\\a\\..\\..\\..\\b", "C:\\b"},
      {"C:\\a\\..", "C:\\"},
      {"C:\\a\\..\\", "C:\\"},
      {"C:\\a\\.", "C:\\a"},
      {"c:rel", "C:\\game\\BIN\\rel"},
      {"C:", "C:\\game\\BIN"},
      {"d:rel\\..\\x", "D:\\x"},
      {"D:", "D:\\"},
      {"name.", "C:\\game\\BIN\\name"},
      {"dir.\\name", "C:\\game\\BIN\\dir\\name"},
      {"name. .", "C:\\game\\BIN\\name"},
      {"dir \\x", "C:\\game\\BIN\\dir \\x"},
      {"...\\x", "C:\\game\\BIN\\...\\x"},
      {"..", "C:\\game"},
  };
  for (const Case& c : cases) {
    std::string out;
    EXPECT_TRUE(GetFullPathName(c.in, &out)) << c.in;
    EXPECT_EQ(out, c.out) << c.in;
  }

  std::string out;
  EXPECT_FALSE(GetFullPathName("", &out));
  EXPECT_EQ(GetLastFileError(), kErrorInvalidName);
  // The cast selects the const char* form. Null is reported as a bad parameter, unlike the empty
  // path above, which is a bad name.
  EXPECT_FALSE(GetFullPathName(static_cast<const char*>(nullptr), &out));
  EXPECT_EQ(GetLastFileError(), kErrorInvalidParameter);
  // The explicit length keeps the zero byte inside the string; from a plain literal the path would
  // end at "a" and be accepted.
  EXPECT_FALSE(GetFullPathName(std::string("a\0b", 3), &out));
  EXPECT_EQ(GetLastFileError(), kErrorInvalidName);
  // Network paths are refused with either kind of slash, since there is no drive letter to map
  // them by.
  EXPECT_FALSE(GetFullPathName("\\\\server\\share\\x", &out));
  EXPECT_FALSE(GetFullPathName("//server/share", &out));

  // The current directory must exist and be a folder.
  EXPECT_FALSE(SetCurrentDirectory("C:\\missing"));
  // A refused change leaves the earlier directory in force.
  EXPECT_EQ(GetCurrentDirectory(), "C:\\game\\BIN");
}

// Needs no files, hence no fixture. "*" may stand for nothing ("abc" fits "a*b*c"), while "?"
// needs one character, so ".spk" does not fit "?.spk". A final ".*" also accepts a name without a
// dot: "foo" fits "foo.*", "foobar" does not. An empty pattern does not match "abc".
TEST(FilePathTest, WildcardMatching) {
  struct Case {
    const char* name;
    const char* pattern;
    bool match;
  } cases[] = {
      {"System.spk", "*.spk", true},
      {"SYSTEM.SPK", "*.spk", true},
      {"a.spk.bak", "*.spk", false},
      {"a.b.spk", "*.spk", true},
      {"x.spk", "?.spk", true},
      {"xy.spk", "?.spk", false},
      {".spk", "?.spk", false},
      {"README", "*.*", true},
      {"a.b", "*.*", true},
      {"README", "*", true},
      {"UserData12.dat", "UserData*.dat", true},
      {"userdata.dat", "UserData*.dat", true},
      {"UserData1.dat.tmp", "UserData*.dat", false},
      {"abc", "a*b*c", true},
      {"aXbYc", "a*b*c", true},
      {"acb", "a*b*c", false},
      {"foo", "foo.*", true},
      {"foo.txt", "foo.*", true},
      {"foobar", "foo.*", false},
      {"abc", "a?c", true},
      {"ac", "a?c", false},
      {"abc", "", false},
      {"a*c", "a*c", true},
      {"abcd", "abc", false},
      {"ab", "abc", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MatchFileNamePattern(c.name, c.pattern), c.match) << c.name << " vs " << c.pattern;
}

TEST_F(FileTest, ComponentsResolveWithoutRegardToCase) {
  MakeFile("resources/system.SPK", "pack");
  MakeFile("a/bB/Cc/dd.txt", "deep");
  EXPECT_EQ(ReadAll("Resources\\System.spk"), "pack");
  EXPECT_EQ(ReadAll("C:/RESOURCES/SYSTEM.SPK"), "pack");
  EXPECT_EQ(ReadAll("A\\BB\\cc\\DD.TXT"), "deep");
  EXPECT_EQ(ReadAll("a\\bb\\..\\BB\\.\\CC\\dd.txt"), "deep");

  std::string host;
  ASSERT_TRUE(ResolveHostPath("A\\BB\\cc\\DD.TXT", &host));
  // The host path carries the spelling found on disk for every component, not the one asked for.
  EXPECT_EQ(host, Host("a/bB/Cc/dd.txt"));
  // A missing last component keeps the engine's spelling; missing folders fail.
  ASSERT_TRUE(ResolveHostPath("A\\BB\\New.Txt", &host));
  EXPECT_EQ(host, Host("a/bB/New.Txt"));
  EXPECT_FALSE(ResolveHostPath("A\\Missing\\New.Txt", &host));
  EXPECT_EQ(GetLastFileError(), kErrorPathNotFound);
  // A file is not a folder.
  EXPECT_FALSE(ResolveHostPath("a\\bB\\Cc\\dd.txt\\x", &host));
  EXPECT_EQ(GetLastFileError(), kErrorPathNotFound);

  EXPECT_EQ(OpenFile("resources\\nothing.spk", kAccessRead, kShareRead, FileCreation::OpenExisting),
            kInvalidFile);
  // The folder was found and the file was not. When a folder on the way or the drive itself is
  // missing, as in the next two opens, the error is path-not-found.
  EXPECT_EQ(GetLastFileError(), kErrorFileNotFound);
  EXPECT_EQ(OpenFile("nowhere\\system.spk", kAccessRead, kShareRead, FileCreation::OpenExisting),
            kInvalidFile);
  EXPECT_EQ(GetLastFileError(), kErrorPathNotFound);
  EXPECT_EQ(OpenFile("Q:\\x", kAccessRead, kShareRead, FileCreation::OpenExisting), kInvalidFile);
  EXPECT_EQ(GetLastFileError(), kErrorPathNotFound);
  EXPECT_EQ(OpenFile("resources\\a*.spk", kAccessRead, kShareRead, FileCreation::OpenExisting), kInvalidFile);
  // Wildcards belong to searches; in a path to open they make the name invalid.
  EXPECT_EQ(GetLastFileError(), kErrorInvalidName);
  EXPECT_EQ(OpenFile("resources\\", kAccessRead, kShareRead, FileCreation::OpenExisting), kInvalidFile);
  EXPECT_EQ(OpenFile("resources", kAccessRead, kShareRead, FileCreation::OpenExisting), kInvalidFile);
  // A folder cannot be opened as a file, and the answer is access denied although the name exists.
  EXPECT_EQ(GetLastFileError(), kErrorAccessDenied);
}

TEST_F(FileTest, ExactSpellingWinsAndCreationNeverDuplicatesByCase) {
  // Two names that differ in case alone need a case-sensitive host file system under /tmp.
  MakeFile("x.txt", "lower");
  MakeFile("X.txt", "upper");
  EXPECT_EQ(ReadAll("x.txt"), "lower");
  EXPECT_EQ(ReadAll("X.txt"), "upper");
  // "x.TXT" equals neither name exactly, so the smaller in bytes is taken: "X" is 0x58 and "x" is
  // 0x78.
  EXPECT_EQ(ReadAll("x.TXT"), "upper");  // byte-wise smallest of the spellings

  MakeFile("Saves/slot1.vsg", "old");
  FileHandle h = Open("SAVES\\SLOT1.VSG", kAccessReadWrite, kShareNone, FileCreation::CreateAlways);
  ASSERT_NE(h, kInvalidFile);
  // The open succeeded, yet the error says that the file was there before. A caller can tell a
  // replaced file from a new one by this.
  EXPECT_EQ(GetLastFileError(), kErrorAlreadyExists);
  ASSERT_TRUE(WriteFile(h, "new", 3, nullptr));
  Close(h);
  EXPECT_EQ(HostText("Saves/slot1.vsg"), "new");

  h = Open("SAVES\\Slot2.VSG", kAccessWrite, kShareNone, FileCreation::CreateNew);
  ASSERT_NE(h, kInvalidFile);
  Close(h);
  // A new file keeps the caller's spelling of its own name but lands in the existing folder
  // "Saves"; no second folder "SAVES" appears.
  EXPECT_EQ(HostNames("Saves"), (std::vector<std::string>{"Slot2.VSG", "slot1.vsg"}));

  EXPECT_TRUE(CreateDirectory("Saves\\Sub"));
  EXPECT_FALSE(CreateDirectory("SAVES\\SUB"));
  EXPECT_EQ(GetLastFileError(), kErrorAlreadyExists);
  EXPECT_EQ(HostNames("Saves"), (std::vector<std::string>{"Slot2.VSG", "Sub", "slot1.vsg"}));
}

TEST_F(FileTest, CreationModes) {
  MakeFile("f.bin", "123456");
  // `exists` is the state before the open and `opens` the expected result. The error is compared
  // on success too: CreateAlways and OpenAlways report kErrorAlreadyExists when the file was
  // there, and kErrorNone clears what an earlier case left.
  struct Case {
    FileCreation creation;
    bool exists;
    bool opens;
    uint32_t size;  // afterwards
    uint32_t error;
  } cases[] = {
      {FileCreation::CreateAlways, true, true, 0, kErrorAlreadyExists},
      {FileCreation::CreateAlways, false, true, 0, kErrorNone},
      {FileCreation::CreateNew, true, false, 6, kErrorFileExists},
      {FileCreation::CreateNew, false, true, 0, kErrorNone},
      {FileCreation::OpenExisting, true, true, 6, kErrorNone},
      {FileCreation::OpenExisting, false, false, 0, kErrorFileNotFound},
      {FileCreation::OpenAlways, true, true, 6, kErrorAlreadyExists},
      {FileCreation::OpenAlways, false, true, 0, kErrorNone},
      {FileCreation::TruncateExisting, true, true, 0, kErrorNone},
      {FileCreation::TruncateExisting, false, false, 0, kErrorFileNotFound},
  };
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(index++);
    // Restores the six bytes, because the case before may have emptied or removed the file.
    MakeFile("f.bin", "123456");
    if (!c.exists) {
      ASSERT_EQ(unlink(Host("f.bin").c_str()), 0);
    }
    FileHandle h = OpenFile("f.bin", kAccessReadWrite, kShareNone, c.creation);
    EXPECT_EQ(h != kInvalidFile, c.opens);
    EXPECT_EQ(GetLastFileError(), c.error);
    if (h != kInvalidFile) {
      EXPECT_EQ(GetFileSize(h), c.size);
      EXPECT_TRUE(CloseFile(h));
    }
    // The file is there afterwards if it was before or if the open made it. So a refused CreateNew
    // keeps the old file, and a failed OpenExisting leaves nothing behind.
    EXPECT_EQ(HostExists("f.bin"), c.exists || c.opens);
  }
  // Truncation needs write access.
  EXPECT_EQ(OpenFile("f.bin", kAccessRead, kShareNone, FileCreation::TruncateExisting), kInvalidFile);
  // The last case above removed f.bin, so this error also shows that the access is checked before
  // the file is looked up; otherwise it would be file-not-found.
  EXPECT_EQ(GetLastFileError(), kErrorInvalidParameter);
}

TEST_F(FileTest, AccessOfTheHandleIsEnforced) {
  MakeFile("f.bin", "abc");
  char buffer[8];
  // Starts at 99 so that the 0 expected below must have been written by the refused read.
  uint32_t got = 99;
  // Shares reading and writing because the read handle below is opened while this one is still
  // held.
  FileHandle w = Open("f.bin", kAccessWrite, kShareRead | kShareWrite, FileCreation::OpenExisting);
  EXPECT_FALSE(ReadFile(w, buffer, 3, &got));
  EXPECT_EQ(GetLastFileError(), kErrorAccessDenied);
  EXPECT_EQ(got, 0u);
  FileHandle r = Open("f.bin", kAccessRead, kShareRead | kShareWrite, FileCreation::OpenExisting);
  EXPECT_FALSE(WriteFile(r, "x", 1, &got));
  EXPECT_EQ(GetLastFileError(), kErrorAccessDenied);
  EXPECT_FALSE(SetEndOfFile(r));
  EXPECT_EQ(GetLastFileError(), kErrorAccessDenied);
  // An open without access reads nothing but answers size and time.
  FileHandle q = Open("f.bin", kAccessNone, kShareNone, FileCreation::OpenExisting);
  // Succeeds with kShareNone although two handles are open on the file: an open without access
  // takes no part in the share rule.
  ASSERT_NE(q, kInvalidFile);
  EXPECT_EQ(GetFileSize(q), 3u);
  EXPECT_FALSE(ReadFile(q, buffer, 1, &got));
  // Reading at the end succeeds with no bytes.
  ASSERT_TRUE(ReadFile(r, buffer, 8, &got));
  // Eight bytes were asked for and three exist. A short count is a success, so callers have to
  // look at the count and not just at the result.
  EXPECT_EQ(got, 3u);
  ASSERT_TRUE(ReadFile(r, buffer, 8, &got));
  EXPECT_EQ(got, 0u);

  EXPECT_FALSE(CloseFile(kInvalidFile));
  EXPECT_EQ(GetLastFileError(), kErrorInvalidHandle);
  EXPECT_FALSE(ReadFile(kInvalidFile, buffer, 1, &got));
  EXPECT_EQ(GetLastFileError(), kErrorInvalidHandle);
  // A descriptor that this layer did not open is never closed through it.
  const int foreign = open("/dev/null", O_RDONLY);
  EXPECT_FALSE(CloseFile(foreign));
  // F_GETFD answers -1 for a closed descriptor, so any other value shows that the refused
  // CloseFile left this one open. The test then closes it itself.
  EXPECT_NE(fcntl(foreign, F_GETFD), -1);
  close(foreign);
}

TEST_F(FileTest, ShareRuleWithinTheProcess) {
  // What one open asks to do and what it lets others do. Two opens can coexist when each side's
  // share covers the other's access. A reader sharing read and write admits a writer sharing read,
  // because the writer may write and the reader may read. If the writer does not share reading, or
  // the reader does not share writing, the second open fails.
  struct Side {
    uint32_t access, share;
  };
  struct Case {
    Side first, second;
    bool allowed;
  } cases[] = {
      {{kAccessRead, kShareRead}, {kAccessRead, kShareRead}, true},
      {{kAccessRead, kShareNone}, {kAccessRead, kShareRead}, false},
      {{kAccessRead, kShareRead},
       {kAccessRead, kShareNone},
       false},  // the second must admit the first's reading
      {{kAccessRead, kShareRead}, {kAccessWrite, kShareRead}, false},
      {{kAccessRead, kShareRead | kShareWrite}, {kAccessWrite, kShareRead}, true},
      {{kAccessWrite, kShareRead}, {kAccessRead, kShareRead}, false},  // the second must share writing
      {{kAccessWrite, kShareRead}, {kAccessRead, kShareRead | kShareWrite}, true},
      {{kAccessReadWrite, kShareNone}, {kAccessReadWrite, kShareRead | kShareWrite}, false},
      {{kAccessReadWrite, kShareRead | kShareWrite}, {kAccessReadWrite, kShareRead | kShareWrite}, true},
      {{kAccessReadWrite, kShareNone}, {kAccessNone, kShareNone}, true},
      {{kAccessNone, kShareNone}, {kAccessReadWrite, kShareNone}, true},
  };
  MakeFile("Data/shared.bin", "content");
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(index++);
    // The two opens spell the path differently, so the rule has to recognise the same file and
    // cannot compare path text.
    FileHandle a = Open("data\\SHARED.bin", c.first.access, c.first.share, FileCreation::OpenExisting);
    ASSERT_NE(a, kInvalidFile);
    FileHandle b = OpenFile("DATA\\shared.BIN", c.second.access, c.second.share, FileCreation::OpenExisting);
    EXPECT_EQ(b != kInvalidFile, c.allowed);
    if (b == kInvalidFile) {
      EXPECT_EQ(GetLastFileError(), kErrorSharingViolation);
    } else {
      CloseFile(b);
    }
    Close(a);
    // Once the first is closed, the second opens.
    b = OpenFile("data\\shared.bin", c.second.access, c.second.share, FileCreation::OpenExisting);
    EXPECT_NE(b, kInvalidFile);
    CloseFile(b);
  }

  // A refused create leaves the file as it was.
  FileHandle reader = Open("data\\shared.bin", kAccessRead, kShareRead, FileCreation::OpenExisting);
  EXPECT_EQ(OpenFile("data\\shared.bin", kAccessReadWrite, kShareNone, FileCreation::CreateAlways),
            kInvalidFile);
  EXPECT_EQ(GetLastFileError(), kErrorSharingViolation);
  // CreateAlways would have emptied the file. The intact content shows that sharing is checked
  // before anything is cut.
  EXPECT_EQ(HostText("Data/shared.bin"), "content");
  // Deleting, renaming and copying over an open file are refused too.
  EXPECT_FALSE(DeleteFile("data\\shared.bin"));
  EXPECT_EQ(GetLastFileError(), kErrorSharingViolation);
  EXPECT_FALSE(MoveFile("data\\shared.bin", "data\\moved.bin"));
  EXPECT_EQ(GetLastFileError(), kErrorSharingViolation);
  MakeFile("other.bin", "other");
  EXPECT_FALSE(CopyFile("other.bin", "data\\shared.bin", false));
  EXPECT_EQ(GetLastFileError(), kErrorSharingViolation);
  EXPECT_EQ(HostText("Data/shared.bin"), "content");
  // Copying it elsewhere reads it with shared reading: allowed.
  EXPECT_TRUE(CopyFile("data\\shared.bin", "copy.bin", false));
  Close(reader);
  FileHandle deletable =
      Open("data\\shared.bin", kAccessRead, kShareRead | kShareDelete, FileCreation::OpenExisting);
  // The handle is still open; kShareDelete is what lets the deletion through. The reader above did
  // not grant it and blocked the same call.
  EXPECT_TRUE(DeleteFile("data\\shared.bin"));
  Close(deletable);
  EXPECT_FALSE(HostExists("Data/shared.bin"));
}

// Run under the thread sanitizer too.
using ThreadedFileTest = FileTest;

TEST_F(ThreadedFileTest, ShareRuleHoldsBetweenThreads) {
  MakeFile("race.bin", "x");
  // `granted` is the number of threads holding the file at this moment, not a total, so it may not
  // exceed one.
  std::atomic<int> granted{0}, refused{0};
  std::atomic<bool> go{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    // The threads spin on `go` until all four have been started, so that their opens overlap
    // instead of running one after another.
    threads.emplace_back([&] {
      while (!go) std::this_thread::yield();
      for (int i = 0; i < 200; ++i) {
        FileHandle h = OpenFile("RACE.BIN", kAccessReadWrite, kShareNone, FileCreation::OpenExisting);
        if (h == kInvalidFile) {
          // Another thread may open the file successfully between the refusal and this line, which
          // resets the error to none. The check therefore needs a last error kept per thread.
          EXPECT_EQ(GetLastFileError(), kErrorSharingViolation);
          ++refused;
          continue;
        }
        // Nobody else may hold it now.
        if (granted.fetch_add(1) != 0) ADD_FAILURE() << "two exclusive opens at once";
        // Has to come before CloseFile. Once the file is closed another thread may be granted it
        // at once, and it would still see the old count of 1 and report a false failure.
        granted.fetch_sub(1);
        CloseFile(h);
      }
    });
  }
  go = true;
  // The threads use the counters and the flag by reference, so they must end before these go out
  // of scope.
  for (std::thread& t : threads) t.join();
}

TEST_F(FileTest, PositionsAndSizesAre32Bit) {
  FileHandle h = Open("pos.bin", kAccessReadWrite, kShareNone, FileCreation::CreateAlways);
  ASSERT_NE(h, kInvalidFile);
  ASSERT_TRUE(WriteFile(h, "0123456789", 10, nullptr));
  // A move by 0 from the current position only reads it: 10 after ten bytes. From there -4 from
  // the end gives 6, and 2 further gives 8.
  EXPECT_EQ(SetFilePointer(h, 0, kSeekCurrent), 10u);
  EXPECT_EQ(SetFilePointer(h, -4, kSeekEnd), 6u);
  EXPECT_EQ(SetFilePointer(h, 2, kSeekCurrent), 8u);
  EXPECT_EQ(SetFilePointer(h, 3, kSeekBegin), 3u);
  char c = 0;
  // Reads the byte at 3 and moves on to 4, the position that the refused seeks below must leave
  // unchanged.
  ASSERT_TRUE(ReadFile(h, &c, 1, nullptr));
  EXPECT_EQ(c, '3');

  // Before the start: refused, the position stays.
  EXPECT_EQ(SetFilePointer(h, -5, kSeekBegin), kInvalidFilePosition);
  EXPECT_EQ(GetLastFileError(), kErrorNegativeSeek);
  // The size is 10, so 11 back from the end would be -1.
  EXPECT_EQ(SetFilePointer(h, -11, kSeekEnd), kInvalidFilePosition);
  EXPECT_EQ(SetFilePointer(h, 0, kSeekCurrent), 4u);
  EXPECT_EQ(SetFilePointer(h, 0, 7), kInvalidFilePosition);
  EXPECT_EQ(GetLastFileError(), kErrorInvalidParameter);

  // Past the end is allowed; a write there extends the file.
  EXPECT_EQ(SetFilePointer(h, 20, kSeekBegin), 20u);
  EXPECT_EQ(GetFileSize(h), 10u);
  ASSERT_TRUE(WriteFile(h, "z", 1, nullptr));
  // Seeking to 20 left the size at 10; the one byte written there makes it 21.
  EXPECT_EQ(GetFileSize(h), 21u);
  EXPECT_EQ(SetFilePointer(h, 5, kSeekBegin), 5u);
  // Cuts the file at the current position, here 5, so the seek before it decides the new size.
  ASSERT_TRUE(SetEndOfFile(h));
  EXPECT_EQ(GetFileSize(h), 5u);

  // The largest positions: 0xFFFFFFFE is reachable, 0xFFFFFFFF would read as failure.
  EXPECT_EQ(SetFilePointer(h, 0x7FFFFFFF, kSeekBegin), 0x7FFFFFFFu);
  // Twice 0x7FFFFFFF is 0xFFFFFFFE. One more would equal kInvalidFilePosition, so the next seek is
  // refused and the position stays.
  EXPECT_EQ(SetFilePointer(h, 0x7FFFFFFF, kSeekCurrent), 0xFFFFFFFEu);
  EXPECT_EQ(SetFilePointer(h, 1, kSeekCurrent), kInvalidFilePosition);
  EXPECT_EQ(GetLastFileError(), kErrorFileTooLarge);
  EXPECT_EQ(SetFilePointer(h, 0, kSeekCurrent), 0xFFFFFFFEu);
  EXPECT_TRUE(FlushFileBuffers(h));
  Close(h);

  // A sparse file of 5 GiB: the 32-bit size is refused, the 64-bit one answers.
  ASSERT_EQ(truncate(Host("pos.bin").c_str(), 5LL << 30), 0);
  h = Open("pos.bin", kAccessRead, kShareRead, FileCreation::OpenExisting);
  // 5 GiB is 0x140000000. Cut to 32 bits it would pass for 1 GiB, so the call reports an error
  // instead.
  EXPECT_EQ(GetFileSize(h), kInvalidFileSize);
  EXPECT_EQ(GetLastFileError(), kErrorFileTooLarge);
  uint64_t size = 0;
  EXPECT_TRUE(GetFileSize64(h, &size));
  EXPECT_EQ(size, 5ull << 30);
  // The target lies one byte below 5 GiB, beyond a 32-bit position, so a seek from the end fails
  // on such a file.
  EXPECT_EQ(SetFilePointer(h, -1, kSeekEnd), kInvalidFilePosition);
  Close(h);
}

TEST_F(FileTest, FindFollowsWindowsWildcards) {
  for (const char* name : {"a.spk", "B.SPK", "ab.spk", "c.txt", "noext", "a.spk.bak"})
    MakeFile(std::string("Data/") + name, "12345");
  mkdir(Host("Data/Sub").c_str(), 0777);

  // Results come sorted without regard to case; by bytes "B.SPK" would be first. "a.spk.bak" is
  // left out because the pattern has to reach the end of the name.
  EXPECT_EQ(Find("data\\*.spk"), (std::vector<std::string>{"a.spk", "ab.spk", "B.SPK"}));
  EXPECT_EQ(Find("DATA\\?.SPK"), (std::vector<std::string>{"a.spk", "B.SPK"}));
  // "*.*" also takes names without a dot, so "noext" and "Sub" are listed, along with the "." and
  // ".." entries of a folder that is not a root.
  EXPECT_EQ(Find("Data\\*.*"), (std::vector<std::string>{".", "..", "a.spk", "a.spk.bak", "ab.spk", "B.SPK",
                                                         "c.txt", "noext", "Sub"}));
  EXPECT_EQ(Find("Data\\*"), Find("Data\\*.*"));
  EXPECT_EQ(Find("Data\\a*"), (std::vector<std::string>{"a.spk", "a.spk.bak", "ab.spk"}));
  // Without wildcards the entry itself is found, spelt as on disk.
  EXPECT_EQ(Find("DATA\\SUB"), (std::vector<std::string>{"Sub"}));
  EXPECT_EQ(Find("data"), (std::vector<std::string>{"Data"}));
  // A drive root lists no "." and "..".
  EXPECT_EQ(Find("C:\\*"), (std::vector<std::string>{"Data"}));

  FindData data;
  FindHandle* find = FindFirstFile("data\\b.spk", &data);
  ASSERT_NE(find, nullptr);
  EXPECT_EQ(data.name, "B.SPK");
  EXPECT_EQ(data.size, 5u);
  EXPECT_EQ(data.attributes, kAttributeNormal);
  uint64_t time = 0;
  EXPECT_TRUE(GetFileWriteTime("data\\b.spk", &time));
  // The search and the query by path have to give the same time, so that callers may compare one
  // with the other.
  EXPECT_EQ(data.writeTime, time);
  EXPECT_FALSE(FindNextFile(find, &data));
  EXPECT_EQ(GetLastFileError(), kErrorNoMoreFiles);
  FindClose(find);
  find = FindFirstFile("data\\sub", &data);
  ASSERT_NE(find, nullptr);
  EXPECT_EQ(data.attributes, kAttributeDirectory);
  FindClose(find);

  // Three failures stay apart: no match in an existing folder, a missing folder, and a wildcard in
  // the folder part, where only the last component may hold one.
  EXPECT_EQ(FindFirstFile("Data\\*.xyz", &data), nullptr);
  EXPECT_EQ(GetLastFileError(), kErrorFileNotFound);
  EXPECT_EQ(FindFirstFile("Missing\\*.spk", &data), nullptr);
  EXPECT_EQ(GetLastFileError(), kErrorPathNotFound);
  EXPECT_EQ(FindFirstFile("Da*\\a.spk", &data), nullptr);
  EXPECT_EQ(GetLastFileError(), kErrorInvalidName);
  // A path that ends in a separator leaves no name to search for, so it finds nothing, not even
  // the folder itself.
  EXPECT_EQ(FindFirstFile("Data\\", &data), nullptr);
  EXPECT_EQ(FindFirstFile("C:\\", &data), nullptr);
}

TEST_F(FileTest, AttributesAndReadOnlyFiles) {
  MakeFile("Dir/file.txt", "text");
  EXPECT_EQ(GetFileAttributes("DIR"), kAttributeDirectory);
  EXPECT_EQ(GetFileAttributes("dir\\"), kAttributeDirectory);
  EXPECT_EQ(GetFileAttributes("C:\\"), kAttributeDirectory);
  EXPECT_EQ(GetFileAttributes("dir\\FILE.TXT"), kAttributeNormal);
  // A closing separator asks for a folder, so a file named this way is not found, whereas "dir\"
  // above is accepted.
  EXPECT_EQ(GetFileAttributes("dir\\file.txt\\"), kInvalidFileAttributes);
  EXPECT_EQ(GetFileAttributes("dir\\none.txt"), kInvalidFileAttributes);
  EXPECT_EQ(GetLastFileError(), kErrorFileNotFound);

  ASSERT_TRUE(SetFileAttributes("dir\\file.txt", kAttributeReadOnly));
  EXPECT_EQ(GetFileAttributes("dir\\file.txt"), kAttributeReadOnly);
  // Refused for writing and deletion even when the process could write it.
  EXPECT_EQ(OpenFile("dir\\file.txt", kAccessWrite, kShareNone, FileCreation::OpenExisting), kInvalidFile);
  EXPECT_EQ(GetLastFileError(), kErrorAccessDenied);
  EXPECT_EQ(OpenFile("dir\\file.txt", kAccessReadWrite, kShareNone, FileCreation::CreateAlways),
            kInvalidFile);
  // The refusal came before CreateAlways could empty the file.
  EXPECT_EQ(HostText("Dir/file.txt"), "text");
  EXPECT_FALSE(DeleteFile("dir\\file.txt"));
  EXPECT_EQ(GetLastFileError(), kErrorAccessDenied);
  EXPECT_EQ(ReadAll("dir\\file.txt"), "text");
  // A copy carries the attribute.
  EXPECT_TRUE(CopyFile("dir\\file.txt", "dir\\copy.txt", true));
  // The copy stays read-only. TearDown can still remove it, since POSIX deletion depends on the
  // permissions of the folder and not of the file.
  EXPECT_EQ(GetFileAttributes("dir\\copy.txt"), kAttributeReadOnly);
  // The attribute must be cleared first; the deletion was refused while it was set.
  ASSERT_TRUE(SetFileAttributes("dir\\file.txt", kAttributeNormal));
  EXPECT_TRUE(DeleteFile("dir\\file.txt"));
  EXPECT_FALSE(DeleteFile("dir\\file.txt"));
  EXPECT_EQ(GetLastFileError(), kErrorFileNotFound);
  EXPECT_FALSE(DeleteFile("dir"));
  // DeleteFile does not remove folders; RemoveDirectory is the call for those.
  EXPECT_EQ(GetLastFileError(), kErrorAccessDenied);
}

TEST_F(FileTest, CopyAndMove) {
  MakeFile("src.dat", "source");
  MakeFile("dst.dat", "destination");
  ASSERT_EQ(chmod(Host("src.dat").c_str(), 0644), 0);
  // utimensat takes the access time first and the modification time second; the second is the one
  // compared below.
  const timespec times[2] = {{1000000000, 0}, {1234567890, 500}};
  ASSERT_EQ(utimensat(AT_FDCWD, Host("src.dat").c_str(), times, 0), 0);

  EXPECT_FALSE(CopyFile("SRC.DAT", "DST.DAT", true));
  EXPECT_EQ(GetLastFileError(), kErrorFileExists);
  EXPECT_EQ(HostText("dst.dat"), "destination");
  EXPECT_TRUE(CopyFile("SRC.DAT", "DST.DAT", false));
  EXPECT_EQ(HostText("dst.dat"), "source");
  // The copy went into the existing "dst.dat". A file "DST.DAT" beside it would show up in this
  // list.
  EXPECT_EQ(HostNames(""), (std::vector<std::string>{"dst.dat", "src.dat"}));
  uint64_t a = 0, b = 0;
  EXPECT_TRUE(GetFileWriteTime("src.dat", &a));
  EXPECT_TRUE(GetFileWriteTime("dst.dat", &b));
  EXPECT_EQ(a, b);
  // Windows counts 100 ns ticks from 1601, which is 11644473600 seconds before 1970. The 500 ns of
  // the source add 5 ticks, so the copy keeps the time finer than a second.
  EXPECT_EQ(a, (1234567890ull + 11644473600ull) * 10000000ull + 5);
  EXPECT_FALSE(CopyFile("missing.dat", "new.dat", false));
  EXPECT_EQ(GetLastFileError(), kErrorFileNotFound);
  // A failed copy must not leave an empty target behind.
  EXPECT_FALSE(HostExists("new.dat"));
  // A copy onto itself is refused by the share rule and destroys nothing.
  EXPECT_FALSE(CopyFile("src.dat", "SRC.dat", false));
  EXPECT_EQ(HostText("src.dat"), "source");

  EXPECT_FALSE(MoveFile("src.dat", "dst.dat"));
  // Without the third argument an existing target is refused, and the code is kErrorAlreadyExists
  // where CopyFile gave kErrorFileExists.
  EXPECT_EQ(GetLastFileError(), kErrorAlreadyExists);
  MakeFile("src.dat", "moved");
  EXPECT_TRUE(MoveFile("src.dat", "DST.DAT", true));
  // Replacing a file keeps the spelling on disk, although "DST.DAT" was asked for. A move that
  // changes the case alone, as below, takes the new spelling.
  EXPECT_EQ(HostNames(""), (std::vector<std::string>{"dst.dat"}));
  EXPECT_EQ(HostText("dst.dat"), "moved");
  // A change of case only renames.
  EXPECT_TRUE(MoveFile("dst.dat", "Dst.Dat"));
  EXPECT_EQ(HostNames(""), (std::vector<std::string>{"Dst.Dat"}));

  // Folders move with their content; the save folder becomes its expansion variant.
  MakeFile("Saves/slot1.vsg", "save");
  // The closing separator on the target is accepted when a folder is moved.
  EXPECT_TRUE(MoveFile("saves", "Saves - Expansion\\"));
  EXPECT_EQ(HostText("Saves - Expansion/slot1.vsg"), "save");
  EXPECT_FALSE(MoveFile("missing", "x"));
  EXPECT_EQ(GetLastFileError(), kErrorFileNotFound);
  EXPECT_FALSE(MoveFile("Dst.Dat", "nowhere\\x"));
  // The source exists here; it is the target's folder that is missing, so the error is
  // path-not-found and not file-not-found.
  EXPECT_EQ(GetLastFileError(), kErrorPathNotFound);
}

TEST_F(FileTest, Folders) {
  EXPECT_TRUE(CreateDirectory("One"));
  EXPECT_FALSE(CreateDirectory("one\\"));
  EXPECT_EQ(GetLastFileError(), kErrorAlreadyExists);
  EXPECT_FALSE(CreateDirectory("Two\\Three"));
  // CreateDirectory makes the last component alone, so a missing parent is an error.
  // CreateDirectoryPath below makes the parents as well.
  EXPECT_EQ(GetLastFileError(), kErrorPathNotFound);
  EXPECT_FALSE(CreateDirectory("C:\\"));

  // The path helper reuses existing folders of any spelling.
  EXPECT_TRUE(CreateDirectoryPath("ONE\\Two\\Three\\"));
  // All three folders exist by now, and finding them in another spelling counts as success.
  EXPECT_TRUE(CreateDirectoryPath("one\\TWO\\three"));
  EXPECT_EQ(HostNames(""), (std::vector<std::string>{"One"}));
  EXPECT_TRUE(HostExists("One/Two/Three"));
  MakeFile("One/file", "x");
  EXPECT_FALSE(CreateDirectoryPath("one\\file\\sub"));
  EXPECT_EQ(GetLastFileError(), kErrorPathNotFound);
  EXPECT_FALSE(CreateDirectoryPath("Q:\\x"));

  EXPECT_FALSE(RemoveDirectory("one\\two"));
  EXPECT_EQ(GetLastFileError(), kErrorDirNotEmpty);
  EXPECT_FALSE(RemoveDirectory("one\\file"));
  EXPECT_EQ(GetLastFileError(), kErrorDirectory);
  // Folders are removed from the inside out, because one with contents is refused.
  EXPECT_TRUE(RemoveDirectory("one\\two\\three"));
  EXPECT_TRUE(RemoveDirectory("ONE\\TWO\\"));
  EXPECT_FALSE(HostExists("One/Two"));

  // Relative paths follow the current directory.
  ASSERT_TRUE(SetCurrentDirectory("one"));
  // The caller's spelling is kept although the folder is "One" on disk, as in
  // FullPathNormalisation.
  EXPECT_EQ(GetCurrentDirectory(), "C:\\one");
  EXPECT_EQ(GetFileAttributes("FILE"), kAttributeNormal);
  EXPECT_EQ(GetFileAttributes("..\\One"), kAttributeDirectory);
  EXPECT_FALSE(SetCurrentDirectory("file"));
  EXPECT_EQ(GetLastFileError(), kErrorDirectory);
}

TEST_F(FileTest, DocumentsFolder) {
  SetDocumentsFolderOverride(Host("home/Docs").c_str());
  EXPECT_EQ(GetDocumentsHostFolder(), Host("home/Docs"));
  std::string documents;
  ASSERT_TRUE(GetDocumentsFolder(&documents));
  // No closing separator, so callers add one before the next component, as the calls below do.
  EXPECT_EQ(documents, "U:");
  EXPECT_TRUE(HostExists("home/Docs"));  // created when missing
  EXPECT_TRUE(CreateDirectoryPath(documents + "\\My Games\\Vorthane II\\"));
  EXPECT_TRUE(HostExists("home/Docs/My Games/Vorthane II"));
  FileHandle h = Open(documents + "\\my games\\vorthane ii\\UserData1.dat", kAccessWrite, kShareNone,
                      FileCreation::CreateAlways);
  ASSERT_NE(h, kInvalidFile);
  Close(h);
  EXPECT_TRUE(HostExists("home/Docs/My Games/Vorthane II/UserData1.dat"));

  // Without the override: $XDG_DOCUMENTS_DIR, else $HOME/Documents.
  SetDocumentsFolderOverride(nullptr);
  const char* xdg = getenv("XDG_DOCUMENTS_DIR");
  const char* home = getenv("HOME");
  // Copies, because the setenv calls below may invalidate the text that getenv returned. The
  // pointers themselves serve afterwards only to tell set from unset.
  const std::string savedXdg = xdg ? xdg : "", savedHome = home ? home : "";
  setenv("XDG_DOCUMENTS_DIR", Host("xdg").c_str(), 1);
  EXPECT_EQ(GetDocumentsHostFolder(), Host("xdg"));
  unsetenv("XDG_DOCUMENTS_DIR");
  setenv("HOME", Host("home").c_str(), 1);
  EXPECT_EQ(GetDocumentsHostFolder(), Host("home/Documents"));
  unsetenv("HOME");
  // With neither variable there is no folder to offer: the host path is empty and
  // GetDocumentsFolder fails.
  EXPECT_EQ(GetDocumentsHostFolder(), "");
  EXPECT_FALSE(GetDocumentsFolder(&documents));
  // A variable that was unset at the start is unset here already, so only the others are written
  // back. The checks in between are EXPECT and not ASSERT, so a failed one still reaches these
  // lines.
  if (xdg) setenv("XDG_DOCUMENTS_DIR", savedXdg.c_str(), 1);
  if (home) setenv("HOME", savedHome.c_str(), 1);
}

}  // namespace
}  // namespace plat
