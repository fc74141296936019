// Clicks on the record buttons as a person makes them, in real windows on an
// X server of the test's own: a double-click, or a click made while a write
// waits, must never start a second write.
#include "core/data/ServerSettings.h"
#include "support/MainFixture.h"
#include "support/XServer.h"

#include <QApplication>
#include <QProcess>
#include <QTest>
#include <QToolButton>

#include <cstdio>
#include <cstdlib>

using namespace orvane;
using namespace orvane::test;

namespace {

int doneCount()
{
    return scalar(counsellingDb(), QStringLiteral("SELECT COUNT(*) FROM admit WHERE done=1")).toInt();
}

// Runs a shell command (xdotool and sleeps) while the window goes on handling
// its events, as a person's hand does.
void meanwhile(const QString& command)
{
    QProcess shell;
    shell.setProcessChannelMode(QProcess::ForwardedChannels);
    shell.start(QStringLiteral("sh"), {QStringLiteral("-c"), command});
    QVERIFY(shell.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(shell.state() == QProcess::NotRunning, 20000);
    QCOMPARE(shell.exitCode(), 0);
    // Whatever the clicks started has run by now.
    QTest::qWait(500);
}

QString clickAt(const QWidget* button)
{
    const QPoint centre = button->mapToGlobal(button->rect().center());
    // From elsewhere first: a move to where the pointer already is never ends.
    return QStringLiteral("xdotool mousemove --sync 0 0 mousemove --sync %1 %2").arg(centre.x()).arg(centre.y());
}

} // namespace

class tst_clicks : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        clearCounselling();
        addResultLabels();
        for (int i = 0; i < 4; ++i)
            addCall({});
    }

    void doubleClickMarksOneCallDone()
    {
        MainWindow w;
        w.show();
        meanwhile(clickAt(w.bnDone) + QStringLiteral(" click --repeat 2 --delay 80 1"));
        QCOMPARE(doneCount(), 1);
        // A click a second later is a click of its own.
        QTest::qWait(1000);
        meanwhile(clickAt(w.bnDone) + QStringLiteral(" click 1"));
        QCOMPARE(doneCount(), 2);
    }

    void clickQueuedWhileTheWriteWaitsIsDropped()
    {
        MainWindow w;
        w.show();
        const qint64 current = w.list().integer(u"Id");
        // Another session holds the current call's row for a while.
        QProcess holder;
        holder.setProcessChannelMode(QProcess::ForwardedChannels);
        holder.start(QStringLiteral("mariadb"),
                     {QStringLiteral("--no-defaults"), QStringLiteral("--protocol=TCP"), QStringLiteral("-h"),
                      kCounsellingHost, QStringLiteral("-u"), QString::fromLatin1(servers::counsellingAccount),
                      QStringLiteral("--password=") + QString::fromLatin1(servers::counsellingPassword),
                      QString::fromLatin1(servers::counsellingDatabase), QStringLiteral("-e"),
                      QStringLiteral("BEGIN; SELECT Id FROM admit WHERE Id=%1 FOR UPDATE; SELECT SLEEP(3); COMMIT;")
                          .arg(current)});
        QVERIFY(holder.waitForStarted());
        // Holding it once its session sleeps.
        QTRY_VERIFY_WITH_TIMEOUT(
            scalar(counsellingDb(), QStringLiteral("SELECT COUNT(*) FROM information_schema.PROCESSLIST "
                                                   "WHERE INFO LIKE 'SELECT SLEEP%'"))
                == u"1",
            10000);
        // The first click's write waits on the lock; the second, made after the
        // double-click interval, waits in the queue meanwhile.
        meanwhile(clickAt(w.bnDone) + QStringLiteral(" click 1; sleep 0.5; xdotool click 1"));
        QTRY_VERIFY_WITH_TIMEOUT(holder.state() == QProcess::NotRunning, 20000);
        QCOMPARE(holder.exitCode(), 0);
        QCOMPARE(doneCount(), 1);
        QCOMPARE(stored(current, "done"), QStringLiteral("1"));
        QTest::qWait(1000);
        meanwhile(clickAt(w.bnDone) + QStringLiteral(" click 1"));
        QCOMPARE(doneCount(), 2);
    }
};

int main(int argc, char* argv[])
{
    XServer x;
    if (!x.start()) {
        std::fprintf(stderr, "tst_clicks: %s\n", x.error().c_str());
        return 1;
    }
    qputenv("DISPLAY", QByteArray::fromStdString(x.display()));
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    tst_clicks test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_clicks.moc"
