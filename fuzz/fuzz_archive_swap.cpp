// The archive fuzz target with the byte-swapping reader: inputs whose root
// holds the byte-swap flag read numbers big-endian.
#define ARCHIVE_FUZZ_SWAP 1
#include "fuzz_archive.cpp"
