// The main window on a 1920x1080 screen at a 1.5 text scale (144 DPI), in a
// real window on an X server of the test's own: it asks for more height than
// the screen has, so it is made to fit: the whole window on the screen, the
// status bar in view, the list giving up rows and nothing else changing.
#include "support/MainFixture.h"
#include "support/XServer.h"

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QScreen>
#include <QTableView>
#include <QTest>

#include <cstdio>

using namespace orvane;
using namespace orvane::test;

class tst_screenfit : public QObject {
    Q_OBJECT

private slots:
    void theWindowFitsTheScreen()
    {
        clearCounselling();
        addResultLabels();
        for (int i = 0; i < 10; ++i)
            addCall({});
        MainWindow w;
        w.show();
        QWidget* window = w.fmMain.get();
        const QRect available = window->screen()->availableGeometry();
        QCOMPARE(available.size(), QSize(1280, 720)); // 1920x1080 at 1.5
        QVERIFY2(available.contains(window->frameGeometry()), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                                             .arg(window->frameGeometry().x())
                                                                             .arg(window->frameGeometry().y())
                                                                             .arg(window->frameGeometry().width())
                                                                             .arg(window->frameGeometry().height())));
        // Only the height gave way, and only the list's.
        QCOMPARE(window->width(), 682);
        QVERIFY(window->height() < 735);
        const QRect status(w.lbCount->mapTo(window, QPoint(0, 0)), w.lbCount->size());
        QVERIFY(window->rect().contains(status));
        QCOMPARE(w.lbCount->height(), 25);
        const int rowsShown = (w.G21->viewport()->height()) / w.G21->verticalHeader()->defaultSectionSize();
        QVERIFY2(rowsShown >= 5 && rowsShown < 10, qPrintable(QString::number(rowsShown)));
    }
};

int main(int argc, char* argv[])
{
    XServer x;
    if (!x.start("1920x1080x24")) {
        std::fprintf(stderr, "tst_screenfit: %s\n", x.error().c_str());
        return 1;
    }
    qputenv("DISPLAY", QByteArray::fromStdString(x.display()));
    qputenv("QT_QPA_PLATFORM", "xcb");
    qputenv("QT_SCALE_FACTOR", "1.5");
    QApplication app(argc, argv);
    tst_screenfit test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_screenfit.moc"
