#pragma once
// The FastLZ block format, levels 1 and 2: a byte-oriented LZ77 form whose first byte carries
// the level in its top three bits. Pure functions over caller buffers; any thread.
//
// Instructions: a byte below 32 starts a run of (byte + 1) literal bytes; any other byte is a
// match whose top three bits give the length (7 = an extra length byte follows; at level 2
// further bytes of 255 continue it) and whose low five bits are the high part of the distance,
// followed by the low distance byte. Level 1 reaches back 8191 bytes (8192 when reading);
// level 2 marks a far match by the distance 0x1FFF and adds a 16-bit distance.

#include <cstddef>

// Bytes of output that packing `length` bytes needs at most (never less than 66).
size_t fastlz_bound(size_t length);

// Packs with the automatic level: 1 below 65536 input bytes, 2 from 65536. Returns the packed
// size, or 0 when the input is empty or the output cannot hold the result.
int fastlz_compress(const void* input, int length, void* output, int capacity);

// Packs with level 1 or 2 (any other level packs nothing and returns 0).
int fastlz_compress_level(int level, const void* input, int length, void* output, int capacity);

// Unpacks a block of either level into at most maxout bytes. Returns the unpacked size, or 0
// when the input is damaged (unknown level, truncated instruction, a match reaching before
// the start) or does not fit maxout. Never reads or writes outside the given buffers.
int fastlz_decompress(const void* input, int length, void* output, int maxout);
