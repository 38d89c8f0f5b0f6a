#include "request/failure.h"

#include <new>

#include "output/files/file_writer.h"

namespace bio {

namespace {

// Needs no allocation: the text of running out of memory cannot fail to be made.
Failure OutOfMemory() noexcept {
    return {QStringLiteral("out of memory")};
}

}  // namespace

Failure CaughtFailure() noexcept {
    try {
        try {
            throw;
        } catch (const FileWriteError& e) {
            QString text = QString::fromUtf8(e.what());
            if (!e.reason().isEmpty()) {
                text += QStringLiteral(": ") + e.reason();
            }
            return {text};
        } catch (const std::bad_alloc&) {
            return OutOfMemory();
        } catch (const std::exception& e) {
            return {QString::fromUtf8(e.what())};
        } catch (...) {
            return {QStringLiteral("unexpected failure")};
        }
    } catch (...) {
        return OutOfMemory();  // making the text ran out of memory
    }
}

std::optional<Failure> FailureOf(const std::exception_ptr& failure) noexcept {
    if (!failure) {
        return std::nullopt;
    }
    try {
        std::rethrow_exception(failure);
    } catch (...) {
        return CaughtFailure();
    }
}

}  // namespace bio
