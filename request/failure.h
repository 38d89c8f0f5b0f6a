#pragma once

#include <QString>
#include <exception>
#include <optional>

namespace bio {

// Why something the tool was asked to do did not happen, in the words its user reads: made where
// the failure is caught, carried to where it is reported (tools/tool_messages.h).
struct Failure {
    QString text;
};

// The failure being handled; called inside a catch block. A failed write gets the system's
// reason added ("Cannot create file X: Permission denied"); running out of memory, also while
// the text is made, says "out of memory".
Failure CaughtFailure() noexcept;
// CaughtFailure for a failure handed over from elsewhere; null: none.
std::optional<Failure> FailureOf(const std::exception_ptr& failure) noexcept;

}  // namespace bio
