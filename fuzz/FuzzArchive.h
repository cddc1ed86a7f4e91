// An object through the tagged archive for the fuzz targets: written whole
// (a failed write aborts), and read plainly or byte-swapped.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "base/Object/EObject.h"
#include "base/Storage/EStorageStream.h"
#include "base/Storage/EStream.h"

namespace fuzzarchive {

inline std::vector<uint8_t> Write(TEObject* object) {
  TEMemoryStream target;
  {
    TEWriteStorageStream writer(&target);
    object->Serialize(&writer);
    if (writer.Complete() != S_OK) abort();
  }
  return std::vector<uint8_t>(target.GetBuffer(), target.GetBuffer() + target.GetSize());
}

inline void Read(TEObject* object, const uint8_t* data, size_t size, bool swapping) {
  TEDataReadStream source(data, static_cast<int32_t>(size));
  if (swapping) {
    TEReadSwapStorageStream reader(&source);
    object->Serialize(&reader);
  } else {
    TEReadStorageStream reader(&source);
    object->Serialize(&reader);
  }
}

// Reads the bytes into a new object of `make`'s kind, then writes it and
// reads that back into another: the second archive must equal the first and
// the object read hold its only reference (aborts otherwise). Answers the
// object read.
inline TERef ReadStable(TEObject* (*make)(uint8_t kind), uint8_t kind, const uint8_t* data, size_t size,
                        bool swapping) {
  TERef object;
  object.Adopt(make(kind));
  Read(object.Get(), data, size, swapping);
  if (object->GetRefCount() != 1) abort();
  const std::vector<uint8_t> first = Write(object.Get());
  TERef again;
  again.Adopt(make(kind));
  Read(again.Get(), first.data(), first.size(), false);
  if (Write(again.Get()) != first) abort();
  return object;
}

}  // namespace fuzzarchive
