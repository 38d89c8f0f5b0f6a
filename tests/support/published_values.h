#pragma once

#include <array>
#include <vector>

// The published table values and curve points of the chart, in one place for the calculation,
// renderer and tool tests.

namespace bio::test {

// Birth on the first day of the period month: day number 0, all phases 0. Points are the curve's
// y for days 0..8 (day 0 on the value axis), values the table of days 1..8; physical, emotional,
// intellectual.
inline const std::array<std::vector<int>, 3> kBirthMonthPoints = {
    std::vector<int>{240, 216, 192, 169, 150, 136, 128, 126, 131},
    std::vector<int>{236, 216, 196, 177, 160, 146, 135, 128, 126},
    std::vector<int>{233, 216, 199, 183, 167, 154, 143, 134, 129}};
inline const std::array<std::vector<int>, 3> kBirthMonthValues = {
    std::vector<int>{0, 2, 4, 6, 7, 8, 8, 8}, std::vector<int>{0, 2, 3, 5, 7, 8, 8, 9},
    std::vector<int>{0, 1, 3, 4, 6, 7, 8, 8}};

// Phases 0, 3 and 5, as for born 15.6.1980 and period 3/2000 (day number 7199): the emotional
// row and curve of days 1..5, the intellectual row of days 1..5.
inline constexpr int kDay7199 = 7199;
inline const std::vector<int> kPhase3EmotionalValues = {5, 7, 8, 8, 9};
inline const std::vector<int> kPhase3EmotionalPoints = {160, 146, 135, 128, 126};
inline const std::vector<int> kPhase5IntellectualValues = {7, 8, 8, 8, 8};

}  // namespace bio::test
