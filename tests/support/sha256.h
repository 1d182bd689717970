// SHA-256 of a byte string, as the hex text that `sha256sum` prints, so that
// a test can hold a known answer for a whole file in one line.
#ifndef TILECAST_TESTS_SUPPORT_SHA256_H_
#define TILECAST_TESTS_SUPPORT_SHA256_H_

#include <cstdint>
#include <string>
#include <vector>

namespace tilecast::testing {

std::string sha256_hex(const std::vector<std::uint8_t>& data);

}  // namespace tilecast::testing

#endif  // TILECAST_TESTS_SUPPORT_SHA256_H_
