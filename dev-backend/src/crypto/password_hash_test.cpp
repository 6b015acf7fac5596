/*
 * Tests that a stored hash verifies only its own password, never contains the plain text, and
 * differs between calls because of the random salt. It also checks that malformed stored text is
 * refused.
 */
#include "crypto/password_hash.hpp"

#include <gtest/gtest.h>

namespace quorvel::devbackend {
namespace {

TEST(PasswordHash, VerifiesOnlyTheRightPasswordAndIsSalted) {
  std::string stored = hash_password("correct horse", 1000);
  EXPECT_EQ(stored.find("correct horse"), std::string::npos);
  EXPECT_TRUE(verify_password("correct horse", stored));
  EXPECT_FALSE(verify_password("correct hors", stored));
  EXPECT_FALSE(verify_password("", stored));
  EXPECT_NE(stored, hash_password("correct horse", 1000));
}

TEST(PasswordHash, RejectsMalformedStoredText) {
  std::string stored = hash_password("pw123456", 1000);
  // The cases cover an empty text, a missing hash, a foreign scheme, a zero count, a non-numeric
  // count, and a real hash with its last four characters cut off.
  for (std::string bad : {std::string(""), std::string("pbkdf2_sha256$1000$"), std::string("md5$1$a$b"),
                          std::string("pbkdf2_sha256$0$AAAA$AAAA"), std::string("pbkdf2_sha256$x$AAAA$AAAA"),
                          stored.substr(0, stored.size() - 4)}) {
    EXPECT_FALSE(verify_password("pw123456", bad)) << bad;
  }
}

}  // namespace
}  // namespace quorvel::devbackend
