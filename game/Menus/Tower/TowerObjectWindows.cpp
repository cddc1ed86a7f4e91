/*
 * Runs two menus opened at a tower object: one lists living minions by colour or fallen ones with
 * a paid resurrection, the other sells spell levels for tokens. Widgets are bound first, then Open
 * supplies the client, host, data source and object id. Data read from the source is copied into
 * the window, and later choices work on that copy. Widget callbacks are static functions that cast
 * the window pointer back and call the matching method. Choices leave as client commands through
 * SendEvent and Submit in the shared base. With a confirmation panel bound, a first press on the
 * spending button shows it and a second commits.
 */
#include "game/Menus/Tower/TowerObjectWindows.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "game/Commands/ClientCommands.h"
#include "game/Menus/Core/TextHelpers.h"
#include "kz/Core/KZClient.h"
#include "ui/WidgetManager.h"
#include "ui/Widgets/Button.h"
#include "ui/Widgets/Gauge.h"
#include "ui/Widgets/Label.h"
#include "ui/Widgets/Memo.h"
#include "ui/Widgets/ScrollBar.h"

// --- Tower-object base -------------------------------------------------------------------

void TTowerObjectWindow::Show() {
  // The base window is shown before the host is asked to hold the input, and Hide reverses the
  // input step under the same keepInput_ test. Changing keepInput_ while the window is shown would
  // unbalance the pair.
  TWindow::Show();
  if (!keepInput_ && host_) host_->SuspendPlayerInput();
}

void TTowerObjectWindow::Hide() {
  // This guard gives one closing event and one input release per showing, even when Hide is called
  // again on a hidden window.
  if (!IsShown()) return;
  if (host_) {
    host_->RestoreCamera();
    if (!keepInput_) host_->ResumePlayerInput();
  }
  SendEvent(kEventClosed);
  TWindow::Hide();
}

void TTowerObjectWindow::Submit(TERef& command) {
  // The cast yields null for a reference that holds no client command, so such a reference, like a
  // missing client, makes the call do nothing.
  auto* sent = command.As<TKZClientCommand>();
  if (client_ && sent) client_->QueueClientCommand(sent);
}

void TTowerObjectWindow::SendEvent(int32_t event, int32_t a, int32_t b, int32_t c) {
  // A negative id means no object is attached, and the event is dropped before a command is
  // created.
  if (objectId_ < 0) return;
  TERef held;
  if (TTowerEventCommand* command = NewClientCommand<TTowerEventCommand>(held)) {
    command->entity = objectId_;
    command->event = event;
    command->data[0] = a;
    command->data[1] = b;
    command->data[2] = c;
    Submit(held);
  }
}

// --- Spawning pit and graveyard ------------------------------------------------------

namespace spawningpitwindow {

constexpr const char* kNameKeys[4] = {"MINION_NAMES@BROWN@", "MINION_NAMES@RED@", "MINION_NAMES@GREEN@",
                                      "MINION_NAMES@BLUE@"};
constexpr const char* kIconNames[4] = {"BrownIcon", "RedIcon", "GreenIcon", "BlueIcon"};

TintComponent* PitChild(TintComponent* parent, const char* name) { return parent ? parent->FindChild(name) : nullptr; }

// FindChild returns the general component type, so the class id is tested before the static_cast.
// A child of the right name but another kind gives null, the same result as a missing child.
template <class T>
T* PitChildAs(TintComponent* parent, const char* name) {
  TintComponent* found = PitChild(parent, name);
  return found && found->IsKindOf(T::kClassId) ? static_cast<T*>(found) : nullptr;
}

void PitNumber(TintLabel* label, int32_t value) {
  if (label) SetLabelTextIfChanged(label, TELocalizedString::FromInteger(value));
}

}  // namespace spawningpitwindow
using namespace spawningpitwindow;

// Inside a destructor the virtual call resolves to this class's own override. The call has to be
// made here because a base destructor could no longer reach it.
TSpawningPitWindow::~TSpawningPitWindow() { UnbindComponents(); }

