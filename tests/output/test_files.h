#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

namespace bio::test {

std::vector<unsigned char> ReadFileBytes(const QString& path);
void WriteFileBytes(const QString& path, const QByteArray& bytes);
// Names in `folder`, hidden ones included, without "." and "..".
QStringList FolderEntries(const QString& folder);

}  // namespace bio::test
