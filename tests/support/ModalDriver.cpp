#include "support/ModalDriver.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QTest>

namespace orvane::test {

ModalDriver::ModalDriver()
{
    m_timer.setInterval(10);
    connect(&m_timer, &QTimer::timeout, this, &ModalDriver::poll);
    m_timer.start();
}

QStringList ModalDriver::texts() const
{
    QStringList out;
    for (const Message& m : m_messages)
        out << m.text;
    return out;
}

bool ModalDriver::eventFilter(QObject* watched, QEvent* event)
{
    // A reused dialog hidden now is a new showing next time.
    if (event->type() == QEvent::Hide && watched == m_lastModal)
        m_lastModal = nullptr;
    return QObject::eventFilter(watched, event);
}

void verifyNoWindowLeftOpen()
{
    QTest::qWait(1);
    for (QWidget* window : QApplication::topLevelWidgets())
        QVERIFY2(!window->isVisible(), qPrintable(window->objectName()));
}

void ModalDriver::poll()
{
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible()) {
        m_lastModal = nullptr; // a dialog shown again is a new showing
        return;
    }
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
        if (!box->property("orvaneAnswered").isNull())
            return;
        box->setProperty("orvaneAnswered", true);
        const Message message{box->text(), box->windowTitle(), box->icon(), static_cast<int>(box->buttons().size())};
        m_messages << message;
        if (onMessage)
            onMessage(message);
        if (QAbstractButton* ok = box->button(QMessageBox::Ok))
            ok->click();
        else
            box->done(0);
        return;
    }
    if (modal != m_lastModal && onModal) {
        m_lastModal = modal;
        modal->installEventFilter(this);
        // Out of this timer's slot: Qt does not fire a timer inside its own
        // slot, and the handler may open message boxes of its own.
        QTimer::singleShot(0, modal, [this, modal] { onModal(modal); });
    }
}

} // namespace orvane::test
