#pragma once

#include <QDateTime>

namespace bio {

// The local date and time now, to the second. Qt reads the system's time zone afresh for every
// local time it makes (a look-up of its file each time); a thread here makes one a second at
// most and answers the rest of that second from it.
QDateTime LocalNow();

}  // namespace bio
