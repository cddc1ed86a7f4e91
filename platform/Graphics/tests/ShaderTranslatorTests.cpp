// The GL executor's translation in the translator process: programs
// translate, answers are cached by the request's hash, a text that crashes
// the HLSL front end is refused without harm, and the answer form refuses
// damage.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/Graphics/GfxShaderSource.h"
#include "platform/Graphics/GfxShaderTranslate.h"
#include "platform/Graphics/GfxTypes.h"
#include "platform/Graphics/tests/GfxTestSupport.h"

namespace {

using namespace plat::gfx;

ext::ShaderSource VertexProgram(const std::string& text) {
  ext::ShaderSource source;
  source.text = text;
  source.entryPoint = "main";
  source.profile = "vs_3_0";
  return source;
}

const char kGood[] = "float4 main(float4 p : POSITION) : POSITION { return p * 2; }\n";
// A parameter without a name: the front end dereferences a null pointer.
const char kCrashing[] = "float4 main(float4 : POSITION) : POSITION { return 0; }\n";

// A cache folder of the test's own.
class ShaderTranslatorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/vt-shader-cache-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
    const char* previous = std::getenv("VT_SHADER_CACHE");
    hadPrevious_ = previous != nullptr;
    if (previous) previous_ = previous;
    setenv("VT_SHADER_CACHE", folder_.c_str(), 1);
  }
  void TearDown() override {
    if (hadPrevious_)
      setenv("VT_SHADER_CACHE", previous_.c_str(), 1);
    else
      unsetenv("VT_SHADER_CACHE");
    std::filesystem::remove_all(folder_);
  }
  std::vector<std::filesystem::path> CacheFiles() const {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder_)) files.push_back(entry.path());
    return files;
  }
  static std::string Bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  static void Write(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
  }

  std::string folder_, previous_;
  bool hadPrevious_ = false;
};

TEST_F(ShaderTranslatorTest, ProgramsTranslateOnceAndAreCachedByTheRequestsHash) {
  TranslatedShader shader;
  std::string log;
  ASSERT_TRUE(TranslateShaderIsolated(VertexProgram(kGood), true, &shader, &log)) << log;
  EXPECT_NE(shader.glsl.find("void vt_main()"), std::string::npos);
  ASSERT_EQ(shader.inputs.size(), 1u);
  EXPECT_TRUE(shader.userPosition);
  // One answer kept, named by the request's hash.
  const std::string request = ShaderTranslationRequest(VertexProgram(kGood), true);
  char name[32];
  std::snprintf(name, sizeof name, "%016llx-3.vts",
                static_cast<unsigned long long>(ShaderRequestHash(request)));
  const std::vector<std::filesystem::path> files = CacheFiles();
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].filename().string(), name);

  // The next call reads the kept answer: one written in its place is what
  // comes back.
  ShaderTranslationAnswer kept;
  ASSERT_TRUE(ParseShaderAnswer(Bytes(files[0]).data(), Bytes(files[0]).size(), &kept));
  kept.shader.glsl = "from the cache";
  Write(files[0], SerializeShaderAnswer(kept));
  ASSERT_TRUE(TranslateShaderIsolated(VertexProgram(kGood), true, &shader, &log));
  EXPECT_EQ(shader.glsl, "from the cache");
  // The other stage is another request; an answer kept under the name an
  // earlier translator gave it is not taken.
  const std::string pixelRequest = ShaderTranslationRequest(VertexProgram(kGood), false);
  ShaderTranslationAnswer earlier = kept;
  earlier.requestSize = static_cast<uint32_t>(pixelRequest.size());
  earlier.requestHash = ShaderRequestHash(pixelRequest);
  char earlierName[32];
  std::snprintf(earlierName, sizeof earlierName, "%016llx.vts", static_cast<unsigned long long>(earlier.requestHash));
  Write(files[0].parent_path() / earlierName, SerializeShaderAnswer(earlier));
  TranslateShaderIsolated(VertexProgram(kGood), false, &shader, &log);
  EXPECT_NE(shader.glsl, "from the cache");
  EXPECT_EQ(CacheFiles().size(), 3u);

  // A damaged answer, or one of another request, is translated again.
  for (const std::string& damaged : {Bytes(files[0]).substr(0, 30), std::string("junk")}) {
    Write(files[0], damaged);
    ASSERT_TRUE(TranslateShaderIsolated(VertexProgram(kGood), true, &shader, &log)) << log;
    EXPECT_NE(shader.glsl.find("void vt_main()"), std::string::npos);
  }
  kept.requestHash ^= 1;
  Write(files[0], SerializeShaderAnswer(kept));
  ASSERT_TRUE(TranslateShaderIsolated(VertexProgram(kGood), true, &shader, &log));
  EXPECT_NE(shader.glsl, "from the cache");
}

