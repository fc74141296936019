// The result entry dialog on its own: its layout, its keys, the choice and
// what it gives back. No server is needed; the main window's writes are
// tested in tst_resultwrites.
#include "gui/editresult/EditResult.h"
#include "support/Controls.h"
#include "support/ModalDriver.h"

#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include <functional>
#include <memory>

using namespace orvane;
using namespace orvane::test;

class tst_editresult : public QObject {
    Q_OBJECT

    // The dialog as the main window makes it: once, over a window of the main
    // window's size.
    struct Fixture {
        // The form is created as a child of owner, so destroying owner through the unique_ptr also
        // destroys the form. The form is made once and shown repeatedly, as the main window does.
        Fixture() : owner(std::make_unique<QWidget>()), form(new TfmEditResult(owner.get()))
        {
            // 682 × 735 is the main window's size. The owner is then centred on the primary
            // screen's free area, so a dialog centred over it lies on screen.
            owner->resize(682, 735);
            owner->move(QGuiApplication::primaryScreen()->availableGeometry().center() - owner->rect().center());
            owner->show();
            // Later checks of geometry and focus need the window to be actually exposed.
            QVERIFY(QTest::qWaitForWindowExposed(owner.get()));
        }
        // Shows the dialog modally, runs `steps` inside it and returns how it ended.
        ModalForm::ModalResult show(const std::function<void(ResultDialog&)>& steps)
        {
            ModalDriver driver;
            driver.onModal = [&](QWidget* modal) {
                // Other modal windows, such as message boxes the dialog raises, are left to the
                // driver, whose collected texts are added to messages.
                if (modal != form)
                    return;
                ResultDialog dialog(*form);
                steps(dialog);
                // Should a step fail, do not leave it open.
                if (form->isVisible())
                    dialog.bnCancel->click();
            };
            // Blocks until the dialog closes, either through the steps or through the Cancel guard
            // above.
            const ModalForm::ModalResult result = form->showModal();
            messages += driver.texts();
            return result;
        }

        std::unique_ptr<QWidget> owner;
        TfmEditResult* form;
        // Holds the message texts from every showing of this fixture, appended in order.
        QStringList messages;
    };

private slots:
    // After each test no window may remain open, a risk if a step in show fails.
    void cleanup() { verifyNoWindowLeftOpen(); }

    void layout()
    {
        Fixture f;
        const ResultDialog d(*f.form);
        QCOMPARE(d->size(), QSize(498, 203));
        QCOMPARE(d->windowTitle(), QStringLiteral("삼담결과 등록"));
        f.show([](ResultDialog& d) {
            QCOMPARE(d.pnResult->size(), QSize(484, 34));
            int left = 0;
            for (QPushButton* b : d.buttons) {
                // Equal buttons side by side, each with a 1-pixel margin, "-" until labelled.
                QCOMPARE(b->geometry(), QRect(left + 1, 1, 119, 32));
                QCOMPARE(b->text(), QStringLiteral("-"));
                left += 121;
            }
            QCOMPARE(d.bnOK->x(), 173);
        });
    }

    void buttonsTakeNoFocusAndShowTheHand()
    {
        Fixture f;
        const ResultDialog d(*f.form);
        for (QPushButton* b : {d.bn1, d.bn2, d.bn3, d.bn4, d.bnOK, d.bnCancel, d.bnCallKeyboard, d.bnCallMic}) {
            // With no focus policy, clicking a button does not take the keyboard focus away from
            // the note.
            QCOMPARE(b->focusPolicy(), Qt::NoFocus);
            QCOMPARE(b->cursor().shape(), Qt::PointingHandCursor);
        }
    }

