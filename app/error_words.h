#pragma once

#include <QString>
#include <exception>

namespace bio {

// Why an error that ended a handler happened and what to do about it, in words for a screen
// reader: the report itself shows the error's text alone. Empty for an error that has nothing
// to add.
QString ErrorExplanation(std::exception_ptr error);

}  // namespace bio
