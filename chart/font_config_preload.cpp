#include "font_config_preload.h"

#include <fontconfig/fontconfig.h>

#include <system_error>

namespace bio {

FontConfigPreload::FontConfigPreload() {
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
