#include "rtl/Convert.h"
#include "rtl/Errors.h"

#include <gtest/gtest.h>

TEST(FloatToStr, Smoke) { EXPECT_EQ(rtl::FloatToStr(2500000), "2500000"); }
