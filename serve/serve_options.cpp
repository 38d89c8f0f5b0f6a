/*
 * Reads biorhythm-serve's command line into ServeOptions. ParseServeOptions walks the arguments
 * after the program name. It splits "--option=value", or takes the next argument as the value, and
 * hands each value to NumberOf or ReadListenAddress. These throw std::invalid_argument with a
 * message naming the option. --help or --version ends parsing at once, so arguments after them are
 * never checked, and an option given twice keeps its last value.
 */
#include "serve/serve_options.h"

#include <stdexcept>

namespace bio {

namespace {

// A whole number from `low` to `high`, as the option's value.
std::size_t NumberOf(const std::string& option, const std::string& text, std::size_t low,
                     std::size_t high) {
    std::size_t value = 0;
    // At most 9 digits keeps value below 10^9, so value * 10 cannot overflow; empty text is
    // refused too. The loop still accumulates past a non-digit, but once digits is false the
    // result is thrown away.
    bool digits = !text.empty() && text.size() <= 9;
    for (const char c : text) {
        digits = digits && c >= '0' && c <= '9';
        value = value * 10 + static_cast<std::size_t>(c - '0');
    }
    if (!digits || value < low || value > high) {
        throw std::invalid_argument(option + " wants a whole number from " + std::to_string(low) +
                                    " to " + std::to_string(high) + ", not '" + text + "'");
    }
    return value;
}

}  // namespace

void ReadListenAddress(const std::string& text, std::string& host, std::string& port) {
    // The last colon splits, so an IPv6 address keeps its own colons: "[::1]:8080" gives host
    // "[::1]", then "::1", and port "8080". A text starting with a colon has no host and is
    // refused.
    const std::size_t colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0) {
        throw std::invalid_argument("--listen wants HOST:PORT, not '" + text + "'");
    }
    host = text.substr(0, colon);
    // Brackets are stripped only when something lies between them; "[]" stays as it is.
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') {
        host = host.substr(1, host.size() - 2);
    }
    // The port goes through a number and back, so leading zeros drop: "0080" becomes "80". Port 0
    // is accepted.
    port = std::to_string(NumberOf("--listen's port", text.substr(colon + 1), 0, 65535));
}

std::string ServeHelp() {
    return "Usage: biorhythm-serve [--listen HOST:PORT] [--jobs N] [--max-connections N]\n"
           "                       [--drain-delay SECONDS]\n"
           "Serves biorhythm charts over HTTP: /v1/chart.png, .jpg, .pdf and .json, "
           "/v1/span.json,\n"
           "/livez, /readyz, /version and /metrics. See biorhythm-serve(1).\n"
           "\n"
           "  --listen HOST:PORT      where to listen (default 127.0.0.1:8080); a socket passed\n"
           "                          by the service manager (LISTEN_FDS) is used instead\n"
           "  --jobs N                charts drawn at once (default: the processors this\n"
           "                          process may use)\n"
           "  --max-connections N     open connections at most (default 4096)\n"
           "  --drain-delay SECONDS   how long SIGTERM keeps serving with /readyz failing,\n"
           "                          before it stops accepting (default 5)\n"
           "  --help                  this text\n"
           "  --version               the version\n";
}

std::variant<ServeOptions, ServeAnswer> ParseServeOptions(
    const std::vector<std::string>& arguments) {
    ServeOptions options;
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        std::string option = arguments[i];
        std::string value;
        bool inlineValue = false;
        // Only an argument starting with "--" is split, at its first '=': "--listen=[::1]:80"
        // gives option "--listen" and value "[::1]:80".
        if (const std::size_t equals = option.find('=');
            option.rfind("--", 0) == 0 && equals != std::string::npos) {
            value = option.substr(equals + 1);
            option = option.substr(0, equals);
            inlineValue = true;
        }
        if (option == "--help" || option == "--version") {
            if (inlineValue) {
                throw std::invalid_argument(option + " takes no value");
            }
            return option == "--help" ? ServeAnswer::Help : ServeAnswer::Version;
        }
        if (option != "--listen" && option != "--jobs" && option != "--max-connections" &&
            option != "--drain-delay") {
            // The message quotes the whole argument, with any "=value" still attached.
            throw std::invalid_argument("unknown option '" + arguments[i] + "'");
        }
        if (!inlineValue) {
            if (i + 1 >= arguments.size()) {
                throw std::invalid_argument(option + " wants a value");
            }
            value = arguments[++i];
        }
        if (option == "--listen") {
            ReadListenAddress(value, options.host, options.port);
        } else if (option == "--jobs") {
            options.jobs = NumberOf(option, value, 1, 1024);
        } else if (option == "--max-connections") {
            options.maxConnections = NumberOf(option, value, 1, 1'000'000);
        } else {
            // drainDelay holds milliseconds, so --drain-delay 3 becomes 3000.
            options.drainDelay = std::chrono::seconds(NumberOf(option, value, 0, 20));
        }
    }
    return options;
}

}  // namespace bio
