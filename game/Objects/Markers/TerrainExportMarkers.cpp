/*
 * Keeps an oriented box in step with a marker's transform and sizes and carries it, with the
 * marker's colour, to the render side. RefreshBox rebuilds the box on activation and on each
 * transform change, then queues the view. The view copies box and colour from the entity in
 * CopyFromEntity and hands them to the image in ApplyToImage, so the image never reads the entity
 * here. Sizes and the extraction flag are saved and editable; box and colour are not among the
 * fields saved here.
 */
#include "game/Objects/Markers/TerrainExportMarkers.h"

#include <algorithm>

#include "base/Math/EMatrix.h"
#include "base/Math/ERandom.h"
#include "base/Object/EProperty.h"
#include "base/Storage/EStorageStream.h"

namespace {

constexpr int32_t kFirstSizeField = 70;
constexpr int32_t kLocalExtractionField = 73;
const char* const kSizeNames[3] = {"Box Size X", "Box Size Y", "Box Size Z"};
const char* const kSizeDescriptions[3] = {
    "The size of the bounding box in x direction if the type is amrBox, in meters.",
    "The size of the bounding box in y direction if the type is amrBox, in meters.",
    "The size of the bounding box in z direction if the type is amrBox, in meters."};

// Three draws in this order, the middle one over 0..0, so that every marker
// advances the generator alike.
uint32_t DrawEditorColour() {
  const uint32_t red = static_cast<uint32_t>(RandomRange(221, 238));
  const uint32_t green = static_cast<uint32_t>(RandomRange(0, 0));
  const uint32_t blue = static_cast<uint32_t>(RandomRange(238, 255));
  // Red takes the lowest byte: draws of 221, 0 and 255 pack to 0xFF00DD.
  return red | green << 8 | blue << 16;
}

}  // namespace

HRESULT TTerrainExportMarkerOR::CreateEntity(TERef& out) {
  TECreateObject<TTerrainExportMarkerOE>(out);
  return out ? S_OK : E_FAIL;
}

// The colour is drawn at construction, so building a marker moves the shared generator on by three
// draws even if the marker is never placed.
TTerrainExportMarkerOE::TTerrainExportMarkerOE() : colour(DrawEditorColour()) { editLocked = 1; }

void TTerrainExportMarkerOE::SerializeFields(TEStorageStream* stream) {
  TMarkerObjectE::SerializeFields(stream);
  // The field number follows the index, 70 to 72, so the flag at 73 leaves no room for a fourth
  // size.
  for (int32_t i = 0; i < 3; ++i) stream->SerializeFloatDefault(sizes[i], kDefaultSize, kFirstSizeField + i);
  stream->SerializeBoolDefault(localExtraction, true, kLocalExtractionField);
}

void TTerrainExportMarkerOE::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TMarkerObjectE::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  for (int32_t i = 0; i < 3; ++i) {
    // A request that is not for this size falls through to the next name. On a set, -3 is stored
    // as 0 and 2.5 stays 2.5.
    if (!answer.Declare(kSizeNames[i], kSizeDescriptions[i], kPropertyTypeFloat)) continue;
    if (answer.IsGet())
      answer.SetWord(PropertyWordFromFloat(sizes[i]));
    else
      sizes[i] = std::max(FloatFromPropertyWord(answer.Word()), 0.0f);
    answer.Answered();
  }
  answer.Bool("Local extraction", "Transform cut vertices to local extraction point(as in terrain export marker).",
              &localExtraction);
}

void TTerrainExportMarkerOE::CreateView(TERef& out) { TECreateObject<TTerrainExportMarkerOV>(out); }

void TTerrainExportMarkerOE::Activate(TKZWorld* world) {
  TMarkerObjectE::Activate(world);
  RefreshBox();
}

void TTerrainExportMarkerOE::OnTransformChanged() {
  TMarkerObjectE::OnTransformChanged();
  RefreshBox();
}

void TTerrainExportMarkerOE::RefreshBox() {
  const TKZTransform& at = GetWorldTransform();
  TEMatrix4x4 m;
  // Only the rotation rows of the matrix are read below; the centre comes straight from the
  // transform.
  MatrixFromQuaternionTranslation(at.rotation, at.position, &m);
  for (int32_t axis = 0; axis < 3; ++axis) {
    box.box.axes[axis] = {m.m[axis][0], m.m[axis][1], m.m[axis][2]};
    // Extents reach from the centre to a face, so the default size of 5 gives 2.5 on either side.
    box.box.extents[axis] = 0.5f * sizes[axis];
  }
  box.box.centre = at.position;
  // Outside a world the box is still rebuilt, but no view is queued.
  if (GetEntityWorld()) QueueEntityView();
}

void TTerrainExportMarkerOV::CreateImage(TERef& out) { TECreateObject<TTerrainExportMarkerOI>(out); }

void TTerrainExportMarkerOV::CopyFromEntity(int32_t refresh, TKZEntity* entity) {
  TMarkerObjectV::CopyFromEntity(refresh, entity);
  // The class check guards the cast below; with another entity the view keeps its last box and
  // colour.
  if (!entity || !entity->IsKindOf(TTerrainExportMarkerOE::kClassId)) return;
  auto* marker = static_cast<TTerrainExportMarkerOE*>(entity);
  box = marker->box.box;
  colour = marker->colour;
}

void TTerrainExportMarkerOV::ApplyToImage(int32_t update, TKZImage* image) {
  TMarkerObjectV::ApplyToImage(update, image);
  if (!image || !image->IsKindOf(TTerrainExportMarkerOI::kClassId)) return;
  auto* shown = static_cast<TTerrainExportMarkerOI*>(image);
  shown->box.box = box;
  shown->colour = colour;
}

void RegisterTerrainExportMarkerClasses() {
  RegisterObjectClass<TTerrainExportMarkerOR>();
  RegisterObjectClass<TTerrainExportMarkerOE>();
}

void RegisterTerrainExportMarkerSupportClasses() {
  RegisterObjectClass<TTerrainExportMarkerOV>();
  RegisterObjectClass<TTerrainExportMarkerOI>();
}
