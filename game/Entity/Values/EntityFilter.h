// The test by which triggers, markers, components and queries choose the
// entities they act on: named entity kinds (bits), minion colours, alias
// lists of the entity, its group and its side, and resource user names,
// combined by an all or any operator and optionally inverted.
//
// A new filter accepts nothing; its owner stores HasNoCriteria in the
// accept-all byte (ResetCache) after loading or activation, so that a filter
// set to accept everything costs nothing.
#pragma once
#include <cstdint>

#include "base/Object/EObject.h"
#include "base/Text/EString.h"
#include "base/Text/EStrings.h"
#include "kz/Entity/KZEntityAlias.h"

class TKZEntity;

// What the characters' and minions' subsystems tell the filter about an
// entity; unset services answer "no" (colour 0, null).
struct TEntityFilterServices {
  int32_t (*minionColour)(TKZEntity* minion) = nullptr;      // 1, 2, 4, 8 from its resource
  bool (*isRidingMount)(TKZEntity* character) = nullptr;     // its ridden-mount reference is set
  TKZEntity* (*getGroup)(TKZEntity* character) = nullptr;    // the group it belongs to
  TKZEntity* (*getGroupLeader)(TKZEntity* group) = nullptr;  // the group's leader
  TKZEntity* (*getSide)(TKZEntity* character) = nullptr;     // through the top parent, else the group
};
void SetEntityFilterServices(const TEntityFilterServices& services);
const TEntityFilterServices& GetEntityFilterServices();

class TEntityFilter : public TEObject {
  TE_CLASS_INFO(TEntityFilter, TEObject, 0x463039)

 public:
  // Kind bits.
  static constexpr uint32_t kVorthane = 1u << 0;
  static constexpr uint32_t kMinionRed = 1u << 1;
  static constexpr uint32_t kMinionGreen = 1u << 2;
  static constexpr uint32_t kMinionBlue = 1u << 3;
  static constexpr uint32_t kMinionBrown = 1u << 4;
  static constexpr uint32_t kOldGroupAlias = 1u << 5;  // older stored form only
  static constexpr uint32_t kPushable = 1u << 6;
  static constexpr uint32_t kTransportable = 1u << 7;
  static constexpr uint32_t kRallyFlag = 1u << 8;
  static constexpr uint32_t kDamageObject = 1u << 9;
  static constexpr uint32_t kDamageBlock = 1u << 10;
  static constexpr uint32_t kMachine = 1u << 11;
  static constexpr uint32_t kPossessed = 1u << 12;
  static constexpr uint32_t kPossessGroup = 1u << 13;
  static constexpr uint32_t kMountedCharacter = 1u << 14;
  static constexpr uint32_t kMountableCharacter = 1u << 15;
  static constexpr uint32_t kAnyCharacter = 1u << 16;
  static constexpr uint32_t kExplosiveItem = 1u << 17;
  static constexpr uint32_t kKindMask = 0x3FFDF;
  // Mode flags.
  static constexpr uint32_t kModeInvert = 1u << 0;
  static constexpr uint32_t kModeAll = 1u << 1;
  // Verdicts of Evaluate.
  static constexpr int32_t kNothingTested = 0;
  static constexpr int32_t kMatch = 1;
  static constexpr int32_t kNoMatch = 2;
  static constexpr int32_t kFormatVersion = 2;
  static constexpr uint32_t kPropertyTypeQuickSelection = 0x466048;
  static constexpr uint32_t kPropertyTypeOperator = 0x466046;

  TEntityFilter() = default;

  // 12 mode, 13-15 entity, group and side aliases, 16 resource user names,
  // 18 kind bits, 17 format version (written as 2); older versions also read
  // 10 (the older kind word) and, version 0, 11 (a single alias).
  void SerializeFields(TEStorageStream* stream) override;
  // "Quick Selection (Editor only)", the seventeen kinds, the three alias
  // lists, "Resource User Names", "Mode: Operator", "Mode: Invert".
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;

  // True with the accept-all byte set; else the verdict, inverted when the
  // mode says so (a match passes, anything else fails).
  virtual bool Accepts(TKZEntity* entity) const;
  // kNothingTested, kMatch or kNoMatch over the criteria in their fixed
  // order; a null entity gives kNoMatch.
  int32_t Evaluate(TKZEntity* entity) const;
  // No kind bit, no list, inverted, any operator: what SetAcceptAll leaves.
  bool HasNoCriteria() const;
  // No list, and either inverted without kind bits or not inverted with all
  // of them and the any operator.
  bool IsUnrestricted() const;
  void SetAcceptAll();
  // Empties the alias lists, the names and their text; kinds and mode stay.
  void Clear();
  // Presets 1-7 (see the property), each logged; other values do nothing.
  void ApplyQuickSelection(int32_t preset);
  // Parses the ";"-separated names; a bad text is logged and changes
  // nothing. 0 or -1.
  int32_t SetResourceUserNames(const char* text);
  // The owner's cache: the accept-all byte from HasNoCriteria.
  void ResetCache() { acceptAll = HasNoCriteria() ? 1 : 0; }

  // Splits the text at each ";" into trimmed names; -1 with the error text
  // (and `out` emptied) for a text that starts with a separator or holds an
  // empty piece.
  static int32_t ParseNameList(const char* text, TEStringList* out, TEString* error);
  // The names joined with "; ". 0.
  static int32_t JoinNameList(const TEStrings& names, TEString* text);

  uint32_t kindBits = 0;
  uint32_t modeFlags = 0;
  TKZEntityAliasList entityAliases;
  TKZEntityAliasList groupAliases;
  TKZEntityAliasList sideAliases;
  TEStringList resourceUserNames;
  TEString resourceUserNamesText;
  uint8_t acceptAll = 0;

 private:
  // The kind test of one bit.
  bool MatchesKind(uint32_t bit, TKZEntity* entity, int32_t colour) const;
  int32_t FoldLeadingKinds(TKZEntity* entity) const;
  bool FoldKinds(TKZEntity* entity, int32_t& verdict) const;
  // The lists folded into the verdict; answers the new verdict.
  int32_t FoldLists(TKZEntity* entity, int32_t verdict) const;
  int32_t EvaluateInline(TKZEntity* entity) const;
  bool HasLists() const {
    return entityAliases.GetCount() || groupAliases.GetCount() || sideAliases.GetCount() ||
           resourceUserNames.GetCount();
  }
};

// Folds one criterion's result into the running verdict; false stops the
// evaluation.
bool CombineFilterVerdict(int32_t result, bool allOperator, int32_t* verdict);
