// Footprint settings and requests from hostile bytes: a footprint's width
// and height (a byte each, the low six bits), diamond size and grow count (signed 32-bit,
// little-endian), radius (a signed byte in quarter metres), then the
// request: costly-marks byte, sphere centre x and z and radius (a byte each,
// metres), height limit (a byte in tenths of a metre, 255 none; an odd byte
// uses the filter), a filter class-id count (signed 32-bit) and up to that many class ids (32-bit each)
// as far as the bytes go; what remains places obstacles (three bytes each:
// node x, node z (low six bits), the marking operation and ring count). BuildFromSettings
// and ApplyFootprintSession must stay inside the grid and the move system,
// and the clear leaves no session bit.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "game/Grid/Footprint.h"
#include "kz/Entity/KZEOctree.h"
#include "kz/Entity/KZLocalEntity.h"
#include "kz/Grid/KZFootprintSession.h"
#include "kz/Grid/KZMoveSearch.h"
#include "kz/World/KZWorld.h"

namespace {

int32_t Int32(const uint8_t* p) {
  return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                              static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
}

class Obstacle : public TKZLocalEntity {
 public:
  void MarkFootprint(TKZFootPrintSessionControler* session, const TKZFootprintRequest&) override {
    TKZMoveNodeList cells;
    for (int32_t row = 0; row < footprint->GetHeight(); ++row)
      for (int32_t column = 0; column < footprint->GetWidth(); ++column) {
        const TFootprintCell* c = footprint->At(column, row);
        TKZCellRef ref;
        if (c->occupied && session->moveSystem->GetCell(TKZNode{nodeX + c->column, nodeZ + c->row, 0}, &ref))
          cells.Add(ref);
      }
    const int32_t rings = operation >> 3;
    switch (operation & 7) {
      // A one-cell footprint is handed over in place, as characters do.
      case 0:
        if (cells.GetCount() == 1)
          session->MarkFootprintCell(cells.cells[0].field, cells.cells[0].cell, rings);
        else
          session->MarkFootprintNodes(cells, rings);
        break;
      case 1:
        if (cells.GetCount() == 1)
          session->MarkFootprintCellSecondary(cells.cells[0].field, cells.cells[0].cell, rings);
        else
          session->MarkFootprintNodesSecondary(cells, rings);
        break;
      case 2: session->MarkCellsMarkA(cells); break;
      case 3: session->MarkCellsMarkB(cells); break;
      case 4: session->MarkCellCostly(GetNode(), rings); break;
      case 5: if (cells.GetCount()) session->MarkCellMarkA(cells.cells[0], rings); break;
      default: {
        TKZNodeList nodes;
        nodes.Push(nodeX, nodeZ, 0);
        nodes.Push(nodeX + 1000, nodeZ, 0);
        session->MarkNodesBlocked(nodes);
        session->MarkNodesCostly(nodes);
      }
    }
  }
  const TFootprint* footprint = nullptr;
  int32_t operation = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 20 || size > 4096) return 0;
  TFootprint footprint;
  footprint.SetSize(data[0] & 63, data[1] & 63);
  TFootprintSettings settings;
  settings.diamondSize = Int32(data + 2);
  settings.growCount = Int32(data + 6);
  settings.radius = static_cast<int8_t>(data[10]) * 0.25f;
  BuildFromSettings(settings, &footprint);
  if (footprint.CountOccupied() > footprint.GetWidth() * footprint.GetHeight()) abort();

  TKZFootprintRequest request;
  request.costlyMarks = data[11];
  const TRESphere sphere = {{static_cast<float>(data[12]), 0.0f, static_cast<float>(data[13])},
                            static_cast<float>(data[14])};
  TKZFootprintOwnerFilter filter;
  if (data[15] != 255) filter.heightLimit = data[15] * 0.1f;
  size_t at = 20;
  const int32_t wanted = Int32(data + 16);
  std::vector<uint32_t> ids;
  for (int32_t i = 0; i < wanted && at + 4 <= size && ids.size() < 64; ++i, at += 4)
    ids.push_back(static_cast<uint32_t>(Int32(data + at)));
  // The count may claim more ids than were given: only those given are read.
  filter.count = static_cast<int32_t>(ids.size());
  filter.classIds = ids.data();
  request.filter = (data[15] & 1) ? &filter : nullptr;

  TERef worldRef;
  worldRef.Adopt(new TKZWorld);
  TKZWorld& world = *worldRef.As<TKZWorld>();
  world.GetEntityManager().GetEntityOctree().SetupGrid(64, 4, {0, -64, 0}, {256, 64, 256});
  TKZMoveSystem ms;
  ms.Init(64, 64);
  ms.BeginLoading();
  TKZCellAttributes open;
  open.walkable = open.open = 1;
  open.linkBits = 0x0F;
  for (int32_t z = 0; z < 64; ++z)
    for (int32_t x = 0; x < 64; ++x) ms.SetCellAttributes(TKZNode{x, z, 0}, kCellAttrFieldWriter, open);
  ms.EndLoading();
  TKZFootPrintSessionControler session;
  session.Init(&world, &ms);

  std::vector<TERef> obstacles;
  for (; at + 3 <= size && obstacles.size() < 16; at += 3) {
    auto* o = new Obstacle;
    obstacles.emplace_back(o);
    o->Release();
    o->nodeX = data[at] & 63;
    o->nodeZ = data[at + 1] & 63;
    o->nodeLayer = 0;
    o->operation = data[at + 2] & 0x3F;
    o->footprint = &footprint;
    o->boundingSphere = {{o->nodeX * 0.5f + 0.25f, 0.0f, o->nodeZ * 0.5f + 0.25f}, 0.5f};
    world.GetEntityManager().GetEntityOctree().InsertEntity(o);
  }
  if (obstacles.size() > 0) request.entity = obstacles[0].As<Obstacle>();
  session.ApplyFootprintSession(sphere, request);
  // The search runs on the stamped cells, then the clear wipes them.
  TKZMoveFinder finder;
  finder.moveSystem = &ms;
  TKZMoverInfo mover;
  mover.start = TKZNode{data[12] & 63, data[13] & 63, 0};
  TKZMoveSearchSettings search;
  TKZNodeList reached;
  finder.FindReachable(mover, search, &reached);
  session.ClearFootprintNodeMarks();
  for (int32_t z = 0; z < 64; ++z)
    for (int32_t x = 0; x < 64; ++x)
      if (ms.ReadCell(TKZNode{x, z, 0}) & (kCellFootprintBlocked | kCellMarkA | kCellMarkB | kCellCostly)) abort();
  for (TERef& ref : obstacles) world.GetEntityManager().GetEntityOctree().RemoveEntity(ref.As<Obstacle>());
  return 0;
}
