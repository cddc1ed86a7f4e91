// How windows put text into the interface: labels, button captions and edits
// take a text that differs from the one they show, lay themselves out again
// and redraw; an equal text changes nothing. Also the small text and member
// helpers the windows share. Every helper takes a null control as nothing to
// do. Main thread only.
#pragma once
#include <cstdint>

#include "base/Object/EObject.h"
#include "base/Text/ELocalizedString.h"

class TEObjectList;
class TintAbstractButton;
class TintEdit;
class TintLabel;
class TintListControl;

// The UTF-8 text as plain text, unless the label shows that text already.
void SetLabelText(TintLabel* label, const char* utf8);
// The localised text (its key kept), unless the label's translated text is
// the same as the text's.
void SetLabelLocalisedText(TintLabel* label, const TELocalizedString& text);
// The same for a text the caller hands over.
void SetLabelTextIfChanged(TintLabel* label, TELocalizedString text);
// The caption of a button-like control, with the same rule.
void SetControlText(TintAbstractButton* control, const TELocalizedString& text);
// The caption emptied and filled from the UTF-8 text, changed or not.
void SetControlTextUtf8(TintAbstractButton* control, const char* utf8);
// The edit's whole text, the caret after its end.
void SetEditText(TintEdit* edit, const char16_t* text);

// A copy of the translated text with "%" at its end.
TELocalizedString AppendPercent(const TELocalizedString& text);
// The text becomes the translation of the key: the key is its source, it is
// no longer a formatted text (it follows language changes) and is translated.
void MakeLocalisedText(const char* key, TELocalizedString* text);
// The text translated; its characters ("" for none or no text).
const char16_t* GetTranslatedText(TELocalizedString* text);
// How many whole lines the list shows at once: what its rows' area holds at
// its line height (0 without a list or a line height). The list's scroll bar
// is a control of its own beside the rows and takes none of their area.
int32_t ListBoxVisibleLines(const TintListControl* list);
// Replaces a counted member; setting none also empties the list that depends
// on it (when given) and frees the list's array.
void SetCountedMember(TERef& member, TEObject* value, TEObjectList* dependents = nullptr);
