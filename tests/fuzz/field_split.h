#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "entry_texts.h"

namespace bio::fuzz {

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

}  // namespace bio::fuzz
