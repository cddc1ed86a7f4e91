// A knock-back behaviour of the right class that keeps the record it is
// handed, installed for the character tests in place of the behaviours'
// own (which live above the characters).
#pragma once
#include "game/Characters/Behaviors/BehaviorServices.h"
#include "game/Characters/Core/CharacterBehaviorControl.h"
#include "game/Characters/Movement/CharacterStartersMore.h"

namespace knockbackdouble {

class KnockBackDouble : public TCBehavior {
  TE_CLASS_INFO(KnockBackDouble, TCBehavior, 0x464082)

 public:
  TCKnockBackRecord knockInfo;
  int32_t knockState = 0;
  bool answers = true;
};

// Installs the double's maker and record services, keeping the others;
// the destructor puts the earlier services back.
class KnockBackDoubleScope {
 public:
  KnockBackDoubleScope() : saved_(GetBehaviorServices()) {
    TBehaviorServices services = saved_;
    services.makeBehavior = [](uint32_t classId, TERef& out) {
      if (classId == KnockBackDouble::kClassId) TECreateObject<KnockBackDouble>(out);
    };
    services.setKnockBack = [](TEObject* behavior, const TCKnockBackRecord& record) {
      static_cast<KnockBackDouble*>(behavior)->knockInfo = record;
    };
    services.answersKnockedBack = [](const TEObject* behavior) {
      return static_cast<const KnockBackDouble*>(behavior)->answers;
    };
    SetBehaviorServices(services);
  }
  ~KnockBackDoubleScope() { SetBehaviorServices(saved_); }
  KnockBackDoubleScope(const KnockBackDoubleScope&) = delete;
  KnockBackDoubleScope& operator=(const KnockBackDoubleScope&) = delete;

 private:
  TBehaviorServices saved_;
};

}  // namespace knockbackdouble
