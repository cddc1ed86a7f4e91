// The network thread. So far it carries what the engine core relies on at
// start-up: the "Network" heap and the process-wide property store, whose keys
// it declares when it is constructed, and the reset of the match values.
#pragma once
#include "base/Memory/EHeap.h"
#include "base/System/EThread.h"
#include "kz/Core/KZPropertyStore.h"

class TKZCore;

// Keeps the class information of TEThread (id 0x400024, name "TEThread").
class TKZNetworkControlThread : public TEThread {
 public:
  // Creates the "Network" heap and the property store on it, then declares
  // every key of the engine store.
  TKZNetworkControlThread();
  ~TKZNetworkControlThread() override;

  TKZPropertyStore& GetPropertyStore() { return store_; }
  TEHeap* GetHeap() { return &heap_; }

  // Network reset: under one Lock "GameSpeed" 1.0, "SessionTimer" 0.0,
  // "GameIsPaused" false, "ClientIDsAssigned" false; then "WaitingOnSetup"
  // false.
  void ResetPropertyStore();

  // The thread body, named "Network thread": runs the network commands and
  // the tick feed (kz/Network/KZNetworkThread.h).
  int32_t Run() override;
  // Binds the thread to the core, forgets an earlier stop request and starts
  // it on the processor (the core's constructor).
  void StartWithCore(TKZCore* core, int32_t processor);
  // Stops the thread, waits until it has finished and unbinds the core.
  void StopAndUnbind();

 private:
  TEThreadSafeDLHeap heap_;
  TKZPropertyStore store_{&heap_};  // after the heap: it goes first
};

// Declares every key of the engine store in its order, with its type and
// initial value (0, false, 0.0 or empty; -1 for "360UserIndex" and
// "InviteeIndex"), under one Lock.
void DeclareEnginePropertyKeys(TKZPropertyStore& store);

// The process-wide network thread object: made on first use, kept until the
// process exits.
TKZNetworkControlThread& GetNetworkControlThread();
// Its store: the engine's shared property store.
TKZPropertyStore* GetEnginePropertyStore();
