/*
 * Runs the shader build on a temporary game folder in which a shell script plays the platform's
 * compiler, then checks what was run, written and reported. A test changes the source, the
 * resource or the script's mode, calls a build function, and reads back the script's argument log,
 * the resource's variants and the report lines. The argument log grows through a whole test, so
 * run counts add up over several builds. Where stored data matters, the resource first goes
 * through a saved and reloaded pack library. The build settings are shared by the whole program,
 * so they are set before each test and put back after it.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/Text/EStrings.h"
#include "render/Resources/RELibrary.h"
#include "render/Module/RenderModule.h"
#include "render/Resources/REShaderBuild.h"
#include "render/Resources/REShaderResource.h"
#include "testsupport/TempGameFolder.h"

namespace {

// A compiler of the platform: logs its arguments (one a line, "--" after
// each run) and acts as the file "mode" says: "fail" writes errors, "nolog"
// removes its output log, "slow" outlives the time limit; otherwise it
// writes the code file named by /Fo and the marker on the next-to-last line.
const char kFakeCompiler[] = R"SH(#!/bin/sh
dir=$(dirname "$0")
printf '%s\n' "$@" >> "$dir/args.log"
echo "--" >> "$dir/args.log"
mode=$(cat "$dir/mode" 2>/dev/null)
out=""
for a in "$@"; do case "$a" in /Fo*) out="${a#/Fo}";; esac; done
case "$mode" in
  fail) echo "error X1000: bad"; echo "line 3: bad thing" >&2; exit 1;;
  nolog) rm -f "$(readlink /proc/$$/fd/1)"; exit 0;;
  slow) sleep 5;;
  *) printf 'CODE' > "$out"; echo "compiling"; echo "compilation succeeded; see listing"; echo "0 warnings";;
esac
)SH";

// Drive C: of the engine's paths is folder_ on the host: "C:\Shaders\Src\Bloom.fx" is the host
// file "Shaders/Src/Bloom.fx" below it. Both member resources have the same name and source; their
// code files stay apart through the PS and VS output folders.
class ShaderBuild : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_GE(InitRenderEngineModule(), 0);
    // The build looks for its compiler one folder above the source's folder, so for Shaders\Src
    // the script has to lie in Shaders. It cannot be started without the execute bit.
    folder_.MakeFile("Shaders/fxc_pc.exe", kFakeCompiler);
    chmod(folder_.Host("Shaders/fxc_pc.exe").c_str(), 0755);
    folder_.MakeFile("Shaders/Src/Bloom.fx", "float4 main() : COLOR { return 0; }\n");
    folder_.MakeFolder("Shaders/IncludePC");
    // The script writes its code file by shell redirection, which does not create missing folders,
    // so the output folders must exist before a build.
    folder_.MakeFolder("Shaders/Output/PC/PS");
    folder_.MakeFolder("Shaders/Output/PC/VS");
    TREShaderBuildSettings settings;
    settings.sourceRoot = "C:\\";
    // A wait of 1 ms keeps the retries on an unreadable log short. The limit of 20 s is far above
    // a normal run of the script, so a timeout is met only by the test that lowers it.
    settings.logRetryWaitMs = 1;
    settings.compilerTimeoutMs = 20000;
    SetShaderBuildSettings(settings);
    pixel_.SetSecondName("Bloom");
    pixel_.sourcePaths[0] = "Shaders\\Src\\Bloom.fx";
    pixel_.entryPoint = "main";
    vertex_.SetSecondName("Bloom");
    vertex_.sourcePaths[0] = "Shaders\\Src\\Bloom.fx";
  }
  // Gives back the use that FromPack took on each library and drops the references while the
  // module is still up. The default settings return so that one test's root and time limit do not
  // reach the next.
  void TearDown() override {
    for (TERef& pack : packs_) pack.As<TRELibrary>()->ReleaseUse();
    packs_.clear();
    SetShaderBuildSettings(TREShaderBuildSettings());
    ShutdownRenderEngineModule();
  }

  // The arguments of each compiler run.
  std::vector<std::vector<std::string>> Runs() const {
    // Starts with one open run; each "--" closes it and opens another. The last entry is therefore
    // an empty one and is dropped: "a", "b", "--" gives {a, b} and {}, of which {a, b} stays. A
    // missing log gives no runs. The scan counts on a newline after each line, which the script's
    // printf and echo write.
    std::vector<std::vector<std::string>> runs(1);
    const std::string log = folder_.HostBytes("Shaders/args.log");
    size_t at = 0;
    while (at < log.size()) {
      const size_t end = log.find('\n', at);
      const std::string line = log.substr(at, end - at);
      if (line == "--")
        runs.emplace_back();
      else
        runs.back().push_back(line);
      at = end + 1;
    }
    runs.pop_back();
    return runs;
  }
  // Keeps the arguments that start with "/D" and cuts that prefix off, so "/DNUM_BONES=1" becomes
  // "NUM_BONES=1". The rfind from position 0 can match only at the start of the argument.
  static std::vector<std::string> Defines(const std::vector<std::string>& args) {
    std::vector<std::string> defines;
    for (const std::string& arg : args)
      if (arg.rfind("/D", 0) == 0) defines.push_back(arg.substr(2));
    return defines;
  }
  static std::vector<std::string> Lines(const TEStringList& report) {
    std::vector<std::string> lines;
    for (int32_t i = 0; i < report.GetCount(); ++i) lines.push_back(report.GetItem(i)->CStr());
    return lines;
  }
  // Gives the keys in stored order, so the comparisons in the tests check the order of the
  // variants as well as the set.
  static std::vector<uint32_t> Keys(const TREShaderResource& resource) {
    std::vector<uint32_t> keys;
    for (int32_t i = 0; i < resource.variants.GetCount(); ++i) keys.push_back(resource.variants.GetCode(i)->key);
    return keys;
  }

  // The resource as the program meets it: saved into a pack library and
  // read back from that file. The loaded library stays with the fixture.
  TREShaderResource* FromPack(TREShaderResource* made) {
    // Takes over the caller's reference: the made resource may be gone when this returns, so a
    // caller must use only the result. That result is borrowed from the loaded library and stays
    // valid while packs_ holds it. A failed step gives null, which the tests check first.
    TERef hold;
    hold.Adopt(made);
    TERef saved;
    saved.Adopt(new TRELibrary);
    saved.As<TRELibrary>()->SetName(nullptr, "SHADERS");
    folder_.MakeFolder("Packs");
    made->SetName("[SHADERS]PS\\1");
    if (saved.As<TRELibrary>()->AddResource(made, "[SHADERS]PS\\1") != S_OK ||
        saved.As<TRELibrary>()->Save("C:\\Packs\\Shaders.clb") != S_OK)
      return nullptr;
    TERef loaded;
    loaded.Adopt(new TRELibrary);
    if (loaded.As<TRELibrary>()->Load("C:\\Packs\\Shaders.clb") != S_OK) return nullptr;
    // Paired with the ReleaseUse in TearDown; the copy in packs_ keeps the library alive after the
    // local reference ends.
    loaded.As<TRELibrary>()->AddUse();
    packs_.push_back(loaded);
    // Each call writes the same pack file anew with a single resource in it, so index 0 is the one
    // just saved. Its class is checked before the cast because it was made from file data.
    TEResource* read = loaded.As<TRELibrary>()->GetResources().GetResource(0);
    return read && read->IsKindOf(TREShaderResource::kClassId) ? static_cast<TREShaderResource*>(read) : nullptr;
  }
  // Fills paths 0 and 2 because the tests build with both indexes. The caller owns the new
  // resource and normally hands it straight to FromPack.
  static TREPixelShaderResource* NewPixel(const char* name, const char* source) {
    auto* pixel = new TREPixelShaderResource;
    pixel->SetSecondName(name);
    pixel->sourcePaths[0] = source;
    pixel->sourcePaths[2] = source;
    pixel->entryPoint = "main";
    return pixel;
  }

  testsupport::TempGameFolder folder_;
  // Owns the resources that FromPack returned; clearing it makes those pointers invalid.
  std::vector<TERef> packs_;
  TREPixelShaderResource pixel_;
  TREVertexShaderResource vertex_;
};

TEST_F(ShaderBuild, KeyMaskZeroBuildsTheBasicVariantOnly) {
  TEStringList report;
  ASSERT_EQ(BuildVertexShaderVariants(&report, 0, &vertex_, nullptr), 0) << ::testing::PrintToString(Lines(report));
  const auto runs = Runs();
  // A mask of 0 has only the empty set of bits, which is built under key 1 and without defines.
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_TRUE(Defines(runs[0]).empty());
  // Argument 0 is the source and argument 2 the code file, both as host paths. Later tests depend
  // on these positions too.
  EXPECT_EQ(runs[0][0], folder_.Host("Shaders/Src/Bloom.fx"));
  EXPECT_EQ(runs[0][2], "/Fo" + folder_.Host("Shaders/Output/PC/VS/Bloom.dat"));
  EXPECT_EQ(runs[0].back(), "/O3");
  // The log file is what the script wrote to its standard output, and it stays on disk after a
  // successful build.
  EXPECT_EQ(folder_.HostBytes("Shaders/Output/PC/VS/Bloom_out.txt"),
            "compiling\ncompilation succeeded; see listing\n0 warnings\n");
  EXPECT_EQ(Keys(vertex_), std::vector<uint32_t>{1});
  ASSERT_NE(vertex_.variants.Find(1), nullptr);
  // The script writes "CODE" without a newline, hence 4 bytes.
  EXPECT_EQ(vertex_.variants.Find(1)->GetCodeSize(0), 4);
  EXPECT_TRUE(report.GetCount() == 0);
}

TEST_F(ShaderBuild, MaskCombinationsSkipInvalidKeys) {
  // Mask 0x30 has four subsets: none, 0x10, 0x20 and 0x30. Key 0x20 is not valid without 0x10, and
  // the empty set becomes key 1, which leaves three runs.
  ASSERT_EQ(BuildShaderVariants(&pixel_, 0, false, 8, nullptr, nullptr, 0x30, true), 0);
  const auto runs = Runs();
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_TRUE(Defines(runs[0]).empty());
  EXPECT_EQ(Defines(runs[1]), std::vector<std::string>{"DO_GBUFFER1"});
  EXPECT_EQ(Defines(runs[2]), (std::vector<std::string>{"DO_GBUFFER1", "DO_GBUFFER2"}));
  EXPECT_EQ(Keys(pixel_), (std::vector<uint32_t>{1, 0x10, 0x30}));
  // The defines join the file name in bit order, each followed by an underscore, so that the
  // variants of one program do not overwrite each other.
  EXPECT_EQ(runs[2][2], "/Fo" + folder_.Host("Shaders/Output/PC/PS/Bloom_DO_GBUFFER1_DO_GBUFFER2_.dat"));
  // The entry point and the profile.
  EXPECT_NE(std::find(runs[0].begin(), runs[0].end(), "main"), runs[0].end());
  EXPECT_NE(std::find(runs[0].begin(), runs[0].end(), "/T:ps_3_0"), runs[0].end());
}

TEST_F(ShaderBuild, GlowFeatureBuildsEitherGlowVariant) {
  // The feature word counts even inside a comment. It calls for bits 0x40 and 0x80, whose subsets
  // are none, 0x40, 0x80 and 0xC0; the last has both glow bits and is not valid, so three keys
  // remain.
  folder_.MakeFile("Shaders/Src/Bloom.fx", "// FEATURE_GLOW\r\nfloat4 main() : COLOR { return 0; }\n");
  ASSERT_EQ(BuildPixelShaderVariants(&pixel_, 0, nullptr, nullptr), 0);
  EXPECT_EQ(Keys(pixel_), (std::vector<uint32_t>{1, 0x40, 0x80}));
  TEStringList features;
  // Feature names end at a blank, at a newline or at the end of the text, and the lookup ignores
  // case: "normal_map" is found as "NORMAL_MAP" and "X" as "x".
  folder_.MakeFile("Shaders/Src/Features.fx", "FEATURE_LOD FEATURE_normal_map\nFEATURE_X");
  ScanShaderFeatures("C:\\Shaders\\Src\\Features.fx", features);
  ASSERT_EQ(features.GetCount(), 3);
  EXPECT_TRUE(HasShaderFeature(features, "NORMAL_MAP"));
  EXPECT_TRUE(HasShaderFeature(features, "x"));
  EXPECT_FALSE(HasShaderFeature(features, "GLOW"));
}

TEST_F(ShaderBuild, DefinesNameTheFilesAndMustBePlain) {
  TEStringList defines;
  defines.Add("NUM_BONES=1", 0);
  // The equals sign turns into an underscore, so "NUM_BONES=1" gives the file name part
  // "_NUM_BONES_1_".
  EXPECT_STREQ(ShaderDefinesSuffix(defines).CStr(), "_NUM_BONES_1_");
  ASSERT_EQ(BuildShaderVariants(&vertex_, 0, true, 4, nullptr, nullptr, 0x2, true), 0);
  // Mask 0x2 builds the basic variant first and key 2 last, so the last run is the one with the
  // define.
  EXPECT_EQ(Runs().back()[2], "/Fo" + folder_.Host("Shaders/Output/PC/VS/Bloom_NUM_BONES_1_.dat"));
  EXPECT_EQ(Defines(Runs().back()), std::vector<std::string>{"NUM_BONES=1"});

  // Defines, entry points and options from pack data that are not plain are
  // refused before anything runs.
  const int runsBefore = static_cast<int>(Runs().size());
  // A define is a name, or a name and a value. The cases break this with a blank, a semicolon in
  // the name or in the value, a leading digit, an empty value and quotes. Each must give -1 and
  // exactly one report line.
  for (const char* bad : {"A B", "A;rm", "A=1;x", "1A", "A=", "A=\"x\""}) {
    TREPixelShaderResource resource;
    resource.SetSecondName("Bad");
    resource.sourcePaths[0] = "Shaders\\Src\\Bloom.fx";
    resource.defines.Add(bad, 0);
    TEStringList report;
    EXPECT_EQ(BuildShaderVariant(nullptr, true, &resource, 1, false, 0, TEStringList(), &report), -1) << bad;
    EXPECT_EQ(report.GetCount(), 1) << bad;
  }
  // The blanks in this name would bring a second /Fo switch into the compiler's arguments.
  pixel_.entryPoint = "main /Fo x";
  EXPECT_EQ(BuildShaderVariant(nullptr, true, &pixel_, 1, false, 0, TEStringList(), nullptr), -1);
  // The plain entry point returns, so that it cannot be the cause of the next refusal.
  pixel_.entryPoint = "main";
  pixel_.sourcePaths[2] = "Shaders\\Src\\Bloom.fx";
  pixel_.optionsSetByHand = 1;
  // The options begin with a switch and value that are accepted elsewhere, so checking only the
  // first switch would not be enough.
  pixel_.compilerOptions = "-po OutColorPrec=fp16 -o/etc/x";
  EXPECT_EQ(BuildShaderVariant(nullptr, true, &pixel_, 1, false, 2, TEStringList(), nullptr), -1);
  // The script logs each start before it does anything else, so an unchanged count means that it
  // was not started.
  EXPECT_EQ(static_cast<int>(Runs().size()), runsBefore);
}

TEST_F(ShaderBuild, PathsMustNameAFolderUnderTheRoot) {
  TEStringList report;
  // A missing path gives E_FAIL and two report lines, whereas a path that is present but refused
  // gives -1.
  pixel_.sourcePaths[0] = "";
  EXPECT_EQ(BuildShaderVariant(nullptr, true, &pixel_, 1, false, 0, TEStringList(), &report), E_FAIL);
  EXPECT_EQ(Lines(report), (std::vector<std::string>{"Source file path not specified for shader resource: Bloom",
                                                      "Failed to obtain directory path!"}));
  // Builds append to the report, so it has to be emptied before its lines can be compared again.
  report.SetCount(0);
  // A ".." is refused even though this path leads back to the fixture's own source folder. The
  // message names the folder with the root in front, without the file: "C:\" and
  // "Shaders\..\Shaders\Src\".
  pixel_.sourcePaths[0] = "Shaders\\..\\Shaders\\Src\\Bloom.fx";
  EXPECT_EQ(BuildShaderVariant(nullptr, true, &pixel_, 1, false, 0, TEStringList(), &report), -1);
  EXPECT_EQ(Lines(report),
            std::vector<std::string>{"Resource Bloom is linked to invalid path: 'C:\\Shaders\\..\\Shaders\\Src\\'!"});
  pixel_.sourcePaths[0] = "Missing\\Bloom.fx";
  EXPECT_EQ(BuildShaderVariant(nullptr, true, &pixel_, 1, false, 0, TEStringList(), nullptr), -1);
  EXPECT_TRUE(folder_.HostBytes("Shaders/args.log").empty());
}

TEST_F(ShaderBuild, CompilerFailuresAreReportedWithTheErrorLog) {
  // The script reads its mode file at each start, so a new mode holds from the next run on.
  folder_.MakeFile("Shaders/mode", "fail");
  TEStringList report;
  EXPECT_EQ(BuildShaderVariant(nullptr, true, &pixel_, 1, false, 0, TEStringList(), &report), -1);
  // Only the text from the error stream follows the headline; the "error X1000" line went to
  // standard output and does not appear in the report.
  EXPECT_EQ(Lines(report), (std::vector<std::string>{"Compile failure in PC shader!: 'C:\\Shaders\\Src\\Bloom.fx'\r\n",
                                                      "line 3: bad thing"}));
  EXPECT_EQ(pixel_.variants.GetCount(), 0);

  // A log that cannot be read is retried a bounded number of times.
  folder_.MakeFile("Shaders/mode", "nolog");
  report.SetCount(0);
  EXPECT_EQ(BuildShaderVariant(nullptr, true, &pixel_, 1, false, 0, TEStringList(), &report), -1);
  // The build reaches its output folder from the source's folder through its own "..", which is
  // why the reported path has one although a stored path may not.
  const std::string log = "C:\\Shaders\\Src\\..\\Output\\PC\\PS\\Bloom_out.txt";
  EXPECT_EQ(Lines(report), (std::vector<std::string>{"Failed to load log file, trying again: '" + log + "'",
                                                      "Failed to load log file, trying again: '" + log + "'",
                                                      "Unable to open log-file: '" + log + "'!"}));

  // A compiler that does not end is stopped at the time limit.
  folder_.MakeFile("Shaders/mode", "slow");
  // The settings are read, changed and written back so that the root and the retry wait stay as
  // they were. The script sleeps for 5 s against a limit of 200 ms.
  TREShaderBuildSettings settings = GetShaderBuildSettings();
  settings.compilerTimeoutMs = 200;
  SetShaderBuildSettings(settings);
  report.SetCount(0);
  EXPECT_EQ(BuildShaderVariant(nullptr, true, &pixel_, 1, false, 0, TEStringList(), &report), -1);
  ASSERT_EQ(report.GetCount(), 1);
  EXPECT_EQ(std::string(report.GetItem(0)->CStr()).rfind("Internal error: Compiler did not finish in time", 0), 0u);

  // No compiler at all.
  folder_.MakeFile("Shaders/mode", "");
  report.SetCount(0);
  // Index 1 has no path yet, so this build ends before it looks for a compiler. With the path
  // filled in, the next one gets as far as starting a compiler, and the tree has none for index 1.
  // The report keeps the lines of both, so only the last is compared.
  EXPECT_EQ(BuildShaderVariant(nullptr, true, &pixel_, 1, false, 1, TEStringList(), &report), E_FAIL);
  pixel_.sourcePaths[1] = "Shaders\\Src\\Bloom.fx";
  EXPECT_EQ(BuildShaderVariant(nullptr, true, &pixel_, 1, false, 1, TEStringList(), &report), -1);
  EXPECT_EQ(Lines(report).back(), "Internal error: Unable to spawn console process!");
}

TEST_F(ShaderBuild, VariantCodeReplacesTheCodeOfItsKey) {
  folder_.MakeFile("Shaders/code.dat", "ABCDEF");
  ASSERT_EQ(LoadVariantCode(&pixel_, 0x10, 1, "C:\\Shaders\\code.dat"), 0);
  // The second load has the same key but a shorter file: the 6 bytes must give way to 2 in the
  // same variant, not in a second one.
  folder_.MakeFile("Shaders/code.dat", "XY");
  ASSERT_EQ(LoadVariantCode(&pixel_, 0x10, 1, "C:\\Shaders\\code.dat"), 0);  // before any index
  ASSERT_EQ(pixel_.variants.GetCount(), 1);
  EXPECT_EQ(pixel_.variants.GetCode(0)->GetCodeSize(1), 2);
  EXPECT_EQ(pixel_.variants.GetCode(0)->GetCode(1)[1], 'Y');
  // A file that cannot be read must not leave an empty variant for key 0x20 behind.
  EXPECT_LT(LoadVariantCode(&pixel_, 0x20, 0, "C:\\Shaders\\none.dat"), 0);
  EXPECT_EQ(pixel_.variants.GetCount(), 1);
}

TEST_F(ShaderBuild, ProgramNamesFromAPackAreOnePlainFileName) {
  // The name would put the code file and the logs at the game folder's root.
  folder_.MakeFile("Victim.dat", "keep");
  folder_.MakeFile("Shaders/Output/PC/PS/Victim_out.txt", "keep");
  // The names cover steps to a parent folder, both kinds of separator, a drive prefix, the empty
  // name, a wildcard, and device names, which are refused in either case and also with an
  // extension, as in "nul.txt".
  for (const char* bad : {"..\\..\\..\\..\\Victim", "..\\Victim", "Sub/Bloom", "C:Bloom", "..", "", "CON", "nul.txt",
                          "Com1", "Bl*om"}) {
    TREShaderResource* read = FromPack(NewPixel(bad, "Shaders\\Src\\Bloom.fx"));
    ASSERT_NE(read, nullptr) << bad;
    // The name comes through the pack unchanged, so it is the build that refuses it and not the
    // loading.
    ASSERT_STREQ(read->GetSecondName().CStr(), bad);
    TEStringList report;
    EXPECT_EQ(BuildShaderVariant(nullptr, true, read, 1, false, 0, TEStringList(), &report), -1) << bad;
    EXPECT_EQ(Lines(report), std::vector<std::string>{"Refused shader program name: '" + std::string(bad) + "'!"});
    EXPECT_EQ(read->variants.GetCount(), 0) << bad;
  }
  EXPECT_EQ(folder_.HostBytes("Victim.dat"), "keep");
  EXPECT_EQ(folder_.HostBytes("Shaders/Output/PC/PS/Victim_out.txt"), "keep");
  EXPECT_TRUE(Runs().empty());

  // A plain name with dots and blanks builds.
  TREShaderResource* plain = FromPack(NewPixel("Bloom v2.1", "Shaders\\Src\\Bloom.fx"));
  ASSERT_NE(plain, nullptr);
  ASSERT_EQ(BuildShaderVariant(nullptr, true, plain, 1, false, 0, TEStringList(), nullptr), 0);
  // The blank becomes an underscore in the file name while the dots stay.
  EXPECT_EQ(Runs().back()[2], "/Fo" + folder_.Host("Shaders/Output/PC/PS/Bloom_v2.1.dat"));
}

TEST_F(ShaderBuild, EveryCompilerAndSourceLiesUnderTheRoot) {
  // A second shader tree beside the root, with a compiler of its own.
  folder_.MakeFile("Other/fxc_pc.exe", kFakeCompiler);
  chmod(folder_.Host("Other/fxc_pc.exe").c_str(), 0755);
  folder_.MakeFile("Other/Src/Bloom.fx", "// FEATURE_GLOW\nfloat4 main() : COLOR { return 0; }\n");
  folder_.MakeFolder("Other/Output/PC/PS");
  folder_.MakeFile("Root/Bloom.fx", "float4 main() : COLOR { return 0; }\n");
  folder_.MakeFolder("Root/Src");
  TREShaderBuildSettings settings = GetShaderBuildSettings();
  settings.sourceRoot = "C:\\Root\\";
  SetShaderBuildSettings(settings);
  struct Case {
    const char* stored;
    // True puts the source root before the stored path; false takes the path as stored.
    bool absolute;
  } cases[] = {
      {"C:\\Other\\Src\\Bloom.fx", false},   // a pixel build takes the path as stored
      {"Other\\Src\\Bloom.fx", false},       // relative to the game folder
      {"Src\\..\\..\\Other\\Src\\Bloom.fx", true},
      {"Bloom.fx", true},                    // its compiler would be "C:\fxc_pc.exe"
  };
  for (const Case& c : cases) {
    TREShaderResource* read = FromPack(NewPixel("Bloom", c.stored));
    ASSERT_NE(read, nullptr);
    TEStringList report;
    EXPECT_EQ(BuildShaderVariant(nullptr, c.absolute, read, 1, false, 0, TEStringList(), &report), -1) << c.stored;
    ASSERT_EQ(report.GetCount(), 1) << c.stored;
    EXPECT_EQ(std::string(report.GetItem(0)->CStr()).rfind("Resource Bloom is linked to invalid path", 0), 0u);
  }
  TREShaderResource* outside = FromPack(NewPixel("Bloom", "C:\\Other\\Src\\Bloom.fx"));
  ASSERT_NE(outside, nullptr);
  EXPECT_EQ(BuildPixelShaderVariants(outside, 0, nullptr, nullptr), -1);
  EXPECT_EQ(outside->variants.GetCount(), 0);
  // The second compiler writes its log beside itself, so an empty result here means that it never
  // ran.
  EXPECT_TRUE(folder_.HostBytes("Other/args.log").empty());

  // With no root configured, the game folder's shader folder is the root:
  // the fixture's tree builds as stored, the other tree does not.
  settings.sourceRoot = "";
  SetShaderBuildSettings(settings);
  TREShaderResource* inside = FromPack(NewPixel("Bloom", "C:\\Shaders\\Src\\Bloom.fx"));
  ASSERT_NE(inside, nullptr);
  EXPECT_EQ(BuildPixelShaderVariants(inside, 0, nullptr, nullptr), 0);
  EXPECT_EQ(Runs().size(), 1u);
  // The root is put before the stored path even when that is already a full one, so the build
  // above can only have used the path as stored.
  EXPECT_STREQ(GetShaderSourcePath(inside, 0, true).CStr(), "C:\\Shaders\\C:\\Shaders\\Src\\Bloom.fx");
  outside = FromPack(NewPixel("Bloom", "C:\\Other\\Src\\Bloom.fx"));
  ASSERT_NE(outside, nullptr);
  EXPECT_EQ(BuildPixelShaderVariants(outside, 0, nullptr, nullptr), -1);
  EXPECT_TRUE(folder_.HostBytes("Other/args.log").empty());
}

TEST_F(ShaderBuild, StoredCompilerOptionsAreTheKnownSwitchesOnly) {
  // Switches are compared as whole words, so "-nobcolorx" is not taken for "-nobcolor". The other
  // cases are switches for output, include folders and profile, and a "-po" with no value or with
  // a path in it.
  for (const char* bad : {"-oName", "-I..", "-Iinc", "-profile sce_vp_rsx", "-po", "-po A=..\\x", "-nobcolorx", "-o"}) {
    TREShaderResource* made = NewPixel("Bloom", "Shaders\\Src\\Bloom.fx");
    // Without this flag, reading the pack would replace the stored options with the default ones,
    // and the bad switch would never reach the build.
    made->optionsSetByHand = 1;
    made->compilerOptions = bad;
    TREShaderResource* read = FromPack(made);
    ASSERT_NE(read, nullptr);
    ASSERT_STREQ(read->compilerOptions.CStr(), bad);
    TEStringList report;
    EXPECT_EQ(BuildShaderVariant(nullptr, true, read, 1, false, 2, TEStringList(), &report), -1) << bad;
    ASSERT_EQ(report.GetCount(), 1) << bad;
    EXPECT_EQ(std::string(report.GetItem(0)->CStr()).rfind("Refused shader compiler option of Bloom", 0), 0u) << bad;
  }
  // The known switches pass on to the compiler (here: there is none).
  TREShaderResource* made = NewPixel("Bloom", "Shaders\\Src\\Bloom.fx");
  made->optionsSetByHand = 1;
  made->compilerOptions = "-nobcolor  -po OutColorPrec=fp16 -fastmath -nofastprecision";
  TREShaderResource* read = FromPack(made);
  ASSERT_NE(read, nullptr);
  TEStringList report;
  // Both outcomes return -1, so the message tells them apart: the spawn error comes after the
  // option check and shows that the switches passed, the double blank between them included.
  EXPECT_EQ(BuildShaderVariant(nullptr, true, read, 1, false, 2, TEStringList(), &report), -1);
  EXPECT_EQ(Lines(report), std::vector<std::string>{"Internal error: Unable to spawn console process!"});
}

}  // namespace
