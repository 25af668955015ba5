#pragma once

// How long the log-on start waits before it starts the program again after an end that was not
// normal: 2 s after the first, doubled after each further one up to a minute, so that a program
// that cannot start is tried again for as long as the PC runs without keeping it busy. A run of
// five minutes counts as a good one: the next restart is quick again.
class RestartPace {
 public:
  static constexpr int kFirstMs = 2000;
  static constexpr int kLongestMs = 60000;
  static constexpr int kGoodRunMs = 5 * 60 * 1000;

  // The pause before the next start, given how long the run that just ended lasted.
  int PauseAfterRun(long long ranMs) {
    if (ranMs >= kGoodRunMs) next_ = kFirstMs;
    const int pause = next_;
    next_ = next_ >= kLongestMs / 2 ? kLongestMs : next_ * 2;
    return pause;
  }

 private:
  int next_ = kFirstMs;
};
