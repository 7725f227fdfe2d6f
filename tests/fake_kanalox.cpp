// A stand-in for the companion program on an X display: creates its main
// and/or editor window and prints every window message it receives, one line
// each: "<window> <message> <first> <second>". Prints "ready" once its windows
// exist; ends when its standard input closes.
//
// fake_kanalox [main] [editor] [framed] [clientlist | staleclientlist]
//   framed:          put each window inside a frame window, as a reparenting
//                    window manager does
//   clientlist:      publish the windows in _NET_CLIENT_LIST, as a window manager does
//   staleclientlist: publish a _NET_CLIENT_LIST without them, as a window
//                    manager that died leaves it
// Whatever it put on the root window it takes away again before it ends.
#include <poll.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

xcb_atom_t Atom(xcb_connection_t* c, const char* name) {
    xcb_intern_atom_reply_t* r =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t a = r ? r->atom : 0;
    std::free(r);
    return a;
}

}  // namespace

int main(int argc, char** argv) {
    bool wantMain = false, wantEditor = false, framed = false, clientList = false, staleList = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        wantMain |= a == "main";
        wantEditor |= a == "editor";
        framed |= a == "framed";
        clientList |= a == "clientlist";
        staleList |= a == "staleclientlist";
    }
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) return 2;
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;

    std::map<xcb_window_t, std::string> names;
    std::vector<xcb_window_t> clients;
    auto make = [&](const char* role, const char* cls) {
        xcb_window_t parent = screen->root;
        if (framed) {
            parent = xcb_generate_id(c);
            xcb_create_window(c, XCB_COPY_FROM_PARENT, parent, screen->root, 0, 0, 120, 80, 0,
                              XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
            xcb_map_window(c, parent);
        }
        const xcb_window_t w = xcb_generate_id(c);
        xcb_create_window(c, XCB_COPY_FROM_PARENT, w, parent, 0, 0, 100, 60, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          screen->root_visual, 0, nullptr);
        const std::string wmClass = std::string("kanalox") + '\0' + cls + '\0';
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                            static_cast<uint32_t>(wmClass.size()), wmClass.data());
        xcb_map_window(c, w);
        names[w] = role;
        clients.push_back(w);
    };
    if (wantMain) make("main", "TFormMainKanalox");
    if (wantEditor) make("editor", "TFormEditKanalox");
    const xcb_atom_t netClientList = Atom(c, "_NET_CLIENT_LIST");
    if (clientList) {
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, screen->root, netClientList, XCB_ATOM_WINDOW, 32,
                            static_cast<uint32_t>(clients.size()), clients.data());
    }
    if (staleList) {
        const xcb_window_t gone = 0x7FFFF0;  // no window of anyone's
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, screen->root, netClientList, XCB_ATOM_WINDOW, 32, 1, &gone);
    }
    const xcb_atom_t messageType = Atom(c, "_KANALOX_WINDOW_MESSAGE");
    xcb_flush(c);
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));  // the server has it all
    std::printf("ready\n");
    std::fflush(stdout);

    pollfd fds[2] = {{xcb_get_file_descriptor(c), POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
    for (;;) {
        while (xcb_generic_event_t* e = xcb_poll_for_event(c)) {
            if ((e->response_type & 0x7F) == XCB_CLIENT_MESSAGE) {
                auto* m = reinterpret_cast<xcb_client_message_event_t*>(e);
                if (m->type == messageType && m->format == 32) {
                    std::printf("%s %u %u %d\n", names.count(m->window) ? names[m->window].c_str() : "other",
                                m->data.data32[0], m->data.data32[1], static_cast<int32_t>(m->data.data32[2]));
                    std::fflush(stdout);
                }
            }
            std::free(e);
        }
        if (xcb_connection_has_error(c)) break;
        if (poll(fds, 2, -1) < 0) break;
        if (fds[1].revents) {
            char buf[64];
            if (read(STDIN_FILENO, buf, sizeof buf) <= 0) break;
        }
    }
    if (clientList || staleList) xcb_delete_property(c, screen->root, netClientList);
    // A round trip, so the server has done it all before the connection goes.
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    xcb_disconnect(c);
    return 0;
}
