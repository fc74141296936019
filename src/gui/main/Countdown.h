#pragma once

#include <QObject>

#include <functional>

class QLabel;
class QTimer;
class QWidget;

namespace orvane {

// The minute's re-read: a one-second timer (Timer1) counts down from 60 in
// its label and re-runs the list at zero. The timer is off while a tick runs,
// so ticks never overlap, whatever a re-run costs; it goes on while a dialog
// or a box is open, and a failed re-run is shown once, with the ticks going on
// under its box.
class Countdown final : public QObject {
    Q_OBJECT
public:
    static constexpr int kSeconds = 60;

    // Ticks while `window` shows; `rerun` re-runs the list and throws on failure.
    Countdown(QWidget* window, QLabel* label, std::function<void()> rerun);

    [[nodiscard]] QTimer* timer() const noexcept { return m_timer; }
    [[nodiscard]] int seconds() const noexcept { return m_seconds; }

    void start();
    void stop();
    // One tick: the label, and at zero the re-run.
    void tick();

private:
    void showFailure(const QString& text);

    QWidget* m_window;
    QLabel* m_label;
    std::function<void()> m_rerun;
    QTimer* m_timer;
    int m_seconds = 0;
    bool m_failureShown = false;
};

} // namespace orvane
