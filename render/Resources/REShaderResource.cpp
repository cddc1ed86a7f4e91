/*
 * Stores shader programs in tagged streams and gives their variant keys a meaning. The same
 * serialize methods read and write; steps for reading alone are guarded by the stream's mode. Key
 * bits are looked up in one table per program kind, so 0x2 is a bone count for vertex programs and
 * dithering for pixel programs. The variantKeys value is stored as a field, yet SerializeData sets
 * it anew from the variants at hand.
 */
#include "render/Resources/REShaderResource.h"

#include <string>

#include "base/Resource/EResourceManager.h"
#include "base/Storage/EStorageStream.h"
#include "base/Storage/EStream.h"
#include "base/System/EDebug.h"

namespace {

// A platform's size, code and path ids are neighbours, as 65, 66 and 67 for platform 1. They are
// part of the stored data, so a changed id no longer matches existing packs.
constexpr int32_t kPathIds[TREShaderResource::kPlatforms] = {62, 67, 72};
constexpr int32_t kOldSizeIds[TREShaderResource::kPlatforms] = {60, 65, 70};
constexpr int32_t kOldCodeIds[TREShaderResource::kPlatforms] = {61, 66, 71};

struct VariantBit {
  uint32_t bit;
  const char* define;
  const char* part;
};
constexpr VariantBit kVertexBits[] = {{0x2, "NUM_BONES=1", " 1B"}, {0x4, "NUM_BONES=3", " 3B"}, {0x8, "DO_DITHER", " DI"}};
constexpr VariantBit kPixelBits[] = {{0x2, "DO_DITHER", " DI"},          {0x4, "ENABLE_LODDING", " LD"},
                                     {0x8, "DISABLE_ALPHA_TEST", " DA"}, {0x10, "DO_GBUFFER1", " G1"},
                                     {0x20, "DO_GBUFFER2", " G2"},       {0x40, "GLOW_ENABLED", " GE"},
                                     {0x80, "GLOW_DISABLED", " GD"}};

template <size_t N>
const char* DefineOf(const VariantBit (&bits)[N], uint32_t bit) {
  // Matches one whole bit, so a combined value such as 0x30 gives "". CompileVariant reads the
  // answer's first character, which is why it may not be null.
  for (const VariantBit& b : bits)
    if (b.bit == bit) return b.define;
  return "";
}

template <size_t N>
TEString NameOf(const VariantBit (&bits)[N], uint32_t key) {
  TEString name;
  // Parts carry their own leading blank: pixel key 0x30 gives " G1 G2". Bits without a row add
  // nothing, so keys 0 and 1 both end as "Basic".
  for (const VariantBit& b : bits)
    if (key & b.bit) name.AppendCString(b.part);
  if (name.IsEmpty()) name = "Basic";
  return name;
}

bool SameNoCase(const TEString& a, const TEString& b) {
  const char* x = a.CStr() ? a.CStr() : "";
  const char* y = b.CStr() ? b.CStr() : "";
  for (; *x && *y; ++x, ++y)
    if (std::tolower(static_cast<unsigned char>(*x)) != std::tolower(static_cast<unsigned char>(*y))) return false;
  // At least one string has ended here, so equality means both have: "Glow" and "GlowMap" differ.
  return *x == *y;
}

}  // namespace

void TREShaderResource::SerializeFields(TEStorageStream* stream) {
  TREResource::SerializeFields(stream);
  for (int32_t p = 0; p < kPlatforms; ++p) stream->SerializeString(sourcePaths[p], kPathIds[p]);
  stream->SerializeString(entryPoint, 150);
  stream->SerializeStringList(defines, 151);
  stream->SerializeByteDefault(noFastPrecision, 0, 153);
  stream->SerializeByteDefault(debugBuild, 0, 154);
  stream->SerializeUIntDefault(variantKeys, 0, 155);
  stream->SerializeString(compilerOptions, 156);
  stream->SerializeByteDefault(optionsSetByHand, 0, 157);
  if (!stream->HasMode(kStorageModeRead)) return;
  if (entryPoint.IsEmpty()) entryPoint = "main";
  if (optionsSetByHand == 0) ResetCompilerOptions();
}

int32_t TREShaderResource::ResetCompilerOptions() {
  switch (GetShaderKind()) {
    case 0:
      compilerOptions = "";
      return 0;
    case 1:
      compilerOptions = "-nobcolor -po OutColorPrec=fp16";
      return 0;
    default:
      return GetShaderKind() - 1;
  }
}

void TREShaderResource::SerializeData(TEStorageStream* stream) {
  TREResource::SerializeData(stream);
  // These stay 0 when writing, so a stream written here does not lead a reader into the older
  // layout below.
  int32_t sizes[kPlatforms] = {0, 0, 0};
  for (int32_t p = 0; p < kPlatforms; ++p) stream->SerializeInt(sizes[p], kOldSizeIds[p]);
  if (stream->HasMode(kStorageModeRead) && (sizes[0] || sizes[1] || sizes[2])) {
    // The older layout: one variant of key 0 whose blocks follow the sizes.
    TERef hold;
    hold.Adopt(CreateShaderCode());
    auto* code = static_cast<TREShaderCode*>(hold.Get());
    bool complete = code != nullptr;
    for (int32_t p = 0; p < kPlatforms && complete; ++p) {
      if (sizes[p] == 0) continue;
      // A size from the stream is held against the bytes available before memory is taken for it,
      // so a negative or too large one fails without an allocation. The first failure ends the
      // loop.
      complete = sizes[p] > 0 && sizes[p] <= stream->GetAvailableBytes(kOldCodeIds[p]) &&
                 code->SetCodeSize(sizes[p], p);
      if (complete) stream->SerializeBytes(code->GetCode(p), sizes[p], kOldCodeIds[p]);
    }
    // The result of SerializeBytes shows only in the stream's state, hence the second test. Either
    // the variant is added with all its blocks or the stream is marked failed.
    if (complete && !stream->HasFailed()) {
      variants.Add(code);
      variants.RebuildIndex();
    } else {
      stream->SetFailed();
    }
  }
  stream->SerializeEmbedded(&variants, this, 152);
  // Replaces the value read under 155: variants of keys 0x10 and 0x30 give 0x30, and a key 0 adds
  // nothing.
  variantKeys = 0;
  for (int32_t i = 0; i < variants.GetCount(); ++i)
    if (TREShaderCode* code = variants.GetCode(i)) variantKeys |= code->key;
}

