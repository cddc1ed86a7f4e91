// The tower's campaign records over hostile bytes: the first byte picks the
// record (low four bits) and the byte-swapping reader (bit 7); the rest is read
// as that record's archive. A minion roster must come out grouped by colour
// with counters that match its records, whatever the bytes said, and keep so
// through adds and removals.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz/FuzzArchive.h"
#include "fuzz/FuzzRoster.h"
#include "game/Settings/Campaign/CampaignData.h"
#include "game/Settings/Records/CampaignRecords.h"
#include "game/Settings/Campaign/Game.h"

namespace {

const uint32_t kClassIds[] = {TMinionDataList::kClassId,   TMinionData::kClassId,      TQuestDataList::kClassId,
                              TQuestData::kClassId,        TTaskDataList::kClassId,    TBuyableDataList::kClassId,
                              TForgePlanList::kClassId,    TDungeonEnemyDataList::kClassId,
                              TMapStatusList::kClassId,    TMapStatus::kClassId,       TEnabledSkillList::kClassId,
                              TLocationData::kClassId,     TGameTransitionInfo::kClassId};
constexpr size_t kClassCount = sizeof(kClassIds) / sizeof(kClassIds[0]);

bool Register() {
  RegisterCampaignStateClasses();
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool registered = Register();
  (void)registered;
  if (size < 1 || size > (1 << 16)) return 0;
  const uint32_t classId = kClassIds[(data[0] & 0x0F) % kClassCount];
  TERef object;
  if (CreateObjectByClassId(classId, object) != S_OK) abort();
  fuzzarchive::Read(object.Get(), data + 1, size - 1, (data[0] & 0x80) != 0);
  if (object->GetRefCount() != 1) abort();
  if (classId != TMinionDataList::kClassId) return 0;

  auto* roster = object.As<TMinionDataList>();
  fuzzroster::CheckRoster(*roster);
  const int32_t types[] = {TMinionData::kBlue, TMinionData::kRed, 16, TMinionData::kBrown};
  for (int32_t i = 0; i < 4; ++i) {
    TERef minion;
    minion.Adopt(new TMinionData);
    minion.As<TMinionData>()->minionType = types[i];
    minion.As<TMinionData>()->strength = static_cast<int32_t>(size) - 40 * i;
    roster->Add(minion.As<TMinionData>());
  }
  fuzzroster::CheckRoster(*roster);
  roster->RemoveWeakest(2, TMinionDataList::kAnyType);
  roster->RemoveAt(roster->GetCount() / 2);
  if (roster->RemoveAt(roster->GetCount()) != -1) abort();
  fuzzroster::CheckRoster(*roster);
  return 0;
}
