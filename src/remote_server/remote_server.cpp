#include "remote_server/remote_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace rastel {

namespace {

constexpr std::size_t kReadChunk = 4096;
// How long a closing connection is read for what the client still sends,
// so that closing does not reset the connection under our last answer.
constexpr int kDrainMillis = 1000;

std::string HostPort(const std::string& host, std::uint16_t port) {
    return host.find(':') != std::string::npos ? "[" + host + "]:" + std::to_string(port)
                                               : host + ":" + std::to_string(port);
}

std::string PeerAddress(const sockaddr_storage& address, socklen_t length) {
    char host[NI_MAXHOST] = "";
    if (getnameinfo(reinterpret_cast<const sockaddr*>(&address), length, host, sizeof host, nullptr, 0,
                    NI_NUMERICHOST) != 0) {
        return {};
    }
    return host;
}

void SetOption(int fd, int level, int name, int value) { (void)setsockopt(fd, level, name, &value, sizeof value); }

}  // namespace

struct RemoteServer::Client {
    Client(int f, std::string p, RemoteTarget& target, const std::string& version)
        : fd(f), peer(std::move(p)), session(target, version) {}
    int fd;
    std::string peer;
    RigctlSession session;
    std::unique_ptr<QSocketNotifier> readable, writable;
    QTimer idle;
    std::string unsent;
    std::uint64_t turn = 0;  // when its last command ran: the longest waiting goes first
    std::chrono::steady_clock::time_point lastCommand = std::chrono::steady_clock::now();  // or its connection
    bool eof = false;        // the client has sent all it will send
    bool serving = false;    // one of its commands runs, and lets events run inside it
    bool draining = false;   // answered and shut down for writing: reading what is left
    bool socketClosed = false;  // gone from the list once its command is done
};

RemoteServer::RemoteServer(RemoteTarget& target, RemoteSettings settings, std::string version, Reporter say,
                           QObject* parent)
    : QObject(parent),
      target_(target),
      settings_(std::move(settings)),
      version_(std::move(version)),
      say_(std::move(say)) {
    work_.setSingleShot(true);
    work_.setInterval(0);
    connect(&work_, &QTimer::timeout, this, &RemoteServer::Work);
    acceptRetry_.setSingleShot(true);
    connect(&acceptRetry_, &QTimer::timeout, this, &RemoteServer::ResumeAccepting);
}

RemoteServer::~RemoteServer() {
    for (auto& client : clients_) {
        if (!client->socketClosed) ::close(client->fd);
    }
    for (const int fd : listenFds_) ::close(fd);
    target_.CommandsWaiting(false);
}

std::size_t RemoteServer::Clients() const {
    return static_cast<std::size_t>(std::count_if(clients_.begin(), clients_.end(), [](auto& c) { return !c->socketClosed && !c->draining; }));
}

void RemoteServer::Say(Severity severity, const std::string& text) const {
    if (say_) say_(severity, "remote control: " + text);
}

bool RemoteServer::Listen() {
    if (!listenFds_.empty()) return false;
    const std::string where = HostPort(settings_.host, settings_.tcpPort);
    sockaddr_storage address{};
    socklen_t length = 0;
    auto* v4 = reinterpret_cast<sockaddr_in*>(&address);
    auto* v6 = reinterpret_cast<sockaddr_in6*>(&address);
    if (inet_pton(AF_INET, settings_.host.c_str(), &v4->sin_addr) == 1) {
        v4->sin_family = AF_INET;
        v4->sin_port = htons(settings_.tcpPort);
        length = sizeof *v4;
    } else if (inet_pton(AF_INET6, settings_.host.c_str(), &v6->sin6_addr) == 1) {
        v6->sin6_family = AF_INET6;
        v6->sin6_port = htons(settings_.tcpPort);
        length = sizeof *v6;
    } else {
        listenError_ = "cannot listen on " + where + ": not an IP address";
        return false;
    }
    const int fd = ::socket(address.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        listenError_ = "cannot listen on " + where + ": " + std::strerror(errno);
        return false;
    }
    SetOption(fd, SOL_SOCKET, SO_REUSEADDR, 1);
    // "[::]" is every interface, IPv4 ones too.
    if (address.ss_family == AF_INET6) SetOption(fd, IPPROTO_IPV6, IPV6_V6ONLY, IN6_IS_ADDR_UNSPECIFIED(&v6->sin6_addr) ? 0 : 1);
    // A long queue: with a short one, a crowd of connections fills it faster
    // than the event loop takes them, and the next client's SYN is dropped
    // and tried again only a second later.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(fd, SOMAXCONN) != 0) {
        const int err = errno;
        ::close(fd);
        listenError_ = "cannot listen on " + where + ": " + std::strerror(err);
        return false;
    }
    Serve(fd);
    return true;
}

