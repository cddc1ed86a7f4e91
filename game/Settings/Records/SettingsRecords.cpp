/*
 * Implements the settings records a campaign is described with: how each is archived, how it shows
 * its members as named properties, and how it finds the records it refers to. SerializeFields and
 * AccessProperty call the base class first and then handle the members the class adds. References
 * are stored as links or list indexes and turned into pointers in a separate step, after loading:
 * a domain link before its map link, a map link before its gate link. Lists that resolve their
 * items remember the resource manager, so records added later are resolved as they arrive. The
 * rest are lookups by name, type or position and the random choice of loading hints.
 */
#include "game/Settings/Records/SettingsRecords.h"

#include <strings.h>

#include "base/Math/ERandom.h"
#include "base/Object/EProperty.h"
#include "base/Storage/EStorageStream.h"
#include "base/System/EHooks.h"
#include "kz/Core/KZPropertyList.h"
#include "kz/Core/KZResourcePack.h"
#include "kz/World/KZResourceManager.h"

namespace {
// Shared by the DefaultUnlocked properties of gates and of maps, so a new wording changes both.
constexpr const char* kUnlockedAtStart = "Whether this gate is active at startup of a new game.";

// A file name of the editor's own type: get answers the text member, set
// copies the text.
void FileNameProperty(TEPropertyAnswer& answer, const char* name, const char* description, uint32_t type,
                      TEString* field) {
  // The two directions carry different things. A get hands out the address of the TEString member
  // itself, valid only while the record lives; a set expects a pointer to plain characters and
  // copies them.
  if (!answer.Declare(name, description, type)) return;
  if (answer.IsGet())
    answer.SetWord(PropertyWordFromPointer(field));
  else
    field->Assign(reinterpret_cast<const char*>(answer.Word()));
  answer.Answered();
}
}  // namespace

// --- Gates, loading records, maps, domains ------------------------------------

void TGateSettings::SerializeFields(TEStorageStream* stream) {
  TESettings::SerializeFields(stream);
  // Field numbers tie archived values to members. Giving a number to another member would make
  // existing archives load into the wrong one.
  stream->SerializeEmbedded(&displayName, this, 40);
  stream->SerializeBool(defaultUnlocked, 41);
}

void TGateSettings::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TESettings::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Member("Display Name", "", kPropertyTypeLocalizedText, &displayName);
  answer.Bool("DefaultUnlocked", kUnlockedAtStart, &defaultUnlocked);
}

void TLoadingScreenSettings::SerializeFields(TEStorageStream* stream) {
  TESettings::SerializeFields(stream);
  stream->SerializeString(image, 40);
}

void TLoadingScreenSettings::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TESettings::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  FileNameProperty(answer, "Image", "DDS splash screen to use", kPropertyTypeImageFile, &image);
}

void TLoadingSoundSettings::SerializeFields(TEStorageStream* stream) {
  TESettings::SerializeFields(stream);
  stream->SerializeString(musicFile, 40);
}

void TLoadingSoundSettings::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TESettings::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  FileNameProperty(answer, "Music file",
                   "Song file to use for the loadingscreen, FILESIZE SHOULD BE SMALLER THAN 1MB!!!",
                   kPropertyTypeSongFile, &musicFile);
}

void TLoadingHintSettings::SerializeFields(TEStorageStream* stream) {
  TESettings::SerializeFields(stream);
  // An archive without these fields gives model type 0 and an enabled hint. The tower flag has no
  // read default and keeps what the record already holds.
  stream->SerializeEnumDefault(&modelType, 4, 0, 40);
  stream->SerializeEmbedded(&tip, this, 41);
  stream->SerializeBoolDefault(defaultEnabled, true, 42);
  stream->SerializeBool(towerOnly, 43);
}

void TLoadingHintSettings::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TESettings::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Member("Tip", "", kPropertyTypeLocalizedText, &tip);
  answer.Enum("ModelType", "", kPropertyTypeModelType, &modelType);
  answer.Bool("DefaultEnabled", "", &defaultEnabled);
  answer.Bool("TowerOnly", "Only used when loading a tower map", &towerOnly);
}

