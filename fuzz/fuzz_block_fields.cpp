// Block-cell records over hostile bytes: each record is an operation byte
// (set, update or clear, and the owner), the block key as three 32-bit
// little-endian integers (x, z, layer) and 128 cell bytes; a truncated last
// record is dropped. After all records every cell's derived bits must equal
// a full rebuild, and clearing every owner must leave no block field.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "kz/Entity/KZEntity.h"
#include "kz/Grid/KZBlockField.h"
#include "kz/Grid/KZMoveSystem.h"
#include "kz/Grid/KZNodeManager.h"
#include "kz/Grid/tests/GridConsistency.h"

namespace {

int32_t ReadInt(const uint8_t* p) {
  return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                              static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  constexpr size_t kRecord = 1 + 12 + 128;
  if (size > kRecord * 64) return 0;
  TKZNodeManager nodes;
  nodes.SetNodeSize(96, 96);
  nodes.Init(12, 12);
  TKZEntity owners[2];
  TKZBlockFieldContainer& c = *nodes.GetBlockFields();
  struct Key {
    TKZFieldKey key;
    int32_t owner;
  };
  Key keys[64];
  int32_t keyCount = 0;
  for (size_t at = 0; at + kRecord <= size; at += kRecord) {
    const uint8_t op = data[at];
    const TKZFieldKey key{ReadInt(data + at + 1), ReadInt(data + at + 5), ReadInt(data + at + 9)};
    const uint8_t* cells = data + at + 13;
    const int32_t owner = (op >> 2) & 1;
    switch (op & 3) {
      case 0:
      case 3:
        if (c.SetBlockFieldCells(key, &owners[owner], cells) == 0) keys[keyCount++] = Key{key, owner};
        break;
      case 1: c.UpdateBlockFieldCells(key, &owners[owner], cells); break;
      default: c.ClearBlockFieldCells(key, &owners[owner]); break;
    }
  }
  if (CountCellsChangedByRebuild(*nodes.GetMoveSystem()) != 0) abort();
  for (int32_t i = 0; i < keyCount; ++i) c.ClearBlockFieldCells(keys[i].key, &owners[keys[i].owner]);
  if (c.GetOctree().GetUsedNodeCount() != 0) abort();
  return 0;
}