// Turns a colour bit into an index for the four-entry arrays: 1 gives 0, 2 gives 1, 4 gives 2 and
// 8 gives 3. Any other value, including kAllColours, falls to slot 0, so the result is a valid
// index for every input.
int32_t TSpawningPitWindow::ColourSlot(int32_t colour) {
  switch (colour) {
    case 2: return 1;
    case 4: return 2;
    case 8: return 3;
    default: return 0;
  }
}

int32_t TSpawningPitWindow::BindComponents(TintManager* interfaceManager) {
  TintComponent* root = interfaceManager ? interfaceManager->FindChild("PitPnl") : nullptr;
  if (!root) return -1;
  TWindow::BindComponents(interfaceManager);
  // Cleared before the lookups so that a second binding to a tree lacking some widget leaves null
  // there and not a pointer into the earlier tree.
  ClearComponents();
  SetRootComponent(root);
  // Only the root is required. A child that is missing or of the wrong kind leaves its pointer
  // null, which is why later code tests labels before writing to them.
  name_ = PitChildAs<TintLabel>(root, "NameLbl");
  confirm_ = PitChild(root, "ConfirmPnl");
  TintComponent* bottom = PitChild(root, "BottomPnl");
  if (PitChildAs<TintButton>(bottom, "BackBtn")) back_ = SubscribeButton(bottom, "BackBtn", &OnBack);
  if (PitChildAs<TintButton>(bottom, "ResurrectBtn")) resurrect_ = SubscribeButton(bottom, "ResurrectBtn", &OnResurrect);
  minionPanel_ = PitChild(root, "MinionPnl");
  minionName_ = PitChildAs<TintLabel>(minionPanel_, "MinionNameLbl");
  minionTitle_ = PitChildAs<TintLabel>(minionPanel_, "MinionTitleLbl");
  minionLevel_ = PitChildAs<TintLabel>(minionPanel_, "MinionLevelLbl");
  cause_ = PitChildAs<TintLabel>(minionPanel_, "CauseLbl");
  if (TintComponent* bar = PitChild(minionPanel_, "MinionBar")) bar_ = SubscribeHScrollBar(bar, &OnBar);
  info_ = PitChild(root, "InfoPnl");
  alive_ = PitChildAs<TintLabel>(PitChild(info_, "AlivePnl"), "AliveLbl");
  spawned_ = PitChildAs<TintLabel>(PitChild(info_, "SpawnedPnl"), "SpawnedLbl");
  lost_ = PitChildAs<TintLabel>(PitChild(info_, "LostPnl"), "LostLbl");
  graveyardPanel_ = PitChild(root, "GraveyardPnl");
  costLabel_ = PitChildAs<TintLabel>(graveyardPanel_, "CostLbl");
  // The icons are stored in slot order, so the index from ColourSlot picks the matching one in
  // Select.
  for (int32_t i = 0; i < 4; ++i) icons_[i] = PitChild(graveyardPanel_, kIconNames[i]);
  return 0;
}

void TSpawningPitWindow::UnbindComponents() {
  TWindow::UnbindComponents();
  ClearComponents();
}

void TSpawningPitWindow::ClearComponents() {
  name_ = minionName_ = minionTitle_ = minionLevel_ = cause_ = alive_ = spawned_ = lost_ = costLabel_ = nullptr;
  confirm_ = minionPanel_ = info_ = graveyardPanel_ = nullptr;
  back_ = resurrect_ = nullptr;
  bar_ = nullptr;
  for (TintComponent*& icon : icons_) icon = nullptr;
}

