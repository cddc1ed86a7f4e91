// The campaign's settings records and their lists: domains with their maps,
// gates, loading screens, loading sounds and loading hints, corruption
// titles, quests and tasks with the index links to their domain, map and
// gate, the meta variables, source descriptions, interaction types and
// interaction type sets.
//
// Every record is a numbered, named TESettings (1 id, 2 name) kept in a
// settings list of its kind, which names new records by its prefix. The
// campaign code that reads them (lookups, quest activation) comes with the
// campaign settings.
#pragma once
#include <cstdint>

#include "base/Object/ESettings.h"
#include "base/Text/ELocalizedString.h"
#include "base/Text/EString.h"
#include "kz/World/KZResourceScript.h"
#include "render/Models/REModelLinks.h"

class TKZPropertyList;
class TKZResourceManager;

// Editor types of the game's own block.
constexpr uint32_t kPropertyTypeMapFile = 0x46600e;
constexpr uint32_t kPropertyTypeSongFile = 0x46600f;
constexpr uint32_t kPropertyTypeImageFile = 0x466045;
constexpr uint32_t kPropertyTypeQuestScript = 0x466008;

// A settings list of the game: the class of its records and their prefix.
#define VT_GAME_SETTINGS_LIST(Class, classId, itemClass, prefix)         \
  class Class : public TESettingsList {                                   \
    TE_CLASS_INFO(Class, TESettingsList, classId)                         \
                                                                          \
   public:                                                                \
    const char* GetNamePrefix() const override { return prefix; }         \
    uint32_t GetItemClassId() const override { return itemClass; }        \
  };

// Whether two names are equal ignoring case; a null name matches only a null
// name.
bool SameNameNoCase(const char* a, const char* b);

// --- Gates, loading records, maps, domains ------------------------------------

// 40 display name, 41 unlocked when a new game starts.
class TGateSettings : public TESettings {
  TE_CLASS_INFO(TGateSettings, TESettings, 0x46011a)

 public:
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;

  TELocalizedString displayName;
  bool defaultUnlocked = false;
};
VT_GAME_SETTINGS_LIST(TGateSettingsList, 0x46011b, 0x46011a, "Gate")

// 40 the splash picture.
class TLoadingScreenSettings : public TESettings {
  TE_CLASS_INFO(TLoadingScreenSettings, TESettings, 0x46012a)

 public:
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;

  TEString image;
};
VT_GAME_SETTINGS_LIST(TLoadingScreenSettingsList, 0x46012b, 0x46012a, "LoadingScreen")

// 40 the song played while loading.
class TLoadingSoundSettings : public TESettings {
  TE_CLASS_INFO(TLoadingSoundSettings, TESettings, 0x460136)

 public:
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;

  TEString musicFile;
};
VT_GAME_SETTINGS_LIST(TLoadingSoundSettingsList, 0x460137, 0x460136, "LoadingSound")

// 40 model type, 41 tip, 42 enabled by default, 43 tower maps only.
class TLoadingHintSettings : public TESettings {
  TE_CLASS_INFO(TLoadingHintSettings, TESettings, 0x46012c)

 public:
  static constexpr uint32_t kPropertyTypeModelType = 0x46012f;

  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;

  int32_t modelType = 0;
  TELocalizedString tip;
  bool defaultEnabled = true;
  bool towerOnly = false;
};
VT_GAME_SETTINGS_LIST(TLoadingHintSettingsList, 0x46012d, 0x46012c, "LoadingHint")

// The loading window's group of the interface settings: 20 fade-out and 21
// fade-in seconds (1.0 each), 22 the hints ("Tips").
class TLoadingWindowSettings : public TEObject {
  TE_CLASS_INFO(TLoadingWindowSettings, TEObject, 0x46012e)

 public:
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;

  float fadeOutDuration = 1.0f;
  float fadeInDuration = 1.0f;
  TLoadingHintSettingsList tips;
};

// Chooses up to two different hints among the eligible ones (enabled by
// default, not for tower maps only) with the thread's generator: none
// eligible leaves both outputs alone, one eligible sets only the first.
void PickLoadingHints(const TLoadingWindowSettings* settings, TLoadingHintSettings** first,
                      TLoadingHintSettings** second);

