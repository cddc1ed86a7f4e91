// The sixteen condition kinds: each a small designer-configured test of one
// fact about a character, with its own saved fields and editor properties.
// Behaviour resources and mode items hold them in condition lists that the
// behaviour manager tests with the behaviour's character.
//
// Simulation thread only; no locks. A condition keeps no state between tests.
#pragma once
#include <cstdint>

#include "game/Skills/Conditions.h"
#include "kz/World/KZUserData.h"

class TCharacterE;

// The character's contact mode ("Mode": 0 none, 1 friendly, 2 enemy).
class TCContactModeC : public TCCondition {
  TE_CLASS_INFO(TCContactModeC, TCCondition, 0x464324)

 public:
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  bool Test(TCharacterE* character) override;
  TEString GetDisplayName() override { return TEString("Contact Mode"); }

  int32_t mode = 1;
};

// Hit points strictly above (0) or below (1) "Health Value".
class TCHealthC : public TCCondition {
  TE_CLASS_INFO(TCHealthC, TCCondition, 0x464328)

 public:
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  bool Test(TCharacterE* character) override;
  TEString GetDisplayName() override { return TEString("Health"); }

  int32_t condition = 0;
  int32_t value = 10;
};

// Whether one of fourteen statuses is set equals "Set"; a type outside
// 0-13 never holds.
class TCStatusC : public TCCondition {
  TE_CLASS_INFO(TCStatusC, TCCondition, 0x46432a)

 public:
  static constexpr int32_t kStatusCount = 14;

  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  bool Test(TCharacterE* character) override;
  TEString GetDisplayName() override { return TEString("Status"); }
  // Whether the status of the type holds for the character; false for a
  // type outside 0-13.
  static bool HasStatus(TCharacterE* character, int32_t type);

  int32_t type = 0;
  uint8_t set = 1;
};

// The shared form of the kinds with one "Set" byte under 30; it has no
// class information of its own, so the kinds answer as conditions.
class TCSetFlagCondition : public TCCondition {
 public:
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  bool Test(TCharacterE* character) override;
  // The fact the kind tests.
  virtual bool Holds(TCharacterE* character) = 0;

  uint8_t set = 1;
};
#define VT_SET_FLAG_CONDITION(Class, id, display)                                  \
  class Class : public TCSetFlagCondition {                                        \
    TE_CLASS_INFO_WITH_BASE_ID(Class, TCSetFlagCondition, id, 0x46431f)            \
                                                                                   \
   public:                                                                         \
    bool Holds(TCharacterE* character) override;                                   \
    TEString GetDisplayName() override { return TEString(display); }              \
  };
VT_SET_FLAG_CONDITION(TCFloatingC, 0x46bc75, "Floating In Water")
VT_SET_FLAG_CONDITION(TCCarryingC, 0x46bc76, "Carrying Item")
VT_SET_FLAG_CONDITION(TCHideInHoleC, 0x46bc77, "Hiding In Gnome Hole")
VT_SET_FLAG_CONDITION(TCBlinkingC, 0x46bc84, "Blinking")
VT_SET_FLAG_CONDITION(TCMinionMissileC, 0x46bcd4, "Minion Missile")
#undef VT_SET_FLAG_CONDITION

// The shared form of the kinds with one "Level" int under 30.
class TCLevelCondition : public TCCondition {
 public:
  void SerializeFields(TEStorageStream* stream) override;
  int32_t level = 1;
};
// A minion whose current appearance's "Minion Level" equals "Level".
class TCMinionLevelC : public TCLevelCondition {
  TE_CLASS_INFO_WITH_BASE_ID(TCMinionLevelC, TCLevelCondition, 0x46432e, 0x46431f)

 public:
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  bool Test(TCharacterE* character) override;
  TEString GetDisplayName() override { return TEString("Minion Level"); }
};
// A minion whose task's champion level of its kind equals "Level" (edited
// as a bool).
class TCChampionLevelC : public TCLevelCondition {
  TE_CLASS_INFO_WITH_BASE_ID(TCChampionLevelC, TCLevelCondition, 0x46bce5, 0x46431f)

 public:
  TCChampionLevelC() { level = 0; }
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  bool Test(TCharacterE* character) override;
  TEString GetDisplayName() override { return TEString("ChampionLevel"); }
};

// The character's own user-data variable compared with a value.
class TCUserDataSimpleC : public TCCondition {
  TE_CLASS_INFO(TCUserDataSimpleC, TCCondition, 0x46c007)

 public:
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  // The context is the character resource the variable link attaches to.
  void SetValue(uintptr_t context) override;
  void ClearValue() override;
  bool Test(TCharacterE* character) override;
  TEString GetDisplayName() override { return TEString("User Data [simple]"); }

  TKZUDConditionData data;
};

// The occupied surround slots around the character compared with
// "Comparator" by "Comparison Type" 0-5.
class TCNumSurroundSlotsC : public TCCondition {
  TE_CLASS_INFO(TCNumSurroundSlotsC, TCCondition, 0x46bca0)

 public:
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  bool Test(TCharacterE* character) override;
  TEString GetDisplayName() override { return TEString("Surround Slots"); }

  int32_t comparator = 0;
  int32_t comparison = 0;
};

// The group's formation is broken (state 2), or not, as "Broken" asks.
class TCBrokenFormationC : public TCCondition {
  TE_CLASS_INFO(TCBrokenFormationC, TCCondition, 0x46bca7)

 public:
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  bool Test(TCharacterE* character) override;
  TEString GetDisplayName() override { return TEString("Broken Formation"); }

  uint8_t broken = 0;
};

// The shared form of the kinds with one "Invert" byte under 40.
class TCInvertCondition : public TCCondition {
 public:
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  bool Test(TCharacterE* character) override;
  virtual bool Holds(TCharacterE* character) = 0;
  virtual const char* InvertDescription() const = 0;

  uint8_t invert = 0;
};
class TCOnWallC : public TCInvertCondition {
  TE_CLASS_INFO_WITH_BASE_ID(TCOnWallC, TCInvertCondition, 0x46c010, 0x46431f)

 public:
  bool Holds(TCharacterE* character) override;
  const char* InvertDescription() const override {
    return "If true then the condition will fire when the character is not on a wall.";
  }
  TEString GetDisplayName() override { return TEString("On Wall"); }
};
class TCSubduedC : public TCInvertCondition {
  TE_CLASS_INFO_WITH_BASE_ID(TCSubduedC, TCInvertCondition, 0x46c017, 0x46431f)

 public:
  bool Holds(TCharacterE* character) override;
  const char* InvertDescription() const override {
    return "If true then the condition will fire when the character is not subdued.";
  }
  TEString GetDisplayName() override { return TEString("Subdued"); }
};

// Something is attached at a point of the type (254: any) of the
// character's attach tracker, unless "Invert"; false without a tracker.
class TCAttachedToMeC : public TCCondition {
  TE_CLASS_INFO(TCAttachedToMeC, TCCondition, 0x46c011)

 public:
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  bool Test(TCharacterE* character) override;
  TEString GetDisplayName() override { return TEString("Attached To Me"); }

  int32_t type = 254;
  uint8_t invert = 0;
};

// The condition classes, the base, list and set first, then the kinds.
void RegisterConditionClasses();
