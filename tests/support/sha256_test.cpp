// The known answers elsewhere are renewed with `sha256sum`, so the hash must
// be the standard one.
#include "support/sha256.h"

#include <gtest/gtest.h>

namespace tilecast::testing {
namespace {

TEST(Sha256, StandardVectors) {
  struct vector_case {
    std::string message;
    const char* digest;
  };
  const vector_case cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      // 56 bytes: the length no longer fits the first block.
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {std::string(1000000, 'a'),
       "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const vector_case& c : cases) {
    EXPECT_EQ(sha256_hex(std::vector<std::uint8_t>(c.message.begin(), c.message.end())), c.digest)
        << c.message.size() << " bytes";
  }
}

}  // namespace
}  // namespace tilecast::testing
