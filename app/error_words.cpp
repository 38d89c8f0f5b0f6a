#include "app/error_words.h"

#include <cstring>

#include "output/files/file_writer.h"
#include "output/pages/chart_printer.h"

namespace bio {

namespace {

bool StartsWith(const char* text, const char* start) {
    return std::strncmp(text, start, std::strlen(start)) == 0;
}

// The system's reason as the end of a sentence: the reason's own full stop, if any, dropped.
QString Reason(const QString& reason) {
    QString text = reason.trimmed();
    while (text.endsWith(QLatin1Char('.'))) {
        text.chop(1);
    }
    return text;
}

QString FileExplanation(const FileWriteError& error) {
    const QString reason = Reason(error.reason());
    const QString why = reason.isEmpty() ? QString() : QStringLiteral(" Dovod, ") + reason + '.';
    if (StartsWith(error.what(), "Cannot create file")) {
        return QStringLiteral("Subor sa nepodarilo vytvorit.") + why +
               QStringLiteral(" Ulozte graf znova do ineho priecinka alebo pod inym nazvom.");
    }
    return QStringLiteral("Subor sa nepodarilo zapisat cely, predosly subor ostal, ako bol.") +
           why + QStringLiteral(" Uvolnite miesto na disku alebo ulozte graf inam.");
}

QString PrintExplanation(const PrintError& error) {
    const char* text = error.what();
    if (StartsWith(text, kNoDefaultPrinterText)) {
        return QStringLiteral(
            "System nema predvolenu tlaciaren. Nastavte ju v nastaveniach tlace, alebo prikazom "
            "lpoptions s volbou d a nazvom tlaciarne, a stlacte Tlac znova.");
    }
    if (StartsWith(text, kPrinterNotValidText)) {
        return QStringLiteral(
            "Tlaciaren nie je dostupna. Skontrolujte, ci je zapnuta a pripojena, a stlacte Tlac "
            "znova.");
    }
    if (StartsWith(text, kNotSupportedText)) {
        return QStringLiteral(
            "Ovladac tlaciarne nedal ziadne nastavenia. Nastavte inu predvolenu tlaciaren.");
    }
    if (StartsWith(text, kPrintingInProgressText)) {
        return QStringLiteral("Predosla tlac este nie je odoslana. Pockajte a stlacte Tlac znova.");
    }
    return {};
}

}  // namespace

QString ErrorExplanation(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const FileWriteError& e) {
        return FileExplanation(e);
    } catch (const PrintError& e) {
        return PrintExplanation(e);
    } catch (...) {
        return {};
    }
}

}  // namespace bio
