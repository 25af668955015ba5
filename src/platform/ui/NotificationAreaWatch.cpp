/*
 * Answers whether a notification area exists, a process-wide test answer going before the
 * desktop's.
 */
#include "platform/ui/NotificationAreaWatch.h"

namespace {
std::optional<bool> answerForTests;
}

bool NotificationAreaWatch::Present() const {
  return answerForTests ? *answerForTests : DesktopHasOne();
}

void NotificationAreaWatch::SetAnswerForTests(std::optional<bool> answer) {
  answerForTests = answer;
}
