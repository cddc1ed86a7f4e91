// TintControl: the base of every visible widget. On top of the component it
// anchors and aligns itself in its parent (split-screen panes included),
// keeps the images it draws (resolved from its image links), a tab order and
// focus moves by key and pad, pointer hit testing, an alpha with fades and
// slides run by the widget manager, a hint text, and the drawing routines
// that queue images, frames and text into the interface batcher. Main
// thread only.
#pragma once
#include <cstdint>

#include "base/Object/EObjectList.h"
#include "base/Text/EString.h"
#include "ui/Widgets/Component.h"

class TREFont;
class TREImage;
class TintILFontData;
class TintILLink;
class TintILTextureData;
class TEResourceManager;

// Property types the control kinds share.
namespace control_types {
constexpr uint32_t kImageLink = 0x410801;
constexpr uint32_t kAlignment = 0x710013;
}  // namespace control_types

class TintControl : public TintComponent {
  TE_CLASS_INFO(TintControl, TintComponent, 0x710002)

 public:
  TintControl() = default;
  ~TintControl() override;

  // The component's fields, then 40 owner id, 140-151 alignment, 152 hint,
  // 153 tab order, 154 platforms (default 0). PlatformsShow 1, 3 or 4 reads
  // invisible.
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;

  // --- Layout ---------------------------------------------------------------------
  // Places the control in its parent (the pane its name gives under the
  // split mode 0-3); a positive aspect fixes Width = aspect x Height.
  virtual void LayoutWith(float aspect, int32_t splitMode);
  void Layout(int32_t aspect, int32_t splitMode) override { LayoutWith(static_cast<float>(aspect), splitMode); }
  void Relayout() override;
  // False when this control or a descendant is resolved, visible and waits
  // for its layout.
  bool IsTreeLayoutValid() const;

  // --- Drawing passes ---------------------------------------------------------------
  void RenderTree(const TintRenderContext& context) override;
  void DrawSubtree(int32_t argument) override;

  // --- Input ------------------------------------------------------------------------
  void OnPointerUp(TintComponent** claim, int32_t button, int32_t extra, int32_t x, int32_t y) override;
  void OnPointerDown(TintComponent** claim, int32_t button, int32_t extra, int32_t x, int32_t y) override;
  void OnPointerMove(TintComponent** claim, int32_t extra, int32_t x, int32_t y) override;
  void OnPointerEvent(TintComponent** claim, int32_t a, int32_t b, int32_t x, int32_t y) override;
  void OnMouseItemA(TintComponent** claim, int32_t extra, int32_t x, int32_t y) override;
  void OnMouseItemB(TintComponent** claim, int32_t extra, int32_t x, int32_t y) override;
  void OnKeyDown(TintComponent** claim, int32_t* key, int32_t modifiers) override;
  void OnPadDirection(TintComponent** claim, int32_t dx, int32_t dy, TintPadEvent* event) override;
  // Whether (x, y) lies in the control's absolute rectangle.
  bool Contains(int32_t x, int32_t y) const;
  // Pickable, visible and enabled with every ancestor and over the point.
  bool Hit(int32_t x, int32_t y) const;

  // --- Focus, alpha, partners -------------------------------------------------------
  virtual void BindPartner(TintControl* /*control*/) {}
  virtual void UnbindPartner(TintControl* /*control*/) {}
  virtual void ReleasePartner() {}
  virtual void SetFocused(bool focused);
  void SetAlpha(float alpha) override;
  // The opacity of this control and of every control below it, also under
  // components that are no controls (which keep no alpha).
  void SetOpacity(float opacity);
  virtual TEObject* GetFocusSound() const { return nullptr; }
  virtual bool IsDoubleBuffered() const { return false; }
  void SetTopOffset(int32_t offset) override;
  bool HasHintText() const override { return !hint_.IsEmpty(); }

  // --- Fades and slides (effects run by the widget manager) --------------------------
  // A negative start begins at the current alpha and scales the duration by
  // what is left to fade.
  void FadeIn(float start, int64_t duration);
  void FadeOut(float end, float start, int64_t duration, int64_t delay);
  void SlideTopOffset(int32_t from, int32_t to, int64_t duration);
  bool IsFadingOut() const;

  // --- Images -------------------------------------------------------------------------
  // Resolves a run of n images of the link and appends them; false when the
  // run is not complete (nothing appended).
  bool LoadImageRun(TintILLink* link, int32_t n);
  TEResourceManager* GetNames() const;
  TREImage* GetImage(int32_t index) const;
  TEObjectList& GetImages() { return images_; }
  int32_t GetImageCount() const { return images_.GetCount(); }

