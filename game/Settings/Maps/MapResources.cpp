/*
 * Names map resource items, binds them to a world and does the geometry of move paths. A path is a
 * list of points with a cached length, and a position on it is a point index plus a distance
 * towards the next point. Advance and Retreat move such a position segment by segment, and
 * GetPosition turns it into coordinates. The walks rely on the cached length, so it must be
 * recomputed when points or the circular flag change; loading and AddPoint do so themselves.
 */
#include "game/Settings/Maps/MapResources.h"

#include <strings.h>

#include <cmath>

#include "base/Object/EProperty.h"
#include "base/Storage/EStorageStream.h"
#include "base/System/EDebug.h"
#include "kz/Entity/KZEntityAlias.h"

namespace {
constexpr const char* kItemDescription =
    "Description of what this event does. For humans. Doesn't get used by code.";
}  // namespace

// The alias text is owned by the item and freed with it.
TMapResourceItem::~TMapResourceItem() { FreeAllocatedText(alias_); }

void TMapResourceItem::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  SerializeAlias(stream, alias_, 20);
  stream->SerializeString(description, 21);
}

bool TMapResourceItem::SetName(const char* text) {
  TEString upper;
  upper.AssignUpper(text);
  // The text is upper-cased before it is compared, so "door" does not count as a change from
  // "DOOR". False therefore means either unchanged or refused.
  if (AliasTextsEqual(upper.CStr(), alias_) || (upper.IsEmpty() && !alias_)) return false;
  const TEString refusal = AliasRefusalText(upper.CStr());
  if (!refusal.IsEmpty()) {
    DebugWrite(kDebugError, refusal.CStr());
    return false;
  }
  SetAliasText(alias_, upper.CStr());
  return true;
}

void TMapResourceItem::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TEObject::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  if (answer.Declare("Name", "", kPropertyTypeText)) {
    // A get answers with a pointer to the item's own text. A set goes through SetName, and the
    // request counts as answered even when the name is refused.
    if (answer.IsGet())
      answer.SetWord(PropertyWordFromPointer(alias_));
    else
      SetName(reinterpret_cast<const char*>(answer.Word()));
    answer.Answered();
  }
  answer.Text("Description", kItemDescription, &description);
}

// ---------------------------------------------------------------------------

void TMapResource::SerializeFields(TEStorageStream* stream) {
  TKZEntity::SerializeFields(stream);
  stream->SerializeEmbedded(&items, this, 20);
}

void TMapResource::Activate(TKZWorld* world) {
  TKZEntity::Activate(world);
  boundWorld_ = world;
  for (int32_t i = 0; i < items.GetCount(); ++i) {
    TEObject* item = items.GetItem(i);
    if (item && item->IsKindOf(TMapResourceItem::kClassId)) static_cast<TMapResourceItem*>(item)->Bind(world);
  }
}

void TMapResource::Deactivate() {
  TKZEntity::Deactivate();
  for (int32_t i = 0; i < items.GetCount(); ++i) {
    TEObject* item = items.GetItem(i);
    if (item && item->IsKindOf(TMapResourceItem::kClassId)) static_cast<TMapResourceItem*>(item)->Unbind();
  }
  // The world is forgotten only after the items have been unbound.
  boundWorld_ = nullptr;
}

void TMachineWallManager::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  stream->SerializeEmbedded(&walls, this, 12);
}


// --- Move paths ------------------------------------------------------------

namespace {

float SegmentLength(const TEVector3& a, const TEVector3& b) {
  const float x = b.x - a.x, y = b.y - a.y, z = b.z - a.z;
  return std::sqrt(x * x + y * y + z * z);
}

bool PathAliasMatches(const TEString& own, const char* text) {
  // A null text matches only an empty alias, so a search with null finds the first unnamed point
  // or path.
  if (!text) return own.IsEmpty();
  return strcasecmp(own.CStr(), text) == 0;
}

}  // namespace

void TMovePathPoint::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  stream->SerializeVector3(position, 6);
  stream->SerializeString(alias, 7);
}

void TMovePath::Serialize(TEStorageStream* stream) {
  TEObjectList::Serialize(stream);
  // The length is not stored. It needs the loaded points and the circular flag, so it is computed
  // last.
  ComputeLength();
}

void TMovePath::SerializeFields(TEStorageStream* stream) {
  TEObjectList::SerializeFields(stream);
  stream->SerializeString(alias, 5);
  stream->SerializeByteDefault(circular, 0, 6);
}

void TMovePath::SerializeItems(TEStorageStream* stream) {
  stream->SerializeObjectListOfKind(this, TMovePathPoint::kClassId, this, 1);
}

TMovePathPoint* TMovePath::GetPoint(int32_t index) const {
  TEObject* item = GetItem(index);
  return item && item->IsKindOf(TMovePathPoint::kClassId) ? static_cast<TMovePathPoint*>(item) : nullptr;
}

void TMovePath::AddPoint(const TEVector3& position, const char* pointAlias) {
  TERef made;
  TECreateObject<TMovePathPoint>(made);
  auto* point = made.As<TMovePathPoint>();
  point->position = position;
  point->alias.Assign(pointAlias ? pointAlias : "");
  Add(point);
  ComputeLength();
}

void TMovePath::ComputeLength() {
  length = 0.0f;
  const int32_t count = GetCount();
  // A circular path has one more segment, from the last point to the first. Points (0,0,0),
  // (3,0,0) and (3,4,0) give 7 when open and 12 when circular.
  const int32_t segments = circular ? count : count - 1;
  if (count < 2) return;
  for (int32_t i = 0; i < segments; ++i) {
    const TMovePathPoint* from = GetPoint(i);
    const TMovePathPoint* to = GetPoint((i + 1) % count);
    if (from && to) length += SegmentLength(from->position, to->position);
  }
}

