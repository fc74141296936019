/*
 * closeWhenUnwound ends the topmost modal widget, rejecting it when it is a dialog, and retries
 * every 50 ms until none is left. Then it closes the window.
 */
#include "gui/main/WindowCloser.h"

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <QWidget>

namespace orvane {

WindowCloser::WindowCloser(QWidget* window) : QObject(window), m_window(window), m_retry(new QTimer(this))
{
    m_retry->setInterval(50);
    connect(m_retry, &QTimer::timeout, this, &WindowCloser::closeWhenUnwound);
}

void WindowCloser::closeWhenUnwound()
{
    if (QWidget* modal = QApplication::activeModalWidget()) {
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
        else
            modal->close();
        // The ended loop returns only after this call, so the next modal is reached on the retry.
        m_retry->start();
        return;
    }
    m_retry->stop();
    m_window->close();
}

} // namespace orvane
