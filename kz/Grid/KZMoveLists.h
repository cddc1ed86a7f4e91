// The small growable value lists of the movement grid: node addresses, grid
// cells, move-target points, move-system targets and path points. Each grows
// by 4 while its capacity is at most 8, by 16 while it is at most 64, then by
// a quarter; Assign and Append grow to exactly the size they need; none
// shrinks before destruction.
#pragma once
#include <cstdint>
#include <memory>

#include "base/Object/EObject.h"
#include "kz/Grid/KZMoveSystem.h"
#include "kz/Grid/KZMoveTarget.h"

// The next capacity of the growth rule.
int32_t GrowListCapacity(int32_t capacity);

// Storage shared by the lists.
template <class T>
class TKZValueArray {
 public:
  int32_t GetCount() const { return count_; }
  int32_t GetCapacity() const { return capacity_; }
  T& operator[](int32_t i) { return items_[i]; }
  const T& operator[](int32_t i) const { return items_[i]; }
  T* Append(const T& value) {
    if (count_ == capacity_) Reserve(GrowListCapacity(capacity_));
    items_[count_] = value;
    return &items_[count_++];
  }
  void Reserve(int32_t capacity) {
    if (capacity <= capacity_) return;
    std::unique_ptr<T[]> grown(new T[capacity]);
    for (int32_t i = 0; i < count_; ++i) grown[i] = items_[i];
    items_ = std::move(grown);
    capacity_ = capacity;
  }
  void AssignFrom(const TKZValueArray& other) {
    Reserve(other.count_);
    for (int32_t i = 0; i < other.count_; ++i) items_[i] = other.items_[i];
    count_ = other.count_;
  }
  void AppendFrom(const TKZValueArray& other) {
    Reserve(count_ + other.count_);
    for (int32_t i = 0; i < other.count_; ++i) items_[count_ + i] = other.items_[i];
    count_ += other.count_;
  }
  void RemoveRange(int32_t index, int32_t length) {
    if (index < 0 || index >= count_) return;
    if (length > count_ - index) length = count_ - index;
    if (length <= 0) return;
    for (int32_t i = index; i + length < count_; ++i) items_[i] = items_[i + length];
    count_ -= length;
  }
  void Empty() { count_ = 0; }
  // Empties the array and frees its storage.
  void Free() {
    items_.reset();
    count_ = capacity_ = 0;
  }

 private:
  std::unique_ptr<T[]> items_;
  int32_t count_ = 0;
  int32_t capacity_ = 0;
};

class TKZNodeList : public TEObject {
  TE_CLASS_INFO(TKZNodeList, TEObject, 0x4000037)

 public:
  TKZNode* Add(const TKZNode& node) { return nodes.Append(node); }
  void Push(int32_t x, int32_t z, int32_t layer) { nodes.Append(TKZNode{x, z, layer}); }
  void AddUnique(const TKZNode& node) {
    if (Find(node) < 0) nodes.Append(node);
  }
  // The last equal entry, -1 when none.
  int32_t Find(const TKZNode& node) const;
  void RemoveAt(int32_t index) { nodes.RemoveRange(index, 1); }
  void Assign(const TKZNodeList& other) { nodes.AssignFrom(other.nodes); }
  void Append(const TKZNodeList& other) { nodes.AppendFrom(other.nodes); }
  void Reverse();
  // Entries index .. index + length - 1 give way to the entries of `with`.
  void ReplaceRange(int32_t index, int32_t length, const TKZNodeList& with);
  int32_t GetCount() const { return nodes.GetCount(); }
  const TKZNode& operator[](int32_t i) const { return nodes[i]; }

  TKZValueArray<TKZNode> nodes;
};

// A path of node addresses, with the node list's operations.
class TKZMoveSystemPath : public TEObject {
  TE_CLASS_INFO(TKZMoveSystemPath, TEObject, 0x4000024)

 public:
  TKZNode* Add(const TKZNode& node) { return nodes.Append(node); }
  int32_t GetCount() const { return nodes.GetCount(); }
  TKZValueArray<TKZNode> nodes;
};

