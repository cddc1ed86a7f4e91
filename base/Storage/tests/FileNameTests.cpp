/*
 * Checks the path and file helpers of the storage layer from two sides. Table-driven tests hand
 * over path strings and compare the results, while the fixture tests work on real files and
 * folders below the temporary drive C:. Those tests fill the drive through host paths with forward
 * slashes, call the helper with engine paths, and then look at the output string, the list or the
 * host side. Where a result depends on the current folder, the test sets that folder first.
 */
#include <gtest/gtest.h>

#include "testsupport/TempGameFolder.h"
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/Storage/EFileName.h"
#include "base/Text/EStrings.h"
#include "platform/Path.h"

namespace {

// Every test runs in a temporary folder mapped as drive C:.
class FileNameTest : public ::testing::Test, protected testsupport::TempGameFolder {};

// Copies the names out of the list so that one comparison covers the count, the spelling and the
// order of the entries.
std::vector<std::string> Texts(const TEStringList& list) {
  std::vector<std::string> texts;
  for (int32_t i = 0; i < list.GetCount(); ++i) texts.emplace_back(list.GetItem(i)->CStr());
  return texts;
}

// ---------------------------------------------------------------------------
// Names

using NameFn = HRESULT (*)(TEString&, const char*);

// The expected text applies to failing rows too, so a row pins down what a caller finds in the
// output after E_FAIL.
struct NameCase {
  const char* function;
  NameFn fn;
  const char* path;
  HRESULT result;
  const char* out;
};

// ExtractFileExtension takes the path first and the output second, so this adapter swaps them to
// fit NameFn.
HRESULT Extension(TEString& out, const char* path) { return ExtractFileExtension(path, out); }
// Fixes the third argument so that the call fits NameFn. Only the text from the last dot on is
// replaced, so "a.b.c" becomes "a.b.dat", and a name without a dot gets the extension appended.
HRESULT ReplaceWithDat(TEString& out, const char* path) { return ReplaceFileExtension(out, path, ".dat"); }

TEST(FileNames, SplittingNames) {
  // The functions fail in different ways. Without a dot, the extension output is emptied, but the
  // strip, name and path functions hand back the whole input when they find nothing to cut at. A
  // null path leaves an empty output in the rows that try it.
  const NameCase cases[] = {
      {"extension", Extension, "a.b.c", S_OK, ".c"},
      {"extension", Extension, "Data\\map.vmp", S_OK, ".vmp"},
      {"extension", Extension, "dir.x\\file", S_OK, ".x\\file"},  // the last dot anywhere
      {"extension", Extension, "file.", S_OK, "."},
      {"extension", Extension, "noext", E_FAIL, ""},
      {"extension", Extension, nullptr, E_FAIL, ""},
      {"strip", StripFileExtension, "a.b.c", S_OK, "a.b"},
      {"strip", StripFileExtension, ".hidden", S_OK, ""},
      {"strip", StripFileExtension, "noext", E_FAIL, "noext"},
      {"replace", ReplaceWithDat, "save.vsg", S_OK, "save.dat"},
      {"replace", ReplaceWithDat, "a.b.c", S_OK, "a.b.dat"},
      {"replace", ReplaceWithDat, "noext", S_OK, "noext.dat"},
      {"name", ExtractFileName, "C:\\x\\y.txt", S_OK, "y.txt"},
      {"name", ExtractFileName, "C:/x/y.txt", E_FAIL, "C:/x/y.txt"},  // only "\" counts
      {"name", ExtractFileName, "dir\\", S_OK, ""},
      {"name", ExtractFileName, "y.txt", E_FAIL, "y.txt"},
      {"path", ExtractFilePath, "dir/file", S_OK, "dir/"},
      {"path", ExtractFilePath, "C:\\x\\y.txt", S_OK, "C:\\x\\"},
      {"path", ExtractFilePath, "a/b\\c/d", S_OK, "a/b\\"},  // "\" first
      {"path", ExtractFilePath, "file", E_FAIL, "file"},
      {"path", ExtractFilePath, nullptr, E_FAIL, ""},
  };
  for (const NameCase& c : cases) {
    SCOPED_TRACE(std::string(c.function) + " of " + (c.path ? c.path : "(null)"));
    // No row expects "old", so a function that returns without writing its output is caught, even
    // where E_FAIL is the right result.
    TEString out("old");
    EXPECT_EQ(c.fn(out, c.path), c.result);
    EXPECT_STREQ(out.CStr(), c.out);
  }
}

TEST(FileNames, ExtensionAndRelativeTests) {
  // The extension is passed without its dot and compared whole and without case: "rp" does not
  // match ".rpk", nor "rpk" a name ending in ".rp".
  EXPECT_TRUE(HasFileExtension("Map.VMP", "vmp"));
  EXPECT_TRUE(HasFileExtension("a.b.rpk", "RPK"));
  EXPECT_FALSE(HasFileExtension("a.rpk", "rp"));
  EXPECT_FALSE(HasFileExtension("a.rp", "rpk"));
  // A dot is required, so a name equal to the extension does not count. An empty extension
  // therefore matches "file." but not "noext".
  EXPECT_FALSE(HasFileExtension("vmp", "vmp"));
  EXPECT_FALSE(HasFileExtension("noext", ""));
  EXPECT_TRUE(HasFileExtension("file.", ""));
  EXPECT_FALSE(HasFileExtension(nullptr, "vmp"));
  EXPECT_FALSE(HasFileExtension("a.vmp", nullptr));

  // A leading backslash or a drive letter with a colon makes a path absolute. A leading "/" does
  // not, and null is not relative although the empty string is.
  struct {
    const char* path;
    bool relative;
  } const cases[] = {
      {"C:\\x", false}, {"\\x", false}, {"c:", false},  {nullptr, false}, {"Data\\x", true},
      {"..\\x", true},  {".\\x", true}, {"/x", true},   {"", true},       {"x", true},
  };
  for (const auto& c : cases) EXPECT_EQ(IsRelativePath(c.path), c.relative) << (c.path ? c.path : "(null)");
}

// ---------------------------------------------------------------------------
// Full and relative paths

TEST_F(FileNameTest, FullPaths) {
  MakeFolder("Game/Bin");
  ASSERT_TRUE(plat::SetCurrentDirectory("C:\\Game\\Bin"));
  TEString out;
  // The ".." takes away "Bin", the last part of the current folder. The Data folder was not
  // created, so the path is resolved without having to exist.
  EXPECT_EQ(GetFullPath(out, "..\\Data\\x.txt"), S_OK);
  EXPECT_STREQ(out.CStr(), "C:\\Game\\Data\\x.txt");
  EXPECT_EQ(GetFullPath(out, nullptr), E_FAIL);
  // With the drive prefix this path is 303 characters long. It must be refused with an empty
  // output, not cut to a shorter path that could name another file.
  const std::string longPath = "C:\\" + std::string(300, 'a');
  EXPECT_EQ(GetFullPath(out, longPath.c_str()), E_FAIL);
  EXPECT_STREQ(out.CStr(), "");
}

TEST_F(FileNameTest, RelativePathsFromTheCurrentFolder) {
  MakeFolder("Game/Bin");
  ASSERT_TRUE(plat::SetCurrentDirectory("C:\\Game\\Bin"));
  // Each folder of the current path that the target does not share costs one "..\".
  // "C:\Other\a\b.txt" shares only the drive with "C:\Game\Bin", so it climbs twice and then goes
  // down through Other. Parts must match as whole names, not as leading characters.
  struct {
    const char* path;
    const char* relative;
  } const cases[] = {
      {"C:\\Game\\Data\\x.txt", "..\\Data\\x.txt"},
      {"C:\\Game\\Bin\\y.txt", "y.txt"},
      {"c:\\game\\bin\\Sub\\Y.txt", "Sub\\Y.txt"},  // letters compare without case
      {"z.txt", "z.txt"},
      {"C:\\Other\\a\\b.txt", "..\\..\\Other\\a\\b.txt"},
      {"C:\\Game\\Bin", ""},
      // A folder whose name only starts like the current one is a sibling.
      {"C:\\Game\\Binary\\z.txt", "..\\Binary\\z.txt"},
      {"C:\\Game\\B\\z.txt", "..\\B\\z.txt"},
      {"C:\\Game\\", "..\\"},
      {"D:\\x.txt", "D:\\x.txt"},  // another drive keeps the full path
  };
  for (const auto& c : cases) {
    TEString out("old");
    EXPECT_EQ(MakeRelativePath(out, c.path), S_OK) << c.path;
    EXPECT_STREQ(out.CStr(), c.relative) << c.path;
  }

  // At the root there is nothing to climb out of, so the result is the path without "C:\" and
  // without a leading separator.
  ASSERT_TRUE(plat::SetCurrentDirectory("C:\\"));
  TEString out;
  EXPECT_EQ(MakeRelativePath(out, "C:\\Game\\Bin\\y.txt"), S_OK);
  EXPECT_STREQ(out.CStr(), "Game\\Bin\\y.txt");
  // The output still holds the previous result here, so the empty string afterwards proves that a
  // failure clears it.
  EXPECT_EQ(MakeRelativePath(out, nullptr), E_FAIL);
  EXPECT_STREQ(out.CStr(), "");
}

// ---------------------------------------------------------------------------
// Files and folders

TEST_F(FileNameTest, ExistenceChecksIgnoreCase) {
  MakeFile("Resources/System.spk");
  EXPECT_TRUE(FileExists("C:\\Resources\\System.spk"));
  EXPECT_TRUE(FileExists("RESOURCES\\SYSTEM.SPK"));
  // A pattern counts as existing when some entry matches it, and a plain folder counts as well.
  // Code that needs a folder must ask DirectoryExists, which refuses files.
  EXPECT_TRUE(FileExists("Resources\\*.SPK"));
  EXPECT_TRUE(FileExists("Resources"));
  EXPECT_FALSE(FileExists("Resources\\Other.spk"));
  EXPECT_FALSE(FileExists("Missing\\System.spk"));
  EXPECT_FALSE(FileExists(nullptr));

  EXPECT_TRUE(DirectoryExists("resources"));
  EXPECT_FALSE(DirectoryExists("Resources\\System.spk"));
  EXPECT_FALSE(DirectoryExists("Missing"));
  EXPECT_FALSE(DirectoryExists(nullptr));
}

TEST_F(FileNameTest, MakeDirectoryPathCreatesEveryFolder) {
  EXPECT_EQ(MakeDirectoryPath("C:\\One\\"), S_OK);
  EXPECT_TRUE(IsHostFolder("One"));
  // The result tells about the last folder: E_FAIL when that one is already there. Existing
  // parents do no harm, as the call for "C:\A\B\New\" further down shows. E_FAIL thus does not
  // mean that the folder is absent.
  EXPECT_EQ(MakeDirectoryPath("C:\\One\\"), E_FAIL);  // already there

  EXPECT_EQ(MakeDirectoryPath("C:\\a\\b\\c\\"), S_OK);
  EXPECT_TRUE(IsHostFolder("a/b/c"));
  EXPECT_EQ(MakeDirectoryPath("Rel/Sub/"), S_OK);
  EXPECT_TRUE(IsHostFolder("Rel/Sub"));
  // Existing folders in another spelling are used, not duplicated.
  EXPECT_EQ(MakeDirectoryPath("C:\\A\\B\\New\\"), S_OK);
  EXPECT_TRUE(IsHostFolder("a/b/New"));
  // The host check is sensitive to case, so a second folder "A" beside "a" would be seen here.
  EXPECT_FALSE(IsHostFolder("A"));
  // Text after the last separator is not a folder.
  EXPECT_EQ(MakeDirectoryPath("C:\\x\\y\\tail"), S_OK);
  EXPECT_TRUE(IsHostFolder("x/y"));
  EXPECT_FALSE(IsHostFolder("x/y/tail"));
  EXPECT_EQ(MakeDirectoryPath(nullptr), E_FAIL);
}

TEST_F(FileNameTest, MakeDirectoryPathTakesMixedSeparatorsInOrder) {
  struct Case {
    const char* path;
    const char* deepest;  // host folder that must exist afterwards
  };
  // Parents must be made from left to right, whichever separator follows them. If backslashes were
  // handled before slashes, "C:\m1/m2\m3/" would ask for m1/m2 while m1 does not exist yet.
  const Case cases[] = {
      {"C:\\m1/m2\\m3/", "m1/m2/m3"},
      {"C:/n1\\n2/n3\\", "n1/n2/n3"},
      {"Rel2\\p1/p2\\", "Rel2/p1/p2"},
      {"C:\\q1\\q2/q3\\tail", "q1/q2/q3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(MakeDirectoryPath(c.path), S_OK);
    EXPECT_TRUE(IsHostFolder(c.deepest));
  }
  EXPECT_FALSE(IsHostFolder("q1/q2/q3/tail"));
}

TEST_F(FileNameTest, CopyFileContents) {
  std::string bytes(30000, '\0');
  // Since 13 is odd, the pattern runs through all 256 byte values before it repeats. Zero bytes
  // are among them, so a copy that treats the data as text would fail.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 13);
  MakeFile("src.bin", bytes);
  // The old target is longer than the source, 50000 bytes against 30000, so a copy that overwrites
  // without shortening the file leaves a tail and fails.
  MakeFile("dst.bin", std::string(50000, 'z'));
  EXPECT_TRUE(CopyFileContents("C:\\SRC.BIN", "C:\\dst.bin"));
  EXPECT_EQ(HostBytes("dst.bin"), bytes);

  MakeFile("empty.bin", "");
  EXPECT_TRUE(CopyFileContents("C:\\empty.bin", "C:\\copy.bin"));
  EXPECT_EQ(HostBytes("copy.bin"), "");
  EXPECT_FALSE(CopyFileContents("C:\\missing.bin", "C:\\copy2.bin"));
  // The copy does not create missing target folders; the caller has to make them first.
  EXPECT_FALSE(CopyFileContents("C:\\src.bin", "C:\\no\\folder\\copy.bin"));
}

// ---------------------------------------------------------------------------
// Searches

TEST_F(FileNameTest, ListSubfolders) {
  // The folders are created in the opposite order to the one expected, so the list has to come
  // back sorted.
  MakeFolder("Top/beta");
  MakeFolder("Top/Alpha");
  MakeFile("Top/file.txt");
  TEStringList list;
  EXPECT_EQ(ListSubfolders(list, "C:\\Top\\"), S_OK);
  EXPECT_EQ(Texts(list), (std::vector<std::string>{"Alpha", "beta"}));
  EXPECT_EQ(list.GetValue(0), 0);

  MakeFolder("Empty");
  TEStringList none;
  // An empty folder gives the same E_FAIL as a missing one, so the result alone cannot tell them
  // apart.
  EXPECT_EQ(ListSubfolders(none, "C:\\Empty\\"), E_FAIL);
  EXPECT_EQ(ListSubfolders(none, "C:\\Missing\\"), E_FAIL);
  EXPECT_EQ(none.GetCount(), 0);
}

TEST_F(FileNameTest, FindFilesToListWalksFoldersInOrder) {
  MakeFile("Data/b.spk");
  MakeFile("Data/A.SPK");
  MakeFile("Data/notes.txt");
  MakeFile("Data/Sub/c.spk");
  MakeFile("Data/Sub/Deep/d.Spk");
  MakeFile("Data/.hidden/e.spk");
  MakeFolder("Data/x.spk");  // a folder matching the pattern is not listed

  TEStringList flat;
  EXPECT_EQ(FindFilesToList(flat, "C:\\Data\\", "", "*.spk", false), S_OK);
  EXPECT_EQ(Texts(flat), (std::vector<std::string>{"A.SPK", "b.spk"}));

  // The files of a folder come before those of its subfolders, and names are relative to the root.
  // The file in ".hidden" is absent because the walk does not enter that folder.
  TEStringList all;
  EXPECT_EQ(FindFilesToList(all, "C:\\Data\\", "", "*.spk", true), S_OK);
  EXPECT_EQ(Texts(all), (std::vector<std::string>{"A.SPK", "b.spk", "Sub\\c.spk", "Sub\\Deep\\d.Spk"}));

  // The third argument is a subfolder below the root. It narrows the search and also stays at the
  // front of each name, which gives "Sub\c.spk" and not "c.spk".
  TEStringList prefixed;
  EXPECT_EQ(FindFilesToList(prefixed, "C:\\Data\\", "Sub\\", "*.*", false), S_OK);
  EXPECT_EQ(Texts(prefixed), (std::vector<std::string>{"Sub\\c.spk"}));

  // Nothing found: E_FAIL unless recursing. A folder alone counts as found.
  TEStringList none;
  EXPECT_EQ(FindFilesToList(none, "C:\\Data\\", "", "*.vmp", false), E_FAIL);
  EXPECT_EQ(FindFilesToList(none, "C:\\Data\\", "", "*.vmp", true), S_OK);
  // Only the folder x.spk matches here, so the call succeeds and adds nothing. S_OK is no promise
  // that the list has an entry.
  EXPECT_EQ(FindFilesToList(none, "C:\\Data\\", "", "x.*", false), S_OK);
  EXPECT_EQ(FindFilesToList(none, "C:\\Missing\\", "", "*.*", false), E_FAIL);
  EXPECT_EQ(none.GetCount(), 0);
  EXPECT_EQ(FindFilesToList(none, "C:\\Data\\", "", nullptr, false), E_FAIL);
}

TEST_F(FileNameTest, FindFileRecursiveMatchesNamesWithoutCase) {
  MakeFile("Game/Resources/System.spk");
  MakeFile("Game/Resources/Other.spk");
  MakeFile("Game/Menu.spk");

  TEString out;
  EXPECT_EQ(FindFileRecursive("C:\\Game\\", "SYSTEM.SPK", out), S_OK);
  // The result is relative to the start folder and upper-case throughout, folders included, so it
  // cannot be used as a host path where case matters.
  EXPECT_STREQ(out.CStr(), "RESOURCES\\SYSTEM.SPK");
  // The name found opens through the engine's path rules.
  EXPECT_TRUE(FileExists((std::string("C:\\Game\\") + out.CStr()).c_str()));
  EXPECT_TRUE(FileExists("C:\\Game\\Resources\\System.spk"));

  EXPECT_EQ(FindFileRecursive("C:\\Game\\", "menu.spk", out), S_OK);
  EXPECT_STREQ(out.CStr(), "MENU.SPK");
  // A failed search leaves the output as it was, unlike MakeRelativePath, which clears it.
  TEString untouched("keep");
  EXPECT_EQ(FindFileRecursive("C:\\Game\\", "Missing.spk", untouched), E_FAIL);
  EXPECT_STREQ(untouched.CStr(), "keep");
  EXPECT_EQ(FindFileRecursive("C:\\Game\\", nullptr, untouched), E_FAIL);
  // The name is matched whole, after the last separator of each entry.
  EXPECT_EQ(FindFileRecursive("C:\\Game\\", "Resources\\System.spk", untouched), E_FAIL);
}

}  // namespace
