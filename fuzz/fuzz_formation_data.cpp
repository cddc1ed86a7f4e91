// Troop formation data over hostile bytes: the first byte picks the class
// (low two bits: resource, multimedia set, box layout, formation entity),
// bit 7 the byte-swapping reader and bits 2-6 a member count of 0-31. What
// was read writes and reads back to the same bytes; a formation read then
// lays its group out with each of its six layouts, whatever the stored
// widths and the resource's spacing, and every slot is a number; then its
// controller and movement states run a few ticks towards a target read from
// the bytes, under every command kind, and its transform stays a number.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzz/FuzzArchive.h"
#include "game/Characters/Core/Character.h"
#include "game/Minions/FormationDefiners.h"
#include "game/Minions/FormationEntity.h"
#include "game/Minions/FormationResource.h"
#include "kz/Script/KZScriptControl.h"

namespace {

TEObject* MakeFormationObject(uint8_t kind) {
  switch (kind & 3) {
    case 0: return new TFormationR;
    case 1: return new TFormationMMR;
    case 2: return new TBoxFormationDefiner;
    default: return new TFormationE;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool registered = (RegisterScriptControlClasses(), true);
  (void)registered;
  if (size < 1 || size > (1 << 16)) return 0;
  const uint8_t kind = data[0] & 3;
  TERef read = fuzzarchive::ReadStable(&MakeFormationObject, kind, data + 1, size - 1, (data[0] & 0x80) != 0);
  if (kind != 3) return 0;
  auto* formation = read.As<TFormationE>();
  // The spacing from a resource read out of the same bytes.
  TERef kindRef;
  kindRef.Adopt(new TFormationR);
  fuzzarchive::Read(kindRef.Get(), data + 1, size - 1, false);
  formation->resource = kindRef.As<TFormationR>();
  TERef groupRef;
  groupRef.Adopt(new TGroupE);
  auto* group = groupRef.As<TGroupE>();
  std::vector<TERef> members;
  const int32_t count = (data[0] >> 2) & 31;
  for (int32_t i = 0; i < count; ++i) {
    members.emplace_back();
    members.back().Adopt(new TCharacterE);
    members.back().As<TCharacterE>()->id = i + 1;
    group->AddMember(members.back().As<TCharacterE>());
  }
  if (count > 0) group->SetLeader(members.back().As<TCharacterE>());
  formation->BindGroup(group);
  for (int32_t code = 1; code <= 6; ++code) {
    formation->SetShapeCode(code);
    formation->Relayout();
    if (static_cast<int32_t>(formation->slotOffsets.size()) != count) abort();
    for (const TEVector3& p : formation->slotOffsets)
      if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) abort();
    TFormationDefiner* definer = formation->GetDefiner(code);
    for (int32_t i = 0; i < count; ++i)
      if (definer->GetRowKind(i) < 0 || definer->GetRowKind(i) > 3) abort();
    if (!std::isfinite(definer->GetDepth())) abort();
  }
  TKZTransform target = formation->worldTransform;
  if (size >= 13) {
    float v[3];
    for (int32_t i = 0; i < 3; ++i) std::memcpy(&v[i], data + 1 + 4 * i, 4);
    target.position = {v[0], v[1], v[2]};
  }
  formation->controller.Configure(formation->GetFormationResource(), formation->stopAndFightProportion);
  // A stored rotation that is a number stays one.
  const TEQuaternion& q = formation->worldTransform.rotation;
  const bool rotationFinite = std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
  for (int32_t tick = 0; tick < 18; ++tick) {
    formation->controller.Tick(1000000 + tick * 33333);
    formation->controller.SetCommand(&target, nullptr, tick / 2);
    formation->SetShapeCode(formation->controller.requestedShapeCode);
    formation->StepStateMachine(33333);
    const TKZTransform& at = formation->worldTransform;
    const bool targetFinite = std::isfinite(target.position.x) && std::isfinite(target.position.z);
    if (rotationFinite && targetFinite && (!std::isfinite(at.rotation.x) || !std::isfinite(at.rotation.y) ||
                         !std::isfinite(at.rotation.w))) {
      std::fprintf(stderr, "rotation not a number at tick %d (kind %d, turn speed %g)\n", tick,
                   formation->controller.commandKind, formation->GetFormationResource()->turnSpeed);
      abort();
    }
    (void)formation->GetMoveParams(members.empty() ? nullptr : members[0].As<TCharacterE>());
  }
  formation->controller.Reset();
  formation->resource = nullptr;
  // The group and its members hold each other: they leave it.
  formation->ReleaseGroup(group);
  group->SetLeader(nullptr);
  for (TERef& member : members) group->RemoveMember(member.As<TCharacterE>());
  return 0;
}
