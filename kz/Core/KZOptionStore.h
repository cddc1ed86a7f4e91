// Option stores and player profiles.
//
// An option store keeps the player's options (volumes, subtitles, vibration,
// mouse settings, match statistics...) as typed values in property stores: one
// store of declared defaults and one store per user. The PC store adds player
// profiles: each profile is one file "UserData%d.dat" in the folder "Profiles"
// under the program's save folder, holding the profile's name, a use stamp and
// the profile's option values.
//
// Profile file, little-endian, no padding:
//   0     4  magic 0x1337B33F
//   4     4  L, the name's length in bytes (a reader accepts 1-15)
//   8     L  the name's bytes, no terminator
//   8+L   4  use stamp, signed (a reader accepts 0 and above)
//   12+L  ..  the options: one serialised property store
//
// The stores have no lock of their own and belong to the main thread; the
// property stores inside lock themselves. Profile files and records are made
// with the thread's heap switched off, so they come from the process heap.
#pragma once
#include <cstdint>

#include "base/System/ETypes.h"
#include "base/Text/EString.h"

class TEStream;
class TEStrings;
class TKZPropertyStore;

// The program's save folder under the user's documents folder,
// "U:\My Games\Vorthane II\" (ending with "\"). E_FAIL when no documents folder
// can be named.
HRESULT GetUserSaveFolder(TEString& out);

class TKZBaseOptionsStore {
 public:
  static constexpr int32_t kUserCount = 1;

  TKZBaseOptionsStore();
  virtual ~TKZBaseOptionsStore();
  TKZBaseOptionsStore(const TKZBaseOptionsStore&) = delete;
  TKZBaseOptionsStore& operator=(const TKZBaseOptionsStore&) = delete;

  // Reads / writes the options of a user; nothing to do in the base (S_OK).
  virtual HRESULT LoadProfile(int32_t user);
  virtual HRESULT SaveProfile(int32_t user);
  // Marks the store and every user ready and clears the reset flag of every
  // user store.
  virtual void Refresh();
  // Periodic work, run while a caller waits for the store to become ready.
  virtual void Update();

  // Declares the option (key = TKZPropertyStore::KeyOf of its name) on the
  // defaults store and on every user store.
  void DeclareOption(uint32_t key, int32_t type);
  // Every user store takes the default where its value differs or is missing.
  void ApplyDefault(uint32_t key);
  // "VexilLogin": a text option whose default is an empty block.
  void DeclareVexilLogin();

  // Reads the serialised option values into a user store (only keys declared
  // there with the same type are taken). On failure the user store is put back
  // to the defaults and the failure returned.
  HRESULT ReadUserStore(int32_t user, TEStream* stream);

  TKZPropertyStore& GetDefaults() { return *defaults_; }
  // Null for an index outside 0..kUserCount-1.
  TKZPropertyStore* GetUserStore(int32_t user);
  bool IsReady() const { return ready_ != 0; }
  bool IsUserReady(int32_t user) const;

 protected:
  static bool IsUserIndex(int32_t user) { return user >= 0 && user < kUserCount; }

  TKZPropertyStore* defaults_ = nullptr;
  TKZPropertyStore* users_[kUserCount] = {};
  int32_t ready_ = 0;
  int32_t userReady_[kUserCount] = {};
};

// One player profile.
struct TKZProfileRecord {
  TEString path;  // the profile's file
  TEString name;
  int32_t stamp = 0;  // use stamp; the highest marks the profile used last
};

class TKZOptionsStorePC : public TKZBaseOptionsStore {
 public:
  static constexpr uint32_t kProfileMagic = 0x1337B33Fu;
  // Longest profile name in bytes; names are 1 to this many bytes long.
  static constexpr int32_t kMaxNameLength = 15;

  TKZOptionsStorePC() = default;
  ~TKZOptionsStorePC() override;

  // --- Profile files ---------------------------------------------------------
  // Reads the magic and the header; E_FAIL for another magic, a name length
  // outside 1-15, a name holding a zero byte, a short read or a negative
  // stamp.
  static HRESULT ReadProfileHeader(TEStream* stream, TEString* name, int32_t* stamp);
  // Writes the magic and the header; E_FAIL for a name outside 1-15 bytes (no
  // reader would take it back) or a short write.
  static HRESULT WriteProfileHeader(TEStream* stream, const char* name, int32_t stamp);
  // A profile's name names its save folder ("Save - " + name): it holds no
  // path separator, no ":", no "..", and no control character.
  static bool IsSafeProfileName(const char* name);

