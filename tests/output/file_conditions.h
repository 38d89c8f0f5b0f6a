#pragma once

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <QString>
#include <csignal>

namespace bio::test {

// The mode bits (07777) of the file `path` names, links followed.
mode_t ModeOf(const QString& path);
// stat() or lstat() of `path`; the test fails if the call does.
struct stat StatOf(const QString& path);
struct stat LinkStatOf(const QString& path);

class ScopedUmask {
  public:
    explicit ScopedUmask(mode_t mask) : old_(umask(mask)) {}
    ~ScopedUmask() { umask(old_); }
    ScopedUmask(const ScopedUmask&) = delete;
    ScopedUmask& operator=(const ScopedUmask&) = delete;

  private:
    mode_t old_;
};

// A real short write from the kernel: the file size limit stops the write part way, as a full
// disk would. SIGXFSZ is ignored so that the write fails instead of the process ending.
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    bool ok() const { return ok_; }

  private:
    rlimit old_limit_{};
    void (*old_handler_)(int) = nullptr;
    bool ok_ = false;
};

// Makes the file system judge this thread's access as that of an ordinary user (nobody), so that
// permission bits stop it also when the tests run as root: the kernel drops the file
// capabilities with the file system user id. Without effect when not running as root.
class ScopedOrdinaryUser {
  public:
    ScopedOrdinaryUser();
    ~ScopedOrdinaryUser();
    ScopedOrdinaryUser(const ScopedOrdinaryUser&) = delete;
    ScopedOrdinaryUser& operator=(const ScopedOrdinaryUser&) = delete;
    bool ok() const { return ok_; }

  private:
    bool switched_ = false;
    bool ok_ = false;
};

// The user the file system sees inside ScopedOrdinaryUser when running as root.
inline constexpr uid_t kOrdinaryUser = 65534;
inline constexpr gid_t kOrdinaryGroup = 65534;

}  // namespace bio::test
