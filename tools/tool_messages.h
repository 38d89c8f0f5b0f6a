#pragma once

#include <QString>
#include <QStringList>
#include <exception>
#include <optional>
#include <vector>

namespace bio {

class ToolIo;

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;  // a refused request, or a chart that was not written
inline constexpr int kExitUsage = 2;

// Why something the tool was asked to do did not happen, in the words its user reads: made where
// the failure is caught, carried to where it is reported.
struct Failure {
    QString text;
};

// The failure being handled; called inside a catch block. A failed write gets the system's
// reason added ("Cannot create file X: Permission denied"); running out of memory, also while
// the text is made, says "out of memory".
Failure CaughtFailure() noexcept;
// CaughtFailure for a failure handed over from elsewhere; null: none.
std::optional<Failure> FailureOf(const std::exception_ptr& failure) noexcept;

// Writes "biorhythm-render: " and each line to standard error, its control characters escaped.
void ReportError(ToolIo& io, const QStringList& lines);
void ReportFailure(ToolIo& io, const Failure& failure);
// A batch row's failures, each line naming the row.
void ReportRowFailures(ToolIo& io, int row, const std::vector<Failure>& failures);

}  // namespace bio
