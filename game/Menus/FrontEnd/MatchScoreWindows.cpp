/*
 * Keeps the score table of a multiplayer match and mirrors it into the panel of the current mode.
 * Each mode window calls BindModePanel with its panel name and its column names, then turns its
 * values into texts through SetColumn and SetRowName. The rows keep their texts, keys and shown
 * flags apart from the component pointers, so data may arrive while nothing is bound. Clicks of
 * all buttons meet in one static callback, which finds the button by its sender and passes it to
 * OnButton, where a lock can refuse it.
 */
#include "game/Menus/FrontEnd/MatchScoreWindows.h"

#include <cstdio>

#include "base/System/ETypes.h"
#include "game/Menus/Core/TextHelpers.h"
#include "ui/WidgetManager.h"
#include "ui/Widgets/Button.h"
#include "ui/Widgets/Component.h"
#include "ui/Widgets/Label.h"
#include "ui/Widgets/Memo.h"
#include "ui/Widgets/Panel.h"

namespace {

// The order must match the Button values: the position here becomes the index in buttons_, and
// OnButtonEvent casts that index back to a Button.
const char* const kButtonNames[4] = {"OkButton", "RestartButton", "AcceptBtn", "ReviewBtn"};

TintComponent* SenderOfScoreEvent(void* event) {
  // The event points to an array of component pointers whose first element is the sender.
  return event ? *static_cast<TintComponent* const*>(event) : nullptr;
}

// Labels and buttons take text through different helpers, so the class is checked before each
// cast. Null and components of any other class are left alone.
void SetComponentText(TintComponent* component, const std::string& text) {
  if (!component) return;
  if (component->IsKindOf(TintLabel::kClassId))
    SetLabelText(static_cast<TintLabel*>(component), text.c_str());
  else if (component->IsKindOf(TintButton::kClassId))
    SetControlTextUtf8(static_cast<TintButton*>(component), text.c_str());
}

}  // namespace

std::string SurvivalTimeText(int32_t seconds) {
  if (seconds < 0) seconds = 0;
  const int32_t hours = seconds / 3600;
  // Minutes within the hour: 3725 s is 62 minutes, and 62 % 60 leaves 2, so the text is "1:02:05".
  // Below an hour the first number is not padded: 125 gives "2:05". Negative input was raised to 0
  // and gives "0:00".
  const int32_t minutes = seconds / 60 % 60;
  char text[32];
  if (hours == 0)
    std::snprintf(text, sizeof text, "%d:%.2d", seconds / 60, seconds % 60);
  else
    std::snprintf(text, sizeof text, "%d:%.2d:%.2d", hours, minutes, seconds % 60);
  return text;
}

TMultiplayerMatchScoreWindow::~TMultiplayerMatchScoreWindow() {
  if (IsBound()) UnbindComponents();
}

int32_t TMultiplayerMatchScoreWindow::BindComponents(TintManager* interfaceManager) {
  return TWindow::BindComponents(interfaceManager);
}

void TMultiplayerMatchScoreWindow::UnbindComponents() {
  TWindow::UnbindComponents();
  // Only the pointers into the panel are dropped. The rows' shown flags stay, and the next binding
  // applies them to the new components.
  for (TintComponent*& button : buttons_) button = nullptr;
  title_ = inner_ = nullptr;
  chat_ = nullptr;
  for (Row& row : rows_) {
    row.name = row.panel = row.model = nullptr;
    row.columns.clear();
  }
}

int32_t TMultiplayerMatchScoreWindow::BindModePanel(TintManager* interfaceManager, const char* panelName,
                                                    const std::vector<const char*>& columns) {
  TWindow::BindComponents(interfaceManager);
  TintComponent* root = interfaceManager ? interfaceManager->FindChild(panelName) : nullptr;
  if (!root) return E_FAIL;
  SetRootComponent(root);
  for (int32_t i = 0; i < 4; ++i) buttons_[i] = SubscribeButton(root, kButtonNames[i], &OnButtonEvent);
  title_ = TWindow::FindComponent(titleName_.c_str(), root);
  inner_ = TWindow::FindComponent(innerName_.c_str(), root);
  chat_ = static_cast<TintMemo*>(FindComponentOfKind("ChatMemo", TintMemo::kClassId, root));
  // These two start disabled and hidden after every binding, whatever the panel itself says.
  SetComponentEnabledVisible(buttons_[kAcceptButton], false);
  SetComponentEnabledVisible(buttons_[kReviewButton], false);
  char name[32];
  for (int32_t i = 0; i < kRows; ++i) {
    Row& row = rows_[i];
    std::snprintf(name, sizeof name, "NameButton%d", i + 1);
    row.name = SubscribeButton(root, name, &OnButtonEvent);
    std::snprintf(name, sizeof name, "ResultPanel%d", i + 1);
    row.panel = TWindow::FindComponent(name, root);
    std::snprintf(name, sizeof name, "Minion%d", i + 1);
    row.model = TWindow::FindComponent(name, root);
    row.columns.clear();
    // Column names repeat from row to row, so each is looked up inside its own row's panel. A
    // column that is not found is stored as null, which the text helper accepts.
    if (row.panel)
      for (const char* column : columns) row.columns[column] = TWindow::FindComponent(column, row.panel);
    // Rows may have been filled before the panel existed, so the remembered flag is applied to the
    // components just found.
    ShowRow(i, row.shown);
  }
  SaveModelRotations();
  return 0;
}

