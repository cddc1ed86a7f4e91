// vtfxc as the shader variant build starts it: the source first, fxc's
// switches after; its byte code carries the source with the includes and
// defines it was given, and a failure says why without the build's marker.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/Graphics/GfxShaderSource.h"
#include "platform/Process.h"

namespace {

// Gives an empty string both for a file that cannot be opened and for an empty one, so a test that
// needs a file to be absent asks the file system instead.
std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Each test works in a temporary folder of its own: Source and Include hold its inputs, while the
// code, the listing and the captured output streams land at the top.
class Vtfxc : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name over the X characters, so this has to be a writable array and
    // not a pointer to a literal.
    char pattern[] = "/tmp/vt-vtfxc-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
    std::filesystem::create_directories(folder_ + "/Source");
    std::filesystem::create_directories(folder_ + "/Include");
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }
  void Write(const std::string& relative, const std::string& text) {
    std::ofstream(folder_ + "/" + relative, std::ios::binary) << text;
  }
  // Runs vtfxc on Source/<name>; its exit code, output and error output.
  int32_t Run(const std::string& name, const std::vector<std::string>& switches) {
    plat::ProcessRun run;
    run.program = VT_VTFXC_PROGRAM;
    // The source goes first because vtfxc takes its first argument as the source without testing
    // it for a switch; this path begins with "/" too. The /I folder ends with "/" because vtfxc
    // joins it to the include's name directly.
    run.args = {folder_ + "/Source/" + name, "/I" + folder_ + "/Include/", "/Fo" + folder_ + "/code.dat",
                "/Fc" + folder_ + "/listing.asm"};
    run.args.insert(run.args.end(), switches.begin(), switches.end());
    run.standardOutput = folder_ + "/out.txt";
    run.standardError = folder_ + "/err.txt";
    run.timeoutMs = 60000;
    // vtfxc itself returns 0, 1 or 2, so a code left at -1 meets no expectation of the tests.
    int32_t exitCode = -1;
    EXPECT_EQ(plat::RunHostProcess(run, &exitCode), plat::ProcessResult::kExited);
    output_ = Read(folder_ + "/out.txt");
    errors_ = Read(folder_ + "/err.txt");
    return exitCode;
  }

  std::string folder_, output_, errors_;
};

TEST_F(Vtfxc, TheCodeCarriesTheSourceWithItsIncludesAndDefines) {
  // LEVEL is defined only by the /DLEVEL=3 switch, and the file lies beside the program, not in
  // the /I folder.
  Write("Source/Local.hlsl", "float4 Local() { return LEVEL; }\n");
  Write("Include/Shared.hlsl", "float4 Shared() { return 2; }\n");
  Write("Source/Program.hlsl",
        "#include \"Local.hlsl\"\n#include \"Shared.hlsl\"\nfloat4 Entry() : COLOR { return Local() + "
        "Shared(); }\n");
  ASSERT_EQ(Run("Program.hlsl", {"/T:ps_3_0", "/Zpr", "/E", "Entry", "/DLEVEL=3", "/DFLAG", "/O3"}), 0)
      << errors_;
  EXPECT_NE(output_.find("compilation succeeded; see " + folder_ + "/code.dat"), std::string::npos)
      << output_;
  const std::string code = Read(folder_ + "/code.dat");
  plat::gfx::ext::ShaderSource source;
  ASSERT_TRUE(plat::gfx::ext::FindShaderSource(code.data(), static_cast<uint32_t>(code.size()), &source));
  EXPECT_EQ(source.entryPoint, "Entry");
  EXPECT_EQ(source.profile, "ps_3_0");
  // A define without a value becomes "1", and the pairs keep the order of the command line.
  const std::vector<std::pair<std::string, std::string>> defines = {{"LEVEL", "3"}, {"FLAG", "1"}};
  EXPECT_EQ(source.defines, defines);
  EXPECT_NE(source.text.find("float4 Local()"), std::string::npos);
  EXPECT_NE(source.text.find("float4 Shared()"), std::string::npos);
  // The listing is the source as read, with its #include lines still in place.
  EXPECT_EQ(Read(folder_ + "/listing.asm"), Read(folder_ + "/Source/Program.hlsl"));
}

TEST_F(Vtfxc, FailuresSayWhyAndLeaveOutTheMarker) {
  Write("Source/Missing.hlsl", "#include \"Nowhere.hlsl\"\nfloat4 main() : COLOR { return 1; }\n");
  EXPECT_EQ(Run("Missing.hlsl", {"/T:ps_3_0"}), 1);
  EXPECT_NE(errors_.find("cannot open include file 'Nowhere.hlsl'"), std::string::npos) << errors_;
  EXPECT_EQ(output_.find("compilation succeeded"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(folder_ + "/code.dat"));
  Write("Source/Wrong.hlsl", "#error no good\nfloat4 main() : COLOR { return 1; }\n");
  EXPECT_EQ(Run("Wrong.hlsl", {"/T:ps_3_0"}), 1);
  EXPECT_NE(errors_.find("no good"), std::string::npos) << errors_;
  EXPECT_EQ(Run("None.hlsl", {"/T:ps_3_0"}), 1);
  // Usage errors give 2 and are found before the source is opened; here /Q is unknown, and below
  // /T: is absent.
  EXPECT_EQ(Run("Wrong.hlsl", {"/T:ps_3_0", "/Q"}), 2);
  EXPECT_EQ(Run("Wrong.hlsl", {}), 2);
}

}  // namespace
