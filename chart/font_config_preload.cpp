#include "chart/font_config_preload.h"

#include <fontconfig/fontconfig.h>
#include <sys/resource.h>

#include <system_error>

namespace bio {

FontConfigPreload::FontConfigPreload() {
    // Under a limit of address space a thread's stack and malloc's arena for it are taken from
    // what fontconfig and Qt need: there the configuration loads where Qt asks for it.
    struct rlimit limit;
    if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur != RLIM_INFINITY) {
        return;
    }
    try {
        thread_ = std::thread([] { FcInit(); });
    } catch (const std::system_error&) {
        // No thread to spare: Qt loads the configuration itself, as it always could.
    }
}

FontConfigPreload::~FontConfigPreload() {
    Ready();
}

void FontConfigPreload::Ready() {
    if (thread_.joinable()) {
        thread_.join();
    }
}

}  // namespace bio
