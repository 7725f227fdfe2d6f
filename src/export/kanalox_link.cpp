#include "export/kanalox_link.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>

namespace rastel {

namespace {

template <typename T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

template <typename T>
Reply<T> Own(T* p) {
    return Reply<T>(p, &std::free);
}

xcb_atom_t Atom(xcb_connection_t* c, const char* name, bool onlyIfExists) {
    auto reply = Own(xcb_intern_atom_reply(
        c, xcb_intern_atom(c, onlyIfExists, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

// The class part of WM_CLASS: the second of its two NUL-terminated strings.
std::string_view WindowClass(xcb_connection_t* c, xcb_window_t w, std::string& storage) {
    auto reply = Own(xcb_get_property_reply(
        c, xcb_get_property(c, 0, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 256), nullptr));
    if (!reply || reply->format != 8) return {};
    const int length = xcb_get_property_value_length(reply.get());
    storage.assign(static_cast<const char*>(xcb_get_property_value(reply.get())), static_cast<std::size_t>(length));
    const std::size_t instanceEnd = storage.find('\0');
    if (instanceEnd == std::string::npos) return {};
    std::string_view cls(storage);
    cls.remove_prefix(instanceEnd + 1);
    return cls.substr(0, cls.find('\0'));
}

// The window manager's list of managed clients, when it keeps one.
std::optional<std::vector<xcb_window_t>> ClientList(xcb_connection_t* c, xcb_window_t root) {
    const xcb_atom_t list = Atom(c, "_NET_CLIENT_LIST", true);
    if (list == XCB_ATOM_NONE) return std::nullopt;
    auto reply = Own(xcb_get_property_reply(c, xcb_get_property(c, 0, root, list, XCB_ATOM_WINDOW, 0, 65536), nullptr));
    if (!reply || reply->format != 32 || reply->type != XCB_ATOM_WINDOW) return std::nullopt;
    const auto* w = static_cast<const xcb_window_t*>(xcb_get_property_value(reply.get()));
    return std::vector<xcb_window_t>(w, w + xcb_get_property_value_length(reply.get()) / 4);
}

// Without such a list: the root's children and, below window-manager frames,
// theirs, down to the first window that carries a WM_CLASS.
void WalkTree(xcb_connection_t* c, xcb_window_t w, int depth, std::vector<xcb_window_t>& out) {
    auto reply = Own(xcb_query_tree_reply(c, xcb_query_tree(c, w), nullptr));
    if (!reply) return;
    const xcb_window_t* children = xcb_query_tree_children(reply.get());
    const int count = xcb_query_tree_children_length(reply.get());
    std::string storage;
    for (int i = 0; i < count; ++i) {
        if (!WindowClass(c, children[i], storage).empty()) {
            out.push_back(children[i]);
        } else if (depth < 3) {
            WalkTree(c, children[i], depth + 1, out);
        }
    }
}

struct CompanionWindows {
    bool main = false;
    std::optional<xcb_window_t> editor;
};

CompanionWindows FindCompanion(xcb_connection_t* c, const std::vector<xcb_window_t>& windows) {
    CompanionWindows found;
    std::string storage;
    for (xcb_window_t w : windows) {
        const std::string_view cls = WindowClass(c, w, storage);
        if (cls == kKanaloxMainClass) found.main = true;
        if (cls == kKanaloxEditorClass && !found.editor) found.editor = w;
    }
    return found;
}

struct Disconnect {
    void operator()(xcb_connection_t* c) const { xcb_disconnect(c); }
};

}  // namespace

EditorHandOff KanaloxLink::Send(std::uint32_t message, std::uint32_t firstParameter, std::int32_t secondParameter) {
    const char* name = display_ ? display_->c_str() : std::getenv("DISPLAY");
    if (!name || !*name) return EditorHandOff::NoMainWindow;
    int screenNumber = 0;
    std::unique_ptr<xcb_connection_t, Disconnect> conn(xcb_connect(name, &screenNumber));
    xcb_connection_t* c = conn.get();
    if (xcb_connection_has_error(c)) return EditorHandOff::NoMainWindow;

    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < screenNumber && it.rem; ++i) xcb_screen_next(&it);
    if (!it.rem) return EditorHandOff::NoMainWindow;
    const xcb_window_t root = it.data->root;

    // The window manager's list is quick, but it may be stale (a window
    // manager that died) or partial; when it lacks the companion's windows,
    // the window tree has the last word.
    CompanionWindows found;
    if (auto clients = ClientList(c, root)) found = FindCompanion(c, *clients);
    if (!found.main || !found.editor) {
        std::vector<xcb_window_t> windows;
        WalkTree(c, root, 0, windows);
        found = FindCompanion(c, windows);
    }
    if (!found.main) return EditorHandOff::NoMainWindow;
    if (!found.editor) return EditorHandOff::NoEditorWindow;
    const xcb_window_t editor = *found.editor;

    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = editor;
    event.type = Atom(c, kWindowMessageAtom, false);
    event.data.data32[0] = message;
    event.data.data32[1] = firstParameter;
    event.data.data32[2] = static_cast<std::uint32_t>(secondParameter);
    // Posted, not answered: the companion acts on it when it will. The check
    // only waits for the X server to have taken it, since an event still in
    // flight when our connection closes can be lost, and it tells us if the
    // editor window went away meanwhile.
    auto error = Own(xcb_request_check(
        c, xcb_send_event_checked(c, 0, editor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event))));
    return error ? EditorHandOff::NoEditorWindow : EditorHandOff::Sent;
}

}  // namespace rastel
