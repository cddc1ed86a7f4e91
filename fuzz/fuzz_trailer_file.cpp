// The file forms of the pack data trailer over hostile bytes: finding it,
// the checksum of what it covers, verifying it and appending one. Whatever the
// bytes, the file forms agree with the buffer forms on the same bytes, and a
// file given a trailer verifies.
#include <cstddef>
#include <cstdint>

#include "base/Math/EHash.h"
#include "base/Storage/EByteOrder.h"
#include "fuzz/FuzzFolder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  fuzzfolder::Prepare();
  fuzzfolder::WriteFile("packed.dat", data, size);
  const char* path = "F:\\packed.dat";

  uint32_t stored = 0;
  const bool inBuffer = BufferHasTrailer(data, size, &stored);
  uint32_t fromFile = 0;
  const HRESULT found = ReadFileTrailer(path, &fromFile);
  if (found != (inBuffer ? S_OK : S_FALSE) || (inBuffer && fromFile != stored)) __builtin_trap();
  bool has = !inBuffer;
  if (HasTrailer(path, &has) != S_OK || has != inBuffer) __builtin_trap();

  const size_t covered = inBuffer ? size - kTrailerSize : size;
  uint32_t crc = 0;
  if (FileCrc(path, &crc, false) != S_OK || crc != Crc32Buffer(kCrcStart, covered, data)) __builtin_trap();
  if (FileCrc(path, &crc, true) != S_OK || crc != Crc32Buffer(kCrcStart, size, data)) __builtin_trap();

  bool fileMatches = false, bufferMatches = false;
  const HRESULT verified = VerifyFileTrailer(path, &fileMatches);
  const HRESULT bufferVerified = VerifyBufferTrailer(static_cast<int32_t>(size), data, &bufferMatches);
  if (verified != bufferVerified || (verified == S_OK && fileMatches != bufferMatches)) __builtin_trap();

  // A trailer appended over the whole file is found and matches.
  if (AppendTrailer(path) != S_OK) __builtin_trap();
  fileMatches = false;
  if (VerifyFileTrailer(path, &fileMatches) != S_OK || !fileMatches) __builtin_trap();
  return 0;
}
