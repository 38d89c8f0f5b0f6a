/*
 * Turns a Refusal into the JSON body the service answers with. JsonEscaped makes each text fit
 * inside a JSON string, and RefusalJson joins the three escaped texts into one object followed by
 * a newline.
 */
#include "serve/refusal.h"

#include <cstdio>

namespace bio {

std::string JsonEscaped(const std::string& text) {
    std::string out;
    out.reserve(text.size() + 8);
    for (const char c : text) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\r':
                out += "\\r";
                break;
            default:
                if (static_cast<unsigned char>(c) < 0x20) {
                    char escape[8];
                    std::snprintf(escape, sizeof escape, "\\u%04x",
                                  static_cast<unsigned>(static_cast<unsigned char>(c)));
                    out += escape;
                } else {
                    out += c;
                }
        }
    }
    return out;
}

std::string RefusalJson(const Refusal& refusal) {
    return "{\"error\":\"" + JsonEscaped(refusal.error) + "\",\"rule\":\"" +
           JsonEscaped(refusal.rule) + "\",\"field\":\"" + JsonEscaped(refusal.field) + "\"}\n";
}

}  // namespace bio
