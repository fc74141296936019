#include "core/settings/IniFile.h"

#include "core/AppError.h"
#include "core/platform/TextCodec.h"

#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QSaveFile>
#include <QStringDecoder>

#include <optional>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace orvane {

namespace {

// The Windows call reads into a 2,048-character buffer, terminator included.
constexpr qsizetype kMaxValueLength = 2047;

struct Line {
    QString text;
    QString eol; // "\n", "\r\n", "\r", or empty for a last line without one
};

struct Location {
    qsizetype header = -1;  // the first matching section's header line
    qsizetype end = 0;      // one past the section's last line
    qsizetype key = -1;     // the key's first line in that section
    qsizetype lastKey = -1; // the section's last key line
};

std::optional<QString> readText(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray bytes = file.readAll();
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);

    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    // Not UTF-8: a file written on a Korean Windows system, read with the
    // servers' converter, which on Windows is Windows' own (Qt has none there).
    return codec::fromServer(bytes);
}

bool isBreak(QChar c)
{
    return c == QLatin1Char('\n') || c == QLatin1Char('\r');
}

bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

// A line ends at CR, LF or CR LF; a lone CR ends one too, as old Mac files have it.
QList<Line> splitLines(const QString& text)
{
    QList<Line> lines;
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = start;
        while (end < text.size() && !isBreak(text.at(end)))
            ++end;
        if (end == text.size()) {
            lines.append({text.mid(start), QString()});
            break;
        }
        const bool crlf =
            text.at(end) == QLatin1Char('\r') && end + 1 < text.size() && text.at(end + 1) == QLatin1Char('\n');
        const qsizetype eolLength = crlf ? 2 : 1;
        lines.append({text.mid(start, end - start), text.mid(end, eolLength)});
        start = end + eolLength;
    }
    return lines;
}

QStringView trimBlanks(QStringView s)
{
    while (!s.isEmpty() && isBlank(s.front()))
        s = s.sliced(1);
    while (!s.isEmpty() && isBlank(s.back()))
        s.chop(1);
    return s;
}

// A value as the Windows call hands it back: blanks around it trimmed, then one
// pair of enclosing quotes (both ' or both ") removed, then cut to the buffer.
QString valueOf(QStringView raw)
{
    QStringView v = trimBlanks(raw);
    if (v.size() >= 2 && (v.front() == QLatin1Char('"') || v.front() == QLatin1Char('\'')) && v.back() == v.front())
        v = v.sliced(1, v.size() - 2);
    return v.left(kMaxValueLength).toString();
}

// The text written for a value so that reading gives it back: a value that
// reading would trim or unquote (a password ending in a blank, say) goes
// between double quotes, which reading removes again.
QString storedForm(const QString& value)
{
    const bool quoted = value.size() >= 2 && (value.front() == QLatin1Char('"') || value.front() == QLatin1Char('\''))
                        && value.back() == value.front();
    if (trimBlanks(value).size() == value.size() && !quoted)
        return value;
    return QLatin1Char('"') + value + QLatin1Char('"');
}

std::optional<QString> sectionName(const QString& line)
{
    const QString t = line.trimmed();
    const qsizetype close = t.lastIndexOf(QLatin1Char(']'));
    if (!t.startsWith(QLatin1Char('[')) || close < 0)
        return std::nullopt;
    return t.mid(1, close - 1).trimmed();
}

// The key of a "key=value" line; comments and lines without '=' have none.
std::optional<QString> keyName(const QString& line)
{
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    if (eq < 0 || line.trimmed().startsWith(QLatin1Char(';')))
        return std::nullopt;
    return line.left(eq).trimmed();
}

bool sameName(const QString& a, const QString& b)
{
    return a.trimmed().compare(b.trimmed(), Qt::CaseInsensitive) == 0;
}

Location locate(const QList<Line>& lines, const QString& section, const QString& key)
{
    Location loc;
    loc.end = lines.size();
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (const auto name = sectionName(lines[i].text)) {
            if (loc.header >= 0) {
                loc.end = i; // only the first matching section counts
                break;
            }
            if (sameName(*name, section))
                loc.header = i;
            continue;
        }
        if (loc.header < 0)
            continue;
        if (const auto name = keyName(lines[i].text)) {
            loc.lastKey = i;
            if (loc.key < 0 && sameName(*name, key))
                loc.key = i;
        }
    }
    return loc;
}

std::optional<int> hexDigit(QChar c)
{
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
        return c.unicode() - '0';
    if (c >= QLatin1Char('a') && c <= QLatin1Char('f'))
        return c.unicode() - 'a' + 10;
    if (c >= QLatin1Char('A') && c <= QLatin1Char('F'))
        return c.unicode() - 'A' + 10;
    return std::nullopt;
}

// A 32-bit integer as GetPrivateProfileInt reads it: leading blanks, a sign,
// then decimal, "0x" hex or "$" hex (hex is a bit pattern), up to the first
// character that is not a digit; no digits at all read as 0. A number too big
// for 32 bits has no value (nullopt), so the caller's default stands.
std::optional<qint32> parseInt(QStringView s)
{
    qsizetype i = 0;
    while (i < s.size() && isBlank(s[i]))
        ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == QLatin1Char('+') || s[i] == QLatin1Char('-')))
        negative = s[i++] == QLatin1Char('-');

    int base = 10;
    if (i < s.size() && s[i] == QLatin1Char('$')) {
        base = 16;
        i += 1;
    } else if (s.mid(i, 2).compare(QLatin1String("0x"), Qt::CaseInsensitive) == 0) {
        base = 16;
        i += 2;
    }
    const quint64 limit = base == 16 ? 0xFFFFFFFFull : (negative ? 0x80000000ull : 0x7FFFFFFFull);
    quint64 value = 0;
    for (; i < s.size(); ++i) {
        const auto d = hexDigit(s[i]);
        if (!d || *d >= base)
            break;
        value = value * base + *d;
        if (value > limit)
            return std::nullopt;
    }
    const auto bits = static_cast<quint32>(value);
    return static_cast<qint32>(negative ? 0u - bits : bits);
}

