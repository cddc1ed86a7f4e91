// The hand-laid stored form of a campaign location, shared by the fixtures
// of the records that embed one.
#pragma once
#include <cstdint>

#include "testsupport/ArchiveFixture.h"

namespace testsupport {

// A location: 20 kind (an enumeration of 4 bytes, always written), 21
// domain, 22 map, 24 index, 25 name, none with a default (left out at 0);
// new, the index is -1.
inline ArchiveChunk LocationChunk(int32_t kind, int32_t domain, int32_t map, int32_t index, const char* name) {
  ArchiveChunk c;
  c.Int(20, kind);
  if (domain) c.Int(21, domain);
  if (map) c.Int(22, map);
  if (index) c.Int(24, index);
  if (*name) c.String(25, name);
  return c;
}

}  // namespace testsupport
