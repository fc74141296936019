// The text boundary against the real server's euckr: every code point and
// every byte pair as the server converts them, the write path end to end,
// and conversions that carry nothing from one call into the next.
#include "core/platform/TextCodec.h"
#include "support/TestDb.h"

#include <QTest>

using namespace orvane;
using namespace orvane::test;

namespace {

constexpr char32_t kLastCodePoint = 0x10FFFF;

bool isSurrogate(char32_t cp)
{
    return cp >= 0xD800 && cp <= 0xDFFF;
}

// Built by hand: QString::fromUcs4() drops a leading U+FEFF as a byte order mark.
QString character(char32_t cp)
{
    if (QChar::requiresSurrogates(cp))
        return QString(QChar(QChar::highSurrogate(cp))) + QChar(QChar::lowSurrogate(cp));
    return QString(QChar(char16_t(cp)));
}

QString codePointName(char32_t cp)
{
    return QStringLiteral("U+%1").arg(uint(cp), 4, 16, QChar(u'0')).toUpper();
}

QString hex(QByteArrayView bytes)
{
    return QString::fromLatin1(bytes.toByteArray().toHex().toUpper());
}

// A hex cell of an answer, as the bytes it spells. The connection speaks
// euckr, so everything the server converts comes back as hex.
QByteArray cellBytes(const ResultSet& answer, int column)
{
    return QByteArray::fromHex(answer.raw(0, column).toByteArray());
}

// The server's euckr text split into characters: a byte below 0x80, or a
// lead byte and its trail. The server writes "?" for what it cannot convert,
// so there is one unit per character it was given.
QList<QByteArray> euckrUnits(const QByteArray& bytes)
{
    QList<QByteArray> units;
    for (qsizetype i = 0; i < bytes.size();) {
        const qsizetype width = static_cast<unsigned char>(bytes.at(i)) < 0x80 ? 1 : 2;
        units.append(bytes.mid(i, width));
        i += width;
    }
    return units;
}

// Collects disagreements so that one run shows them all, not just the first.
class Faults {
public:
    void add(const QString& fault)
    {
        if (m_count++ < 25)
            m_shown.append(fault);
    }
    [[nodiscard]] bool none() const { return m_count == 0; }
    [[nodiscard]] QByteArray report() const
    {
        return QStringLiteral("%1 disagreements with the server:\n  %2")
            .arg(m_count)
            .arg(m_shown.join(QStringLiteral("\n  ")))
            .toUtf8();
    }

private:
    int m_count = 0;
    QStringList m_shown;
};

} // namespace

class tst_codepage : public QObject {
    Q_OBJECT

private slots:
    // The program accepts a character exactly when the server converts it
    // to euckr and back to the same character, and then sends the server's
    // own bytes for it.
    void everyCodePointAsTheServerConvertsIt()
    {
        Connection& db = counsellingDb();
        Faults faults;
        int serverHolds = 0;
        constexpr char32_t kChunk = 0x10000;
        for (char32_t first = 0; first <= kLastCodePoint; first += kChunk) {
            QList<char32_t> codePoints;
            QByteArray utf8;
            for (char32_t cp = first; cp < first + kChunk; ++cp) {
                if (isSurrogate(cp))
                    continue;
                codePoints.append(cp);
                utf8 += character(cp).toUtf8();
            }
            const ResultSet answer =
                db.query(QStringLiteral("SELECT HEX(e), HEX(CONVERT(e USING utf8mb4)) FROM "
                                        "(SELECT CONVERT(CONVERT(X'%1' USING utf8mb4) USING euckr) AS e) AS t")
                             .arg(QLatin1StringView(utf8.toHex())));
            const QList<QByteArray> units = euckrUnits(cellBytes(answer, 0));
            const QList<uint> back = QString::fromUtf8(cellBytes(answer, 1)).toUcs4();
            QCOMPARE(units.size(), codePoints.size());
            QCOMPARE(back.size(), codePoints.size());

            QString held;
            QByteArray heldBytes;
            for (qsizetype i = 0; i < codePoints.size(); ++i) {
                const char32_t cp = codePoints[i];
                const QString text = character(cp);
                const bool serverHoldsIt = back[i] == cp;
                const std::optional<QString> refused = codec::firstUnencodable(text);
                if (serverHoldsIt) {
                    ++serverHolds;
                    held += text;
                    heldBytes += units[i];
                    if (refused)
                        faults.add(QStringLiteral("%1 refused; the server holds it as %2")
                                       .arg(codePointName(cp), hex(units[i])));
                    else if (const QByteArray ours = codec::toServer(text); ours != units[i])
                        faults.add(QStringLiteral("%1 sent as %2; the server's euckr is %3")
                                       .arg(codePointName(cp), hex(ours), hex(units[i])));
                    continue;
                }
                if (!refused) {
                    faults.add(
                        QStringLiteral("%1 accepted as %2; the server makes it %3, read back as %4")
                            .arg(codePointName(cp), hex(codec::toServer(text)), hex(units[i]), codePointName(back[i])));
                    continue;
                }
                if (*refused != text)
                    faults.add(QStringLiteral("%1 refused under the name %2").arg(codePointName(cp), *refused));
                try {
                    (void)codec::toServer(text);
                    faults.add(QStringLiteral("%1 sent although refused").arg(codePointName(cp)));
                } catch (const UnencodableTextError& error) {
                    if (error.character() != text)
                        faults.add(QStringLiteral("%1 refused by toServer under the name %2")
                                       .arg(codePointName(cp), error.character()));
                }
            }
            // A whole text converts as its characters one by one.
            if (held.size() > 0 && codec::toServer(held) != heldBytes)
                faults.add(QStringLiteral("the held characters from %1 on, sent as one text, differ")
                               .arg(codePointName(first)));
        }
        QVERIFY2(faults.none(), faults.report().constData());
        // The comparison saw the server's real table: ASCII and all Hangul at least.
        QVERIFY2(serverHolds >= 128 + 11172, qPrintable(QString::number(serverHolds)));
    }

