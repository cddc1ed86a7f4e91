#include "tools/SampleFormation.h"

#include <cstdio>
#include <string>

#include "game/Characters/Core/Character.h"
#include "game/Minions/FormationEntity.h"
#include "game/Minions/FormationResource.h"
#include "kz/Core/KZResourcePack.h"
#include "kz/World/KZLayer.h"
#include "kz/World/KZMap.h"
#include "tools/SampleCharacters.h"
#include "tools/SampleCustomObjects.h"

namespace sample {
namespace {

int Fail(const std::string& message) {
  std::fprintf(stderr, "vtpack: sample formation: %s\n", message.c_str());
  return 1;
}

int WritePack(int32_t* formationKindId) {
  TKZResourcePack pack;
  pack.AssignPackNumber(kFormationPackNumber);
  pack.SetPackName("SampleFormation");
  pack.SetNextResourceNumber(kMinNextResourceNumber);
  pack.SetFilePath((std::string("C:\\") + kFormationPackPath).c_str());
  TERef held;
  held.Adopt(new TFormationR);
  auto* kind = held.As<TFormationR>();
  kind->spacing = kFormationSpacing;
  kind->maxBreakPoints = kFormationMaxBreakPoints;
  kind->minimumMembers = kFormationMinimumMembers;
  *formationKindId = AddToPackLibrary(pack, held, kFormationResourceName);
  if (*formationKindId < 0) return Fail("cannot make the formation resource");
  if (Failed(SavePackFile(&pack))) return Fail(std::string("cannot write ") + kFormationPackPath);
  return 0;
}

int AddFormation(const char* mapPath, int32_t formationKindId) {
  TERef held;
  TKZLayer* base = ReadMapWithBase(mapPath, held);
  if (!base) return Fail(std::string("cannot read the map and its base layer ") + mapPath);
  auto* map = held.As<TKZMap>();
  TERef groupHeld, formationHeld;
  groupHeld.Adopt(new TGroupE);
  auto* group = groupHeld.As<TGroupE>();
  group->id = kFormationGroupId;
  group->resourceId = -1;  // a group is bound to no resource
  group->name = kFormationGroupName;
  group->SetAlias(kFormationGroupName);
  base->entities.Add(group);
  formationHeld.Adopt(new TFormationE);
  auto* formation = formationHeld.As<TFormationE>();
  formation->id = kFormationId;
  formation->resourceId = formationKindId;
  formation->SetGroupAlias(kFormationGroupName);
  StandOnGround(*map, formation, kFormationPosition[0], kFormationPosition[1], 0.0f);
  base->entities.Add(formation);
  if (!SaveMapWithPack(map, mapPath, kFormationPackNumber, "SampleFormation", kFormationPackFile))
    return Fail(std::string("cannot write the map ") + mapPath);
  return 0;
}

}  // namespace

int WriteSampleFormation(const char* mapPath) {
  // The map stores only objects of known classes; the formation's come with
  // the game's class tables, which the pack tool leaves alone.
  uint32_t base = 0;
  if (Failed(GetBaseClassId(TGroupE::kClassId, &base))) RegisterObjectClass<TGroupE>();
  if (Failed(GetBaseClassId(TFormationE::kClassId, &base))) RegisterFormationResourceClasses();
  int32_t formationKindId = -1;
  if (int result = WritePack(&formationKindId)) return result;
  return AddFormation(mapPath, formationKindId);
}

}  // namespace sample
