#include "gui/main/Countdown.h"

#include "gui/Messages.h"

#include <QLabel>
#include <QScopeGuard>
#include <QTimer>
#include <QWidget>

namespace orvane {

Countdown::Countdown(QWidget* window, QLabel* label, std::function<void()> rerun)
    : QObject(window), m_window(window), m_label(label), m_rerun(std::move(rerun)), m_timer(new QTimer(this))
{
    m_timer->setObjectName(QStringLiteral("Timer1"));
    m_timer->setInterval(1000);
}

void Countdown::start()
{
    m_timer->start();
    m_seconds = kSeconds;
}

void Countdown::stop()
{
    m_timer->stop();
}

void Countdown::tick()
{
    m_timer->stop();
    QString failure;
    {
        // On again whatever happens below, unless the window has closed.
        const auto restart = qScopeGuard([this] {
            if (m_window->isVisible())
                m_timer->start();
        });
        --m_seconds;
        m_label->setText(QString::asprintf("%.2d", m_seconds));
        if (m_seconds == 0) {
            // Reset also after a failure, so the list is tried again every minute.
            m_seconds = kSeconds;
            try {
                m_rerun();
            } catch (const std::exception& error) {
                failure = errorText(error);
            }
        }
    }
    if (!failure.isNull())
        showFailure(failure);
}

void Countdown::showFailure(const QString& text)
{
    if (m_failureShown)
        return;
    m_failureShown = true;
    // Shown from its own event: Qt does not fire a timer inside its own slot,
    // and the countdown must go on under the box.
    QTimer::singleShot(0, this, [this, text] {
        const auto closed = qScopeGuard([this] { m_failureShown = false; });
        showErrorBox(text);
    });
}

} // namespace orvane
