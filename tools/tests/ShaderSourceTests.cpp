// The programs' sources against the names the renderer, the terrain and the
// game register: every registered program has exactly one line in the
// program lists of render/Shaders, kz/Terrain/Shaders and
// game/App/Client/Shaders, as the pack tool reads them, and every line's
// source compiles with its defines and translates for the GL executor (so
// no program of the sample's shader library is refused at run time). The
// name registries are the process's: no other suite of this binary
// registers names.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "base/System/EBaseLibrary.h"
#include "game/App/Engine/Core.h"
#include "platform/Desktop.h"
#include "platform/Graphics/GfxExtensions.h"
#include "platform/Graphics/GfxObjects.h"
#include "platform/Graphics/GfxShaderSource.h"
#include "platform/Graphics/GfxShaderTranslate.h"
#include "render/Device/REShaderProgram.h"
#include "render/Module/RenderModule.h"
#include "tools/ProgramList.h"

namespace {

namespace gfx = plat::gfx;

// A program of the lists with the folder its source is in.
struct Line : ProgramLine {
  std::string folder;
};

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::vector<Line> ProgramLists() {
  std::vector<Line> lines;
  for (const std::string folder : {VT_ENGINE_SHADERS, VT_TERRAIN_SHADERS, VT_GAME_SHADERS}) {
    std::vector<ProgramLine> list;
    std::string why;
    EXPECT_TRUE(ReadProgramList(folder, &list, &why)) << why;
    for (ProgramLine& program : list) {
      Line line;
      static_cast<ProgramLine&>(line) = std::move(program);
      line.folder = folder;
      lines.push_back(std::move(line));
    }
  }
  return lines;
}

class FolderInclude : public gfx::ext::Include {
 public:
  explicit FolderInclude(std::string folder) : folder_(std::move(folder)) {}
  int32_t Open(uint32_t, const char* name, const void*, const void** data, uint32_t* bytes) override {
    auto text = std::make_unique<std::string>(Read(folder_ + "/" + name));
    if (text->empty()) return -1;
    *data = text->data();
    *bytes = static_cast<uint32_t>(text->size());
    open_[text->data()] = std::move(text);
    return 0;
  }
  int32_t Close(const void* data) override {
    open_.erase(data);
    return 0;
  }

 private:
  std::string folder_;
  std::map<const void*, std::unique_ptr<std::string>> open_;
};

TEST(ShaderSources, EveryRegisteredProgramHasOneSourceThatBuildsAndTranslates) {
  ASSERT_EQ(InitRenderEngineModule(), S_OK);
  ASSERT_GE(RegisterGameClasses(), 0);
  // The device registers the blur's programs when its adapter starts.
  RegisterVertexShaderName("Filter4");
  RegisterPixelShaderName("Filter4");
  std::set<std::pair<bool, std::string>> registered, listed;
  for (int32_t id = 0; id < GetVertexShaderNameCount(); ++id)
    registered.insert({true, GetVertexShaderName(id)});
  for (int32_t id = 0; id < GetPixelShaderNameCount(); ++id)
    registered.insert({false, GetPixelShaderName(id)});
  const std::vector<Line> lines = ProgramLists();
  for (const Line& line : lines) {
    EXPECT_TRUE(listed.insert({line.vertex, line.name}).second) << "listed twice: " << line.name;
    EXPECT_TRUE(registered.count({line.vertex, line.name})) << "not registered: " << line.name;
  }
  for (const auto& [vertex, name] : registered)
    EXPECT_TRUE(listed.count({vertex, name}))
        << (vertex ? "vertex" : "pixel") << " program without a source: " << name;

  for (const Line& line : lines) {
    const std::string text = Read(line.folder + "/" + line.source);
    ASSERT_FALSE(text.empty()) << line.source;
    // The variants the build makes of a pixel source's features that the
    // main pass asks for: those writing the surface buffers too.
    std::vector<std::vector<std::string>> variants = {{}};
    if (!line.vertex && text.find("FEATURE_NORMAL_MAP") != std::string::npos) variants.push_back({"DO_GBUFFER1"});
    if (!line.vertex && text.find("FEATURE_SPECULAR") != std::string::npos)
      variants.push_back({"DO_GBUFFER1", "DO_GBUFFER2"});
    // The fading variants of the materials' programs.
    if (text.find("FEATURE_DITHER") != std::string::npos) variants.push_back({"DO_DITHER"});
    for (const std::vector<std::string>& variant : variants) {
      SCOPED_TRACE(line.name + (variant.empty() ? "" : " " + variant.back()));
      std::vector<std::string> names, values;
      for (const std::string& define : line.defines) {
        const size_t equals = define.find('=');
        names.push_back(define.substr(0, equals));
        values.push_back(equals == std::string::npos ? "1" : define.substr(equals + 1));
      }
      for (const std::string& define : variant) {
        names.push_back(define);
        values.push_back("1");
      }
      std::vector<gfx::ext::Macro> macros;
      for (size_t i = 0; i < names.size(); ++i) macros.push_back({names[i].c_str(), values[i].c_str()});
      macros.push_back({nullptr, nullptr});
      FolderInclude include(line.folder);
      gfx::Blob* code = nullptr;
      gfx::Blob* messages = nullptr;
      const int32_t result =
          gfx::ext::CompileShader(text.data(), static_cast<uint32_t>(text.size()), macros.data(), &include, "main",
                                  line.vertex ? "vs_3_0" : "ps_3_0", gfx::ext::kShaderPackMatrixRowMajor, &code,
                                  &messages, nullptr);
      if (messages) {
        ADD_FAILURE() << static_cast<const char*>(messages->GetBufferPointer());
        messages->Release();
      }
      ASSERT_EQ(result, gfx::kOk);
      gfx::ext::ShaderSource source;
      const bool found = gfx::ext::FindShaderSource(code->GetBufferPointer(), code->GetBufferSize(), &source);
      code->Release();
      ASSERT_TRUE(found);
      if (!plat::DesktopBuilt()) continue;  // no translator in this build
      gfx::TranslatedShader translated;
      std::string log;
      EXPECT_TRUE(gfx::TranslateShader(source, line.vertex, &translated, &log)) << log;
      // The buffers' outputs: 1 and 2 with the first define, 3 with both.
      const bool buffers = !variant.empty() && variant[0] == "DO_GBUFFER1";
      for (size_t output = 1; buffers && output <= variant.size() + 1; ++output)
        EXPECT_NE(translated.glsl.find("vt_target" + std::to_string(output)), std::string::npos) << translated.glsl;
    }
  }
  while (GetGameClassesCount() > 0) ShutdownGameClasses();
  ShutdownRenderEngineModule();
}

}  // namespace