    // Every single byte and every lead byte with every trail byte: what the
    // server reads as a character the program reads as the same one; what
    // the server cannot read, the program shows as something it refuses to
    // send, so it is never written back changed.
    void everyByteAndPairAsTheServerReadsIt()
    {
        Connection& db = counsellingDb();
        Faults faults;
        int serverReads = 0;
        // First the single bytes, then one query per lead byte 0x80..0xFF.
        for (int lead = -1; lead <= 0xFF; lead = lead < 0 ? 0x80 : lead + 1) {
            QList<QByteArray> inputs;
            QStringList columns;
            for (int b = 0; b <= 0xFF; ++b) {
                QByteArray input;
                if (lead >= 0)
                    input += char(lead);
                input += char(b);
                columns << QStringLiteral("HEX(CONVERT(CONVERT(X'%1' USING euckr) USING utf8mb4)) AS c%2")
                               .arg(QLatin1StringView(input.toHex()))
                               .arg(b);
                inputs.append(input);
            }
            const ResultSet answer = db.query(QStringLiteral("SELECT ") + columns.join(u','));
            QCOMPARE(answer.columnCount(), int(inputs.size()));
            for (int c = 0; c < answer.columnCount(); ++c) {
                const QByteArray& input = inputs[c];
                const QString server = QString::fromUtf8(cellBytes(answer, c));
                const QString ours = codec::fromServer(input);
                // The server writes "?" for what it cannot read.
                const bool serverReadsIt = server.toUcs4().size() == 1 && (server != u"?" || input == "?");
                if (serverReadsIt) {
                    ++serverReads;
                    if (ours != server)
                        faults.add(QStringLiteral("%1 read as %2; the server reads %3")
                                       .arg(hex(input), hex(ours.toUtf8()), hex(server.toUtf8())));
                } else if (!codec::firstUnencodable(ours)) {
                    faults.add(QStringLiteral("%1 unreadable to the server, read as %2, which could be sent")
                                   .arg(hex(input), hex(ours.toUtf8())));
                }
            }
        }
        QVERIFY2(faults.none(), faults.report().constData());
        QVERIFY2(serverReads >= 128 + 11172, qPrintable(QString::number(serverReads)));
    }

    // The write path end to end: every character the program accepts, NUL
    // and controls among them, stored through escaping into a euckr column
    // under strict mode, is the same character to the server and reads back
    // unchanged.
    void everyAcceptedCharacterStoredAsItself()
    {
        QString text;
        for (char32_t cp = 0; cp <= kLastCodePoint; ++cp) {
            if (isSurrogate(cp))
                continue;
            if (const QString c = character(cp); !codec::firstUnencodable(c))
                text += c;
        }
        QVERIFY(text.size() >= 128 + 11172);
        clearCounselling();
        Connection& db = counsellingDb();
        exec(db, QStringLiteral("SET SESSION sql_mode = 'STRICT_ALL_TABLES'"));
        const qint64 id =
            insert(db, QStringLiteral("INSERT INTO admit(uCode,note) VALUES('U1','%1')").arg(db.escape(text)));
        QCOMPARE(scalar(db, QStringLiteral("SELECT HEX(CONVERT(note USING utf8mb4)) FROM admit WHERE Id=%1").arg(id)),
                 hex(text.toUtf8()));
        QCOMPARE(stored(id, "note"), text);
    }