void TLoadingWindowSettings::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  // Fade-out is field 20 and fade-in field 21, the reverse of the order in which the properties
  // are listed. Both are floats with the same default, so swapped numbers would go unnoticed until
  // the fades differ.
  stream->SerializeFloatDefault(fadeOutDuration, 1.0f, 20);
  stream->SerializeFloatDefault(fadeInDuration, 1.0f, 21);
  stream->SerializeEmbedded(&tips, this, 22);
}

void TLoadingWindowSettings::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TEObject::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.ObjectList("Tips", "", &tips);
  answer.Float("FadeInDuration", "", &fadeInDuration);
  answer.Float("FadeOutDuration", "", &fadeOutDuration);
}

namespace {
// Decides which hints take part in the random choice. PickLoadingHints counts with it and
// EligibleHint walks with it, so both must use the same test or a drawn position could find no
// hint.
bool IsEligibleHint(const TEObject* item) {
  if (!item || !item->IsKindOf(TLoadingHintSettings::kClassId)) return false;
  const auto* hint = static_cast<const TLoadingHintSettings*>(item);
  return hint->defaultEnabled && !hint->towerOnly;
}

// The eligible hint at position n among the eligible ones.
TLoadingHintSettings* EligibleHint(const TLoadingHintSettingsList& tips, int32_t n) {
  for (int32_t i = 0; i < tips.GetCount(); ++i) {
    TEObject* item = tips.GetItem(i);
    // The position counts down only on eligible items, because the second operand is not evaluated
    // for the others. With an ineligible item, then A, then B, and n = 1: A sees 1 and lowers it
    // to 0, B sees 0 and is returned.
    if (IsEligibleHint(item) && n-- == 0) return static_cast<TLoadingHintSettings*>(item);
  }
  return nullptr;
}
}  // namespace

// Counts the eligible hints, then draws one or two different positions among them. Outputs are
// written only when there is a hint for them: none eligible leaves both untouched, one eligible
// sets only `first`. Callers therefore have to initialise both pointers. The hints returned still
// belong to the settings' list.
void PickLoadingHints(const TLoadingWindowSettings* settings, TLoadingHintSettings** first,
                      TLoadingHintSettings** second) {
  if (!settings) return;
  int32_t count = 0;
  for (int32_t i = 0; i < settings->tips.GetCount(); ++i)
    if (IsEligibleHint(settings->tips.GetItem(i))) ++count;
  if (count == 0) return;
  const int32_t a = RandomIndex(count);
  if (first) *first = EligibleHint(settings->tips, a);
  // Also keeps the loop below finite: with a single eligible hint no second position could differ
  // from the first.
  if (count < 2) return;
  // Draws again until the position differs. With three eligible hints and a = 1, the loop ends on
  // 0 or 2.
  int32_t b = RandomIndex(count);
  while (b == a) b = RandomIndex(count);
  if (second) *second = EligibleHint(settings->tips, b);
}

void TCorruptionTitle::SerializeFields(TEStorageStream* stream) {
  TESettings::SerializeFields(stream);
  stream->SerializeString(displayName, 41);
  stream->SerializeInt(corruptionPoints, 42);
}

void TCorruptionTitle::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TESettings::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Text("Display Name", "", &displayName);
  answer.Int("Corruption points", "", &corruptionPoints);
}

// Gives a newly created title sample texts. The check covers a base class that created nothing or
// an object of another kind, which then stays as it is.
void TCorruptionTitleList::CreateItem(TERef& out) {
  TESettingsList::CreateItem(out);
  if (!out || !out->IsKindOf(TCorruptionTitle::kClassId)) return;
  auto* title = static_cast<TCorruptionTitle*>(out.Get());
  title->name = "SheepSlayer";
  title->displayName = "Slayer of Sheep";
}

