/*
 * Builds a control's background from runs of images in one list and draws it. LoadFrameImages sets
 * frameMode_ from the runs that load: 0 nothing, 1 frame, 2 texture, 3 both, 4 line. Content
 * edges, layout and drawing read that mode and address images by index, so the loading order must
 * match: normal images first, disabled ones after. Links are attached in SetParent and detached in
 * DetachAll, both through ForEachLink.
 */
#include "ui/Widgets/FramedControl.h"

#include "base/Object/EProperty.h"
#include "base/Storage/EStorageStream.h"
#include "render/Resources/REImage.h"

namespace {
}  // namespace

TintFramedControl::TintFramedControl() {
  for (TintILLink* link : {&ilFrame, &ilLine, &ilLineDisabled, &ilTexture, &ilFrameDisabled, &ilTextureDisabled}) {
    link->AddRef();
    link->control = this;
  }
  textureBase.AddRef();
  textureData.AddRef();
  textureData.owner = this;
}

TintFramedControl::~TintFramedControl() {
  for (TintILLink* link : {&ilFrame, &ilLine, &ilLineDisabled, &ilTexture, &ilFrameDisabled, &ilTextureDisabled}) {
    // Cleared first, so the link no longer points at this control while it detaches.
    link->control = nullptr;
    link->Detach();
  }
}

void TintFramedControl::SerializeFields(TEStorageStream* stream) {
  TintControl::SerializeFields(stream);
  stream->SerializeEmbedded(&ilFrame, this, 50);
  stream->SerializeEmbedded(&ilTexture, this, 51);
  stream->SerializeEmbedded(&textureBase, this, 52);
  stream->SerializeEmbedded(&textureData, this, 53);
  stream->SerializeEmbedded(&ilFrameDisabled, this, 54);
  stream->SerializeEmbedded(&ilTextureDisabled, this, 55);
  stream->SerializeEmbedded(&ilLine, this, 56);
  stream->SerializeEmbedded(&ilLineDisabled, this, 57);
}

void TintFramedControl::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TintControl::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Member("ILFrame", "", control_types::kImageLink, &ilFrame);
  answer.Member("ILTexture", "", control_types::kImageLink, &ilTexture);
  answer.Member("ILTextureData", "", kPropertyTypeObject, &textureData);
  answer.Member("ILLine", "Horizontal Line graphics for the control (3 images, overrides frame and texture)",
                control_types::kImageLink, &ilLine);
  answer.Member("ILFrameDisabled", "", control_types::kImageLink, &ilFrameDisabled);
  answer.Member("ILTextureDisabled", "", control_types::kImageLink, &ilTextureDisabled);
  answer.Member("ILLineDisabled", "Disabled Line graphics for the control (3 images, overrides frame and texture)",
                control_types::kImageLink, &ilLineDisabled);
}

// Borrowing the normal images keeps the variant's n places in the list filled, because Render
// finds them by a fixed offset. False means the normal target did not load either.
bool TintFramedControl::LoadVariant(TintILLink* variant, TintILLink* normal, int32_t n) {
  if (LoadImageRun(variant, n)) return true;
  variant->SetTarget(normal->GetResource());
  // Pointing the link elsewhere marks the control unresolved; this load is
  // that resolution.
  const uint8_t resolved = resourcesResolved_;
  const bool loaded = LoadImageRun(variant, n);
  resourcesResolved_ = resolved;
  return loaded;
}

void TintFramedControl::LoadFrameImages() {
  // A loaded line wins: frame and texture are then not tried, and the line takes images 0 to 2.
  if (LoadImageRun(&ilLine, 3)) {
    frameMode_ = 4;
    seeThrough_ = 0;
  } else {
    // Both runs are tried before the mode is chosen. When both load, the frame takes images 0 to 7
    // and the texture image 8.
    const bool frame = LoadImageRun(&ilFrame, 8);
    const bool texture = LoadImageRun(&ilTexture, 1);
    frameMode_ = frame && texture ? 3 : frame ? 1 : texture ? 2 : 0;
    // Without a texture or line nothing covers the inside, so modes 0 and 1 count as see-through.
    seeThrough_ = frameMode_ == 1 || frameMode_ == 0 ? 1 : 0;
  }
  Redraw();
  // In mode 3 the disabled frame starts at image 9 and the disabled texture is image 17, so the
  // frame variant must load before the texture variant.
  switch (frameMode_) {
    case 1:
      LoadVariant(&ilFrameDisabled, &ilFrame, 8);
      break;
    case 2:
      LoadVariant(&ilTextureDisabled, &ilTexture, 1);
      break;
    case 3:
      LoadVariant(&ilFrameDisabled, &ilFrame, 8);
      LoadVariant(&ilTextureDisabled, &ilTexture, 1);
      break;
    case 4:
      LoadVariant(&ilLineDisabled, &ilLine, 3);
      break;
    default:
      break;
  }
}

int32_t TintFramedControl::DisabledImageStart() const {
  // Each entry is the number of normal images in that mode, for example 8 + 1 = 9 for a frame with
  // a texture.
  static constexpr int32_t kStart[5] = {0, 8, 1, 9, 3};
  return frameMode_ >= 0 && frameMode_ <= 4 ? kStart[frameMode_] : 0;
}

int32_t TintFramedControl::GetContentLeft() const {
  // Image 0 is the frame's first piece and its width is the left border. Modes without a frame
  // have no border, so the content starts at 0.
  const TREImage* image = frameMode_ == 1 || frameMode_ == 3 ? GetImage(0) : nullptr;
  return image ? image->width : 0;
}

int32_t TintFramedControl::GetContentTop() const {
  const TREImage* image = frameMode_ == 1 || frameMode_ == 3 ? GetImage(0) : nullptr;
  return image ? image->height : 0;
}

int32_t TintFramedControl::GetContentRight() const {
  // Image 7 is the frame's last piece: a width of 200 with a 12 pixel piece ends the content at
  // 188.
  const TREImage* image = frameMode_ == 1 || frameMode_ == 3 ? GetImage(7) : nullptr;
  return image ? width_ - image->width : width_;
}

int32_t TintFramedControl::GetContentBottom() const {
  const TREImage* image = frameMode_ == 1 || frameMode_ == 3 ? GetImage(7) : nullptr;
  return image ? height_ - image->height : height_;
}

void TintFramedControl::Relayout() {
  // A line is as high as its middle piece. The height is set before the base layout so that the
  // base works with the final value.
  if (frameMode_ == 4)
    if (const TREImage* middle = GetImage(1)) height_ = middle->height;
  TintControl::Relayout();
}

void TintFramedControl::Render(int32_t, int32_t, int32_t, int32_t, int32_t) {
  DrawFrame(IsEnabledInTree() ? 0 : DisabledImageStart(), frameMode_, &textureData);
}

void TintFramedControl::ForEachLink(void (*visit)(TintFramedControl* self, TEResourceLink* link)) {
  // A derived class with more links overrides this, so that attaching and detaching reach them
  // too.
  for (TintILLink* link : {&ilFrame, &ilLine, &ilLineDisabled, &ilTexture, &ilFrameDisabled, &ilTextureDisabled})
    visit(this, link);
}

void TintFramedControl::SetParent(TEObject* resourceSource, TintComponent* parent, TintManager* manager) {
  TintControl::SetParent(resourceSource, parent, manager);
  ForEachLink([](TintFramedControl* self, TEResourceLink* link) { AttachControlLink(self, link); });
}

void TintFramedControl::DetachAll() {
  ForEachLink([](TintFramedControl*, TEResourceLink* link) { link->Detach(); });
  TintControl::DetachAll();
}
