// Names each case of a parameterised test by its `name` member.
#pragma once

#include <gtest/gtest.h>

#include <string>

struct NameOfCase {
    template <class Case> std::string operator()(const testing::TestParamInfo<Case> &info) const
    {
        return info.param.name;
    }
};
