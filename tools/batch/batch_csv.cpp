#include "tools/batch/batch_csv.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string_view>

#include "request/chart_request.h"

namespace bio {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// No field may grow past this: a file without any line end must not take all memory.
constexpr std::size_t kMaxRecordBuffer = 1 << 20;

constexpr std::size_t kReadSize = 1 << 16;

void* BoundedRealloc(void* block, std::size_t size) {
    return size > kMaxRecordBuffer ? nullptr : std::realloc(block, size);
}

// RFC 4180 keeps spaces around unquoted fields; libcsv would trim them.
int NoSpaces(unsigned char) {
    return 0;
}

QString ColumnName(const RequestField& field) {
    return FieldName(field, FieldNaming::Columns);
}

// Lines end at a line feed; a CR before it goes as a space does at a field's end (libcsv drops
// those), which is how CR LF still ends a line.
int IsLineFeed(unsigned char c) {
    return c == '\n';
}

int IsCarriageReturn(unsigned char c) {
    return c == '\r';
}

// The header line at the start of a file, quoted text passed over, and how it ends.
struct HeaderLine {
    std::string_view text;
    bool ends = false;          // a line end was found
    bool endsInBareCr = false;  // that end is a CR with no LF after it
};

HeaderLine HeaderLineOf(std::string_view start) {
    bool quoted = false;
    for (std::size_t i = 0; i < start.size(); ++i) {
        const char c = start[i];
        if (c == '"') {
            quoted = !quoted;
        } else if (!quoted && c == '\n') {
            return {start.substr(0, i), true, false};
        } else if (!quoted && c == '\r' && i + 1 < start.size()) {
            return {start.substr(0, i), true, start[i + 1] != '\n'};
        } else if (!quoted && c == '\r') {
            return {start.substr(0, i), false, false};  // what follows decides
        }
    }
    return {start, false, false};
}

// The header's column names with `separator` between them, quotes taken off.
std::vector<std::string> SplitHeader(std::string_view line, char separator) {
    std::vector<std::string> names(1);
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '"' && quoted && i + 1 < line.size() && line[i + 1] == '"') {
            names.back() += '"';
            ++i;
        } else if (c == '"') {
            quoted = !quoted;
        } else if (!quoted && c == separator) {
            names.emplace_back();
        } else {
            names.back() += c;
        }
    }
    return names;
}

// How many of the columns a chart needs are among `names`.
std::size_t RequiredColumnsIn(const std::vector<std::string>& names) {
    return static_cast<std::size_t>(
        std::count_if(kRequestFields.begin(), kRequestFields.end(), [&](const RequestField& f) {
            return f.required && std::find(names.begin(), names.end(), f.column) != names.end();
        }));
}

QString SeparatorName(char separator) {
    switch (separator) {
        case ';':
            return QStringLiteral("semicolons");
        case '\t':
            return QStringLiteral("tabs");
        default:
            return QStringLiteral("commas");
    }
}

}  // namespace

BatchReader::BatchReader(std::FILE* file, const QString& fileName)
    : file_(file), fileName_(fileName) {
    if (csv_init(&parser_, CSV_STRICT | CSV_STRICT_FINI | CSV_APPEND_NULL) != 0) {
        throw std::bad_alloc();
    }
    csv_set_space_func(&parser_, NoSpaces);
    csv_set_realloc_func(&parser_, BoundedRealloc);
    // libcsv grows a field's buffer by this much at a time; its default of 128 bytes makes a
    // long field cost a copy of all of it every 128 bytes, which grows with the square of its
    // length where realloc cannot grow in place (as under AddressSanitizer).
    csv_set_blk_size(&parser_, kReadSize);
    csv_set_free_func(&parser_, std::free);
    try {
        while (ready_.empty() && !ended_) {
            ReadMore();
        }
        if (ready_.empty()) {
            if (deferred_) {
                std::rethrow_exception(deferred_);
            }
            throw BatchFileError(QStringLiteral("%1: the file is empty; it needs a header line "
                                                "naming the columns day,month,year,name,maiden,"
                                                "period_month,period_year")
                                     .arg(fileName_));
        }
        TakeColumns(ready_.front());
        ready_.pop_front();
    } catch (...) {
        csv_free(&parser_);
        throw;
    }
}

BatchReader::~BatchReader() {
    csv_free(&parser_);
}

std::optional<BatchRecord> BatchReader::Next() {
    while (ready_.empty() && !ended_) {
        ReadMore();
    }
    if (ready_.empty()) {
        if (deferred_) {
            std::rethrow_exception(deferred_);
        }
        return std::nullopt;
    }
    BatchRecord record{++handedOut_, std::move(ready_.front())};
    ready_.pop_front();
    return record;
}

