/*
 * Draws a caption and an icon in one of four looks and turns pointer, key and pad events into
 * clicks. LoadImages fills images_ in a fixed order (frame images look by look, then icon, then
 * font) and Render finds its pieces by position alone, so the loader and the start tables must
 * agree. The flags armed_, down_ and hover_ carry state between the input handlers, and
 * CurrentLook turns them into the look to paint. Input handlers call the base class first and
 * respect a claim made there.
 */
#include "ui/Widgets/Button.h"

#include "base/Object/EProperty.h"
#include "base/Storage/EStorageStream.h"
#include "render/Resources/REFont.h"
#include "render/Resources/REResourceManager.h"
#include "ui/Widgets/Label.h"
#include "ui/WidgetManager.h"

namespace {
constexpr uint32_t kPropertyTypeModalResult = 0x710020;
constexpr int32_t kButtonEnter = 0x0D;
constexpr int32_t kButtonPadAccept = 256;
}  // namespace

TintAbstractButton::TintAbstractButton() {
  // The links, data and text are members, yet they are counted objects. The reference taken here
  // is the button's own, so a user that takes and releases one does not bring its count to zero.
  fontLink.AddRef();
  fontLink.control = this;
  fontData.AddRef();
  fontData.owner = this;
  text.AddRef();
  iconData.AddRef();
  iconData.owner = this;
  for (TintILLink* link : {&iconLink, &ilLineSelected, &ilLineHighlighted, &ilFrameSelected, &ilTextureSelected,
                           &ilFrameHighlighted, &ilTextureHighlighted}) {
    link->AddRef();
    link->control = this;
  }
}

TintAbstractButton::~TintAbstractButton() {
  clickListeners.Clear();
  for (TintILLink* link : {&iconLink, &ilLineSelected, &ilLineHighlighted, &ilFrameSelected, &ilTextureSelected,
                           &ilFrameHighlighted, &ilTextureHighlighted}) {
    // The back pointer goes before Detach, so a link being detached no longer points at a button
    // whose destructor is already running.
    link->control = nullptr;
    link->Detach();
  }
  fontLink.control = nullptr;
  fontLink.Detach();
}

namespace {
// These fields have no stored default: always written, and an absent one
// keeps the constructor's value when read.
void SerializeKept(TEStorageStream* stream, uint8_t& field, int32_t id) {
  // The field serves as its own default: a borderWidth of 4 set before loading is still 4 if the
  // archive has no entry for it.
  if (stream->TestMode(5, kStorageModeRead)) stream->SerializeByteDefault(field, field, id);
  else stream->SerializeByte(field, id);
}
void SerializeKept(TEStorageStream* stream, int32_t& field, int32_t id) {
  if (stream->TestMode(5, kStorageModeRead)) stream->SerializeIntDefault(field, field, id);
  else stream->SerializeInt(field, id);
}
}  // namespace

// Reading and writing share this sequence. The id ties a stored value to its field, so a changed
// or reused id would break existing archives.
void TintAbstractButton::SerializeFields(TEStorageStream* stream) {
  TintFramedControl::SerializeFields(stream);
  stream->SerializeEmbedded(&fontLink, this, 60);
  stream->SerializeEmbedded(&fontData, this, 62);
  SerializeKept(stream, textAlignment, 63);
  stream->SerializeEmbedded(&ilFrameSelected, this, 64);
  stream->SerializeEmbedded(&ilTextureSelected, this, 65);
  SerializeKept(stream, borderWidth, 67);
  SerializeKept(stream, borderHeight, 68);
  SerializeKept(stream, selectedBorderHeight, 70);
  stream->SerializeEmbedded(&iconLink, this, 71);
  stream->SerializeEmbedded(&iconData, this, 72);
  SerializeKept(stream, iconAlignment, 73);
  SerializeKept(stream, iconBorderWidth, 74);
  SerializeKept(stream, iconBorderHeight, 75);
  SerializeKept(stream, iconSelectedBorderHeight, 76);
  stream->SerializeEmbedded(&ilFrameHighlighted, this, 77);
  stream->SerializeEmbedded(&ilTextureHighlighted, this, 78);
  stream->SerializeEmbedded(&text, this, 167);
  stream->SerializeEmbedded(&ilLineSelected, this, 168);
  stream->SerializeEmbedded(&ilLineHighlighted, this, 169);
}