// 41 display name, 42 the corruption points from which the title holds.
class TCorruptionTitle : public TESettings {
  TE_CLASS_INFO(TCorruptionTitle, TESettings, 0x460085)

 public:
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;

  TEString displayName;
  int32_t corruptionPoints = 0;
};
class TCorruptionTitleList : public TESettingsList {
  TE_CLASS_INFO(TCorruptionTitleList, TESettingsList, 0x460086)

 public:
  const char* GetNamePrefix() const override { return "Corruption Title List"; }
  uint32_t GetItemClassId() const override { return TCorruptionTitle::kClassId; }
  // A new title named "SheepSlayer", shown as "Slayer of Sheep", numbered
  // with the next id.
  void CreateItem(TERef& out) override;
  // The first title from the front whose name equals the text ignoring case,
  // or null.
  TCorruptionTitle* FindByName(const char* name) const;
};

// One map of a domain: 40 map file, 43 display name, 44 description, 45
// type, 46 gates, 47 unlocked when a new game starts, 48 loading screens, 49
// loading sounds, 50 autosave on load, 51 custom mounts.
class TMapSettings : public TESettings {
  TE_CLASS_INFO(TMapSettings, TESettings, 0x46005e)

 public:
  static constexpr uint32_t kPropertyTypeMapType = 0x46c00f;

  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;

  // The position of the first gate whose name equals the text ignoring case
  // (null matches only null), else -1.
  int32_t FindGateIndex(const char* name) const;

  TEString map;
  TELocalizedString displayName;
  TELocalizedString description;
  int32_t type = 0;
  TGateSettingsList gates;
  bool defaultUnlocked = false;
  TLoadingScreenSettingsList loadingScreens;
  TLoadingSoundSettingsList loadingSounds;
  bool autosaveOnLoad = false;
  bool useCustomMounts = false;
};
VT_GAME_SETTINGS_LIST(TMapSettingsList, 0x46005f, 0x46005e, "Map")

// A domain of the campaign: 42 its maps, 49 display name, 50 description.
class TDomainSettings : public TESettings {
  TE_CLASS_INFO(TDomainSettings, TESettings, 0x460060)

 public:
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;

  // The position of the first map whose name equals the text ignoring case
  // (null matches only null), else -1.
  int32_t FindMapIndex(const char* name) const;
  // The first map of the type, or null.
  TMapSettings* FindMapByType(int32_t type) const;
  // The map at the position, or null.
  TMapSettings* GetMap(int32_t index) const;

  TMapSettingsList maps;
  TELocalizedString displayName;
  TELocalizedString description;
};
VT_GAME_SETTINGS_LIST(TDomainSettingsList, 0x4600b9, 0x460060, "Domain")

// --- Index links ----------------------------------------------------------------

// What the quest's links to a domain, a map or a gate share: the target's
// position (20, -1 none). The links resolve by position against what they
// are given; neither what they resolved against nor the record found is
// counted. (No class identity of its own: each link answers as a TEObject.)
class TSettingsIndexLink : public TEObject {
 public:
  void SerializeFields(TEStorageStream* stream) override;

  int32_t index = -1;

 protected:
  // The list's item at the index when it is of the class; an index outside
  // the list (or no list) becomes -1 and gives null.
  TEObject* ResolveIndex(TEObjectList* list, uint32_t classId);
};

class TGameplayRS;

class TDomainLink : public TSettingsIndexLink {
  TE_CLASS_INFO(TDomainLink, TSettingsIndexLink, 0x4600ba)

 public:
  // Nothing for null settings. Otherwise the source becomes the settings and,
  // for an index of 0 or more, the target their domain of that index (0 and
  // indices above 10 give the tower).
  virtual void Resolve(TGameplayRS* settings);
  // Forgets source and target.
  virtual void ReleaseLink();

  TGameplayRS* source = nullptr;
  TDomainSettings* target = nullptr;
};

class TMapLink : public TSettingsIndexLink {
  TE_CLASS_INFO(TMapLink, TSettingsIndexLink, 0x4600bb)

 public:
  // Nothing for a null link. Otherwise resolves against the domain link's
  // target: an index outside its maps (or no domain) becomes -1; the target
  // is the map at the index, else null.
  virtual void Resolve(TDomainLink* domain);
  virtual void ReleaseLink();

