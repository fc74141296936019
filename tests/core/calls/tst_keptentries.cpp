// The kept entries' files on their own, no server: entries kept, found and
// dropped by their key; a working folder that takes no new file or no change;
// a full disk; locks that are no locks; entries that cannot be read; the
// recovered notes. Run by keptfolders.sh, which gives it a read-only folder
// and a small disk in a mount namespace of its own
// (ORVANE_TEST_READONLY_FOLDER, ORVANE_TEST_SMALL_FOLDER).
#include "core/calls/KeptEntries.h"
#include "support/Files.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QScopeGuard>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace orvane;
using namespace orvane::test;

namespace {

const QString kFile = QStringLiteral("OrvaneViewer.kept");
// The server an entry is kept for: a key here, never reached.
const QString kServer = QStringLiteral("counselling.example");

KeptEntry entry(const QString& note, int choice = 2)
{
    return {KeptEntries::newKey(), {note, choice, false}, QStringLiteral("/전"), KeptEntries::newKey()};
}

QList<KeptFileError::Cause> causes(const KeptEntries::Placed& placed)
{
    QList<KeptFileError::Cause> all;
    for (const KeptFileError& failure : placed.failures)
        all << failure.cause;
    return all;
}

QJsonObject json(const QString& counsellor, const QJsonValue& id, const QString& note)
{
    return {{QStringLiteral("server"), kServer},
            {QStringLiteral("counsellor"), counsellor},
            {QStringLiteral("id"), id},
            {QStringLiteral("note"), note},
            {QStringLiteral("choice"), 1},
            {QStringLiteral("done"), false},
            {QStringLiteral("noteBefore"), QString()}};
}

QByteArray keptFile(const QJsonArray& entries)
{
    return QJsonDocument(QJsonObject{{QStringLiteral("kept"), entries}}).toJson();
}

QString folderFromEnvironment(const char* name)
{
    return qEnvironmentVariable(name);
}

} // namespace

class tst_keptentries final : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_working;
    QString m_state;

    [[nodiscard]] KeptEntries store(const QString& working, const QString& state,
                                    const QString& counsellor = QStringLiteral("C01")) const
    {
        return KeptEntries(working, state, kFile, kServer, counsellor);
    }
    [[nodiscard]] KeptEntries store() const { return store(m_working, m_state); }

