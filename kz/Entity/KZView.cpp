#include "kz/Entity/KZView.h"

#include "kz/Entity/KZEntity.h"
#include "kz/Entity/KZImage.h"
#include "kz/Entity/KZLocalEntity.h"

void TKZView::CreateImage(TERef&) {}

void TKZView::CopyFromEntity(int32_t, TKZEntity* source) {
  if (!source) return;
  resource = source->resource;
  if (IsKindOf(TKZLocalView::kClassId) && source->IsKindOf(TKZLocalEntity::kClassId)) {
    const uint8_t bits = static_cast<TKZLocalEntity*>(source)->visibility;
    visibilityA = bits & 1;
    visibilityB = (bits >> 1) & 1;
    layerId = source->layerId;
  }
}

void TKZView::ApplyToImage(int32_t, TKZImage* image) {
  if (!image) return;
  if (image->resource != resource) {
    TKZEntityResource* previousResource = image->resource;
    image->resource = resource;
    image->OnResourceChanged(previousResource);
  }
  if (IsKindOf(TKZLocalView::kClassId) && image->IsKindOf(TKZLocalImage::kClassId)) {
    auto* local = static_cast<TKZLocalImage*>(image);
    local->visibility = static_cast<uint8_t>((local->visibility & ~3) | (visibilityA ? 1 : 0) | (visibilityB ? 2 : 0));
    local->layerId = layerId;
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
  if (source && source->IsKindOf(TKZLocalEntity::kClassId)) {
    const uint8_t bits = static_cast<TKZLocalEntity*>(source)->display;
    displayBit1 = bits & 1;
    displayBit2 = (bits >> 1) & 1;
  }
}

void TKZLocalView::ApplyToImage(int32_t update, TKZImage* image) {
  TKZView::ApplyToImage(update, image);
  if (!image || !image->IsKindOf(TKZLocalImage::kClassId)) return;
  auto* local = static_cast<TKZLocalImage*>(image);
  local->SetDisplayFlag(displayBit1);
  local->secondDisplay = displayBit2;
}
