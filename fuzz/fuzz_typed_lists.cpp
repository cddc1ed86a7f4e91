// Reads arbitrary bytes as the archive of a typed value list. The first byte
// picks the list (low three bits) and the byte-swapping reader (bit 3). A list
// that reads must write an archive that reads back to the same elements.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/Object/EList.h"
#include "base/Storage/EStorageStream.h"
#include "base/Storage/EStream.h"

namespace {

// Serialize runs in both directions, and the stream it is handed makes this a read. The outcome is
// not returned, so a damaged archive is judged only by the state it leaves in the list.
void TypedListsRead(TEObject& list, const uint8_t* data, size_t size, bool swapping) {
  TEDataReadStream source(data, static_cast<int32_t>(size));
  if (swapping) {
    TEReadSwapStorageStream reader(&source);
    list.Serialize(&reader);
  } else {
    TEReadStorageStream reader(&source);
    list.Serialize(&reader);
  }
}

// The inner block ends the writer's life before the buffer is copied out. The returned bytes are a
// copy, so they outlive the stream.
std::vector<uint8_t> TypedListsWrite(TEObject& list) {
  TEMemoryStream target;
  {
    TEWriteStorageStream writer(&target);
    list.Serialize(&writer);
  }
  return std::vector<uint8_t>(target.GetBuffer(), target.GetBuffer() + target.GetSize());
}

// Reads, checks the invariants, writes, reads the written archive and
// compares the elements.
template <class List, class Items>
void Check(const uint8_t* data, size_t size, bool swapping, Items items, size_t elementSize) {
  List list;
  TypedListsRead(list, data, size, swapping);
  // A negative count must stop here, since the loop below casts it to size_t, where -1 would
  // become a huge length.
  if (list.GetCount() < 0 || list.GetCount() > list.GetCapacity()) abort();
  if (list.GetCount() > 0 && !items(list)) abort();
  // Every element must be readable.
  volatile uint8_t sink = 0;
  const auto* bytes = reinterpret_cast<const uint8_t*>(items(list));
  for (size_t i = 0; i < static_cast<size_t>(list.GetCount()) * elementSize; ++i) sink = sink ^ bytes[i];

  const std::vector<uint8_t> archive = TypedListsWrite(list);
  List again;
  // The archive comes from the plain writer, so it is read without swapping even when the input
  // was swapped.
  TypedListsRead(again, archive.data(), archive.size(), false);
  if (again.GetCount() != list.GetCount()) abort();
  // Comparing bytes lets a NaN match itself. An empty list skips this, as its pointer may be null.
  if (list.GetCount() > 0 &&
      std::memcmp(items(again), items(list), static_cast<size_t>(list.GetCount()) * elementSize) != 0)
    abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 1 << 20) return 0;
  const uint8_t pick = data[0];
  // A first byte of 10 gives 10 & 7 = 2, the float list, with bit 3 set for swapping.
  const bool swapping = pick & 8;
  ++data;
  --size;
  switch (pick & 7) {
    case 0:
      Check<TEIntList>(
          data, size, swapping, [](TEIntList& l) { return l.GetItems(); }, 4);
      break;
    case 1:
      Check<TEWordList>(
          data, size, swapping, [](TEWordList& l) { return l.GetItems(); }, 2);
      break;
    case 2:
      Check<TEFloatList>(
          data, size, swapping, [](TEFloatList& l) { return l.GetItems(); }, 4);
      break;
    case 3:
      Check<TEVectorList2>(
          data, size, swapping, [](TEVectorList2& l) { return l.GetItems(); }, 8);
      break;
    case 4:
      Check<TEVectorList3>(
          data, size, swapping, [](TEVectorList3& l) { return l.GetItems(); }, 12);
      break;
    case 5:
      Check<TEMatrixList4x4>(
          data, size, swapping, [](TEMatrixList4x4& l) { return l.GetMatrices(); }, 64);
      break;
    default: {
      Check<TECompressedQuatList>(
          data, size, swapping, [](TECompressedQuatList& l) { return l.GetRotations(); }, 8);
      // Check keeps its lists to itself, so the input is read again for sampling, which also runs
      // on an empty list.
      TECompressedQuatList list;
      TypedListsRead(list, data, size, swapping);
      TEQuaternion q;
      for (float t : {-1.0f, 0.0f, 0.5f, 1.75f, 1e9f}) list.Sample(&q, t);
      break;
    }
  }
  return 0;
}