TEST_F(ShaderTranslatorTest, ATextThatCrashesTheFrontEndIsRefusedAndTheNextProgramTranslates) {
  TranslatedShader shader;
  std::string log;
  EXPECT_FALSE(TranslateShaderIsolated(VertexProgram(kCrashing), true, &shader, &log));
  EXPECT_EQ(log, "the shader translator ended with signal 11");
  EXPECT_TRUE(shader.glsl.empty());
  const std::string refusal = log;
  // A fresh translator takes the next program.
  ASSERT_TRUE(TranslateShaderIsolated(VertexProgram(kGood), true, &shader, &log)) << log;
  // The refusal is kept: the crashing text is not tried again.
  ASSERT_EQ(CacheFiles().size(), 2u);
  std::string again;
  EXPECT_FALSE(TranslateShaderIsolated(VertexProgram(kCrashing), true, &shader, &again));
  EXPECT_EQ(again, refusal);

  // A plain error is the front end's message, and kept too.
  EXPECT_FALSE(TranslateShaderIsolated(VertexProgram("float4 main( : POSITION"), true, &shader, &log));
  EXPECT_NE(log.find("ERROR"), std::string::npos) << log;
  EXPECT_EQ(CacheFiles().size(), 3u);
}

TEST_F(ShaderTranslatorTest, WithoutACacheFolderEveryCallTranslates) {
  const std::string file = folder_ + "/not-a-folder";
  Write(file, "x");
  setenv("VT_SHADER_CACHE", (file + "/shaders").c_str(), 1);
  TranslatedShader shader;
  std::string log;
  EXPECT_TRUE(TranslateShaderIsolated(VertexProgram(kGood), true, &shader, &log)) << log;
  EXPECT_FALSE(TranslateShaderIsolated(VertexProgram(kCrashing), true, &shader, &log));
  EXPECT_EQ(CacheFiles().size(), 1u);
}

// Semantics as the device's usages and indices, whatever their case; names
// the device has no usage for, or indices past two digits, are not taken.
TEST(ShaderTranslate, SemanticsNameTheDeviceUsages) {
  const struct {
    const char* semantic;
    bool known;
    uint8_t usage;
    uint8_t index;
  } cases[] = {{"POSITION", true, kUsagePosition, 0},
               {"position0", true, kUsagePosition, 0},
               {"POSITIONT", true, kUsagePositionT, 0},
               {"TEXCOORD7", true, kUsageTexCoord, 7},
               {"Color1", true, kUsageColor, 1},
               {"SV_Target2", true, kUsageColor, 2},
               {"SV_Position", true, kUsagePosition, 0},
               {"BLENDINDICES", true, kUsageBlendIndices, 0},
               {"TEXCOORD15", true, kUsageTexCoord, 15},
               {"TEXCOORD123", false, 0, 0},
               {"", false, 0, 0},
               {"7", false, 0, 0},
               {"WHATEVER", false, 0, 0},
               {"TEX COORD1", false, 0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.semantic);
    uint8_t usage = 99, index = 99;
    EXPECT_EQ(ParseSemantic(c.semantic, &usage, &index), c.known);
    if (c.known) {
      EXPECT_EQ(usage, c.usage);
      EXPECT_EQ(index, c.index);
    }
  }
}

