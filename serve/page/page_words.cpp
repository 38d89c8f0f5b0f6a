/*
 * Two constant word tables, Slovak and English, each fill every member of PageWords; WordsOf picks
 * one by language. Words formats a single entry, putting its argument into the "%1" marker when
 * one is given. The header lists which entries carry markers.
 */
#include "serve/page/page_words.h"

namespace bio {

namespace {

// The default table: WordsOf returns it for every language other than English. Designated
// initializers must keep PageWords' declaration order.
constexpr PageWords kSlovak{
    .title = "Biorytmus",
    .intro =
        "Nakresli biorytmus osoby na jeden mesiac: fyzicky, emocionalny a intelektualny "
        "cyklus od datumu narodenia.",
    .person = "Udaje o osobe",
    .birthDate = "Datum narodenia",
    .day = "den",
    .month = "mesiac",
    .year = "rok",
    .name = "Meno a priezvisko",
    .maiden = "Rodne priezvisko",
    .optional = "(nepovinne)",
    .period = "Zadaj obdobie",
    .periodHint = "Mesiac 1 az 12, alebo 99 pre vsetkych dvanast mesiacov roka.",
    .partner = "Datum narodenia partnera",
    .partnerHint = "Nepovinne: pridava kompatibilitu dvoch osob.",
    .submit = "Prepocitaj",
    .chartHeading = "Biorytmus: %1",
    .chartAlt = "Graf biorytmu: %1. Hodnoty grafu su v tabulke pod nim.",
    .tableCaption = "Hodnoty cyklov po dnoch, %1",
    .dayColumn = "Den",
    .physical = "fyzicky",
    .emotional = "emocionalny",
    .intellectual = "intelektualny",
    .doubled = "dvojite",
    .triple = "trojite",
    .overall = "celkovo",
    .criticalHeading = "Kriticke dni mesiaca",
    .criticalNone = "ziadne",
    .compatibilityHeading = "Kompatibilita s partnerom",
    .monthsHeading = "Biorytmus na rok %1",
    .monthsIntro = "Obdobie 99 su vsetky mesiace roka; vyber mesiac:",
    .calendarHeading = "Kriticke dni v kalendari",
    .calendarIntro = "Kriticke dni na rok odo dneska, ako udalosti na cely den.",
    .subscribe = "Odoberat v kalendari (webcal)",
    .download = "Stiahnut subor iCalendar",
    .previousMonth = "Predchadzajuci mesiac",
    .nextMonth = "Nasledujuci mesiac",
    .newRequest = "Novy vypocet",
    .formHeading = "Zadanie udajov",
    .refusedHeading = "Chyba",
    .badQuery = "Parameter %1 stranka nepozna alebo je zadany viackrat.",
    .notANumber = "Pole %1 musi byt cele cislo (najviac %2 cislice)",
    .partnerMissing = "Datum narodenia partnera potrebuje den, mesiac aj rok",
    .partnerMonth = "Pole Mesiac narodenia partnera musi byt 1 az 12",
    .partnerDay = "Pole Den narodenia partnera musi byt 1 az 31",
};

// The last four entries are null here; the header says English shows other texts for them, so
// callers must check for null before using these entries.
constexpr PageWords kEnglish{
    .title = "Biorhythm",
    .intro =
        "Draws a person's biorhythm for one month: the physical, emotional and "
        "intellectual cycles from the birth date.",
    .person = "The person",
    .birthDate = "Birth date",
    .day = "day",
    .month = "month",
    .year = "year",
    .name = "First name and surname",
    .maiden = "Maiden surname",
    .optional = "(optional)",
    .period = "The period",
    .periodHint = "Month 1 to 12, or 99 for all twelve months of the year.",
    .partner = "Partner's birth date",
    .partnerHint = "Optional: adds the compatibility of the two.",
    .submit = "Calculate",
    .chartHeading = "Biorhythm: %1",
    .chartAlt = "Biorhythm chart: %1. The chart's values are in the table below it.",
    .tableCaption = "The cycles' values day by day, %1",
    .dayColumn = "Day",
    .physical = "physical",
    .emotional = "emotional",
    .intellectual = "intellectual",
    .doubled = "double",
    .triple = "triple",
    .overall = "overall",
    .criticalHeading = "Critical days of the month",
    .criticalNone = "none",
    .compatibilityHeading = "Compatibility with the partner",
    .monthsHeading = "Biorhythm for the year %1",
    .monthsIntro = "Period 99 is every month of the year; choose a month:",
    .calendarHeading = "Critical days in your calendar",
    .calendarIntro = "The critical days of a year from today, as all-day events.",
    .subscribe = "Subscribe in a calendar (webcal)",
    .download = "Download the iCalendar file",
    .previousMonth = "Previous month",
    .nextMonth = "Next month",
    .newRequest = "New calculation",
    .formHeading = "Your data",
    .refusedHeading = "Error",
    .badQuery = "The page does not know the parameter %1, or it is given more than once.",
    .notANumber = nullptr,
    .partnerMissing = nullptr,
    .partnerMonth = nullptr,
    .partnerDay = nullptr,
};

}  // namespace

// Returns a reference to a static table, valid for the life of the program.
const PageWords& WordsOf(PageLanguage language) {
    return language == PageLanguage::English ? kEnglish : kSlovak;
}

// A null argument, the default, returns the text untouched, while an empty but non-null QString is
// still substituted. With one argument, arg fills only the lowest-numbered marker, so notANumber's
// "%2" needs a further arg from the caller.
QString Words(const char* text, const QString& argument) {
    const QString words = QString::fromUtf8(text);
    return argument.isNull() ? words : words.arg(argument);
}

}  // namespace bio
