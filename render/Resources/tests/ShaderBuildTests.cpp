#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/Text/EStrings.h"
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

class ShaderBuild : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_GE(InitRenderEngineModule(), 0);
    folder_.MakeFile("Shaders/fxc_pc.exe", kFakeCompiler);
    chmod(folder_.Host("Shaders/fxc_pc.exe").c_str(), 0755);
    folder_.MakeFile("Shaders/Src/Bloom.fx", "float4 main() : COLOR { return 0; }\n");
    folder_.MakeFolder("Shaders/IncludePC");
    folder_.MakeFolder("Shaders/Output/PC/PS");
    folder_.MakeFolder("Shaders/Output/PC/VS");
    TREShaderBuildSettings settings;
    settings.sourceRoot = "C:\\";
    settings.logRetryWaitMs = 1;
    settings.compilerTimeoutMs = 20000;
    SetShaderBuildSettings(settings);
    pixel_.SetSecondName("Bloom");
    pixel_.sourcePaths[0] = "Shaders\\Src\\Bloom.fx";
    pixel_.entryPoint = "main";
    vertex_.SetSecondName("Bloom");
    vertex_.sourcePaths[0] = "Shaders\\Src\\Bloom.fx";
  }
  void TearDown() override {
    SetShaderBuildSettings(TREShaderBuildSettings());
    ShutdownRenderEngineModule();
  }

  // The arguments of each compiler run.
  std::vector<std::vector<std::string>> Runs() const {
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
  static std::vector<uint32_t> Keys(const TREShaderResource& resource) {
    std::vector<uint32_t> keys;
    for (int32_t i = 0; i < resource.variants.GetCount(); ++i) keys.push_back(resource.variants.GetCode(i)->key);
    return keys;
  }

  testsupport::TempGameFolder folder_;
  TREPixelShaderResource pixel_;
  TREVertexShaderResource vertex_;
};

TEST_F(ShaderBuild, KeyMaskZeroBuildsTheBasicVariantOnly) {
  TEStringList report;
  ASSERT_EQ(BuildVertexShaderVariants(&report, 0, &vertex_, nullptr), 0) << ::testing::PrintToString(Lines(report));
  const auto runs = Runs();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_TRUE(Defines(runs[0]).empty());
  EXPECT_EQ(runs[0][0], folder_.Host("Shaders/Src/Bloom.fx"));
  EXPECT_EQ(runs[0][2], "/Fo" + folder_.Host("Shaders/Output/PC/VS/Bloom.dat"));
  EXPECT_EQ(runs[0].back(), "/O3");
  EXPECT_EQ(folder_.HostBytes("Shaders/Output/PC/VS/Bloom_out.txt"),
            "compiling\ncompilation succeeded; see listing\n0 warnings\n");
  EXPECT_EQ(Keys(vertex_), std::vector<uint32_t>{1});
  ASSERT_NE(vertex_.variants.Find(1), nullptr);
  EXPECT_EQ(vertex_.variants.Find(1)->GetCodeSize(0), 4);
  EXPECT_TRUE(report.GetCount() == 0);
}

TEST_F(ShaderBuild, MaskCombinationsSkipInvalidKeys) {
  ASSERT_EQ(BuildShaderVariants(&pixel_, 0, false, 8, nullptr, nullptr, 0x30, true), 0);
  const auto runs = Runs();
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_TRUE(Defines(runs[0]).empty());
  EXPECT_EQ(Defines(runs[1]), std::vector<std::string>{"DO_GBUFFER1"});
  EXPECT_EQ(Defines(runs[2]), (std::vector<std::string>{"DO_GBUFFER1", "DO_GBUFFER2"}));
  EXPECT_EQ(Keys(pixel_), (std::vector<uint32_t>{1, 0x10, 0x30}));
  EXPECT_EQ(runs[2][2], "/Fo" + folder_.Host("Shaders/Output/PC/PS/Bloom_DO_GBUFFER1_DO_GBUFFER2_.dat"));
  // The entry point and the profile.
  EXPECT_NE(std::find(runs[0].begin(), runs[0].end(), "main"), runs[0].end());
  EXPECT_NE(std::find(runs[0].begin(), runs[0].end(), "/T:ps_3_0"), runs[0].end());
}

