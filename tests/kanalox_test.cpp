// The companion hand-off on a real X display, against a fake companion.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "export/kanalox_link.h"

// Passed to posix_spawn so the child inherits this environment, DISPLAY included.
extern char** environ;

namespace rastel {
namespace {

// The fake companion as a child process, talked to through two pipes.
class FakeCompanion {
public:
    // The child's stdin reads from in[0] and its stdout writes to out[1]. The parent closes those
    // ends after the spawn, so it holds only toChild_ and fromChild_. If a pipe can't be made both
    // stay -1 and Line returns "".
    explicit FakeCompanion(std::vector<std::string> args) {
        int in[2], out[2];
        if (pipe(in) != 0 || pipe(out) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, in[1]);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        // The program path goes first, as argv[0]; the layout words follow.
        args.insert(args.begin(), RASTEL_FAKE_KANALOX);
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn(&pid_, RASTEL_FAKE_KANALOX, &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(in[0]);
        close(out[1]);
        toChild_ = in[1];
        fromChild_ = out[0];
    }
    // Closing the child's stdin comes before waitpid, so a child that waits for end of input can
    // finish and the wait returns.
    ~FakeCompanion() {
        if (toChild_ >= 0) close(toChild_);
        if (pid_ > 0) waitpid(pid_, nullptr, 0);
        if (fromChild_ >= 0) close(fromChild_);
    }
    // The next line it prints, or "" when none comes within the time.
    std::string Line(int timeoutMs = 2000) {
        std::string line;
        char ch;
        while (true) {
            pollfd p{fromChild_, POLLIN, 0};
            // The timeout counts per character, not per line. A timeout, poll error or end of file
            // returns "", dropping any partial line.
            if (poll(&p, 1, timeoutMs) <= 0 || read(fromChild_, &ch, 1) != 1) return "";
            if (ch == '\n') return line;
            line += ch;
        }
    }

private:
    pid_t pid_ = -1;
    int toChild_ = -1, fromChild_ = -1;
};

// Asks whether the root window carries a _NET_CLIENT_LIST property. With only_if_exists set, an
// atom never interned comes back as none and counts as absent. Both replies are freed, and the
// connection is closed even when it failed.
bool RootHasClientList() {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    bool has = false;
    if (!xcb_connection_has_error(c)) {
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        const char name[] = "_NET_CLIENT_LIST";
        xcb_intern_atom_reply_t* atom =
            xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, sizeof name - 1, name), nullptr);
        if (atom && atom->atom != XCB_ATOM_NONE) {
            xcb_get_property_reply_t* p =
                xcb_get_property_reply(c, xcb_get_property(c, 0, root, atom->atom, XCB_ATOM_ANY, 0, 1), nullptr);
            has = p && p->type != XCB_ATOM_NONE;
            std::free(p);
        }
        std::free(atom);
    }
    xcb_disconnect(c);
    return has;
}

class KanaloxTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* d = std::getenv("DISPLAY");
        if (!d || !*d) GTEST_SKIP() << "needs an X display";
    }
    // One link serves every companion in a test, so it must find each new one afresh.
    KanaloxLink link;
};

TEST_F(KanaloxTest, PostsTheFrequencyToTheEditorWindow) {
    for (std::vector<std::string> layout : {std::vector<std::string>{"main", "editor"},
                                            {"main", "editor", "framed"},
                                            {"main", "editor", "framed", "clientlist"},
                                            {"main", "editor", "staleclientlist"},
                                            {"main", "editor", "framed", "staleclientlist"}}) {
        // A new companion for each layout, waited for until it prints "ready" before anything is
        // sent.
        FakeCompanion companion(layout);
        ASSERT_EQ(companion.Line(), "ready");
        EXPECT_EQ(link.Send(kKanaloxMessage, 0, 1752500), EditorHandOff::Sent);
        // The companion prints what its editor window received: the message and both parameters.
        EXPECT_EQ(companion.Line(), "editor 1124 0 1752500") << layout.size();
        EXPECT_EQ(link.Send(kKanaloxMessage, 0, 8552500), EditorHandOff::Sent);
        EXPECT_EQ(companion.Line(), "editor 1124 0 8552500") << layout.size();
    }
    // Checked once every companion has exited.
    EXPECT_FALSE(RootHasClientList()) << "each fake companion took its list away";
}

TEST_F(KanaloxTest, SendsNothingWhenAWindowIsMissing) {
    {
        FakeCompanion companion({"main"});
        ASSERT_EQ(companion.Line(), "ready");
        // Main window without editor: NoEditorWindow, and the 300 ms wait shows nothing was
        // posted.
        EXPECT_EQ(link.Send(kKanaloxMessage, 0, 1752500), EditorHandOff::NoEditorWindow);
        EXPECT_EQ(companion.Line(300), "");
    }
    {
        FakeCompanion companion({"main", "staleclientlist"});
        ASSERT_EQ(companion.Line(), "ready");
        EXPECT_EQ(link.Send(kKanaloxMessage, 0, 1752500), EditorHandOff::NoEditorWindow);
    }
    {
        FakeCompanion companion({"editor"});
        ASSERT_EQ(companion.Line(), "ready");
        // Editor without main window: NoMainWindow, even though an editor exists.
        EXPECT_EQ(link.Send(kKanaloxMessage, 0, 1752500), EditorHandOff::NoMainWindow);
        EXPECT_EQ(companion.Line(300), "");
    }
    // With no companion left at all, the link also reports NoMainWindow.
    EXPECT_EQ(link.Send(kKanaloxMessage, 0, 1752500), EditorHandOff::NoMainWindow);
}

TEST(KanaloxWithoutDisplay, CountsAsNotRunning) {
    // An empty display name and one that can't be reached both count as the companion not running.
    EXPECT_EQ(KanaloxLink(std::string("")).Send(kKanaloxMessage, 0, 1), EditorHandOff::NoMainWindow);
    EXPECT_EQ(KanaloxLink(std::string(":4711")).Send(kKanaloxMessage, 0, 1), EditorHandOff::NoMainWindow);
}

}  // namespace
}  // namespace rastel
