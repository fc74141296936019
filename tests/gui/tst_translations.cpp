// Qt's own texts in Korean whatever the locale (the tests run under C.UTF-8):
// from Qt's translations folder, or from the program's folder when Qt's has none.
#include "gui/Translations.h"

#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace orvane;

namespace {

QString okText()
{
    QMessageBox box;
    box.setStandardButtons(QMessageBox::Ok);
    return box.button(QMessageBox::Ok)->text();
}

} // namespace

class tst_translations : public QObject {
    Q_OBJECT

private slots:
    void englishWithoutTranslation() { QCOMPARE(okText(), QStringLiteral("OK")); }

    // Before installQtKorean(), whose translator stays for the run.
    void programFolderIsTheFallback()
    {
        // Both folders start empty, so the first load is expected to find no Korean file and
        // return nothing.
        QTemporaryDir qtFolder;
        QTemporaryDir programFolder;
        QVERIFY(qtFolder.isValid() && programFolder.isValid());
        QVERIFY(loadQtKorean({qtFolder.path(), programFolder.path()}) == nullptr);

        // Qt's own Korean file is copied into the program folder only, leaving the Qt folder
        // empty, so the second load can succeed only by falling back to the program folder.
        const QString qtKorean = QDir(qtTranslationFolders().constFirst()).filePath(QStringLiteral("qtbase_ko.qm"));
        QVERIFY2(QFile::copy(qtKorean, programFolder.filePath(QStringLiteral("qtbase_ko.qm"))),
                 qPrintable(qtKorean + QStringLiteral(" is missing (Debian package qt6-translations-l10n)")));
        std::unique_ptr<QTranslator> translator = loadQtKorean({qtFolder.path(), programFolder.path()});
        QVERIFY(translator);
        QVERIFY(QCoreApplication::installTranslator(translator.get()));
        QCOMPARE(okText(), QStringLiteral("확인"));
        // The translator is removed before the pointer frees it at the end of the slot, and the
        // English caption is checked again so the next slot starts with no translator installed.
        QCoreApplication::removeTranslator(translator.get());
        QCOMPARE(okText(), QStringLiteral("OK"));
    }

    void messageBoxButtonsReadKorean()
    {
        QVERIFY(installQtKorean());
        QMessageBox box;
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel | QMessageBox::Yes | QMessageBox::No);
        QCOMPARE(box.button(QMessageBox::Ok)->text(), QStringLiteral("확인"));
        QCOMPARE(box.button(QMessageBox::Cancel)->text(), QStringLiteral("취소"));
        // Qt's Korean Yes and No captions keep the shortcut marker after the word, so the
        // ampersand forms are compared as written.
        QCOMPARE(box.button(QMessageBox::Yes)->text(), QStringLiteral("예(&Y)"));
        QCOMPARE(box.button(QMessageBox::No)->text(), QStringLiteral("아니요(&N)"));
    }
};

QTEST_MAIN(tst_translations)
#include "tst_translations.moc"
