/*
 * Signs in by answering whichever page the lobby kit shows, at most one page per frame. A restart
 * leads to CheckSignIn, at once or after the network reset, which connects and sets the state;
 * Step then reads the page, fills its fields and fires an action until the kit is signed in or an
 * error page comes up a second time. The state, the single retry and the user name carry over
 * between frames.
 */
#include "game/App/Display/OnlineSignIn.h"

#include <sys/random.h>

#include <cstdio>
#include <cstring>

#include "platform/CallLog.h"
#include "platform/LobbyFlow.h"

namespace {

constexpr const char* kSignInNoProfile = "SYSTEM_RPK@MULTIPLAYER_STATUS_INFO@NEED_ONLINE_PROFILE_PC";
constexpr const char* kSignInNoConnect = "SYSTEM_RPK@MULTIPLAYER_STATUS_INFO@NO_CONNECT";
constexpr const char* kSignInLost = "SYSTEM_RPK@MULTIPLAYER_STATUS_INFO@CONNECTION_LOST_PC";

// Lowest byte first, whatever the machine's byte order: 78 56 34 12 gives 0x12345678. The casts
// come before the shifts so that a high top byte does not overflow a signed int.
uint32_t SignInLe32(const uint8_t* b) {
  return static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 | static_cast<uint32_t>(b[2]) << 16 |
         static_cast<uint32_t>(b[3]) << 24;
}

}  // namespace

std::string TOnlineSignIn::MakeLoginName(const uint8_t id[16]) {
  char text[40];
  const uint16_t second = static_cast<uint16_t>(id[4] | id[5] << 8);
  // Leading zeros are dropped and bytes 6 and 7 go unused. Bytes 01 to 10 (hex) give 4030201,
  // c0b0a09, 605 and 100f0e0d, joined without separators. The longest name has 8+8+4+8 = 28
  // digits, which fits the buffer.
  std::snprintf(text, sizeof text, "%x%x%x%x", SignInLe32(id), SignInLe32(id + 8), static_cast<unsigned>(second),
                SignInLe32(id + 12));
  return text;
}

std::string TOnlineSignIn::TraceField(uint32_t field, const std::string& value) {
  // Both ends of the range are masked, so a field whose value must stay out of the log needs a
  // number between them.
  const bool secret = field >= plat::kLobbyFieldPassword && field <= plat::kLobbyFieldAnswer;
  return "SignIn.Field " + std::to_string(field) + " " + (secret ? std::string("***") : value);
}

void TOnlineSignIn::Restart(bool resetFirst) {
  if (!IsAtRest()) return;
  retried_ = false;
  if (resetFirst && host_) {
    // Set before the reset is posted, because OnNetworkReset takes the message only in this state.
    state_ = kWaitingForReset;
    host_->PostNetworkReset();
  } else {
    CheckSignIn();
  }
}

bool TOnlineSignIn::OnNetworkReset() {
  if (state_ != kWaitingForReset) return false;
  CheckSignIn();
  return true;
}

void TOnlineSignIn::CheckSignIn() {
  if (!host_) return;
  if (!host_->SignInKit() && !host_->ConnectOnline()) {
    Fail(kSignInNoProfile);
    return;
  }
  plat::LobbyKit* kit = host_->SignInKit();
  if (!kit) {
    Fail(kSignInNoProfile);
    return;
  }
  plat::LobbyLock hold(*kit);
  // A kit already on the multiplayer page needs no login, so Step has nothing to do.
  state_ = kit->Flow().CurrentPage()->Id() == plat::kLobbyPageMultiplayer ? kSignedIn : kSigningIn;
}

void TOnlineSignIn::Fail(const char* textKey) {
  if (host_ && host_->SignInKit()) host_->DisconnectOnline();
  failure_ = textKey ? textKey : "";
  state_ = kFailed;
}

bool TOnlineSignIn::HasLoginName() { return host_ && !host_->ReadLoginName().empty(); }

