// TintImage: one image of the interface atlas over the control's rectangle,
// tiled at its natural size or stretched, as its texture data says. Never the
// target of pointer events.
#pragma once
#include <cstdint>

#include "ui/InterfaceResource.h"
#include "ui/Widgets/Control.h"

class TintImage : public TintControl {
  TE_CLASS_INFO(TintImage, TintControl, 0x71001e)

 public:
  TintImage();
  ~TintImage() override;

  // The control's fields, then 50 the image link, 51 its texture data.
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  bool IsPickable() const override { return false; }
  void Render(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t clip) override;
  void LoadImages() override;
  void SetParent(TEObject* resourceSource, TintComponent* parent, TintManager* manager) override;
  void DetachAll() override;

  TintILLink texture;
  TintILTextureData textureData;
};