    void firstRefusedCharacterIsNamed_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("named");
        const QString high(QChar(0xD83D));
        const QString low(QChar(0xDE00));
        const QString emoji = high + low;
        QTest::newRow("high surrogate at the end") << QString(QStringLiteral("메모 ") + high) << high;
        QTest::newRow("low surrogate at the start") << QString(low + QStringLiteral("메모")) << low;
        QTest::newRow("high surrogate before ASCII") << QString(u'a' + high + u'b') << high;
        QTest::newRow("high surrogate before an emoji") << QString(QStringLiteral("가") + high + emoji) << high;
        QTest::newRow("emoji before a lone surrogate") << QString(emoji + low) << emoji;
        QTest::newRow("U+0080") << QStringLiteral("가\u0080나") << QStringLiteral("\u0080");
        QTest::newRow("U+F8F7") << QStringLiteral("가\uF8F7") << QStringLiteral("\uF8F7");
        QTest::newRow("private use U+E000") << QStringLiteral("\uE000가") << QStringLiteral("\uE000");
        QTest::newRow("private use U+E0BB") << QStringLiteral("a\uE0BB") << QStringLiteral("\uE0BB");
        QTest::newRow("byte order mark") << QStringLiteral("가\uFEFF나") << QStringLiteral("\uFEFF");
        // ICU writes nothing for these, so only its error report stops them.
        QTest::newRow("zero width space") << QStringLiteral("가\u200B") << QStringLiteral("\u200B");
        const QString privateUse = QStringLiteral("\uE000");
        QTest::newRow("emoji before private use") << QString(QStringLiteral("가") + emoji + privateUse) << emoji;
        QTest::newRow("private use before emoji") << QString(privateUse + emoji) << privateUse;
    }
    // Each row runs after the one before on the same converters: a refusal
    // leaves nothing behind for the next text.
    void firstRefusedCharacterIsNamed()
    {
        QFETCH(QString, text);
        QFETCH(QString, named);
        QCOMPARE(codec::firstUnencodable(text), std::optional<QString>(named));
        try {
            (void)codec::toServer(text);
            QFAIL("the text was accepted");
        } catch (const UnencodableTextError& error) {
            QCOMPARE(error.character(), named);
            QVERIFY(error.text().contains(named));
        }
        QVERIFY(!codec::firstUnencodable(QStringLiteral("가A")));
        QCOMPARE(codec::toServer(QStringLiteral("가A")), QByteArray::fromHex("B0A141"));
    }

    void decodingCarriesNothingOver_data()
    {
        QTest::addColumn<QByteArray>("first");
        QTest::addColumn<QString>("firstText");
        QTest::addColumn<QByteArray>("second");
        QTest::addColumn<QString>("secondText");
        QTest::newRow("lead byte at the end, then a trail byte")
            << QByteArray::fromHex("B0") << QStringLiteral("\uFFFD") << QByteArray::fromHex("A1")
            << QStringLiteral("\uFFFD");
        QTest::newRow("lead byte after Hangul, then ASCII and Hangul")
            << QByteArray::fromHex("B0A1B0") << QStringLiteral("가\uFFFD") << QByteArray::fromHex("41B0A1")
            << QStringLiteral("A가");
        QTest::newRow("pair the server lacks, then Hangul") << QByteArray::fromHex("A2E8") << QStringLiteral("\uFFFD")
                                                            << QByteArray::fromHex("B0A1") << QStringLiteral("가");
        QTest::newRow("Hangul, then a lead byte and a bad trail")
            << QByteArray::fromHex("B3AA") << QStringLiteral("나") << QByteArray::fromHex("B020")
            << QStringLiteral("\uFFFD ");
    }
    void decodingCarriesNothingOver()
    {
        QFETCH(QByteArray, first);
        QFETCH(QString, firstText);
        QFETCH(QByteArray, second);
        QFETCH(QString, secondText);
        QCOMPARE(codec::fromServer(first), firstText);
        QCOMPARE(codec::fromServer(second), secondText);
    }
};

QTEST_GUILESS_MAIN(tst_codepage)
#include "tst_codepage.moc"
