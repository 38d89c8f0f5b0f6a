#pragma once

#include <QDateTime>
#include <vector>

namespace bio {

// Qt's PDF writer has no setting for the creation date: it writes the clock's, in the local
// zone. This puts `when` (to the second) in its place in the bytes Qt wrote, always in the UTC
// form "D:…Z"; where Qt wrote an offset ("D:…+01'00'"), the cross-reference table's offsets
// move with the shorter text, so that the file reads as before and is the same in every zone.
// Throws std::runtime_error("Cannot encode PDF page") unless the file holds exactly one
// creation date of those forms (and, for an offset, one classic cross-reference table), or when
// `when` is not a date of years 1 to 9999; the file is then left as it was.
void SetPdfCreationDate(std::vector<unsigned char>& pdf, const QDateTime& when);

}  // namespace bio
