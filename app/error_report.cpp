#include "app/error_report.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QStringDecoder>
#include <new>
#include <string>

#include "app/error_words.h"

namespace bio {

namespace {

// Messages carry 8-bit field texts or UTF-8 paths; a text that is not valid UTF-8 is Latin-1.
QString DecodeMessage(std::string_view bytes) {
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    if (utf8.hasError()) {
        return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
    }
    return text;
}

std::string MessageOf(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::bad_alloc&) {
        return "Out of memory";
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "Unknown error";
    }
}

}  // namespace

QString ErrorReportText(std::string_view message) {
    QString text = DecodeMessage(message);
    if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') {
        text += QLatin1Char('.');
    }
    return text;
}

QString ApplicationTitle(const QString& executablePath) {
    QString name = QFileInfo(executablePath).fileName();
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    if (dot >= 0) {
        name.truncate(dot);
    }
    if (name.size() > 1) {
        name = name.left(1) + name.mid(1).toLower();
    }
    return name;
}

void ErrorReport::Show(std::exception_ptr error) const {
    const QString explanation = ErrorExplanation(error);
    if (!explanation.isEmpty()) {
        ShowExplained(error, explanation);
        return;
    }
    boxes_.ShowStop(ApplicationTitle(QCoreApplication::applicationFilePath()),
                    ErrorReportText(MessageOf(error)));
}

void ErrorReport::ShowExplained(std::exception_ptr error, const QString& detail) const {
    boxes_.ShowStopExplained(ApplicationTitle(QCoreApplication::applicationFilePath()),
                             ErrorReportText(MessageOf(error)), detail);
}

}  // namespace bio
