/*
 * Turns a shader source file into variants the device can use at once. ReadSource loads the text
 * and its includes once per call, CompileVariant then runs for each key, and the two public
 * functions choose the keys. The byte code goes into platform slot 0 whichever source index was
 * read. A variant is looked up only after its compile and its device shader have succeeded, so a
 * failure up to there leaves the stored code as it was.
 */
#include "render/Resources/REShaderCompile.h"

#include <algorithm>
#include <string>

#include "base/Resource/EResource.h"
#include "base/Storage/EStream.h"
#include "base/System/EDebug.h"
#include "base/Text/EStrings.h"
#include "render/Device/REDevice.h"
#include "render/Device/REShaderProgram.h"
#include "render/Resources/REShaderBuild.h"
#include "render/Resources/REShaderResource.h"

namespace {

bool ReadWholeFile(const std::string& path, std::string* text) {
  TEMemoryStream file;
  if (Failed(file.LoadFile(path.c_str()))) return false;
  text->assign(reinterpret_cast<const char*>(file.GetBuffer()), static_cast<size_t>(file.GetSize()));
  return true;
}

// The folder part of an engine path, with its separator ("" for none).
std::string FolderOf(const std::string& path) {
  const size_t at = path.find_last_of("\\/");
  return at == std::string::npos ? std::string() : path.substr(0, at + 1);
}

// Separators and ":" are refused so that folder + name stays in the folder GatherIncludes picked.
// The unsigned cast keeps bytes from 0x80 up from counting as control characters where char is
// signed.
bool PlainFileName(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (char ch : name)
    if (ch == '\\' || ch == '/' || ch == ':' || static_cast<unsigned char>(ch) < 0x20) return false;
  return true;
}

// Every #include "name" of the text as an include resource of that name, read
// from the source's folder or the one above it. False (logged) for a name
// that is not one plain file name or a file found in neither.
bool GatherIncludes(const std::string& text, const std::string& sourcePath, TEResourceList* includes) {
  const std::string folder = FolderOf(sourcePath);
  // Cuts the trailing separator and takes the folder again: "C:\Shaders\PC\" gives "C:\Shaders\".
  // From "PC\" alone nothing is left, and no second folder is tried.
  const std::string parent = folder.empty() ? std::string() : FolderOf(folder.substr(0, folder.size() - 1));
  for (size_t at = text.find("#include"); at != std::string::npos; at = text.find("#include", at + 1)) {
    const size_t open = text.find_first_not_of(" \t", at + 8);
    if (open == std::string::npos || text[open] != '"') continue;
    const size_t close = text.find('"', open + 1);
    const size_t lineEnd = text.find_first_of("\r\n", open);
    // A closing quote on a later line does not belong to this name. Without a line end lineEnd is
    // npos, the largest value, so a last line without a break still passes.
    if (close == std::string::npos || close > lineEnd) continue;
    const std::string name = text.substr(open + 1, close - open - 1);
    if (includes->IndexOfSecondName(name.c_str()) >= 0) continue;
    std::string included;
    if (!PlainFileName(name) || (!ReadWholeFile(folder + name, &included) &&
                                 (parent.empty() || !ReadWholeFile(parent + name, &included)))) {
      DebugPrintf("Shader compile error in \"%s\": cannot include \"%s\"\n", 4, sourcePath.c_str(), name.c_str());
      return false;
    }
    auto* resource = new TREIncludeShaderResource;
    resource->SetSecondName(name.c_str());
    resource->includeText = included.c_str();
    includes->Add(resource);
    // The list keeps the resource alive from Add on; this gives up the creator's own reference and
    // so has to come after it.
    resource->Release();
  }
  return true;
}

// One variant of the key: compiled, its code kept for the platform the
// program runs on, its device shader made.
HRESULT CompileVariant(TREShaderResource* resource, const std::string& text, const std::string& path,
                       TEResourceList* includes, const TEStrings* defines, uint32_t key, bool vertex,
                       TREDevice* device) {
  TEStringList keyDefines;
  for (int32_t i = 0; defines && i < defines->GetCount(); ++i) keyDefines.Add(defines->GetItem(i)->CStr(), 0);
  // Starts at 2 because key 1 is the basic variant, without a define. The test for 0 ends the loop
  // when the shift pushes the top bit out. Pixel key 0x30 adds DO_GBUFFER1 and DO_GBUFFER2 after
  // the caller's defines.
  for (uint32_t bit = 2; bit != 0 && bit <= key; bit <<= 1)
    if ((key & bit) && *resource->GetVariantDefine(bit)) keyDefines.Add(resource->GetVariantDefine(bit), 0);
  TEStringList messages;
  std::string code;
  HRESULT result = device->CompileShaderCode(text.c_str(), includes, &keyDefines, vertex ? 1 : 0, &code, &messages);
  // Logged before the result is tested, so messages of a successful compile appear too.
  for (int32_t i = 0; i < messages.GetCount(); ++i)
    DebugPrintf("Shader compile error in \"%s\": %s\n", 4, path.c_str(), messages.GetItem(i)->CStr());
  if (result < 0) return result;
  TERef shader;
  const int32_t size = static_cast<int32_t>(code.size());
  result = vertex ? device->CreateVertexShader(shader, code.data(), size)
                  : device->CreatePixelShader(shader, code.data(), size);
  if (result < 0 || shader.Get() == nullptr) {
    DebugPrintf("Shader compile error in \"%s\": the device refused the program\n", 4, path.c_str());
    return result < 0 ? result : kDeviceFailed;
  }
  TREShaderCode* variant = VariantOfKey(resource, key);
  if (variant == nullptr || !variant->SetCodeSize(size, 0)) return kDeviceFailed;
  std::copy(code.begin(), code.end(), variant->GetCode(0));
  variant->SetDeviceShader(shader.Get());
  // VariantOfKey may have appended a variant; the table is rebuilt so that a lookup by key finds
  // it.
  resource->variants.RebuildIndex();
  resource->variantKeys |= key;
  return 0;
}

// The source of the index with its includes; false (logged) when any of it
// cannot be read.
bool ReadSource(TREShaderResource* resource, int32_t index, TREDevice* device, std::string* text,
                std::string* path, TEResourceList* includes) {
  // Checked here for both public functions, which pass their arguments on unchecked and go further
  // only after true.
  if (resource == nullptr || device == nullptr || index < 0 || index >= TREShaderResource::kPlatforms) return false;
  const char* stored = resource->sourcePaths[index].CStr();
  *path = stored ? stored : "";
  if (path->empty()) return false;
  if (!ReadWholeFile(*path, text)) {
    DebugPrintf("Shader compile error in \"%s\": cannot read the source\n", 4, path->c_str());
    return false;
  }
  return GatherIncludes(*text, *path, includes);
}

}  // namespace

