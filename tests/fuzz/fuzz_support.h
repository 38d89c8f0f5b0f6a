#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "core/entry_texts.h"
#include "core/parse_input.h"
#include "core/text_to_int.h"

namespace bio::fuzz {

// The rejection box has nobody to show it to.
class SilentReporter : public MessageReporter {
  public:
    void ShowMessage(std::string_view, std::string_view) override {}
};

// A broken invariant is a finding: abort so that libFuzzer keeps the input.
inline void Check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

// Splits a fuzzer input into the seven field texts at 0x1F bytes (missing fields stay empty,
// further separators go into the last field).
inline EntryTexts SplitFields(const std::uint8_t* data, std::size_t size) {
    EntryTexts fields;
    std::string* targets[] = {&fields.Input1,  &fields.Input2,   &fields.Input3,  &fields.I_Meno,
                              &fields.I_Rodne, &fields.Obdobie1, &fields.Obdobie2};
    std::size_t slot = 0;
    for (std::size_t i = 0; i < size; ++i) {
        const char c = static_cast<char>(data[i]);
        if (c == '\x1f' && slot < 6) {
            ++slot;
        } else {
            targets[slot]->push_back(c);
        }
    }
    return fields;
}

// The state of an accepted request for the fields, as "Prepocitaj" reads them; nothing for a
// refused request or a conversion error.
inline std::optional<CalcState> AcceptedRequest(const EntryTexts& fields) {
    CalcState state;
    SilentReporter reporter;
    try {
        if (ReadRequest(fields, state, reporter)) {
            return state;
        }
    } catch (const ConversionError&) {
    }
    return std::nullopt;
}

}  // namespace bio::fuzz