void TSpawningPitWindow::Open(TKZClient* client, TTravelHost* host, TPitSource* source, int32_t objectId,
                              int32_t kind, bool keepInput, const char* screenName) {
  // This must come before Show, which uses the host at once and ends in an event addressed to the
  // object id.
  SetTowerObject(client, host, objectId, keepInput);
  source_ = source;
  if (name_ && screenName) SetLabelTextIfChanged(name_, TELocalizedString::FromUtf8(screenName));
  selected_ = 0;
  graveyard_ = kind == 16;
  // Each pit kind becomes one colour bit, for example kind 10 gives mask 4, which ColourSlot later
  // turns into slot 2. Other kinds, the graveyard's 16 among them, take the mask for all colours.
  switch (kind) {
    case 8: colourMask_ = 1; break;
    case 9: colourMask_ = 2; break;
    case 10: colourMask_ = 4; break;
    case 11: colourMask_ = 8; break;
    default: colourMask_ = kAllColours; break;
  }
  Show();
  ++opens;
}

void TSpawningPitWindow::Show() {
  TTowerObjectWindow::Show();
  ShowRoot();
  if (TTravelHost* host = GetHost()) host->HideHud();
  SetShown(confirm_, false);
  minions_.clear();
  TPitCampaign campaign;
  // A null source counts as a failed read. The minion list and base levels are taken over only on
  // success, and the list was emptied above, so a failed read shows no minions from an earlier
  // opening.
  const bool read = source_ && source_->ReadPit(graveyard_ ? kAllColours : colourMask_, &campaign);
  if (read) std::copy(std::begin(campaign.baseLevel), std::end(campaign.baseLevel), std::begin(baseLevel_));
  resurrectFactor_ = campaign.resurrectFactor;
  resurrectBase_ = campaign.resurrectBase;
  if (!graveyard_) {
    SetShown(info_, true);
    SetShown(graveyardPanel_, false);
    SetShown(resurrect_, false);
    SetShown(cause_, false);
    const int32_t slot = ColourSlot(colourMask_);
    PitNumber(alive_, campaign.alive[slot]);
    PitNumber(lost_, campaign.lost[slot]);
    // The spawned total is not read but derived: 12 alive and 30 lost show as 42.
    PitNumber(spawned_, campaign.alive[slot] + campaign.lost[slot]);
  } else {
    graveyardUsable_ = read && campaign.graveyardUsable;
    SetShown(info_, false);
    SetShown(graveyardPanel_, graveyardUsable_);
    SetShown(resurrect_, graveyardUsable_);
    SetShown(cause_, true);
    colourMask_ = kAllColours;
    // Living minions are what a resurrection is paid with, so each colour's alive count becomes
    // the amount available for that colour.
    std::copy(std::begin(campaign.alive), std::end(campaign.alive), std::begin(availablePerColour_));
  }
  if (read) minions_ = std::move(campaign.minions);
  const int32_t count = static_cast<int32_t>(minions_.size());
  if (bar_) {
    bar_->max = count;
    // The bar counts from 1 while selected_ counts from 0. OnBar takes the 1 off again, and both
    // places must change together.
    bar_->position = selected_ + 1;
  }
  SetShown(bar_, count > 1);
  // Comes after the list, base levels and cost terms are in place, because Select computes its
  // texts and the price from them.
  Select(selected_);
}

