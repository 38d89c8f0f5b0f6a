#include "batch_csv.h"

#include <csv.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <string_view>

#include "terminal_text.h"

namespace bio {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// No field may grow past this: a file without any line end must not take all memory.
constexpr std::size_t kMaxRecordBuffer = 1 << 20;

void* BoundedRealloc(void* block, std::size_t size) {
    return size > kMaxRecordBuffer ? nullptr : std::realloc(block, size);
}

// RFC 4180 keeps spaces around unquoted fields; libcsv would trim them.
int NoSpaces(unsigned char) {
    return 0;
}

struct ReadState {
    const BatchReader::RowHandler* onRow = nullptr;
    QString fileName;
    BatchColumns columns;
    QStringList fields;
    bool headerSeen = false;
    int row = 0;
};

void TakeColumns(ReadState& state) {
    struct Needed {
        const char* name;
        int BatchColumns::*column;
        bool required;
    };
    static const Needed kNeeded[] = {
        {"day", &BatchColumns::day, true},
        {"month", &BatchColumns::month, true},
        {"year", &BatchColumns::year, true},
        {"name", &BatchColumns::name, true},
        {"maiden", &BatchColumns::maiden, false},
        {"period_month", &BatchColumns::periodMonth, true},
        {"period_year", &BatchColumns::periodYear, true},
    };
    BatchColumns& columns = state.columns;
    columns.count = static_cast<int>(state.fields.size());
    for (const Needed& needed : kNeeded) {
        const QString name = QString::fromLatin1(needed.name);
        const int first = static_cast<int>(state.fields.indexOf(name));
        if (first >= 0 && state.fields.indexOf(name, first + 1) >= 0) {
            throw UsageError(QStringLiteral("%1: the header names the column %2 twice")
                                 .arg(state.fileName, name));
        }
        columns.*needed.column = first;
    }
    QStringList missing;
    for (const Needed& needed : kNeeded) {
        if (needed.required && columns.*needed.column < 0) {
            missing << QString::fromLatin1(needed.name);
        }
    }
    if (!missing.isEmpty()) {
        throw UsageError(QStringLiteral("%1: the header lacks the column%2 %3")
                             .arg(state.fileName, missing.size() > 1 ? "s" : "",
                                  missing.join(QLatin1String(", "))));
    }
}

void OnField(void* data, std::size_t size, void* context) {
    auto& state = *static_cast<ReadState*>(context);
    // Bytes that are not UTF-8 are kept, for the row to be refused naming its column.
    state.fields << DecodedUtf8(
        QByteArray(static_cast<const char*>(data), static_cast<qsizetype>(size)));
}

void OnRecord(int, void* context) {
    auto& state = *static_cast<ReadState*>(context);
    if (!state.headerSeen) {
        state.headerSeen = true;
        TakeColumns(state);
    } else {
        (*state.onRow)(++state.row, state.fields);
    }
    state.fields.clear();
}

// libcsv is C: an exception must not unwind through it, so the callbacks keep the first one
// and the parse stops there.
struct GuardedState {
    ReadState state;
    std::exception_ptr failure;
};

void GuardedField(void* data, std::size_t size, void* context) {
    auto& guarded = *static_cast<GuardedState*>(context);
    if (guarded.failure) {
        return;
    }
    try {
        OnField(data, size, &guarded.state);
    } catch (...) {
        guarded.failure = std::current_exception();
    }
}

void GuardedRecord(int c, void* context) {
    auto& guarded = *static_cast<GuardedState*>(context);
    if (guarded.failure) {
        return;
    }
    try {
        OnRecord(c, &guarded.state);
    } catch (...) {
        guarded.failure = std::current_exception();
    }
}

class Parser {
  public:
    Parser() {
        if (csv_init(&parser_, CSV_STRICT | CSV_STRICT_FINI | CSV_APPEND_NULL) != 0) {
            throw std::bad_alloc();
        }
        csv_set_space_func(&parser_, NoSpaces);
        csv_set_realloc_func(&parser_, BoundedRealloc);
        csv_set_free_func(&parser_, std::free);
    }
    ~Parser() { csv_free(&parser_); }
    Parser(const Parser&) = delete;
    Parser& operator=(const Parser&) = delete;

