// libjpeg's fatal errors come back as exceptions, outside libjpeg, with the object released
// (the sanitizer build runs these for leaks and bad frees).
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <cstdio>  // jpeglib.h needs FILE

#include <jpeglib.h>

#include <jerror.h>
#include <sys/resource.h>
#include <unistd.h>

#include <fstream>
#include <ostream>
#include <string>

#include "output/chart_file.h"
#include "output/jpeg/jpeg_export.h"
#include "tests/output/test_files.h"
#include "tests/support/under_asan.h"

namespace bio {
namespace {

struct FailureCase {
    const char* name;
    QImage image;
    int code;
};

void PrintTo(const FailureCase& c, std::ostream* os) {
    *os << c.name;
}

std::string CaseName(const testing::TestParamInfo<FailureCase>& tested) {
    return tested.param.name;
}

class JpegEncoderFailure : public testing::TestWithParam<FailureCase> {};

TEST_P(JpegEncoderFailure, ThrowsJpegErrorWithLibjpegsCode) {
    const FailureCase& c = GetParam();
    try {
        EncodeChartJpeg(c.image);
        FAIL() << "no error";
    } catch (const JpegError& e) {
        EXPECT_EQ(e.code(), c.code);
        EXPECT_EQ(std::string(e.what()), "JPEG error #" + std::to_string(c.code));
    }
}

TEST_P(JpegEncoderFailure, SavingCreatesNoFileAndKeepsAnExistingOne) {
    const FailureCase& c = GetParam();
    QTemporaryDir dir;
    const QString fresh = dir.filePath(QStringLiteral("fresh.jpg"));
    const QString existing = dir.filePath(QStringLiteral("existing.jpg"));
    test::WriteFileBytes(existing, "old content");
    EXPECT_THROW(SaveChartFile(c.image, fresh, ChartFileFormat::Jpeg), JpegError);
    EXPECT_THROW(SaveChartFile(c.image, existing, ChartFileFormat::Jpeg), std::runtime_error);
    EXPECT_EQ(test::FolderEntries(dir.path()), QStringList{QStringLiteral("existing.jpg")});
    const std::vector<unsigned char> kept = test::ReadFileBytes(existing);
    EXPECT_EQ(std::string(kept.begin(), kept.end()), "old content");
}

INSTANTIATE_TEST_SUITE_P(
    Images, JpegEncoderFailure,
    testing::Values(FailureCase{"Null", QImage(), JERR_EMPTY_IMAGE},
                    FailureCase{"TooWide", QImage(JPEG_MAX_DIMENSION + 1, 1, QImage::Format_RGB32),
                                JERR_IMAGE_TOO_BIG},
                    FailureCase{"TooTall", QImage(1, JPEG_MAX_DIMENSION + 1, QImage::Format_RGB32),
                                JERR_IMAGE_TOO_BIG}),
    CaseName);

TEST(JpegFailureMapping, OutOfMemoryReadsExactlyOutOfMemory) {
    try {
        ThrowJpegFailure(JERR_OUT_OF_MEMORY);
        FAIL() << "no error";
    } catch (const OutOfMemoryError& e) {
        EXPECT_STREQ(e.what(), "Out of memory");
    }
    try {
        ThrowJpegFailure(JERR_EMPTY_IMAGE);
        FAIL() << "no error";
    } catch (const JpegError& e) {
        EXPECT_EQ(e.code(), JERR_EMPTY_IMAGE);
    }
}

#ifndef BIORHYTHM_UNDER_ASAN
long DataSegmentBytes() {
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == "VmData:") {
            long kib = 0;
            status >> kib;
            return kib * 1024;
        }
    }
    return -1;
}

// Runs in the child: leaves 1 MiB of room for new data, encodes, and exits 0 when the error was
// exactly "Out of memory".
[[noreturn]] void EncodeUnderDataLimit(const QImage& image) {
    const long used = DataSegmentBytes();
    if (used <= 0) {
        std::_Exit(2);
    }
    const rlim_t room = rlim_t(used) + 1024 * 1024;
    const rlimit limit{room, room};
    if (setrlimit(RLIMIT_DATA, &limit) != 0) {
        std::_Exit(3);
    }
    try {
        EncodeChartJpeg(image);
        std::_Exit(4);
    } catch (const OutOfMemoryError& e) {
        std::fprintf(stderr, "caught: %s\n", e.what());
        std::_Exit(std::string(e.what()) == "Out of memory" ? 0 : 5);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "caught other: %s\n", e.what());
        std::_Exit(6);
    }
}

#endif

// A real allocation failure inside libjpeg: in a child process whose data limit leaves room for
// small allocations but not for the compressor's row buffers of a 65500-pixel-wide image.
TEST(JpegOutOfMemory, AllocationFailureInsideLibjpegReportsOutOfMemory) {
#ifdef BIORHYTHM_UNDER_ASAN
    GTEST_SKIP() << "the address sanitizer's allocator does not honour RLIMIT_DATA";
#else
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const QImage wide(JPEG_MAX_DIMENSION, 16, QImage::Format_RGB32);
    ASSERT_FALSE(wide.isNull());
    EXPECT_EXIT(EncodeUnderDataLimit(wide), testing::ExitedWithCode(0), "caught: Out of memory");
#endif
}

}  // namespace
}  // namespace bio
