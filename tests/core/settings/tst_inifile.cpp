#include "core/AppError.h"
#include "core/settings/IniFile.h"
#include "support/Files.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace orvane;
using namespace orvane::test;

namespace {

enum class BoolRead { False, True, Default };

const QString kDefault = QStringLiteral("<default>");
const QByteArray kNoFile; // null: the file is not there

// Korean, as a Korean Windows system writes it (code page 949). 0x8C63 lies
// outside EUC-KR, so only the Windows table decodes it.
const QByteArray kCp949Korean("\xc7\xd1\xb1\xb9\xbe\xee \x8c\x63");
const QString kKorean = QStringLiteral("한국어 똠");

QString writeError(IniFile& ini, const QString& key)
{
    try {
        ini.WriteString(QStringLiteral("Login"), key, QStringLiteral("x"));
    } catch (const AppError& e) {
        return e.text();
    }
    return QStringLiteral("<no error>");
}

// Sets the immutable attribute, which stops even root from replacing the file.
class Immutable final {
public:
    explicit Immutable(const QString& path)
        : m_fd(::open(QFile::encodeName(path).constData(), O_RDONLY))
    {
        int flags = 0;
        m_set = m_fd >= 0 && ::ioctl(m_fd, FS_IOC_GETFLAGS, &flags) == 0
            && (flags |= FS_IMMUTABLE_FL, ::ioctl(m_fd, FS_IOC_SETFLAGS, &flags) == 0);
    }
    ~Immutable()
    {
        int flags = 0;
        if (m_set && ::ioctl(m_fd, FS_IOC_GETFLAGS, &flags) == 0) {
            flags &= ~FS_IMMUTABLE_FL;
            ::ioctl(m_fd, FS_IOC_SETFLAGS, &flags);
        }
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Immutable(const Immutable&) = delete;
    Immutable& operator=(const Immutable&) = delete;

    [[nodiscard]] bool isSet() const { return m_set; }

private:
    int m_fd;
    bool m_set = false;
};

} // namespace

Q_DECLARE_METATYPE(BoolRead)

class TestIniFile final : public QObject {
    Q_OBJECT

private slots:
    void read_data();
    void read();
    void write_data();
    void write();
    void newFileIsPrivateExistingKeepsMode();
    void refusedWriteThrows_data();
    void refusedWriteThrows();
    void refusedWriteKeepsEarlierKeys();

private:
    QTemporaryDir m_dir;
};

void TestIniFile::read_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<BoolRead>("expectedBool");

    const QString s = QStringLiteral("S");
    const QString k = QStringLiteral("k");
    const auto row = [](const char* name, const QByteArray& content, const QString& section,
                        const QString& key, const QString& expected, BoolRead b) {
        QTest::newRow(name) << content << section << key << expected << b;
    };
    const auto value = [&](const char* name, const QByteArray& v, const QString& expected,
                           BoolRead b) {
        row(name, "[S]\nk=" + v + "\n", s, k, expected, b);
    };

    row("names in other case, blanks trimmed", "[ Login ]\n  UserId  =kim\n",
        QStringLiteral("LOGIN"), QStringLiteral("userid"), QStringLiteral("kim"),
        BoolRead::Default);
    row("missing file", kNoFile, s, k, kDefault, BoolRead::Default);
    row("missing section", "[Other]\nk=1\n", s, k, kDefault, BoolRead::Default);
    row("missing key", "[S]\nj=1\n[T]\nk=1\n", s, k, kDefault, BoolRead::Default);
    row("comment and bare lines ignored", "[S]\n;k=1\nk\nk=0\n", s, k, QStringLiteral("0"),
        BoolRead::False);
    row("first duplicate wins", "[S]\nk=1\nk=0\n[S]\nk=0\n", s, k, QStringLiteral("1"),
        BoolRead::True);
    row("CR LF", "[S]\r\nk=v\r\n", s, k, QStringLiteral("v"), BoolRead::Default);
    row("cut at 2047", "[S]\nk=" + QByteArray(3000, 'a') + "\n", s, k,
        QString(2047, QLatin1Char('a')), BoolRead::Default);
    row("cp949 Korean", "[S]\nk=" + kCp949Korean + "\n", s, k, kKorean, BoolRead::Default);
    row("UTF-8 Korean, BOM skipped", "\xEF\xBB\xBF[\xEC\x84\xA4\xEC\xA0\x95]\nk=" + kKorean.toUtf8(),
        QStringLiteral("설정"), k, kKorean, BoolRead::Default);