void TMultiplayerMatchScoreWindow::Show() {
  // Made with the play states, before the interface held its panel: bound
  // now, before the rows are filled.
  BindAgainIfRootMissing();
  TWindow::Show();
  // A restart request locks the buttons; showing the window again is what frees them here.
  locked_ = 0;
  // FocusChild belongs to panels, so the class is checked before the cast, and there must be an OK
  // button to focus.
  if (inner_ && inner_->IsKindOf(TintPanel::kClassId) && buttons_[kOkButton])
    static_cast<TintPanel*>(inner_)->FocusChild(buttons_[kOkButton]);
}

void TMultiplayerMatchScoreWindow::OnButtonEvent(void* self, void* event) {
  auto* window = static_cast<TMultiplayerMatchScoreWindow*>(self);
  TintComponent* sender = SenderOfScoreEvent(event);
  if (!sender) return;
  for (int32_t i = 0; i < 4; ++i)
    if (sender == window->buttons_[i]) {
      window->OnButton(static_cast<Button>(i));
      return;
    }
  // A sender that is none of the four must be one of the row name buttons, the only others
  // subscribed with this callback.
  window->OnButton(kNameButton);
}

bool TMultiplayerMatchScoreWindow::OnButton(Button button) {
  if (locked_) return false;
  switch (button) {
    case kOkButton:
      // The request is counted even without an owner, so the count does not depend on one being
      // set.
      ++leaveRequests_;
      if (owner_) owner_->LeaveScoreScreen();
      return true;
    case kRestartButton:
      // The owner reads the lock as the request to restart.
      if (!owner_ || !owner_->IsScoreScreenBusy()) locked_ = 1;
      return true;
    case kAcceptButton:
      // Accepting succeeds only while a shown row is selected.
      return GetSelectedPlayer() >= 0;
    case kReviewButton:
      GetSelectedPlayer();
      return true;
    default:
      return false;
  }
}

void TMultiplayerMatchScoreWindow::ShowRow(int32_t index, bool shown) {
  // The mask keeps the index within 0 to 3 by wrapping: 5 means row 1 and -1 means row 3.
  Row& row = rows_[index & 3];
  row.shown = shown;
  SetComponentEnabledVisible(row.name, shown);
  SetComponentEnabledVisible(row.panel, shown);
  if (row.model) SetComponentEnabledVisible(row.model, shown);
}

void TMultiplayerMatchScoreWindow::HideRows() {
  for (int32_t i = 0; i < kRows; ++i) ShowRow(i, false);
}

void TMultiplayerMatchScoreWindow::DisableRowButtons() {
  for (Row& row : rows_)
    if (row.name) row.name->SetEnabled(false);
  selectedRow_ = -1;
  if (inner_) inner_->Relayout();
}

void TMultiplayerMatchScoreWindow::SetRestartEnabled(bool enabled) {
  restartEnabled_ = enabled;
  SetComponentEnabledVisible(buttons_[kRestartButton], enabled);
  if (inner_) inner_->Relayout();
}

int32_t TMultiplayerMatchScoreWindow::GetSelectedPlayer() const {
  // Answers the key stored with the row, not the row number. No selection, an index out of range
  // and a hidden row all give -1.
  return selectedRow_ >= 0 && selectedRow_ < kRows && rows_[selectedRow_].shown ? rows_[selectedRow_].key : -1;
}

void TMultiplayerMatchScoreWindow::SetScoreLabels(const std::string& text) {
  scoreLabel_ = text;
  for (int32_t i = 0; i < kRows; ++i) SetColumn(i, ScoreLabelName(), text);
}

void TMultiplayerMatchScoreWindow::AddChatLine(const char* name, const char* text) {
  char line[600];
  // Longer lines are cut to 599 characters plus the terminator; a null name or text counts as
  // empty.
  std::snprintf(line, sizeof line, "%s: %s", name ? name : "", text ? text : "");
  // Kept in the list even when there is no chat memo to show it.
  chatLines.emplace_back(line);
  if (chat_) {
    chat_->AddItemUtf8(line);
    chat_->Relayout();
  }
}

void TMultiplayerMatchScoreWindow::SaveModelRotations() { rotations_.assign(static_cast<size_t>(kRows) * 5, 0.0f); }

void TMultiplayerMatchScoreWindow::RestoreModelRotation(int32_t, int32_t) {}