void TSpawningPitWindow::Select(int32_t index) {
  const int32_t count = static_cast<int32_t>(minions_.size());
  // The empty list is handled first because std::clamp requires its lower bound not to exceed its
  // upper one, and count - 1 would be -1. With four minions an index of 9 selects 3.
  selected_ = count == 0 ? -1 : std::clamp(index, 0, count - 1);
  if (selected_ < 0) {
    SetShown(minionPanel_, false);
    SetShown(graveyardPanel_, false);
    SetShown(resurrect_, false);
  } else {
    SetShown(minionPanel_, true);
    const TPitMinion& minion = minions_[selected_];
    if (minionTitle_) SetLabelTextIfChanged(minionTitle_, TELocalizedString::FromUtf8(minion.title.c_str()));
    if (cause_) SetLabelTextIfChanged(cause_, TELocalizedString::FromUtf8(minion.cause.c_str()));
    const int32_t slot = ColourSlot(minion.colour);
    available_ = availablePerColour_[slot];
    for (int32_t i = 0; i < 4; ++i) SetShown(icons_[i], i == slot);
    // Slot 1 with name number 7 gives the key "MINION_NAMES@RED@7".
    const std::string key = kNameKeys[slot] + std::to_string(minion.nameNumber);
    if (minionName_) minionName_->SetTextKey(key.c_str());
    // The colour's base level is a floor: base 4 with a minion of level 2 shows 4, and the price
    // below uses that raised level too.
    const int32_t level = std::max(baseLevel_[slot], minion.level);
    if (minionLevel_) {
      TELocalizedString text;
      MakeLocalisedText("SYSTEM_RPK@BARRACKS@LEVEL", &text);
      text.Format(level);
      SetLabelTextIfChanged(minionLevel_, text);
    }
    // With factor 2, base 10 and level 5 the price is 20, counted in living minions of the same
    // colour. Resurrect relies on cost_ and available_ as left by the latest Select.
    cost_ = resurrectFactor_ * level + resurrectBase_;
    if (costLabel_) {
      char line[64];
      std::snprintf(line, sizeof line, "%d / (%d)", available_, cost_);
      SetLabelTextIfChanged(costLabel_, TELocalizedString::FromUtf8(line));
      // Having exactly the price is enough, matching the test in Resurrect, so the short colour
      // appears just when a press would be refused.
      costLabel_->fontData.SetColor(static_cast<int32_t>(available_ < cost_ ? kShortColour : kCostColour));
    }
  }
  // Sent for an empty list as well, with -1 as the index. The mask decides whether the object
  // hears a pit or a graveyard event.
  SendEvent(colourMask_ == kAllColours ? kEventGraveyard : kEventPit, colourMask_, selected_);
}

void TSpawningPitWindow::Resurrect() {
  if (selected_ < 0 || selected_ >= static_cast<int32_t>(minions_.size())) return;
  if (available_ < cost_) {
    SendEvent(kEventFailure, kFailureShort);
    return;
  }
  // The confirmation panel's own visibility is the state between the two presses. Without a bound
  // panel the first press goes straight on to the resurrection.
  if (confirm_ && !confirm_->IsVisible()) {
    SetShown(bar_, false);
    SetShown(confirm_, true);
    SetShown(graveyardPanel_, false);
    return;
  }
  SendEvent(kEventResurrect);
  TERef held;
  if (TGraveyardCommand* command = NewClientCommand<TGraveyardCommand>(held)) {
    // The entry is an index into the list as it was read, so it is sent before the erase below
    // shifts the later minions down.
    command->entry = selected_;
    Submit(held);
  }
  // The colour has to be taken before the erase, after which selected_ refers to the next minion
  // or to the end of the list.
  const int32_t slot = ColourSlot(minions_[selected_].colour);
  minions_.erase(minions_.begin() + selected_);
  availablePerColour_[slot] -= cost_;
  const int32_t count = static_cast<int32_t>(minions_.size());
  if (confirm_) {
    SetShown(confirm_, false);
    SetShown(graveyardPanel_, count > 0);
    if (bar_) bar_->max = count;
    SetShown(bar_, count > 1);
  }
  Hide();
}

void TSpawningPitWindow::Back() {
  // An open confirmation takes the press, so cancelling a resurrection keeps the window and its
  // selection.
  if (confirm_ && confirm_->IsVisible()) {
    SetShown(confirm_, false);
    SetShown(graveyardPanel_, true);
    SetShown(bar_, true);
    return;
  }
  Hide();
}

void TSpawningPitWindow::Hide() {
  // The base class makes the same test, but without this one a call on a hidden window would still
  // restore the HUD.
  if (!IsShown()) return;
  TTowerObjectWindow::Hide();
  minions_.clear();
  if (TTravelHost* host = GetHost()) host->RestoreHud();
}

void TSpawningPitWindow::OnBack(void* window, void*) { static_cast<TSpawningPitWindow*>(window)->Back(); }

void TSpawningPitWindow::OnResurrect(void* window, void*) { static_cast<TSpawningPitWindow*>(window)->Resurrect(); }

