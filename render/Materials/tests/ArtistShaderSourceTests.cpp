// The artist material's generated shader texts against whole-text golden
// files, their names and files, and the variant build that writes them.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "platform/Desktop.h"
#include "platform/Graphics/GfxExtensions.h"
#include "platform/Graphics/GfxObjects.h"
#include "platform/Graphics/GfxShaderSource.h"
#include "platform/Graphics/GfxShaderTranslate.h"
#include "render/Materials/REArtistCustom.h"
#include "render/Materials/REArtistShaderSource.h"
#include "render/Materials/tests/ArtistShaderGolden.h"
#include "render/Materials/tests/MaterialFixture.h"
#include "render/Resources/REResourceManager.h"
#include "testsupport/DebugCapture.h"
#include "testsupport/TempGameFolder.h"

namespace materialtest {
namespace {

// Lighting switched off, nothing else on: the bare material.
TREArtistShaderInputs Bare(int32_t bits = 0, int32_t flags = 0) {
  // Everything but bits and flags keeps the value the struct is constructed with, so the golden
  // texts built on this depend on those defaults as well.
  TREArtistShaderInputs in;
  in.bits = bits;
  in.flags = flags;
  return in;
}

// The lighting option as constructed: both switches on, counts 0.
TREArtistShaderInputs Constructed(int32_t bits = 0, int32_t flags = 0) {
  TREArtistShaderInputs in = Bare(bits, flags);
  // The counts are left alone on purpose: a case that wants lights sets a count after this call,
  // and one that does not gets the switch-on, count-0 text.
  in.useDirectional = in.usePoint = true;
  in.fog = true;
  in.diffuse = true;
  return in;
}

// One generated text and what it must equal. The same inputs can feed either stage, so vertex
// picks the generator, and a name may appear twice, once for each stage.
struct GoldenCase {
  const char* name;
  bool vertex;
  TREArtistShaderInputs in;
  const char* golden;
};

// The order is part of the contract: the locale test below builds this list twice and pairs the
// entries by index, and it picks the specular case as number 3. Add new cases after that one, or
// change the index with them.
std::vector<GoldenCase> GoldenCases() {
  std::vector<GoldenCase> cases;
  TREArtistShaderInputs diffuseFog = Bare();
  diffuseFog.diffuse = diffuseFog.fog = true;
  // Multipliers without their options change nothing.
  diffuseFog.specularMultiplier = diffuseFog.reflectionMultiplier = true;
  cases.push_back({"diffuse_fog_unlit", false, diffuseFog, kGoldenDiffuseFogUnlitPS});
  cases.push_back({"bare", false, Bare(), kGoldenBarePS});
  // Copied from the first case, so the dither bit is the only input that differs between the two
  // golden texts.
  TREArtistShaderInputs dithered = diffuseFog;
  dithered.bits = kArtistVariantDither;
  cases.push_back({"dither", false, dithered, kGoldenDitherPS});
  TREArtistShaderInputs specular = Constructed();
  specular.specular = true;
  // Size and strength are set here rather than left to the defaults, because the locale test
  // searches this case's text for the 8 printed with two decimals.
  specular.specularSize = 8.0f;
  specular.specularStrength = 1.0f;
  cases.push_back({"specular_defaults", false, specular, kGoldenSpecularDefaultsPS});
  TREArtistShaderInputs relief = Constructed();
  relief.relief = true;
  relief.reliefStrength = 1.0f;
  cases.push_back({"relief_without_lod", false, relief, kGoldenReliefWithoutLodPS});
  // The variant bit asks for point lights while the count stays 0, the edge where the pixel text
  // has the variant but no light to add.
  TREArtistShaderInputs pointNone = Constructed(kArtistVariantPointLight);
  cases.push_back({"point_light_count_0", false, pointNone, kGoldenPointLightCount0PS});
  TREArtistShaderInputs perVertex = Constructed();
  // With the point switch off, the directional one is still on from Constructed, again with a
  // count of 0.
  perVertex.usePoint = false;
  cases.push_back({"directional_count_0", false, perVertex, kGoldenDirectionalCount0PS});

  TREArtistShaderInputs rigid = Bare();
  rigid.diffuse = rigid.useDirectional = true;
  // Two is the highest directional count the inputs take from a resource, so this case covers the
  // fullest directional part of the vertex text.
  rigid.directionalCount = 2;
  cases.push_back({"rigid_unlit", true, rigid, kGoldenRigidUnlitVS});
  TREArtistShaderInputs rigidVertexLit = rigid;
  // Same inputs apart from the count, so this golden text shows what a switched-on directional
  // option leaves behind when it has no lights.
  rigidVertexLit.directionalCount = 0;
  cases.push_back({"rigid_directional_count_0", true, rigidVertexLit, kGoldenRigidDirectionalCount0VS});
  TREArtistShaderInputs points = Constructed(kArtistVariantPointLight);
  points.pointCount = 2;
  cases.push_back({"point_lights_2", true, points, kGoldenPointLights2VS});
  // Both stages are generated from the very same inputs as the entry before, so the two golden
  // texts describe a matching pair.
  cases.push_back({"point_lights_2", false, points, kGoldenPointLights2PS});
  cases.push_back({"skinned", true, Constructed(0, kArtistVariantWeight), kGoldenSkinnedVS});
  // Starts from the specular case, so the wind and level-of-detail parts are checked together with
  // specular, fog, diffuse and both light switches.
  TREArtistShaderInputs wind = specular;
  wind.wind = wind.lod = true;
  wind.flags = kArtistVariantWindPulse;
  cases.push_back({"wind_lod", true, wind, kGoldenWindLodVS});
  // Reflection on the bare material, without fog, diffuse or lights: whatever the vertex text
  // carries beyond the bare one comes from reflection alone.
  TREArtistShaderInputs reflection = Bare();
  reflection.reflection = true;
  reflection.fresnelMax = 1.0f;
  cases.push_back({"reflection_eye_line", true, reflection, kGoldenReflectionEyeLineVS});
  return cases;
}

std::string Generated(const GoldenCase& c) {
  return c.vertex ? ArtistVertexShaderText(c.in) : ArtistPixelShaderText(c.in);
}

TEST(ArtistShaderSource, TextsMatchTheirGoldenFiles) {
  for (const GoldenCase& c : GoldenCases()) {
    const std::string text = Generated(c);
    // The comparison is by content and covers the whole text, white space included. EXPECT lets
    // the loop go on, so one run reports every case that differs.
    EXPECT_EQ(text, c.golden) << c.name << (c.vertex ? " VS" : " PS");
  }
}

// Switches the process to a locale whose decimal separator is a comma: an
// installed "de_DE", else one made from the system's locale sources (the
// locales package) in a temporary folder that LOCPATH names. The locale and
// LOCPATH come back when it goes.
class CommaLocale {
 public:
  // The constructor cannot report failure by itself: each early return leaves active_ false, and
  // the caller has to ask Active() before relying on the comma.
  CommaLocale() {
    const char* locale = std::setlocale(LC_ALL, nullptr);
    // A null argument only queries the locale. The returned string may be overwritten by the next
    // setlocale call, so it is copied before Use() changes anything.
    savedLocale_ = locale ? locale : "C";
    if (const char* path = std::getenv("LOCPATH")) {
      // Kept apart from the value, so that a LOCPATH that was set but empty comes back as empty
      // and one that was absent is removed again.
      hadPath_ = true;
      savedPath_ = path;
    }
    // With an installed locale nothing is created: folder_ stays empty, and the destructor then
    // has no folder to remove.
    if (Use()) return;
    // mkdtemp replaces the six X characters in place, so this has to be a writable array and not a
    // pointer to a literal.
    char folder[] = "/tmp/vt-locale-XXXXXX";
    if (mkdtemp(folder) == nullptr) return;
    // Stored before localedef runs, so the destructor also removes the folder when building the
    // locale fails halfway.
    folder_ = folder;
    // The slash in the output path makes localedef write a plain folder there instead of adding to
    // the system's archive. The folder's last part, de_DE, must be one of the names that Use()
    // tries.
    const std::string make = "localedef -i de_DE -f ISO-8859-1 '" + folder_ + "/de_DE' >/dev/null 2>&1";
    if (std::system(make.c_str()) != 0) return;
    // Must precede the second Use(), since setlocale consults LOCPATH when it looks a locale up.
    // The 1 replaces a value that is already there.
    setenv("LOCPATH", folder_.c_str(), 1);
    Use();
  }
  ~CommaLocale() {
    std::setlocale(LC_ALL, savedLocale_.c_str());
    if (hadPath_)
      setenv("LOCPATH", savedPath_.c_str(), 1);
    else
      unsetenv("LOCPATH");
    if (!folder_.empty()) std::system(("rm -rf '" + folder_ + "'").c_str());
  }
  bool Active() const { return active_; }

