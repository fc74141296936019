#pragma once

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QObject>

#include <functional>

class QWidget;

namespace orvane::platform {

// Window messages sent to a top-level window from other programs. On X11 a
// message is a ClientMessage of format 32 and type ORVANE_WINDOW_MESSAGE sent
// to the window, with data.l[0] the message number and data.l[1] the word
// parameter; the window carries its own WM_CLASS class name so a sender can
// find it (Qt gives every window of a process the same one).
class WindowMessages final : public QObject, public QAbstractNativeEventFilter {
public:
    using Handler = std::function<void(quint32 message, quint64 wParam)>;

    WindowMessages(QWidget* window, const QByteArray& windowClass, Handler handler);
    ~WindowMessages() override;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    QWidget* m_window;
    quint32 m_windowId = 0;
    quint32 m_messageAtom = 0;
    Handler m_handler;
};

} // namespace orvane::platform
