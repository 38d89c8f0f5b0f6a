#pragma once

#include <string>

namespace bio {

// Why a request is not answered as asked: its status and the three texts its JSON body carries.
struct Refusal {
    unsigned status = 400;
    std::string error;  // what is wrong, as the command line says it
    std::string rule;   // the rule it breaks, and how to ask instead where there is a way
    std::string field;  // the parameter or header it is about; empty for none
};

// {"error": ..., "rule": ..., "field": ...} and a newline.
std::string RefusalJson(const Refusal& refusal);

// `text` as the contents of a JSON string (quotes, backslashes and control characters escaped).
std::string JsonEscaped(const std::string& text);

}  // namespace bio
