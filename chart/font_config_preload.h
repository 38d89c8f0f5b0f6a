#pragma once

#include <thread>

namespace bio {

// Loads fontconfig's configuration and its font caches on a thread of its own while the
// program starts Qt. Parsing the configuration is a large part of a Qt program's start that
// needs no Qt. Qt's font database asks fontconfig for it with the first text, and fontconfig
// keeps the configuration loaded first: Ready, called before the first text, waits for the
// thread, so that Qt finds the configuration loaded instead of parsing its own at the same time.
class FontConfigPreload {
  public:
    FontConfigPreload();
    ~FontConfigPreload();
    void Ready();
    FontConfigPreload(const FontConfigPreload&) = delete;
    FontConfigPreload& operator=(const FontConfigPreload&) = delete;

  private:
    std::thread thread_;
};

}  // namespace bio
