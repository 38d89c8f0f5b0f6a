#include "tests/output/test_files.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

namespace bio::test {

std::vector<unsigned char> ReadFileBytes(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "cannot read " << path.toStdString();
        return {};
    }
    const QByteArray bytes = file.readAll();
    return {bytes.begin(), bytes.end()};
}

void WriteFileBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
}

QStringList FolderEntries(const QString& folder) {
    return QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

QByteArray ToPpm(const QImage& image) {
    QByteArray ppm = QByteArray("P6\n") + QByteArray::number(image.width()) + " " +
                     QByteArray::number(image.height()) + "\n255\n";
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            ppm.append(char(qRed(pixel)));
            ppm.append(char(qGreen(pixel)));
            ppm.append(char(qBlue(pixel)));
        }
    }
    return ppm;
}

}  // namespace bio::test
