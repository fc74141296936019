/*
 * Formats phone numbers, clock times and shifted dates as fixed-width text.
 */
#include "develop/Develop.h"

namespace orvane {

// Numbers of nine or more characters starting with 0 split after the area code, two for 02 and
// three otherwise: 01012345678 gives 010-1234-5678. Others only break before their last four.
QString AddToHiphone(const QString& s)
{
    const qsizetype len = s.size();
    if (len >= 9 && s.startsWith(QLatin1Char('0'))) {
        const QString last = s.right(4);
        if (s.startsWith(QLatin1String("02")))
            return s.left(2) + QLatin1Char('-') + s.mid(2, len - 6) + QLatin1Char('-') + last;
        return s.left(3) + QLatin1Char('-') + s.mid(3, len - 7) + QLatin1Char('-') + last;
    }
    if (len <= 4)
        return s;
    return s.left(len - 4) + QLatin1Char('-') + s.right(4);
}

QString GetTime5Str()
{
    return GetTime5Str(QTime::currentTime());
}

QString GetTime5Str(const QTime& t)
{
    return QString::asprintf("%.2d:%.2d:%.2d", t.hour(), t.minute(), t.second());
}

QString GetLDate5Str(int days)
{
    return GetLDate5Str(QDateTime::currentDateTime(), days);
}

// Month and day are padded to two digits; days shifts the date either way.
QString GetLDate5Str(const QDateTime& now, int days)
{
    const QDate d = now.addDays(days).date();
    return QString::asprintf("%4d-%.2d-%.2d", d.year(), d.month(), d.day());
}

} // namespace orvane
