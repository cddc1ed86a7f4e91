// The online sign-in flow: the game signs in to the lobby on the player's
// behalf with one back-end user name per installation ("VexilLogin" in the
// option stores), creating the account when there is none. The display keeps
// one and steps it every frame; it drives the kit's account pages until the
// kit reaches "Multiplayer" (4005) or gives up with a text key.
//
// States: 0 waiting for the network reset, 1 signing in, 2 signed in, 9 failed
// (the start), 10 at rest (set by the program's exit while the flow had not
// settled). The flow is the display's online status record: the loading
// screen of the title map waits while it is neither 2, 9 nor 10. Main thread only; kit access is under the kit's lock.
#pragma once
#include <cstdint>
#include <string>

namespace plat {
class LobbyKit;
}

// What the flow needs of its display.
class TOnlineSignInHost {
 public:
  virtual ~TOnlineSignInHost() = default;
  // The online connection's kit; null while offline.
  virtual plat::LobbyKit* SignInKit() = 0;
  virtual bool ConnectOnline() = 0;
  virtual void DisconnectOnline() = 0;
  // Network command 209 (reset); the reset's message 2 comes back later.
  virtual void PostNetworkReset() = 0;
  // The current profile store's "VexilLogin"; writing sets all three stores
  // (and saves them when `save`).
  virtual std::string ReadLoginName() = 0;
  virtual void WriteLoginName(const std::string& name, bool save) = 0;
  // The account values: password, security question and answer, e-mail.
  virtual std::string AccountValue(const char* key, const char* defaultValue) = 0;
};

class TOnlineSignIn {
 public:
  static constexpr int32_t kWaitingForReset = 0;
  static constexpr int32_t kSigningIn = 1;
  static constexpr int32_t kSignedIn = 2;
  static constexpr int32_t kFailed = 9;
  static constexpr int32_t kAtRest = 10;

  explicit TOnlineSignIn(TOnlineSignInHost* host = nullptr) : host_(host) {}
  void SetHost(TOnlineSignInHost* host) { host_ = host; }

  // Puts an unsettled flow at rest (state 10); a settled one is kept.
  void SetAtRest() {
    if (state_ != kSignedIn && state_ != kFailed) state_ = kAtRest;
  }
  // At rest: 2, 9 or 10, the states a restart starts from.
  bool IsAtRest() const { return state_ == kSignedIn || state_ == kFailed || state_ == kAtRest; }
  // Restarts a settled flow (2, 9 or 10; otherwise nothing): with reset first,
  // state 0 and a network reset; else CheckSignIn at once.
  void Restart(bool resetFirst);
  // Connects and decides between signed in and signing in.
  void CheckSignIn();
  // One frame of the flow.
  void Step();
  void Fail(const char* textKey);
  // Network command 209 through the host (the hub's own reset).
  void PostNetworkReset() {
    if (host_) host_->PostNetworkReset();
  }
  // Message 2 (network reset done): true when the flow took it.
  bool OnNetworkReset();

  int32_t GetState() const { return state_; }
  const std::string& GetFailureText() const { return failure_; }
  const std::string& GetUserName() const { return userName_; }

  // A new name: "%x%x%x%x" over a random 16-byte identifier (its first 32-bit
  // field, the little-endian 32 bits of bytes 8-11, its second 16-bit field,
  // the little-endian 32 bits of bytes 12-15).
  static std::string MakeLoginName(const uint8_t id[16]);
  // The sign-in trace line of a field write: account fields 1001-1005 masked.
  static std::string TraceField(uint32_t field, const std::string& value);

 private:
  bool HasLoginName();
  std::string GetOrCreateLoginName();
  // Fires without waiting; the first of the list the page offers.
  bool Fire(plat::LobbyKit& kit, uint32_t action);
  void SetField(plat::LobbyKit& kit, uint32_t field, const std::string& value);

  TOnlineSignInHost* host_ = nullptr;
  int32_t state_ = kFailed;
  std::string failure_;
  bool retried_ = false;
  std::string userName_;
};
