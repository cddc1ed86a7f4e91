#include "kz/Network/KZNetworkControlThread.h"

#include <cstdint>

namespace {

struct EngineKey {
  const char* name;
  int32_t type;
};

// In declaration order.
constexpr EngineKey kEngineKeys[] = {
    {"AllPlayersReady", TKZPropertyStore::kTypeBool},
    {"ClientIDsAssigned", TKZPropertyStore::kTypeBool},
    {"GameSpeed", TKZPropertyStore::kTypeFloat},
    {"GameIsPaused", TKZPropertyStore::kTypeBool},
    {"ChatMessage", TKZPropertyStore::kTypeData},
    {"WaitingOnThreadShutdown", TKZPropertyStore::kTypeBool},
    {"LastTickDuration", TKZPropertyStore::kType64},
    {"LastError", TKZPropertyStore::kTypeData},
    {"AvgPing", TKZPropertyStore::kTypeFloat},
    {"SessionURL", TKZPropertyStore::kTypeData},
    {"SessionSearchResults", TKZPropertyStore::kTypeData},
    {"SessionPlayers", TKZPropertyStore::kTypeData},
    {"RichPresenceSimText", TKZPropertyStore::kTypeData},
    {"SessionTimer", TKZPropertyStore::kTypeFloat},
    {"360UserIndex", TKZPropertyStore::kTypeInt},
    {"WaitingOnClientForget", TKZPropertyStore::kTypeBool},
    {"WaitingOnSetup", TKZPropertyStore::kTypeBool},
    {"360XUID", TKZPropertyStore::kTypeData},
    {"AbortGameMessage", TKZPropertyStore::kTypeData},
    {"LeaderboardReadResults", TKZPropertyStore::kTypeData},
    {"InviteInfo", TKZPropertyStore::kTypeData},
    {"InviteeIndex", TKZPropertyStore::kTypeInt},
    {"GameSettings", TKZPropertyStore::kTypeData},
    {"ConnectionQuality", TKZPropertyStore::kTypeInt},
};

}  // namespace

void DeclareEnginePropertyKeys(TKZPropertyStore& store) {
  store.Lock();
  for (const EngineKey& key : kEngineKeys) store.DeclareByName(key.name, key.type);
  store.SetIntByName("360UserIndex", -1);
  store.SetIntByName("InviteeIndex", -1);
  store.Unlock();
}

TKZNetworkControlThread::TKZNetworkControlThread() {
  heap_.SetName("Network");
  heap_.CreateDefault();
  DeclareEnginePropertyKeys(store_);
}

TKZNetworkControlThread::~TKZNetworkControlThread() {
  // The store's entries live in the heap: they go before it does.
  StopAndWait();
  store_.Clear();
}

void TKZNetworkControlThread::ResetPropertyStore() {
  store_.Lock();
  store_.SetFloat(1.0f, TKZPropertyStore::KeyOf("GameSpeed"));
  store_.SetFloat(0.0f, TKZPropertyStore::KeyOf("SessionTimer"));
  store_.SetBoolByName("GameIsPaused", false);
  store_.SetBoolByName("ClientIDsAssigned", false);
  store_.Unlock();
  store_.SetBoolByName("WaitingOnSetup", false);
}

TKZNetworkControlThread& GetNetworkControlThread() {
  static TKZNetworkControlThread thread;
  return thread;
}

TKZPropertyStore* GetEnginePropertyStore() { return &GetNetworkControlThread().GetPropertyStore(); }