uint32_t PixelShaderKeywordBits(const char* text) {
  static const struct {
    const char* word;
    uint32_t bits;
  } kKeywords[] = {{"DITHER", kVariantDither},        {"ALPHA_TEST", kVariantDisableAlphaTest},
                   {"NORMAL_MAP", kVariantGBuffer1},  {"SHADOW_RECEIVE", kVariantGBuffer1},
                   {"SPECULAR", kVariantGBuffer2},    {"REFLECTION", kVariantGBuffer2},
                   {"VELOCITY", kVariantGBuffer2},    {"GLOW", kVariantGlowEnabled | kVariantGlowDisabled}};
  const std::string source = text ? text : "";
  uint32_t bits = 0;
  // Plain, case-sensitive search: a keyword counts anywhere in the text, even inside a comment or
  // a longer word. "SPECULAR" and "GLOW" together give 0x20 | 0xC0 = 0xE0.
  for (const auto& keyword : kKeywords)
    if (source.find(keyword.word) != std::string::npos) bits |= keyword.bits;
  return bits;
}

HRESULT CompileVertexShaderResource(const TEStrings* defines, int32_t index, TREVertexShaderResource* resource,
                                    TREDevice* device) {
  std::string text, path;
  TEResourceList includes;
  if (!ReadSource(resource, index, device, &text, &path, &includes)) return kDeviceFailed;
  return CompileVariant(resource, text, path, &includes, defines, kVariantBasic, true, device);
}

HRESULT CompilePixelShaderResource(TREPixelShaderResource* resource, int32_t index, const TEStrings* defines,
                                   TREDevice* device) {
  std::string text, path;
  TEResourceList includes;
  if (!ReadSource(resource, index, device, &text, &path, &includes)) return kDeviceFailed;
  const uint32_t mask = PixelShaderKeywordBits(text.c_str());
  HRESULT first = 0;
  // Every subset of the mask's bits, the empty one as the basic key.
  for (uint32_t subset = mask;; subset = (subset - 1) & mask) {
    // The step (subset - 1) & mask walks down through the subsets. NORMAL_MAP and SPECULAR give
    // mask 0x30: 0x30 is compiled, 0x20 refused by IsValidVariantKey, 0x10 compiled, and 0 becomes
    // key 1.
    const uint32_t key = subset == 0 ? kVariantBasic : subset;
    if (resource->IsValidVariantKey(key)) {
      const HRESULT result = CompileVariant(resource, text, path, &includes, defines, key, false, device);
      if (result < 0 && first >= 0) first = result;
    }
    // Tested at the end so that the empty subset is still compiled; stepping on from 0 would give
    // the mask again and never stop.
    if (subset == 0) break;
  }
  return first;
}