int BatchReader::CountRest() {
    counting_ = true;
    fields_.clear();
    const int parsedBefore = parsed_;
    const int kept = static_cast<int>(ready_.size());
    ready_.clear();
    while (!ended_) {
        ReadMore();
    }
    if (deferred_) {
        std::rethrow_exception(deferred_);
    }
    return kept + parsed_ - parsedBefore;
}

void BatchReader::OnField(void* data, std::size_t size, void* self) {
    auto& reader = *static_cast<BatchReader*>(self);
    if (reader.failure_ || reader.counting_) {
        return;
    }
    try {
        // Bytes that are not UTF-8 are kept, for the row to be refused naming its column.
        reader.fields_.emplace_back(static_cast<const char*>(data), size);
    } catch (...) {
        reader.failure_ = std::current_exception();
    }
}

void BatchReader::OnRecord(int, void* self) {
    auto& reader = *static_cast<BatchReader*>(self);
    if (reader.failure_) {
        return;
    }
    if (reader.counting_) {
        ++reader.parsed_;
        return;
    }
    try {
        reader.ready_.push_back(std::move(reader.fields_));
        reader.fields_.clear();
        ++reader.parsed_;
    } catch (...) {
        reader.failure_ = std::current_exception();
    }
}

void BatchReader::ReadMore() {
    // A failure stops the reading; the rows parsed before it still go out first.
    try {
        // The first reading takes the whole header line, however long, to choose the separator
        // from all of it.
        std::string buffer(kReadSize, '\0');
        std::size_t got = std::fread(buffer.data(), 1, kReadSize, file_);
        bool more = got == kReadSize;
        while (first_ && more && !HeaderLineOf(std::string_view(buffer.data(), got)).ends &&
               got <= kMaxRecordBuffer) {
            buffer.resize(got + kReadSize);
            const std::size_t next = std::fread(buffer.data() + got, 1, kReadSize, file_);
            got += next;
            more = next == kReadSize;
        }
        // The byte-order mark goes before the parser sees it, so that a quoted first header
        // field ("\"day\"", as Python's csv and R write it) still opens with its quote.
        const std::size_t skip =
            first_ && got >= kByteOrderMark.size() &&
                    std::memcmp(buffer.data(), kByteOrderMark.data(), kByteOrderMark.size()) == 0
                ? kByteOrderMark.size()
                : 0;
        if (first_) {
            TakeSeparator(std::string_view(buffer.data() + skip, got - skip));
        }
        first_ = false;
        if (got > skip && csv_parse(&parser_, buffer.data() + skip, got - skip, OnField, OnRecord,
                                    this) != got - skip) {
            ThrowParseError();
        }
        if (failure_) {
            std::rethrow_exception(failure_);
        }
        if (more) {
            return;
        }
        if (std::ferror(file_)) {
            throw BatchFileError(QStringLiteral("%1: cannot read: %2")
                                     .arg(fileName_, QString::fromLocal8Bit(std::strerror(errno))));
        }
        if (!std::feof(file_)) {
            return;
        }
        ended_ = true;
        if (csv_fini(&parser_, OnField, OnRecord, this) != 0) {
            ThrowParseError();
        }
        if (failure_) {
            std::rethrow_exception(failure_);
        }
    } catch (...) {
        ended_ = true;
        deferred_ = std::current_exception();
    }
}

void BatchReader::TakeSeparator(std::string_view start) {
    // Excel's "Unicode text" and other UTF-16 files: every other byte a NUL, no header to find.
    // Without a byte-order mark, the NULs beside the header's first letters give it away.
    const bool nulsBetweenLetters =
        start.size() >= 4 && ((start[0] != 0 && start[1] == 0 && start[2] != 0 && start[3] == 0) ||
                              (start[0] == 0 && start[1] != 0 && start[2] == 0 && start[3] != 0));
    if (start.starts_with("\xFF\xFE") || start.starts_with("\xFE\xFF") || nulsBetweenLetters) {
        throw BatchFileError(QStringLiteral("%1: the file is UTF-16 text, not UTF-8; convert it "
                                            "first, e.g. iconv -f UTF-16 -t UTF-8")
                                 .arg(fileName_));
    }
    const HeaderLine header = HeaderLineOf(start);
    // The separator that gives the header every column a chart needs: a column that is ignored
    // may hold another separator in its name ("Poznamka, ine" in a semicolon file). Where none
    // does, the one that gives the most of them, the first of a comma, a semicolon (what
    // spreadsheets write where the comma is the decimal sign) and a tab; the message names it.
    std::size_t most = 0;
    separator_ = ',';
    for (const char candidate : {',', ';', '\t'}) {
        const std::size_t found = RequiredColumnsIn(SplitHeader(header.text, candidate));
        if (found > most) {
            most = found;
            separator_ = candidate;
        }
    }
    csv_set_delim(&parser_, static_cast<unsigned char>(separator_));
    // Lines end in LF or CR LF: a CR alone inside a field is then text, kept in the field, never
    // the end of a record that would shift the number of every later row. A file whose header
    // ends in a CR alone (old Macintosh text) ends every line so.
    if (!header.endsInBareCr) {
        csv_set_term_func(&parser_, IsLineFeed);
        csv_set_space_func(&parser_, IsCarriageReturn);
    }
}