private slots:
    void init()
    {
        const QString name = QString::fromLatin1(QTest::currentTestFunction());
        m_working = m_dir.filePath(name + QStringLiteral("/work"));
        m_state = m_dir.filePath(name + QStringLiteral("/state"));
        // Each row of a table afresh.
        QDir(m_working).removeRecursively();
        QDir(m_state).removeRecursively();
        QVERIFY(QDir().mkpath(m_working));
    }

    void aStaleCopyDropsOnlyWhatItWasOffered()
    {
        KeptEntries mine = store();
        KeptEntries other = store(); // another copy in the same folder
        const KeptEntry first = entry(QStringLiteral("처음 메모"));
        QVERIFY(mine.keep(7, first).path);
        QCOMPARE(other.find(7), first);
        // The other copy keeps a newer entry for the call; this copy then
        // cancels the offer it had.
        const KeptEntry newer = entry(QStringLiteral("고친 메모"), 3);
        QVERIFY(other.keep(7, newer).path);
        mine.drop(7, first.key);
        QCOMPARE(mine.find(7), newer);
#ifndef _WIN32
        QCOMPARE(modeOf(QDir(m_working).filePath(kFile)), 0600);
#endif
        other.drop(7, newer.key);
        QVERIFY(!mine.find(7));
        QVERIFY(!QFile::exists(QDir(m_working).filePath(kFile))); // gone with its last entry
    }

    // What a send went on is read from files of this version and of earlier
    // ones; an entry without it was never sent.
    void theNoteASendWentOnIsReadFromEveryVersion_data()
    {
        QTest::addColumn<QJsonObject>("fields");
        QTest::addColumn<std::optional<QString>>("sentOn");
        QTest::addColumn<QString>("sendKey");
        const QString on = QStringLiteral("/전");
        QTest::newRow("this version") << QJsonObject{{"sentOn", on}, {"sendKey", "k1"}} << std::optional(on) << "k1";
        QTest::newRow("this version, never sent")
            << QJsonObject{{"sentOn", QJsonValue::Null}, {"sendKey", ""}} << std::optional<QString>() << "";
        QTest::newRow("the last version") << QJsonObject{{"composedOn", on}} << std::optional(on) << "";
        QTest::newRow("the last version, never sent")
            << QJsonObject{{"composedOn", QJsonValue::Null}, {"noteBefore", on}} << std::optional<QString>() << "";
        QTest::newRow("the version before") << QJsonObject{{"noteBefore", on}} << std::optional(on) << "";
        QTest::newRow("the version before, not read")
            << QJsonObject{{"noteBefore", QJsonValue::Null}} << std::optional<QString>() << "";
    }
    void theNoteASendWentOnIsReadFromEveryVersion()
    {
        QFETCH(QJsonObject, fields);
        QFETCH(std::optional<QString>, sentOn);
        QFETCH(QString, sendKey);
        QJsonObject stored = json(QStringLiteral("C01"), QStringLiteral("7"), QStringLiteral("메모"));
        stored.remove(QStringLiteral("noteBefore"));
        for (auto field = fields.constBegin(); field != fields.constEnd(); ++field)
            stored.insert(field.key(), field.value());
        writeFile(QDir(m_working).filePath(kFile), keptFile({stored}));
        KeptEntries kept = store();
        const std::optional<KeptEntry> read = kept.find(7);
        QVERIFY(read);
        QCOMPARE(read->sentOn, sentOn);
        QCOMPARE(read->sendKey, sendKey);
    }

    // Two copies in one folder, each keeping a new entry for the call (none
    // offered to either): neither takes the other's place.
    void newEntriesOfTwoCopiesBothStay()
    {
        KeptEntries mine = store();
        KeptEntries other = store();
        const KeptEntry first = entry(QStringLiteral("이 복사본의 메모"));
        const KeptEntry second = entry(QStringLiteral("다른 복사본의 메모"), 3);
        QVERIFY(mine.keep(7, first).path);
        QVERIFY(other.keep(7, second).path);
        QCOMPARE(mine.lookUp(7, first.key).entry, first);
        QCOMPARE(mine.lookUp(7, second.key).entry, second);
        other.drop(7, second.key);
        QCOMPARE(mine.find(7), first);
    }

    void aNewerEntryLeavesNoOlderOneBehindElsewhere()
    {
        // An older entry of the call lies in the state folder (the working
        // folder took none at that moment).
        QVERIFY(QDir().mkpath(m_state));
        QJsonObject older = json(QStringLiteral("C01"), QStringLiteral("7"), QStringLiteral("처음 것"));
        older.insert(QStringLiteral("keptAt"), QStringLiteral("2026-01-01T00:00:00.000Z"));
        writeFile(QDir(m_state).filePath(kFile), keptFile({older}));
        KeptEntries kept = store();
        // Offered and corrected: the correction takes its place.
        const std::optional<KeptEntry> offered = kept.find(7);
        QVERIFY(offered);
        const KeptEntry edited = entry(QStringLiteral("고친 것"));
        QVERIFY(kept.keep(7, edited, offered->key).path);
        QCOMPARE(kept.find(7), edited);
        // It landed and goes: the older one must not come back.
        kept.drop(7, edited.key);
        QCOMPARE(kept.find(7), std::nullopt);
        QVERIFY(!QFile::exists(QDir(m_state).filePath(kFile)));
    }

    void aFileThatCannotBeOpenedIsNeitherMovedNorWrittenOver()
    {
        // A folder in the file's place stands for a file this user may not
        // open (another person's in a shared folder): not damage.
        const QString path = QDir(m_working).filePath(kFile);
        QVERIFY(QDir().mkpath(path + QStringLiteral("/inside")));
        KeptEntries kept = store();
        QCOMPARE(kept.load().movedAside, std::nullopt);
        QVERIFY(kept.ids().isEmpty());
        const KeptEntry memo = entry(QStringLiteral("메모"));
        QCOMPARE(kept.keep(3, memo).path, QDir(m_state).filePath(kFile)); // it went to the state folder
        QVERIFY(QFileInfo(path).isDir() && QFileInfo::exists(path + QStringLiteral("/inside")));
        QCOMPARE(store().find(3), memo);
    }

    void damagedFileIsMovedAside()
    {
        const QString path = QDir(m_working).filePath(kFile);
        writeFile(path, "{ not what the program writes");
        KeptEntries kept = store();
        const std::optional<QString> aside = kept.load().movedAside;
        QVERIFY(aside);
        QCOMPARE(readFile(*aside), QByteArray("{ not what the program writes"));
        QVERIFY(!QFile::exists(path));
        QVERIFY(kept.ids().isEmpty());
    }

    void locksThatAreNoLocksAreTakenOver_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("empty") << "empty";
        QTest::newRow("garbage") << "garbage";
