#pragma once

#include <csv.h>

#include <QString>
#include <array>
#include <cstdio>
#include <deque>
#include <exception>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/entry_texts.h"
#include "core/request_fields.h"
#include "request/partner_birth.h"
#include "request/terminal_text.h"

namespace bio {

// A batch file that cannot be read as CSV, or whose header does not name the columns; what()
// says where.
class BatchFileError : public EscapedError {
  public:
    using EscapedError::EscapedError;
};

// Where the header put each request field: the position of kRequestFields[i]'s column, -1 when
// missing (only optional ones may be).
struct BatchColumns {
    int count = 0;  // fields of the header
    std::array<int, kRequestFields.size()> position{};
    // Of kPartnerFields' columns: all three, or -1 for each.
    std::array<int, kPartnerFields.size()> partner{-1, -1, -1};
};

// One data row: its number (1 for the first after the header) and its fields' bytes.
struct BatchRecord {
    int row = 0;
    std::vector<std::string> fields;
};

// Reads an RFC 4180 file (quoted fields, CR LF or LF, UTF-8; a byte-order mark is skipped) one
// record at a time, on request. Its separator is the first of the comma, the semicolon and the
// tab that gives the header line every needed column. A CR alone inside a field is kept in it
// (a file whose header line ends in a CR alone has CR line ends). Memory stays that of one read
// buffer's records. Throws BatchFileError for a file that is not CSV or cannot be read, and for a
// header that is missing, lacks a needed column or names one twice.
class BatchReader {
  public:
    // Reads the header.
    BatchReader(std::FILE* file, const QString& fileName);
    ~BatchReader();
    BatchReader(const BatchReader&) = delete;
    BatchReader& operator=(const BatchReader&) = delete;

    const BatchColumns& Columns() const { return columns_; }

    // The next data row; none at the end of the file.
    std::optional<BatchRecord> Next();

    // Reads the rest of the file only to count its data rows, with the errors Next would throw:
    // no field is kept, so a count costs little more than libcsv's own parse. Next finds
    // nothing after it.
    int CountRest();

    // The request of a row. A row whose field count differs from the header's, or whose name is
    // not UTF-8, throws std::runtime_error saying so.
    static EntryTexts RequestOf(const BatchColumns& columns, const BatchRecord& record);

    // The partner's fields of a row RequestOf has taken; all empty without their columns.
    static PartnerTexts PartnerOf(const BatchColumns& columns, const BatchRecord& record);

  private:
    static void OnField(void* data, std::size_t size, void* self);
    static void OnRecord(int end, void* self);
    // Parses more of the file, until a record is ready or the file ends.
    void ReadMore();
    // Chooses the separator and the line ends from the start of the file, which holds the whole
    // header line (or 1 MiB of it); refuses a UTF-16 file.
    void TakeSeparator(std::string_view start);
    [[noreturn]] void ThrowParseError();
    void TakeColumns(const std::vector<std::string>& header);

    std::FILE* file_;
    QString fileName_;
    csv_parser parser_{};
    bool first_ = true;  // no byte read yet: a byte-order mark may come
    bool ended_ = false;
    bool counting_ = false;            // records are counted, not kept
    std::exception_ptr failure_;       // thrown by a callback, kept out of libcsv's C frames
    std::exception_ptr deferred_;      // thrown once the rows before it are handed out
    std::vector<std::string> fields_;  // of the record being parsed
    std::deque<std::vector<std::string>> ready_;
    int parsed_ = 0;  // records parsed, the header included
    int handedOut_ = 0;
    BatchColumns columns_;
    char separator_ = ',';
};

}  // namespace bio