int32_t TMovePath::FindPointByAlias(const char* text) const {
  for (int32_t i = 0; i < GetCount(); ++i)
    if (const TMovePathPoint* point = GetPoint(i); point && PathAliasMatches(point->alias, text)) return i;
  return -1;
}

TEVector3 TMovePath::GetPosition(const TMovePathPosition& at) const {
  const TMovePathPoint* point = GetPoint(at.index);
  if (!point) return {0.0f, 0.0f, 0.0f};
  // The last point of an open path has no next one, so the position there is the point itself.
  const TMovePathPoint* next = at.index + 1 < GetCount() ? GetPoint(at.index + 1) : circular ? GetPoint(0) : nullptr;
  if (!next || at.distance <= 0.0f) return point->position;
  const float segment = SegmentLength(point->position, next->position);
  if (segment <= 0.0f) return point->position;
  // A distance of 2.5 on a segment of 10 gives 0.25. The factor is not clamped, so the distance
  // must not exceed the segment.
  const float k = at.distance / segment;
  return {point->position.x + (next->position.x - point->position.x) * k,
          point->position.y + (next->position.y - point->position.y) * k,
          point->position.z + (next->position.z - point->position.z) * k};
}

// Returns true when the walk ends early, at the stop index, at the end of an open path or because
// it cannot move, and false when the whole distance was covered.
bool TMovePath::Advance(TMovePathPosition* at, float d, int32_t stop) const {
  const int32_t count = GetCount();
  const TMovePathPoint* from = GetPoint(at->index);
  if (!from || !(length > 0.0f) || !std::isfinite(d)) return true;
  // Counting from the point itself simplifies the walk. With segments of 4 and 10, index 0,
  // distance 2 and d 5, 7 is left; 4 is used up, giving index 1 and distance 3.
  float left = d + at->distance;
  at->distance = 0.0f;
  // Whole loops past the first change nothing but the time they take.
  if (circular && left > 2.0f * length) left = length + std::fmod(left, length);
  TEVector3 p = from->position;
  while (left > 0.0f) {
    int32_t next = at->index + 1;
    if (next >= count) {
      if (!circular) return true;
      next = 0;
    }
    const TMovePathPoint* ahead = GetPoint(next);
    if (!ahead) return true;
    const TEVector3 q = ahead->position;
    const float segment = SegmentLength(p, q);
    // Landing exactly on the next point keeps the old index with the full segment as distance, so
    // the stop index is reported only once the walk goes beyond it.
    if (left > segment) {
      at->index = next % count;
      if (at->index == stop) return true;
    } else {
      at->distance = left;
    }
    left -= segment;
    p = q;
  }
  return false;
}

bool TMovePath::Retreat(TMovePathPosition* at, float d, int32_t stop) const {
  const int32_t count = GetCount();
  if (!(length > 0.0f) || !std::isfinite(d)) return true;
  // The step d is negative here. From distance 5, a step of -3 stays in the segment and leaves 2.
  if (-d < at->distance) {
    at->distance += d;
    return false;
  }
  const TMovePathPoint* from = GetPoint(at->index);
  if (!from) return true;
  float left = -d - at->distance;
  at->distance = 0.0f;
  // With length 10, 37 becomes 17. One full loop is kept so that the walk can still meet the stop
  // index.
  if (circular && left > 2.0f * length) left = length + std::fmod(left, length);
  TEVector3 p = from->position;
  while (left > 0.0f) {
    int32_t previous = at->index - 1;
    if (at->index == 0) {
      if (!circular) return true;
      previous = count - 1;
    }
    // The test comes before leaving a point, so unlike in Advance the starting point can also stop
    // the walk.
    if (stop == at->index) return true;
    const TMovePathPoint* behind = GetPoint(previous);
    if (!behind) return true;
    const TEVector3 q = behind->position;
    const float segment = SegmentLength(p, q);
    // Distances count forward from the earlier point: going back 3 into a segment of 10 gives 7.
    if (left < segment) at->distance = segment - left;
    at->index = previous;
    left -= segment;
    p = q;
  }
  return false;
}

void TMovePath::PositionAtFraction(TMovePathPosition* at, float fraction) const {
  // Written as a negated comparison so that NaN also becomes 0.
  if (!(fraction > 0.0f)) fraction = 0.0f;
  if (fraction > 1.0f) fraction = 1.0f;
  *at = TMovePathPosition{};
  const float distance = fraction * length;
  // No index equals -1, so nothing stops this walk early.
  if (distance > 0.0f) Advance(at, distance, -1);
}

void TMovePathManager::SerializeItems(TEStorageStream* stream) {
  stream->SerializeObjectListOfKind(this, TMovePath::kClassId, this, 1);
}

TMovePath* TMovePathManager::FindPath(const char* text) const {
  for (int32_t i = 0; i < GetCount(); ++i) {
    TEObject* item = GetItem(i);
    if (item && item->IsKindOf(TMovePath::kClassId) && PathAliasMatches(static_cast<TMovePath*>(item)->alias, text))
      return static_cast<TMovePath*>(item);
  }
  return nullptr;
}

void RegisterMovePathResourceClasses() {
  RegisterObjectClass<TMovePathPoint>();
  RegisterObjectClass<TMovePath>();
}