 private:
  // Tries the names in turn and stops at the first that yields a comma. The separator is checked
  // too, because a successful setlocale alone does not prove it; localeconv describes the current
  // locale, so it has to come second in the condition.
  bool Use() {
    for (const char* name : {"de_DE.UTF-8", "de_DE"})
      if (std::setlocale(LC_ALL, name) != nullptr && std::localeconv()->decimal_point[0] == ',') return active_ = true;
    return false;
  }

  std::string savedLocale_, savedPath_, folder_;
  bool hadPath_ = false, active_ = false;
};

TEST(ArtistShaderSource, NumbersKeepTheirPointUnderAnyLocale) {
  std::vector<std::string> under;
  {
    // The inner scope bounds the locale: the texts are generated inside it, while the comparisons
    // run after the destructor has restored the old one.
    CommaLocale comma;
    ASSERT_TRUE(comma.Active()) << "no locale with a decimal comma: the locales package is missing";
    char printed[16];
    // Proves that the comma really reaches the C library's formatting. Without this check the test
    // would pass even if the locale had no effect on printed numbers.
    std::snprintf(printed, sizeof printed, "%.2f", 8.0);
    ASSERT_STREQ(printed, "8,00") << "the process prints with a comma now";
    for (const GoldenCase& c : GoldenCases()) under.push_back(Generated(c));
  }
  // The list is built afresh under the restored locale. It has the same order as before, so
  // under[i] belongs to cases[i].
  const std::vector<GoldenCase> cases = GoldenCases();
  for (size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(under[i], cases[i].golden) << cases[i].name;
  // Index 3 is the specular case, whose size 8.0f must appear with a point. This names the number
  // at stake, where the whole-text comparison would only show a difference.
  EXPECT_NE(under[3].find("SpecularPower         8.00\n"), std::string::npos);
}

// The semantics a text's struct declares ("name : SEMANTIC").
std::set<std::string> Semantics(const std::string& text, const std::string& structName) {
  std::set<std::string> out;
  // The struct has to be present: if it is not found, begin is npos and substr throws. The body
  // ends at the first closing brace, so the struct may not contain nested braces.
  const size_t begin = text.find("struct " + structName);
  const size_t end = text.find("}", begin);
  // Static because the combination test calls this twice for each of 8192 masks, and building a
  // regex is slow. A member ending in ": TEXCOORD0;" yields TEXCOORD0.
  static const std::regex member(R"(:\s*([A-Z]+[0-9]*)\s*;)");
  // Needs to be a named string: the regex iterators point into it, and a temporary would be gone
  // before the loop runs.
  const std::string body = text.substr(begin, end - begin);
  for (std::sregex_iterator it(body.begin(), body.end(), member), last; it != last; ++it) out.insert((*it)[1]);
  return out;
}

// One of the 8192 combinations of the switches, the light counts, bits and
// flags walked along with them.
constexpr uint32_t kCombinations = 1u << 13;
TREArtistShaderInputs Combination(uint32_t mask) {
  TREArtistShaderInputs in;
  // Bit i of the mask drives entry i. A new switch needs an entry here, a higher loop bound and a
  // larger shift in kCombinations, or some combinations are never reached.
  bool* switches[] = {&in.diffuse,   &in.normalMap,  &in.relief,   &in.specular,       &in.specularMultiplier,
                      &in.reflection, &in.reflectionMultiplier, &in.lod, &in.maskAlpha, &in.fog,
                      &in.wind,      &in.useDirectional, &in.usePoint};
  for (uint32_t i = 0; i < 13; ++i) *switches[i] = (mask >> i) & 1u;
  // Counts, bits and flags are digits of the mask, with divisors 3, 3*3 = 9 and 9*4 = 36, so they
  // repeat after 144 masks. Mask 100 gives directionalCount 1, pointCount 0, bits 3 and flags 2,
  // with relief, reflection and reflectionMultiplier switched on.
  in.directionalCount = static_cast<int32_t>(mask % 3);
  in.pointCount = static_cast<int32_t>((mask / 3) % 3);
  in.bits = static_cast<int32_t>((mask / 9) % 4);
  in.flags = static_cast<int32_t>((mask / 36) % 4);
  in.specularSize = 8.0f;
  return in;
}

TEST(ArtistShaderSource, EveryCombinationFeedsThePixelShaderFromTheVertexShader) {
  // Checks one direction only: each semantic the pixel shader reads must be written by the vertex
  // shader of the same inputs, while the vertex shader may write more than is read.
  for (uint32_t mask = 0; mask < kCombinations; ++mask) {
    const TREArtistShaderInputs in = Combination(mask);
    const std::string pixel = ArtistPixelShaderText(in);
    const std::string vertex = ArtistVertexShaderText(in);
    std::set<std::string> outputs = Semantics(vertex, "VS_OUTPUT");
    for (const std::string& input : Semantics(pixel, "PS_INPUT"))
      ASSERT_TRUE(outputs.count(input)) << input << " of mask " << mask << "\n" << pixel << "\n" << vertex;
    // Neither text may contain a percent sign, so a format directive that reached the output
    // unexpanded fails here. ASSERT stops at the first bad mask instead of reporting thousands.
    ASSERT_EQ(pixel.find('%'), std::string::npos) << mask;
    ASSERT_EQ(vertex.find('%'), std::string::npos) << mask;
  }
}

// The headers as the device's compiler finds them.
class HeaderInclude : public plat::gfx::ext::Include {
 public:
  // Looks the include up by its exact name and hands out the header's own characters without
  // copying, with a length that leaves out the terminating zero. An unknown name fails the
  // include.
  int32_t Open(uint32_t, const char* name, const void*, const void** data, uint32_t* bytes) override {
    for (const TREArtistShaderHeader& header : ArtistShaderHeaders())
      if (std::string(header.name) == name) {
        *data = header.text;
        *bytes = static_cast<uint32_t>(std::strlen(header.text));
        return plat::gfx::kOk;
      }
    return plat::gfx::kFail;
  }
  // Nothing to free, since Open allocates nothing.
  int32_t Close(const void*) override { return plat::gfx::kOk; }
};

// The text through the device's compiler and the GL executor's translation;
// the GLSL, or "" after a failure.
std::string Translated(const std::string& text, bool vertex) {
  namespace gfx = plat::gfx;
  // Lives on the stack for the whole compile, which calls back into it for each include.
  HeaderInclude include;
  gfx::Blob* code = nullptr;
  gfx::Blob* messages = nullptr;
  const int32_t result =
      gfx::ext::CompileShader(text.data(), static_cast<uint32_t>(text.size()), nullptr, &include, "main",
                              vertex ? "vs_2_0" : "ps_2_0", gfx::ext::kShaderPackMatrixRowMajor, &code, &messages,
                              nullptr);
  // Any message counts as a failure, even when the compile itself succeeds, so a warning in a
  // generated text also fails the test.
  if (messages) {
    ADD_FAILURE() << static_cast<const char*>(messages->GetBufferPointer());
    messages->Release();
  }
  // No failure is recorded here, so a compile that fails silently is noticed by the caller, which
  // treats an empty result as an error.
  if (result != gfx::kOk || code == nullptr) return "";
  gfx::ext::ShaderSource source;
  const bool found = gfx::ext::FindShaderSource(code->GetBufferPointer(), code->GetBufferSize(), &source);
  code->Release();
  gfx::TranslatedShader translated;
  std::string log;
  // Translation is tried only when the source was found. If it was not, the log is still empty and
  // the printed text is the only clue.
  if (!found || !gfx::TranslateShader(source, vertex, &translated, &log)) {
    ADD_FAILURE() << log << "\n" << text;
    return "";
  }
  return translated.glsl;
}

// The names a GLSL stage declares with the qualifier ("in" or "out").
std::set<std::string> Interface(const std::string& glsl, const std::string& qualifier) {
  std::set<std::string> names;
  // Accepts declarations at the start of a line, with or without a layout(...) prefix, whose name
  // begins with vt_. For "out", the line "out vec4 vt_A;" gives vt_A, which is the third group.
  // Built-in gl_ names are passed over.
  const std::regex declaration("(^|\\n)(layout\\([^)]*\\) )?" + qualifier + " [a-z0-9]+ (vt_[A-Za-z0-9_]+);");
  for (std::sregex_iterator it(glsl.begin(), glsl.end(), declaration), last; it != last; ++it) names.insert((*it)[3]);
  return names;
}

// Each distinct text of the combinations compiles with the headers and
// translates for the GL executor; what a pixel stage reads its vertex stage
// writes under the same name.
TEST(ArtistShaderSource, EveryCombinationCompilesForTheGlExecutor) {
  // Skipped rather than failed, because Translated would report an error for each text where there
  // is no translator.
  if (!plat::DesktopBuilt()) GTEST_SKIP() << "no translator in this build";
  std::map<std::string, std::string> vertexGlsl, pixelGlsl;
  // A set, because different masks can give identical texts, for instance when a multiplier is on
  // without its option. Each distinct pair is then examined once.
  std::set<std::pair<std::string, std::string>> pairs;
  for (uint32_t mask = 0; mask < kCombinations; ++mask) {
    const TREArtistShaderInputs in = Combination(mask);
    pairs.insert({ArtistVertexShaderText(in), ArtistPixelShaderText(in)});
  }
  for (const auto& [vertex, pixel] : pairs) {
    // One vertex text can go with several pixel texts and the reverse, so the GLSL is cached under
    // its source text and each text is translated only once.
    if (!vertexGlsl.count(vertex)) vertexGlsl[vertex] = Translated(vertex, true);
    if (!pixelGlsl.count(pixel)) pixelGlsl[pixel] = Translated(pixel, false);
    const std::string& vs = vertexGlsl[vertex];
    const std::string& ps = pixelGlsl[pixel];
    // An empty string is how Translated signals failure; going on would compare against an empty
    // set of outputs.
    ASSERT_FALSE(vs.empty() || ps.empty());
    const std::set<std::string> outputs = Interface(vs, "out");
    for (const std::string& input : Interface(ps, "in"))
      ASSERT_TRUE(outputs.count(input)) << input << "\n" << ps << "\n" << vs;
  }
  std::printf("%zu vertex and %zu pixel texts translated\n", vertexGlsl.size(), pixelGlsl.size());
}

// The generators' inputs from the resource: a texture switches its part on
// only once its link gave one.
TEST(ArtistShaderSource, TheTexturesTheResourceHoldsSwitchTheirParts) {
  TREArtistCustomMR resource;
  TERef texture;
  // One texture object serves both links below, since only the presence of a texture matters to
  // the switches.
  texture.Adopt(new TRETexture);
  TREArtistShaderInputs in = ArtistShaderInputs(resource, 0, 0);
  EXPECT_FALSE(in.diffuse);
  EXPECT_FALSE(in.normalMap);
  resource.diffuseTexture = texture.Get();
  resource.normalMapTexture = texture.Get();
  in = ArtistShaderInputs(resource, 0, 0);
  EXPECT_TRUE(in.diffuse);
  EXPECT_TRUE(in.normalMap);
  // Clearing one link must not affect the other, and the inputs have to follow the resource as it
  // is at the time of each call, not an earlier state.
  resource.diffuseTexture = nullptr;
  EXPECT_FALSE(ArtistShaderInputs(resource, 0, 0).diffuse);
  EXPECT_TRUE(ArtistShaderInputs(resource, 0, 0).normalMap);
}

TEST(ArtistShaderSource, StoredLightCountsOutsideTheirRangeAreHeldToIt) {
  // A pack may hold any count: the texts only have registers for two.
  TREArtistCustomMR resource;
  struct {
    // The lowest int32_t is written as a subtraction because 2147483648 by itself does not fit an
    // int.
    int32_t stored, used;
  } cases[] = {{-2147483647 - 1, 0}, {-1, 0}, {1, 1}, {2, 2}, {1000, 2}};
  for (const auto& c : cases) {
    resource.lighting.pointLightCount = c.stored;
    resource.lighting.directionalLightCount = c.stored;
    // Held when the inputs are built, so the generators only see 0 to 2: a stored -1 becomes 0 and
    // a stored 1000 becomes 2, while 1 and 2 pass unchanged.
    const TREArtistShaderInputs in = ArtistShaderInputs(resource, kArtistVariantPointLight, 0);
    EXPECT_EQ(in.pointCount, c.used) << c.stored;
    EXPECT_EQ(in.directionalCount, c.used) << c.stored;
    // The size limit holds for the stored 1000 too, so the text must not grow with the stored
    // count.
    EXPECT_LT(ArtistVertexShaderText(in).size(), 4096u) << c.stored;
  }
}

TEST(ArtistShaderSource, VariantNamesAndFiles) {
  // Bits 3 adds both PointLight and soDither, and flags 3 adds Weight and WindPulse. The flags
  // enter vertex names only: the pixel name below is given flags 3 as well and shows none of them.
  EXPECT_EQ(ArtistVariantName("Prop", 3, 3, true), "Prop - PointLight - soDither - Weight - WindPulse");
  EXPECT_EQ(ArtistVariantName("Prop", 2, 3, false), "Prop - soDither");
  TEString path;
  // The base path is joined as it stands, so it brings its own trailing backslash; an empty one
  // gives a relative path.
  ASSERT_TRUE(ArtistShaderFile("C:\\Game\\", "Prop - Weight", true, &path));
  EXPECT_STREQ(path.CStr(), "C:\\Game\\Shaders\\VS\\Shader - Prop - Weight.vsh");
  // Dots inside a name are allowed. Only the name that is exactly ".." is refused below, next to
  // separators, a colon and control characters.
  ASSERT_TRUE(ArtistShaderFile("", "a..b", false, &path));
  EXPECT_STREQ(path.CStr(), "Shaders\\PS\\Shader - a..b.psh");
  // Started after the accepted names, so the count of six below means one message for each refused
  // name.
  testsupport::DebugCapture capture;
  for (const char* refused : {"a\\b", "a/b", "C:x", "..", "tab\there", "line\nend"})
    EXPECT_FALSE(ArtistShaderFile("C:\\Game\\", refused, false, &path)) << refused;
  const std::vector<std::string> messages = capture.Messages();
  ASSERT_EQ(messages.size(), 6u);
  // rfind at position 0 is a starts-with test; the message text is led by its level, here 4.
  EXPECT_EQ(messages[0].rfind("4:", 0), 0u) << messages[0];
}

TEST_F(MaterialTest, TheVariantBuildWritesEveryVariantInFlagsMajorOrder) {
  testsupport::TempGameFolder folder;
  // Both target folders exist before the build; the last part of this test covers a base path
  // whose folder does not.
  folder.MakeFolder("Game/Shaders/PS");
  folder.MakeFolder("Game/Shaders/VS");
  TREResourceManager manager;
  manager.SetBasePath("C:\\Game\\");
  auto* resource = new TREArtistCustomMR;
  resource->SetSecondName("Prop");
  // These settings, with the weights and the point light switch as constructed, open all four
  // choices: two bits give 4 pixel variants, and the two flags multiply them to 16 vertex
  // variants.
  resource->dither = 1;
  resource->wind.use = 1;
  resource->lighting.pointLightCount = 2;
  ASSERT_EQ(manager.RegisterResource(resource, "Prop", -1), S_OK);
  ASSERT_EQ(resource->GetOwner(), &manager);

  TERef holder;
  ASSERT_EQ(resource->CreateMaterial(holder), S_OK);
  ASSERT_EQ(resource->vertexVariants.GetCount(), 16);
  ASSERT_EQ(resource->pixelVariants.GetCount(), 4);
  for (int32_t i = 0; i < 16; ++i) {
    auto* item = static_cast<TREACVSListItem*>(resource->vertexVariants.GetItem(i));
    // The index is flags * 4 + bits. Item 13 has flags 3 and bits 1, so its name is "Prop -
    // PointLight - Weight - WindPulse".
    EXPECT_EQ(item->flags, i / 4) << i;
    EXPECT_EQ(item->bits, i % 4) << i;
    EXPECT_EQ(item->shader.GetOwner(), &manager);
    const std::string name = ArtistVariantName("Prop", i % 4, i / 4, true);
    EXPECT_STREQ(item->shader.GetSecondName().CStr(), name.c_str());
    // Generating the text again from the same resource, bits and flags ties three things together:
    // the item's place in the list, its file name and the file's content.
    EXPECT_EQ(folder.HostBytes("Game/Shaders/VS/Shader - " + name + ".vsh"),
              ArtistVertexShaderText(ArtistShaderInputs(*resource, i % 4, i / 4)));
    EXPECT_STREQ(item->shader.sourcePaths[2].CStr(), ("C:\\Game\\Shaders\\VS\\Shader - " + name + ".vsh").c_str());
  }
  EXPECT_TRUE(folder.IsHostFolder("Game/Shaders/PS"));
  EXPECT_EQ(folder.HostBytes("Game/Shaders/PS/Shader - Prop - PointLight - soDither.psh"),
            ArtistPixelShaderText(ArtistShaderInputs(*resource, 3, 0)));

  // Saved variants are kept until Refresh asks for a rebuild.
  TEObject* first = resource->vertexVariants.GetItem(0);
  ASSERT_EQ(resource->CreateMaterial(holder), S_OK);
  EXPECT_EQ(resource->vertexVariants.GetItem(0), first);
  EXPECT_TRUE(SetObjectProperty(resource, "Refresh", 0));
  // With all four choices off, only bits 0 and flags 0 remain, so each list drops to a single
  // entry. The light count is still 2; the switch alone rules the variant out.
  resource->weightsNeeded = 0;
  resource->wind.use = 0;
  resource->dither = 0;
  resource->lighting.usePointLights = 0;
  ASSERT_EQ(resource->CreateMaterial(holder), S_OK);
  // The build clears the request itself; otherwise each later CreateMaterial would build again.
  EXPECT_EQ(resource->refresh, 0);
  EXPECT_EQ(resource->vertexVariants.GetCount(), 1);
  EXPECT_EQ(resource->pixelVariants.GetCount(), 1);

  // A name that cannot be a file: nothing written, the build goes on.
  resource->SetSecondName("..");
  // Needed for each further step: with variants already in the lists, CreateMaterial would keep
  // them and never reach the file name.
  resource->refresh = 1;
  testsupport::DebugCapture capture;
  ASSERT_EQ(resource->CreateMaterial(holder), S_OK);
  // The variant exists in memory although it has no file, so a refused name costs only the saved
  // text.
  EXPECT_EQ(resource->vertexVariants.GetCount(), 1);
  EXPECT_FALSE(capture.Messages().empty());
  EXPECT_EQ(folder.HostBytes("Game/Shaders/Shader - .vsh"), "");
  // A file that cannot be written is logged at level 4; the build goes on.
  resource->SetSecondName("Unwritten");
  resource->refresh = 1;
  manager.SetBasePath("C:\\NoSuchFolder\\");
  ASSERT_EQ(resource->CreateMaterial(holder), S_OK);
  EXPECT_EQ(resource->vertexVariants.GetCount(), 1);
  // The capture has been running since the refused name, so this looks for the particular message
  // instead of just any.
  EXPECT_TRUE(capture.Contains(4, "ArtistCustom: cannot write")) << "level 4";
  // Taken off the manager while the object is surely alive; after Release the pointer may no
  // longer be used.
  manager.UnregisterResource(resource);
  resource->Release();
}

}  // namespace
}  // namespace materialtest
