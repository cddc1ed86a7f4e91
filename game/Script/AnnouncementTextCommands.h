// The level-script commands that force an announcement's line on the
// players' speech managers (flat for one or every player, or spoken at a
// character's place), mute announcements and ask whether a character is
// talking, and the two message commands that are accepted and do nothing.
#pragma once

struct lua_State;

// The request kind of a forced line: above every announcement a character
// speaks by itself.
constexpr int kForcedAnnouncementRequest = 7;

void RegisterAnnouncementTextScriptCommands(lua_State* state);
