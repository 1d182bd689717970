// The smallest of 16 keys, found without a chain of compares.
#ifndef TILECAST_SMALLEST_KEY_H_
#define TILECAST_SMALLEST_KEY_H_

#include <array>
#include <cstdint>

namespace tilecast {

using sixteen_keys = std::array<std::int32_t, 16>;

// Keeps the smaller of keys i and i + half in place i: one vector operation
// where a scan would be a chain of compares, each waiting for the one before.
template <int half>
constexpr void keep_smaller_half(sixteen_keys& keys) {
  for (int i = 0; i < half; ++i) keys[i] = keys[i + half] < keys[i] ? keys[i + half] : keys[i];
}

// Halved to one in four steps. A caller that puts an index in a key's low
// bits gets the smallest key's index with it.
constexpr std::int32_t smallest_key(sixteen_keys keys) {
  keep_smaller_half<8>(keys);
  keep_smaller_half<4>(keys);
  keep_smaller_half<2>(keys);
  keep_smaller_half<1>(keys);
  return keys[0];
}

}  // namespace tilecast

#endif  // TILECAST_SMALLEST_KEY_H_
