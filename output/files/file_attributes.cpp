#include "output/files/file_attributes.h"

#include <sys/xattr.h>
#include <unistd.h>
#include <cerrno>
#include <string>
#include <string_view>
#include <vector>

namespace bio {

namespace {

bool TakeOverOwnerAndMode(int fd, const struct stat& existing) {
    struct stat fresh;
    if (fstat(fd, &fresh) != 0) {
        return false;
    }
    if (fresh.st_uid != existing.st_uid || fresh.st_gid != existing.st_gid) {
        if (fchown(fd, existing.st_uid, existing.st_gid) != 0) {
            if (geteuid() == 0) {
                return false;
            }
            // Only root may hand a file to another user; the group is still worth keeping when
            // the writer belongs to it.
            [[maybe_unused]] const int ignored = fchown(fd, uid_t(-1), existing.st_gid);
        }
    }
    // After the change of owner, which clears the set-user-ID and set-group-ID bits.
    return fchmod(fd, existing.st_mode & 07777) == 0;
}

// Reads a list or a value whose size may change between asking and reading: `read(buffer,
// size)` answers as listxattr and getxattr do. False with errno set; ENODATA for a value removed
// meanwhile.
template <typename Read>
bool ReadSized(std::vector<char>& buffer, Read read) {
    for (int attempt = 0; attempt < 8; ++attempt) {
        const ssize_t size = read(nullptr, 0);
        if (size < 0) {
            return false;
        }
        buffer.resize(static_cast<std::size_t>(size));
        if (size == 0) {
            return true;
        }
        const ssize_t got = read(buffer.data(), buffer.size());
        if (got >= 0) {
            buffer.resize(static_cast<std::size_t>(got));
            return true;
        }
        if (errno != ERANGE) {
            return false;
        }
    }
    errno = ERANGE;
    return false;
}

bool IsSecurityAttribute(const char* name) {
    return std::string_view(name).starts_with("security.");
}

// Every extended attribute of `target`, the ACL (system.posix_acl_access) among them, set on
// `fd` as it is there.
bool TakeOverExtendedAttributes(int fd, const QByteArray& target) {
    std::vector<char> names;
    if (!ReadSized(names, [&](char* data, std::size_t size) {
            return llistxattr(target.constData(), data, size);
        })) {
        // A file system without extended attributes has none to keep.
        return errno == ENOTSUP;
    }
    constexpr char kAcl[] = "system.posix_acl_access";
    bool hasAcl = false;
    std::vector<char> value;
    for (std::size_t at = 0; at < names.size();) {
        const char* name = names.data() + at;
        at += std::char_traits<char>::length(name) + 1;
        hasAcl = hasAcl || std::string_view(name) == kAcl;
        if (!ReadSized(value, [&](char* data, std::size_t size) {
                return lgetxattr(target.constData(), name, data, size);
            })) {
            if (errno == ENODATA) {
                continue;  // removed since the list was read
            }
            return false;
        }
        if (fsetxattr(fd, name, value.data(), value.size(), 0) != 0 && !IsSecurityAttribute(name)) {
            return false;
        }
    }
    // A new file takes the folder's default ACL, which the old file did not have.
    return hasAcl || fremovexattr(fd, kAcl) == 0 || errno == ENODATA || errno == ENOTSUP;
}

}  // namespace

bool TakeOverAttributes(int fd, const QByteArray& target, const struct stat& existing) {
    // The ACL after the mode: fchmod would set the ACL's mask from the group bits.
    return TakeOverOwnerAndMode(fd, existing) && TakeOverExtendedAttributes(fd, target);
}

}  // namespace bio
