// Dynamic fields: one per field of an active moving walk plane, layer = the
// plane's id, with the plane's 8 x 8 cells (height in the plane's frame and
// a flag byte: 0x01 present, 0x02 open, 0x04 closed). The container keeps
// them in a map ordered by layer, then row, then column.
#pragma once
#include <cstdint>
#include <map>
#include <tuple>

#include "base/Object/EObject.h"
#include "kz/Grid/KZBlockField.h"

class TKZDynamicWalkPlane;

class TKZDynamicField : public TKZField {
 public:
  void GetOpenMask(uint64_t* mask) const override { *mask = openMask; }
  // Open: present and open and not closed.
  void UpdateMask() override;
  // Walkable = present, the four links to neighbours within less than 0.5 m
  // (across the border the plane's neighbouring node), into the move system.
  void UpdateLinks() override;
  // Closes the 64 nodes in the move system.
  void ClearMoveCells();

  TKZNode NodeOf(int32_t cell) const { return TKZNode{8 * column + (cell & 7), 8 * row + (cell >> 3), layer}; }
  float Height(int32_t cell) const;
  uint8_t Flags(int32_t cell) const { return cells[8 * cell + 4]; }

  TKZDynamicWalkPlane* plane = nullptr;  // not counted
  uint8_t cells[512] = {};               // {float height, flags, 3 bytes} per cell
  uint64_t openMask = 0;
};

// The field key of a dynamic field, ordered by layer, row, column.
using TKZDynamicFieldKey = std::tuple<int32_t, int32_t, int32_t>;

class TKZDynamicFieldList : public TEObject {
  TE_CLASS_INFO(TKZDynamicFieldList, TEObject, 0x4000207)

 public:
  std::map<TKZDynamicFieldKey, TKZDynamicField*> fields;
};

class TKZDynamicFieldContainer : public TEObject {
  TE_CLASS_INFO(TKZDynamicFieldContainer, TEObject, 0x4000204)

 public:
  ~TKZDynamicFieldContainer() override { Clear(); }
  static TKZDynamicFieldKey Key(int32_t column, int32_t row, int32_t layer) { return {layer, row, column}; }
  TKZDynamicField* Find(int32_t column, int32_t row, int32_t layer) const;
  // Deletes every field.
  void Clear();
  // The walkable nodes of every field, coloured by water, openness and the
  // closed and open flags.
  void RenderDebug(TREDebugRenderer* renderer) const;

  TKZNodeManager* nodes = nullptr;
  TKZDynamicFieldList list;
};
