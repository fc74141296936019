/*
 * Tests IniFile's reading of strings and booleans, its in-place writes, and, on POSIX systems, the
 * file modes it leaves and the errors it throws. Read and write rows each remove or create a file
 * in a temporary directory, build an IniFile on that path and make one call. Rows cover case and
 * blanks in names, CR/LF/CRLF line ends, quoting, length cuts, cp949 and UTF-8 input, and integer
 * forms for booleans. The POSIX-only tests change chmod, umask and the immutable attribute around
 * a single write. Every refused write must throw an AppError that names the path.
 */
#include "core/AppError.h"
#include "core/settings/IniFile.h"
#include "support/Files.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#ifndef _WIN32
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace orvane;
using namespace orvane::test;

namespace {

// Default means ReadBool must return whichever default it was given; read() tries both false and
// true.
enum class BoolRead { False, True, Default };

// A marker that no row stores, so a returned default can be told apart from a stored value.
const QString kDefault = QStringLiteral("<default>");
// read() and write() test isNull, not isEmpty, so an empty but non-null array would still create
// an empty file.
const QByteArray kNoFile; // null: the file is not there

// Korean, as a Korean Windows system writes it (code page 949). 0x8C63 lies
// outside EUC-KR, so only the Windows table decodes it.
const QByteArray kCp949Korean("\xc7\xd1\xb1\xb9\xbe\xee \x8c\x63");
// The text the cp949 bytes above must decode to; the write rows also expect it back as UTF-8.
const QString kKorean = QStringLiteral("한국어 똠");

// A new file's lines end as the system's own settings files do.
QByteArray newFile(QByteArray text)
{
#ifdef _WIN32
    // replace works on the by-value copy, so the caller's array is untouched.
    return text.replace("\n", "\r\n");
#else
    return text;
#endif
}

// Returns the AppError's text, or a fixed marker on success, so a QCOMPARE prints the message.
// Only AppError is caught; anything else escapes.
QString writeError(IniFile& ini, const QString& key, const QString& value = QStringLiteral("x"))
{
    try {
        ini.WriteString(QStringLiteral("Login"), key, value);
    } catch (const AppError& e) {
        return e.text();
    }
    return QStringLiteral("<no error>");
}

#ifndef _WIN32
// Sets the immutable attribute, which stops even root from replacing the file.
class Immutable final {
public:
    explicit Immutable(const QString& path) : m_fd(::open(QFile::encodeName(path).constData(), O_RDONLY))
    {
        int flags = 0;
        // m_set is true only if the open, the read of the flags and the write with the immutable
        // bit added all succeed. The comma operator ORs the bit in before the second ioctl, and &&
        // stops at the first failure.
        m_set = m_fd >= 0 && ::ioctl(m_fd, FS_IOC_GETFLAGS, &flags) == 0
                && (flags |= FS_IMMUTABLE_FL, ::ioctl(m_fd, FS_IOC_SETFLAGS, &flags) == 0);
    }
    ~Immutable()
    {
        int flags = 0;
        // The bit is cleared only if this object set it. The flags are read again so that only the
        // immutable bit is removed; an immutable file could not be deleted with the temporary
        // directory.
        if (m_set && ::ioctl(m_fd, FS_IOC_GETFLAGS, &flags) == 0) {
            flags &= ~FS_IMMUTABLE_FL;
            ::ioctl(m_fd, FS_IOC_SETFLAGS, &flags);
        }
        if (m_fd >= 0)
            ::close(m_fd);
    }
    // Not copyable, so the descriptor is closed and the flag cleared exactly once.
    Immutable(const Immutable&) = delete;
    Immutable& operator=(const Immutable&) = delete;

    [[nodiscard]] bool isSet() const { return m_set; }

private:
    int m_fd;
    bool m_set = false;
};
#endif

} // namespace

// Needed so that BoolRead can be a QTest column type.
Q_DECLARE_METATYPE(BoolRead)

class tst_inifile final : public QObject {
    Q_OBJECT

private slots:
    void read_data();
    void read();
    void write_data();
    void write();
#ifndef _WIN32
    void newFileIsPrivateExistingKeepsMode();
    void rewriteKeepsPermissions_data();
    void rewriteKeepsPermissions();
#endif
    void refusedWriteThrows_data();
    void refusedWriteThrows();
#ifndef _WIN32
    void refusedWriteKeepsEarlierKeys();
#endif

private:
    // Shared by the read, write and mode tests; read() and write() remove their file before each
    // row.
    QTemporaryDir m_dir;
};

