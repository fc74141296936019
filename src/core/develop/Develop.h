#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QTime>

#include <variant>
#include <vector>

namespace orvane {

// Positional substitution into a fixed text, for statements and messages
// alike: each %s takes the next text and each %d the next integer.
// Substituted values are never scanned again.
using TextValue = std::variant<QString, qint64>;
[[nodiscard]] QString substitute(QStringView format, const std::vector<TextValue>& values);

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
