#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

namespace bio {

// One line of the access log: the time (UTC, milliseconds), method, path, status, body size and
// duration. The target's query is never part of it: it holds names and birth dates. Bytes of
// the method or path that are not printable ASCII are written as \xNN, so that a client cannot
// start a line of its own.
std::string AccessLogLine(std::chrono::system_clock::time_point when, std::string_view method,
                          std::string_view target, unsigned status, std::size_t bytes,
                          std::chrono::microseconds duration);

// The target without its query.
std::string_view PathOfTarget(std::string_view target);

// Writes the line to standard error in one write.
void WriteAccessLog(const std::string& line);

}  // namespace bio
