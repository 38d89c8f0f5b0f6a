#pragma once

#include <string_view>

namespace bio {

// Shows a modal message box; the window gives the real one, tests and tools their own.
class MessageReporter {
  public:
    virtual ~MessageReporter() = default;
    virtual void ShowMessage(std::string_view text, std::string_view caption) = 0;
};

}  // namespace bio
