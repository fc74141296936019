// Writes what the Linux converter makes of every case the Windows converter
// is compared on: each BMP character alone, characters outside the BMP, mixed
// texts, every one- and two-byte sequence and random byte runs. The Windows
// test program (tst_win_codepage) reads the file under wine and must give the
// same bytes, characters and refusals.
//
//   write_cp949_cases FILE
//
// One case a line, every text and byte string in upper-case hex ("-" when
// empty), UTF-16 as four digits a unit:
//   E <utf16> = <bytes>     encoded
//   E <utf16> ! <utf16>     refused, naming the character
//   D <bytes> = <utf16>     decoded
// The last line, "END <count>", shows the file was written to the end.
#include "core/platform/TextCodec.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTextStream>

#include <cstdio>

using namespace orvane;

namespace {

QString character(char32_t cp)
{
    if (QChar::requiresSurrogates(cp))
        return QString(QChar(QChar::highSurrogate(cp))) + QChar(QChar::lowSurrogate(cp));
    return QString(QChar(char16_t(cp)));
}

QByteArray hexUnits(const QString& text)
{
    if (text.isEmpty())
        return "-";
    QByteArray out;
    out.reserve(text.size() * 4);
    for (const QChar c : text)
        out += QByteArray::number(c.unicode(), 16).rightJustified(4, '0').toUpper();
    return out;
}

QByteArray hexBytes(const QByteArray& bytes)
{
    return bytes.isEmpty() ? QByteArray("-") : bytes.toHex().toUpper();
}

class CaseFile {
public:
    explicit CaseFile(const QString& path) : m_file(path) {}

    bool open() { return m_file.open(QIODevice::WriteOnly | QIODevice::Truncate); }

    // The bytes, or an empty result when refused.
    QByteArray encode(const QString& text)
    {
        QByteArray line = "E " + hexUnits(text);
        QByteArray bytes;
        try {
            bytes = codec::toServer(text);
            line += " = " + hexBytes(bytes);
        } catch (const UnencodableTextError& e) {
            line += " ! " + hexUnits(e.character());
        }
        write(line);
        return bytes;
    }

    void decode(const QByteArray& bytes) { write("D " + hexBytes(bytes) + " = " + hexUnits(codec::fromServer(bytes))); }

    bool finish()
    {
        write("END " + QByteArray::number(m_count + 1));
        return m_file.flush() && m_file.error() == QFileDevice::NoError;
    }

private:
    void write(const QByteArray& line)
    {
        m_file.write(line + '\n');
        ++m_count;
    }

    QFile m_file;
    qsizetype m_count = 0;
};

} // namespace

int main(int argc, char* argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FILE\n", argv[0]);
        return 2;
    }
    CaseFile out(QString::fromLocal8Bit(argv[1]));
    if (!out.open()) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[1]);
        return 1;
    }

    // Every BMP code unit alone (the surrogates as lone halves), and what the
    // code page holds as one text and one byte run, so long inputs are
    // compared too.
    QString held;
    QByteArray heldBytes;
    for (char32_t cp = 0; cp <= 0xFFFF; ++cp) {
        const QByteArray bytes = out.encode(character(cp));
        if (cp >= 0x80 && !bytes.isEmpty()) {
            held += character(cp);
            heldBytes += bytes;
        }
    }
    QString hangul;
    for (char32_t cp = 0xAC00; cp <= 0xD7A3; ++cp)
        hangul += character(cp);
    out.encode(hangul);
    out.encode(held);
    out.decode(heldBytes);

    // Outside the BMP, and mixed texts whose first refused character must be
    // the one named.
    const char32_t outside[] = {0x10000, 0x1F600, 0x1F4A9, 0x1F1F0, 0x20000, 0x2A6D6, 0xE0001, 0xF0000, 0x10FFFF};
    for (const char32_t cp : outside)
        out.encode(character(cp));
    const QString mixed[] = {
        QStringLiteral("상담 메모 ABC 漢字 ★ 가"),
        QStringLiteral("가나다") + character(0x1F600) + QStringLiteral("라"),
        QStringLiteral("abc") + QChar(char16_t(0xD83D)) + QStringLiteral("def"),
        QStringLiteral("끝") + QChar(char16_t(0xD83D)),
        QChar(char16_t(0xDE00)) + QStringLiteral("앞"),
        QString(QChar(char16_t(0xDE00))) + QChar(char16_t(0xD83D)),
        QStringLiteral("가") + QChar(char16_t(0xE000)) + QStringLiteral("나"),
        QStringLiteral("x") + QChar(char16_t(0x0080)) + QChar(char16_t(0xF8F7)),
        QStringLiteral("가¦나€"),
        QStringLiteral("뷁똠햏") + character(0x20000),
    };
    for (const QString& text : mixed)
        out.encode(text);

    // Every byte and every pair alone: a lead byte at the end, invalid
    // trails, the user-defined rows and the single bytes above 0x7F.
    for (int first = 0; first <= 0xFF; ++first)
        out.decode(QByteArray(1, char(first)));
    for (int first = 0; first <= 0xFF; ++first)
        for (int second = 0; second <= 0xFF; ++second)
            out.decode(QByteArray(1, char(first)) + char(second));

    // Runs where a bad byte meets a lead byte, a trail or ASCII: what each
    // converter takes as one unreadable character must agree too.
    const char alphabet[] = {'\x00', 'A',    'Z',    '[',    'a',    'z',    '{',    '\x7F', '\x80', '\x81',
                             '\xA0', '\xA1', '\xB0', '\xC6', '\xC8', '\xC9', '\xFD', '\xFE', '\xFF', '0'};
    QRandomGenerator random(949);
    for (int i = 0; i < 5000; ++i) {
        QByteArray run;
        const int length = 1 + int(random.bounded(10));
        for (int j = 0; j < length; ++j)
            run += alphabet[random.bounded(int(sizeof alphabet))];
        out.decode(run);
    }

    if (!out.finish()) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[1]);
        return 1;
    }
    return 0;
}
