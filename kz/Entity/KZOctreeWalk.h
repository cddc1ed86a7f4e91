// The loose-octree grid's walk bound at compile time: the visitor is any
// class with `bool Enters(const TKZOctreeNode&)` and
// `bool VisitContent(TKZOctreeNode&)`, both inlined into the walk (and a
// constant `kKeepsTree`, true when the visits file and unfile nothing). It visits
// the same nodes in the same order as TKZOctreeGrid::Walk, pins each node
// while visited and prunes it afterwards when it has become empty.
#pragma once
#include "kz/Entity/KZOctreeGrid.h"

template <class Visitor>
bool TKZOctreeGrid::VisitTreeWith(TKZOctreeNode* node, Visitor& visitor) {
  if (!visitor.Enters(*node)) return true;
  ++node->pinCount;
  bool go = visitor.VisitContent(*node);
  if constexpr (requires { requires Visitor::kKeepsTree; }) {
    // A visitor that files and unfiles nothing changes the children only by
    // pruning the one just walked (the pinned node stops the pruning), so
    // the walk ends once the children counted before are walked.
    for (int i = 0, left = node->childCount; i < 8 && go && left > 0; ++i)
      if (TKZOctreeNode* child = node->children[i]) {
        --left;
        go = VisitTreeWith(child, visitor);
      }
  } else {
    // The content visit may have added or removed children: read afresh.
    for (int i = 0; i < 8 && go && node->childCount; ++i)
      if (TKZOctreeNode* child = node->children[i]) go = VisitTreeWith(child, visitor);
  }
  // The pin count is tested as decremented: reading it back with the
  // bytes beside it would wait for the byte just stored.
  const uint8_t pins = --node->pinCount;
  // IsEmpty written out: this runs for every node a walk enters.
  if (node->parent && pins == 0 && node->childCount == 0 && !node->firstImage && node->entryCount == 0) Prune(node);
  return go;
}

template <class Visitor>
void TKZOctreeGrid::WalkWith(const TEVector3& low, const TEVector3& high, Visitor& visitor,
                             bool bigNodeStopEndsWalk) {
  if (!VisitTreeWith(&big_, visitor) && bigNodeStopEndsWalk) return;
  if (!cells_) return;
  int32_t start[3], end[3];
  CellRange(0, low.x, high.x, &start[0], &end[0]);
  CellRange(1, low.y, high.y, &start[1], &end[1]);
  CellRange(2, low.z, high.z, &start[2], &end[2]);
  for (int32_t z = start[2]; z < end[2]; ++z)
    for (int32_t y = start[1]; y < end[1]; ++y)
      for (int32_t x = start[0]; x < end[0]; ++x)
        if (!VisitTreeWith(&cells_[x + y * dims_[0] + z * xTimesY_], visitor)) return;
}
