#pragma once

// The close request between programs: window message WM_USER + 1 with word
// parameter 32777, sent to the top-level window of class "TfmMain". On X11 a
// window message travels as a ClientMessage of format 32 and type
// ORVANE_WINDOW_MESSAGE, with data.l[0] the message number and data.l[1] the
// word parameter; the main window carries the class in its WM_CLASS.
// Shared by the window's side and by the senders; needs xcb only on X11, and
// nothing but the standard library on Windows.

#include <cstdint>

namespace orvane::closerequest {

inline constexpr std::uint32_t kMessage = 0x0400 + 1; // WM_USER + 1
inline constexpr std::uint32_t kCloseParam = 32777;
inline constexpr char kWindowClass[] = "TfmMain";

} // namespace orvane::closerequest

#ifdef _WIN32

// On Windows the program keeps a hidden top-level window of this class for
// the senders that find it with FindWindow, and the visible main window with
// this caption takes the message too.
namespace orvane::closerequest {

inline constexpr wchar_t kWindowClassW[] = L"TfmMain";
inline constexpr wchar_t kWindowCaption[] = L"Orvane Viewer";

} // namespace orvane::closerequest

#else

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace orvane::closerequest {

inline constexpr char kMessageAtomName[] = "ORVANE_WINDOW_MESSAGE";

// xcb replies are malloc'ed and owned by the caller.
struct FreeReply {
    void operator()(void* reply) const noexcept { std::free(reply); }
};
template <typename T>
using XcbReply = std::unique_ptr<T, FreeReply>;

[[nodiscard]] inline xcb_atom_t internAtom(xcb_connection_t* connection, const char* name)
{
    const xcb_intern_atom_cookie_t cookie =
        xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
    const XcbReply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(connection, cookie, nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// A window message as the ClientMessage that carries it; `type` is the
// interned ORVANE_WINDOW_MESSAGE atom.
[[nodiscard]] inline xcb_client_message_event_t windowMessage(xcb_window_t window, xcb_atom_t type,
                                                              std::uint32_t message, std::uint32_t wParam,
                                                              std::uint8_t format = 32)
{
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = format;
    event.window = window;
    event.type = type;
    event.data.data32[0] = message;
    event.data.data32[1] = wParam;
    return event;
}

} // namespace orvane::closerequest

#endif