void TMultiplayerMatchScoreWindow::SetRowName(int32_t index, const char* name, int32_t key) {
  Row& row = rows_[index & 3];
  row.nameText = name ? name : "";
  row.key = key;
  SetComponentText(row.name, row.nameText);
  // Naming a row also shows it, which is why the mode windows call SetRowName last, after the
  // columns are filled.
  ShowRow(index, true);
}

void TMultiplayerMatchScoreWindow::SetColumn(int32_t index, const char* column, const std::string& text) {
  Row& row = rows_[index & 3];
  auto it = row.texts.find(column);
  // Scores are set again and again, so an unchanged text returns before any component is touched.
  if (it != row.texts.end() && it->second == text) return;
  // Stored before the component is looked up, so the text is kept even when the column is not
  // bound.
  row.texts[column] = text;
  auto found = row.columns.find(column);
  if (found != row.columns.end()) SetComponentText(found->second, text);
}

// ---------------------------------------------------------------------------
// The modes.

int32_t TDeathMatchScoreWindow::BindComponents(TintManager* interfaceManager) {
  return BindModePanel(interfaceManager, "DeathMatchScorePanel",
                       {"VorthanesKilled", "CreaturesKilled", "Score", "ScoreLbl", "Deaths", "Position"});
}

void TDeathMatchScoreWindow::SetRow(int32_t row, const char* name, int32_t vorthanes, int32_t creatures,
                                    int32_t deaths, int32_t score, int32_t key, int32_t place) {
  SetColumn(row, "VorthanesKilled", std::to_string(vorthanes));
  SetColumn(row, "CreaturesKilled", std::to_string(creatures));
  SetColumn(row, "Deaths", std::to_string(deaths));
  // A negative score is shown as 0; the other columns show their number as it is.
  SetColumn(row, "Score", std::to_string(score < 0 ? 0 : score));
  SetColumn(row, "Position", std::to_string(place));
  SetRowName(row, name, key);
}

int32_t TPillageScoreWindow::BindComponents(TintManager* interfaceManager) {
  return BindModePanel(interfaceManager, "PillageScorePanel",
                       {"VorthanesKilled", "CreaturesKilled", "Gold", "GoldLbl", "Deaths", "Position"});
}

void TPillageScoreWindow::SetRow(int32_t row, const char* name, const int32_t values[7]) {
  SetColumn(row, "VorthanesKilled", std::to_string(values[0]));
  SetColumn(row, "CreaturesKilled", std::to_string(values[1]));
  SetColumn(row, "Gold", std::to_string(values[2] <= 0 ? 0 : values[2]));
  SetColumn(row, "Deaths", std::to_string(values[4]));
  // The place arrives counted from 0 and is shown from 1, so 0 reads "1". The key is values[5],
  // and values[3] is not used.
  SetColumn(row, "Position", std::to_string(values[6] + 1));
  SetRowName(row, name, values[5]);
}

int32_t TSurvivalScoreWindow::BindComponents(TintManager* interfaceManager) {
  // Cleared first, so that a failed binding does not leave a label of the previous panel behind.
  timeLabel_ = nullptr;
  const int32_t bound = BindModePanel(interfaceManager, "SurvivalScorePanel", {"CreaturesKilled", "Marker"});
  if (bound == 0) timeLabel_ = TWindow::FindComponent("SurvivalTime", GetRootComponent());
  // A time set before the label existed is kept in timeText_ and written now.
  if (timeLabel_ && !timeText_.empty()) SetComponentText(timeLabel_, timeText_);
  return bound;
}

void TSurvivalScoreWindow::Hide() {
  TMultiplayerMatchScoreWindow::Hide();
  for (Row& row : rows_) {
    auto marker = row.columns.find("Marker");
    // Hiding also takes the markers away, so MarkPlayer has to be called again to bring one back.
    if (marker != row.columns.end()) SetComponentEnabledVisible(marker->second, false);
  }
}

void TSurvivalScoreWindow::SetRow(int32_t row, const char* name, int32_t creatures, int32_t key) {
  SetColumn(row, "CreaturesKilled", std::to_string(creatures));
  SetRowName(row, name, key);
}

void TSurvivalScoreWindow::SetSurvivalTime(int32_t seconds) {
  timeText_ = SurvivalTimeText(seconds);
  SetComponentText(timeLabel_, timeText_);
}

void TSurvivalScoreWindow::MarkPlayer(int32_t key) {
  marked_ = key;
  for (Row& row : rows_) {
    auto marker = row.columns.find("Marker");
    // The marker depends on the row's flag and key at this moment, so rows should be set before
    // the call. With keys 4 and 9 in shown rows, MarkPlayer(9) shows the second marker and hides
    // the first.
    if (marker != row.columns.end()) SetComponentEnabledVisible(marker->second, row.shown && row.key == key);
  }
}
