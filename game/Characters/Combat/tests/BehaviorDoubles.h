// Knock-back, drive-back, hold, possess and death behaviours of the right classes that keep what they
// are handed, installed for the character tests in place of the
// behaviours' own (which live above the characters).
#pragma once
#include "game/Characters/Behaviors/BehaviorServices.h"
#include "game/Characters/Core/CharacterBehaviorControl.h"
#include "game/Characters/Movement/CharacterStartersMore.h"

namespace behaviordoubles {

class KnockBackDouble : public TCBehavior {
  TE_CLASS_INFO(KnockBackDouble, TCBehavior, 0x464082)

 public:
  TCKnockBackRecord knockInfo;
  int32_t knockState = 0;
  // Read back through answersKnockedBack; a test clears it to make the behaviour answer no.
  bool answers = true;
};

class DriveBackDouble : public TCBehavior {
  TE_CLASS_INFO(DriveBackDouble, TCBehavior, 0x46406d)

 public:
  TDriveBackInfo driveInfo;
};

class HoldDouble : public TCBehavior {
  TE_CLASS_INFO(HoldDouble, TCBehavior, 0x4640c6)

 public:
  // Starts nonzero, so a hold time of 0 handed over by setHoldTime differs from no call at all.
  int64_t holdTime = 7;
};

class PossessDouble : public TCBehavior {
  TE_CLASS_INFO(PossessDouble, TCBehavior, 0x464144)

 public:
  // Counts requests, not completed stops: the base handles each one first, and a repeated request
  // counts again.
  void RequestStop(TCBehavior* next) override {
    TCBehavior::RequestStop(next);
    ++stops;
  }
  int32_t stops = 0;
};

class DeadDouble : public TCBehavior {
  TE_CLASS_INFO(DeadDouble, TCBehavior, 0x46407d)

 public:
  // Refuses only a missing owner, so the character's own state never keeps this double from
  // running.
  bool CanRunOn(TCharacterE* owner) override { return owner != nullptr; }
  TERef setup;
};

// The enchanted and hurting-toe behaviours keep the source handed to them.
class EnchantedDouble : public TCBehavior {
  TE_CLASS_INFO(EnchantedDouble, TCBehavior, 0x4640c8)

 public:
  TERef source;
};

class HurtingToeDouble : public TCBehavior {
  TE_CLASS_INFO(HurtingToeDouble, TCBehavior, 0x4640eb)

 public:
  TERef source;
};

// Installs the double's maker and record services, keeping the others;
// the destructor puts the earlier services back.
class BehaviorDoublesScope {
 public:
  BehaviorDoublesScope() : saved_(GetBehaviorServices()) {
    TBehaviorServices services = saved_;
    // An id that matches none of the doubles leaves out untouched; the earlier maker is not asked
    // instead.
    services.makeBehavior = [](uint32_t classId, TERef& out) {
      if (classId == KnockBackDouble::kClassId) TECreateObject<KnockBackDouble>(out);
      if (classId == DeadDouble::kClassId) TECreateObject<DeadDouble>(out);
      if (classId == DriveBackDouble::kClassId) TECreateObject<DriveBackDouble>(out);
      if (classId == HoldDouble::kClassId) TECreateObject<HoldDouble>(out);
      if (classId == PossessDouble::kClassId) TECreateObject<PossessDouble>(out);
      if (classId == EnchantedDouble::kClassId) TECreateObject<EnchantedDouble>(out);
      if (classId == HurtingToeDouble::kClassId) TECreateObject<HurtingToeDouble>(out);
    };
    // The class is checked here because two doubles share this service; a behaviour of another
    // class is passed over.
    services.setBehaviorSource = [](TEObject* behavior, TEObject* source) {
      if (behavior->IsKindOf(EnchantedDouble::kClassId)) static_cast<EnchantedDouble*>(behavior)->source = source;
      if (behavior->IsKindOf(HurtingToeDouble::kClassId)) static_cast<HurtingToeDouble*>(behavior)->source = source;
    };
    // The cast is unchecked, here and in the services below, so the behaviour must be the double
    // that makeBehavior creates for that id.
    services.setDeathSetup = [](TEObject* behavior, TEObject* setup) {
      static_cast<DeadDouble*>(behavior)->setup = setup;
    };
    services.setKnockBack = [](TEObject* behavior, const TCKnockBackRecord& record) {
      static_cast<KnockBackDouble*>(behavior)->knockInfo = record;
    };
    services.setDriveBack = [](TEObject* behavior, const TDriveBackInfo& info) {
      static_cast<DriveBackDouble*>(behavior)->driveInfo = info;
    };
    services.setHoldTime = [](TEObject* behavior, int64_t holdTime) {
      static_cast<HoldDouble*>(behavior)->holdTime = holdTime;
    };
    services.answersKnockedBack = [](const TEObject* behavior) {
      return static_cast<const KnockBackDouble*>(behavior)->answers;
    };
    SetBehaviorServices(services);
  }
  ~BehaviorDoublesScope() { SetBehaviorServices(saved_); }
  // A copy would put the saved services back a second time, at the end of its own life.
  BehaviorDoublesScope(const BehaviorDoublesScope&) = delete;
  BehaviorDoublesScope& operator=(const BehaviorDoublesScope&) = delete;

 private:
  TBehaviorServices saved_;
};

}  // namespace behaviordoubles