std::string TOnlineSignIn::GetOrCreateLoginName() {
  std::string name = host_ ? host_->ReadLoginName() : std::string();
  if (!name.empty()) return name;
  uint8_t id[16] = {};
  size_t got = 0;
  // getrandom may deliver fewer bytes than asked for, so the parts are added up.
  while (got < sizeof id) {
    const ssize_t n = getrandom(id + got, sizeof id - got, 0);
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  return MakeLoginName(id);
}

bool TOnlineSignIn::Fire(plat::LobbyKit& kit, uint32_t action) { return kit.Flow().FireAction(action); }

void TOnlineSignIn::SetField(plat::LobbyKit& kit, uint32_t field, const std::string& value) {
  plat::CallLogAdd(TraceField(field, value).c_str());
  kit.Flow().CurrentPage()->SetField(field, value);
}

void TOnlineSignIn::Step() {
  if (state_ != kSigningIn || !host_) return;
  plat::LobbyKit* kit = host_->SignInKit();
  if (!kit) return;
  // Only noted under the lock: Fail disconnects, and the kit must not go away while the lock still
  // refers to it.
  const char* failure = nullptr;
  {
    plat::LobbyLock hold(*kit);
    plat::LobbyFlow& flow = kit->Flow();
    flow.Step();
    // While the kit is busy its page is left alone, so an answer is not fired twice.
    if (flow.IsBusy()) return;
    plat::LobbyPage& page = *flow.CurrentPage();
    const uint32_t id = page.Id();
    const std::string password = host_->AccountValue("OnlinePassword", "K7fXX0dTi4qP9i0A");
    switch (id) {
      case plat::kLobbyPagePlayOnline:
        // A stored name means an account should exist. Once a dead login has cleared the name,
        // this page leads to account creation instead.
        page.SelectMenuItem(HasLoginName() ? plat::kLobbyItemLogin : plat::kLobbyItemCreateAccount);
        Fire(*kit, plat::kLobbySelect);
        break;
      case plat::kLobbyPageLogin:
        userName_ = GetOrCreateLoginName();
        SetField(*kit, plat::kLobbyFieldUsername, userName_);
        SetField(*kit, plat::kLobbyFieldPassword, password);
        Fire(*kit, plat::kLobbyLogin);
        break;
      case plat::kLobbyPageLoggingIn:
        // The login went nowhere: the account is gone; forget the name.
        host_->WriteLoginName("", false);
        Fire(*kit, plat::kLobbyBack);
        break;
      case plat::kLobbyPageConnectionError:
        // The retry is shared with the error page below: one connection error followed by one
        // error page already ends the flow.
        if (!retried_) {
          retried_ = true;
          Fire(*kit, plat::kLobbyOk);
        } else {
          failure = kSignInNoConnect;
        }
        break;
      case plat::kLobbyPageMultiplayer:
        // A new name is stored only here, once the kit has accepted it. It is empty when no login
        // or create page has been answered.
        if (!userName_.empty()) host_->WriteLoginName(userName_, true);
        state_ = kSignedIn;
        break;
      case plat::kLobbyPageCreateAccount:
        userName_ = GetOrCreateLoginName();
        SetField(*kit, plat::kLobbyFieldUsername, userName_);
        SetField(*kit, plat::kLobbyFieldPassword, password);
        SetField(*kit, plat::kLobbyFieldVerifyPassword, password);
        SetField(*kit, plat::kLobbyFieldEmail, host_->AccountValue("OnlineEmail", "player@vorthane2.invalid"));
        SetField(*kit, plat::kLobbyFieldQuestion, host_->AccountValue("OnlineSecretQuestion", "Sre cl rig efgdbrf?"));
        SetField(*kit, plat::kLobbyFieldAnswer, host_->AccountValue("OnlineSecretAnswer", "Our Grimhall"));
        Fire(*kit, plat::kLobbyCreate);
        break;
      case plat::kLobbyPageAccountFailure:
        // With no name stored, the create page draws a fresh random one when it is next answered.
        Fire(*kit, plat::kLobbyChangeName);
        break;
      case plat::kLobbyPageError:
        if (!retried_) {
          // A transient error keeps the stored name (the player's online
          // identity); only a login that went nowhere forgets it.
          retried_ = true;
          // Tries the ways out in this order and stops at the first one the page accepts.
          for (uint32_t action : {plat::kLobbyBack, plat::kLobbyCancel, plat::kLobbyOk, plat::kLobbyNext})
            if (Fire(*kit, action)) break;
        } else {
          failure = kSignInLost;
        }
        break;
      case plat::kLobbyPageJoiningGame:
      case plat::kLobbyPageCreatingGame: Fire(*kit, plat::kLobbyCancel); break;
      case plat::kLobbyPageDeletingGame: Fire(*kit, plat::kLobbyOk); break;
      case plat::kLobbyPageWaitingForPlayers: Fire(*kit, plat::kLobbyCancel); break;
      case plat::kLobbyPagePlaying: Fire(*kit, plat::kLobbyQuit); break;
      case plat::kLobbyPageDebriefing: Fire(*kit, plat::kLobbyDebriefQuit); break;
      case 4032: Fire(*kit, plat::kLobbyBackToGame); break;
      case 4033: Fire(*kit, plat::kLobbyCancel); break;
      case plat::kLobbyPageOutside: Fire(*kit, plat::kLobbyPlayOnline); break;
      default:
        // Both ends of each range count. Any other page fires nothing, and the next frame looks
        // again.
        if ((id >= 4006 && id <= 4010) || (id >= 4029 && id <= 4031) || (id >= 4034 && id <= 4037))
          Fire(*kit, plat::kLobbyBack);
        break;
    }
  }
  if (failure) Fail(failure);
}
