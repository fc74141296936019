// The Windows form of WindowMessages: a hidden top-level window of the given
// class that other programs find with FindWindow, and the visible window's own
// messages through a native event filter, for senders that look the program
// up by its caption alone.
#include "gui/platform/WindowMessages.h"

#include "gui/platform/CloseRequest.h"
#include "gui/platform/MessageWindowWin.h"

#include <QCoreApplication>
#include <QString>
#include <QWidget>

#include <windows.h>

namespace orvane::platform {
namespace {

// Owns the hidden window for as long as the main window lives.
class HiddenWindow final : public QObject {
public:
    HiddenWindow(const QByteArray& windowClass, MessageWindow::Handler handler, QObject* owner)
        : QObject(owner),
          m_window(QString::fromLatin1(windowClass).toStdWString(), closerequest::kWindowCaption, std::move(handler))
    {
        if (!m_window.handle())
            qWarning("The hidden %s window could not be made (error %lu); only the main window takes messages",
                     windowClass.constData(), m_window.lastError());
    }

private:
    MessageWindow m_window;
};

} // namespace

WindowMessages::WindowMessages(QWidget* window, const QByteArray& windowClass, Handler handler)
    : QObject(window), m_window(window), m_handler(std::move(handler))
{
    new HiddenWindow(
        windowClass,
        [this](std::uint32_t message, std::uint64_t wParam) {
            // The handler may close and delete the window and with it this object.
            const Handler handler = m_handler;
            if (handler)
                handler(message, wParam);
        },
        this);
    QCoreApplication::instance()->installNativeEventFilter(this);
}

WindowMessages::~WindowMessages()
{
    if (QCoreApplication* app = QCoreApplication::instance())
        app->removeNativeEventFilter(this);
}

bool WindowMessages::nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result)
{
    // "windows_generic_MSG" comes from the window procedure, so messages sent
    // and posted alike pass here once.
    if (eventType != "windows_generic_MSG")
        return false;
    const auto* msg = static_cast<const MSG*>(message);
    if (msg->message != closerequest::kMessage || m_window->internalWinId() == 0
        || msg->hwnd != reinterpret_cast<HWND>(m_window->internalWinId()))
        return false;

    const Handler handler = m_handler;
    if (result)
        *result = 0;
    if (handler)
        handler(msg->message, msg->wParam);
    return true;
}

} // namespace orvane::platform