void BatchReader::ThrowParseError() {
    if (failure_) {
        std::rethrow_exception(failure_);
    }
    const int code = csv_error(&parser_);
    const QString what = code == CSV_ETOOBIG || code == CSV_ENOMEM
                             ? QStringLiteral("a record longer than 1 MiB")
                             : QString::fromLatin1(csv_strerror(code));
    throw BatchFileError(QStringLiteral("%1: not a CSV file after data row %2: %3")
                             .arg(fileName_)
                             .arg(std::max(parsed_ - 1, 0))
                             .arg(what));
}

void BatchReader::TakeColumns(const std::vector<std::string>& header) {
    columns_.count = static_cast<int>(header.size());
    QStringList missing;
    for (std::size_t i = 0; i < kRequestFields.size(); ++i) {
        const RequestField& field = kRequestFields[i];
        const auto first = std::find(header.begin(), header.end(), field.column);
        if (first != header.end() &&
            std::find(first + 1, header.end(), field.column) != header.end()) {
            throw BatchFileError(QStringLiteral("%1: the header names the column %2 twice")
                                     .arg(fileName_, ColumnName(field)));
        }
        columns_.position[i] =
            first == header.end() ? -1 : static_cast<int>(first - header.begin());
        if (field.required && first == header.end()) {
            missing << ColumnName(field);
        }
    }
    QStringList partnerMissing;
    for (std::size_t i = 0; i < kPartnerFields.size(); ++i) {
        const std::string_view column = kPartnerFields[i].column;
        const auto first = std::find(header.begin(), header.end(), column);
        const QString name = PartnerFieldName(kPartnerFields[i], FieldNaming::Columns);
        if (first != header.end() && std::find(first + 1, header.end(), column) != header.end()) {
            throw BatchFileError(
                QStringLiteral("%1: the header names the column %2 twice").arg(fileName_, name));
        }
        columns_.partner[i] = first == header.end() ? -1 : static_cast<int>(first - header.begin());
        if (first == header.end()) {
            partnerMissing << name;
        }
    }
    if (!partnerMissing.isEmpty() && partnerMissing.size() < 3) {
        // A partner's date with a part missing is no date: every row would be refused.
        missing << partnerMissing;
    }
    if (!missing.isEmpty()) {
        throw BatchFileError(
            QStringLiteral("%1: the header lacks the column%2 %3 (read as separated by %4)")
                .arg(fileName_, missing.size() > 1 ? "s" : "", missing.join(QLatin1String(", ")),
                     SeparatorName(separator_)));
    }
}

EntryTexts BatchReader::RequestOf(const BatchColumns& columns, const BatchRecord& record) {
    if (std::cmp_not_equal(record.fields.size(), columns.count)) {
        throw std::runtime_error(QStringLiteral("has %1 fields, the header %2")
                                     .arg(record.fields.size())
                                     .arg(columns.count)
                                     .toStdString());
    }
    EntryTexts request;
    for (std::size_t i = 0; i < kRequestFields.size(); ++i) {
        const int position = columns.position[i];
        if (position >= 0) {
            request.*kRequestFields[i].text = record.fields[static_cast<std::size_t>(position)];
        }
    }
    for (const auto text : {&EntryTexts::I_Meno, &EntryTexts::I_Rodne}) {
        // The numbers are checked as digits later; the names would be drawn with U+FFFD.
        const QString value = FieldText(request.*text);
        if (HasUndecodedBytes(value)) {
            throw std::runtime_error(
                QStringLiteral("the column %1 is not UTF-8 text: '%2'; convert the file first, "
                               "e.g. iconv -f WINDOWS-1250 -t UTF-8")
                    .arg(ColumnName(FieldOf(text)), EscapedForTerminal(value))
                    .toStdString());
        }
    }
    return request;
}

PartnerTexts BatchReader::PartnerOf(const BatchColumns& columns, const BatchRecord& record) {
    PartnerTexts texts;
    for (std::size_t i = 0; i < kPartnerFields.size(); ++i) {
        const int position = columns.partner[i];
        if (position >= 0 && std::cmp_less(position, record.fields.size())) {
            texts.*kPartnerFields[i].text = record.fields[static_cast<std::size_t>(position)];
        }
    }
    return texts;
}

}  // namespace bio
