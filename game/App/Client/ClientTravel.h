// The game client as the travel windows see it: its input control, HUD,
// prompt window, location and in-map teleport.
#pragma once
#include <cstdint>

#include "game/Menus/Tower/BuyableWindow.h"
#include "game/Menus/Tower/ItemRackWindow.h"
#include "game/Menus/Tower/TeleportWindows.h"
#include "game/Menus/Tower/TowerObjectWindows.h"

class TClient;
class TGameplayRS;
class TKZWorld;
class TWorld;
class TQuestSettingsList;
class TTower;

// The travel campaign of the tower: the unlocked maps of travel kinds with
// their gates' names and quest counts, and the shown quests (audiences only
// `inTower`) in the journal's order with their tasks' places and lines.
void ReadTravelCampaign(const TTower& tower, const TGameplayRS* settings, const TQuestSettingsList* quests,
                        bool inTower, TTravelCampaign* out);

// The pit or graveyard campaign of the tower: the colour's living minions
// (every fallen one for mask 0xFFFF) with their titles, the counts, base
// levels and the revive price.
void ReadPitCampaign(const TTower& tower, TKZWorld* world, int32_t colourMask, TPitCampaign* out);

// The spell window's campaign: the three spell levels, tokens, tyranny and
// its bounds, and the upgrade costs of levels 2 to 5.
void ReadSpellCampaign(const TTower& tower, TKZWorld* world, const TGameplayRS* settings, TSpellCampaign* out);

// The shop's lines of the list type (the offered buyables of that category;
// the forge's recipes are not read yet) and what the player has.
void ReadShopCampaign(const TTower& tower, const TGameplayRS* settings, int32_t listType, TBuyableCampaign* out);

// The rack's stored pieces of the item type (1 weapons, 16 armour, 32
// helmets) with their names; the worn piece and the bonus rows are not read
// yet.
void ReadRackCampaign(const TTower& tower, TWorld* world, int32_t itemType, TRackCampaign* out);

class TClientTravel : public TTravelHost,
                      public TPitSource,
                      public TSpellSource,
                      public TBuyableSource,
                      public TRackSource {
 public:
  explicit TClientTravel(TClient* client) : client_(client) {}
  bool IsPlayerInputActive() override;
  void SuspendPlayerInput() override;
  void ResumePlayerInput() override;
  void HideHud() override;
  void RestoreHud() override;
  void SetModalWindow(TWindow* window) override;
  TWindow* GetModalWindow() override;
  int32_t LocationKind() override;
  TLocationData CurrentLocation() override;
  void TeleportToGate(int32_t gate) override;
  // The local player's tower under the core's lock and its read lock.
  bool ReadCampaign(bool inTower, TTravelCampaign* out) override;
  TLocationData LastLocation() override;
  int32_t CurrentQuestId() override;
  bool ReadPit(int32_t colourMask, TPitCampaign* out) override;
  bool ReadSpells(TSpellCampaign* out) override;
  bool ReadBuyables(int32_t listType, TBuyableCampaign* out) override;
  bool ReadRack(int32_t itemType, TRackCampaign* out) override;

 private:
  TClient* client_;  // the owner
};