bool RemoteServer::Adopt(int fd) {
    if (std::find(listenFds_.begin(), listenFds_.end(), fd) != listenFds_.end()) return false;
    int type = 0, listening = 0;
    socklen_t length = sizeof type;
    if (getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &length) != 0 || type != SOCK_STREAM) return false;
    length = sizeof listening;
    if (getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &length) != 0 || !listening) return false;
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0) return false;
    (void)::fcntl(fd, F_SETFD, FD_CLOEXEC);
    Serve(fd);
    return true;
}

void RemoteServer::Serve(int fd) {
    sockaddr_storage bound{};
    socklen_t boundLength = sizeof bound;
    std::string host = settings_.host;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &boundLength) == 0) {
        const std::uint16_t port = ntohs(bound.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port
                                                  : reinterpret_cast<sockaddr_in*>(&bound)->sin_port);
        char text[INET6_ADDRSTRLEN] = "";
        const void* address = bound.ss_family == AF_INET6
                                  ? static_cast<const void*>(&reinterpret_cast<sockaddr_in6*>(&bound)->sin6_addr)
                                  : static_cast<const void*>(&reinterpret_cast<sockaddr_in*>(&bound)->sin_addr);
        if (inet_ntop(bound.ss_family, address, text, sizeof text)) host = text;
        if (listenFds_.empty()) port_ = port;
        Say(Severity::Notice, "listening on " + HostPort(host, port));
    } else {
        Say(Severity::Notice, "listening on a socket handed over");
    }
    listenFds_.push_back(fd);
    accepts_.push_back(std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read));
    accepts_.back()->setEnabled(!acceptHeld_);  // a socket handed over in a shortage waits with the others
    connect(accepts_.back().get(), &QSocketNotifier::activated, this, [this, fd] { Accept(fd); });
}

