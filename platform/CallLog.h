// A process-wide log of named calls. Stand-ins for services that are not
// built yet (devices, managers, modules) append the name of each call they
// receive, so tests can check the order in which a caller drives them.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace plat {

// Appends one entry. Any thread.
void CallLogAdd(const char* entry);
// A copy of every entry, oldest first.
std::vector<std::string> CallLogEntries();
// Index of the first entry equal to `entry` at or after `from`; -1 when none.
int CallLogFind(const char* entry, int from = 0);
// Counts one call of a kind that comes every frame (a poll, a read) without
// storing an entry, so that a running program keeps the log small. `entry`
// lives as long as the program (a literal): a repeated count finds its
// counter by the address, without a lock.
void CallLogCount(const char* entry);
// How often CallLogCount was called with `entry`.
int64_t CallLogCountOf(const char* entry);
// Empties the log and the counts.
void CallLogClear();

}  // namespace plat
