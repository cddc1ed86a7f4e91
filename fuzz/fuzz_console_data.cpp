// Console-format resource data over hostile bytes: every class read from the
// archive, then written and read back to the same blocks.
#include <cstddef>
#include <cstdint>

#include "base/Storage/EObjectCopy.h"
#include "base/Storage/EStream.h"
#include "render/Resources/REConsoleData.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  RegisterObjectClass<TREVertexFormat>();
  RegisterConsoleDataClasses();
  return 0;
}

namespace {

// The first read may fail and the object is still written in whatever state it was left. A failed
// write ends the check quietly, but once a write succeeds, reading it back must succeed too.
template <class T>
void Check(const uint8_t* input, size_t size) {
  T object;
  ReadObjectFromMemory(&object, input, static_cast<int32_t>(size));
  TEMemoryStream stream;
  if (Failed(WriteObjectToStream(&object, &stream))) return;
  T copy;
  // Writing leaves the position at the end, so the stream is rewound before the copy is read.
  stream.Seek(0, 0);
  if (Failed(ReadObjectFromStream(&copy, &stream))) __builtin_trap();
  // Types with a second member compare both blocks, those with data compare that one, and others
  // are checked only for reading back.
  if constexpr (requires { object.second; }) {
    if (copy.first != object.first || copy.second != object.second) __builtin_trap();
  } else if constexpr (requires { object.data; }) {
    if (copy.data != object.data) __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
  // The cap of 1048576 bytes also keeps the cast to int32_t in Check lossless.
  if (size > (1u << 20)) return 0;
  Check<TREX360Data>(input, size);
  Check<TREX360IndexData>(input, size);
  Check<TREMeshX360Data>(input, size);
  Check<TREPS3TextureResource>(input, size);
  Check<TREPS3IndexBufferResource>(input, size);
  Check<TREPS3VertexBufferResource>(input, size);
  Check<TREPS3MeshResource>(input, size);
  return 0;
}
