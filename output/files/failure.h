#pragma once

#include <QString>

namespace bio {

// Why something a program was asked to do did not happen, in the words its user reads: made where
// the failure is caught (the writer of a group of files among others), carried to where it is
// reported.
struct Failure {
    QString text;
};

// Running out of memory. Needs no allocation, so it cannot fail to be made.
Failure OutOfMemory() noexcept;

// The failure being handled; called inside a catch block. A failed write gets the system's
// reason added ("Cannot create file X: Permission denied"); running out of memory, also while
// the text is made, is OutOfMemory.
Failure CaughtFailure() noexcept;

}  // namespace bio