  TDomainLink* source = nullptr;
  TMapSettings* target = nullptr;
};

class TGateLink : public TSettingsIndexLink {
  TE_CLASS_INFO(TGateLink, TSettingsIndexLink, 0x46015f)

 public:
  // As TMapLink::Resolve, against the map link's target and its gates.
  virtual void Resolve(TMapLink* map);
  virtual void ReleaseLink();

  TMapLink* source = nullptr;
  TGateSettings* target = nullptr;
};

// --- Quests and tasks ---------------------------------------------------------

// What quests and tasks share: three descriptions, the domain, map and gate
// links, counter, type, priority, four flags and eight scripts, archived in
// the order of their numbers 43-63.
class TAbstractQuestSettings : public TESettings {
  TE_CLASS_INFO(TAbstractQuestSettings, TESettings, 0x46013d)

 public:
  static constexpr uint32_t kPropertyTypeDomainLink = 0x4600bc;
  static constexpr uint32_t kPropertyTypeMapLink = 0x4600bd;
  static constexpr uint32_t kPropertyTypeGateLink = 0x460160;
  static constexpr uint32_t kPropertyTypeQuestType = 0x466023;

  // Quest states whose description differs from the in-progress one.
  static constexpr int32_t kStateDone = 2;
  static constexpr int32_t kStateDoneEvil = 4;

  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;

  // Resolves the domain link against the system pack's gameplay settings,
  // then the map and gate links, and translates the three descriptions.
  virtual void ResolveLinks(TKZResourceManager* manager);
  // Appends the description of the state (2 done, 4 done evilly, any other
  // in progress) to the caller's text, with no separator.
  void GetDescriptionText(TELocalizedString* text, int32_t state) const;

  TELocalizedString description;
  TELocalizedString descriptionDone;
  TELocalizedString descriptionDoneEvil;
  TDomainLink domain;
  TMapLink map;
  TGateLink gate;
  int32_t counterMax = 0;
  int32_t type = 0;
  int32_t priority = 0;
  bool showQuest = true;
  bool showCorruption = false;
  bool redemption = false;
  bool townControl = false;
  TKZScriptData onSelected;
  TKZScriptData onSelectedWrongMap;
  TKZScriptData onDeselected;
  TKZScriptData onDeselectedWrongMap;
  TKZScriptData onActivated;
  TKZScriptData onEnabled;
  TKZScriptData onCompleted;
  TKZScriptData onCounterChanged;
};

class TTaskSettings : public TAbstractQuestSettings {
  TE_CLASS_INFO(TTaskSettings, TAbstractQuestSettings, 0x46013e)
};

// A settings list that keeps the resource manager it was last resolved with
// (not counted) and resolves every record it creates or adds with it; a list
// never resolved creates and adds without resolving.
class TResolvedSettingsList : public TESettingsList {
 public:
  void CreateItem(TERef& out) override;
  int32_t AddItem(TESettings* item) override;
  // Keeps the manager, then resolves every record, first to last.
  void ResolveAll(TKZResourceManager* manager);
  TKZResourceManager* GetResourceManager() const { return manager_; }

 protected:
  virtual void ResolveItem(TESettings* item, TKZResourceManager* manager) = 0;

 private:
  TKZResourceManager* manager_ = nullptr;
};

// The quest and task lists resolve their records' links.
class TQuestSettingsListBase : public TResolvedSettingsList {
 protected:
  void ResolveItem(TESettings* item, TKZResourceManager* manager) override;
};

class TTaskSettingsList : public TQuestSettingsListBase {
  TE_CLASS_INFO(TTaskSettingsList, TQuestSettingsListBase, 0x46013f)

 public:
  const char* GetNamePrefix() const override { return "TASK"; }
  uint32_t GetItemClassId() const override { return 0x46013e; }
};

// A quest: the shared fields, then 70 its tasks.
class TQuestSettings : public TAbstractQuestSettings {
  TE_CLASS_INFO(TQuestSettings, TAbstractQuestSettings, 0x46005c)

 public:
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  // The shared links, then every task with the same manager.
  void ResolveLinks(TKZResourceManager* manager) override;
  // The last task of exactly that name (case counts), or null.
  TTaskSettings* FindTask(const char* name) const;

