#pragma once

#include <QMessageBox>
#include <QObject>
#include <QStringList>
#include <QTimer>

#include <functional>

namespace orvane::test {

// Answers modal windows as they come up while a test runs, from inside their
// own event loops. Each message box is recorded and closed with OK; any other
// modal window is handed to onModal once.
class ModalDriver final : public QObject {
public:
    struct Message {
        QString text;
        QString caption;
        QMessageBox::Icon icon;
        int buttons;
    };

    ModalDriver();

    std::function<void(const Message&)> onMessage; // runs while the box is still open
    std::function<void(QWidget*)> onModal;

    [[nodiscard]] const QList<Message>& messages() const { return m_messages; }
    [[nodiscard]] QStringList texts() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void poll();

    QTimer m_timer;
    QList<Message> m_messages;
    QWidget* m_lastModal = nullptr;
};

// Fails the running test if it left a window open; deferred boxes get one
// turn of the event loop to show first.
void verifyNoWindowLeftOpen();

} // namespace orvane::test