void tst_inifile::read_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<BoolRead>("expectedBool");

    const QString s = QStringLiteral("S");
    const QString k = QStringLiteral("k");
    const auto row = [](const char* name, const QByteArray& content, const QString& section, const QString& key,
                        const QString& expected,
                        BoolRead b) { QTest::newRow(name) << content << section << key << expected << b; };
    // Wraps one raw value as key k in section [S], so the rows below differ only in that value.
    const auto value = [&](const char* name, const QByteArray& v, const QString& expected, BoolRead b) {
        row(name, "[S]\nk=" + v + "\n", s, k, expected, b);
    };

    // "kim" has no leading digits, so ReadBool gives false rather than the default.
    row("names in other case, blanks trimmed", "[ Login ]\n  UserId  =kim\n", QStringLiteral("LOGIN"),
        QStringLiteral("userid"), QStringLiteral("kim"), BoolRead::False);
    row("missing file", kNoFile, s, k, kDefault, BoolRead::Default);
    row("missing section", "[Other]\nk=1\n", s, k, kDefault, BoolRead::Default);
    row("missing key", "[S]\nj=1\n[T]\nk=1\n", s, k, kDefault, BoolRead::Default);
    row("comment and bare lines ignored", "[S]\n;k=1\nk\nk=0\n", s, k, QStringLiteral("0"), BoolRead::False);
    // The first k of the first [S] wins; a later [S] section adds nothing ahead of it.
    row("first duplicate wins", "[S]\nk=1\nk=0\n[S]\nk=0\n", s, k, QStringLiteral("1"), BoolRead::True);
    row("CR LF", "[S]\r\nk=v\r\n", s, k, QStringLiteral("v"), BoolRead::False);
    // Values longer than 2047 characters are cut to 2047.
    row("cut at 2047", "[S]\nk=" + QByteArray(3000, 'a') + "\n", s, k, QString(2047, QLatin1Char('a')),
        BoolRead::False);
    row("cp949 Korean", "[S]\nk=" + kCp949Korean + "\n", s, k, kKorean, BoolRead::False);
    // The byte order mark is skipped and the whole file, section name included, is read as UTF-8.
    row("UTF-8 Korean, BOM skipped", "\xEF\xBB\xBF[\xEC\x84\xA4\xEC\xA0\x95]\nk=" + kKorean.toUtf8(),
        QStringLiteral("설정"), k, kKorean, BoolRead::False);

    // Lines end at CR, LF or CR LF, a lone CR included.
    row("lone CR", "[S]\rk=v\r", s, k, QStringLiteral("v"), BoolRead::False);
    row("CR after the value", "[S]\nk=v\r", s, k, QStringLiteral("v"), BoolRead::False);
    row("CR before the key", "[S]\nj=a\rk=v\n", s, k, QStringLiteral("v"), BoolRead::False);
    // The CR ends the line, so "b" becomes a bare line and is ignored.
    row("CR inside a value ends it", "[S]\nk=a\rb\n", s, k, QStringLiteral("a"), BoolRead::False);
    row("CR before the section", "[T]\nk=1\r[S]\rk=0\n", s, k, QStringLiteral("0"), BoolRead::False);
    row("mixed line ends", "[S]\r\nj=0\rk=1\nl=0\r", s, k, QStringLiteral("1"), BoolRead::True);

    // Blanks around names and values are trimmed, then one pair of quotes removed.
    row("blanks around key and value, quotes", "[login]\n user = \"demo\" \n", QStringLiteral("login"),
        QStringLiteral("user"), QStringLiteral("demo"), BoolRead::False);
    row("tabs around key and value", "[S]\n\tk\t=\t1\t\n", s, k, QStringLiteral("1"), BoolRead::True);
    // The cut comes after unquoting, so 3000 quoted a's still give 2047 a's.
    row("quoted value cut after unquoting", "[S]\nk=\"" + QByteArray(3000, 'a') + "\"\n", s, k,
        QString(2047, QLatin1Char('a')), BoolRead::False);
    // Trimming comes before the cut, so the ten leading blanks do not use any of the 2047.
    row("blanks trimmed before the cut", "[S]\nk=" + QByteArray(10, ' ') + QByteArray(3000, 'a'), s, k,
        QString(2047, QLatin1Char('a')), BoolRead::False);
    value("'=' and ';' kept, blanks trimmed", "  a=b ; c  ", QStringLiteral("a=b ; c"), BoolRead::False);
    value("inner blanks kept", " \t a \t b \t ", QStringLiteral("a \t b"), BoolRead::False);
    // A value that is empty after trimming or unquoting reads as an empty string, but ReadBool
    // returns the default for it.
    value("only blanks", " \t ", QString(""), BoolRead::Default);
    value("double quotes", "\"demo\"", QStringLiteral("demo"), BoolRead::False);
    value("single quotes", "'x'", QStringLiteral("x"), BoolRead::False);
    value("quotes inside blanks", " \t'x' ", QStringLiteral("x"), BoolRead::False);
    value("blanks inside quotes kept", "\" a \"", QStringLiteral(" a "), BoolRead::False);
    // Quotes are removed only when the first and last characters are the same kind of quote and
    // are two separate characters.
    value("unlike quotes kept", "\"a'", QStringLiteral("\"a'"), BoolRead::False);
    value("opening quote only", "'abc", QStringLiteral("'abc"), BoolRead::False);
    value("closing quote only", "abc\"", QStringLiteral("abc\""), BoolRead::False);
    value("empty quotes", "\"\"", QString(""), BoolRead::Default);
    value("lone double quote", "\"", QStringLiteral("\""), BoolRead::False);
    value("lone single quote", "'", QStringLiteral("'"), BoolRead::False);
    // Only the outer pair goes, leaving the inner quotes.
    value("one pair only", "\"\"x\"\"", QStringLiteral("\"x\""), BoolRead::False);
    value("quote within", "'a'b'", QStringLiteral("a'b"), BoolRead::False);
    value("quoted 1", "\"1\"", QStringLiteral("1"), BoolRead::True);
    value("quoted 0", "'0'", QStringLiteral("0"), BoolRead::False);
    // The blank inside the quotes stays in the string, yet ReadBool still reads 1.
    value("quoted blank and 1", "\" 1\"", QStringLiteral(" 1"), BoolRead::True);

    // Integers: the leading digits count; a present value without any reads as 0.
    value("1", "1", QStringLiteral("1"), BoolRead::True);
    value("0", "0", QStringLiteral("0"), BoolRead::False);
    value("2", "2", QStringLiteral("2"), BoolRead::True);
    value("-1", "-1", QStringLiteral("-1"), BoolRead::True);
    // 0x, 0X and $ mark hexadecimal, so 0x1 and $1 are true and 0x0 and $0 are false.
    value("0x1", "0x1", QStringLiteral("0x1"), BoolRead::True);
    value("0X10", "0X10", QStringLiteral("0X10"), BoolRead::True);
    value("0x0", "0x0", QStringLiteral("0x0"), BoolRead::False);
    value("$1", "$1", QStringLiteral("$1"), BoolRead::True);
    value("$0", "$0", QStringLiteral("$0"), BoolRead::False);
    // 0xFFFFFFFF and -2147483648 fit the integer parse and are non-zero, so both read as true.
    value("0xFFFFFFFF", "0xFFFFFFFF", QStringLiteral("0xFFFFFFFF"), BoolRead::True);
    value("-2147483648", "-2147483648", QStringLiteral("-2147483648"), BoolRead::True);
    value("empty", "", QString(""), BoolRead::Default);
    // Text with no digits reads as 0, so ReadBool gives false, not the default.
    value("yes", "yes", QStringLiteral("yes"), BoolRead::False);
    value("true", "true", QStringLiteral("true"), BoolRead::False);
    value("leading blank", " 1", QStringLiteral("1"), BoolRead::True);
    value("trailing blank", "1 ", QStringLiteral("1"), BoolRead::True);
    value("leading blanks, 12", "  12", QStringLiteral("12"), BoolRead::True);
    value("0xZZ", "0xZZ", QStringLiteral("0xZZ"), BoolRead::False);
    // Only the leading digits count: 1abc and 1.5 read as 1, while 0abc and 0.5 read as 0.
    value("1abc", "1abc", QStringLiteral("1abc"), BoolRead::True);
    value("0abc", "0abc", QStringLiteral("0abc"), BoolRead::False);
    value("12 34", "12 34", QStringLiteral("12 34"), BoolRead::True);
    value("1.5", "1.5", QStringLiteral("1.5"), BoolRead::True);
    value("0.5", "0.5", QStringLiteral("0.5"), BoolRead::False);
    value("-0", "-0", QStringLiteral("-0"), BoolRead::False);
    value("+1", "+1", QStringLiteral("+1"), BoolRead::True);
    // A sign or prefix with no digit right after it reads as 0.
    value("sign only", "-", QStringLiteral("-"), BoolRead::False);
    value("sign, blank, 1", "- 1", QStringLiteral("- 1"), BoolRead::False);
    value("0x only", "0x", QStringLiteral("0x"), BoolRead::False);
    value("$ only", "$", QStringLiteral("$"), BoolRead::False);
    value("0x1g", "0x1g", QStringLiteral("0x1g"), BoolRead::True);
    value("$0g", "$0g", QStringLiteral("$0g"), BoolRead::False);
    value("-0x1;", "-0x1;", QStringLiteral("-0x1;"), BoolRead::True);
    value("2147483647 and text", "2147483647x", QStringLiteral("2147483647x"), BoolRead::True);
    // Leading zeros do not push the value out of range.
    value("leading zeros are no overflow", "0x00000000000000001", QStringLiteral("0x00000000000000001"),
          BoolRead::True);
    // A decimal value above 2147483647 or a hex value above 0xFFFFFFFF makes ReadBool return the
    // default, even when text follows the digits.
    value("2147483648 and text", "2147483648x", QStringLiteral("2147483648x"), BoolRead::Default);
    value("0x100000000", "0x100000000", QStringLiteral("0x100000000"), BoolRead::Default);
    value("2147483648", "2147483648", QStringLiteral("2147483648"), BoolRead::Default);
    value("99999999999", "99999999999", QStringLiteral("99999999999"), BoolRead::Default);
}

