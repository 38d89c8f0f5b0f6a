/*
 * Formats and writes one access-log line per request. AccessLogLine builds the line from a UTC
 * timestamp, the method and the query-less path (both passed through AppendPrintable), then the
 * status, body size and duration. WriteAccessLog hands the line to standard error. The only state
 * kept between calls is each thread's cached text of the current second.
 */
#include "serve/access_log.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>

namespace bio {

namespace {

// Copies at most `most` bytes of `text`, keeping 0x21–0x7E except the backslash and writing every
// other byte as \xNN, so "a b" becomes "a\x20b". The backslash is escaped too, so a path that
// holds the literal text \x41 cannot be confused with an escape. Longer text is marked with "...".
void AppendPrintable(std::string& out, std::string_view text, std::size_t most) {
    static const char kHex[] = "0123456789abcdef";
    for (const char c : text.substr(0, most)) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte > 0x20 && byte < 0x7f && byte != '\\') {
            out += c;
        } else {
            out += "\\x";
            out += kHex[byte >> 4];
            out += kHex[byte & 15];
        }
    }
    if (text.size() > most) {
        out += "...";
    }
}

}  // namespace

std::string_view PathOfTarget(std::string_view target) {
    return target.substr(0, target.find('?'));
}

std::string AccessLogLine(std::chrono::system_clock::time_point when, std::string_view method,
                          std::string_view target, unsigned status, std::size_t bytes,
                          std::chrono::microseconds duration) {
    const auto milliseconds =
        std::chrono::duration_cast<std::chrono::milliseconds>(when.time_since_epoch()).count();
    const std::time_t seconds = static_cast<std::time_t>(milliseconds / 1000);
    // The second's text is made once a thread: gmtime_r takes a lock every thread shares.
    thread_local std::time_t madeFor = -1;
    thread_local char second[64];
    // Only the first call in a new second formats the date; 5123 ms after the epoch gives seconds
    // 5 here and the suffix ".123Z" below.
    if (seconds != madeFor) {
        std::tm utc{};
        gmtime_r(&seconds, &utc);
        std::snprintf(second, sizeof second, "%04d-%02d-%02dT%02d:%02d:%02d", utc.tm_year + 1900,
                      utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec);
        madeFor = seconds;
    }
    char stamp[96];
    std::snprintf(stamp, sizeof stamp, "%s.%03dZ", second, static_cast<int>(milliseconds % 1000));
    std::string line = stamp;
    line += ' ';
    AppendPrintable(line, method.empty() ? std::string_view("-") : method, 16);
    line += ' ';
    const std::string_view path = PathOfTarget(target);
    AppendPrintable(line, path.empty() ? std::string_view("-") : path, 256);
    char tail[80];
    // The duration arrives in microseconds and prints as milliseconds with three decimals, so 1234
    // µs becomes 1.234ms.
    std::snprintf(tail, sizeof tail, " %u %zu %.3fms\n", status, bytes,
                  static_cast<double>(duration.count()) / 1000.0);
    line += tail;
    return line;
}

void WriteAccessLog(const std::string& line) {
    std::size_t done = 0;
    while (done < line.size()) {
        const ssize_t n = ::write(STDERR_FILENO, line.data() + done, line.size() - done);
        // An interrupted write is retried, and a partial write resumes at `done`.
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return;  // a log that cannot be written does not stop the service
        }
        done += static_cast<std::size_t>(n);
    }
}

}  // namespace bio
