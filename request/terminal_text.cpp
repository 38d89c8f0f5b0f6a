#include "request/terminal_text.h"

namespace bio {

namespace {

constexpr char32_t kEscapeBase = 0xDC00;

bool IsContinuation(unsigned char byte, unsigned char low = 0x80, unsigned char high = 0xBF) {
    return byte >= low && byte <= high;
}

// The length of the UTF-8 sequence at `at`, or 0 when the byte there starts none (an overlong
// form, a surrogate, a code point past U+10FFFF or a cut sequence).
int SequenceLength(const QByteArray& bytes, qsizetype at) {
    const auto byte = [&](qsizetype i) -> unsigned char {
        return i < bytes.size() ? static_cast<unsigned char>(bytes[i]) : 0;
    };
    const unsigned char lead = byte(at);
    if (lead < 0x80) {
        return 1;
    }
    if (lead >= 0xC2 && lead <= 0xDF) {
        return IsContinuation(byte(at + 1)) ? 2 : 0;
    }
    if (lead >= 0xE0 && lead <= 0xEF) {
        const unsigned char low = lead == 0xE0 ? 0xA0 : 0x80;
        const unsigned char high = lead == 0xED ? 0x9F : 0xBF;
        return IsContinuation(byte(at + 1), low, high) && IsContinuation(byte(at + 2)) ? 3 : 0;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        const unsigned char low = lead == 0xF0 ? 0x90 : 0x80;
        const unsigned char high = lead == 0xF4 ? 0x8F : 0xBF;
        return IsContinuation(byte(at + 1), low, high) && IsContinuation(byte(at + 2)) &&
                       IsContinuation(byte(at + 3))
                   ? 4
                   : 0;
    }
    return 0;
}

bool IsEscapedByte(char32_t code) {
    return code >= kEscapeBase + 0x80 && code <= kEscapeBase + 0xFF;
}

bool IsControl(char32_t code) {
    return code < 0x20 || (code >= 0x7F && code <= 0x9F);
}

// The bidirectional overrides, and the characters that print as nothing (a byte-order mark, a
// zero-width space or mark) and so would hide in a quoted value.
bool IsInvisibleFormat(char32_t code) {
    return (code >= 0x202A && code <= 0x202E) || (code >= 0x2066 && code <= 0x2069) ||
           (code >= 0x200B && code <= 0x200F) || (code >= 0x2060 && code <= 0x2064) ||
           code == 0x061C || code == 0xFEFF;
}

QString HexByte(unsigned value) {
    return QStringLiteral("\\x%1").arg(value, 2, 16, QLatin1Char('0'));
}

}  // namespace

QString DecodedUtf8(const QByteArray& bytes) {
    QString text;
    text.reserve(bytes.size());
    for (qsizetype at = 0; at < bytes.size();) {
        const int length = SequenceLength(bytes, at);
        if (length == 0) {
            text +=
                QChar(static_cast<char16_t>(kEscapeBase + static_cast<unsigned char>(bytes[at])));
            ++at;
        } else if (length == 3 && bytes.mid(at, 3) == "\xEF\xBB\xBF") {
            // Qt's decoder drops a byte-order mark; in a field it is a character like any other.
            text += QChar(char16_t{0xFEFF});
            at += length;
        } else {
            text += QString::fromUtf8(bytes.constData() + at, length);
            at += length;
        }
    }
    return text;
}

bool HasUndecodedBytes(const QString& text) {
    for (qsizetype at = 0; at < text.size(); ++at) {
        // The low half of a pair (a code point past U+FFFF) may fall where bytes are kept.
        if (text[at].isHighSurrogate() && at + 1 < text.size() && text[at + 1].isLowSurrogate()) {
            ++at;
        } else if (IsEscapedByte(text[at].unicode())) {
            return true;
        }
    }
    return false;
}

QString EscapedForTerminal(const QString& text) {
    QString escaped;
    escaped.reserve(text.size());
    // By hand, not toUcs4(): that would turn the lone surrogates of undecoded bytes into U+FFFD.
    for (qsizetype at = 0; at < text.size(); ++at) {
        char32_t code = text[at].unicode();
        if (text[at].isHighSurrogate() && at + 1 < text.size() && text[at + 1].isLowSurrogate()) {
            code = QChar::surrogateToUcs4(text[at], text[at + 1]);
            ++at;
        }
        if (IsEscapedByte(code)) {
            escaped += HexByte(code - kEscapeBase);
        } else if (IsControl(code)) {
            // As the bytes a UTF-8 terminal would have received.
            for (const char byte : QString::fromUcs4(&code, 1).toUtf8()) {
                escaped += HexByte(static_cast<unsigned char>(byte));
            }
        } else if (IsInvisibleFormat(code)) {
            escaped +=
                QStringLiteral("\\u%1").arg(static_cast<unsigned>(code), 4, 16, QLatin1Char('0'));
        } else {
            escaped += QString::fromUcs4(&code, 1);
        }
    }
    return escaped;
}

}  // namespace bio