class TKZMoveNodeList : public TEObject {
  TE_CLASS_INFO(TKZMoveNodeList, TEObject, 0x4000027)

 public:
  void Add(const TKZCellRef& cell) { cells.Append(cell); }
  void RemoveRange(int32_t length, int32_t index) { cells.RemoveRange(index, length); }
  int32_t GetCount() const { return cells.GetCount(); }
  TKZValueArray<TKZCellRef> cells;
};

// A candidate place: node, world position, two extra values, the primary
// flag and a weight (higher is better).
struct TKZMoveTargetPoint {
  TKZNode node;
  float x = kMoveTargetUnset;
  float y = kMoveTargetUnset;
  float z = kMoveTargetUnset;
  float extra1 = 0.0f;
  float extra2 = 0.0f;
  uint8_t primary = 1;
  float weight = 0.0f;
};
// Node -1s, position +infinity, extras 0, primary 1, weight 0.
void InitMoveTargetPoint(TKZMoveTargetPoint* point);
void SetMoveTargetPointLocation(const TEVector3& position, const TKZNode& node, TKZMoveTargetPoint* point);

class TKZMoveTargetList : public TEObject {
  TE_CLASS_INFO(TKZMoveTargetList, TEObject, 0x4000030)

 public:
  TKZMoveTargetPoint* Add(const TKZMoveTargetPoint& point) { return points.Append(point); }
  void Assign(const TKZMoveTargetList& other) { points.AssignFrom(other.points); }
  void Swap(int32_t i, int32_t j);
  // The last entry with that node, -1 when none.
  int32_t FindNode(const TKZNode& node) const;
  int32_t GetCount() const { return points.GetCount(); }
  TKZValueArray<TKZMoveTargetPoint> points;
};

struct TKZMoveSystemTarget {
  TKZMoveTargetPoint point;
  TKZCellRef cell;
  int32_t cost = 0;
  void* searchNode = nullptr;
};

class TKZMoveSystemTargetList : public TEObject {
  TE_CLASS_INFO(TKZMoveSystemTargetList, TEObject, 0x400002D)

 public:
  TKZMoveSystemTarget* Add(const TKZMoveTargetPoint& point, const TKZCellRef& cell);
  // The first entry with that node, -1 when none.
  int32_t FindNode(const TKZNode& node) const;
  int32_t GetCount() const { return targets.GetCount(); }
  TKZValueArray<TKZMoveSystemTarget> targets;
};

struct TKZMovePathPoint {
  TKZNode node;
  uint8_t intermediate = 0;
};

class TKZMovePath : public TEObject {
  TE_CLASS_INFO(TKZMovePath, TEObject, 0x4000026)

 public:
  TKZMovePathPoint* Add(const TKZMovePathPoint& point) { return points.Append(point); }
  int32_t GetCount() const { return points.GetCount(); }
  TKZValueArray<TKZMovePathPoint> points;
};

class TKZGenericNodeFilter;

// A point made to lie on a node: the node and the point in its layer's frame.
struct TKZSnappedPoint {
  TKZNode node;
  TEVector3 point = {0.0f, 0.0f, 0.0f};
};
// The nearest node within 2 m of the point and at most 0.5 m above it,
// searched with the filter (its BeginSearch and EndSearch around the query);
// the point is clamped into the node's half-metre square, or carried into a
// walk plane's frame. 0, or -1 (the out record undefined).
int32_t SnapPointToNode(const TEVector3& point, const TKZNodeManager* nodes, TKZGenericNodeFilter* filter,
                        TKZSnappedPoint* out);

// The node address and its world position; -1 when it has none.
int32_t NodeTargetPosition(const TKZNode& node, const TKZNodeManager* nodes, TKZNode* outNode, TEVector3* outPosition);
// Points {node, position, 0, 0, primary, weight 1} for every node or cell
// with a known position.
void AddNodesAsTargets(TKZMoveTargetList* targets, const TKZNodeManager* nodes, const TKZNodeList& list);
void AddCellsAsTargets(TKZMoveTargetList* targets, const TKZNodeManager* nodes, const TKZMoveNodeList& list);
