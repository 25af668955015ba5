#pragma once

#include <sys/resource.h>

// What the kernel counts for this process (or its ended children): context switches and the
// processor time of all threads.
struct ProcessUsage {
  long voluntarySwitches;
  long involuntarySwitches;
  double cpuSeconds;
};

inline ProcessUsage UsageOf(bool children = false) {
  rusage usage{};
  getrusage(children ? RUSAGE_CHILDREN : RUSAGE_SELF, &usage);
  return {usage.ru_nvcsw, usage.ru_nivcsw,
          static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
              static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6};
}