    // The glyph buttons draw the program's own glyphs, sharp at 1x and 2x,
    // whatever the system's icon theme holds.
    void glyphButtonsDrawTheProgramsOwnGlyphs()
    {
        Fixture f;
        const ResultDialog d(*f.form);
        for (const auto& [button, glyph] :
             {std::pair{d.bnCallKeyboard, "keyboard"}, std::pair{d.bnCallMic, "microphone"}}) {
            QCOMPARE(button->iconSize(), QSize(24, 24));
            for (const int scale : {1, 2}) {
                const QString file = QStringLiteral(":/glyphs/%1%2.png")
                                         .arg(QLatin1String(glyph), scale == 2 ? QStringLiteral("@2x") : QString());
                const QImage drawn = button->icon().pixmap(QSize(24, 24), qreal(scale)).toImage();
                // Asking for 24 × 24 at scale 2 must give a 48 × 48 image, matching the @2x file's
                // pixels rather than an enlarged 1x image.
                QCOMPARE(drawn.size(), QSize(24, 24) * scale);
                // Both sides are converted to one format, so only the pixels are compared.
                QCOMPARE(drawn.convertToFormat(QImage::Format_ARGB32_Premultiplied),
                         QImage(file).convertToFormat(QImage::Format_ARGB32_Premultiplied));
            }
        }
    }

    void opensCentredWithTheNoteFocusedAndOkWaitingForAChoice()
    {
        Fixture f;
        const ModalForm::ModalResult result = f.show([&](ResultDialog& d) {
            QCOMPARE(d->geometry().center(), f.owner->geometry().center());
            QCOMPARE(QApplication::focusWidget(), d.mmNote);
            QVERIFY(!d.bnOK->isEnabled());
            // Index 0 means no button has been chosen yet, and OK stays disabled until one is.
            QCOMPARE(d->SelectedBtnIndex(), 0);
            d.bn2->click();
            QVERIFY(d.bnOK->isEnabled());
            d.bnOK->click();
        });
        QCOMPARE(result, ModalForm::mrOk);
    }

