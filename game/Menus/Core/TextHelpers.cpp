/*
 * Puts texts into labels, captions and edits and has the control laid out and redrawn.
 * SetLabelText goes through SetLabelLocalisedText, which like SetControlText compares translations
 * with ShowsAlready and stops when they are equal. SetControlTextUtf8 makes no such comparison and
 * refreshes each time. The remaining helpers translate or extend a text, count list rows or
 * replace a counted member.
 */
#include "game/Menus/Core/TextHelpers.h"


#include "base/Object/EObjectList.h"
#include "platform/Text.h"
#include "ui/Widgets/Button.h"
#include "ui/Widgets/Control.h"
#include "ui/Widgets/Edit.h"
#include "ui/Widgets/Label.h"
#include "ui/Widgets/ListBox.h"

namespace {

// Whether the shown text already reads as the candidate (both translated).
bool ShowsAlready(TELocalizedString& shown, const TELocalizedString& candidate) {
  // The candidate is const, so a copy is translated; the shown text is translated in place.
  TELocalizedString translated(candidate);
  translated.Translate();
  shown.Translate();
  return shown.Equals(translated);
}

// The control lays itself (and so its children) out again and redraws (the
// parent too when the change shows through).
void Refresh(TintControl* control) {
  control->InvalidateLayout();
  control->Invalidate(false, !control->IsSeeThrough());
}

}  // namespace

void SetLabelText(TintLabel* label, const char* utf8) {
  if (!label) return;
  SetLabelLocalisedText(label, TELocalizedString::FromUtf8(utf8 ? utf8 : ""));
}

void SetLabelLocalisedText(TintLabel* label, const TELocalizedString& text) {
  // When the translations are equal, the label keeps its old text object, key included.
  if (!label || ShowsAlready(label->text, text)) return;
  label->text.Assign(text);
  label->text.Translate();
  Refresh(label);
}

void SetLabelTextIfChanged(TintLabel* label, TELocalizedString text) { SetLabelLocalisedText(label, text); }

void SetControlText(TintAbstractButton* control, const TELocalizedString& text) {
  if (!control || ShowsAlready(control->text, text)) return;
  control->text.Assign(text);
  control->text.Translate();
  Refresh(control);
}

void SetControlTextUtf8(TintAbstractButton* control, const char* utf8) {
  if (!control) return;
  control->text.Clear();
  control->text.SetFromMultiByte(utf8 ? utf8 : "", plat::kCodePageUtf8);
  Refresh(control);
}

void SetEditText(TintEdit* edit, const char16_t* text) {
  if (edit) edit->SetText(text);
}

TELocalizedString AppendPercent(const TELocalizedString& text) {
  TELocalizedString result(text);
  // Translated first, so the sign is added to the words the player reads; the caller's own text
  // stays without it.
  result.Translate();
  result.AppendWide(u"%");
  return result;
}

void MakeLocalisedText(const char* key, TELocalizedString* text) {
  if (!text) return;
  text->SetKey(key ? key : "");
  text->Translate();
}

const char16_t* GetTranslatedText(TELocalizedString* text) {
  if (!text) return u"";
  text->Translate();
  const char16_t* wide = text->GetWideText();
  return wide ? wide : u"";
}

int32_t ListBoxVisibleLines(const TintListControl* list) { return list ? list->VisibleRows() : 0; }

void SetCountedMember(TERef& member, TEObject* value, TEObjectList* dependents) {
  member = value;
  // Only setting null empties the list; swapping one object for another leaves the dependents as
  // they are.
  if (value || !dependents) return;
  dependents->SetCapacity(0);  // drops the entries with the array
}