void RemoteServer::Accept(int listenFd) {
    for (;;) {
        sockaddr_storage address{};
        socklen_t length = sizeof address;
        const int fd = ::accept4(listenFd, reinterpret_cast<sockaddr*>(&address), &length, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            const int err = errno;
            if (err == EAGAIN || err == EWOULDBLOCK) return;  // all taken
            // A connection that failed on its way in is gone from the queue;
            // the next one may do better.
            if (err == EINTR || err == ECONNABORTED || err == EPROTO || err == ENETDOWN || err == ENETUNREACH ||
                err == EHOSTDOWN || err == EHOSTUNREACH || err == ENONET || err == ENOPROTOOPT || err == EOPNOTSUPP) {
                continue;
            }
            // Out of descriptors (EMFILE, ENFILE) or memory: the connection
            // stays queued, and the listening socket stays readable, so
            // waiting on it again would spin.
            HoldAccepting(err);
            return;
        }
        if (acceptShortage_) {
            acceptShortage_ = false;
            Say(Severity::Notice, "taking connections again");
        }
        const std::string peer = PeerAddress(address, length);
        if (!settings_.allowed.Allows(peer)) {
            Say(Severity::Warning, "refused a connection from " + peer + ": not in AllowedHosts");
            ::close(fd);
            continue;
        }
        if (Clients() >= kMaxClients) MakeRoom();
        // A client that vanishes without closing (a cable pulled, a laptop
        // asleep) is found out by the kernel and frees its place.
        SetOption(fd, SOL_SOCKET, SO_KEEPALIVE, 1);
        SetOption(fd, IPPROTO_TCP, TCP_KEEPIDLE, 60);
        SetOption(fd, IPPROTO_TCP, TCP_KEEPINTVL, 10);
        SetOption(fd, IPPROTO_TCP, TCP_KEEPCNT, 3);
        SetOption(fd, IPPROTO_TCP, TCP_NODELAY, 1);  // each answer is awaited by its client

        clients_.push_back(std::make_unique<Client>(fd, peer, target_, version_));
        Client& client = *clients_.back();
        client.readable = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
        client.writable = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Write);
        client.writable->setEnabled(false);
        connect(client.readable.get(), &QSocketNotifier::activated, this, [this, &client] { Read(client); });
        connect(client.writable.get(), &QSocketNotifier::activated, this, [this, &client] { Write(client); });
        client.idle.setSingleShot(true);
        connect(&client.idle, &QTimer::timeout, this, [this, &client] {
            if (client.draining || client.serving) {
                if (client.serving) client.idle.start();
                if (client.draining) Disconnect(client);
                return;
            }
            Say(Severity::Notice, "closed the connection from " + client.peer + ": no command for " +
                std::to_string(settings_.idleTimeout.count() / 1000) + " s");
            Disconnect(client);
        });
        if (settings_.idleTimeout.count() > 0) client.idle.start(settings_.idleTimeout);
    }
}

void RemoteServer::Read(Client& client) {
    char buffer[kReadChunk];
    for (;;) {
        if (!client.draining && (client.session.Unread() >= kMaxUnread || client.unsent.size() >= kMaxUnsent)) break;
        const ssize_t n = ::recv(client.fd, buffer, sizeof buffer, 0);
        if (n > 0) {
            if (!client.draining) client.session.Feed(std::string_view(buffer, static_cast<std::size_t>(n)));
            continue;
        }
        if (n == 0) {
            client.eof = true;
        } else if (errno == EINTR) {
            continue;
        } else if (errno != EAGAIN && errno != EWOULDBLOCK) {
            client.eof = true;  // reset: nothing more will come, and nothing can be sent
            client.unsent.clear();
            client.session.TakeOutput();
            Disconnect(client);
            return;
        }
        break;
    }
    if (client.draining) {
        if (client.eof) Disconnect(client);
        return;
    }
    Update(client);
}

void RemoteServer::HoldAccepting(int error) {
    acceptHeld_ = true;
    for (auto& notifier : accepts_) notifier->setEnabled(false);
    acceptRetry_.start(kAcceptRetry);
    if (acceptShortage_) return;  // said at the start of this shortage
    acceptShortage_ = true;
    Say(Severity::Warning, std::string("cannot take a connection: ") + std::strerror(error) +
                               "; those that come wait until a client goes (" + std::to_string(Clients()) +
                               " connected)");
}

// The queue is tried again; a shortage that lasts holds it again at once.
void RemoteServer::ResumeAccepting() {
    if (!acceptHeld_) return;
    acceptHeld_ = false;
    acceptRetry_.stop();
    for (auto& notifier : accepts_) notifier->setEnabled(true);
}

// Every place is taken: the connection that has gone longest without a
// complete command goes (one that a command of its own is running for stays).
void RemoteServer::MakeRoom() {
    Client* idlest = nullptr;
    for (auto& client : clients_) {
        if (client->socketClosed || client->draining || client->serving) continue;
        if (!idlest || client->lastCommand < idlest->lastCommand) idlest = client.get();
    }
    if (!idlest) return;
    const auto idle = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - idlest->lastCommand);
    Say(Severity::Notice, "closed the connection from " + idlest->peer + " to make room: no command for " +
                              std::to_string(idle.count()) + " s, the longest of " + std::to_string(kMaxClients));
    Disconnect(*idlest);
}

