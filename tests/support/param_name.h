#pragma once

#include <gtest/gtest.h>

#include <string>

namespace test {

/// Names each case of a parameterized test after its `name` field.
struct ByName {
  template <class Case> std::string operator()(const testing::TestParamInfo<Case>& param) const {
    return param.param.name;
  }
};

} // namespace test
