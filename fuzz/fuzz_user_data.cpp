// User data and resource scripts over hostile bytes: the same archive read as
// a user-data list, a condition, a script list and a script control. Lists
// number their variables past every index they hold, variables compare and
// print whatever they hold, controls bind and copy, and each writes and reads
// back the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "base/Storage/EObjectCopy.h"
#include "base/Storage/EStream.h"
#include "kz/Entity/KZEntity.h"
#include "kz/Script/KZScriptControl.h"
#include "kz/Script/KZScriptManager.h"
#include "kz/World/KZResourceScript.h"
#include "kz/World/KZUserData.h"

namespace {

// Writes the object to memory and reads those bytes into copy. Unlike the reads of raw input
// below, whose results are ignored, either step failing aborts: whatever state an object reached,
// its own archive must be readable.
template <typename T>
void RoundTrip(T& object, T& copy) {
  TEMemoryStream stream;
  if (Failed(WriteObjectToStream(&object, &stream))) abort();
  if (Failed(ReadObjectFromMemory(&copy, stream.GetBuffer(), stream.GetSize()))) abort();
}

void CheckList(TKZUserDataList& list) {
  // Must come before the loop, which expects each variable's owner to be this list; DetachAll
  // undoes it at the end.
  list.AttachAll();
  for (int32_t i = 0; i < list.GetCount(); ++i) {
    TKZUserDataVariable* variable = list.GetVariable(i);
    if (!variable) continue;
    if (variable->owner != &list) abort();
    // A new variable takes a number above those held: with index 4 present, nextIndex must be at
    // least 5. INT32_MAX on either side is exempt, since no larger number exists.
    if (variable->index != INT32_MAX && list.nextIndex != INT32_MAX && variable->index >= list.nextIndex) abort();
    TEString text;
    variable->ToText(text);
    for (int32_t op = -1; op <= 6; ++op) variable->Compare(list.GetVariable(0), op);
    // Passes the variable its own text, so the setter has to cope with a source that aliases its
    // destination.
    variable->SetIdentifier(variable->identifier.CStr());
  }
  TKZUserDataList copy;
  RoundTrip(list, copy);
  if (copy.GetCount() != list.GetCount() || copy.nextIndex != list.nextIndex) abort();
  for (int32_t i = 0; i < list.GetCount(); ++i) {
    const TKZUserDataVariable* a = list.GetVariable(i);
    const TKZUserDataVariable* b = copy.GetVariable(i);
    // Empty slots must survive too: a null on one side only is a mismatch, and two nulls match.
    if (!a != !b || (a && (a->index != b->index || std::strcmp(a->identifier.CStr(), b->identifier.CStr()) != 0)))
      abort();
  }
  list.DetachAll();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool registered = (RegisterEntityClasses(), RegisterScriptControlClasses(), true);
  (void)registered;
  // Also keeps the cast to int32_t lossless: 65536 bytes pass, 65537 are refused.
  if (size > (1 << 16)) return 0;
  const int32_t length = static_cast<int32_t>(size);

  TKZUserDataList list;
  ReadObjectFromMemory(&list, data, length);
  CheckList(list);

  TKZUDConditionData condition;
  ReadObjectFromMemory(&condition, data, length);
  // The limit of one variable must hold whatever the archive said.
  if (condition.values.limit != 1) abort();
  CheckList(condition.values);
  TKZUserDataManager manager;
  condition.Test(manager, 0);
  TKZUDConditionData conditionCopy;
  RoundTrip(condition, conditionCopy);
  if (conditionCopy.op != condition.op || conditionCopy.link.variableIndex != condition.link.variableIndex) abort();

  TKZResourceScriptList scripts;
  ReadObjectFromMemory(&scripts, data, length);
  for (int32_t i = 0; i < scripts.GetCount(); ++i) {
    TEObject* item = scripts.GetItem(i);
    // The class check has to precede the cast, as the list may hold other objects or null.
    if (item && item->IsKindOf(TKZResourceScript::kClassId) &&
        static_cast<TKZResourceScript*>(item)->data.GetChunkSize() > length)
      abort();
  }

  TKZGenericScriptControl control;
  ReadObjectFromMemory(&control, data, length);
  control.Bind(&scripts);
  TKZWorldScriptManager runner;
  runner.Open();
  for (int32_t i = 0; i < control.triggers.GetCount(); ++i)
    RunResourceScriptTrigger(control.triggers.GetTrigger(i), nullptr, &runner);
  TKZResourceScriptControl copy;
  if (Failed(CopyObject(&copy, &control))) abort();
  // The copy was never bound itself, so its scriptList can only match if CopyObject carries the
  // pointer over.
  if (copy.triggers.GetCount() != control.triggers.GetCount() || copy.scriptList != &scripts) abort();
  control.Unbind();
  return 0;
}