void TSpawningPitWindow::OnBar(void* window, void*) {
  auto* self = static_cast<TSpawningPitWindow*>(window);
  self->Select(self->bar_ ? self->bar_->position - 1 : 0);
}

// --- Spell upgrades ----------------------------------------------------------------------

namespace spellupgradewindow {

struct CategoryTexts {
  const char* title;
  const char* next;
  const char* prev;
  // The next links run 0, 2, 1 and back to 0, and the prev links run the other way. The titles in
  // each row name the category its links lead to, so texts and indices must be edited together.
  int32_t nextCategory;
  int32_t prevCategory;
};
constexpr CategoryTexts kCategories[3] = {
    {"SYSTEM_RPK@SPELL_UPGRADE_MENU@TARGET_SPELL", "SYSTEM_RPK@SPELL_UPGRADE_MENU@NEXT_MINION",
     "SYSTEM_RPK@SPELL_UPGRADE_MENU@PREV_HALO", 2, 1},
    {"SYSTEM_RPK@SPELL_UPGRADE_MENU@HALO_SPELL", "SYSTEM_RPK@SPELL_UPGRADE_MENU@NEXT_TARGET",
     "SYSTEM_RPK@SPELL_UPGRADE_MENU@PREV_MINION", 0, 2},
    {"SYSTEM_RPK@SPELL_UPGRADE_MENU@MINION_SPELL", "SYSTEM_RPK@SPELL_UPGRADE_MENU@NEXT_HALO",
     "SYSTEM_RPK@SPELL_UPGRADE_MENU@PREV_TARGET", 1, 0},
};
constexpr const char* kAlignments[3] = {"SYSTEM_RPK@SPELL_UPGRADE_MENU@ORDER", "SYSTEM_RPK@SPELL_UPGRADE_MENU@CHAOS",
                                        "SYSTEM_RPK@SPELL_UPGRADE_MENU@NEUTRAL"};

TintComponent* SpellChild(TintComponent* parent, const char* name) {
  return parent ? parent->FindChild(name) : nullptr;
}

template <class T>
T* SpellChildAs(TintComponent* parent, const char* name) {
  TintComponent* found = SpellChild(parent, name);
  return found && found->IsKindOf(T::kClassId) ? static_cast<T*>(found) : nullptr;
}

void SpellFormatted(TintLabel* label, const char* key, int32_t value) {
  if (!label) return;
  TELocalizedString text;
  MakeLocalisedText(key, &text);
  text.Format(value);
  SetLabelTextIfChanged(label, text);
}

}  // namespace spellupgradewindow
using namespace spellupgradewindow;

TSpellUpgradeWindow::~TSpellUpgradeWindow() { UnbindComponents(); }

int32_t TSpellUpgradeWindow::BindComponents(TintManager* interfaceManager) {
  TintComponent* root = interfaceManager ? interfaceManager->FindChild("SpellUpgradePnl") : nullptr;
  if (!root) return -1;
  TWindow::BindComponents(interfaceManager);
  ClearComponents();
  SetRootComponent(root);
  name_ = SpellChildAs<TintLabel>(root, "NameLbl");
  TintComponent* bottom = SpellChild(root, "BottomPnl");
  if (SpellChildAs<TintButton>(bottom, "AcceptBtn")) accept_ = SubscribeButton(bottom, "AcceptBtn", &OnBuy);
  if (SpellChildAs<TintButton>(bottom, "BackBtn")) back_ = SubscribeButton(bottom, "BackBtn", &OnBack);
  TintComponent* top = SpellChild(root, "TopPnl");
  spell_ = SpellChildAs<TintLabel>(top, "SpellLbl");
  if (SpellChildAs<TintButton>(top, "NextBtn")) next_ = SubscribeButton(top, "NextBtn", &OnNext);
  if (SpellChildAs<TintButton>(top, "PrevBtn")) prev_ = SubscribeButton(top, "PrevBtn", &OnPrev);
  TintComponent* list = SpellChild(root, "ListPnl");
  level_ = SpellChildAs<TintLabel>(list, "LevelLbl");
  tokens_ = SpellChildAs<TintLabel>(list, "TokenLbl");
  align_ = SpellChildAs<TintLabel>(list, "AlignLbl");
  tyranny_ = SpellChildAs<TintGuage>(list, "TyrannySB");
  if (tyranny_) tyranny_->softEdge = 0;
  info_ = SpellChild(root, "InfoPnl");
  desc_ = SpellChildAs<TintMemo>(info_, "DescMemo");
  warning_ = SpellChildAs<TintMemo>(info_, "WarningMemo");
  costLabel_ = SpellChildAs<TintLabel>(info_, "CostLbl");
  confirm_ = SpellChild(root, "ConfirmPnl");
  return 0;
}

