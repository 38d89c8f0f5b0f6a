#pragma once

#include <QString>
#include <cstddef>

namespace bio {

// Puts `bytes` into the file `path` so that no failure leaves it empty or half written: the data
// goes into a new file in the same folder, is flushed to disk, and then renamed over `path`. An
// existing file keeps its mode (and its owner where we may set it); a new one gets 0666 less the
// umask, as an ordinary create would.
//
// Throws std::runtime_error("Cannot create file PATH") when the file cannot be created or
// replaced (missing folder, no access, a read-only file, a folder of that name), and
// std::runtime_error("Cannot write file PATH") when writing fails (a full disk); in both cases
// `path` is as it was and no temporary file is left behind.
void ReplaceFileContents(const QString& path, const unsigned char* bytes, std::size_t size);

}  // namespace bio
