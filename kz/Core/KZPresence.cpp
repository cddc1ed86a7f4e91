/*
 * Builds a presence text from a file of named contexts, each with a list of possible values. Parse
 * makes the first context the main one, whose current value is the pattern, and keeps the others
 * in file order. SetContextValue picks another value and only marks the set as changed;
 * UpdatePresence then puts the current values in place of the "<name>" tokens. The set owns its
 * contexts, and loading replaces them all, so pointers from FindContext do not outlive a load.
 */
#include "kz/Core/KZPresence.h"

#include <cstring>
#include <utility>

#include "base/System/EDebug.h"
#include "base/Memory/EHeap.h"
#include "base/Object/EObject.h"
#include "base/Storage/EStream.h"
#include "base/Text/ETextFile.h"

// ---------------------------------------------------------------------------
// One context

TKZRPSimContext::TKZRPSimContext(const char* name) : name_(name) {
  // The token is what patterns contain: the context "map" is written "<map>".
  token_.AppendChar('<');
  token_.Append(name_);
  token_.AppendChar('>');
}

// Being noexcept, it may return null; the new expression then skips the constructor and yields
// null, which Parse tests for.
void* TKZRPSimContext::operator new(size_t size) noexcept { return ThreadHeapAlloc(size); }
void TKZRPSimContext::operator delete(void* block) { ThreadHeapFree(block); }

void TKZRPSimContext::AddValue(const char* text) { values_.Add(text, 0); }

const char* TKZRPSimContext::GetCurrentText() const {
  const TEString* value = values_.GetItem(currentValue_);
  return value ? value->CStr() : "";
}

// ---------------------------------------------------------------------------
// The set

namespace {

// Appends at most the room left below `limit` of the n characters.
void AppendBounded(TEString& out, int32_t& length, const char* text, int32_t n, int32_t limit) {
  // With a limit of 10 and a length of 8, only 2 of 5 characters are added.
  if (n > limit - length) n = limit - length;
  if (n <= 0) return;
  out.AppendN(text, n);
  length += n;
}

// out := text with every occurrence of token replaced by value, scanning the
// text once from left to right, cut at limit characters.
void ReplaceTokens(const char* text, const TEString& token, const char* value, int32_t limit, TEString& out) {
  // out is emptied before text is read, so text must not point into out.
  out.SetCapacity(limit);
  out.Assign("");
  const int32_t tokenLength = token.Length();
  const int32_t valueLength = static_cast<int32_t>(std::strlen(value));
  int32_t length = 0;
  const char* cursor = text;
  while (*cursor && length < limit) {
    // An empty token would match at every position without moving the cursor, so it counts as no
    // match.
    const char* hit = tokenLength > 0 ? std::strstr(cursor, token.CStr()) : nullptr;
    const char* end = hit ? hit : cursor + std::strlen(cursor);
    AppendBounded(out, length, cursor, static_cast<int32_t>(end - cursor), limit);
    if (!hit) break;
    AppendBounded(out, length, value, valueLength, limit);
    // Continues behind the token in the source, so an inserted value is not searched: a value
    // holding its own token cannot loop.
    cursor = hit + tokenLength;
  }
}

}  // namespace

TKZPresenceContexts::~TKZPresenceContexts() {
  Clear();
  ThreadHeapFree(further_);
}

TKZRPSimContext* TKZPresenceContexts::GetFurtherContext(int32_t index) const {
  return index >= 0 && index < count_ ? further_[index] : nullptr;
}

// Exact comparison, main context first; of several contexts with one name, the earliest is found.
TKZRPSimContext* TKZPresenceContexts::FindContext(const char* name) const {
  if (!name) return nullptr;
  if (main_ && main_->GetName().IsEqual(name)) return main_;
  for (int32_t k = 0; k < count_; ++k)
    if (further_[k]->GetName().IsEqual(name)) return further_[k];
  return nullptr;
}

void TKZPresenceContexts::Clear() {
  delete main_;
  main_ = nullptr;
  for (int32_t k = 0; k < count_; ++k) delete further_[k];
  // The pointer array and its capacity stay for the next load; the destructor frees the array.
  count_ = 0;
  changed_ = false;
}

