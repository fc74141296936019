/*
 * Formats text for statements and display: positional substitution of %s and %d values, hyphens in
 * phone numbers by position, zero-padded clock times and dates, "hh:mm" from a server time, and a
 * locale-grouped count that turns scientific from nine digits. The functions share no state; each
 * overload without a time argument reads the current clock and passes it to the overload that
 * takes one.
 */
#include "core/develop/Develop.h"

#include <QStringList>

#include <cmath>

namespace orvane {

QString substitute(QStringView format, const std::vector<TextValue>& values)
{
    QString out;
    out.reserve(format.size());
    std::size_t next = 0;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format.at(i);
        // A % is copied as it stands when no value is left, when the letter after it is neither s
        // nor d, or when the next value has the other type; in that case the value is not consumed
        // either, so "%s" given an integer stays "%s".
        if (c == u'%' && i + 1 < format.size() && next < values.size()) {
            const QChar kind = format.at(i + 1);
            if (kind == u's' && std::holds_alternative<QString>(values[next])) {
                out += std::get<QString>(values[next++]);
                // Skipping the letter too; the value's own text is never rescanned, so a % inside
                // it stays literal.
                ++i;
                continue;
            }
            if (kind == u'd' && std::holds_alternative<qint64>(values[next])) {
                out += QString::number(std::get<qint64>(values[next++]));
                ++i;
                continue;
            }
        }
        out += c;
    }
    // Holds only when every value met a matching placeholder.
    Q_ASSERT(next == values.size());
    return out;
}

QString AddToHiphone(const QString& s)
{
    const qsizetype len = s.size();
    // Example: "0212345678" gives "02-1234-5678", and "01012345678" gives "010-1234-5678".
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

QString GetLDate5Str(const QDateTime& now, int days)
{
    const QDate d = now.addDays(days).date();
    return QString::asprintf("%4d-%.2d-%.2d", d.year(), d.month(), d.day());
}

QString hoursAndMinutes(const QString& time)
{
    const QStringList parts = time.split(u':');
    if (parts.size() < 2)
        return QString();
    bool hoursOk = false;
    bool minutesOk = false;
    const int hours = parts[0].toInt(&hoursOk);
    const int minutes = parts[1].toInt(&minutesOk);
    if (!hoursOk || !minutesOk || hours < 0 || minutes < 0)
        return QString();
    // Hours wrap past 24 ("25:07:00" gives "01:07"), while minutes are only padded.
    return QStringLiteral("%1:%2").arg(hours % 24, 2, 10, QChar(u'0')).arg(minutes, 2, 10, QChar(u'0'));
}

QString formatRecordCount(int count, const QLocale& locale)
{
    constexpr int kSignificantDigits = 8;
    // Example: 123456789 has exponent 8, and its mantissa 1.23456789 rounds to "1.2345679", which
    // gives "1.2345679E8". For 200000000, "2.0000000" loses its zeros and its decimal point, which
    // gives "2E8".
    if (std::abs(count) < 100'000'000)
        return locale.toString(qlonglong(count));
    // Beyond eight digits: mantissa with up to 8 significant digits, then E and the exponent.
    const int exponent = int(std::floor(std::log10(std::abs(double(count)))));
    QString mantissa = locale.toString(count / std::pow(10.0, exponent), 'f', kSignificantDigits - 1);
    while (mantissa.endsWith(u'0'))
        mantissa.chop(1);
    if (mantissa.endsWith(locale.decimalPoint()))
        mantissa.chop(locale.decimalPoint().size());
    return mantissa + u'E' + QString::number(exponent);
}

} // namespace orvane