void TintAbstractButton::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TintFramedControl::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Member("ILFrameSelected", "", control_types::kImageLink, &ilFrameSelected);
  answer.Member("ILTextureSelected", "", control_types::kImageLink, &ilTextureSelected);
  answer.Member("ILFrameHighlighted", "", control_types::kImageLink, &ilFrameHighlighted);
  answer.Member("ILTextureHighlighted", "", control_types::kImageLink, &ilTextureHighlighted);
  answer.Member("ILLineSelected", "", control_types::kImageLink, &ilLineSelected);
  answer.Member("ILLineHighlighted", "", control_types::kImageLink, &ilLineHighlighted);
  answer.Member("ILFont", "", control_types::kImageLink, &fontLink);
  answer.Member("ILFontData", "", kPropertyTypeObject, &fontData);
  answer.Member("Text", "", kPropertyTypeLocalizedText, &text);
  // Serves both the uint8_t alignments and the int32_t borders; a set narrows to the field's type,
  // so 257 written to an alignment is stored as 1. measuredWidth stays valid, as none of these
  // fields changes the width of the text.
  const auto redrawn = [&](const char* name, uint32_t type, auto* field) {
    if (!answer.Declare(name, "", type)) return;
    if (answer.IsGet()) {
      answer.SetWord(PropertyWordFromInt(static_cast<int32_t>(*field)));
    } else {
      *field = static_cast<std::remove_pointer_t<decltype(field)>>(IntFromPropertyWord(answer.Word()));
      Redraw();
    }
    answer.Answered();
  };
  redrawn("TextAlignment", control_types::kAlignment, &textAlignment);
  redrawn("BorderWidth", kPropertyTypeInt, &borderWidth);
  redrawn("BorderHeight", kPropertyTypeInt, &borderHeight);
  redrawn("SelectedBorderHeight", kPropertyTypeInt, &selectedBorderHeight);
  answer.Member("ILIcon", "", control_types::kImageLink, &iconLink);
  answer.Member("ILIconData", "", kPropertyTypeObject, &iconData);
  redrawn("IconAlignment", control_types::kAlignment, &iconAlignment);
  redrawn("IconBorderWidth", kPropertyTypeInt, &iconBorderWidth);
  redrawn("IconBorderHeight", kPropertyTypeInt, &iconBorderHeight);
  redrawn("IconSelectedBorderHeight", kPropertyTypeInt, &iconSelectedBorderHeight);
  answer.Int("TabOrder", "", &tabOrder_);
}

void TintAbstractButton::SetTextKey(const char* key) {
  if (text.IsResolved() && text.GetKey().IsEqual(key ? key : "")) return;
  // An empty key is no caption: what was shown goes with the old key.
  if (!key || !*key) text.Clear();
  text.SetKey(key ? key : "");
  text.Translate();
  // Zero marks the cached width as stale; Render measures again when it next draws the caption.
  measuredWidth = 0;
  Redraw();
}

TREFont* TintAbstractButton::GetFont() const {
  // LoadImages adds the font last, so only the final entry is checked. Without a font that entry
  // is an image or the list is empty, and the result is null.
  TEObject* item = images_.GetCount() > 0 ? images_.GetItem(images_.GetCount() - 1) : nullptr;
  return item && item->IsKindOf(TREFont::kClassId) ? static_cast<TREFont*>(item) : nullptr;
}

void TintAbstractButton::ForEachLink(void (*visit)(TintFramedControl* self, TEResourceLink* link)) {
  TintFramedControl::ForEachLink(visit);
  for (TintILLink* link : {&iconLink, &ilLineSelected, &ilLineHighlighted, &ilFrameSelected, &ilTextureSelected,
                           &ilFrameHighlighted, &ilTextureHighlighted})
    visit(this, link);
  visit(this, &fontLink);
}

void TintAbstractButton::SetParent(TEObject* resourceSource, TintComponent* parent, TintManager* manager) {
  TintFramedControl::SetParent(resourceSource, parent, manager);
  // An empty reference and one whose resource is not available both fall back to the default font,
  // since Render draws no caption without a font.
  if (fontLink.GetReference().IsEmpty() || !fontLink.GetResource())
    if (resourceSource && resourceSource->IsKindOf(TREResourceManager::kClassId))
      if (TREFont* font = static_cast<TREResourceManager*>(resourceSource)->GetDefaultFont()) fontLink.SetTarget(font);
  text.Translate();
}

