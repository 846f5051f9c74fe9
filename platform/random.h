// The runtime's pseudo-random generator: values 0..32767 from a 32-bit state, the
// classic linear congruential generator, so that a seed replays the same game.
// Only the game thread draws from it.
#pragma once

#include <cstdint>

namespace platform {

// Restarts the sequence; the game thread seeds it once with the tick count.
void seedRandom(uint32_t seed);
// Next value, 0..32767.
int nextRandom();

}  // namespace platform

// An unbiased integer in 0..n-1 for n in 1..32767: draws with buckets of 32767 / n
// values and throws away draws from the incomplete top bucket.
int randomBelow(int n);
