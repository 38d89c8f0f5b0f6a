#pragma once

#include <vector>

namespace bio::test {

// The bytes of a PDF file with the value of its /CreationDate, the one part Qt's PDF writer
// takes from the clock, overwritten by a fixed text of the same length. Other bytes are kept.
std::vector<unsigned char> WithoutCreationDate(std::vector<unsigned char> pdf);

}  // namespace bio::test
