#pragma once

#include <QByteArray>
#include <QString>
#include <stdexcept>

namespace bio {

// Bytes from outside (a CSV field, an argument) as text: UTF-8 where they are UTF-8, and each
// byte that is not kept as the lone surrogate U+DC80 + (byte - 0x80), as Python's
// "surrogateescape" does. No valid UTF-8 decodes to a lone surrogate, so nothing is lost and
// nothing is mistaken.
QString DecodedUtf8(const QByteArray& bytes);

// Whether `text` holds a byte DecodedUtf8 could not decode.
bool HasUndecodedBytes(const QString& text);

// `text` safe to print on a terminal: control characters (C0, DEL, C1), the bidirectional
// overrides, the characters that show nothing (a byte-order mark, zero-width ones) and undecoded
// bytes become \xNN (\uNNNN for the overrides and the invisible ones), so that a field holding
// ESC ]0;… cannot retitle the terminal, a NUL cannot cut the message and a mark before "day"
// is seen. Applying it twice gives the same text.
QString EscapedForTerminal(const QString& text);

// An error whose text may quote outside bytes: escaped when made, since what() ends at a NUL
// and the text goes to a terminal.
class EscapedError : public std::runtime_error {
  public:
    explicit EscapedError(const QString& message)
        : std::runtime_error(EscapedForTerminal(message).toStdString()) {}
};

}  // namespace bio
