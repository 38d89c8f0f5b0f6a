#include "output/files/failure.h"

#include <exception>
#include <new>

#include "output/files/file_writer.h"

namespace bio {

Failure OutOfMemory() noexcept {
    return {QStringLiteral("out of memory")};
}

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

}  // namespace bio
