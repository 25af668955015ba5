#pragma once

#include "common/KorvelError.h"

// Raised when the feed file cannot be opened or read, as opposed to a value in it that cannot be
// converted; callers that must tell the two apart (the feed checker's exit status) catch this one
// first. Everyone else just sees a KorvelError.
class FeedFileError : public KorvelError {
 public:
  using KorvelError::KorvelError;
};
