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

}  // namespace fuzzarchive
