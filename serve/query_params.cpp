/*
 * Decodes a URL query string into ordered name/value pairs. It splits on '&', then at the first
 * '=', and percent-decodes both parts with '+' as a space. Each pair is checked for broken
 * encoding, UTF-8, NUL, a known name and duplicates. The first failing pair stops decoding with a
 * 400 Refusal.
 */
#include "serve/query_params.h"

#include <algorithm>
#include <cstdint>

#include "core/text_to_int.h"

namespace bio {

namespace {

// Percent-decodes `text`; none for a "%" not followed by two hexadecimal digits.
std::optional<std::string> PercentDecoded(std::string_view text) {
    std::string out;
    // Decoding never lengthens the text, so one reservation is enough. For example, "a%2Bb+c"
    // becomes "a+b c".
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '+') {
            out += ' ';
        } else if (c != '%') {
            out += c;
        } else {
            // A '%' among the last two bytes has no room for two digits: for "%4", size 2 and i 0,
            // 2 >= 2 refuses it.
            if (i + 2 >= text.size()) {
                return std::nullopt;
            }
            const int high = HexDigitValue(text[i + 1]);
            const int low = HexDigitValue(text[i + 2]);
            if (high < 0 || low < 0) {
                return std::nullopt;
            }
            // For example, "%41" gives 4 * 16 + 1 = 65.
            out += static_cast<char>(high * 16 + low);
            i += 2;
        }
    }
    return out;
}

// A name as a refusal quotes it: printable ASCII kept, every other byte as \xNN, and cut short.
std::string Quoted(std::string_view text) {
    // Keeps the first 64 bytes only, with "..." when there were more; a byte such as 0x0a is
    // written as "\x0a".
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    for (const char c : text.substr(0, 64)) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7f) {
            out += c;
        } else {
            out += "\\x";
            out += kHex[byte >> 4];
            out += kHex[byte & 15];
        }
    }
    if (text.size() > 64) {
        out += "...";
    }
    return out;
}

}  // namespace

// Lead bytes 0x80 to 0xc1 and above 0xf4 are refused at once. After assembly, overlong 3- and
// 4-byte forms, surrogates and values above 0x10ffff are refused too; for example, e0 80 80
// assembles to 0, below 0x800, and fails.
bool IsUtf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t length = 0;
        std::uint32_t code = 0;
        if (lead < 0x80) {
            ++i;
            continue;
        } else if (lead >= 0xc2 && lead <= 0xdf) {
            length = 2;
            code = lead & 0x1fu;
        } else if (lead >= 0xe0 && lead <= 0xef) {
            length = 3;
            code = lead & 0x0fu;
        } else if (lead >= 0xf0 && lead <= 0xf4) {
            length = 4;
            code = lead & 0x07u;
        } else {
            return false;
        }
        // A sequence cut off by the end of the text is refused.
        if (i + length > text.size()) {
            return false;
        }
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xc0u) != 0x80u) {
                return false;
            }
            code = (code << 6) | (next & 0x3fu);
        }
        if ((length == 3 && code < 0x800) || (length == 4 && code < 0x10000) ||
            (code >= 0xd800 && code <= 0xdfff) || code > 0x10ffff) {
            return false;
        }
        i += length;
    }
    return true;
}

// Linear search returning the first match, or nullptr when the name is absent.
const std::string* FindParam(const QueryParams& params, std::string_view name) {
    for (const auto& [key, value] : params) {
        if (key == name) {
            return &value;
        }
    }
    return nullptr;
}

std::optional<Refusal> DecodeQuery(std::string_view query, std::span<const std::string_view> known,
                                   QueryParams& params) {
    // Cleared first. On a refusal, the pairs before the failing one are left in params.
    params.clear();
    std::size_t start = 0;
    // The condition runs while start <= size, and a trailing '&' leaves an empty last pair that
    // ends the loop. Empty pairs in the middle, as in "a=1&&b=2", are skipped, and an empty query
    // breaks at once.
    while (start <= query.size()) {
        const std::size_t end = std::min(query.find('&', start), query.size());
        const std::string_view pair = query.substr(start, end - start);
        start = end + 1;
        if (pair.empty()) {
            if (end == query.size()) {
                break;
            }
            continue;
        }
        // The name ends at the first '=', so "a=b=c" gives name "a" and value "b=c"; a pair with
        // no '=' has an empty value.
        const std::size_t equals = pair.find('=');
        const std::string_view rawName = pair.substr(0, equals);
        const std::string_view rawValue =
            equals == std::string_view::npos ? std::string_view{} : pair.substr(equals + 1);
        std::optional<std::string> name = PercentDecoded(rawName);
        // The name is checked before the known-name test, so a badly encoded name is quoted raw.
        if (!name || !IsUtf8(*name) || name->find('\0') != std::string::npos) {
            return Refusal{400, "the parameter name '" + Quoted(rawName) + "' is not well encoded",
                           "a query is name=value pairs, percent-encoded UTF-8 without NUL", ""};
        }
        // The rule lists every known name, joined with ", ".
        if (std::find(known.begin(), known.end(), *name) == known.end()) {
            std::string names;
            for (const std::string_view k : known) {
                names += names.empty() ? "" : ", ";
                names += k;
            }
            return Refusal{400, "unknown parameter '" + Quoted(*name) + "'",
                           "this endpoint takes " + names, Quoted(*name)};
        }
        // A name may appear only once; FindParam searches the pairs already accepted.
        if (FindParam(params, *name) != nullptr) {
            return Refusal{400, "the parameter '" + *name + "' is given twice",
                           "each parameter comes at most once", *name};
        }
        std::optional<std::string> value = PercentDecoded(rawValue);
        if (!value) {
            return Refusal{400, "the value of '" + *name + "' has a '%' without two hex digits",
                           "a value is percent-encoded UTF-8", *name};
        }
        if (value->find('\0') != std::string::npos) {
            return Refusal{400, "the value of '" + *name + "' holds a NUL (%00)",
                           "a value is text without NUL", *name};
        }
        if (!IsUtf8(*value)) {
            return Refusal{400, "the value of '" + *name + "' is not UTF-8",
                           "a value is percent-encoded UTF-8", *name};
        }
        // A pair is added only after all its checks pass.
        params.emplace_back(std::move(*name), std::move(*value));
        if (end == query.size()) {
            break;
        }
    }
    return std::nullopt;
}

}  // namespace bio