    value("'=' and blanks kept", "  a=b ; c  ", QStringLiteral("  a=b ; c  "), BoolRead::Default);
    value("1", "1", QStringLiteral("1"), BoolRead::True);
    value("0", "0", QStringLiteral("0"), BoolRead::False);
    value("2", "2", QStringLiteral("2"), BoolRead::True);
    value("-1", "-1", QStringLiteral("-1"), BoolRead::True);
    value("0x1", "0x1", QStringLiteral("0x1"), BoolRead::True);
    value("0X10", "0X10", QStringLiteral("0X10"), BoolRead::True);
    value("0x0", "0x0", QStringLiteral("0x0"), BoolRead::False);
    value("$1", "$1", QStringLiteral("$1"), BoolRead::True);
    value("$0", "$0", QStringLiteral("$0"), BoolRead::False);
    value("0xFFFFFFFF", "0xFFFFFFFF", QStringLiteral("0xFFFFFFFF"), BoolRead::True);
    value("-2147483648", "-2147483648", QStringLiteral("-2147483648"), BoolRead::True);
    value("empty", "", QString(""), BoolRead::Default);
    value("yes", "yes", QStringLiteral("yes"), BoolRead::Default);
    value("true", "true", QStringLiteral("true"), BoolRead::Default);
    value("leading blank", " 1", QStringLiteral(" 1"), BoolRead::True);
    value("trailing blank", "1 ", QStringLiteral("1 "), BoolRead::Default);
    value("0xZZ", "0xZZ", QStringLiteral("0xZZ"), BoolRead::Default);
    value("0x100000000", "0x100000000", QStringLiteral("0x100000000"), BoolRead::Default);
    value("2147483648", "2147483648", QStringLiteral("2147483648"), BoolRead::Default);
    value("99999999999", "99999999999", QStringLiteral("99999999999"), BoolRead::Default);
}

void TestIniFile::read()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    QFETCH(BoolRead, expectedBool);

    const QString path = m_dir.filePath(QStringLiteral("read.ini"));
    QFile::remove(path);
    if (!content.isNull())
        writeFile(path, content);
    const IniFile ini(path);

    QCOMPARE(ini.ReadString(section, key, kDefault), expected);
    for (const bool defaultValue : {false, true}) {
        const bool want = expectedBool == BoolRead::Default ? defaultValue
                                                            : expectedBool == BoolRead::True;
        QCOMPARE(ini.ReadBool(section, key, defaultValue), want);
    }
}