std::optional<QString> readValue(const QString& path, const QString& section, const QString& key)
{
    const auto text = readText(path);
    if (!text)
        return std::nullopt;
    const QList<Line> lines = splitLines(*text);
    const Location loc = locate(lines, section, key);
    if (loc.key < 0)
        return std::nullopt;
    const QString& line = lines[loc.key].text;
    return valueOf(QStringView(line).sliced(line.indexOf(QLatin1Char('=')) + 1));
}

#ifndef _WIN32
// Creates the file empty, for its owner only, so that no copy of it, not even
// QSaveFile's temporary, is ever open to others. The mode is set again since
// the umask may have taken the owner's write bit.
bool createPrivate(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const bool ok = ::fchmod(fd, 0600) == 0;
    if (::close(fd) != 0 || !ok) {
        QFile::remove(path);
        return false;
    }
    return true;
}

std::optional<mode_t> permissionBits(const QString& path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    return st.st_mode & 0777;
}

// Gives the open file exactly these bits. QSaveFile makes its temporary 0600,
// then copies the old permissions as the current user sees them, which for
// root adds owner write: 0400 would come out 0600.
bool setPermissionBits(QSaveFile& file, mode_t bits)
{
    struct stat st {};
    if (::fstat(file.handle(), &st) != 0)
        return false;
    // Writing straight into the file (the fallback) leaves its bits as they are.
    return (st.st_mode & 0777) == bits || ::fchmod(file.handle(), bits) == 0;
}
#endif

} // namespace

IniFile::IniFile(QString path) : m_path(std::move(path)) {}

QString IniFile::ReadString(const QString& section, const QString& key, const QString& defaultValue) const
{
    return readValue(m_path, section, key).value_or(defaultValue);
}

bool IniFile::ReadBool(const QString& section, const QString& key, bool defaultValue) const
{
    // Like the Windows call, an empty value counts as a missing one.
    const auto value = readValue(m_path, section, key);
    if (!value || value->isEmpty())
        return defaultValue;
    const auto number = parseInt(*value);
    return number ? *number != 0 : defaultValue;
}

void IniFile::WriteString(const QString& section, const QString& key, const QString& value)
{
    const auto fail = [this] { throw AppError(QStringLiteral("Unable to write to %1").arg(m_path)); };

    const bool existed = QFileInfo::exists(m_path);
    std::optional<QString> text = readText(m_path);
    if (existed && !text)
        fail(); // never replace a file we could not read
    QList<Line> lines = splitLines(text.value_or(QString()));

    // A new file gets the system's own line end, as the Windows call writes it.
#ifdef _WIN32
    QString eol = QStringLiteral("\r\n");
#else
    QString eol = QStringLiteral("\n");
#endif
    for (const Line& l : lines) {
        if (!l.eol.isEmpty()) {
            eol = l.eol;
            break;
        }
    }
    const auto insertLine = [&](qsizetype at, const QString& lineText) {
        if (at > 0 && lines[at - 1].eol.isEmpty())
            lines[at - 1].eol = eol;
        lines.insert(at, {lineText, eol});
    };

    const QString keyLine = key + QLatin1Char('=') + storedForm(value);
    const Location loc = locate(lines, section, key);
    if (loc.key >= 0) {
        lines[loc.key].text = keyLine;
    } else if (loc.header >= 0) {
        insertLine((loc.lastKey >= 0 ? loc.lastKey : loc.header) + 1, keyLine);
    } else {
        insertLine(lines.size(), QLatin1Char('[') + section + QLatin1Char(']'));
        insertLine(lines.size(), keyLine);
    }

    QString out;
    for (const Line& l : lines)
        out += l.text + l.eol;

        // The file holds the password: a new one is for its owner only, and a
        // rewrite keeps the file's own permissions, never adding any.
#ifndef _WIN32
    std::optional<mode_t> bits = existed ? permissionBits(m_path) : std::nullopt;
    if (existed ? !bits : !createPrivate(m_path))
        fail();
    if (!bits)
        bits = 0600;
#endif
    QSaveFile file(m_path);
    file.setDirectWriteFallback(true); // a read-only folder with a writable file
    const auto abandon = [&] {
        if (file.isOpen())
            file.cancelWriting();
        if (!existed)
            QFile::remove(m_path); // the empty file made above, if any
        fail();
    };
    if (!file.open(QIODevice::WriteOnly))
        abandon();
#ifdef _WIN32
    const bool permitted = existed || file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
#else
    const bool permitted = setPermissionBits(file, *bits);
#endif
    if (!permitted)
        abandon();
    file.write(out.toUtf8());
    if (!file.commit())
        abandon();
}

void IniFile::WriteBool(const QString& section, const QString& key, bool value)
{
    WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

const QString& IniFile::FileName() const
{
    return m_path;
}

} // namespace orvane
