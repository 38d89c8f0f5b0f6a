#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>
#include <vector>

namespace bio::test {

std::vector<unsigned char> ReadFileBytes(const QString& path);
void WriteFileBytes(const QString& path, const QByteArray& bytes);
// Names in `folder`, hidden ones included, without "." and "..".
QStringList FolderEntries(const QString& folder);
// The image's pixels as a binary PPM, the input cjpeg reads.
QByteArray ToPpm(const QImage& image);

}  // namespace bio::test
