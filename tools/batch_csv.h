#pragma once

#include <QString>
#include <QStringList>
#include <cstdio>
#include <functional>
#include <stdexcept>

#include "render_options.h"
#include "terminal_text.h"

namespace bio {

// A batch file that cannot be read as CSV; what() says where.
class BatchFileError : public std::runtime_error {
  public:
    // Escaped here: the text may quote outside bytes, and what() ends at a NUL.
    explicit BatchFileError(const QString& message)
        : std::runtime_error(EscapedForTerminal(message).toStdString()) {}
};

// The columns of a batch file's header, by position.
struct BatchColumns {
    int count = 0;  // fields of the header
    int day = -1;
    int month = -1;
    int year = -1;
    int name = -1;
    int maiden = -1;  // may be missing
    int periodMonth = -1;
    int periodYear = -1;
};

// Reads an RFC 4180 file (quoted fields, CR LF or LF, UTF-8; a byte-order mark is skipped) one
// record at a time: the first record is the header, each later one is handed to `onRow` with its
// number (1 for the first after the header). Memory stays that of one record. Throws UsageError
// for a header that lacks a needed column or names one twice, and BatchFileError for a file that
// is not CSV or cannot be read.
class BatchReader {
  public:
    using RowHandler = std::function<void(int row, const QStringList& fields)>;

    // Reads the whole stream.
    static BatchColumns Read(std::FILE* file, const QString& fileName, const RowHandler& onRow);

    // The request of a row; a row whose field count differs from the header's throws
    // std::runtime_error.
    static ChartRequest RequestOf(const BatchColumns& columns, const QStringList& fields);
};

}  // namespace bio