    csv_parser* Get() { return &parser_; }

  private:
    csv_parser parser_{};
};

[[noreturn]] void ThrowParseError(csv_parser* parser, const ReadState& state) {
    const int code = csv_error(parser);
    const QString what = code == CSV_ETOOBIG || code == CSV_ENOMEM
                             ? QStringLiteral("a record longer than 1 MiB")
                             : QString::fromLatin1(csv_strerror(code));
    throw BatchFileError(QStringLiteral("%1: not a CSV file after data row %2: %3")
                             .arg(state.fileName)
                             .arg(state.row)
                             .arg(what));
}

}  // namespace

BatchColumns BatchReader::Read(std::FILE* file, const QString& fileName, const RowHandler& onRow) {
    GuardedState guarded;
    guarded.state.onRow = &onRow;
    guarded.state.fileName = fileName;
    Parser parser;
    char buffer[1 << 16];
    for (bool first = true;; first = false) {
        const std::size_t got = std::fread(buffer, 1, sizeof buffer, file);
        // The byte-order mark goes before the parser sees it, so that a quoted first header
        // field ("\"day\"", as Python's csv and R write it) still opens with its quote.
        const std::size_t skip =
            first && got >= kByteOrderMark.size() &&
                    std::memcmp(buffer, kByteOrderMark.data(), kByteOrderMark.size()) == 0
                ? kByteOrderMark.size()
                : 0;
        if (got > skip && csv_parse(parser.Get(), buffer + skip, got - skip, GuardedField,
                                    GuardedRecord, &guarded) != got - skip) {
            if (guarded.failure) {
                std::rethrow_exception(guarded.failure);
            }
            ThrowParseError(parser.Get(), guarded.state);
        }
        if (guarded.failure) {
            std::rethrow_exception(guarded.failure);
        }
        if (got < sizeof buffer) {
            if (std::ferror(file)) {
                throw BatchFileError(
                    QStringLiteral("%1: cannot read: %2")
                        .arg(fileName, QString::fromLocal8Bit(std::strerror(errno))));
            }
            if (std::feof(file)) {
                break;
            }
        }
    }
    if (csv_fini(parser.Get(), GuardedField, GuardedRecord, &guarded) != 0) {
        if (guarded.failure) {
            std::rethrow_exception(guarded.failure);
        }
        ThrowParseError(parser.Get(), guarded.state);
    }
    if (guarded.failure) {
        std::rethrow_exception(guarded.failure);
    }
    if (!guarded.state.headerSeen) {
        throw UsageError(QStringLiteral("%1: the file is empty; it needs a header line naming the "
                                        "columns day,month,year,name,maiden,period_month,"
                                        "period_year")
                             .arg(fileName));
    }
    return guarded.state.columns;
}

ChartRequest BatchReader::RequestOf(const BatchColumns& columns, const QStringList& fields) {
    if (fields.size() != columns.count) {
        throw std::runtime_error(QStringLiteral("has %1 fields, the header %2")
                                     .arg(fields.size())
                                     .arg(columns.count)
                                     .toStdString());
    }
    const auto at = [&](int column) { return column < 0 ? QString() : fields[column]; };
    for (const auto& [column, name] :
         {std::pair{columns.name, "name"}, std::pair{columns.maiden, "maiden"}}) {
        // The numbers are checked as digits later; the names would be drawn with U+FFFD.
        if (HasUndecodedBytes(at(column))) {
            throw std::runtime_error(
                QStringLiteral("the column %1 is not UTF-8 text: '%2'; convert the file first, "
                               "e.g. iconv -f WINDOWS-1250 -t UTF-8")
                    .arg(QLatin1String(name), EscapedForTerminal(at(column)))
                    .toStdString());
        }
    }
    return {at(columns.day),    at(columns.month),       at(columns.year),      at(columns.name),
            at(columns.maiden), at(columns.periodMonth), at(columns.periodYear)};
}

}  // namespace bio