void TintAbstractButton::LoadImages() {
  // Every later index counts from the start of the list, so leftovers of an earlier load would
  // shift all looks.
  images_.SetCount(0);
  LoadFrameImages();
  // A look takes 8 images for a frame, 1 for a texture, 3 for a line and 9 for frame plus texture.
  // The start tables below expect two such sets from LoadFrameImages, then the pressed set, then
  // the highlighted one.
  switch (frameMode_) {
    case 1:
      LoadVariant(&ilFrameSelected, &ilFrame, 8);
      LoadVariant(&ilFrameHighlighted, &ilFrame, 8);
      break;
    case 2:
      LoadVariant(&ilTextureSelected, &ilTexture, 1);
      LoadVariant(&ilTextureHighlighted, &ilTexture, 1);
      break;
    case 3:
      LoadVariant(&ilFrameSelected, &ilFrame, 8);
      LoadVariant(&ilTextureSelected, &ilTexture, 1);
      LoadVariant(&ilFrameHighlighted, &ilFrame, 8);
      LoadVariant(&ilTextureHighlighted, &ilTexture, 1);
      break;
    case 4:
      LoadVariant(&ilLineSelected, &ilLine, 3);
      LoadVariant(&ilLineHighlighted, &ilLine, 3);
      break;
    default:
      break;
  }
  // Render and GetFont count back from the end of the list, so the icon must come after the frame
  // images and nothing may follow the font.
  iconPresent_ = LoadImageRun(&iconLink, 1) ? 1 : 0;
  if (TEResource* font = fontLink.GetResource(); font && font->IsKindOf(TREFont::kClassId)) images_.Add(font);
  // Must be set before the base call: TintComponent::LoadImages returns at once while it is 0, and
  // the layout and the children would not be marked for renewal.
  resourcesResolved_ = 1;
  TintComponent::LoadImages();
}

int32_t TintAbstractButton::SelectedImageStart() const {
  // Indexed by frameMode_. Two looks come before this one, so the start is twice the images per
  // look: 2 * 9 = 18 for mode 3, 2 * 3 = 6 for mode 4.
  static constexpr int32_t kStart[5] = {0, 16, 2, 18, 6};
  return frameMode_ >= 0 && frameMode_ <= 4 ? kStart[frameMode_] : 0;
}

int32_t TintAbstractButton::HighlightedImageStart() const {
  // Three looks come before this one: 3 * 8 = 24 for mode 1, 3 * 9 = 27 for mode 3.
  static constexpr int32_t kStart[5] = {0, 24, 3, 27, 9};
  return frameMode_ >= 0 && frameMode_ <= 4 ? kStart[frameMode_] : 0;
}

int32_t TintAbstractButton::CurrentLook() const {
  // The order of the tests is the ranking. Disabled wins, even if only an ancestor is disabled,
  // and a pressed button stays in look 2 while hovered or focused.
  if (!IsEnabledInTree()) return 3;
  if (down_) return 2;
  if (hover_ || focused_) return 1;
  return 0;
}

int32_t TintAbstractButton::LookImageStart(int32_t look) const {
  switch (look) {
    case 1:
      return HighlightedImageStart();
    case 2:
      return SelectedImageStart();
    case 3:
      return DisabledImageStart();
    default:
      return 0;
  }
}

void TintAbstractButton::LookColours(int32_t look, uint32_t* colour, uint32_t* shadow) const {
  const auto u = [](int32_t v) { return static_cast<uint32_t>(v); };
  switch (look) {
    case 3:
      *colour = u(fontData.colorDisabled);
      *shadow = u(fontData.colorDisabledShadow);
      break;
    case 2:
      *colour = u(fontData.colorSelected);
      *shadow = u(fontData.colorSelectedShadow);
      break;
    case 1: {
      // Update wraps pulseTime by the same period, so the fallback used without a manager has to
      // be equal in both places.
      const int64_t period = manager_ ? manager_->GetHighlightPeriod() : 1000000;
      *colour = BlendChannels(u(fontData.color), u(fontData.colorHighlighted), PulseStep(pulseTime, period));
      *shadow = u(fontData.colorHighlightedShadow);
      break;
    }
    default:
      *colour = u(fontData.color);
      *shadow = u(fontData.colorShadow);
      break;
  }
}