  // --- The store ---------------------------------------------------------------
  // The profiles folder becomes saveFolder + "Profiles" (saveFolder ends with
  // "\").
  void SetProfilesFolder(const char* saveFolder);
  const TEString& GetProfilesFolder() const { return folder_; }

  // The base Refresh, ScanProfiles, FindMostRecentProfile.
  void Refresh() override;
  // Creates the profiles folder when missing and appends a record for every
  // "UserData*.dat" file of it (not of sub-folders) whose header is good and
  // whose name is a safe profile name (IsSafeProfileName; others are skipped
  // with a log line), in the order listed. A file already held is not added
  // again.
  void ScanProfiles();
  // The record with the greatest stamp above 0 (the first of equals) becomes
  // the most recent; -1 when there is none. The highest stamp becomes its
  // stamp (0 without one).
  void FindMostRecentProfile();

  // Reads the current profile's file into the user store. E_FAIL without a
  // current profile or for a bad header, -1 when the file cannot be opened,
  // else the result of ReadUserStore.
  HRESULT LoadProfile(int32_t user) override;
  // Writes the current profile's name, the highest stamp and user store 0 into
  // its file. The file is replaced only by a complete new one: on any failure
  // the old file stays as it was and E_FAIL is returned. E_FAIL also without a
  // current profile or when the current profile's options were not loaded (a
  // failed selection leaves the defaults in the user store, which must not
  // overwrite the profile). The argument is not used.
  HRESULT SaveProfile(int32_t user) override;

  // Raises the highest stamp, makes the profile current and most recent,
  // loads it and writes the raised stamp into its file. On failure user store
  // 0 holds the defaults, no profile is current (so nothing is saved) and the
  // failure is returned. E_FAIL, nothing changed, for an index outside the
  // records.
  HRESULT SelectProfile(int32_t index);
  // Writes a new profile file numbered one above the largest number among the
  // existing "UserData%d.dat" files, holding the name, stamp 0 and the DEFAULT
  // values, and appends its record; *newIndex is its index. E_FAIL and -1 for
  // a name outside 1-15 bytes or not a safe profile name, or when the file
  // cannot be created (an existing file is never overwritten).
  HRESULT CreateProfile(const char* name, int32_t* newIndex);
  // Removes the record (and with deleteFile its file; a file already gone
  // counts as deleted), leaves no current profile and finds the most recent
  // again. E_FAIL, nothing changed, when the file cannot be deleted or the
  // index is outside the records.
  HRESULT DeleteProfile(int32_t index, bool deleteFile);

  // Empties the list and adds every record's name (value 0) in order.
  void ListProfileNames(TEStrings& list) const;
  // A record's name equals the name exactly (case-sensitive).
  bool ProfileNameExists(const char* name) const;
  // The current record's name; empty without a current profile.
  TEString GetCurrentProfileName() const;
  // Replaces the records by copies of the source's. The current and most
  // recent profiles stay only where the record at their index names the same
  // file as before; otherwise they become none.
  void CopyProfileList(const TKZOptionsStorePC& source);

  int32_t GetProfileCount() const { return count_; }
  // Null for an index outside the records.
  const TKZProfileRecord* GetProfile(int32_t index) const;
  int32_t GetCurrentProfile() const { return current_; }
  int32_t GetMostRecentProfile() const { return mostRecent_; }
  int32_t GetHighestStamp() const { return highestStamp_; }

 private:
  bool IsProfileIndex(int32_t index) const { return index >= 0 && index < count_; }
  // Room for one more record; false when the array cannot grow.
  bool ReserveRecord();
  // Appends a record; false when the array cannot grow.
  bool AddRecord(const char* path, const char* name, int32_t stamp);
  void RemoveAllRecords();
  bool HoldsPath(const char* path) const;
  // Creates the profiles folder when it does not exist.
  void EnsureFolder() const;
  // The number for a new profile file; false when none is left.
  bool NextFileNumber(int32_t* number) const;

  TKZProfileRecord** records_ = nullptr;
  int32_t count_ = 0;
  int32_t capacity_ = 0;
  int32_t current_ = -1;
  int32_t mostRecent_ = -1;
  int32_t highestStamp_ = 0;
  TEString folder_;
  bool currentLoaded_ = false;  // the user store holds the current profile's options
};