// Null and empty names are treated alike here, on both sides of the comparison: a null `name`
// finds the first title without a name. FindNameNoCase below is stricter and tells the two apart.
TCorruptionTitle* TCorruptionTitleList::FindByName(const char* name) const {
  for (int32_t i = 0; i < GetCount(); ++i) {
    TESettings* item = GetSettings(i);
    if (item && item->IsKindOf(TCorruptionTitle::kClassId) &&
        SameNameNoCase(item->name.IsEmpty() ? "" : item->GetName(), name ? name : ""))
      return static_cast<TCorruptionTitle*>(item);
  }
  return nullptr;
}

void TMapSettings::SerializeFields(TEStorageStream* stream) {
  TESettings::SerializeFields(stream);
  stream->SerializeString(map, 40);
  stream->SerializeEmbedded(&displayName, this, 43);
  stream->SerializeEmbedded(&description, this, 44);
  // Only the type has a read default; the flags and the map file keep the record's present values
  // when an archive lacks them.
  stream->SerializeEnumDefault(&type, 4, 0, 45);
  stream->SerializeEmbedded(&gates, this, 46);
  stream->SerializeBool(defaultUnlocked, 47);
  stream->SerializeEmbedded(&loadingScreens, this, 48);
  stream->SerializeEmbedded(&loadingSounds, this, 49);
  stream->SerializeBool(autosaveOnLoad, 50);
  stream->SerializeBool(useCustomMounts, 51);
}

void TMapSettings::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TESettings::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Member("Map", "", kPropertyTypeMapFile, &map);
  answer.Enum("Type", "Type of map", kPropertyTypeMapType, &type);
  answer.Bool("DefaultUnlocked", kUnlockedAtStart, &defaultUnlocked);
  answer.Member("Display Name", "", kPropertyTypeLocalizedText, &displayName);
  answer.Member("Description", "", kPropertyTypeLocalizedText, &description);
  answer.ObjectList("Gates", "List of Gates in this map", &gates);
  answer.ObjectList("LoadingScreens", "List of Loading Screens for this map", &loadingScreens);
  answer.ObjectList("LoadingSounds", "List of Loading sounds for this map", &loadingSounds);
  answer.Bool("Autosave On Load", "Should the game autosave when the map is loaded?", &autosaveOnLoad);
  answer.Bool("UseCustomMounts", "Should the game Use Custom Mount packs based on mistress selection?",
              &useCustomMounts);
}

// Two nulls are equal, and a null differs from any text, even an empty one. Otherwise case is
// ignored, so "Gate1" equals "gate1".
bool SameNameNoCase(const char* a, const char* b) {
  if (!a || !b) return a == b;
  return strcasecmp(a, b) == 0;
}

namespace {

// The position of the first record of the list named `name` (ignoring case).
int32_t FindNameNoCase(const TESettingsList& list, const char* name) {
  for (int32_t i = 0; i < list.GetCount(); ++i) {
    const TESettings* item = list.GetSettings(i);
    // An unnamed record is compared as null, so a null `name` finds it but an empty text does not.
    // Of several records with the same name the first one answers. The result is the position in
    // the whole list, with null items counted, so it can serve as an index into that list.
    if (item && SameNameNoCase(item->name.IsEmpty() ? nullptr : item->GetName(), name)) return i;
  }
  return -1;
}
}  // namespace

int32_t TMapSettings::FindGateIndex(const char* name) const { return FindNameNoCase(gates, name); }

int32_t TDomainSettings::FindMapIndex(const char* name) const { return FindNameNoCase(maps, name); }

TMapSettings* TDomainSettings::GetMap(int32_t index) const {
  TEObject* item = maps.GetItem(index);
  // Null for an index that yields no item and for an item that is no map, so callers need a single
  // test.
  return item && item->IsKindOf(TMapSettings::kClassId) ? static_cast<TMapSettings*>(item) : nullptr;
}

// Among several maps of the type the one earliest in the list wins, so reordering a domain's maps
// can change the answer.
TMapSettings* TDomainSettings::FindMapByType(int32_t type) const {
  for (int32_t i = 0; i < maps.GetCount(); ++i)
    if (TMapSettings* map = GetMap(i); map && map->type == type) return map;
  return nullptr;
}

