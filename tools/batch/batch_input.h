#pragma once

#include <QString>
#include <cstdio>
#include <memory>

#include "tools/tool_io.h"

namespace bio {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// The batch file ready to be read twice, with the name messages give it ("stdin" for "-").
struct BatchInput {
    FilePtr file;
    QString name;
    long start = 0;  // where its rows begin, for the second reading
};

// Opens the batch file. Standard input and pipes are copied to an unnamed file in TMPDIR (else
// /tmp) first; a seekable file is read from where it stands, as cat would: a caller may have
// read lines of it. Throws UsageError.
BatchInput OpenBatchInput(const QString& path, ToolIo& io);

// Goes back to where the rows begin. Throws UsageError.
void RewindBatchInput(BatchInput& input);

}  // namespace bio