void TSpellUpgradeWindow::UnbindComponents() {
  TWindow::UnbindComponents();
  ClearComponents();
}

void TSpellUpgradeWindow::ClearComponents() {
  name_ = spell_ = level_ = tokens_ = align_ = costLabel_ = nullptr;
  accept_ = back_ = next_ = prev_ = nullptr;
  tyranny_ = nullptr;
  info_ = confirm_ = nullptr;
  desc_ = warning_ = nullptr;
}

void TSpellUpgradeWindow::Open(TKZClient* client, TTravelHost* host, TSpellSource* source, int32_t objectId,
                               bool keepInput) {
  SetTowerObject(client, host, objectId, keepInput);
  TSpellCampaign read;
  // Read into a local first, so a failed read leaves the campaign_ from an earlier opening whole,
  // or its defaults on the first one.
  if (source && source->ReadSpells(&read)) campaign_ = std::move(read);
  if (tyranny_) {
    const int32_t t = campaign_.tyranny;
    double x = 0.0;
    // Each sign is scaled by its own limit, and a limit of 0 leaves x at 0 to avoid dividing by
    // it. With the default limits, 16000 gives x = 0.5 and position 50, -16000 gives -0.5 and 150,
    // and 0 gives 100.
    if (t < 0 && campaign_.tyrannyMin != 0) x = -(static_cast<double>(t) / campaign_.tyrannyMin);
    else if (t >= 0 && campaign_.tyrannyMax != 0) x = static_cast<double>(t) / campaign_.tyrannyMax;
    tyranny_->SetPosition(100 - static_cast<int32_t>(x * 100.0));
  }
  if (align_) align_->SetTextKey(kAlignments[std::clamp(campaign_.alignment, 0, 2)]);
  // A window opened again may still be confirming from before. Resetting here keeps the first
  // press from counting as a second one.
  LeaveConfirmation();
  ShowCategory(0);
  Show();
  ++opens;
}

void TSpellUpgradeWindow::ShowCategory(int32_t category) {
  category_ = std::clamp(category, 0, kCategoryCount - 1);
  const int32_t level = campaign_.levels[category_];
  const std::vector<std::string>& path = campaign_.paths[category_];
  const CategoryTexts& texts = kCategories[category_];
  if (spell_) spell_->SetTextKey(texts.title);
  if (next_) next_->SetTextKey(texts.next);
  if (prev_) prev_->SetTextKey(texts.prev);
  SpellFormatted(tokens_, "SYSTEM_RPK@SPELL_UPGRADE_MENU@TOKENS", campaign_.tokens);
  // Memo lines are added, not replaced, so both memos are emptied or the texts of earlier
  // categories would pile up.
  if (desc_) desc_->ClearItems();
  if (warning_) warning_->ClearItems();
  const char* warning = nullptr;
  cost_ = 0;
  if (level >= 1) {
    SetShown(level_, true);
    SpellFormatted(level_, "SYSTEM_RPK@SPELL_UPGRADE_MENU@LEVEL", level);
    if (level < kMaxLevel) {
      SetShown(costLabel_, true);
      // The index is the current level because entries count from 0: at level 2, path[2] describes
      // level 3. A path too short for that leaves the description empty.
      if (desc_ && level < static_cast<int32_t>(path.size())) desc_->AddItemUtf8(path[level].c_str());
      // The costs begin with the step to level 2, so at level 2 the price of level 3 is costs[1].
      cost_ = level + 1 >= 2 && level + 1 <= 5 ? campaign_.costs[level - 1] : 0;
      SpellFormatted(costLabel_, "SYSTEM_RPK@SPELL_UPGRADE_MENU@COST", cost_);
      SetShown(accept_, true);
      const bool enough = campaign_.tokens >= cost_;
      if (costLabel_) costLabel_->fontData.SetColor(enough ? 0xFFFFFF : 255);
      if (!enough) warning = "SYSTEM_RPK@SPELL_UPGRADE_MENU@WARNING_NEED_TOKENS";
    } else {
      SetShown(costLabel_, false);
      SetShown(accept_, false);
      warning = "SYSTEM_RPK@SPELL_UPGRADE_MENU@WARNING_FULLY_UPGRADED";
    }
  } else {
    SetShown(costLabel_, false);
    SetShown(level_, false);
    SetShown(accept_, false);
    warning = "SYSTEM_RPK@SPELL_UPGRADE_MENU@WARNING_NO_SPELL";
  }
  // At most one warning is shown, since each branch above sets it once at the most.
  if (warning && warning_) warning_->AddItem(TELocalizedString::FromKey(warning));
}

