/*
 * On X11, gives a Qt top-level window its own WM_CLASS class name and turns ClientMessages of the
 * ORVANE_WINDOW_MESSAGE type sent to that window into handler calls. The constructor writes the
 * class name, interns the message atom and installs the object as the application's native event
 * filter. A NativeWindowWatcher writes the class again, and updates the shared window id, whenever
 * Qt replaces the native window. nativeEventFilter matches each client message against that id and
 * atom. Under any other platform plugin the constructor returns early and no filter is installed.
 */
#include "gui/platform/WindowMessages.h"

#include "gui/platform/CloseRequest.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QWidget>

namespace orvane::platform {
namespace {

using closerequest::XcbReply;

xcb_connection_t* x11Connection()
{
    // Under any other platform plugin there is no X connection, and callers then skip all X work.
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

// The instance part Qt already gave the window, so only the class part changes.
QByteArray instanceName(xcb_connection_t* connection, xcb_window_t window)
{
    QByteArray instance;
    // Reads up to 256 32-bit units (1024 bytes) of the string and leaves the property in place
    // (delete is 0).
    const xcb_get_property_cookie_t cookie =
        xcb_get_property(connection, 0, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 256);
    if (const XcbReply<xcb_get_property_reply_t> reply{xcb_get_property_reply(connection, cookie, nullptr)}) {
        const auto* value = static_cast<const char*>(xcb_get_property_value(reply.get()));
        const int length = xcb_get_property_value_length(reply.get());
        instance = QByteArray(value, length);
        // WM_CLASS holds "instance\0class\0"; cutting at the first NUL keeps the instance part.
        const qsizetype end = instance.indexOf('\0');
        if (end >= 0)
            instance.truncate(end);
    }
    // No WM_CLASS yet, or no reply: fall back to the application name.
    if (instance.isEmpty())
        instance = QCoreApplication::applicationName().toLocal8Bit();
    return instance;
}

void setWindowClass(xcb_connection_t* connection, xcb_window_t window, const QByteArray& windowClass)
{
    // WM_CLASS is "instance\0class\0".
    QByteArray value = instanceName(connection, window);
    // Instance "viewer" and class "TfmMain" give "viewer\0TfmMain\0", 15 bytes; the size is passed
    // explicitly because the data holds NULs.
    value.append('\0').append(windowClass).append('\0');
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                        static_cast<quint32>(value.size()), value.constData());
    // Sends the request now rather than waiting for later traffic on the connection.
    xcb_flush(connection);
}

// Qt replaces a window's native window when it is re-parented or its flags
// change; the new one needs the class name again.
class NativeWindowWatcher final : public QObject {
public:
    NativeWindowWatcher(QWidget* window, QByteArray windowClass, quint32& windowId, QObject* owner)
        : QObject(owner), m_windowClass(std::move(windowClass)), m_windowId(windowId)
    {
        // m_windowId refers to the owner's own field, so nativeEventFilter compares against the
        // new window as soon as it exists.
        window->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::WinIdChange) {
            auto* window = static_cast<QWidget*>(watched);
            // internalWinId creates nothing and is 0 while there is no native window; the class is
            // then not written.
            m_windowId = static_cast<quint32>(window->internalWinId());
            if (xcb_connection_t* connection = x11Connection(); connection && m_windowId != 0)
                setWindowClass(connection, m_windowId, m_windowClass);
        }
        // Never consumes the event, so the widget and any other filters still get it.
        return false;
    }

private:
    QByteArray m_windowClass;
    quint32& m_windowId;
};

} // namespace

WindowMessages::WindowMessages(QWidget* window, const QByteArray& windowClass, Handler handler)
    : QObject(window), m_window(window), m_handler(std::move(handler))
{
    xcb_connection_t* connection = x11Connection();
    if (!connection)
        return;

    // winId() creates the native window if there is none yet, so the class is set before the
    // window is shown.
    m_windowId = static_cast<quint32>(window->winId());
    setWindowClass(connection, m_windowId, windowClass);
    // On failure this is XCB_ATOM_NONE, and nativeEventFilter then passes every event on.
    m_messageAtom = closerequest::internAtom(connection, closerequest::kMessageAtomName);
    new NativeWindowWatcher(window, windowClass, m_windowId, this);
    // The filter sees events for every window of the application, hence the window check below.
    QCoreApplication::instance()->installNativeEventFilter(this);
}

WindowMessages::~WindowMessages()
{
    // At shutdown the application object may already be gone.
    if (QCoreApplication* app = QCoreApplication::instance())
        app->removeNativeEventFilter(this);
}

bool WindowMessages::nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result)
{
    Q_UNUSED(result);
    if (m_messageAtom == XCB_ATOM_NONE || eventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The high bit marks an event another client sent with SendEvent; masking it lets those
    // messages match.
    if ((event->response_type & ~0x80) != XCB_CLIENT_MESSAGE)
        return false;
    const auto* client = static_cast<const xcb_client_message_event_t*>(message);
    // Only format 32 with our atom and our window; data32[0] is the message number and data32[1]
    // the word parameter.
    if (client->format != 32 || client->type != m_messageAtom || client->window != m_windowId)
        return false;

    // The handler may close and delete the window and with it this object.
    const Handler handler = m_handler;
    if (handler)
        handler(client->data.data32[0], client->data.data32[1]);
    // Consumed: Qt does not process the message further.
    return true;
}

} // namespace orvane::platform