// What the executor relies on in a translation (no display needed): the
// wrapped entry, the vertex inputs by usage and location, the values the
// stages pass named by semantic (so they meet), the constant blocks and
// the samplers by register. Broken and truncated sources, and one without
// its entry point, fail with the translator's words.
TEST(ShaderTranslate, ProgramsAreNamedForTheExecutor) {
  ext::ShaderSource source{gfxtest::kSceneVertexProgram, {}, "main", "vs_2_0"};
  TranslatedShader vertex, pixel;
  std::string log;
  ASSERT_TRUE(TranslateShader(source, true, &vertex, &log)) << log;
  EXPECT_NE(vertex.glsl.find("void vt_main()"), std::string::npos);
  EXPECT_EQ(vertex.glsl.find("void main()"), std::string::npos);
  EXPECT_NE(vertex.glsl.find("VtVertexConstants"), std::string::npos) << vertex.glsl;
  EXPECT_NE(vertex.glsl.find("out vec2 vt_TEXCOORD0;"), std::string::npos) << vertex.glsl;
  EXPECT_NE(vertex.glsl.find("out vec4 vt_COLOR0;"), std::string::npos) << vertex.glsl;
  ASSERT_EQ(vertex.inputs.size(), 3u);
  bool seen[3] = {};
  for (const auto& input : vertex.inputs) {
    EXPECT_LT(input.location, 3u);
    if (input.usage == kUsagePosition) seen[0] = true;
    if (input.usage == kUsageColor) seen[1] = true;
    if (input.usage == kUsageTexCoord) seen[2] = true;
  }
  EXPECT_TRUE(seen[0] && seen[1] && seen[2]);
  source = {gfxtest::kScenePixelProgram, {}, "main", "ps_2_0"};
  ASSERT_TRUE(TranslateShader(source, false, &pixel, &log)) << log;
  EXPECT_NE(pixel.glsl.find("in vec2 vt_TEXCOORD0;"), std::string::npos) << pixel.glsl;
  EXPECT_NE(pixel.glsl.find("in vec4 vt_COLOR0;"), std::string::npos) << pixel.glsl;
  EXPECT_NE(pixel.glsl.find("VtPixelConstants"), std::string::npos) << pixel.glsl;
  EXPECT_NE(pixel.glsl.find("vt_sampler0"), std::string::npos) << pixel.glsl;
  EXPECT_NE(pixel.glsl.find("vt_target0"), std::string::npos) << pixel.glsl;
  EXPECT_EQ(pixel.samplers, std::vector<uint32_t>{0});

  const std::string whole = gfxtest::kScenePixelProgram;
  for (const std::string& broken :
       {whole.substr(0, whole.size() / 2), std::string("float4 main( : COLOR {"), std::string(""),
        std::string("float4 other() : COLOR { return 1; }"), std::string("\xFF\xFE\x00garbage", 10)}) {
    source = {broken, {}, "main", "ps_2_0"};
    log.clear();
    EXPECT_FALSE(TranslateShader(source, false, &pixel, &log)) << broken << "\n" << pixel.glsl;
    EXPECT_FALSE(log.empty());
  }
}