void TDomainSettings::SerializeFields(TEStorageStream* stream) {
  TESettings::SerializeFields(stream);
  stream->SerializeEmbedded(&maps, this, 42);
  stream->SerializeEmbedded(&displayName, this, 49);
  stream->SerializeEmbedded(&description, this, 50);
}

void TDomainSettings::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TESettings::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Member("Display Name", "", kPropertyTypeLocalizedText, &displayName);
  answer.Member("Description", "", kPropertyTypeLocalizedText, &description);
  answer.ObjectList("Maps", "", &maps);
}

// --- Index links ----------------------------------------------------------------

void TSettingsIndexLink::SerializeFields(TEStorageStream* stream) {
  TEObject::SerializeFields(stream);
  // -1 means no selection. An archive that lacks the index resets the link to that, whatever it
  // held before.
  stream->SerializeIntDefault(index, -1, 20);
}

// Changes the stored index as well as looking it up. A null list or an index past the end sets it
// to -1 for good: in a list of 3, index 3 becomes -1 while index 2 finds the last item. An item of
// the wrong class answers null but leaves the index as it was.
TEObject* TSettingsIndexLink::ResolveIndex(TEObjectList* list, uint32_t classId) {
  if (!list || index >= list->GetCount()) index = -1;
  TEObject* found = index >= 0 ? list->GetItem(index) : nullptr;
  return found && found->IsKindOf(classId) ? found : nullptr;
}

// The index is kept, so the link can be resolved again later.
void TDomainLink::ReleaseLink() {
  source = nullptr;
  target = nullptr;
}

// The domain link must already have its target. Without one there is no map list, and ResolveIndex
// then resets this link's index to -1, losing the archived choice. A null `domain` returns early
// and changes nothing, an earlier target included.
void TMapLink::Resolve(TDomainLink* domain) {
  if (!domain) return;
  source = domain;
  target = static_cast<TMapSettings*>(
      ResolveIndex(domain->target ? &domain->target->maps : nullptr, TMapSettings::kClassId));
}

void TMapLink::ReleaseLink() {
  source = nullptr;
  target = nullptr;
}

// The last step of the chain, with the same condition: resolve the map link first, or the gate
// index is reset to -1.
void TGateLink::Resolve(TMapLink* map) {
  if (!map) return;
  source = map;
  target = static_cast<TGateSettings*>(
      ResolveIndex(map->target ? &map->target->gates : nullptr, TGateSettings::kClassId));
}

void TGateLink::ReleaseLink() {
  source = nullptr;
  target = nullptr;
}

// --- Quests and tasks ---------------------------------------------------------

void TAbstractQuestSettings::SerializeFields(TEStorageStream* stream) {
  TESettings::SerializeFields(stream);
  stream->SerializeEmbedded(&description, this, 43);
  stream->SerializeEmbedded(&descriptionDone, this, 44);
  stream->SerializeEmbedded(&domain, this, 45);
  stream->SerializeEmbedded(&map, this, 46);
  stream->SerializeEmbedded(&onEnabled, this, 47);
  stream->SerializeEmbedded(&onCompleted, this, 48);
  stream->SerializeEmbedded(&onCounterChanged, this, 49);
  stream->SerializeInt(counterMax, 50);
  // Archived as a plain integer, although the property list offers the type as an enumeration.
  stream->SerializeInt(type, 51);
  stream->SerializeEmbedded(&descriptionDoneEvil, this, 52);
  // A quest from an archive without this field is shown. The other flags here have no read default
  // and keep the value the record already has.
  stream->SerializeBoolDefault(showQuest, true, 53);
  stream->SerializeBool(showCorruption, 54);
  stream->SerializeBool(redemption, 55);
  stream->SerializeInt(priority, 56);
  stream->SerializeEmbedded(&onSelected, this, 57);
  stream->SerializeEmbedded(&onActivated, this, 58);
  stream->SerializeBool(townControl, 59);
  stream->SerializeEmbedded(&onDeselected, this, 60);
  stream->SerializeEmbedded(&gate, this, 61);
  stream->SerializeEmbedded(&onSelectedWrongMap, this, 62);
  stream->SerializeEmbedded(&onDeselectedWrongMap, this, 63);
}