TEST_F(ShaderBuild, GlowFeatureBuildsEitherGlowVariant) {
  folder_.MakeFile("Shaders/Src/Bloom.fx", "// FEATURE_GLOW\r\nfloat4 main() : COLOR { return 0; }\n");
  ASSERT_EQ(BuildPixelShaderVariants(&pixel_, 0, nullptr, nullptr), 0);
  EXPECT_EQ(Keys(pixel_), (std::vector<uint32_t>{1, 0x40, 0x80}));
  TEStringList features;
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
  EXPECT_STREQ(ShaderDefinesSuffix(defines).CStr(), "_NUM_BONES_1_");
  ASSERT_EQ(BuildShaderVariants(&vertex_, 0, true, 4, nullptr, nullptr, 0x2, true), 0);
  EXPECT_EQ(Runs().back()[2], "/Fo" + folder_.Host("Shaders/Output/PC/VS/Bloom_NUM_BONES_1_.dat"));
  EXPECT_EQ(Defines(Runs().back()), std::vector<std::string>{"NUM_BONES=1"});

  // Defines, entry points and options from pack data that are not plain are
  // refused before anything runs.
  const int runsBefore = static_cast<int>(Runs().size());
  for (const char* bad : {"A B", "A;rm", "A=1;x", "1A", "A=", "A=\"x\""}) {
    TREPixelShaderResource resource;
    resource.SetSecondName("Bad");
    resource.sourcePaths[0] = "Shaders\\Src\\Bloom.fx";
    resource.defines.Add(bad, 0);
    TEStringList report;
    EXPECT_EQ(BuildShaderVariant(nullptr, true, &resource, 1, false, 0, TEStringList(), &report), -1) << bad;
    EXPECT_EQ(report.GetCount(), 1) << bad;
  }
  pixel_.entryPoint = "main /Fo x";
  EXPECT_EQ(BuildShaderVariant(nullptr, true, &pixel_, 1, false, 0, TEStringList(), nullptr), -1);
  pixel_.entryPoint = "main";
  pixel_.sourcePaths[2] = "Shaders\\Src\\Bloom.fx";
  pixel_.optionsSetByHand = 1;
  pixel_.compilerOptions = "-po OutColorPrec=fp16 -o/etc/x";
  EXPECT_EQ(BuildShaderVariant(nullptr, true, &pixel_, 1, false, 2, TEStringList(), nullptr), -1);
  EXPECT_EQ(static_cast<int>(Runs().size()), runsBefore);
}

TEST_F(ShaderBuild, PathsMustNameAFolderUnderTheRoot) {
  TEStringList report;
  pixel_.sourcePaths[0] = "";
  EXPECT_EQ(BuildShaderVariant(nullptr, true, &pixel_, 1, false, 0, TEStringList(), &report), E_FAIL);
  EXPECT_EQ(Lines(report), (std::vector<std::string>{"Source file path not specified for shader resource: Bloom",
                                                      "Failed to obtain directory path!"}));
  report.SetCount(0);
  pixel_.sourcePaths[0] = "Shaders\\..\\Shaders\\Src\\Bloom.fx";
  EXPECT_EQ(BuildShaderVariant(nullptr, true, &pixel_, 1, false, 0, TEStringList(), &report), -1);
  EXPECT_EQ(Lines(report),
            std::vector<std::string>{"Resource Bloom is linked to invalid path: 'C:\\Shaders\\..\\Shaders\\Src\\'!"});
  pixel_.sourcePaths[0] = "Missing\\Bloom.fx";
  EXPECT_EQ(BuildShaderVariant(nullptr, true, &pixel_, 1, false, 0, TEStringList(), nullptr), -1);
  EXPECT_TRUE(folder_.HostBytes("Shaders/args.log").empty());
}

TEST_F(ShaderBuild, CompilerFailuresAreReportedWithTheErrorLog) {
  folder_.MakeFile("Shaders/mode", "fail");
  TEStringList report;
  EXPECT_EQ(BuildShaderVariant(nullptr, true, &pixel_, 1, false, 0, TEStringList(), &report), -1);
  EXPECT_EQ(Lines(report), (std::vector<std::string>{"Compile failure in PC shader!: 'C:\\Shaders\\Src\\Bloom.fx'\r\n",
                                                      "line 3: bad thing"}));
  EXPECT_EQ(pixel_.variants.GetCount(), 0);

  // A log that cannot be read is retried a bounded number of times.
  folder_.MakeFile("Shaders/mode", "nolog");
  report.SetCount(0);
  EXPECT_EQ(BuildShaderVariant(nullptr, true, &pixel_, 1, false, 0, TEStringList(), &report), -1);
  const std::string log = "C:\\Shaders\\Src\\..\\Output\\PC\\PS\\Bloom_out.txt";
  EXPECT_EQ(Lines(report), (std::vector<std::string>{"Failed to load log file, trying again: '" + log + "'",
                                                      "Failed to load log file, trying again: '" + log + "'",
                                                      "Unable to open log-file: '" + log + "'!"}));

  // A compiler that does not end is stopped at the time limit.
  folder_.MakeFile("Shaders/mode", "slow");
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
  EXPECT_EQ(BuildShaderVariant(nullptr, true, &pixel_, 1, false, 1, TEStringList(), &report), E_FAIL);
  pixel_.sourcePaths[1] = "Shaders\\Src\\Bloom.fx";
  EXPECT_EQ(BuildShaderVariant(nullptr, true, &pixel_, 1, false, 1, TEStringList(), &report), -1);
  EXPECT_EQ(Lines(report).back(), "Internal error: Unable to spawn console process!");
}

TEST_F(ShaderBuild, VariantCodeReplacesTheCodeOfItsKey) {
  folder_.MakeFile("Shaders/code.dat", "ABCDEF");
  ASSERT_EQ(LoadVariantCode(&pixel_, 0x10, 1, "C:\\Shaders\\code.dat"), 0);
  folder_.MakeFile("Shaders/code.dat", "XY");
  ASSERT_EQ(LoadVariantCode(&pixel_, 0x10, 1, "C:\\Shaders\\code.dat"), 0);  // before any index
  ASSERT_EQ(pixel_.variants.GetCount(), 1);
  EXPECT_EQ(pixel_.variants.GetCode(0)->GetCodeSize(1), 2);
  EXPECT_EQ(pixel_.variants.GetCode(0)->GetCode(1)[1], 'Y');
  EXPECT_LT(LoadVariantCode(&pixel_, 0x20, 0, "C:\\Shaders\\none.dat"), 0);
  EXPECT_EQ(pixel_.variants.GetCount(), 1);
}

}  // namespace
