/*
 * Keeps, for each thread, the QDateTime of the last second seen, and builds a new one only when
 * std::time moves on.
 */
#include "serve/local_now.h"

#include <ctime>

namespace bio {

QDateTime LocalNow() {
    thread_local std::time_t second = -1;
    thread_local QDateTime made;
    const std::time_t now = std::time(nullptr);
    if (now != second) {
        second = now;
        made = QDateTime::fromSecsSinceEpoch(static_cast<qint64>(now));
    }
    return made;
}

}  // namespace bio