int32_t TREShaderResource::GetMemoryUsage() {
  int64_t total = 184;
  for (int32_t i = 0; i < variants.GetCount(); ++i)
    if (TREShaderCode* code = variants.GetCode(i))
      for (int32_t p = 0; p < kPlatforms; ++p) total += code->GetCodeSize(p);
  // The sum is kept in 64 bits so that large code blocks cannot turn it negative; it is capped
  // only here.
  return total > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int32_t>(total);
}

HRESULT TREShaderResource::AttachProgramOwner(TEObject* owner, uint32_t listClassId, const char* kindText) {
  // A second attach does not fail for programs.
  if (!IsAttached()) TREResource::AttachOwner(owner);
  TEResourceManager* manager =
      owner && owner->IsKindOf(TEResourceManager::kClassId) ? static_cast<TEResourceManager*>(owner) : nullptr;
  if (!manager) return S_OK;
  int32_t same = 0;
  TEResourceSelectionList& lists = manager->GetSelectionSet();
  for (int32_t l = 0; l < lists.GetCount(); ++l) {
    TEResourceList* list = lists.GetList(l);
    if (!list || !list->IsKindOf(listClassId)) continue;
    for (int32_t i = 0; i < list->GetCount(); ++i) {
      TEResource* other = list->GetResource(i);
      if (other && other != this && SameNoCase(other->GetName(), GetSecondName())) ++same;
    }
    // Only the first list of the class is searched, and several matches still give one log line.
    break;
  }
  if (same == 0) return S_OK;
  const std::string line = std::string("Default ") + kindText + " shader named '" +
                           (GetSecondName().CStr() ? GetSecondName().CStr() : "") + "' registered more than once!";
  DebugWrite(4, line.c_str());
  return -1;
}

HRESULT TREVertexShaderResource::AttachOwner(TEObject* owner) {
  return AttachProgramOwner(owner, TREVertexShaderResourceList::kClassId, "vertex");
}

bool TREVertexShaderResource::IsValidVariantKey(uint32_t key) const {
  // Bits 0x2 and 0x4 set different values of NUM_BONES and cannot go together; 0x8 lies outside
  // the mask and combines freely. So 0xA is valid and 0x6 is not.
  const uint32_t low = key & 7u;
  return low == 0 || low == 1 || low == 2 || low == 4;
}

const char* TREVertexShaderResource::GetVariantDefine(uint32_t bit) const { return DefineOf(kVertexBits, bit); }

TEString TREVertexShaderResource::GetVariantName(uint32_t key) const { return NameOf(kVertexBits, key); }

HRESULT TREPixelShaderResource::AttachOwner(TEObject* owner) {
  return AttachProgramOwner(owner, TREPixelShaderResourceList::kClassId, "pixel");
}

bool TREPixelShaderResource::IsValidVariantKey(uint32_t key) const {
  if ((key & 0x20u) && !(key & 0x10u)) return false;
  return !((key & 0x40u) && (key & 0x80u));
}

const char* TREPixelShaderResource::GetVariantDefine(uint32_t bit) const { return DefineOf(kPixelBits, bit); }

TEString TREPixelShaderResource::GetVariantName(uint32_t key) const { return NameOf(kPixelBits, key); }

HRESULT TREPixelShaderResource::LoadSourceText(const char* path) {
  // Cleared first, so that a failure below leaves an empty text and not the former one.
  sourceText_ = "";
  if (!path) return -1;
  TEFileStream file;
  const HRESULT opened = file.Open(TEFileStream::kModeRead, path, true);
  if (Failed(opened)) return opened;
  const int32_t size = file.GetSize();
  if (size < 0) return E_FAIL;
  std::string bytes(static_cast<size_t>(size), '\0');
  if (size > 0 && file.Read(bytes.data(), size) != size) return E_FAIL;
  // Lines joined by CR LF, whatever ended them in the file.
  std::string text;
  size_t start = 0;
  while (start < bytes.size()) {
    size_t end = bytes.find('\n', start);
    std::string line = bytes.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // The test of start keeps a blank first line, after which text is still empty: LF and x become
    // CR LF and x. A line break at the very end of the file is dropped.
    if (!text.empty() || start > 0) text += "\r\n";
    text += line;
    if (end == std::string::npos) break;
    start = end + 1;
  }
  sourceText_ = text.c_str();
  return S_OK;
}

// This is the form kept in packs; GatherIncludes fills includeText straight from a file instead.
void TREIncludeShaderResource::SerializeFields(TEStorageStream* stream) {
  TREResource::SerializeFields(stream);
  stream->SerializeString(includeText, 50);
}
