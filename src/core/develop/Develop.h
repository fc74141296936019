#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QTime>

namespace orvane {

// Inserts hyphens into a phone number by position only: "0" numbers of nine
// or more characters split as area-exchange-line (Seoul's "02" has a
// two-character area code), anything else longer than four as head-last4.
[[nodiscard]] QString AddToHiphone(const QString& s);

// "hh:mm:ss", 24 hours; milliseconds are dropped, not rounded.
[[nodiscard]] QString GetTime5Str();
[[nodiscard]] QString GetTime5Str(const QTime& t);

// Local date `days` days from now as "yyyy-mm-dd", the year right-aligned in
// four places with blanks (year 987 gives " 987-01-02"); negative counts back.
[[nodiscard]] QString GetLDate5Str(int days);
[[nodiscard]] QString GetLDate5Str(const QDateTime& now, int days);

// The call list's "hh:mm" of a time of day as the server writes it
// ("13:05:00"); empty for anything else.
[[nodiscard]] QString hoursAndMinutes(const QString& time);

// The count in the position counter ("%d/%s"): grouped by the locale, kept
// to 8 significant digits (nine digits and more in scientific notation).
[[nodiscard]] QString formatRecordCount(int count, const QLocale& locale);

} // namespace orvane