void TSpellUpgradeWindow::Next() { ShowCategory(kCategories[category_].nextCategory); }

void TSpellUpgradeWindow::Prev() { ShowCategory(kCategories[category_].prevCategory); }

void TSpellUpgradeWindow::Buy() {
  const int32_t level = campaign_.levels[category_];
  // These are the levels at which ShowCategory hides the accept button. The test here holds even
  // if the callback arrives anyway, and keeps the level from passing kMaxLevel.
  if (level < 1 || level >= kMaxLevel) return;
  if (!confirming_) {
    if (campaign_.tokens < cost_) {
      SendEvent(kEventFailure, kFailureTokens);
      return;
    }
    // Next and prev are hidden while confirming, so the category and cost_ stay those the player
    // was asked about.
    confirming_ = 1;
    SetShown(prev_, false);
    SetShown(next_, false);
    SetShown(info_, false);
    SetShown(confirm_, true);
    return;
  }
  TERef held;
  if (TSpellUpgradeCommand* command = NewClientCommand<TSpellUpgradeCommand>(held)) {
    command->spell = category_;
    Submit(held);
  }
  SendEvent(kEventBought);
  // The window's copy is adjusted at once without reading the source again: 8 tokens at a cost of
  // 3 leave 5. The command must be filled and cost_ used before ShowCategory works out the price
  // of the following level.
  campaign_.tokens -= cost_;
  ++campaign_.levels[category_];
  LeaveConfirmation();
  ShowCategory(category_);
}

void TSpellUpgradeWindow::LeaveConfirmation() {
  confirming_ = 0;
  SetShown(prev_, true);
  SetShown(next_, true);
  SetShown(info_, true);
  SetShown(confirm_, false);
}

void TSpellUpgradeWindow::Back() {
  // Like the pit's Back, the first press here only cancels a pending purchase.
  if (confirming_) {
    LeaveConfirmation();
    return;
  }
  Hide();
}

void TSpellUpgradeWindow::Hide() {
  if (!IsShown()) return;
  TTowerObjectWindow::Hide();
  if (TTravelHost* host = GetHost()) host->RestoreHud();
}

void TSpellUpgradeWindow::OnBuy(void* window, void*) { static_cast<TSpellUpgradeWindow*>(window)->Buy(); }

void TSpellUpgradeWindow::OnBack(void* window, void*) { static_cast<TSpellUpgradeWindow*>(window)->Back(); }

void TSpellUpgradeWindow::OnNext(void* window, void*) { static_cast<TSpellUpgradeWindow*>(window)->Next(); }

void TSpellUpgradeWindow::OnPrev(void* window, void*) { static_cast<TSpellUpgradeWindow*>(window)->Prev(); }
