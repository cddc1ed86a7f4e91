// Small operations many subsystems share: placement tests, node address
// comparison, entity look-ups, a rotation by an aligned matrix, freeing a
// word list's array, moving an entity keeping its rotation and setting an
// item's state word.
#pragma once
#include <cstdint>

#include "base/Math/EMatrix.h"
#include "kz/Grid/KZNodeManager.h"

class TEList;
class TEObjectList;
class TKZEntity;
class TKZLocalEntity;

// Position (0, 0, 0) and rotation (0, 0, 0, 1), exactly.
bool IsIdentityTransform(const TKZTransform& placement);
// The addresses differ in x, z or layer.
bool NodeAddressDiffers(const TKZNode& a, const TKZNode& b);
// The last entity of the list whose class id is exactly the given one; null
// for none.
TKZEntity* FindEntityOfClass(const TEObjectList* list, uint32_t classId);
// The point as a row vector times the matrix's upper-left 3 x 3 part: the
// rotation without translation. `out` must not be `point`.
void AlignedMatrixRotatePoint(const TEVector3& point, TEVector3* out, const TEMatrix4x4& matrix);
// Frees the list's array when it has one; the list is empty either way.
void FreeListItemBuffer(TEList* list);
// Moves the entity to the world position keeping its world rotation; its
// layer-relative transform follows.
void SetEntityWorldPosition(TKZLocalEntity* entity, const TEVector3& position);
// Stores the value as the item entity's state word when it differs from it;
// the item then queues its view for refresh (once, and only when it has a
// view in a world). An unchanged value does nothing.
void SetObjectStateAndMarkDirty(TKZEntity* entity, int32_t value);
