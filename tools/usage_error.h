#pragma once

#include <QString>
#include <stdexcept>

#include "terminal_text.h"

namespace bio {

// A command line that cannot be run; what() names the problem in one line.
class UsageError : public std::runtime_error {
  public:
    // Escaped here: the text may quote outside bytes, and what() ends at a NUL.
    explicit UsageError(const QString& message)
        : std::runtime_error(EscapedForTerminal(message).toStdString()) {}
};

}  // namespace bio