void TintAbstractButton::Render(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t) {
  const int32_t look = CurrentLook();
  DrawFrame(LookImageStart(look), frameMode_, &textureData);
  if (iconPresent_ && images_.GetCount() >= 2) {
    // With frame mode 2, an icon and a font the list holds 4 + 1 + 1 = 6 entries, so the icon is
    // at 6 - 2 = 4. Without a font it is the last entry.
    const int32_t icon = images_.GetCount() - (GetFont() ? 2 : 1);
    DrawImageOffscreen(icon, &iconData, right - iconBorderWidth, bottom, left + iconBorderWidth, top,
                       right - iconBorderWidth, bottom);
  }
  text.Translate();
  const char16_t* wide = text.GetWideText();
  TREFont* font = GetFont();
  if (!wide || !wide[0] || !font) return;
  // Measured once, then kept until SetTextKey or Relayout resets it to 0.
  if (measuredWidth <= 0) measuredWidth = MeasureText(font, reinterpret_cast<const uint16_t*>(wide), fontData.height);
  uint32_t colour = 0, shadow = 0;
  LookColours(look, &colour, &shadow);
  // Centres the line, then shifts it by the border of the look. With a height of 40, a font height
  // of 16 and a selectedBorderHeight of 1, the pressed caption gets 12 + 1 = 13.
  const int32_t offset = (bottom - top - fontData.height) / 2 + (look == 2 ? selectedBorderHeight : borderHeight);
  DrawAlignedText(font, fontData, wide, colour, shadow, textAlignment, measuredWidth, left + borderWidth,
                  right - borderWidth, top, offset);
}

void TintAbstractButton::Update(const int64_t* now, int64_t elapsed) {
  TintFramedControl::Update(now, elapsed);
  if (!resourcesResolved_ || !visible_ || !(hover_ || focused_)) return;
  const int64_t period = manager_ ? manager_->GetHighlightPeriod() : 1000000;
  // Wraps within the period: 900000 + 200000 at a period of 1000000 gives 100000. The test for a
  // positive period also keeps the modulo from dividing by zero.
  pulseTime = period > 0 ? (pulseTime + elapsed) % period : 0;
  Redraw();
}

void TintAbstractButton::Relayout() {
  // The framed control takes the line's height.
  TintFramedControl::Relayout();
  measuredWidth = 0;
}

void TintAbstractButton::SetFocused(bool focused) {
  // Taken before the base call, which receives the new state. Focusing a button that already has
  // the focus does not restart the pulse.
  const bool gained = focused && !focused_;
  TintFramedControl::SetFocused(focused);
  if (gained) pulseTime = 0;
}

void TintAbstractButton::CallClickListeners() {
  TintComponent* record[1] = {this};
  // Keeps the button alive until the last listener has returned, even if one of them drops it from
  // the tree.
  TERef hold(this);
  clickListeners.CallAll(record);
}

void TintAbstractButton::Press() {
  if (manager_) manager_->PlayInterfaceSound(manager_->GetSound(0));
  // Tested before down_ is set, so a repeated press while held plays the sound again but asks for
  // no redraw.
  if (!down_) Redraw();
  armed_ = 1;
  down_ = 1;
}

// --- TintButton ---------------------------------------------------------------------------

int32_t TintButton::BoundKey(int32_t modalResult) {
  // Indexed by modalResult: 2 gives 0x1B, 5 gives 0 for no key. Callers test for 0 first, or a
  // result without a key would match key code 0.
  static constexpr int32_t kKeys[11] = {0, 0x0D, 0x1B, 0x0D, 0x1B, 0, 0, 0xDB, 0xDD, 0, 0x0D};
  return modalResult >= 1 && modalResult <= 10 ? kKeys[modalResult] : 0;
}

int32_t TintButton::BoundPadButton(int32_t modalResult) {
  static constexpr int32_t kPad[11] = {0, 256, 257, 256, 257, 258, 259, 260, 261, 262, 263};
  return modalResult >= 1 && modalResult <= 10 ? kPad[modalResult] : 0;
}

