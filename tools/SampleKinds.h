// What the sample's creature packs share as they make their character kinds
// and place them: links into the characters' pack, gesture actions,
// behaviours beside a kind's default one, the pack of kinds, a side with its
// group, and the characters stood on the map's ground.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/Object/EObject.h"

class TCBehaviorResource;
class TCharacterR;
class TKZLayer;
class TKZMap;

namespace sample {

// "vtpack: sample WHO: MESSAGE" on stderr; 1.
int SampleKindsFail(const char* who, const std::string& message);

// "[library]NAME" of a resource of the characters' pack (its body and
// animations).
std::string SampleCharacterLink(const char* name);

// A custom action of the class (made by the class table) with the id and
// name, animated by the characters' gesture; false when the class makes none.
bool AddGestureCustomAction(TCharacterR* kind, uint32_t classId, int32_t id, const char* name);

// The resource, given the id and name, joins the kind's behaviour resources
// and its first mode ("DEFAULT"); null when the kind has no such mode.
TCBehaviorResource* AddToDefaultBehaviorMode(TCharacterR* kind, TCBehaviorResource* resource, int32_t id,
                                             const char* name);

// The resource, with its id set, becomes the kind's only behaviour, alone in
// a "DEFAULT" mode of its own (the kind's other resources and modes go).
void SetSoleDefaultBehavior(TCharacterR* kind, TCBehaviorResource* resource);

// A kind made for the pack: its name there and where its id goes.
struct SampleKindEntry {
  TERef held;
  const char* name;
  int32_t* id;
};

// Writes the pack of the kinds (in their order) at `packPath`: 0, or 1
// after a message naming `who`. `linkKinds`, when given, runs once every
// kind has its id and before the pack is written: links between the kinds
// store ids.
int WriteSampleKindPack(const char* who, int32_t packNumber, const char* packName, const char* packPath,
                        std::vector<SampleKindEntry>& kinds, const std::function<void()>& linkKinds = nullptr);

// A side and its group (named and aliased as the group's name, on that
// side), neither bound to a resource, in the base layer.
void AddSampleSideAndGroup(TKZLayer* base, int32_t sideId, const char* sideName, int32_t groupId,
                           const char* groupName, int32_t leaderId = -1);
// A group (named and aliased as given) on the side, bound to no resource, in
// the base layer.
void AddSampleGroup(TKZLayer* base, int32_t groupId, const char* groupName, int32_t sideId, int32_t leaderId = -1);

// A character to place: its id, kind, group, where it stands (x, z; facing
// +z), its alias (none when null) and appearance (the kind's when -1).
struct SamplePlacedCharacter {
  int32_t id, kind, group;
  const float* at;
  const char* alias = nullptr;
  int32_t appearance = -1;
};

// The characters stood on the map's ground in the base layer.
void PlaceSampleCharacters(TKZMap& map, TKZLayer* base, const std::vector<SamplePlacedCharacter>& placed);

// A side of the base layer, bound to no resource.
void AddSampleSide(TKZLayer* base, int32_t id, const char* name);

// The side's and the group's classes, which the map stores, unless the
// game's class tables have registered them.
void RegisterSampleSideAndGroupClasses();

}  // namespace sample