void tst_inifile::read()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    QFETCH(BoolRead, expectedBool);

    const QString path = m_dir.filePath(QStringLiteral("read.ini"));
    // Clears the previous row's file so that each row starts from its own content.
    QFile::remove(path);
    if (!content.isNull())
        writeFile(path, content);
    const IniFile ini(path);

    QCOMPARE(ini.ReadString(section, key, kDefault), expected);
    // A Default row must follow the default passed in; the other rows must ignore it.
    for (const bool defaultValue : {false, true}) {
        const bool want = expectedBool == BoolRead::Default ? defaultValue : expectedBool == BoolRead::True;
        QCOMPARE(ini.ReadBool(section, key, defaultValue), want);
    }
}

void tst_inifile::write_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("after");
    QTest::addColumn<QString>("readBack"); // null: the value written

    const QString login = QStringLiteral("Login");
    const QString pw = QStringLiteral("Password");

    // The section is matched without regard to case. Only the key's line is rewritten, losing its
    // blanks, while the comment, CRLF ends and the same key in [Other] stay.
    QTest::newRow("replaced in place, rest kept")
        << QByteArray("; settings\r\n[Login]\r\nUserId=kim\r\n Password = old\r\nSave=1\r\n"
                      "[Other]\r\nPassword=keep\r\n")
        << QStringLiteral("LOGIN") << pw << QStringLiteral("new")
        << QByteArray("; settings\r\n[Login]\r\nUserId=kim\r\nPassword=new\r\nSave=1\r\n"
                      "[Other]\r\nPassword=keep\r\n")
        << QString();
    // The first duplicate is the one replaced, the same one reading picks.
    QTest::newRow("first duplicate replaced")
        << QByteArray("[Login]\nPassword=1\nPassword=2\n") << login << pw << QStringLiteral("3")
        << QByteArray("[Login]\nPassword=3\nPassword=2\n") << QString();
    // A new key goes right after the section's last key line, ahead of the blank line and the
    // comment.
    QTest::newRow("added after the section's last key")
        << QByteArray("[Login]\nUserId=kim\n\n; below\n[Other]\nx=1\n") << login << pw << QStringLiteral("pw")
        << QByteArray("[Login]\nUserId=kim\nPassword=pw\n\n; below\n[Other]\nx=1\n") << QString();
    // In a section without keys, the new key goes directly under the header.
    QTest::newRow("added to a section without keys")
        << QByteArray("[Login]\n; none yet\n[Other]\n") << login << pw << QStringLiteral("pw")
        << QByteArray("[Login]\nPassword=pw\n; none yet\n[Other]\n") << QString();
    // A missing section is appended at the end. The last line gets the missing line end, and CRLF
    // is taken from the file.
    QTest::newRow("section appended in the file's line style")
        << QByteArray("[Other]\r\nx=1") << login << pw << QStringLiteral("pw")
        << QByteArray("[Other]\r\nx=1\r\n[Login]\r\nPassword=pw\r\n") << QString();
    QTest::newRow("new file") << kNoFile << login << pw << QStringLiteral("pw") << newFile("[Login]\nPassword=pw\n")
                              << QString();
    // The whole file is written back as UTF-8, so the existing cp949 value is re-encoded too.
    QTest::newRow("cp949 file rewritten as UTF-8")
        << QByteArray("[Login]\nName=" + kCp949Korean + "\n") << login << QStringLiteral("City")
        << QStringLiteral("서울")
        << QByteArray("[Login]\nName=" + kKorean.toUtf8() + "\nCity=" + QByteArray("서울") + "\n") << QString();
    // Blanks at the ends would be trimmed on reading, so the value is stored in double quotes.
    QTest::newRow("blanks at the ends kept between quotes")
        << kNoFile << login << pw << QStringLiteral("  a=b ;c [d]  ")
        << newFile("[Login]\nPassword=\"  a=b ;c [d]  \"\n") << QString();
    // A value that starts and ends with a quote is wrapped again, so the one pair removed on
    // reading leaves it whole.
    QTest::newRow("enclosing quotes kept between quotes")
        << kNoFile << login << pw << QStringLiteral("'pw'") << newFile("[Login]\nPassword=\"'pw'\"\n") << QString();
    // Quotes that do not enclose the whole value are stored raw.
    QTest::newRow("inner quotes and blanks stored as they stand")
        << kNoFile << login << pw << QStringLiteral("a \"b\" 'c") << newFile("[Login]\nPassword=a \"b\" 'c\n")
        << QString();
    QTest::newRow("empty value") << QByteArray("[Login]\nPassword=pw\n") << login << pw << QString("")
                                 << QByteArray("[Login]\nPassword=\n") << QString();
    QTest::newRow("each line keeps its end, lone CR included")
        << QByteArray("[Login]\rUserId=kim\r\nPassword=old\nSave=1\r") << login << pw << QStringLiteral("new")
        << QByteArray("[Login]\rUserId=kim\r\nPassword=new\nSave=1\r") << QString();
    QTest::newRow("key line split off by a lone CR replaced")
        << QByteArray("[Login]\nUserId=kim\rPassword=old\n") << login << pw << QStringLiteral("new")
        << QByteArray("[Login]\nUserId=kim\rPassword=new\n") << QString();
    // LF then CR is two line ends, so the key goes after the first one and the empty CR line stays
    // below it.
    QTest::newRow("LF CR is two line ends") << QByteArray("[Login]\n\r") << login << pw << QStringLiteral("pw")
                                            << QByteArray("[Login]\nPassword=pw\n\r") << QString();
    QTest::newRow("section appended in lone CR style")
        << QByteArray("[Other]\rx=1") << login << pw << QStringLiteral("pw")
        << QByteArray("[Other]\rx=1\r[Login]\rPassword=pw\r") << QString();
}

