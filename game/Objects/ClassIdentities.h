// The class identities of other subsystems' classes that the world objects
// provide: machines, ships and minion task objects, and a few classes of the
// entity model, settings, materials, sound, the minimap and blocks. Each row
// is fixed by the archives that hold these classes' objects.
#pragma once
#include <cstdint>

struct TClassIdentityRow {
  int32_t subsystem;
  const char* name;
  uint32_t classId;
  const char* baseName;
  uint32_t baseClassId;
  const char* displayName;  // resources' display name; null for none
};

const TClassIdentityRow* GetOtherSubsystemIdentities(int32_t* count);
// The row of a class id (the first when a class answers another's id), or
// null.
const TClassIdentityRow* FindOtherSubsystemIdentity(uint32_t classId);
