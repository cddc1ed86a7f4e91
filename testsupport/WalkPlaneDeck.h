// An 8 x 8 m deck on a walk plane: fields (32, 32) .. (33, 33), every cell
// walkable at the height given in the plane's frame.
#pragma once
#include <cstdint>

#include "kz/Grid/KZWalkPlaneResource.h"

namespace testsupport {

inline void AddDeckFields(TKZDynamicWalkPlaneResource& plane, float height) {
  for (int32_t column = 32; column < 34; ++column)
    for (int32_t row = 32; row < 34; ++row) {
      auto* field = new TKZDynamicWalkPlaneField;
      field->column = column;
      field->row = row;
      for (int32_t cell = 0; cell < 64; ++cell) {
        field->SetHeight(cell, height);
        field->cells[8 * cell + 4] = 0x03;
      }
      ComputeBoundingSphere(field);
      plane.fields.Add(field);
      field->Release();
    }
  plane.ComputeResourceSphere();
}

}  // namespace testsupport