void TintButton::SerializeFields(TEStorageStream* stream) {
  TintAbstractButton::SerializeFields(stream);
  SerializeKept(stream, modalResult, 80);
}

void TintButton::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TintAbstractButton::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Enum("ModalResult", "", kPropertyTypeModalResult, &modalResult);
}

// Reached from OnShow and from SetEnabled(false), so a press begun before hiding or disabling does
// not end later as a click.
void TintButton::ResetInput() {
  down_ = hover_ = armed_ = 0;
  pulseTime = 0;
}

void TintButton::OnKeyDown(TintComponent** claim, int32_t* key, int32_t modifiers) {
  TintAbstractButton::OnKeyDown(claim, key, modifiers);
  if (*claim || !key || !IsVisibleInTree() || !IsEnabledInTree()) return;
  const int32_t bound = BoundKey(modalResult);
  // Enter needs the focus, the bound key does not. Keys click on the way down, whereas the pointer
  // clicks on release.
  if (!((focused_ && *key == kButtonEnter) || (bound != 0 && *key == bound))) return;
  *claim = this;
  Press();
  CallClickListeners();
}

void TintButton::OnKeyUp(TintComponent** claim, int32_t* key, int32_t modifiers) {
  TintAbstractButton::OnKeyUp(claim, key, modifiers);
  if (!key || !IsVisibleInTree() || !armed_) return;
  const int32_t bound = BoundKey(modalResult);
  // Enter is accepted without asking for the focus, which may have moved since the press; armed_
  // already shows that this button took one.
  if (*key != kButtonEnter && !(bound != 0 && *key == bound)) return;
  if (!IsEnabledInTree()) return;
  if (!*claim) *claim = this;
  Redraw();
  armed_ = down_ = 0;
}

void TintButton::OnPadButtonDown(TintComponent** claim, int32_t code, TintPadEvent* event) {
  TintAbstractButton::OnPadButtonDown(claim, code, event);
  if (*claim || !IsVisibleInTree() || !IsEnabledInTree()) return;
  const int32_t bound = BoundPadButton(modalResult);
  if (!((focused_ && code == kButtonPadAccept) || (bound != 0 && code == bound))) return;
  *claim = this;
  Press();
  CallClickListeners();
}

void TintButton::OnPadButtonUp(TintComponent** claim, int32_t code, TintPadEvent* event) {
  TintAbstractButton::OnPadButtonUp(claim, code, event);
  if (!IsVisibleInTree() || !armed_) return;
  const int32_t bound = BoundPadButton(modalResult);
  if (code != kButtonPadAccept && !(bound != 0 && code == bound)) return;
  // A claim made by another component stands, yet the button still comes up.
  if (!*claim) *claim = this;
  Redraw();
  armed_ = down_ = 0;
}

void TintButton::OnPointerDown(TintComponent** claim, int32_t button, int32_t extra, int32_t x, int32_t y) {
  TintAbstractButton::OnPointerDown(claim, button, extra, x, y);
  // Only arms the button; the click waits for OnPointerUp.
  if (*claim == this && button == 1 && IsEnabledInTree()) Press();
}

void TintButton::OnPointerUp(TintComponent** claim, int32_t button, int32_t extra, int32_t x, int32_t y) {
  TintAbstractButton::OnPointerUp(claim, button, extra, x, y);
  // A click needs a press that armed this button and a release that it claims. A release elsewhere
  // just clears the flags below.
  if (*claim == this && armed_ && IsEnabledInTree()) CallClickListeners();
  if (down_) Redraw();
  armed_ = down_ = 0;
}

void TintButton::OnPointerMove(TintComponent** claim, int32_t extra, int32_t x, int32_t y) {
  TintAbstractButton::OnPointerMove(claim, extra, x, y);
  if (*claim == this && IsEnabledInTree()) {
    if (down_ != armed_ || !hover_) Redraw();
    // armed_ remembers the press, down_ only whether it shows. Sliding off leaves armed_ at 1 and
    // down_ at 0; sliding back copies the 1 again, so a release there still clicks.
    down_ = armed_;
    if (tabOrder_ > 0 && parent_) parent_->FocusChild(this);
    if (!down_) hover_ = 1;
  } else {
    if (down_ || hover_) Redraw();
    down_ = hover_ = 0;
  }
}
