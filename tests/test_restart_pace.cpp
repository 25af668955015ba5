#include <gtest/gtest.h>

#include <vector>

#include "supervisor/RestartPace.h"

namespace {

struct EndedRun {
  long long ranMs;
  int pauseMs;
};

// One row: a run of the program that ended, and the pause the log-on start makes before the next.
TEST(RestartPace, GrowsWhileTheProgramKeepsFailingAndIsQuickAfterAGoodRun) {
  const std::vector<EndedRun> runs = {
      {0, 2000},  {100, 4000},     {3000, 8000},   {1000, 16000}, {5000, 32000},   {0, 60000},
      {0, 60000}, {299999, 60000}, {300000, 2000}, {10, 4000},    {3600000, 2000}, {3600000, 2000},
  };
  RestartPace pace;
  for (size_t i = 0; i < runs.size(); ++i)
    EXPECT_EQ(pace.PauseAfterRun(runs[i].ranMs), runs[i].pauseMs) << "run " << i;
}

}  // namespace
