/*
 * Holds the property tables for the multiplayer rules and the player colours, and shares out
 * distinct colours among the players' requests. The colour table fills itself with packed defaults
 * and keeps edited colours opaque; the settings object owns it and attaches and detaches its icons
 * together with the plunder item. AssignPlayerColours resets the shared assignment state and then
 * works through first choices, second choices and leftovers. The taken flags in that state are
 * what keeps two requests from getting the same colour.
 */
#include "game/Settings/System/MultiplayerSettings.h"

#include "game/Settings/System/ResourceManager.h"
#include "render/Device/REHelpers.h"

namespace {

constexpr uint32_t kPropertyTypeImageLink = 0x410801;
constexpr uint32_t kPropertyTypeItemLink = 0x400a002;
constexpr const char* kIconDescription = "Image that appears in the lobby for this colour";

// Packed as the engine packs (channel x 255, truncated) from the table's
// channels.
uint32_t Packed(float r, float g, float b) {
  uint32_t out = 0;
  // Alpha is fixed at 1, so the defaults are opaque. Orange (1, 0.5, 0) gives the bytes 255, 127
  // and 0, which with red lowest and alpha highest is 0xFF007FFF.
  PackColor(TREColor{r, g, b, 1.0f}, &out);
  return out;
}

// Writes both sides of an assignment, the request and the taken flag, which must agree. The index
// is not checked here: callers pass 0 to 10.
void GiveColour(TPlayerColourRequest* request, int32_t c, TColourAssignmentState* state) {
  TREColor colour{};
  // Without a table the request still gets its colour index, but its channels come out as opaque
  // white.
  UnpackColor(state->table ? state->table->colours[c] : 0xFFFFFFFFu, &colour);
  request->colour[0] = colour.r;
  request->colour[1] = colour.g;
  request->colour[2] = colour.b;
  request->colour[3] = colour.a;
  request->assigned = c;
  state->taken[c] = 1;
}

}  // namespace

// The row starts at 0, so the real defaults have to be packed in the constructor.
#define VT_PLAYER_COLOUR(n, name, description, id)                                                          \
  SettingRow(name, description, kPropertyTypeColor, id, TSettingsFieldKind::Int, 4, false, 0, 0, NoClamp(), \
             VT_SETTING_AT(TMultiplayerPlayerColors, colours[n]))
#define VT_PLAYER_ICON(n, name, id) \
  VT_SETTING_OBJECT(TMultiplayerPlayerColors, icons[n], name, kIconDescription, kPropertyTypeImageLink, id)

// The first eleven rows must stay in the order of the Colour enum, because OnSettingSet uses the
// row number as the colour index. The icons follow as rows 11 to 21 in the same order.
const TSettingsField TMultiplayerPlayerColors::kFieldRows[] = {
    VT_PLAYER_COLOUR(0, "Black", "The color black.", 40),
    VT_PLAYER_COLOUR(1, "White", "The color white.", 41),
    VT_PLAYER_COLOUR(2, "Yellow", "The color yellow.", 42),
    VT_PLAYER_COLOUR(3, "Orange", "The color orange.", 43),
    VT_PLAYER_COLOUR(4, "Pink", "The color pink.", 44),
    VT_PLAYER_COLOUR(5, "Red", "The color red.", 45),
    VT_PLAYER_COLOUR(6, "Purple", "The color purple.", 46),
    VT_PLAYER_COLOUR(7, "Blue", "The color blue.", 47),
    VT_PLAYER_COLOUR(8, "Green", "The color green.", 48),
    VT_PLAYER_COLOUR(9, "Brown", "The color brown.", 49),
    VT_PLAYER_COLOUR(10, "Silver", "The color silver.", 50),
    VT_PLAYER_ICON(0, "Black Icon", 60),
    VT_PLAYER_ICON(1, "White Icon", 61),
    VT_PLAYER_ICON(2, "Yellow Icon", 62),
    VT_PLAYER_ICON(3, "Orange Icon", 63),
    VT_PLAYER_ICON(4, "Pink Icon", 64),
    VT_PLAYER_ICON(5, "Red Icon", 65),
    VT_PLAYER_ICON(6, "Purple Icon", 66),
    VT_PLAYER_ICON(7, "Blue Icon", 67),
    VT_PLAYER_ICON(8, "Green Icon", 68),
    VT_PLAYER_ICON(9, "Brown Icon", 69),
    VT_PLAYER_ICON(10, "Silver Icon", 70),
};
VT_SETTINGS_TABLE(TMultiplayerPlayerColors);

