// What the charge tests share: the character's script events recorded in
// order through its script control's "OnEvent" trigger, and animations
// registered by name for the resources' links.
#pragma once
#include <gtest/gtest.h>

#include <vector>

#include "base/Resource/EResourceManager.h"
#include "game/Characters/Core/Character.h"
#include "kz/Script/KZScript.h"
#include "kz/Script/KZScriptControl.h"
#include "kz/Script/KZScriptManager.h"
#include "render/Models/REAnimation.h"

namespace chargetest {

// Records the event number on top of the raising character's event stack
// for every script the character's "OnEvent" trigger runs.
class EventRecorder : public TKZScriptManager {
 public:
  int32_t ExecuteScript(TKZEntity* entity, TKZScriptData*, uint8_t* result, TKZEntity*,
                        const TKZScriptOrigin*) override {
    if (result) *result = 0;
    auto* c = entity && entity->IsKindOf(TCharacterE::kClassId) ? static_cast<TCharacterE*>(entity) : nullptr;
    if (c && c->GetCharacterScriptControl()) events.push_back(c->GetCharacterScriptControl()->GetCurrentEventId());
    return 0;
  }
  // Links one script to the character's "OnEvent" and attaches its control.
  void Listen(TCharacterE* c) {
    TCharacterESC* control = c->GetCharacterScriptControl();
    ASSERT_NE(control, nullptr);
    TERef link;
    link.Adopt(new TKZScriptTriggerLink);
    link.As<TKZScriptTriggerLink>()->script = &script;
    control->onEvent.links.Add(link.Get());
    TKZScriptControl::Attach(this, control, nullptr);
    controls.push_back(control);
  }
  void Detach() {
    for (TCharacterESC* control : controls) control->Detach();
    controls.clear();
  }
  std::vector<int32_t> events;
  std::vector<TCharacterESC*> controls;
  TKZScript script;
};

// Animations of given lengths under names, for links to resolve against.
struct Clips {
  void Add(TKZAnimationLink* link, const char* name, int64_t length) {
    held.emplace_back();
    held.back().Adopt(new TREAnimationResource);
    held.back().As<TREAnimationResource>()->duration = length;
    ASSERT_EQ(resources.RegisterResource(held.back().As<TREAnimationResource>(), name,
                                         static_cast<int32_t>(held.size()) + 10),
              S_OK);
    link->GetAnimationResourceLink()->SetTargetByName(name);
  }
  TEResourceManager resources;
  std::vector<TERef> held;
};

}  // namespace chargetest
