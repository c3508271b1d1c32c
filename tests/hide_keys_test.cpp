/*
 * Checks that hide_keys turns each character after atky or atnk into an asterisk, a space
 * included, while the line end and other commands stay as they are.
 */
#include <gtest/gtest.h>

#include "catalog/hide_keys.h"

namespace {

TEST(HideKeys, MasksTheParameterOfKyAndNkInAnyCaseOnly) {
  EXPECT_EQ(hide_keys("atky0123\r\n"), "atky****\r\n");
  EXPECT_EQ(hide_keys("ATKY 0A1B2C\r\n"), "ATKY*******\r\n");
  EXPECT_EQ(hide_keys("aTnKsecret"), "aTnK******");
  EXPECT_EQ(hide_keys("atky\r\n"), "atky\r\n");
  EXPECT_EQ(hide_keys("atid1234\r\n"), "atid1234\r\n");
  EXPECT_EQ(hide_keys("ky0123\r\n"), "ky0123\r\n");
  EXPECT_EQ(hide_keys("atk\r\n"), "atk\r\n");
  EXPECT_EQ(hide_keys(""), "");
}

} // namespace
