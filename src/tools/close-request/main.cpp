// orvane-close-request [WPARAM]: sends window message 1025 with the given word
// parameter (32777 unless given) to every main window of the program on the X
// display in $DISPLAY. Exit status: 0 sent to at least one window, 1 no window
// found, 2 bad arguments or no display.
#include "tools/close-request/Arguments.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <vector>

namespace {

using namespace orvane::closerequest;

constexpr xcb_atom_t kNoAtom = XCB_ATOM_NONE;
template <typename T>
using Reply = XcbReply<T>;

// The class part of WM_CLASS, "instance\0class\0".
bool hasWindowClass(const xcb_get_property_reply_t* reply)
{
    if (!reply || reply->format != 8)
        return false;
    const auto* value = static_cast<const char*>(xcb_get_property_value(reply));
    const std::string_view property(value, static_cast<std::size_t>(xcb_get_property_value_length(reply)));
    const std::size_t end = property.find('\0');
    if (end == std::string_view::npos)
        return false;
    std::string_view windowClass = property.substr(end + 1);
    if (const std::size_t classEnd = windowClass.find('\0'); classEnd != std::string_view::npos)
        windowClass = windowClass.substr(0, classEnd);
    return windowClass == std::string_view(kWindowClass);
}

// Every window below the roots, level by level; the requests of one level go
// out together so a deep tree costs one round trip per level.
std::vector<xcb_window_t> findWindows(xcb_connection_t* connection)
{
    std::vector<xcb_window_t> found;
    std::vector<xcb_window_t> level;
    for (xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection)); it.rem; xcb_screen_next(&it))
        level.push_back(it.data->root);

    while (!level.empty()) {
        std::vector<xcb_query_tree_cookie_t> trees;
        std::vector<xcb_get_property_cookie_t> classes;
        trees.reserve(level.size());
        classes.reserve(level.size());
        for (const xcb_window_t window : level) {
            trees.push_back(xcb_query_tree(connection, window));
            classes.push_back(xcb_get_property(connection, 0, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 256));
        }
        std::vector<xcb_window_t> next;
        for (std::size_t i = 0; i < level.size(); ++i) {
            // A window that went away meanwhile answers with an error: skip it.
            const Reply<xcb_get_property_reply_t> windowClass(xcb_get_property_reply(connection, classes[i], nullptr));
            if (hasWindowClass(windowClass.get()))
                found.push_back(level[i]);
            const Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(connection, trees[i], nullptr));
            if (!tree)
                continue;
            const xcb_window_t* children = xcb_query_tree_children(tree.get());
            next.insert(next.end(), children, children + xcb_query_tree_children_length(tree.get()));
        }
        level = std::move(next);
    }
    return found;
}

bool sendMessage(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t type, std::uint32_t wParam)
{
    const xcb_client_message_event_t event = windowMessage(window, type, kMessage, wParam);
    // Checked, so a window that closed in the meantime does not count as sent.
    const xcb_void_cookie_t cookie =
        xcb_send_event_checked(connection, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
    const Reply<xcb_generic_error_t> error(xcb_request_check(connection, cookie));
    return !error;
}

} // namespace

int main(int argc, char* argv[])
{
    const char* program = argc > 0 ? argv[0] : "orvane-close-request";
    const std::optional<std::uint32_t> wParam = wParamFromArguments(argc, argv);
    if (!wParam)
        return 2;

    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        const char* display = std::getenv("DISPLAY");
        std::fprintf(stderr, "%s: cannot open the X display '%s'\n", program, display ? display : "");
        xcb_disconnect(connection);
        return 2;
    }

    const std::vector<xcb_window_t> windows = findWindows(connection);
    const xcb_atom_t type = windows.empty() ? kNoAtom : internAtom(connection, kMessageAtomName);
    int sent = 0;
    for (const xcb_window_t window : windows) {
        if (type != XCB_ATOM_NONE && sendMessage(connection, window, type, *wParam))
            ++sent;
    }
    xcb_flush(connection);
    xcb_disconnect(connection);

    return exitStatus(program, windows.size(), sent);
}