void TAbstractQuestSettings::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TESettings::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Enum("Type", "Type of quest", kPropertyTypeQuestType, &type);
  answer.Member("Description", "Description of the quest while it is in-progress", kPropertyTypeLocalizedText,
                &description);
  answer.Member("DescriptionDone", "Description of the quest after it is complete", kPropertyTypeLocalizedText,
                &descriptionDone);
  answer.Member("DescriptionDoneEvil", "Description of the quest after it is completed evilly",
                kPropertyTypeLocalizedText, &descriptionDoneEvil);
  answer.Member("Domain", "Domain the quest belongs to", kPropertyTypeDomainLink, &domain);
  answer.Member("Map", "Map the quest belongs to", kPropertyTypeMapLink, &map);
  answer.Member("Gate", "Gate the quest belongs to (-1 = default)", kPropertyTypeGateLink, &gate);
  answer.Int("CounterMax", ">0 = the Quest is not complete until the Counter reaches this value", &counterMax);
  answer.Member("Script OnSelected", "Script called when the Quest is selected", kPropertyTypeQuestScript,
                &onSelected);
  answer.Member("Script OnSelectedWrongMap", "Script called when the Quest is selected on a different map",
                kPropertyTypeQuestScript, &onSelectedWrongMap);
  answer.Member("Script OnDeselected", "Script called when the Quest is deselected", kPropertyTypeQuestScript,
                &onDeselected);
  answer.Member("Script OnDeselectedWrongMap", "Script called when the Quest is deselected on a different map",
                kPropertyTypeQuestScript, &onDeselectedWrongMap);
  answer.Member("Script OnActivated", "Script called when the Quest is activated (audiences)",
                kPropertyTypeQuestScript, &onActivated);
  answer.Member("Script OnEnabled", "Script called when the Quest is enabled", kPropertyTypeQuestScript,
                &onEnabled);
  answer.Member("Script OnCompleted", "Script called when the Quest is completed", kPropertyTypeQuestScript,
                &onCompleted);
  answer.Member("Script OnCounterChanged", "Script called when the Quest counter changes",
                kPropertyTypeQuestScript, &onCounterChanged);
  answer.Bool("ShowQuest", "", &showQuest);
  answer.Bool("ShowCorruption", "", &showCorruption);
  answer.Bool("Redemption", "", &redemption);
  answer.Bool("TownControl", "", &townControl);
  answer.Int("Priority", "Higher Priority quests show on top of the list", &priority);
}

// Adds the description to what `text` already holds instead of replacing it, so a caller that
// wants the description alone has to pass an empty text.
void TAbstractQuestSettings::GetDescriptionText(TELocalizedString* text, int32_t state) const {
  if (!text) return;
  // Only the two completed states have texts of their own; every other state, a failed quest
  // included, uses the in-progress description.
  const TELocalizedString& chosen =
      state == kStateDone ? descriptionDone : state == kStateDoneEvil ? descriptionDoneEvil : description;
  // The joined text is put together in a copy and assigned at the end, so `*text` is changed in a
  // single step.
  TELocalizedString joined(*text);
  TELocalizedString::Append(joined, chosen);
  *text = joined;
}

// A record created before ResolveAll has supplied a manager stays unresolved until that call; one
// created afterwards is resolved at once.
void TResolvedSettingsList::CreateItem(TERef& out) {
  TESettingsList::CreateItem(out);
  if (manager_ && out.Get()) ResolveItem(static_cast<TESettings*>(out.Get()), manager_);
}

int32_t TResolvedSettingsList::AddItem(TESettings* item) {
  const int32_t index = TESettingsList::AddItem(item);
  // A negative index means the list did not take the item, and then it is not resolved either.
  if (index >= 0 && manager_) ResolveItem(item, manager_);
  return index;
}

