// Reads arbitrary bytes as the archive of a vertex list (first byte even) or
// a vertex format (odd), with the byte-swapping reader when bit 3 is set.
// A list that reads must hold no more vertices than its storage, every
// vertex byte must be readable, its vertices must convert into the engine's
// standard format and search without touching memory outside them, and it
// must write an archive that reads back to the same format and bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "render/Device/REVertexFormat.h"
#include "testsupport/ArchiveIO.h"

namespace {

using testsupport::ReadArchive;
using testsupport::WriteArchive;

void CheckFormat(const uint8_t* data, size_t size, bool swapping) {
  TREVertexFormat format;
  ReadArchive(format, data, size, swapping);
  if (format.GetCount() < 0) abort();
  char signature[64];
  if (format.GetTypeSignature(signature, sizeof(signature)) >= static_cast<int32_t>(sizeof(signature)))
    abort();
  for (int32_t i = 0; i < format.GetCount(); ++i) format.OffsetOf(format.ElementAt(i));
  TREVertexFormat again;
  const std::vector<uint8_t> archive = WriteArchive(format);
  ReadArchive(again, archive);
  if (!again.Equals(format)) abort();
}

void CheckList(const uint8_t* data, size_t size, bool swapping) {
  TREVertexList list;
  ReadArchive(list, data, size, swapping);
  if (list.GetCount() < 0 || list.GetCount() > list.GetCapacity() || !list.OwnsData()) abort();
  const size_t bytes = static_cast<size_t>(list.GetCount()) * static_cast<size_t>(list.GetStride());
  if (bytes > size) abort();
  volatile uint8_t sink = 0;
  for (size_t i = 0; i < bytes; ++i) sink = sink ^ list.GetData()[i];

  TREVertexList standard;
  if (standard.AddVertices(list.GetCount()) || list.GetCount() == 0) {
    if (ConvertVertices(SpanOf(standard), SpanOf(list)) != 0) abort();
    CopyMatchingElements(SpanOf(standard), SpanOf(list));
  }
  list.FindNearestVertex({0.0f, 1.0f, 2.0f});

  const std::vector<uint8_t> archive = WriteArchive(list);
  TREVertexList again;
  ReadArchive(again, archive);
  if (again.GetCount() != list.GetCount() || !again.GetFormat().Equals(list.GetFormat())) abort();
  if (bytes > 0 && std::memcmp(again.GetData(), list.GetData(), bytes) != 0) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 1 << 20) return 0;
  const uint8_t pick = data[0];
  if (pick & 1)
    CheckFormat(data + 1, size - 1, (pick & 8) != 0);
  else
    CheckList(data + 1, size - 1, (pick & 8) != 0);
  return 0;
}
