#include "game/Minions/FormationScript.h"

#include "base/Storage/EStorageStream.h"

namespace {

const char* const kFormationEventNames[TFormationSC::kEventCount] = {
    "On Enemy Contact",         "On Enemy Contact Lost",    "On End Of Path Reached",
    "On High Morale Regained",  "On Morale Becomes Low",    "On Formation Broken",
    "On Reformed After Broken", "On Follow Target Lost",    "On Auto Charge Target Lost",
    "On Too Few Formation Members"};

// Fields by trigger order: the seventh and eighth swap 21 and 22.
constexpr int32_t kFormationEventFields[TFormationSC::kEventCount] = {15, 16, 17, 18, 19, 20, 22, 21, 23, 24};

}  // namespace

TFormationSC::TFormationSC() {
  for (int32_t i = 0; i < kEventCount; ++i) {
    triggers[i].owner = this;
    triggers[i].name = kFormationEventNames[i];
    AddTrigger(&triggers[i]);
  }
}

TFormationSC::~TFormationSC() {
  if (GetScriptManager()) Detach();
  for (TKZScriptTrigger& trigger : triggers) GetTriggers().Remove(&trigger);
}

void TFormationSC::SerializeFields(TEStorageStream* stream) {
  TKZScriptControl::SerializeFields(stream);
  for (int32_t i = 0; i < kEventCount; ++i) stream->SerializeEmbedded(&triggers[i], this, kFormationEventFields[i]);
}

void TFormationSC::CreateInstance(TERef& out) {
  TERef made;
  made.Adopt(new TFormationSC);
  out = made;
}

int32_t TFormationSC::FieldOf(int32_t event) {
  return event >= 0 && event < kEventCount ? kFormationEventFields[event] : -1;
}

int32_t TFormationSC::Raise(int32_t event) {
  if (event < 0 || event >= kEventCount) return 0;
  TKZScriptTriggerArgs args;
  args.entity = subject;
  return triggers[event].Execute(&args, nullptr);
}

void TFormationV::CreateImage(TERef& out) { TECreateObject<TFormationI>(out); }