void RemoteServer::Write(Client& client) {
    std::size_t sent = 0;
    while (sent < client.unsent.size()) {
        const ssize_t n =
            ::send(client.fd, client.unsent.data() + sent, client.unsent.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            sent += static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            break;
        } else {
            client.unsent.clear();  // the client is gone: nothing more can reach it
            client.eof = true;
            Disconnect(client);
            return;
        }
    }
    client.unsent.erase(0, sent);
    client.writable->setEnabled(!client.unsent.empty());
    Update(client);
}

// A client whose command can run now.
bool RemoteServer::Ready(const Client& client) const {
    return !client.socketClosed && !client.draining && !client.serving && client.unsent.size() < kMaxUnsent &&
           client.session.HasWork();
}

// One command of the client that has waited longest, then back to the event
// loop: the window and the other clients come next.
void RemoteServer::Work() {
    Client* next = nullptr;
    for (auto& client : clients_) {
        if (Ready(*client) && (!next || client->turn < next->turn)) next = client.get();
    }
    if (next) {
        Client& client = *next;
        client.turn = ++turns_;
        client.serving = true;
        const std::uint64_t before = client.session.CommandsRun();
        client.session.HandleNext();
        client.serving = false;
        // Only a complete command counts as a sign of life: a blank line
        // every few seconds, or a byte at a time, keeps no place.
        if (client.session.CommandsRun() != before && !client.socketClosed) {
            client.lastCommand = std::chrono::steady_clock::now();
            if (settings_.idleTimeout.count() > 0 && !client.draining) client.idle.start(settings_.idleTimeout);
        }
        if (client.socketClosed) {
            Sweep();
        } else {
            client.unsent += client.session.TakeOutput();
            Write(client);  // updates it, and may drop it
        }
    }
    const bool waiting = std::any_of(clients_.begin(), clients_.end(), [this](auto& c) { return Ready(*c); });
    target_.CommandsWaiting(waiting);
    if (waiting) work_.start();
}

// Reading on or off, the next command scheduled, or the connection ended once
// all its answers are out.
void RemoteServer::Update(Client& client) {
    if (client.socketClosed || client.draining) return;
    const bool finished = client.session.Closing() || (client.eof && !client.session.HasWork());
    if (finished && client.unsent.empty() && !client.serving) {
        HangUpWhenAnswered(client);
        return;
    }
    client.readable->setEnabled(!client.eof && !client.session.Closing() &&
                                client.session.Unread() < kMaxUnread && client.unsent.size() < kMaxUnsent);
    if (Ready(client) && !work_.isActive()) work_.start();
}

// Everything is answered: no more to write. What the client still sends is
// read and thrown away until it closes too, for a moment at most, since
// closing with unread input would reset the connection and could lose the
// last answers on their way.
void RemoteServer::HangUpWhenAnswered(Client& client) {
    ::shutdown(client.fd, SHUT_WR);
    if (client.eof) {
        Disconnect(client);
        return;
    }
    client.draining = true;
    client.writable->setEnabled(false);
    client.readable->setEnabled(true);
    client.idle.start(kDrainMillis);
}

// Closes the socket now; the client itself goes once the event loop is back,
// since the notifier or timer that called this may be its own.
void RemoteServer::Disconnect(Client& client) {
    if (client.socketClosed) return;
    client.socketClosed = true;
    client.readable->setEnabled(false);
    client.writable->setEnabled(false);
    client.idle.stop();
    ::close(client.fd);
    ResumeAccepting();  // its descriptor is free for one that waits
    QMetaObject::invokeMethod(this, &RemoteServer::Sweep, Qt::QueuedConnection);
}

void RemoteServer::Sweep() {
    clients_.remove_if([](const std::unique_ptr<Client>& c) { return c->socketClosed && !c->serving; });
}

}  // namespace rastel
