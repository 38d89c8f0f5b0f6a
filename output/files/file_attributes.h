#pragma once

#include <sys/stat.h>
#include <QByteArray>

namespace bio {

// Gives the new file `fd`, which is to replace the file `target` (whose lstat is `existing`),
// what that file's users rely on: its owner and group, its mode, its ACL and its other extended
// attributes. Only root may give a file to another owner; for anyone else the new file belongs
// to the writer, and keeps the group where the writer is in it.
//
// Access is never wider than the old file's: a file with an ACL keeps its mask in the group
// bits of its mode, so the mode alone would give the owning group the mask's access; the ACL,
// set after the mode, takes that back. An ACL or attribute that cannot be carried over is a
// failure, except those of the security namespace, which the system's policy gives each new
// file itself.
//
// False with errno set when the new file cannot take them; the caller does not replace `target`.
bool TakeOverAttributes(int fd, const QByteArray& target, const struct stat& existing);

}  // namespace bio
