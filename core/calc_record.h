#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace bio {

// The record text that the entry fields are joined into and then read back from. It grows as
// needed, so names of any length are kept whole.
class CalcRecord {
  public:
    // Nominal room of the record; more is taken when a long name needs it.
    static constexpr std::size_t kNominalCapacity = 5004;

    CalcRecord();

    void Clear();
    void AppendText(std::string_view text);
    void AppendCodes(const std::vector<std::uint32_t>& codes);

    // The code (0..255) at ReadPos; ReadPos then moves on by one. Past the end it gives 0.
    std::uint8_t ReadChar();
    // Decimal digits at ReadPos as a number, saturating at the largest 32-bit value. Leaves
    // ReadPos on the first character that is not a digit; where none stands, gives 0.
    std::int32_t ReadNumber();

    // Marks the current end as the start of the period digits. The reading goes there directly
    // after the birth date, so nothing a name holds can stand in for the period.
    void MarkPeriodStart() { periodStart_ = text_.size(); }
    std::size_t PeriodStart() const { return periodStart_; }

    const std::string& Text() const { return text_; }
    std::size_t Length() const { return text_.size(); }

    std::size_t ReadPos = 0;

  private:
    std::string text_;
    std::size_t periodStart_ = 0;
};

// Characters staged on their way into the record, one 32-bit slot each. Each staging refills
// it from the first slot.
class StagingBuffer {
  public:
    // Stages only the characters "0" to "9" and ".", in order.
    void StageDigits(std::string_view text);
    // Stages every character, in order.
    void StageText(std::string_view text);

    const std::vector<std::uint32_t>& Codes() const { return codes_; }
    std::size_t Count() const { return codes_.size(); }

  private:
    std::vector<std::uint32_t> codes_;
};

}  // namespace bio