void TResolvedSettingsList::ResolveAll(TKZResourceManager* manager) {
  // Stored before the loop so that CreateItem and AddItem can resolve later records by themselves.
  // Passing null turns that off again, but the present items are still handed to ResolveItem,
  // which therefore has to cope with a null manager.
  manager_ = manager;
  for (int32_t i = 0; i < GetCount(); ++i)
    if (TESettings* item = GetSettings(i)) ResolveItem(item, manager);
}

void TQuestSettingsListBase::ResolveItem(TESettings* item, TKZResourceManager* manager) {
  // Items that are neither quests nor tasks have no links of this sort and are passed over.
  if (item->IsKindOf(TAbstractQuestSettings::kClassId)) static_cast<TAbstractQuestSettings*>(item)->ResolveLinks(manager);
}

TQuestSettings* TQuestSettingsList::GetQuest(int32_t index) const {
  TEObject* item = GetItem(index);
  return item && item->IsKindOf(TQuestSettings::kClassId) ? static_cast<TQuestSettings*>(item) : nullptr;
}

void TQuestSettings::ResolveLinks(TKZResourceManager* manager) {
  TAbstractQuestSettings::ResolveLinks(manager);
  // Tasks carry the same links as the quest that owns them, so the manager is passed down to the
  // embedded list as well.
  tasks.ResolveAll(manager);
}

// Checks the kind of the one record that the name lookup returns. When that record is no task the
// answer is null, and the search does not go on to a later record of the same name.
TTaskSettings* TQuestSettings::FindTask(const char* name) const {
  TESettings* found = tasks.FindByName(name);
  return found && found->IsKindOf(TTaskSettings::kClassId) ? static_cast<TTaskSettings*>(found) : nullptr;
}

void TQuestSettings::SerializeFields(TEStorageStream* stream) {
  TAbstractQuestSettings::SerializeFields(stream);
  stream->SerializeEmbedded(&tasks, this, 70);
}

void TQuestSettings::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TAbstractQuestSettings::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.ObjectList("Tasks", "", &tasks);
}

// --- Buyables -------------------------------------------------------------------

void TBuyableSettings::SerializeFields(TEStorageStream* stream) {
  TESettings::SerializeFields(stream);
  stream->SerializeEmbedded(&title, this, 40);
  stream->SerializeEmbedded(&description, this, 41);
  stream->SerializeEmbedded(&onBought, this, 42);
  stream->SerializeEmbedded(&onSelected, this, 43);
  // The gold price, the type and the two extra values read as 0 when absent. The four minion
  // prices have no read default, so reading into a record already in use keeps its old ones.
  stream->SerializeIntDefault(gold, 0, 44);
  stream->SerializeIntDefault(type, 0, 45);
  stream->SerializeInt(browns, 46);
  stream->SerializeInt(reds, 47);
  stream->SerializeInt(greens, 48);
  stream->SerializeInt(blues, 49);
  stream->SerializeIntDefault(value2, 0, 50);
  stream->SerializeIntDefault(value3, 0, 51);
  stream->SerializeEnumDefault(&listType, 4, 0, 52);
  stream->SerializeEmbedded(&model, this, 53);
}

void TBuyableSettings::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TESettings::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Member("Title", "Title of the buyable displayed in-game", kPropertyTypeLocalizedText, &title);
  answer.Enum("ListType", "Category of buyable", kPropertyTypeCategory, &listType);
  answer.Enum("Type", "Type of buyable", kPropertyTypeBuyableType, &type);
  answer.Member("Description", "Description of the buyable item", kPropertyTypeLocalizedText, &description);
  answer.Int("Browns", "", &browns);
  answer.Int("Reds", "", &reds);
  answer.Int("Greens", "", &greens);
  answer.Int("Blues", "", &blues);
  answer.Int("Gold", "", &gold);
  answer.Int("Value2", "", &value2);
  answer.Int("Value3", "", &value3);
  answer.Member("Script OnBought", "Script called when the Buyable is bought", kPropertyTypeQuestScript, &onBought);
  answer.Member("Script OnSelected", "Script called when the Buyable is selected in the interface",
                kPropertyTypeQuestScript, &onSelected);
  answer.Member("Model", "", kPropertyTypeModelLink, &model);
}

