/*
 * Describes two network classes to the kit and hands it the product name and declaration sets.
 * KZNetInstallProductHook passes on the hook, which in turn registers the declarations object, and
 * DeclareClasses fills in one NetClassInfo per class. Class numbers are offsets from the kit's
 * counter, so they depend on its value at that moment.
 */
#include "kz/Network/DDL/KZNetZDDLDeclarations.h"

#include "kz/Network/KZNetCommandSync.h"
#include "kz/Network/KZNetPlayerLink.h"

namespace {

void* CreateCommandSync() {
  // The class has two bases, so the cast to NetSyncObject must come before the conversion to
  // void*; without it the address could be that of the other base.
  return static_cast<plat::NetSyncObject*>(new TKZNetCommandSync);
}

}  // namespace

void KZNetZDDLDeclarations::DeclareClasses() {
  const uint32_t k = plat::GetNetClassCounter();

  plat::NetClassInfo sync;
  sync.number = k + 3;
  sync.name = "TKZNetCommandSync";
  sync.syncObject = true;
  sync.factory = &CreateCommandSync;
  sync.datasetNames[1] = TKZNetCommandSync::GetDatasetName(1);
  sync.datasetNames[2] = TKZNetCommandSync::GetDatasetName(2);
  sync.datasetProtocols[2] = plat::NetUpdateProtocol::kLegacy;
  plat::RegisterNetClass(sync);
  commandSyncClass_ = sync.number;

  plat::NetClassInfo link;
  link.number = k + 4;
  link.name = "TKZNetPlayerLink";
  link.datasetNames[1] = "TKZNetPlayerInfo";
  link.datasetProtocols[1] = plat::NetUpdateProtocol::kBasic;
  static const char* const kMethods[] = {"ApplyGameSettings", "BeginLoading",       "ChatMessage",
                                         "IndicateReady",     "NotifyLeaving",      "PingRequest",
                                         "PingResponse",      "ProcessClientID",    "ShowOutOfSync",
                                         "TransmitMuteMessage", "TransmitVoiceData"};
  for (const char* method : kMethods) link.methods[link.methodCount++] = method;
  link.factory = &CreateNetPlayerLinkObject;
  plat::RegisterNetClass(link);
  playerLinkClass_ = link.number;

  // Moves the counter past the numbers taken: from 10, the classes get 13 and 14 and the counter
  // becomes 15.
  plat::SetNetClassCounter(k + 5);
}

KZNetZDDLDeclarations& GetKZNetZDDLDeclarations() {
  static KZNetZDDLDeclarations declarations;
  return declarations;
}

void KZNetProductHook() {
  plat::SetNetProductName("Vorthane 2");
  plat::RegisterNetDeclarations(&GetKZNetZDDLDeclarations());
  plat::RegisterNetDeclarations(plat::GetNetContainerDeclarations());
  plat::RegisterNetDeclarations(plat::GetNetSyncSimDeclarations());
}

void KZNetInstallProductHook() { plat::SetNetProductHook(&KZNetProductHook); }
