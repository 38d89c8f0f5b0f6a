#pragma once

#include <QString>

namespace bio {

// One of N equal parts of a batch, for runs on several machines or processes that together
// write exactly the files of one run. Row n (1 for the first row after the header) belongs to
// shard ((n - 1) mod N) + 1: the rows are dealt out in turn, so every shard gets its share of the
// long rows wherever they stand in the file.
struct BatchShard {
    int index = 1;  // K, 1 to count
    int count = 1;  // N
};

// Whether row `row` (1 or more) belongs to `shard`.
bool RowInShard(int row, const BatchShard& shard);

// The rows of `rows` in all that belong to `shard`.
int RowsInShard(int rows, const BatchShard& shard);

// Reads --shard's "K/N": two numbers of ASCII digits, 1 <= K <= N. Throws UsageError naming the
// option and quoting the text.
BatchShard ShardOf(const QString& text);

}  // namespace bio