void TBuyableSettings::Detach() { ReleaseLinks(); }

// Attaches the model link even when there is no manager or no system pack, then with a null
// library. ReleaseLinks is the counterpart.
void TBuyableSettings::ResolveLinks(TKZResourceManager* manager) {
  TKZResourcePack* pack = manager ? manager->GetSystemPack() : nullptr;
  model.Attach(this, manager, pack ? pack->GetBuiltInLibrary(kModelLibraryNumber) : nullptr);
}

void TBuyableSettings::ReleaseLinks() { model.Detach(); }

void TBuyableSettingsList::ResolveItem(TESettings* item, TKZResourceManager* manager) {
  if (item->IsKindOf(TBuyableSettings::kClassId)) static_cast<TBuyableSettings*>(item)->ResolveLinks(manager);
}

// Undoes the links that ResolveItem made, for instance before the libraries they point into go
// away. The records themselves stay in the list.
void TBuyableSettingsList::ReleaseAll() {
  for (int32_t i = 0; i < GetCount(); ++i) {
    TEObject* item = GetItem(i);
    if (item && item->IsKindOf(TBuyableSettings::kClassId)) static_cast<TBuyableSettings*>(item)->ReleaseLinks();
  }
}

// --- Meta variables and sources -----------------------------------------------

void TMetaVariable::SerializeFields(TEStorageStream* stream) {
  TESettings::SerializeFields(stream);
  stream->SerializeString(description, 40);
}

void TMetaVariable::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TESettings::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Text("Description", "", &description);
}

void TMetaBool::SerializeFields(TEStorageStream* stream) {
  TMetaVariable::SerializeFields(stream);
  // The bool and int variables both use field 50, which is clear of the 40 their common base
  // takes. A new member of the base must avoid 50.
  stream->SerializeBool(initialValue, 50);
}

void TMetaBool::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TMetaVariable::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Bool("Initial Value", "", &initialValue);
}

// The variable's name is the key in the property list, so a renamed variable is stored under a
// different key. A null list is ignored.
void TMetaBool::ApplyInitialValue(TKZPropertyList* list) {
  if (list) list->SetBool(GetName(), initialValue);
}

void TMetaBool::FormatValue(TEString* out) {
  // Writes the words themselves, independent of the language in use.
  if (out) *out = initialValue ? "true" : "false";
}

void TMetaInt::SerializeFields(TEStorageStream* stream) {
  TMetaVariable::SerializeFields(stream);
  stream->SerializeInt(initialValue, 50);
}

void TMetaInt::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TMetaVariable::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Int("Initial Value", "", &initialValue);
}

void TMetaInt::ApplyInitialValue(TKZPropertyList* list) {
  if (list) list->SetInt(GetName(), initialValue);
}

void TMetaInt::FormatValue(TEString* out) {
  if (out) *out = initialValue;
}

void TSourceInfo::SerializeFields(TEStorageStream* stream) {
  TESettings::SerializeFields(stream);
  stream->SerializeEmbedded(&description, this, 40);
}

void TSourceInfo::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TESettings::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Member("Description", "Description of the quest while it is in-progress", kPropertyTypeLocalizedText,
                &description);
}

// Translates the description in place, so the record itself holds the result afterwards. The
// context has no influence on it.
void TSourceInfo::PrepareText(TEObject* context) {
  (void)context;
  description.Translate();
}

void TSourceInfoList::PrepareTexts(TEObject* context) {
  for (int32_t i = 0; i < GetCount(); ++i)
    if (TEObject* item = GetItem(i); item && item->IsKindOf(TSourceInfo::kClassId))
      static_cast<TSourceInfo*>(item)->PrepareText(context);
}

// --- Interaction types --------------------------------------------------------

void TInteractionType::SerializeFields(TEStorageStream* stream) {
  TESettings::SerializeFields(stream);
  // An interaction type from an archive without this field gets trigger mode 0.
  stream->SerializeEnumDefault(&triggerMode, 4, 0, 40);
}

