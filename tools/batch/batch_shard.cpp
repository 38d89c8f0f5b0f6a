#include "tools/batch/batch_shard.h"

#include <QStringList>
#include <algorithm>

#include "request/usage_error.h"

namespace bio {

namespace {

// A count of ASCII digits that fits an int; -1 otherwise.
int CountOf(const QString& text) {
    const bool digitsOnly = !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) {
        return c >= QLatin1Char('0') && c <= QLatin1Char('9');
    });
    bool ok = false;
    const int value = text.toInt(&ok);
    return digitsOnly && ok ? value : -1;
}

}  // namespace

bool RowInShard(int row, const BatchShard& shard) {
    return (row - 1) % shard.count + 1 == shard.index;
}

int RowsInShard(int rows, const BatchShard& shard) {
    return rows < shard.index ? 0 : (rows - shard.index) / shard.count + 1;
}

BatchShard ShardOf(const QString& text) {
    const QStringList parts = text.split(QLatin1Char('/'));
    if (parts.size() == 2) {
        const int index = CountOf(parts[0]);
        const int count = CountOf(parts[1]);
        if (index >= 1 && count >= 1 && index <= count) {
            return {index, count};
        }
    }
    throw UsageError(
        QStringLiteral("--shard wants K/N, part K of N with 1 <= K <= N (e.g. 1/4), not '%1'")
            .arg(text));
}

}  // namespace bio
