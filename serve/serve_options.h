#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace bio {

struct ServeOptions {
    std::string host = "127.0.0.1";
    std::string port = "8080";
    std::size_t jobs = 0;  // 0: the processors the process may use
    std::size_t maxConnections = 4096;
    std::chrono::milliseconds drainDelay{5000};
};

enum class ServeAnswer { Help, Version };

// The command line (program name first): options, or help or version. Throws
// std::invalid_argument with a message naming the option for anything else.
std::variant<ServeOptions, ServeAnswer> ParseServeOptions(
    const std::vector<std::string>& arguments);

// "HOST:PORT", "[v6]:PORT"; throws std::invalid_argument.
void ReadListenAddress(const std::string& text, std::string& host, std::string& port);

std::string ServeHelp();

}  // namespace bio