  TTaskSettingsList tasks;
};

class TQuestSettingsList : public TQuestSettingsListBase {
  TE_CLASS_INFO(TQuestSettingsList, TQuestSettingsListBase, 0x46005d)

 public:
  const char* GetNamePrefix() const override { return "QUEST"; }
  uint32_t GetItemClassId() const override { return 0x46005c; }
  TQuestSettings* GetQuest(int32_t index) const;
};

// --- Buyables -------------------------------------------------------------------

// An object the player can buy in the tower: 40 title, 41 description, 42
// and 43 scripts, 44 gold, 45 type, 46-49 minions of each colour (no
// declared default), 50 and 51 two further values, 52 category (a 4-byte
// enumeration), 53 the model (a link into the system pack's library 19).
class TBuyableSettings : public TESettings {
  TE_CLASS_INFO(TBuyableSettings, TESettings, 0x4600bf)

 public:
  static constexpr uint32_t kPropertyTypeBuyableType = 0x4600c1;
  static constexpr uint32_t kPropertyTypeCategory = 0x46013c;
  static constexpr uint32_t kPropertyTypeModelLink = 0x410801;
  static constexpr int32_t kModelLibraryNumber = 19;

  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  // Detaching releases the model link.
  void Detach() override;

  virtual int32_t GetBrowns() const { return browns; }
  virtual int32_t GetReds() const { return reds; }
  virtual int32_t GetGreens() const { return greens; }
  virtual int32_t GetBlues() const { return blues; }
  virtual int32_t GetGold() const { return gold; }
  virtual int32_t GetValue2() const { return value2; }
  virtual int32_t GetValue3() const { return value3; }
  // Attaches the model link (owner the buyable) to the manager and the system
  // pack's library 19.
  virtual void ResolveLinks(TKZResourceManager* manager);
  virtual void ReleaseLinks();

  TELocalizedString title;
  TELocalizedString description;
  TKZScriptData onBought;
  TKZScriptData onSelected;
  int32_t type = 0;
  int32_t listType = 0;
  int32_t browns = 0;
  int32_t reds = 0;
  int32_t greens = 0;
  int32_t blues = 0;
  int32_t gold = 0;
  int32_t value2 = 0;
  int32_t value3 = 0;
  TREModelLink model;
};

class TBuyableSettingsList : public TResolvedSettingsList {
  TE_CLASS_INFO(TBuyableSettingsList, TResolvedSettingsList, 0x4600c0)

 public:
  const char* GetNamePrefix() const override { return "BUYABLE"; }
  uint32_t GetItemClassId() const override { return TBuyableSettings::kClassId; }
  // Releases the links of every buyable, first to last.
  void ReleaseAll();

 protected:
  void ResolveItem(TESettings* item, TKZResourceManager* manager) override;
};

// --- Meta variables and sources -----------------------------------------------

// A named campaign variable: 40 description; its subclasses add the initial
// value (50).
class TMetaVariable : public TESettings {
  TE_CLASS_INFO(TMetaVariable, TESettings, 0x460058)

 public:
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;

  // Writes the initial value into the list under the variable's name.
  virtual void ApplyInitialValue(TKZPropertyList* list) = 0;
  // The initial value as text.
  virtual void FormatValue(TEString* out) = 0;

  TEString description;
};

class TMetaBool : public TMetaVariable {
  TE_CLASS_INFO(TMetaBool, TMetaVariable, 0x460059)

 public:
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  void ApplyInitialValue(TKZPropertyList* list) override;
  // "true" or "false".
  void FormatValue(TEString* out) override;

  bool initialValue = false;
};

class TMetaInt : public TMetaVariable {
  TE_CLASS_INFO(TMetaInt, TMetaVariable, 0x46005a)

 public:
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  void ApplyInitialValue(TKZPropertyList* list) override;
  // Decimal digits, with a minus sign when negative.
  void FormatValue(TEString* out) override;

  int32_t initialValue = 0;
};

// Holds TMetaBool and TMetaInt records.
VT_GAME_SETTINGS_LIST(TMetaVariableList, 0x46005b, TESettings::kClassId, "Variable")

// 40 a description.
class TSourceInfo : public TESettings {
  TE_CLASS_INFO(TSourceInfo, TESettings, 0x46016a)

