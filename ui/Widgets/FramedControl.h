// TintFramedControl: a control drawing its background from images: a
// nine-part frame, a texture filling it, or a horizontal three-part line,
// each with a disabled variant. The base of panels, buttons and edits.
#pragma once
#include <cstdint>

#include "ui/InterfaceResource.h"
#include "ui/Widgets/Control.h"

class TintFramedControl : public TintControl {
  TE_CLASS_INFO(TintFramedControl, TintControl, 0x71000e)

 public:
  TintFramedControl();
  ~TintFramedControl() override;

  // The control's fields, then 50 frame, 51 texture, 52 texture base data,
  // 53 texture data, 54 disabled frame, 55 disabled texture, 56 line,
  // 57 disabled line (all embedded).
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;

  int32_t GetContentLeft() const override;
  int32_t GetContentTop() const override;
  int32_t GetContentRight() const override;
  int32_t GetContentBottom() const override;
  void Relayout() override;
  void Render(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t clip) override;
  void SetParent(TEObject* resourceSource, TintComponent* parent, TintManager* manager) override;
  void DetachAll() override;

  // Resolves the line (3), else the frame (8) and texture (1) runs, sets the
  // frame mode and appends the disabled variants (each falling back to its
  // normal images). The caller has emptied the image list.
  void LoadFrameImages();
  // The first image of the disabled look: 8, 1, 9, 3 for modes 1-4, else 0.
  int32_t DisabledImageStart() const;
  int32_t GetFrameMode() const { return frameMode_; }

  TintILLink ilFrame, ilLine, ilLineDisabled, ilTexture;
  TintILData textureBase;
  TintILTextureData textureData;
  TintILLink ilFrameDisabled, ilTextureDisabled;

 protected:
  // Loads a variant run; when it does not load, points it at its normal
  // link's target and loads again.
  bool LoadVariant(TintILLink* variant, TintILLink* normal, int32_t n);
  // Every link of the control, for attaching and detaching.
  virtual void ForEachLink(void (*visit)(TintFramedControl* self, TEResourceLink* link));

  int32_t frameMode_ = 0;
};
