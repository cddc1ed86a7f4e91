// Feeds arbitrary bytes to the presence-file parser, then chooses values and
// builds presence texts. A parse either fails leaving the set empty or gives
// contexts that all have values and well-formed names; presence texts stay
// within their limit whatever the values hold.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "base/Storage/EStream.h"
#include "kz/Core/KZPresence.h"

namespace {

void CheckContext(const TKZRPSimContext* context) {
  if (!context || context->GetValueCount() < 1) abort();
  const TEString& name = context->GetName();
  const int32_t length = name.Length();
  if (length < 1 || length > TKZRPSimContext::kMaxNameLength || std::strchr(name.CStr(), ']')) abort();
  if (context->GetToken().Length() != length + 2) abort();
  for (int32_t k = 0; k < context->GetValueCount(); ++k) {
    const TEString* value = context->GetValues().GetItem(k);
    if (!value || value->IsBlank() || std::strchr(value->CStr(), '\r') || std::strchr(value->CStr(), '\n')) abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > static_cast<size_t>(TKZPresenceContexts::kMaxFileSize) + 16) return 0;
  TKZPresenceContexts contexts;
  TEDataReadStream stream(data, static_cast<int32_t>(size));
  if (Failed(contexts.LoadPresenceStream(&stream))) {
    if (contexts.GetMainContext() || contexts.GetFurtherCount() != 0 || contexts.IsChanged()) abort();
    return 0;
  }
  CheckContext(contexts.GetMainContext());
  for (int32_t k = 0; k < contexts.GetFurtherCount(); ++k) CheckContext(contexts.GetFurtherContext(k));

  // Walk every context through its values (a few rounds, bounded).
  const int32_t contextCount = contexts.GetFurtherCount() + 1;
  for (int32_t round = 0; round < 4; ++round) {
    for (int32_t k = 0; k < contextCount && k < 64; ++k) {
      TKZRPSimContext* context = k == 0 ? contexts.GetMainContext() : contexts.GetFurtherContext(k - 1);
      const int32_t index = (round * 7 + k) % (context->GetValueCount() + 1);  // one past the end included
      const HRESULT result = contexts.SetContextValue(index, context->GetName().CStr());
      // Names may repeat: the first context of the name is the one changed.
      const TKZRPSimContext* target = contexts.FindContext(context->GetName().CStr());
      if ((index < target->GetValueCount()) != Succeeded(result)) abort();
      if (Succeeded(result) && target->GetCurrentValue() != index) abort();
    }
    contexts.UpdatePresence();
    if (contexts.GetPresenceText().Length() > TKZPresenceContexts::kMaxPresenceLength) abort();
    if (contexts.IsChanged()) abort();
  }
  return 0;
}