void tst_inifile::write()
{
    QFETCH(QByteArray, before);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QByteArray, after);
    QFETCH(QString, readBack);

    const QString path = m_dir.filePath(QStringLiteral("write.ini"));
    QFile::remove(path);
    if (!before.isNull())
        writeFile(path, before);

    IniFile ini(path);
    ini.WriteString(section, key, value);
    QCOMPARE(readFile(path), after);
    // readBack is null in every row here, so each compares against the value written.
    QCOMPARE(ini.ReadString(section, key, kDefault), readBack.isNull() ? value : readBack);
}

#ifndef _WIN32
void tst_inifile::newFileIsPrivateExistingKeepsMode()
{
    const QString path = m_dir.filePath(QStringLiteral("mode.ini"));
    IniFile ini(path);
    ini.WriteBool(QStringLiteral("Login"), QStringLiteral("Save"), true);
    // A new file is created 0600, and a rewrite keeps the 0640 set in between.
    QCOMPARE(modeOf(path), 0600);

    QCOMPARE(::chmod(QFile::encodeName(path).constData(), 0640), 0);
    ini.WriteBool(QStringLiteral("Login"), QStringLiteral("Save"), false);
    QCOMPARE(modeOf(path), 0640);
    QCOMPARE(readFile(path), QByteArray("[Login]\nSave=0\n"));
}