  // --- Drawing routines (absolute canvas pixels) -------------------------------------
  void DrawImage(uint32_t colour, TREImage* image, int32_t x, int32_t y, int32_t clipLeft, int32_t clipTop,
                 int32_t clipRight, int32_t clipBottom, float scaleX, float scaleY);
  void DrawImageAt(int32_t index, uint32_t colour, int32_t x, int32_t y, int32_t clipLeft, int32_t clipTop,
                   int32_t clipRight, int32_t clipBottom, float scaleX, float scaleY);
  // Mode 1 nine-part frame, 2 texture, 3 frame and texture, 4 line.
  void DrawFrame(int32_t first, int32_t mode, const TintILTextureData* data);
  void DrawNinePart(int32_t first, int32_t left, int32_t top, int32_t right, int32_t bottom);
  void DrawLineH(int32_t first, int32_t left, int32_t right);
  void DrawLineV(int32_t first, int32_t top, int32_t bottom);
  void FillTexture(int32_t index, int32_t left, int32_t top, int32_t right, int32_t bottom,
                   const TintILTextureData* data, bool absolute, uint32_t colour, int32_t clipLeft,
                   int32_t clipRight);
  // The buttons' icon inside its rectangle: at its natural size from the
  // rectangle's top-left corner (TextureType 0) or stretched over it (1),
  // cut at the limits, which stay inside the rectangle. Other TextureType
  // values, an empty rectangle or a missing image draw nothing.
  void DrawImageOffscreen(int32_t index, const TintILTextureData* data, int32_t limitX, int32_t limitY,
                          int32_t left, int32_t top, int32_t right, int32_t bottom);
  // One line of UTF-16 text with "<I=n>"/"<L=n>" icons and "<T=n>" spaces;
  // nothing past `limit` is advanced to by a space tag. The x after the text.
  int32_t DrawText(TREFont* font, int32_t x, int32_t y, const char16_t* text, uint32_t colour, int32_t size,
                   bool drawIcons, int32_t limit = INT32_MAX);
  // Alignment 0 left, 1 centre, 2 right (others draw nothing), with the
  // font data's shadow first when its offset is not (0, 0).
  void DrawAlignedText(TREFont* font, const TintILFontData& data, const char16_t* text, uint32_t colour,
                       uint32_t shadow, int32_t alignment, int32_t textWidth, int32_t left, int32_t right,
                       int32_t top, int32_t yOffset);

  // --- Fields -------------------------------------------------------------------------
  int32_t GetTabOrder() const { return tabOrder_; }
  void SetTabOrder(int32_t order) { tabOrder_ = order; }
  bool IsFocused() const { return focused_ != 0; }
  float GetAlpha() const { return alpha_; }
  const TEString& GetHint() const { return hint_; }
  void SetHint(const char* hint) { hint_.Assign(hint ? hint : ""); }
  int32_t GetPlatformsShow() const { return platformsShow_; }
  // The owner's id as last archived (-1 for none).
  int32_t GetOwnerId() const { return ownerId_; }
  int32_t alignWidth = 0;
  int32_t alignHeight = 0;
  int32_t alTopOffset = 0, alBottomOffset = 0, alLeftOffset = 0, alRightOffset = 0;
  float alTopPct = 0, alBottomPct = 0, alLeftPct = 0, alRightPct = 0, alWidthPct = 0, alHeightPct = 0;
  TECallbackList focusListeners;
  const TintRenderContext& GetRenderContext() const { return context_; }

 protected:
  // Invalidate as a redraw request: opaque unless see-through or transparent.
  void Redraw() { Invalidate(false, !IsSeeThrough()); }

  int32_t ownerId_ = -1;
  TEObjectList images_;
  TEString hint_;
  int32_t tabOrder_ = 0;
  float alpha_ = 1.0f;
  int32_t platformsShow_ = 0;
  int32_t lastSplitMode_ = 0;
  uint8_t focused_ = 0;
  TintRenderContext context_;

 private:
  void ClaimPointer(TintComponent** claim, int32_t handler, int32_t a, int32_t b, int32_t x, int32_t y);
  void Navigate(TintComponent** claim, bool forward);
};

// Attaches an image or font link of a control to the control's resource
// source (a resource manager), the control being its owner.
void AttachControlLink(TintControl* control, class TEResourceLink* link);
// Registers the control kinds (RegisterWidgetClasses calls it).
void RegisterControlClasses();
