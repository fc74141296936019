/*
 * Filters mouse and key events on watched buttons. An event gets through only if it came after the
 * last write ended and, on guarded buttons, outside the double-click interval of the last accepted
 * input. Accepted input is stamped with its event time, and a local timer is started with it.
 * writeEnded adds the local elapsed time to that stamp, so input queued during the write carries
 * earlier times and is dropped. take applies the same test to keys handled outside the filter.
 */
#include "gui/main/ClickGate.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QStyleHints>
#include <QWidget>

namespace orvane {
namespace {

// Event time of `later` minus that of `earlier`; negative when the clock
// wrapped or the events came out of order, which never drops input.
qint64 since(quint64 earlier, quint64 later)
{
    // For example, earlier 1000 and later 1500 give 500.
    return qint64(later) - qint64(earlier);
}

} // namespace

ClickGate::ClickGate(QObject* parent) : QObject(parent) {}

void ClickGate::watch(QWidget* button, bool doubleClickGuard)
{
    button->installEventFilter(this);
    if (doubleClickGuard)
        m_doubleClickGuarded.insert(button);
}

void ClickGate::writeEnded()
{
    if (m_hasAccepted)
        m_writeEndedAt = m_acceptedAt + quint64(m_sinceAccepted.elapsed());
}

bool ClickGate::admits(const QInputEvent* event, bool doubleClickGuard) const
{
    if (const auto* key = dynamic_cast<const QKeyEvent*>(event); key && key->isAutoRepeat())
        return false;
    if (!m_hasAccepted)
        return true;
    const qint64 afterAccepted = since(m_acceptedAt, event->timestamp());
    if (afterAccepted < 0)
        return true;
    if (doubleClickGuard && afterAccepted < QGuiApplication::styleHints()->mouseDoubleClickInterval())
        return false;
    // Strictly after: an event stamped exactly at the write's end is dropped.
    return since(m_writeEndedAt, event->timestamp()) > 0;
}

bool ClickGate::take(const QInputEvent* event, bool doubleClickGuard)
{
    if (!admits(event, doubleClickGuard))
        return false;
    accepted(event);
    return true;
}

void ClickGate::accepted(const QInputEvent* event)
{
    m_hasAccepted = true;
    m_acceptedAt = event->timestamp();
    m_writeEndedAt = m_acceptedAt;
    m_sinceAccepted.start();
}

bool ClickGate::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        break;
    default:
        return false;
    }
    const auto* input = static_cast<const QInputEvent*>(event);
    // Returning true swallows the event, so the button never sees it.
    if (!admits(input, m_doubleClickGuarded.contains(watched)))
        return true;
    // Only a release or a key press counts as accepted, so a press and its own release are both
    // judged against the same earlier input.
    if (event->type() == QEvent::MouseButtonRelease || event->type() == QEvent::KeyPress)
        accepted(input);
    return false;
}

} // namespace orvane