// Takes over the context in every case: on failure it is deleted here, so the caller must not
// touch it again.
HRESULT TKZPresenceContexts::AddContext(TKZRPSimContext* context) {
  if (context->GetValueCount() == 0) {
    delete context;
    return E_FAIL;
  }
  if (!main_) {
    main_ = context;
    return S_OK;
  }
  if (count_ == capacity_) {
    const int32_t capacity = TEGrowCapacity(capacity_);
    void* grown = ThreadHeapRealloc(further_, sizeof(TKZRPSimContext*) * static_cast<size_t>(capacity));
    if (!grown) {
      delete context;
      return E_FAIL;
    }
    // Stored only on success, since a failed realloc leaves the old array valid and in use.
    further_ = static_cast<TKZRPSimContext**>(grown);
    capacity_ = capacity;
  }
  further_[count_++] = context;
  return S_OK;
}

HRESULT TKZPresenceContexts::Parse(TEStream* stream) {
  const int32_t size = stream ? stream->GetSize() : -1;
  // A null stream has the size -1 here and fails as well.
  if (size < 0 || size > kMaxFileSize) return E_FAIL;
  TETextLineReader reader;
  if (Failed(reader.Load(stream))) return E_FAIL;

  TKZRPSimContext* current = nullptr;
  TEString line;
  TEString name;
  while (reader.ReadLine(line)) {
    if (line.IsBlank()) continue;
    const char* text = line.CStr();
    if (text[0] == '[') {
      const char* close = std::strchr(text + 1, ']');
      // Without a "]" the rest of the line is the name; text behind a "]" is ignored.
      const size_t length = close ? static_cast<size_t>(close - (text + 1)) : std::strlen(text + 1);
      if (length >= 1 && length <= static_cast<size_t>(TKZRPSimContext::kMaxNameLength)) {
        if (current) {
          // A header ends the context before it, which joins the set only now that its values are
          // complete. A context without values fails the whole parse.
          const HRESULT result = AddContext(current);
          current = nullptr;
          if (Failed(result)) return result;
        }
        name.AssignN(text + 1, static_cast<int32_t>(length));
        current = new TKZRPSimContext(name.CStr());
        if (!current) return E_FAIL;
        continue;
      }
      // An empty or over-long name makes this an ordinary value line.
    }
    if (!current) return E_FAIL;  // a value before the first header
    current->AddValue(text);
  }
  if (!current) return E_FAIL;  // no context at all
  // No header follows the last context, so it is added here.
  return AddContext(current);
}

HRESULT TKZPresenceContexts::LoadPresenceStream(TEStream* stream) {
  Clear();
  const HRESULT result = Parse(stream);
  if (Failed(result)) {
    // A parse that fails midway has already added contexts; they are removed, so a set is loaded
    // whole or not at all.
    Clear();
    return result;
  }
  changed_ = true;
  return S_OK;
}

HRESULT TKZPresenceContexts::LoadPresenceFile(const char* path) {
  Clear();
  TEFileStream file;
  // The set is already empty at this point. The result -1 differs from the E_FAIL of a bad file.
  if (file.Open(TEFileStream::kModeRead, path, true) != 0) return -1;
  return LoadPresenceStream(&file);
}

HRESULT TKZPresenceContexts::SetContextValue(int32_t index, const char* name) {
  TKZRPSimContext* context = FindContext(name);
  if (!context) {
    DebugPrintf("Can't find a context to change called %s!\n", kDebugWarning, name ? name : "");
    return E_FAIL;
  }
  const int32_t count = context->GetValueCount();
  // The index counts from 0: a context with 3 values takes 0 to 2.
  if (index < 0 || index >= count) {
    DebugPrintf("Can't set value of context %s to %d, valid values are 1 - %d", kDebugWarning,
                context->GetName().CStr(), index, count);
    return E_FAIL;
  }
  context->SetCurrentValue(index);
  changed_ = true;
  return S_OK;
}

void TKZPresenceContexts::UpdatePresence() {
  if (!changed_) return;
  changed_ = false;
  if (!main_) {
    presence_.Assign("");
    return;
  }
  TEString text;
  TEString next;
  const char* pattern = main_->GetCurrentText();
  text.AssignN(pattern, static_cast<int32_t>(strnlen(pattern, kMaxPresenceLength)));
  // The passes run in file order, each on the result of the one before. "Playing <map>" with
  // "Forest on <mode>" for map and "Hard" for mode gives "Playing Forest on Hard", provided map
  // comes before mode; the other way round "<mode>" stays in the text.
  for (int32_t k = 0; k < count_; ++k) {
    ReplaceTokens(text.CStr(), further_[k]->GetToken(), further_[k]->GetCurrentText(), kMaxPresenceLength, next);
    // The result becomes the next source and the old source the next buffer, which keeps the two
    // strings of ReplaceTokens apart.
    std::swap(text, next);
  }
  presence_ = text;
  if (print_) DebugPrintf("Presence: %s", kDebugProgress, presence_.CStr());
}
