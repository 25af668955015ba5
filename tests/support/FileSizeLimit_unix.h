#pragma once

#include <sys/resource.h>
#include <csignal>

// Runs action with writes beyond limit bytes failing with EFBIG, as on a file system that is full
// at that size; the signal that would otherwise end the program is ignored meanwhile.
template <typename Action>
auto WithFileSizeLimit(rlim_t limit, Action action) {
  rlimit old{};
  getrlimit(RLIMIT_FSIZE, &old);
  rlimit limited = old;
  limited.rlim_cur = limit;
  struct sigaction ignore {};
  struct sigaction previous {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGXFSZ, &ignore, &previous);
  setrlimit(RLIMIT_FSIZE, &limited);
  auto result = action();
  setrlimit(RLIMIT_FSIZE, &old);
  sigaction(SIGXFSZ, &previous, nullptr);
  return result;
}
