// What the character interaction resource asks of the game above the
// components, installed at start-up: the game's interaction-type list and
// an interaction type's index and Trigger Mode, and the model a state object
// shows for a state index; and what the live component asks of the
// behaviour and the character (the session services).
#pragma once
#include <string>

class TKZEntity;

void InstallInteractionResourceSources();

// The level scripts' answers about a character's running interaction, each
// empty when its running behaviour is no interaction behaviour holding a
// component: the alias of the component's owner (an owner without one "#"
// and its id in lower-case hexadecimal), the "Name" of the component's
// resource, and the name of the interaction type it offers.
std::string InteractionAliasOf(TKZEntity* character);
std::string InteractionComponentNameOf(TKZEntity* character);
std::string InteractionTypeNameOf(TKZEntity* character);
