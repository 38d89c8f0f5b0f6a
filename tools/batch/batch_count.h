#pragma once

#include <QString>
#include <cstdio>

#include "tools/batch/batch_csv.h"

namespace bio {

// What the first reading of a batch file finds: its columns and its number of data rows.
struct BatchCount {
    BatchColumns columns;
    int rows = 0;
};

// Reads the whole file once: file names get the digits of the last row's number, and nothing is
// drawn from a file that is not CSV. Throws UsageError, naming what is wrong and where.
BatchCount CountBatchRows(std::FILE* file, const QString& fileName);

}  // namespace bio