void TInteractionType::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TESettings::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Enum("Trigger Mode",
              "How the character will trigger the interaction (this also controls the priority with which the "
              "character interaction behavior will run).",
              kPropertyTypeTriggerMode, &triggerMode);
}

void TInteractionTypeList::AttachContext(TEObject* context) {
  TESettingsList::AttachContext(context);
  // Numbering follows the base class's work, so that each type knows its position once the list is
  // attached.
  NumberInteractionTypes();
}

// Gives each type its position in the whole list, not its rank among the types. With A, an item of
// another kind, then B, A gets 0 and B gets 2. The numbers are not updated by changes to the list,
// so this has to run again after an insertion, removal or reordering.
void TInteractionTypeList::NumberInteractionTypes() {
  for (int32_t i = 0; i < GetCount(); ++i) {
    TEObject* item = GetItem(i);
    if (item && item->IsKindOf(TInteractionType::kClassId)) static_cast<TInteractionType*>(item)->index = i;
  }
}

namespace {
// Null until a lookup is installed. Until then FindInteractionTypeList only succeeds when the
// context is itself the list.
TInteractionTypeListLookup g_interactionTypeListLookup = nullptr;
}  // namespace

void SetInteractionTypeListLookup(TInteractionTypeListLookup lookup) { g_interactionTypeListLookup = lookup; }
VT_HOOK("SetInteractionTypeListLookup", g_interactionTypeListLookup != nullptr)

TInteractionTypeList* FindInteractionTypeList(TEObject* context) {
  if (!context) return nullptr;
  // A context that is the list is answered directly, without asking the installed lookup.
  if (context->IsKindOf(TInteractionTypeList::kClassId)) return static_cast<TInteractionTypeList*>(context);
  return g_interactionTypeListLookup ? g_interactionTypeListLookup(context) : nullptr;
}

void TInteractionTypeSetItem::Attach(TEObject* context) {
  TESettings::Attach(context);
  // When the context leads to no list, the link is left as it is and GetName may answer
  // kUnknownName.
  if (TInteractionTypeList* types = FindInteractionTypeList(context)) interactionType.Resolve(types);
}

// Runs in the reverse order of Attach: the link goes first, then the base class.
void TInteractionTypeSetItem::Detach() {
  interactionType.Unresolve();
  TESettings::Detach();
}

// The item shows the name of the type it links to instead of its own, so renaming the type changes
// it here too.
const char* TInteractionTypeSetItem::GetName() const {
  // The link does not count its target: a type removed from its list since
  // the link resolved is gone, so only a target still in the list is read.
  const TESettings* type = interactionType.target;
  if (!type || !interactionType.list || interactionType.list->IndexOf(type) < 0) return kUnknownName;
  return type->GetName();
}

void TInteractionTypeSet::Attach(TEObject* context) {
  TESettings::Attach(context);
  // Hands the context on to the embedded items, which need it to find the interaction type list
  // for their links.
  items.AttachContext(context);
}

void TInteractionTypeSet::Detach() {
  items.DetachContext();
  TESettings::Detach();
}

void TInteractionTypeSetItem::SerializeFields(TEStorageStream* stream) {
  TESettings::SerializeFields(stream);
  // The link alone is archived here; Attach resolves it again, so after a read the item has to be
  // attached before its name can be shown.
  stream->SerializeEmbedded(&interactionType, this, 40);
}

void TInteractionTypeSetItem::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TESettings::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.Member("Interaction Type", "The interaction type to link to.", kPropertyTypeSettingsLink,
                &interactionType);
}

void TInteractionTypeSet::SerializeFields(TEStorageStream* stream) {
  TESettings::SerializeFields(stream);
  stream->SerializeEmbedded(&items, this, 40);
}

void TInteractionTypeSet::AccessProperty(TEPropertyRequest* request, TEPropertyValue* value) {
  TESettings::AccessProperty(request, value);
  TEPropertyAnswer answer(request, value);
  answer.ObjectList("Interaction Type Set Items", "A list of interaction types.", &items);
}