void tst_inifile::rewriteKeepsPermissions_data()
{
    QTest::addColumn<int>("before"); // -1: no file yet
    QTest::addColumn<int>("umaskBits");
    QTest::addColumn<bool>("rootOnly"); // the mode refuses anyone else the rewrite
    QTest::addColumn<int>("after");

    // A new file is 0600 whatever the umask, even 0277, which would otherwise remove the owner's
    // write bit.
    QTest::newRow("new file") << -1 << 022 << false << 0600;
    QTest::newRow("new file, open umask") << -1 << 0 << false << 0600;
    QTest::newRow("new file, tight umask") << -1 << 0277 << false << 0600;
    QTest::newRow("0600") << 0600 << 022 << false << 0600;
    QTest::newRow("0640") << 0640 << 022 << false << 0640;
    QTest::newRow("0604") << 0604 << 0 << false << 0604;
    QTest::newRow("0400, read-only") << 0400 << 022 << true << 0400;
    QTest::newRow("0440") << 0440 << 0 << true << 0440;
    QTest::newRow("0200, write-only") << 0200 << 022 << true << 0200;
    QTest::newRow("0000") << 0000 << 0 << true << 0000;
}

void tst_inifile::rewriteKeepsPermissions()
{
    QFETCH(int, before);
    QFETCH(int, umaskBits);
    QFETCH(bool, rootOnly);
    QFETCH(int, after);
    if (rootOnly && ::geteuid() != 0)
        QSKIP("only root may rewrite a file whose mode refuses its owner");

    const QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("mode.ini"));
    QByteArray expected("[Login]\nUserId=kim\n");
    if (before >= 0) {
        writeFile(path, "[Login]\nSave=0\n");
        QCOMPARE(::chmod(QFile::encodeName(path).constData(), mode_t(before)), 0);
        expected = "[Login]\nSave=0\nUserId=kim\n";
    }

    IniFile ini(path);
    // The umask applies only to this write. writeError catches the AppError, so the restore below
    // still runs when the write fails.
    const mode_t oldUmask = ::umask(mode_t(umaskBits));
    const QString error = writeError(ini, QStringLiteral("UserId"), QStringLiteral("kim"));
    ::umask(oldUmask);

    QCOMPARE(error, QStringLiteral("<no error>"));
    QCOMPARE(modeOf(path), after);
    QCOMPARE(readFile(path), expected);
    // Hidden files are listed too: no temporary or backup file may stay beside mode.ini.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("mode.ini")});
}

