/*
 * Carries an entity's visible state into a view and from the view into an image. CopyFromEntity
 * fills the snapshot, CreateAndInitImage makes the image and ApplyToImage writes the snapshot into
 * it. The local view runs the base step first, then adds its own bits and layer after a kind test.
 */
#include "kz/Entity/KZView.h"

#include "kz/Entity/KZEntity.h"
#include "kz/Entity/KZImage.h"
#include "kz/Entity/KZLocalEntity.h"

void TKZView::CreateImage(TERef&) {}

// The local parts (visibility bits, layer, display bits) are the local
// view's: every local view reaches this through TKZLocalView, which tests
// the entity's kind once for all of them.
void TKZView::CopyFromEntity(int32_t, TKZEntity* source) {
  if (source) resource = source->resource;
}

void TKZView::ApplyToImage(int32_t, TKZImage* image) {
  if (!image) return;
  if (image->resource != resource) {
    // The old pointer is saved and the new one stored before the call, so OnResourceChanged runs
    // on an image that already has its new resource. An equal resource makes no call.
    TKZEntityResource* previousResource = image->resource;
    image->resource = resource;
    image->OnResourceChanged(previousResource);
  }
}

void TKZView::CreateAndInitImage(TERef& out) {
  CreateImage(out);
  TKZImage* image = out.As<TKZImage>();
  if (!image) {
    out.ReleaseRef();
    return;
  }
  image->entityId = entityId;
  image->layerId = layerId;
  image->resource = resource;
}

TKZImage* TKZView::GetImage(int32_t index) const {
  return index >= 0 && index < kPlayerViews ? images[index].As<TKZImage>() : nullptr;
}

void TKZLocalView::CreateImage(TERef& out) { CreateObjectByClassId(TKZLocalImage::kClassId, out); }

void TKZLocalView::CopyFromEntity(int32_t refresh, TKZEntity* source) {
  TKZView::CopyFromEntity(refresh, source);
  if (source && source->IsKindOf(TKZLocalEntity::kClassId)) CopyLocalParts(*static_cast<TKZLocalEntity*>(source));
}

void TKZLocalView::ApplyToImage(int32_t update, TKZImage* image) {
  TKZView::ApplyToImage(update, image);
  if (image && image->IsKindOf(TKZLocalImage::kClassId)) ApplyLocalParts(*static_cast<TKZLocalImage*>(image));
}

void TKZLocalView::CopyLocalParts(const TKZLocalEntity& local) {
  visibilityA = local.visibility & 1;
  visibilityB = (local.visibility >> 1) & 1;
  layerId = local.layerId;
  displayBit1 = local.display & 1;
  displayBit2 = (local.display >> 1) & 1;
}

void TKZLocalView::ApplyLocalParts(TKZLocalImage& local) const {
  // Only the two low bits are replaced. With visibility 0xFD, visibilityA 0 and visibilityB 1 the
  // result is 0xFC | 2 = 0xFE.
  local.visibility = static_cast<uint8_t>((local.visibility & ~3) | (visibilityA ? 1 : 0) | (visibilityB ? 2 : 0));
  local.layerId = layerId;
  local.SetDisplayFlag(displayBit1);
  local.secondDisplay = displayBit2;
}
