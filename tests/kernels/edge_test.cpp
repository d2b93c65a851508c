#include <gtest/gtest.h>
#include "kovrel/kovrel.h"
TEST(Smoke, FastTwoSum) { double s, t; kovrel_fasttwosum(1.0, 1e-16, &s, &t); EXPECT_EQ(s, 1.0); EXPECT_EQ(t, 1e-16); }
TEST(Smoke, Fdcs) { const double x[] = {1, 0x1p100, 1, -0x1p100}; double s, e; kovrel_fdcs(x, 4, &s, &e); EXPECT_EQ(s, 2.0); }
