// Reading and writing one object's archive in memory, for tests and fuzz
// targets of archived classes.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/Object/EObject.h"
#include "base/Resource/EResource.h"
#include "base/Storage/EStorageStream.h"
#include "base/Storage/EStream.h"

namespace testsupport {

// Reads the object from the bytes, with the byte-swapping reader when asked.
// True when the reader met no damage.
inline bool ReadArchive(TEObject& object, const uint8_t* data, size_t size, bool swapping = false) {
  TEDataReadStream source(data, static_cast<int32_t>(size));
  if (swapping) {
    TEReadSwapStorageStream reader(&source);
    object.Serialize(&reader);
    return !reader.HasFailed();
  }
  TEReadStorageStream reader(&source);
  object.Serialize(&reader);
  return !reader.HasFailed();
}

inline bool ReadArchive(TEObject& object, const std::vector<uint8_t>& bytes) {
  return ReadArchive(object, bytes.data(), bytes.size());
}

inline std::vector<uint8_t> WriteArchive(TEObject& object) {
  TEMemoryStream target;
  {
    TEWriteStorageStream writer(&target);
    object.Serialize(&writer);
  }
  return std::vector<uint8_t>(target.GetBuffer(), target.GetBuffer() + target.GetSize());
}

// A resource's data block written alone and read into another resource.
// True when the reader met no damage.
inline bool RoundTripData(TEResource& from, TEResource& to) {
  TEMemoryStream stream;
  {
    TEWriteStorageStream writer(&stream);
    from.SerializeData(&writer);
    if (Failed(writer.Complete())) return false;
  }
  stream.Seek(0, 0);
  TEReadStorageStream reader(&stream);
  to.SerializeData(&reader);
  return !reader.HasFailed();
}

}  // namespace testsupport
