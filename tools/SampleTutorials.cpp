/*
 * Builds a pack of two tutorial items in memory and saves it as a file. The items are added in a
 * fixed order, since the ids they get are compared with constants before anything is written. A
 * failed step prints its message and ends the run with 1.
 */
#include "tools/SampleTutorials.h"

#include <cstdio>
#include <string>

#include "base/Text/ELocalizedString.h"
#include "game/Settings/Records/TutorialItems.h"
#include "kz/Core/KZResourcePack.h"
#include "tools/SampleCustomObjects.h"

namespace sample {
namespace {

int Fail(const std::string& message) {
  std::fprintf(stderr, "vtpack: sample tutorials: %s\n", message.c_str());
  return 1;
}

// The item into the pack's library; its id, or -1.
int32_t AddItem(TKZResourcePackLibrary* library, const char* name, const char* key) {
  TERef held;
  held.Adopt(new TTutorialItemR);
  auto* item = held.As<TTutorialItemR>();
  item->messageName = name;
  item->messageText = TELocalizedString::FromKey(key);
  item->SetName(PackResourceName(kTutorialPackNumber, name).c_str());
  if (Failed(library->AddResource(item, name))) return -1;
  return item->GetId();
}

}  // namespace

int WriteSampleTutorials() {
  uint32_t base = 0;
  // Registers the item class only when the lookup finds none, so a process that has it registered
  // already does not register it again.
  if (Failed(GetBaseClassId(TTutorialItemR::kClassId, &base))) RegisterObjectClass<TTutorialItemR>();
  TKZResourcePack pack;
  pack.AssignPackNumber(kTutorialPackNumber);
  pack.SetPackName("TutorialMessages");
  pack.SetNextResourceNumber(kMinNextResourceNumber);
  pack.SetFilePath((std::string("C:\\") + kTutorialPackPath).c_str());
  TKZResourcePackLibrary* library = pack.GetBuiltInLibrary(kBuiltInLibraryNumbers[0]);
  if (!library) return Fail("the pack has no library");
  // A failed AddItem is not tested here: its -1 fails the id comparison below, before the pack is
  // saved.
  const int32_t first = AddItem(library, kFirstTutorialName, kFirstTutorialKey);
  const int32_t second = AddItem(library, kSecondTutorialName, kSecondTutorialKey);
  // The level scripts name the items by these ids.
  if (first != kFirstTutorialId || second != kSecondTutorialId)
    return Fail("the items took the ids " + std::to_string(first) + " and " + std::to_string(second) +
                ", not the ones the scripts name");
  if (Failed(SavePackFile(&pack))) return Fail(std::string("cannot write ") + kTutorialPackPath);
  return 0;
}

}  // namespace sample