void TestIniFile::write_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("after");

    const QString login = QStringLiteral("Login");
    const QString pw = QStringLiteral("Password");

    QTest::newRow("replaced in place, rest kept")
        << QByteArray("; settings\r\n[Login]\r\nUserId=kim\r\n Password = old\r\nSave=1\r\n"
                      "[Other]\r\nPassword=keep\r\n")
        << QStringLiteral("LOGIN") << pw << QStringLiteral("new")
        << QByteArray("; settings\r\n[Login]\r\nUserId=kim\r\nPassword=new\r\nSave=1\r\n"
                      "[Other]\r\nPassword=keep\r\n");
    QTest::newRow("first duplicate replaced")
        << QByteArray("[Login]\nPassword=1\nPassword=2\n") << login << pw << QStringLiteral("3")
        << QByteArray("[Login]\nPassword=3\nPassword=2\n");
    QTest::newRow("added after the section's last key")
        << QByteArray("[Login]\nUserId=kim\n\n; below\n[Other]\nx=1\n") << login << pw
        << QStringLiteral("pw")
        << QByteArray("[Login]\nUserId=kim\nPassword=pw\n\n; below\n[Other]\nx=1\n");
    QTest::newRow("added to a section without keys")
        << QByteArray("[Login]\n; none yet\n[Other]\n") << login << pw << QStringLiteral("pw")
        << QByteArray("[Login]\nPassword=pw\n; none yet\n[Other]\n");
    QTest::newRow("section appended in the file's line style")
        << QByteArray("[Other]\r\nx=1") << login << pw << QStringLiteral("pw")
        << QByteArray("[Other]\r\nx=1\r\n[Login]\r\nPassword=pw\r\n");
    QTest::newRow("new file") << kNoFile << login << pw << QStringLiteral("pw")
                              << QByteArray("[Login]\nPassword=pw\n");
    QTest::newRow("cp949 file rewritten as UTF-8")
        << QByteArray("[Login]\nName=" + kCp949Korean + "\n") << login << QStringLiteral("City")
        << QStringLiteral("서울")
        << QByteArray("[Login]\nName=" + kKorean.toUtf8() + "\nCity=" + QByteArray("서울") + "\n");
    QTest::newRow("value stored as it stands")
        << kNoFile << login << pw << QStringLiteral("  a=b ;c [d]  ")
        << QByteArray("[Login]\nPassword=  a=b ;c [d]  \n");
    QTest::newRow("empty value") << QByteArray("[Login]\nPassword=pw\n") << login << pw
                                 << QString("") << QByteArray("[Login]\nPassword=\n");
}

void TestIniFile::write()
{
    QFETCH(QByteArray, before);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QByteArray, after);

    const QString path = m_dir.filePath(QStringLiteral("write.ini"));
    QFile::remove(path);
    if (!before.isNull())
        writeFile(path, before);

    IniFile ini(path);
    ini.WriteString(section, key, value);
    QCOMPARE(readFile(path), after);
    QCOMPARE(ini.ReadString(section, key, kDefault), value);
}

void TestIniFile::newFileIsPrivateExistingKeepsMode()
{
    const QString path = m_dir.filePath(QStringLiteral("mode.ini"));
    IniFile ini(path);
    ini.WriteBool(QStringLiteral("Login"), QStringLiteral("Save"), true);
    QCOMPARE(modeOf(path), 0600);

    QCOMPARE(::chmod(QFile::encodeName(path).constData(), 0640), 0);
    ini.WriteBool(QStringLiteral("Login"), QStringLiteral("Save"), false);
    QCOMPARE(modeOf(path), 0640);
    QCOMPARE(readFile(path), QByteArray("[Login]\nSave=0\n"));
}

void TestIniFile::refusedWriteThrows_data()
{
    QTest::addColumn<QString>("path");
    // Root may write anywhere on disk; nothing can be created under /proc.
    QTest::newRow("missing folder") << QStringLiteral("/proc/orvane-test/OrvaneViewer.ini");
    QTest::newRow("folder refusing files") << QStringLiteral("/proc/OrvaneViewer.ini");
}

void TestIniFile::refusedWriteThrows()
{
    QFETCH(QString, path);
    IniFile ini(path);
    QCOMPARE(writeError(ini, QStringLiteral("UserId")), QStringLiteral("Unable to write to ") + path);
}

void TestIniFile::refusedWriteKeepsEarlierKeys()
{
    const QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("refused.ini"));
    IniFile ini(path);
    ini.WriteString(QStringLiteral("Login"), QStringLiteral("UserId"), QStringLiteral("kim"));
    const QByteArray written = readFile(path);

    {
        const Immutable locked(path);
        if (!locked.isSet())
            QSKIP("this file system or user cannot make a file immutable");
        QCOMPARE(writeError(ini, QStringLiteral("Password")), QStringLiteral("Unable to write to ") + path);
    }
    QCOMPARE(readFile(path), written);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("refused.ini")});
}

QTEST_APPLESS_MAIN(TestIniFile)
#include "tst_inifile.moc"
