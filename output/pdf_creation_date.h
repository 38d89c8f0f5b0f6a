#pragma once

#include <QDateTime>
#include <vector>

namespace bio {

// Qt's PDF writer has no setting for the creation date: it writes the clock's. This puts `when`
// (to the second, in UTC) in its place in the bytes Qt wrote, in the same length ("D:…Z" for
// "D:…Z", "D:…+00'00'" for one with an offset), so that the cross-reference table's offsets stay
// right. Throws std::runtime_error("Cannot encode PDF page") unless the file holds exactly one
// creation date of those forms, or when `when` is not a date of years 1 to 9999.
void SetPdfCreationDate(std::vector<unsigned char>& pdf, const QDateTime& when);

}  // namespace bio