 public:
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  // Translates the description (through the process-wide dictionaries when
  // it has none of its own), so that its text is ready to be shown. The
  // context is passed through by the list.
  virtual void PrepareText(TEObject* context);

  TELocalizedString description;
};

class TSourceInfoList : public TESettingsList {
  TE_CLASS_INFO(TSourceInfoList, TESettingsList, 0x46016b)

 public:
  const char* GetNamePrefix() const override { return "SourceInfo"; }
  uint32_t GetItemClassId() const override { return TSourceInfo::kClassId; }
  // PrepareText of every record, in list order.
  virtual void PrepareTexts(TEObject* context);
};

class TSourceInfoLink : public TESettingsLink {
  TE_CLASS_INFO(TSourceInfoLink, TESettingsLink, 0x46016c)

 public:
  // The resolved record, or null.
  TSourceInfo* GetSourceInfo() const {
    return target && target->IsKindOf(TSourceInfo::kClassId) ? static_cast<TSourceInfo*>(target) : nullptr;
  }
};

// --- Interaction types --------------------------------------------------------

// A way in which a character interacts with an object: 40 trigger mode. Its
// position in its list (not archived) is set when the list receives its
// context.
class TInteractionType : public TESettings {
  TE_CLASS_INFO(TInteractionType, TESettings, 0x460147)

 public:
  static constexpr uint32_t kPropertyTypeTriggerMode = 0x46015c;

  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;

  int32_t triggerMode = 0;
  int32_t index = -1;
};

class TInteractionTypeList : public TESettingsList {
  TE_CLASS_INFO(TInteractionTypeList, TESettingsList, 0x460148)

 public:
  const char* GetNamePrefix() const override { return "Interaction Type"; }
  uint32_t GetItemClassId() const override { return TInteractionType::kClassId; }
  // The list's attachment, then NumberInteractionTypes.
  void AttachContext(TEObject* context) override;
  // Every interaction type gets its position in the list as its index
  // (empty places and other records are skipped but counted).
  void NumberInteractionTypes();
};

// How a settings context leads to its "Interaction Types" list (the
// character settings' list). A context that is such a list leads to itself;
// the settings that own the list install the lookup for other contexts.
using TInteractionTypeListLookup = TInteractionTypeList* (*)(TEObject* context);
void SetInteractionTypeListLookup(TInteractionTypeListLookup lookup);
TInteractionTypeList* FindInteractionTypeList(TEObject* context);

class TInteractionTypeLink : public TESettingsLink {
  TE_CLASS_INFO(TInteractionTypeLink, TESettingsLink, 0x460149)
};

// 40 the linked interaction type. It has no name of its own: it answers the
// linked type's name, "<unknown>" while the link does not resolve.
class TInteractionTypeSetItem : public TESettings {
  TE_CLASS_INFO(TInteractionTypeSetItem, TESettings, 0x46014a)

 public:
  static constexpr const char* kUnknownName = "<unknown>";

  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  // Marks the item and resolves its link against the context's
  // "Interaction Types".
  void Attach(TEObject* context) override;
  // Unresolves the link and clears the mark.
  void Detach() override;
  bool HasNameProperty() const override { return false; }
  const char* GetName() const override;

  TInteractionTypeLink interactionType;
};
VT_GAME_SETTINGS_LIST(TInteractionTypeSetItemList, 0x46014b, 0x46014a, "Interaction Type Set Items")

// 40 its items.
class TInteractionTypeSet : public TESettings {
  TE_CLASS_INFO(TInteractionTypeSet, TESettings, 0x46014c)

 public:
  void SerializeFields(TEStorageStream* stream) override;
  void AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) override;
  // Marks the set and attaches its items to the context.
  void Attach(TEObject* context) override;
  // Detaches its items and clears the mark.
  void Detach() override;

  TInteractionTypeSetItemList items;
};
VT_GAME_SETTINGS_LIST(TInteractionTypeSetList, 0x46014d, 0x46014c, "Interaction Type Set")

class TInteractionTypeSetLink : public TESettingsLink {
  TE_CLASS_INFO(TInteractionTypeSetLink, TESettingsLink, 0x46014e)
};

#undef VT_GAME_SETTINGS_LIST
