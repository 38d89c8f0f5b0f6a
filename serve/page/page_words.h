#pragma once

#include <QString>

#include "serve/page/page_language.h"

namespace bio {

// Every text the page shows, in one language. The Slovak ones are the window's where the window
// has them, without diacritics as the window writes them.
struct PageWords {
    const char* title;
    const char* intro;
    const char* person;  // the group of the person's fields
    const char* birthDate;
    const char* day;
    const char* month;
    const char* year;
    const char* name;
    const char* maiden;
    const char* optional;
    const char* period;
    const char* periodHint;
    const char* partner;
    const char* partnerHint;
    const char* submit;
    const char* chartHeading;  // "%1": the person and month, as the window names the chart
    const char* chartAlt;      // "%1": that name
    const char* tableCaption;  // "%1": the month
    const char* dayColumn;
    const char* physical;
    const char* emotional;
    const char* intellectual;
    const char* doubled;
    const char* triple;
    const char* overall;
    const char* criticalHeading;
    const char* criticalNone;
    const char* compatibilityHeading;
    const char* monthsHeading;  // "%1": the year
    const char* monthsIntro;
    const char* calendarHeading;
    const char* calendarIntro;
    const char* subscribe;
    const char* download;
    const char* previousMonth;
    const char* nextMonth;
    const char* newRequest;
    const char* formHeading;
    const char* refusedHeading;
    const char* badQuery;  // "%1": the parameter
    // Where the window has no words of its own; English shows the command line's texts instead
    // (these are null there).
    const char* notANumber;      // "%1": the field's name, "%2": its longest number of digits
    const char* partnerMissing;  // the partner's birth date given in part
    const char* partnerMonth;
    const char* partnerDay;
};

const PageWords& WordsOf(PageLanguage language);

// A text of the table with its argument.
QString Words(const char* text, const QString& argument = {});

}  // namespace bio