    void enterStartsALineAndTabMovesToTheCheckBox()
    {
        Fixture f;
        bool openAfterKeys = false;
        f.show([&](ResultDialog& d) {
            QTest::keyClicks(d.mmNote, QStringLiteral("ab"));
            // Return inserts a line break in the note instead of confirming.
            QTest::keyClick(d.mmNote, Qt::Key_Return);
            QTest::keyClicks(d.mmNote, QStringLiteral("cd"));
            QCOMPARE(d.mmNote->toPlainText(), QStringLiteral("ab\ncd"));
            // Tab leaves the note for the check box instead of inserting a tab character.
            QTest::keyClick(d.mmNote, Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), d.cbDone);
            // Neither Enter nor Esc ends the dialog, even with a choice made.
            d.bn1->click();
            QTest::keyClick(d.cbDone, Qt::Key_Return);
            QTest::keyClick(d.cbDone, Qt::Key_Escape);
            openAfterKeys = d->isVisible();
        });
        QVERIFY(openAfterKeys);
    }

    void aChoiceMovesButIsNeverWithdrawn()
    {
        Fixture f;
        f.show([](ResultDialog& d) {
            d.bn1->click();
            d.bn3->click();
            QCOMPARE(d->SelectedBtnIndex(), 3);
            // The chosen button turns red with white text, while the others keep black text.
            QCOMPARE(d.bn3->palette().color(QPalette::Button), QColor(255, 0, 0));
            QCOMPARE(d.bn3->palette().color(QPalette::ButtonText), QColor(Qt::white));
            QCOMPARE(d.bn1->palette().color(QPalette::ButtonText), QColor(Qt::black));
            // A second click on the chosen button keeps it chosen.
            d.bn3->click();
            QCOMPARE(d->SelectedBtnIndex(), 3);
        });
    }

    void givesBackTheEntryAsConfirmed()
    {
        Fixture f;
        // Captions are set by button number before showing, here for button 2 of 1 to 4.
        f.form->setResultCaption(2, QStringLiteral("재상담필요"));
        f.show([](ResultDialog& d) {
            QCOMPARE(d.bn2->text(), QStringLiteral("재상담필요"));
            d.bn4->click(); // unlabelled, still a choice
            d.mmNote->setPlainText(QStringLiteral("첫 줄\n둘째 줄"));
            d.cbDone->setChecked(true);
            d.bnOK->click();
        });
        const ResultEntry entry = f.form->entry();
        QCOMPARE(entry.choice, 4);
        // The entry gives line breaks back as CR LF, while the editor holds LF.
        QCOMPARE(entry.note, QStringLiteral("첫 줄\r\n둘째 줄"));
        QVERIFY(entry.done);
    }

    void nextShowingStartsEmptyWhereTheLastOneWas()
    {
        Fixture f;
        QPoint firstPlace;
        const ModalForm::ModalResult first = f.show([&](ResultDialog& d) {
            d.bn2->click();
            d.mmNote->setPlainText(QStringLiteral("버릴 메모"));
            QTest::keyClick(d.mmNote, Qt::Key_Tab);
            // Space toggles the check box on.
            QTest::keyClick(d.cbDone, Qt::Key_Space);
            d->move(d->pos() + QPoint(40, 30));
            firstPlace = d->pos();
            d->close(); // the close box: Cancel
        });
        // Closing through the close box counts as Cancel.
        QCOMPARE(first, ModalForm::mrCancel);
        f.show([&](ResultDialog& d) {
            // The dialog reopens where it was moved to, not re-centred.
            QCOMPARE(d->pos(), firstPlace);
            // Focus comes back to the check box, which had it when the dialog closed.
            QCOMPARE(QApplication::focusWidget(), d.cbDone);
            QVERIFY(d.cbDone->isChecked()); // left as it was; the program never sets it
            // The note and the choice are cleared on each showing, so OK is disabled again.
            QCOMPARE(d.mmNote->toPlainText(), QString());
            QCOMPARE(d->SelectedBtnIndex(), 0);
            QVERIFY(!d.bnOK->isEnabled());
        });
    }

    void aKeptEntryComesBackReadyToConfirm()
    {
        Fixture f;
        // The kept note uses CR LF, the form entry() returns it in.
        f.form->setEntryToRestore(ResultEntry{QStringLiteral("남긴 메모\r\n둘째 줄"), 3, false});
        f.show([](ResultDialog& d) {
            // Restoring turns CR LF back into LF for the editor, and the kept choice 3 makes OK
            // available at once.
            QCOMPARE(d.mmNote->toPlainText(), QStringLiteral("남긴 메모\n둘째 줄"));
            QCOMPARE(d->SelectedBtnIndex(), 3);
            QVERIFY(d.bnOK->isEnabled());
        });
        // Once only.
        f.show([](ResultDialog& d) { QCOMPARE(d.mmNote->toPlainText(), QString()); });
    }

    void unencodableNoteStaysInTheDialog()
    {
        Fixture f;
        bool openAfterOk = false;
        const ModalForm::ModalResult result = f.show([&](ResultDialog& d) {
            d.bn2->click();
            d.mmNote->setPlainText(QStringLiteral("좋아요 😀 감사"));
            // The note cannot be encoded, so OK shows a message naming the first such character
            // and keeps the dialog open with its note and choice untouched.
            d.bnOK->click();
            openAfterOk = d->isVisible();
            QCOMPARE(d.mmNote->toPlainText(), QStringLiteral("좋아요 😀 감사"));
            QCOMPARE(d->SelectedBtnIndex(), 2);
        });
        QCOMPARE(f.messages, QStringList{"저장할 수 없는 문자[😀]가 있습니다."});
        QVERIFY(openAfterOk);
        // The result is Cancel because the fixture's guard closes the still-open dialog with
        // Cancel after the steps.
        QCOMPARE(result, ModalForm::mrCancel);
    }
};

QTEST_MAIN(tst_editresult)
#include "tst_editresult.moc"
