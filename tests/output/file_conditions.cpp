#include "tests/output/file_conditions.h"

#include <gtest/gtest.h>

#include <sys/fsuid.h>
#include <unistd.h>
#include <QFile>

namespace bio::test {

struct stat StatOf(const QString& path) {
    struct stat info {};
    EXPECT_EQ(stat(QFile::encodeName(path).constData(), &info), 0) << path.toStdString();
    return info;
}

struct stat LinkStatOf(const QString& path) {
    struct stat info {};
    EXPECT_EQ(lstat(QFile::encodeName(path).constData(), &info), 0) << path.toStdString();
    return info;
}

mode_t ModeOf(const QString& path) {
    return StatOf(path).st_mode & 07777;
}

FileSizeLimit::FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &old_limit_);
    old_handler_ = std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{bytes, old_limit_.rlim_max};
    ok_ = setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

FileSizeLimit::~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &old_limit_);
    std::signal(SIGXFSZ, old_handler_);
}

ScopedOrdinaryUser::ScopedOrdinaryUser() {
    if (geteuid() != 0) {
        ok_ = true;
        return;
    }
    // setfsuid answers with the previous id; asking again with an invalid id reads it back.
    setfsgid(kOrdinaryGroup);
    setfsuid(kOrdinaryUser);
    switched_ = true;
    ok_ = setfsuid(uid_t(-1)) == static_cast<int>(kOrdinaryUser) &&
          setfsgid(gid_t(-1)) == static_cast<int>(kOrdinaryGroup);
}

ScopedOrdinaryUser::~ScopedOrdinaryUser() {
    if (switched_) {
        setfsuid(0);
        setfsgid(0);
    }
}

}  // namespace bio::test
