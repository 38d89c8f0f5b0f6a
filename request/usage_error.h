#pragma once

#include <QString>
#include <stdexcept>

#include "request/terminal_text.h"

namespace bio {

// A command line that cannot be run; what() names the problem in one line.
class UsageError : public EscapedError {
  public:
    using EscapedError::EscapedError;
};

}  // namespace bio