#ifndef _WIN32
        QTest::newRow("a link to nowhere") << "link";
#endif
    }
    void locksThatAreNoLocksAreTakenOver()
    {
        QFETCH(QString, kind);
        const QString lock = QDir(m_working).filePath(kFile + QStringLiteral(".lock"));
        if (kind == u"link") {
            QVERIFY(QFile::link(m_dir.filePath(QStringLiteral("nowhere")), lock));
        } else {
            writeFile(lock, kind == u"empty" ? QByteArray() : QByteArray("not a lock\n\x01\x02"));
            // Older than a copy still writing its details into a new lock.
            QFile file(lock);
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(-10), QFileDevice::FileModificationTime));
        }
        KeptEntries kept = store();
        const KeptEntry memo = entry(QStringLiteral("메모"));
        const KeptEntries::Placed placed = kept.keep(3, memo);
        QVERIFY(placed.path);
        QVERIFY(placed.failures.isEmpty());
        QCOMPARE(store().find(3), memo);
    }

    void aLockHeldByAnotherRunningCopyIsNamed()
    {
        // Live copies' locks, however old, are never taken over.
        QVERIFY(QDir().mkpath(m_state));
        QLockFile working(QDir(m_working).filePath(kFile + QStringLiteral(".lock")));
        QLockFile state(QDir(m_state).filePath(kFile + QStringLiteral(".lock")));
        QVERIFY(working.tryLock(0) && state.tryLock(0));
        KeptEntries kept = store();
        const KeptEntry both = entry(QStringLiteral("둘 다 잠김"));
        const KeptEntries::Placed placed = kept.keep(5, both);
        QVERIFY(!placed.path);
        QVERIFY(working.isLocked() && state.isLocked());
        QCOMPARE(causes(placed), (QList{KeptFileError::Cause::Locked, KeptFileError::Cause::Locked}));
        // Held in memory meanwhile, so it is not lost while the program runs.
        QCOMPARE(kept.find(5), both);
        // Once a file takes it, it is there and no longer only in memory.
        working.unlock();
        QVERIFY(kept.keep(5, both).path);
        QCOMPARE(store().find(5), both);
    }

    void entriesThatCannotBeReadAreHandedOverOnce()
    {
        const QString path = QDir(m_working).filePath(kFile);
        const QJsonObject good = json(QStringLiteral("C01"), QStringLiteral("21"), QStringLiteral("읽히는 메모"));
        const QJsonObject others = json(QStringLiteral("C02"), 22, QStringLiteral("남의 메모"));
        writeFile(path, keptFile({good, json(QStringLiteral("C01"), 12, QStringLiteral("숫자 Id의 메모")),
                                  json(QStringLiteral("C01"), QStringLiteral("abc"), QStringLiteral("글자 Id의 메모")),
                                  QJsonObject{{QStringLiteral("server"), kServer},
                                              {QStringLiteral("counsellor"), QStringLiteral("C01")},
                                              {QStringLiteral("id"), QStringLiteral("13")}},
                                  others}));
        KeptEntries kept = store();
        const KeptEntries::LoadReport report = kept.load();
        QVERIFY(report.recovered.path);
        QCOMPARE(report.unreadable, 3);
        const QString text = QString::fromUtf8(readFile(*report.recovered.path));
        QVERIFY2(text.contains(QStringLiteral("숫자 Id의 메모")) && text.contains(QStringLiteral("글자 Id의 메모")),
                 qPrintable(text));
        QCOMPARE(kept.ids(), QList<qint64>{21});
        // Another counsellor's entries are not this program's to judge.
        QVERIFY(readFile(path).contains(QStringLiteral("남의 메모").toUtf8()));
        QCOMPARE(store().load().unreadable, 0);
    }

    void recoveredNotesAreAppendedForAPersonToRead()
    {
        KeptEntries kept = store();
        const std::optional<QString> first = kept.recover(31, {QStringLiteral("첫 메모\r\n둘째 줄"), 2, true}).path;
        const std::optional<QString> second = kept.recover(32, {QStringLiteral("다음 메모"), 4, false}).path;
        QVERIFY(first);
        QCOMPARE(second, first);
        QCOMPARE(*first, QDir(m_working).filePath(QStringLiteral("OrvaneViewer.recovered.txt")));
#ifndef _WIN32
        QCOMPARE(modeOf(*first), 0600);
#endif
        const QByteArray bytes = readFile(*first);
        QVERIFY(bytes.startsWith("\xEF\xBB\xBF")); // once, at the start
        QCOMPARE(bytes.count("\xEF\xBB\xBF"), 1);
        const QString text = QString::fromUtf8(bytes.mid(3));
        const qsizetype one = text.indexOf(QStringLiteral("상담자료 31, 상담결과 2 (완료처리)\r\n첫 메모\r\n둘째 줄"));
        const qsizetype two = text.indexOf(QStringLiteral("상담자료 32, 상담결과 4\r\n다음 메모"));
        QVERIFY2(one >= 0 && two > one, qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("서버 counselling.example, 상담원 C01")));
    }

    void aFolderThatTakesNoNewFileSendsEntriesToTheStateFolder()
    {
        const QString readOnly = folderFromEnvironment("ORVANE_TEST_READONLY_FOLDER");
        if (readOnly.isEmpty())
            QSKIP("needs keptfolders.sh's read-only folder");
        // The folder holds an entry from before it became read-only.
        KeptEntries kept = store(readOnly, m_state);
        const KeptEntries::LoadReport report = kept.load(); // nothing waits to be written: nothing to say
        QVERIFY(!report.movedAside && report.unreadable == 0 && report.recovered.failures.isEmpty());
        QCOMPARE(kept.ids(), QList<qint64>{7});
        const KeptEntry fresh = entry(QStringLiteral("새 메모"));
        QCOMPARE(kept.keep(8, fresh).path, QDir(m_state).filePath(kFile));
#ifndef _WIN32
        QCOMPARE(modeOf(m_state), 0700);
#endif
        // Another start finds both, each where it lies.
        KeptEntries again = store(readOnly, m_state);
        QCOMPARE(again.ids(), (QList<qint64>{7, 8}));
        QCOMPARE(again.find(8), fresh);
        // A newer entry for the old call goes to the state folder and is the one found.
        const KeptEntry edited = entry(QStringLiteral("고친 메모"));
        QVERIFY(again.keep(7, edited).path);
        QCOMPARE(store(readOnly, m_state).find(7), edited);
        QVERIFY(again.recover(9, edited.entry).path);
        QVERIFY(QFile::exists(QDir(m_state).filePath(QStringLiteral("OrvaneViewer.recovered.txt"))));
    }

    void aFolderThatTakesNoChangeNeverOffersWhatIsDoneWith()
    {
        const QString readOnly = folderFromEnvironment("ORVANE_TEST_READONLY_FOLDER");
        if (readOnly.isEmpty())
            QSKIP("needs keptfolders.sh's read-only folder");
        // The entry in the read-only folder landed and is dropped: the file
        // keeps it, yet it is never offered again, by this copy or the next.
        KeptEntries kept = store(readOnly, m_state);
        const std::optional<KeptEntry> old = kept.find(7);
        QVERIFY(old);
        kept.drop(7, old->key);
        QCOMPARE(kept.find(7), std::nullopt);
        QCOMPARE(store(readOnly, m_state).find(7), std::nullopt);
        QVERIFY(store(readOnly, m_state).ids().isEmpty());

        // Replaced by a changed entry that then lands: the superseded text
        // does not come back either.
        const QString otherState = m_state + QStringLiteral("-2");
        KeptEntries second = store(readOnly, otherState);
        const std::optional<KeptEntry> offered = second.find(7);
        QVERIFY(offered);
        const KeptEntry changed = entry(QStringLiteral("고친 메모"));
        QCOMPARE(second.keep(7, changed, offered->key).path, QDir(otherState).filePath(kFile));
        QCOMPARE(second.find(7), changed);
        second.drop(7, changed.key);
        QCOMPARE(second.find(7), std::nullopt);
        QCOMPARE(store(readOnly, otherState).find(7), std::nullopt);
    }

    void aFullDiskLeavesTheFileAsItWasAndSaysSo_data()
    {
        QTest::addColumn<int>("noteLength");
        QTest::addColumn<bool>("fillFirst"); // the disk nearly full before the entry
        QTest::newRow("far more than the disk has") << 200'000 << false;
        QTest::newRow("a small entry on a nearly full disk") << 3'000 << true;
    }
    void aFullDiskLeavesTheFileAsItWasAndSaysSo()
    {
        QFETCH(int, noteLength);
        QFETCH(bool, fillFirst);
        const QString small = folderFromEnvironment("ORVANE_TEST_SMALL_FOLDER");
        if (small.isEmpty())
            QSKIP("needs keptfolders.sh's small disk");
        const QString folder = small + u'/' + QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-');
        const QString working = folder + QStringLiteral("/work");
        const QString state = folder + QStringLiteral("/state");
        QVERIFY(QDir().mkpath(working));
        const auto emptied = qScopeGuard([&] { QDir(folder).removeRecursively(); });
        KeptEntries kept = store(working, state);
        QVERIFY(kept.keep(1, entry(QStringLiteral("먼저 남긴 메모"))).path);
        const QByteArray before = readFile(QDir(working).filePath(kFile));
        if (fillFirst) {
            // A few kilobytes left: the entry's file fits a write buffer.
            const qint64 left = QStorageInfo(working).bytesAvailable();
            writeFile(folder + QStringLiteral("/filler"), QByteArray(left - 4096, 'x'));
        }
        const KeptEntry large = entry(QString(noteLength, u'가'));
        const KeptEntries::Placed placed = kept.keep(2, large);
        QVERIFY(!placed.path);
        QVERIFY(causes(placed).contains(KeptFileError::Cause::DiskFull));
        // The file before stays whole, and no piece of the new one is left.
        QCOMPARE(readFile(QDir(working).filePath(kFile)), before);
        QCOMPARE(QDir(working).entryList(QDir::Files), (QStringList{kFile}));
        QCOMPARE(store(working, state).load().movedAside, std::nullopt);
        QCOMPARE(store(working, state).ids(), QList<qint64>{1});
        // Held in memory while the program runs.
        QCOMPARE(kept.find(2), large);
        // The recovered notes are not left cut off either.
        QVERIFY(!kept.recover(2, large.entry).path);
        QVERIFY(readFile(QDir(working).filePath(QStringLiteral("OrvaneViewer.recovered.txt"))).size() < 100);
    }
};

QTEST_GUILESS_MAIN(tst_keptentries)
#include "tst_keptentries.moc"
