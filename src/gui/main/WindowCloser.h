#pragma once

#include <QObject>

class QTimer;
class QWidget;

namespace orvane {

// Closes a window that may have modal loops running above it (message boxes,
// a dialog): each is ended in turn, a dialog rejected so that its caller sees
// Cancel, and the window closes once every loop has returned, so that nothing
// is left running without it.
class WindowCloser final : public QObject {
    Q_OBJECT
public:
    explicit WindowCloser(QWidget* window);

    void closeWhenUnwound();

private:
    QWidget* m_window;
    QTimer* m_retry;
};

} // namespace orvane
