// The classes of the game's entity components: every component resource,
// live component, component script control and component record, with the
// issue each waits for when the program does not register it yet. The
// start-up check creates each registered row by its id and refuses each
// waiting one, so the list shrinks as the components land.
#pragma once
#include <cstdint>

struct TComponentClassRow {
  uint32_t classId;
  const char* name;      // the class's name
  const char* waitsFor;  // null when the start-up registers it
};

const TComponentClassRow* GetComponentClassRows(int32_t* count);
