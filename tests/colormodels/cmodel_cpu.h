// The fast forms of the converters run only where the processor has their
// instructions. A test that compares them with the plain loops skips, with
// the reason, where they cannot run, instead of comparing the plain loops
// with themselves.
#ifndef TESTS_COLORMODELS_CMODEL_CPU_H
#define TESTS_COLORMODELS_CMODEL_CPU_H

#include <gtest/gtest.h>

#include "colormodels/cmodel_fast.h"

#define CMTEST_SKIP_WITHOUT(has, instructions)         \
  if (!(has))                                          \
  GTEST_SKIP() << "this processor lacks " instructions \
                  ", so the "                          \
                  "fast forms do not run here"

#endif
