/*
 * Casts a possession as a timed action: Start accepts only an obelisk in its full state, plays the
 * animation and blocks movement, then Update runs its own clock against the animation's length. At
 * the key time the player's obelisk task goes to the player control, which begins the possession.
 * Stop returns the movement block if frozen says this spell took it. The installed callbacks reach
 * the same task lookup from the evil presence code.
 */
#include "game/Player/Spells/PossessionSpell.h"

#include <cmath>

#include "game/Characters/Core/Character.h"
#include "game/Characters/Skills/Effects.h"
#include "game/Characters/Skills/SkillFamilies.h"
#include "game/Entity/Values/ObeliskQuery.h"
#include "game/Machines/WorkObjects.h"
#include "game/Player/Player.h"
#include "game/Player/PlayerControl.h"
#include "game/Player/PlayerTaskKinds.h"
#include "game/Player/Spells/PlayerSpells.h"

namespace {

// The key frame's share of the play length, rounded microseconds.
int64_t KeyTimeOf(int64_t length, float fraction) {
  // The negated test also catches a fraction that is no number. The result stays between 0 and
  // length: 2000000 with 0.25 gives 500000, while 1.5 is cut to 2000000.
  if (length <= 0 || !(fraction > 0.0f)) return 0;
  const double at = std::round(static_cast<double>(length) * static_cast<double>(fraction));
  return at < static_cast<double>(length) ? static_cast<int64_t>(at) : length;
}

}  // namespace

const TPossessionSpellSettings* TPossessionSpell::PossessionSettings() const {
  return settings && settings->IsKindOf(TPossessionSpellSettings::kClassId)
             ? static_cast<TPossessionSpellSettings*>(settings)
             : nullptr;
}

int64_t TPossessionSpell::CastLength() const {
  const TPossessionSpellSettings* own = PossessionSettings();
  return own ? const_cast<TPossessionSpellSettings*>(own)->castAnimation.GetPlayDuration() : 0;
}

int32_t TPossessionSpell::Start() {
  if (TPlayerSpell::Start() < 0) return -1;
  TEObject* aimed = target.Get();
  // A refusal here comes before frozen is set, so the Stop that StartSpell then runs leaves the
  // control's block count alone.
  if (!aimed || !aimed->IsKindOf(TPossessionObeliskOE::kClassId) ||
      static_cast<TPossessionObeliskOE*>(aimed)->obeliskState != TPossessionObeliskOE::kStateFull)
    return -1;
  elapsed = 0;
  TPossessionSpellSettings* own = const_cast<TPossessionSpellSettings*>(PossessionSettings());
  if (manager && own) manager->PlaySpellAnimation(&own->castAnimation, false, false, -1);
  TCharacterE* avatar = GetAvatar();
  if (avatar) {
    TERef made;
    TECreateObject<TCEvilPresenceSourceEffect>(made);
    if (auto* presence = made.As<TCEvilPresenceSourceEffect>()) {
      TCEffectSetup setup;
      setup.count = -1;
      setup.firstDelay = 1.0f;
      setup.period = 1.0f;
      presence->Setup(setup);
      avatar->effects.AddEffect(presence);
    }
  }
  if (TPlayerControl* control = manager ? manager->GetControl() : nullptr) {
    // The block is a count, so this adds one share, and frozen notes that exactly one has to be
    // returned.
    ++control->moveBlockCount;
    frozen = 1;
  }
  return 0;
}

void TPossessionSpell::Stop() {
  TPlayerSpell::Stop();
  if (!frozen) return;
  // Cleared so that a second Stop does not take away another holder's block.
  frozen = 0;
  TPlayerControl* control = manager ? manager->GetControl() : nullptr;
  if (control && control->moveBlockCount > 0) --control->moveBlockCount;
}

bool TPossessionSpell::Update(int64_t, int64_t tick) {
  TCharacterE* avatar = GetAvatar();
  if (avatar && settings) avatar->multimedia.DriveByTime(&settings->defaultMultimedia);
  UpdateCastAtDeformation();
  const int64_t length = CastLength();
  const TPossessionSpellSettings* own = PossessionSettings();
  const int64_t keyTime = KeyTimeOf(length, own ? own->castKeyFrame : 0.0f);
  const int64_t step = tick > 0 ? tick : 0;
  // Equality still counts as before the key, so the crossing is seen on one tick only: with a key
  // time of 500000, a step from 490000 to 510000 possesses, and the next tick starts beyond it.
  const bool beforeKey = elapsed <= keyTime;
  elapsed = elapsed > INT64_MAX - step ? INT64_MAX : elapsed + step;
  // A cast without an animation possesses on its first tick and ends there.
  if (beforeKey && elapsed > keyTime) Possess();
  if (elapsed > length) return false;
  if (avatar && settings) avatar->multimedia.DriveByProgress(&settings->defaultMultimedia, elapsed, length, 0);
  return true;
}

void TPossessionSpell::Possess() {
  if (possessed) return;
  possessed = 1;
  TPlayerControl* control = manager ? manager->GetControl() : nullptr;
  TPlayerE* player = control ? control->player : nullptr;
  if (player)
    if (TPlayerTask* task = player->taskManager.FindPossessionObeliskTask()) control->StartPossession(task);
  // A hold timer left running would make the manager's Update count this same press towards
  // cancelling the new possession, and return before it updates this spell.
  if (manager) manager->ReleaseButton();
}

// Asks the task for the obelisk, as Possess does, so the list can be empty even while target is
// set.
void TPossessionSpell::GetTargets(std::vector<TKZEntity*>* out) const {
  if (!out) return;
  out->clear();
  TPlayerControl* control = manager ? manager->GetControl() : nullptr;
  TPlayerE* player = control ? control->player : nullptr;
  TPlayerTask* task = player ? player->taskManager.FindPossessionObeliskTask() : nullptr;
  if (task && task->IsKindOf(TPossessionObeliskPT::kClassId))
    if (TPossessionObeliskOE* obelisk = static_cast<TPossessionObeliskPT*>(task)->GetObelisk()) out->push_back(obelisk);
}

void InstallEvilPresenceCalls() {
  // An entity of another class answers -1; the entity itself must not be null.
  SetPossessionObeliskStateQuery([](TEObject* entity) -> int32_t {
    return entity->IsKindOf(TPossessionObeliskOE::kClassId) ? static_cast<TPossessionObeliskOE*>(entity)->obeliskState
                                                             : -1;
  });
  SetEvilPresenceClaim([](TCharacterE* owner) {
    auto* player = owner ? owner->group.As<TPlayerE>() : nullptr;
    if (!player) return;
    if (TPlayerTask* task = player->taskManager.FindPossessionObeliskTask()) player->control.StartPossession(task);
  });
}
