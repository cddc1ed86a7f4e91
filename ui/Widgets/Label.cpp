/*
 * Draws a single line of translated text whose width is measured lazily and cached in
 * measuredWidth. LoadImages puts the font in images_, GetFont fetches it from there, and Render
 * draws nothing while either font or text is missing. Changing the key or laying out again zeroes
 * the cached width, so the next Render measures afresh. The two free functions supply the
 * highlight pulse and work on plain numbers.
 */
#include "ui/Widgets/Label.h"

#include "base/Object/EProperty.h"
#include "base/Storage/EStorageStream.h"
#include "render/Resources/REFont.h"
#include "render/Resources/REResourceManager.h"
#include "ui/WidgetManager.h"

namespace {
}  // namespace

// Works in signed integers because a channel may fall: from 200 to 100 at step 51 adds -100 * 51 /
// 255 = -20 and gives 180. The caller keeps w within 0 to 255.
uint32_t BlendChannels(uint32_t from, uint32_t to, int32_t w) {
  uint32_t out = from & 0xFF000000u;
  for (int32_t shift = 0; shift <= 16; shift += 8) {
    const int32_t a = static_cast<int32_t>((from >> shift) & 0xFF), b = static_cast<int32_t>((to >> shift) & 0xFF);
    out |= static_cast<uint32_t>((a + (b - a) * w / 255) & 0xFF) << shift;
  }
  return out;
}

// Time must lie within 0 and period. With a period of 1000000, time 250000 gives w 127 and step
// 128, and time 500000 gives w 255 and step 0. Past the period, w exceeds 510 and the step leaves
// the 0 to 255 range. A period of zero or less gives a constant 255.
int32_t PulseStep(int64_t time, int64_t period) {
  if (period <= 0) return 255;
  const int32_t w = static_cast<int32_t>(static_cast<double>(time) / static_cast<double>(period) * 510.0);
  return 255 - (w < 256 ? w : 510 - w);
}

TintLabel::TintLabel() {
  fontLink.AddRef();
  fontLink.control = this;
  fontData.AddRef();
  text.AddRef();
}

TintLabel::~TintLabel() {
  partner.ReleaseRef();
  fontLink.control = nullptr;
  fontLink.Detach();
}

void TintLabel::SerializeFields(TEStorageStream* stream) {
  TintControl::SerializeFields(stream);
  stream->SerializeEmbedded(&fontLink, this, 50);
  stream->SerializeEmbedded(&fontData, this, 52);
  stream->SerializeByte(textAlignment, 53);
  stream->SerializeEmbedded(&text, this, 54);
}

void TintLabel::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TintControl::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Member("ILFont", "", control_types::kImageLink, &fontLink);
  answer.Member("ILFontData", "", kPropertyTypeObject, &fontData);
  answer.Member("Localized Text", "", kPropertyTypeLocalizedText, &text);
  if (answer.Declare("TextAlignment", "", control_types::kAlignment)) {
    if (answer.IsGet()) {
      answer.SetWord(textAlignment);
    } else {
      textAlignment = static_cast<uint8_t>(answer.Word());
      Invalidate(false, false);
    }
    answer.Answered();
  }
}

void TintLabel::SetTextKey(const char* key) {
  TELocalizedString candidate;
  // The candidate shares the label's manager, so both strings are translated from the same source
  // before they are compared.
  candidate.SetManager(text.GetManager());
  candidate.SetKey(key ? key : "");
  candidate.Translate();
  if (text.Equals(candidate)) return;
  // An empty key is no text: what was shown goes with the old key.
  if (!key || !*key) text.Clear();
  text.SetKey(key ? key : "");
  text.Translate();
  measuredWidth = 0;
  Invalidate(false, false);
}

TREFont* TintLabel::GetFont() const {
  // The font is the sole entry LoadImages adds, hence index 0.
  TEObject* item = images_.GetCount() > 0 ? images_.GetItem(0) : nullptr;
  return item && item->IsKindOf(TREFont::kClassId) ? static_cast<TREFont*>(item) : nullptr;
}

void TintLabel::SetParent(TEObject* resourceSource, TintComponent* parent, TintManager* manager) {
  TintControl::SetParent(resourceSource, parent, manager);
  fontLink.control = this;
  AttachControlLink(this, &fontLink);
  if (fontLink.GetReference().IsEmpty() || !fontLink.GetResource())
    if (resourceSource && resourceSource->IsKindOf(TREResourceManager::kClassId))
      if (TREFont* font = static_cast<TREResourceManager*>(resourceSource)->GetDefaultFont()) fontLink.SetTarget(font);
  fontData.owner = this;
  text.Translate();
}

void TintLabel::DetachAll() {
  fontLink.Detach();
  TintControl::DetachAll();
}

void TintLabel::LoadImages() {
  images_.SetCount(0);
  TEResource* font = fontLink.GetResource();
  if (font && font->IsKindOf(TREFont::kClassId)) {
    images_.Add(font);
    resourcesResolved_ = 1;
  }
  TintComponent::LoadImages();
}

void TintLabel::Relayout() {
  TintControl::Relayout();
  measuredWidth = 0;
}

void TintLabel::BindPartner(TintControl* control) { partner = control; }

void TintLabel::UnbindPartner(TintControl*) { partner.ReleaseRef(); }

// Only asks the other control to let go; this label's own reference is dropped in UnbindPartner or
// the destructor.
void TintLabel::ReleasePartner() {
  if (auto* other = partner.As<TintControl>()) other->UnbindPartner(this);
}

uint32_t TintLabel::CurrentColour() const {
  const uint32_t colour = static_cast<uint32_t>(fontData.color);
  // Disabled wins over a running highlight. A highlight time of 0 starts at the full highlighted
  // colour, since PulseStep gives 255 there.
  if (!IsEnabledInTree()) return static_cast<uint32_t>(fontData.colorDisabled);
  if (highlightTime < 0) return colour;
  const int64_t period = manager_ ? manager_->GetHighlightPeriod() : 1000000;
  return BlendChannels(colour, static_cast<uint32_t>(fontData.colorHighlighted), PulseStep(highlightTime, period));
}

void TintLabel::Render(int32_t left, int32_t top, int32_t right, int32_t, int32_t) {
  text.Translate();
  const char16_t* wide = text.GetWideText();
  TREFont* font = GetFont();
  if (!wide || !wide[0] || !font) return;
  const int32_t height = fontData.height;
  // A height of 20 at scale 1.5 draws at 30; in a label 40 high the text starts (40 - 30) / 2 = 5
  // below top. The stored height is put back after drawing, because it is also the serialized
  // value and the base of the next scaling.
  const int32_t size = static_cast<int32_t>(static_cast<float>(height) * textScale);
  // The font data carries the size while the text is drawn.
  if (size != height) {
    fontData.height = size;
    layoutValid_ = 0;
  }
  if (measuredWidth <= 0) measuredWidth = MeasureText(font, reinterpret_cast<const uint16_t*>(wide), size);
  DrawAlignedText(font, fontData, wide, CurrentColour(), static_cast<uint32_t>(fontData.colorShadow), textAlignment,
                  measuredWidth, left, right, top, (height_ - size) / 2);
  if (size != height) {
    fontData.height = height;
    layoutValid_ = 0;
  }
}
