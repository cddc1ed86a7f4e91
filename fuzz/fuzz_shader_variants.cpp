// Reads arbitrary bytes as the archive of a shader program's variant list:
// a vertex program's table of 16 keys (first byte even) or a pixel
// program's of 256 (odd), with the byte-swapping reader when bit 3 is set.
// No code block may be larger than the archive, every byte of every block
// must be readable, a list that reads without failure holds only keys of its
// table, each found by its key, and it must write an archive that reads back
// to the same keys and bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "render/Device/REShaderProgram.h"
#include "testsupport/ArchiveIO.h"

namespace {

using testsupport::ReadArchive;
using testsupport::WriteArchive;

void CheckBlocks(const TREShaderCodeList& list, size_t limit) {
  volatile uint8_t sink = 0;
  for (int32_t i = 0; i < list.GetCount(); ++i) {
    const TREShaderCode* code = list.GetCode(i);
    if (!code) abort();
    for (int32_t p = 0; p < TREShaderCode::kPlatformCount; ++p) {
      const int32_t size = code->GetCodeSize(p);
      if (size < 0 || static_cast<size_t>(size) > limit || (size > 0 && !code->GetCode(p))) abort();
      for (int32_t b = 0; b < size; ++b) sink = sink ^ code->GetCode(p)[b];
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 1 << 20) return 0;
  static const HRESULT registered = RegisterObjectClass<TREShaderCode>();  // a second time only fails
  (void)registered;
  const uint8_t pick = data[0];
  const int32_t tableSize = (pick & 1) ? kPixelVariantTableSize : kVertexVariantTableSize;
  TREShaderCodeList list(tableSize);
  const bool clean = ReadArchive(list, data + 1, size - 1, (pick & 8) != 0);
  CheckBlocks(list, size);
  if (!clean) return 0;
  for (int32_t i = 0; i < list.GetCount(); ++i) {
    const TREShaderCode* code = list.GetCode(i);
    if (code->key >= static_cast<uint32_t>(tableSize) || !list.Find(code->key) ||
        list.Find(code->key)->key != code->key)
      abort();
  }

  TREShaderCodeList again(tableSize);
  if (!ReadArchive(again, WriteArchive(list)) || again.GetCount() != list.GetCount()) abort();
  for (int32_t i = 0; i < list.GetCount(); ++i) {
    const TREShaderCode* a = list.GetCode(i);
    const TREShaderCode* b = again.GetCode(i);
    if (a->key != b->key) abort();
    for (int32_t p = 0; p < TREShaderCode::kPlatformCount; ++p)
      if (a->GetCodeSize(p) != b->GetCodeSize(p) ||
          (a->GetCodeSize(p) > 0 &&
           std::memcmp(a->GetCode(p), b->GetCode(p), static_cast<size_t>(a->GetCodeSize(p)))))
        abort();
  }
  return 0;
}
