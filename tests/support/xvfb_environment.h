// GoogleTest environment that gives a test binary its own X server for the
// whole run. Add it in main, or link lumarind_gtest_xvfb_main.
#pragma once

#include "tools/testing/private_xvfb.h"

#include <gtest/gtest.h>

class XvfbEnvironment : public ::testing::Environment
{
  public:
    void SetUp() override { ASSERT_TRUE(StartPrivateXvfb(&Server)) << "no private X server"; }
    void TearDown() override { StopPrivateXvfb(&Server); }
    PrivateXvfb Server = {};
};
