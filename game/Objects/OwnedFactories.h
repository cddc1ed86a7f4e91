// The factories of the objects that placed objects own and may replace (a
// state record, a script control, an effect resource): one function per
// owned class, which builds a fresh instance into the owner's counted slot,
// releasing what the slot held. Owners call them from virtual creation
// operations, so that a subclass can substitute its own class. The same
// factory serves the class registry for the object classes.
#pragma once

#include "base/Object/EObject.h"
#include "base/System/EDebug.h"
#include "kz/Script/KZScriptControl.h"
#include "kz/World/KZResourceScript.h"

// A fresh T from the calling thread's heap into the slot, which ends with the
// only reference; the previous object is released once. When the heap has no
// room the slot keeps what it held and the failure goes to the debug log.
template <class T>
void CreateOwnedObject(TERef& slot) {
  T* object = new T;
  if (!object) {
    DebugWrite(1, "Out of memory creating an object");
    return;
  }
  slot = object;
  object->Release();
}

// The per-state script control of a state object: three triggers, 30
// "OnStartState", 31 "OnStopState", 32 "OnAniActivated", in that order.
class TStateObjectSC : public TKZScriptControl {
  TE_CLASS_INFO(TStateObjectSC, TKZScriptControl, 0x463120)

 public:
  TStateObjectSC();
  ~TStateObjectSC() override;
  void SerializeFields(TEStorageStream* stream) override;
  void CreateInstance(TERef& out) override { CreateOwnedObject<TStateObjectSC>(out); }

  TKZScriptTrigger onStartState;
  TKZScriptTrigger onStopState;
  TKZScriptTrigger onAniActivated;
};

// A state of a state object resource: its three level scripts, 20 "Global
// Script OnStartState", 21 "Global Script OnStopState", 22 "Global Script
// OnAniActivated".
class TSOAttributesR : public TEObject {
  TE_CLASS_INFO(TSOAttributesR, TEObject, 0x46311e)

 public:
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;

  TKZScriptData onStartState;
  TKZScriptData onStopState;
  TKZScriptData onAniActivated;
};

// A state of a state object: its script control (20, "Triggers").
class TSOAttributesE : public TEObject {
  TE_CLASS_INFO(TSOAttributesE, TEObject, 0x46311f)

 public:
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;

  TStateObjectSC triggers;
};

// The script controls of area and docking-area markers, triggers and
// flammable objects (their triggers arrive with their owners).
// The area marker's holds "OnEnter" (saved as 30) and "OnLeave" (31).
class TAreaMarkerSC : public TKZScriptControl {
  TE_CLASS_INFO(TAreaMarkerSC, TKZScriptControl, 0x464630)

 public:
  TAreaMarkerSC();
  ~TAreaMarkerSC() override;
  void SerializeFields(TEStorageStream* stream) override;
  void CreateInstance(TERef& out) override { CreateOwnedObject<TAreaMarkerSC>(out); }

  TKZScriptTrigger onEnter;
  TKZScriptTrigger onLeave;
};

// The docking area marker's: "OnMachineDocking" (30), "OnMachineStart" (31).
class TDockingAreaMarkerSC : public TKZScriptControl {
  TE_CLASS_INFO(TDockingAreaMarkerSC, TKZScriptControl, 0x46469a)

 public:
  TDockingAreaMarkerSC();
  ~TDockingAreaMarkerSC() override;
  void SerializeFields(TEStorageStream* stream) override;
  void CreateInstance(TERef& out) override { CreateOwnedObject<TDockingAreaMarkerSC>(out); }

  TKZScriptTrigger onMachineDocking;
  TKZScriptTrigger onMachineStart;
};

// The trigger's script control: one trigger, "OnTriggered" (stored as 40).
class TTriggerSC : public TKZScriptControl {
  TE_CLASS_INFO(TTriggerSC, TKZScriptControl, 0x463054)

 public:
  TTriggerSC();
  ~TTriggerSC() override;
  void SerializeFields(TEStorageStream* stream) override;
  void CreateInstance(TERef& out) override { CreateOwnedObject<TTriggerSC>(out); }

  TKZScriptTrigger onTriggered;
};

// The flammable object's script control: "OnFire" (stored as 30) and
// "OnExtinguish" (31).
class TFlammableObjectSC : public TKZScriptControl {
  TE_CLASS_INFO(TFlammableObjectSC, TKZScriptControl, 0x46602b)

 public:
  TFlammableObjectSC();
  ~TFlammableObjectSC() override;
  void SerializeFields(TEStorageStream* stream) override;
  void CreateInstance(TERef& out) override { CreateOwnedObject<TFlammableObjectSC>(out); }

  TKZScriptTrigger onFire;
  TKZScriptTrigger onExtinguish;
};

void CreateSOAttributesR(TERef& slot);
void CreateSOAttributesE(TERef& slot);
void CreateStateObjectSC(TERef& slot);
void CreateAreaMarkerSC(TERef& slot);
void CreateDockingAreaMarkerSC(TERef& slot);
void CreateTriggerSC(TERef& slot);
void CreateFlammableObjectSC(TERef& slot);
