#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QSet>

class QInputEvent;
class QWidget;

namespace orvane {

// Keeps stray input from starting a second write. The window is blocked
// while a write and its re-read run, so clicks made meanwhile wait in the
// queue and would act on whatever call is current afterwards; a double-click
// would mark two calls done. The gate drops, on the buttons it watches:
// presses and releases that were made before the last write ended, a second
// click within the desktop's double-click interval (where asked), and key
// auto-repeat. Times are the window system's event times.
class ClickGate final : public QObject {
    Q_OBJECT
public:
    explicit ClickGate(QObject* parent = nullptr);

    // `doubleClickGuard`: a click within the double-click interval of the
    // one before it is dropped too.
    void watch(QWidget* button, bool doubleClickGuard);
    // A write and its re-read have ended: input made until now is dropped.
    void writeEnded();
    // Whether an input event may act.
    [[nodiscard]] bool admits(const QInputEvent* event, bool doubleClickGuard) const;
    // For a key that starts a write: true, and noted as the last input let
    // through, when it may act.
    [[nodiscard]] bool take(const QInputEvent* event, bool doubleClickGuard);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void accepted(const QInputEvent* event);

    QSet<QObject*> m_doubleClickGuarded;
    // The event time of the last input let through, and a local clock started
    // when it came, to carry the end of the write over into event time.
    bool m_hasAccepted = false;
    quint64 m_acceptedAt = 0;
    QElapsedTimer m_sinceAccepted;
    quint64 m_writeEndedAt = 0;
};

} // namespace orvane
