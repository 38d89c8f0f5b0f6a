#include "tools/batch/batch_count.h"

#include "tools/usage_error.h"

namespace bio {

BatchCount CountBatchRows(std::FILE* file, const QString& fileName) {
    try {
        BatchReader reader(file, fileName);
        return BatchCount{reader.Columns(), reader.CountRest()};
    } catch (const BatchFileError& e) {
        throw UsageError(QString::fromUtf8(e.what()));
    }
}

}  // namespace bio
