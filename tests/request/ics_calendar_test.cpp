// The calendar file of a span's critical days: its lines, its texts and its events.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QTimeZone>
#include <algorithm>

#include "request/ics_calendar.h"
#include "request/usage_error.h"

namespace {

struct FoldCase {
    const char* what;
    QByteArray line;
};

void PrintTo(const FoldCase& c, std::ostream* os) {
    *os << c.what;
}

class IcsFolding : public testing::TestWithParam<FoldCase> {};

// Unfolding (RFC 5545: remove every CRLF followed by one space) gives the line back; no physical
// line is over 75 octets or splits a UTF-8 character.
TEST_P(IcsFolding, UnfoldsToTheLineWithNoPhysicalLineOver75Octets) {
    const QByteArray& line = GetParam().line;
    const QByteArray folded = bio::FoldedLine(line);
    ASSERT_TRUE(folded.endsWith("\r\n"));
    QByteArray unfolded = folded.chopped(2);
    const QList<QByteArray> physical = unfolded.split('\n');
    for (qsizetype i = 0; i < physical.size(); ++i) {
        QByteArray piece = physical[i];
        if (i + 1 < physical.size()) {
            ASSERT_TRUE(piece.endsWith('\r'));
            piece.chop(1);
        }
        EXPECT_LE(piece.size(), 75) << i;
        if (!line.isEmpty()) {
            EXPECT_FALSE(piece.isEmpty() || piece == " ") << "an empty piece at " << i;
        }
        if (i > 0) {
            ASSERT_TRUE(piece.startsWith(' '));
            piece.remove(0, 1);
        }
        EXPECT_TRUE(QString::fromUtf8(piece).toUtf8() == piece) << "a character split at " << i;
    }
    unfolded.replace("\r\n ", "");
    EXPECT_EQ(unfolded, line);
    EXPECT_FALSE(unfolded.contains('\r') || unfolded.contains('\n'));
}

INSTANTIATE_TEST_SUITE_P(
    Lines, IcsFolding,
    testing::Values(FoldCase{"empty", ""}, FoldCase{"short", "VERSION:2.0"},
                    FoldCase{"exactly 75", QByteArray(75, 'a')},
                    FoldCase{"76", QByteArray(76, 'a')},
                    FoldCase{"75 then 74 then 1", QByteArray(150, 'b')},
                    FoldCase{"long", "SUMMARY:" + QByteArray(400, 'x')},
                    // Two-byte characters from an odd offset, so that one straddles the edge.
                    FoldCase{"two-byte", "SUMMARY:a" + QString(100, QChar(0x17E)).toUtf8()},
                    FoldCase{"four-byte",
                             "SUMMARY:" + QString::fromUtf8("\U0001F600").toUtf8().repeated(40)},
                    FoldCase{"three-byte at the edge", QByteArray(74, 'c') + "\xE2\x82\xAC"}),
    [](const testing::TestParamInfo<FoldCase>& param) {
        QString name = QString::fromLatin1(param.param.what);
        name.replace(QLatin1Char(' '), QLatin1Char('_')).remove(QLatin1Char('-'));
        return name.toStdString();
    });

TEST(IcsText, EscapesWhatTextValuesReserve) {
    const std::pair<const char16_t*, const char*> cases[] = {
        {u"plain", "plain"},
        {u"a,b;c\\d", "a\\,b\\;c\\\\d"},
        {u"line\nnext\r\nthird\rfourth", "line\\nnext\\nthird\\nfourth"},
        {u"Kriticky den: fyzicky, emocionalny", "Kriticky den: fyzicky\\, emocionalny"},
        {u"\u017Eena",
         "\xC5\xBE"
         "ena"},
        {u"<script>", "<script>"},
    };
    for (const auto& [text, escaped] : cases) {
        EXPECT_EQ(bio::IcsText(QStringView(text)), QByteArray(escaped));
    }
}

TEST(IcsSummary, NamesTheCyclesAndWhetherTheDayIsDoubleOrTriple) {
    EXPECT_EQ(bio::CriticalDaySummary({true, false, false}), u"Kriticky den: fyzicky");
    EXPECT_EQ(bio::CriticalDaySummary({false, true, false}), u"Kriticky den: emocionalny");
    EXPECT_EQ(bio::CriticalDaySummary({false, false, true}), u"Kriticky den: intelektualny");
    EXPECT_EQ(bio::CriticalDaySummary({true, false, true}),
              u"Dvojity kriticky den: fyzicky, intelektualny");
    EXPECT_EQ(bio::CriticalDaySummary({true, true, true}),
              u"Trojity kriticky den: fyzicky, emocionalny, intelektualny");
}

bio::SpanRun Span(bio::BirthDate birth, bio::CalendarDate from, bio::CalendarDate to) {
    bio::SpanRun span;
    span.birth = birth;
    span.from = from;
    span.to = to;
    span.days = static_cast<std::int32_t>(bio::DaysFromTo(from, to));
    return span;
}

bio::IcsOrigin Origin(const char* when) {
    return {QStringLiteral("biorhythm-render 9.8.7"),
            QDateTime::fromString(QString::fromLatin1(when), Qt::ISODate)};
}

// The values of the lines named `name` (unfolded), in order.
QList<QByteArray> Values(const QByteArray& file, const QByteArray& name) {
    QByteArray unfolded = file;
    unfolded.replace("\r\n ", "");
    QList<QByteArray> values;
    for (const QByteArray& line : unfolded.split('\n')) {
        if (line.startsWith(name + ':') || line.startsWith(name + ';')) {
            values << line.mid(line.indexOf(':') + 1).chopped(1);
        }
    }
    return values;
}

TEST(IcsCalendar, HasTheCalendarsPropertiesAndCrlfLineEnds) {
    const QByteArray file = bio::IcsCalendar(Span({20, 1, 1984}, {1984, 2, 1}, {1984, 2, 29}),
                                             Origin("2026-12-18T03:04:05Z"));
    EXPECT_TRUE(file.startsWith("BEGIN:VCALENDAR\r\nVERSION:2.0\r\n"));
    EXPECT_TRUE(file.endsWith("END:VCALENDAR\r\n"));
    EXPECT_EQ(file.count('\n'), file.count("\r\n")) << "every line ends in CRLF";
    EXPECT_EQ(Values(file, "PRODID"),
              QList<QByteArray>{"-//Biorhythm//biorhythm-render 9.8.7//SK"});
    EXPECT_EQ(file.count("BEGIN:VEVENT"), file.count("END:VEVENT"));
    for (const QByteArray& stamp : Values(file, "DTSTAMP")) {
        EXPECT_EQ(stamp, "20261218T030405Z");
    }
    // Nothing of the birth date in any form.
    for (const char* birth : {"1984-01-20", "19840120", "20.1.1984"}) {
        EXPECT_FALSE(file.contains(birth)) << birth;
    }
    EXPECT_FALSE(Values(file, "SUMMARY").join().contains("1984"));
}

TEST(IcsCalendar, HasOneAllDayEventForEachCriticalDay) {
    // 20 January 1984: in February 1984 the physical cycle is critical on the 12th and 23rd, the
    // emotional on the 3rd and 17th, the intellectual on the 5th and 22nd.
    const QByteArray file = bio::IcsCalendar(Span({20, 1, 1984}, {1984, 2, 1}, {1984, 2, 29}),
                                             Origin("2026-12-18T00:00:00Z"));
    EXPECT_EQ(Values(file, "DTSTART"), (QList<QByteArray>{"19840203", "19840205", "19840212",
                                                          "19840217", "19840222", "19840223"}));
    EXPECT_EQ(Values(file, "DTEND"), (QList<QByteArray>{"19840204", "19840206", "19840213",
                                                        "19840218", "19840223", "19840224"}));
    EXPECT_TRUE(file.contains("DTSTART;VALUE=DATE:19840203\r\n"));
    EXPECT_EQ(Values(file, "SUMMARY")[0], "Kriticky den: emocionalny");
    EXPECT_EQ(Values(file, "SUMMARY")[2], "Kriticky den: fyzicky");
}

TEST(IcsCalendar, KeepsEachDaysUidWhateverTheSpanAndTheTime) {
    const QByteArray earlier = bio::IcsCalendar(Span({15, 6, 1980}, {2025, 1, 1}, {2025, 12, 31}),
                                                Origin("2025-01-01T08:00:00Z"));
    const QByteArray later = bio::IcsCalendar(Span({15, 6, 1980}, {2025, 6, 1}, {2026, 5, 31}),
                                              Origin("2025-06-01T09:30:00Z"));
    const QList<QByteArray> earlierDays = Values(earlier, "DTSTART");
    const QList<QByteArray> earlierUids = Values(earlier, "UID");
    const QList<QByteArray> laterDays = Values(later, "DTSTART");
    const QList<QByteArray> laterUids = Values(later, "UID");
    int shared = 0;
    for (qsizetype i = 0; i < laterDays.size(); ++i) {
        const qsizetype j = earlierDays.indexOf(laterDays[i]);
        if (j >= 0) {
            EXPECT_EQ(laterUids[i], earlierUids[j]) << laterDays[i].constData();
            ++shared;
        }
    }
    EXPECT_GT(shared, 20);
    // Every day its own UID, and another person's days other UIDs.
    QList<QByteArray> unique = earlierUids;
    std::sort(unique.begin(), unique.end());
    EXPECT_EQ(std::unique(unique.begin(), unique.end()), unique.end());
    const QByteArray other = bio::IcsCalendar(Span({16, 6, 1980}, {2025, 1, 1}, {2025, 12, 31}),
                                              Origin("2025-01-01T08:00:00Z"));
    for (const QByteArray& uid : Values(other, "UID")) {
        EXPECT_FALSE(earlierUids.contains(uid));
    }
}

TEST(IcsCalendar, AYearFromTodayEndsTheDayBeforeTheSameDateAYearLater) {
    const std::pair<bio::CalendarDate, bio::CalendarDate> cases[] = {
        {{2026, 12, 18}, {2027, 12, 17}},
        {{2027, 3, 1}, {2028, 2, 29}},
        {{2028, 2, 29}, {2029, 2, 28}},
        {{2026, 1, 1}, {2026, 12, 31}},
    };
    for (const auto& [today, to] : cases) {
        const bio::SpanRun span = bio::YearFrom({1, 1, 1990}, today);
        EXPECT_TRUE(span.from == today);
        EXPECT_TRUE(span.to == to) << span.to.year << '-' << span.to.month << '-' << span.to.day;
        EXPECT_EQ(span.days, bio::DaysFromTo(today, to));
        EXPECT_EQ(span.birth.year, 1990);
    }
}

TEST(IcsCalendar, RefusesDaysNoCalendarFileHolds) {
    const std::pair<bio::SpanRun, const char*> refused[] = {
        {Span({1, 1, 1880}, {1900, 2, 20}, {1900, 3, 5}), "cannot hold 1900-02-29"},
        {Span({1, 1, 2000}, {2100, 2, 29}, {2100, 2, 29}), "cannot hold 2100-02-29"},
        {Span({1, 1, 1}, {0, 12, 20}, {1, 1, 5}), "the span reaches 0000-12-20"},
        {Span({1, 1, 1}, {9999, 12, 1}, {9999, 12, 31}), "the span reaches 9999-12-31"},
    };
    for (const auto& [span, message] : refused) {
        try {
            bio::CheckIcsSpan(span);
            ADD_FAILURE() << message;
        } catch (const bio::UsageError& e) {
            EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << e.what();
        }
    }
    EXPECT_NO_THROW(bio::CheckIcsSpan(Span({1, 1, 1990}, {2000, 2, 1}, {2000, 3, 1})));
    EXPECT_NO_THROW(bio::CheckIcsSpan(Span({1, 1, 1}, {1, 1, 1}, {1, 12, 31})));
}

}  // namespace
