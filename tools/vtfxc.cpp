// vtfxc: the PC shader compiler the shader variant build starts (as
// "..\fxc_pc.exe" beside the sources), over this project's stand-in compiler:
// the byte code it writes carries the program's source, which the GL
// executor translates. It takes the arguments the build passes:
//
//   vtfxc SOURCE /I<folder>/ /Fo<code file> /Fc<listing file> /T:<profile>
//         /Zpr [/E ENTRY] [/D<define>]... [/O3 | /Zi /Od]
//
// Includes are found beside the source, then in the /I folder. On success
// the last line of its output is "compilation succeeded; see <code file>"
// (the build's marker) and it ends with 0; otherwise the compiler's
// messages go to the error output and it ends with 1 (2 for arguments it
// does not know).
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/Graphics/GfxExtensions.h"
#include "platform/Graphics/GfxObjects.h"

namespace {

namespace ext = plat::gfx::ext;

bool ReadFile(const std::string& path, std::string* out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out->assign((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return true;
}

bool WriteFile(const std::string& path, const void* data, size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
  out.close();
  return out.good();
}

// Includes from the source's folder, then the include folder.
class FolderInclude : public ext::Include {
 public:
  FolderInclude(std::vector<std::string> folders) : folders_(std::move(folders)) {}
  int32_t Open(uint32_t, const char* name, const void*, const void** data, uint32_t* bytes) override {
    for (const std::string& folder : folders_) {
      std::string text;
      if (!ReadFile(folder + name, &text)) continue;
      auto kept = std::make_unique<std::string>(std::move(text));
      *data = kept->data();
      *bytes = static_cast<uint32_t>(kept->size());
      open_[kept->data()] = std::move(kept);
      return 0;
    }
    return -1;
  }
  int32_t Close(const void* data) override {
    open_.erase(data);
    return 0;
  }

 private:
  std::vector<std::string> folders_;
  std::map<const void*, std::unique_ptr<std::string>> open_;
};

std::string Message(plat::gfx::Blob* blob) {
  return blob ? std::string(static_cast<const char*>(blob->GetBufferPointer())) : std::string();
}

}  // namespace

int main(int argc, char** argv) {
  std::string source, includeFolder, codeFile, listingFile, profile, entry = "main";
  std::vector<std::string> defineTexts;
  // The source comes first (a host path may begin with "/" as switches do).
  if (argc > 1) source = argv[1];
  for (int i = 2; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument.rfind("/I", 0) == 0) {
      includeFolder = argument.substr(2);
    } else if (argument.rfind("/Fo", 0) == 0) {
      codeFile = argument.substr(3);
    } else if (argument.rfind("/Fc", 0) == 0) {
      listingFile = argument.substr(3);
    } else if (argument.rfind("/T:", 0) == 0) {
      profile = argument.substr(3);
    } else if (argument == "/E" && i + 1 < argc) {
      entry = argv[++i];
    } else if (argument.rfind("/D", 0) == 0 && argument.size() > 2) {
      defineTexts.push_back(argument.substr(2));
    } else if (argument == "/Zpr" || argument == "/O3" || argument == "/Zi" || argument == "/Od") {
      // Row-major matrices are the stand-in's only packing; no optimiser.
    } else {
      std::fprintf(stderr, "vtfxc: unknown argument %s\n", argument.c_str());
      return 2;
    }
  }
  if (source.empty() || codeFile.empty() || profile.empty()) {
    std::fprintf(stderr, "vtfxc: a source, /Fo and /T: are needed\n");
    return 2;
  }
  std::string text;
  if (!ReadFile(source, &text)) {
    std::fprintf(stderr, "%s: error: cannot open the source\n", source.c_str());
    return 1;
  }
  // "NAME" or "NAME=VALUE" as the compiler's macros.
  std::vector<std::string> names, values;
  for (const std::string& define : defineTexts) {
    const size_t equals = define.find('=');
    names.push_back(define.substr(0, equals));
    values.push_back(equals == std::string::npos ? std::string("1") : define.substr(equals + 1));
  }
  std::vector<ext::Macro> macros;
  for (size_t i = 0; i < names.size(); ++i) macros.push_back({names[i].c_str(), values[i].c_str()});
  macros.push_back({nullptr, nullptr});
  FolderInclude include({source.substr(0, source.find_last_of('/') + 1), includeFolder});
  plat::gfx::Blob* code = nullptr;
  plat::gfx::Blob* messages = nullptr;
  const int32_t result = ext::CompileShader(text.data(), static_cast<uint32_t>(text.size()), macros.data(),
                                            &include, entry.c_str(), profile.c_str(),
                                            ext::kShaderPackMatrixRowMajor, &code, &messages, nullptr);
  const std::string said = Message(messages);
  if (messages) messages->Release();
  if (result != plat::gfx::kOk || !code) {
    std::fputs(said.c_str(), stderr);
    if (code) code->Release();
    return 1;
  }
  std::fputs(said.c_str(), stdout);
  const bool written = WriteFile(codeFile, code->GetBufferPointer(), code->GetBufferSize()) &&
                       (listingFile.empty() || WriteFile(listingFile, text.data(), text.size()));
  code->Release();
  if (!written) {
    std::fprintf(stderr, "%s: error: cannot write the code\n", codeFile.c_str());
    return 1;
  }
  std::printf("compilation succeeded; see %s\n", codeFile.c_str());
  return 0;
}