// Without VT_SHADER_CACHE the cache is the machine's: under
// $XDG_CACHE_HOME, else under $HOME/.cache (each only as an absolute path).
TEST_F(ShaderTranslatorTest, TheCacheIsTheMachinesWhereNoFolderIsNamed) {
  // Both are put back however the test ends.
  struct SavedVariable {
    explicit SavedVariable(const char* name) : name(name) {
      const char* value = std::getenv(name);
      had = value != nullptr;
      if (value) saved = value;
    }
    ~SavedVariable() {
      if (had)
        setenv(name, saved.c_str(), 1);
      else
        unsetenv(name);
    }
    const char* name;
    bool had = false;
    std::string saved;
  } xdgVariable("XDG_CACHE_HOME"), homeVariable("HOME");
  // A relative name, of this run's own, that must stay unmade in the
  // working folder (taken away however the test ends, should it be made).
  struct RelativeFolder {
    ~RelativeFolder() { std::filesystem::remove_all(name); }
    std::string name = "vt-relative-cache-" + std::to_string(getpid());
  } relative;
  unsetenv("VT_SHADER_CACHE");
  TranslatedShader shader;
  std::string log;
  setenv("XDG_CACHE_HOME", (folder_ + "/xdg").c_str(), 1);
  ASSERT_TRUE(TranslateShaderIsolated(VertexProgram(kGood), true, &shader, &log)) << log;
  EXPECT_TRUE(std::filesystem::is_directory(folder_ + "/xdg/vorthane2/shaders"));
  EXPECT_FALSE(std::filesystem::is_empty(folder_ + "/xdg/vorthane2/shaders"));
  // A relative $XDG_CACHE_HOME is not taken: $HOME's then.
  setenv("XDG_CACHE_HOME", relative.name.c_str(), 1);
  setenv("HOME", (folder_ + "/home").c_str(), 1);
  ASSERT_TRUE(TranslateShaderIsolated(VertexProgram(kGood), true, &shader, &log)) << log;
  EXPECT_FALSE(std::filesystem::is_empty(folder_ + "/home/.cache/vorthane2/shaders"));
  // Neither: every call translates, nothing is kept.
  setenv("HOME", relative.name.c_str(), 1);
  ASSERT_TRUE(TranslateShaderIsolated(VertexProgram(kGood), true, &shader, &log)) << log;
  EXPECT_FALSE(std::filesystem::exists(relative.name));
  unsetenv("HOME");
  ASSERT_TRUE(TranslateShaderIsolated(VertexProgram(kGood), true, &shader, &log)) << log;
}

TEST(ShaderAnswer, AnswersReadBackAndDamageIsRefused) {
  ShaderTranslationAnswer answer;
  answer.requestSize = 77;
  answer.requestHash = 0x0123456789ABCDEFull;
  answer.translated = true;
  answer.shader.glsl = "void vt_main() {}";
  answer.shader.inputs = {{0, 0, 0}, {3, 5, 1}};
  answer.shader.samplers = {0, 7};
  answer.shader.userPosition = true;
  const std::string bytes = SerializeShaderAnswer(answer);
  ShaderTranslationAnswer read;
  ASSERT_TRUE(ParseShaderAnswer(bytes.data(), bytes.size(), &read));
  EXPECT_EQ(read.requestHash, answer.requestHash);
  EXPECT_EQ(read.shader.glsl, answer.shader.glsl);
  ASSERT_EQ(read.shader.inputs.size(), 2u);
  EXPECT_EQ(read.shader.inputs[1].usageIndex, 1);
  EXPECT_EQ(read.shader.samplers, answer.shader.samplers);
  EXPECT_TRUE(read.shader.userPosition);
  EXPECT_FALSE(read.shader.fixedFog);
  for (size_t cut = 0; cut < bytes.size(); ++cut)
    EXPECT_FALSE(ParseShaderAnswer(bytes.data(), cut, &read)) << cut;
  EXPECT_FALSE(ParseShaderAnswer((bytes + "x").data(), bytes.size() + 1, &read));

  // Words out of their range: the version, the status, a usage, a sampler,
  // a count far beyond the bytes.
  const struct {
    size_t at;
    char value;
  } damage[] = {
      {4, 2}, {20, 2}, {24 + 4 + 17 + 4 + 12 + 4, 14}, {24 + 4 + 17 + 4 + 24 + 4, 40}, {24 + 4 + 17, 100}};
  for (const auto& d : damage) {
    std::string bad = bytes;
    bad[d.at] = d.value;
    EXPECT_FALSE(ParseShaderAnswer(bad.data(), bad.size(), &read)) << d.at;
  }

  ShaderTranslationAnswer refused;
  refused.log = "no entry";
  const std::string refusal = SerializeShaderAnswer(refused);
  ASSERT_TRUE(ParseShaderAnswer(refusal.data(), refusal.size(), &read));
  EXPECT_FALSE(read.translated);
  EXPECT_EQ(read.log, "no entry");
}

}  // namespace