TMultiplayerPlayerColors::TMultiplayerPlayerColors() {
  // Has to come before the colours are packed, since the rows start them at 0 and would wipe them
  // out afterwards.
  InitSettingsFields(this, kFields);
  colours[kBlack] = Packed(0, 0, 0);
  colours[kWhite] = Packed(1, 1, 1);
  colours[kYellow] = Packed(1, 1, 0);
  colours[kOrange] = Packed(1, 0.5f, 0);
  colours[kPink] = Packed(1, 0.5f, 1);
  colours[kRed] = Packed(1, 0, 0);
  colours[kPurple] = Packed(0.5f, 0, 1);
  colours[kBlue] = Packed(0, 0, 1);
  colours[kGreen] = Packed(0, 1, 0);
  colours[kBrown] = Packed(0.5f, 0.25f, 0.25f);
  colours[kSilver] = Packed(0.75f, 0.75f, 0.75f);
}

// Rows 0 to 10 are colours, later rows are icons and are left alone. Yellow entered as 0x0000FFFF
// becomes 0xFF00FFFF.
void TMultiplayerPlayerColors::OnSettingSet(int32_t row) {
  if (row >= 0 && row < kColourCount) colours[row] |= 0xFF000000u;
}

void TMultiplayerPlayerColors::AttachIcons(TEObject* owner, TEResourceManager* manager, TELibrary* library) {
  for (TREImageLink& icon : icons) icon.Attach(owner, manager, library);
}

void TMultiplayerPlayerColors::DetachIcons() {
  for (TREImageLink& icon : icons) icon.Detach();
}

// --- Multiplayer settings ---------------------------------------------------------------

#define VT_SCORE_LIMIT(member, name, description, id, def)                                                   \
  SettingRow(name, description, kPropertyTypeInt, id, TSettingsFieldKind::Int, 4, true, def, 0, NoClamp(), \
             VT_SETTING_AT(TMultiplayerRS, member))

// The score limits declare an archive default but start at 0: a new object has a plunder minimum
// of 0, while an archive without id 32 reads 500. With the archive defaults, steps of 500 from 500
// to 5000 give ten possible limits.
const TSettingsField TMultiplayerRS::kFieldRows[] = {
    VT_SETTING_FLOAT(TMultiplayerRS, gateSpawnSafeRange, "Gate spawn safe range",
                     "If no other vorthane is within this range of an vorthane gate, the gate is a 'safe' gate, "
                     "meaning an vorthane can respawn there.",
                     30, 30.0, NoClamp()),
    VT_SETTING_OBJECT(TMultiplayerRS, plunderGoldDropItem, "Plunder Gold Drop Item",
                      "When an vorthane is killed in a plunderer style game, this object will be dropped containing "
                      "10% of that players gold",
                      kPropertyTypeItemLink, 31),
    VT_SCORE_LIMIT(minPlunderScoreLimit, "Min Plunder Score Limit", "Minimum gold score limit in a plunderer game",
                   32, 500),
    VT_SCORE_LIMIT(maxPlunderScoreLimit, "Max Plunder Score Limit", "Maximum gold score limit in a plunderer game",
                   33, 5000),
    VT_SCORE_LIMIT(plunderScoreLimitStep, "Plunder Score Limit Step",
                   "Amount that plunder score limit is changed by when user changes it", 34, 500),
    VT_SCORE_LIMIT(minDeathMatchScoreLimit, "Min Death Match Score Limit",
                   "Minimum gold score limit in a DeathMatch game", 35, 500),
    VT_SCORE_LIMIT(maxDeathMatchScoreLimit, "Max Death Match Score Limit",
                   "Maximum gold score limit in a DeathMatch game", 36, 5000),
    VT_SCORE_LIMIT(deathMatchScoreLimitStep, "Death Match Score Limit Step",
                   "Amount that DeathMatch score limit is changed by when user changes it", 37, 500),
    VT_SETTING_OBJECT(TMultiplayerRS, playerColours, "Player Colors", "The available player colors.",
                      kPropertyTypeObject, 38),
};
VT_SETTINGS_TABLE(TMultiplayerRS);

