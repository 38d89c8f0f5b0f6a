// The floor for one chart's whole process: a bare Qt Gui program that starts offscreen, writes
// one text in the chart's font into a 640 x 480 image and saves it as JPEG. libjpeg is called
// directly, as the renderer does, so Qt's image format plugins stay out of the floor.
// Usage: minimal_render OUTPUT.jpg
#include <cstdio>  // jpeglib.h needs FILE

#include <jpeglib.h>

#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

namespace {

bool WriteJpeg(const QImage& image, const char* path) {
    std::FILE* file = std::fopen(path, "wb");
    if (file == nullptr) {
        return false;
    }
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, file);
    info.image_width = static_cast<JDIMENSION>(image.width());
    info.image_height = static_cast<JDIMENSION>(image.height());
    info.input_components = 4;
    info.in_color_space = JCS_EXT_BGRX;
    jpeg_set_defaults(&info);
    info.dct_method = JDCT_FLOAT;
    jpeg_set_quality(&info, 90, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row =
            const_cast<JSAMPROW>(image.constScanLine(static_cast<int>(info.next_scanline)));
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return std::fclose(file) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QImage image(640, 480, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QFont font(QStringLiteral("Courier New"));
        font.setBold(true);
        font.setPixelSize(12);
        QPainter painter(&image);
        painter.setFont(font);
        painter.drawText(31, 49, QStringLiteral("Spracovane dna:"));
    }
    return WriteJpeg(image, argv[1]) ? 0 : 1;
}
