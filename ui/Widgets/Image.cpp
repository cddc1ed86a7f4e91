/*
 * Resolves one linked atlas image into images_ and draws it over the control's own width and
 * height. LoadImages empties the run and fills it again, and Render then reads index 0.
 */
#include "ui/Widgets/Image.h"

#include "base/Object/EProperty.h"
#include "base/Storage/EStorageStream.h"

TintImage::TintImage() {
  texture.AddRef();
  texture.control = this;
  textureData.AddRef();
}

TintImage::~TintImage() {
  // The back pointer is cleared before Detach, so nothing run by the detach can reach this control
  // through the link.
  texture.control = nullptr;
  texture.Detach();
}

void TintImage::SerializeFields(TEStorageStream* stream) {
  TintControl::SerializeFields(stream);
  stream->SerializeEmbedded(&texture, this, 50);
  stream->SerializeEmbedded(&textureData, this, 51);
}

void TintImage::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TintControl::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Member("ILTexture", "", control_types::kImageLink, &texture);
  answer.Member("ILTextureData", "", kPropertyTypeObject, &textureData);
}

void TintImage::SetParent(TEObject* resourceSource, TintComponent* parent, TintManager* manager) {
  TintControl::SetParent(resourceSource, parent, manager);
  texture.control = this;
  AttachControlLink(this, &texture);
  textureData.owner = this;
}

void TintImage::DetachAll() {
  texture.Detach();
  TintControl::DetachAll();
}

void TintImage::LoadImages() {
  images_.SetCount(0);
  resourcesResolved_ = LoadImageRun(&texture, 1) ? 1 : 0;
  TintComponent::LoadImages();
}

void TintImage::Render(int32_t left, int32_t top, int32_t, int32_t, int32_t) {
  // The passed right and bottom are ignored: with left 10 and width_ 64, the image ends at 74.
  FillTexture(0, left, top, left + width_, top + height_, &textureData, false, 0xFFFFFFFFu, -1, -1);
}