#endif

void tst_inifile::refusedWriteThrows_data()
{
    QTest::addColumn<QString>("path");
#ifdef _WIN32
    // A directory takes the place of the file, so opening it for writing must fail.
    QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("folder.ini")));
    QTest::newRow("missing folder") << m_dir.filePath(QStringLiteral("missing/OrvaneViewer.ini"));
    QTest::newRow("a folder in the file's place") << m_dir.filePath(QStringLiteral("folder.ini"));
#else
    // Root may write anywhere on disk; nothing can be created under /proc.
    QTest::newRow("missing folder") << QStringLiteral("/proc/orvane-test/OrvaneViewer.ini");
    QTest::newRow("folder refusing files") << QStringLiteral("/proc/OrvaneViewer.ini");
#endif
}

void tst_inifile::refusedWriteThrows()
{
    QFETCH(QString, path);
    IniFile ini(path);
    // The error text is the fixed phrase followed by the exact path given to IniFile.
    QCOMPARE(writeError(ini, QStringLiteral("UserId")), QStringLiteral("Unable to write to ") + path);
}

#ifndef _WIN32
void tst_inifile::refusedWriteKeepsEarlierKeys()
{
    const QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("refused.ini"));
    IniFile ini(path);
    // The first write creates the file; its bytes are kept to compare after the refused write.
    ini.WriteString(QStringLiteral("Login"), QStringLiteral("UserId"), QStringLiteral("kim"));
    const QByteArray written = readFile(path);

    {
        // The block scope clears the immutable bit before the file is read back and the directory
        // removed.
        const Immutable locked(path);
        if (!locked.isSet())
            QSKIP("this file system or user cannot make a file immutable");
        QCOMPARE(writeError(ini, QStringLiteral("Password")), QStringLiteral("Unable to write to ") + path);
    }
    // The refused write left the file byte for byte as it was.
    QCOMPARE(readFile(path), written);
    // No temporary file is left behind by the failed write.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("refused.ini")});
}

#endif

// Runs the slots without creating an application object.
QTEST_APPLESS_MAIN(tst_inifile)
#include "tst_inifile.moc"