TMultiplayerRS::TMultiplayerRS() {
  SetDisplayName("Multiplayer");
  InitSettingsFields(this, kFields);
  // Must be set before ResolveLinks attaches the item, so that the restriction already applies
  // then.
  plunderGoldDropItem.acceptedKinds = TItemLinkR::kTreasure;
}

// Detaches the icons while the settings object, which is their owner, still exists. After
// ReleaseLinks this is a second detach, so Detach has to accept a link that is not attached.
TMultiplayerRS::~TMultiplayerRS() { playerColours.DetachIcons(); }

// Reports 0 whatever becomes of the individual links; a caller cannot tell from the result whether
// an item or icon was found.
int32_t TMultiplayerRS::ResolveLinks(TResourceManager* manager) {
  plunderGoldDropItem.AttachById(this, manager);
  playerColours.AttachIcons(this, manager, nullptr);
  return 0;
}

int32_t TMultiplayerRS::ReleaseLinks() {
  plunderGoldDropItem.Detach();
  playerColours.DetachIcons();
  return 0;
}

// --- Colour assignment --------------------------------------------------------------

void InitPlayerColourRequest(TPlayerColourRequest* request) {
  // Leaves a request with no wishes, no assigned colour and white channels; null is ignored.
  if (request) *request = TPlayerColourRequest{};
}

bool TryAssignPlayerColour(int32_t c, TColourChoice choice, TPlayerColourRequest requests[kColourRequestCount],
                           TColourAssignmentState* state) {
  if (!requests || !state || c < 0 || c >= TMultiplayerPlayerColors::kColourCount) return false;
  // True here means that the colour is gone, not that this call gave it away.
  if (state->taken[c]) return true;
  for (int32_t i = 0; i < kColourRequestCount; ++i) {
    TPlayerColourRequest& request = requests[i];
    const int32_t wanted = choice == TColourChoice::First ? request.firstChoice : request.secondChoice;
    // A request served in an earlier pass is skipped, so its second choice stays free for others.
    if (request.assigned != kNoPlayerColour || wanted == kNoPlayerColour || wanted != c) continue;
    GiveColour(&request, c, state);
    return true;
  }
  return false;
}

// Example: requests 0 and 1 both want red, then blue; request 2 wants blue, then green; request 3
// wants nothing. The first pass gives red to 0 and blue to 2. The second finds blue taken, so 1
// still has none. The last loop gives black to 1 and white to 3. With eleven colours for four
// requests, nobody is left without one.
void AssignPlayerColours(const TMultiplayerPlayerColors* table, TPlayerColourRequest requests[kColourRequestCount],
                         TColourAssignmentState* state) {
  if (!requests || !state) return;
  // The state keeps a plain pointer, so the table must stay alive until ClearColourAssignment or
  // the next assignment.
  state->table = table;
  for (uint8_t& taken : state->taken) taken = 0;
  for (int32_t i = 0; i < kColourRequestCount; ++i) {
    // Results of an earlier run must go first, because requests that already have a colour are
    // passed over.
    requests[i].assigned = kNoPlayerColour;
    for (float& channel : requests[i].colour) channel = 1.0f;
  }
  for (int32_t c = 0; c < TMultiplayerPlayerColors::kColourCount; ++c)
    TryAssignPlayerColour(c, TColourChoice::First, requests, state);
  // Runs after all first choices are settled, so a second choice cannot take a colour that someone
  // named first.
  for (int32_t c = 0; c < TMultiplayerPlayerColors::kColourCount; ++c)
    TryAssignPlayerColour(c, TColourChoice::Second, requests, state);
  for (int32_t i = 0; i < kColourRequestCount; ++i) {
    if (requests[i].assigned != kNoPlayerColour) continue;
    for (int32_t c = 0; c < TMultiplayerPlayerColors::kColourCount; ++c) {
      if (state->taken[c]) continue;
      GiveColour(&requests[i], c, state);
      break;
    }
  }
}

void ClearColourAssignment(TColourAssignmentState* state) {
  // The taken flags stay as they are until the next AssignPlayerColours.
  if (state) state->table = nullptr;
}

void RegisterMultiplayerSettingsClasses() {
  RegisterObjectClass<TMultiplayerPlayerColors>();
  RegisterObjectClass<TMultiplayerRS>();
}

#undef VT_PLAYER_COLOUR
#undef VT_PLAYER_ICON
#undef VT_SCORE_LIMIT
