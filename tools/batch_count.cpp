#include "batch_count.h"

#include "usage_error.h"

namespace bio {

BatchCount CountBatchRows(std::FILE* file, const QString& fileName) {
    try {
        BatchReader reader(file, fileName);
        BatchCount count{reader.Columns(), 0};
        while (reader.Next()) {
            ++count.rows;
        }
        return count;
    } catch (const BatchFileError& e) {
        throw UsageError(QString::fromUtf8(e.what()));
    }
}

}  // namespace bio
