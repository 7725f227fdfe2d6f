#pragma once
#include <QObject>
#include <QTimer>
#include <chrono>
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "common/report.h"
#include "remote/remote_settings.h"
#include "remote/rigctl_session.h"

class QSocketNotifier;

namespace rastel {

// The remote control's TCP side, on the application's event loop: accepts the
// allowed clients, kMaxClients at a time (when every place is taken, the
// connection that has gone longest without a complete command is closed to
// make room, so that no idle or slow client can shut the others out), and
// runs their commands
// through a session each, one command at a time and in turn, so that between
// two commands the window and the other clients are served. A client that
// sends faster than its commands run, or reads slower than they answer, is
// held back by TCP: past kMaxUnread bytes not yet handled, or kMaxUnsent
// bytes of answers not yet taken, its connection is not read. Out of file
// descriptors, it stops taking connections (they wait in the queue) until a
// client goes, or kAcceptRetry has passed, and says so once.
class RemoteServer : public QObject {
    Q_OBJECT
public:
    static constexpr std::size_t kMaxClients = 64;
    static constexpr std::size_t kMaxUnread = 64 * 1024;
    static constexpr std::size_t kMaxUnsent = 64 * 1024;
    static constexpr std::chrono::milliseconds kAcceptRetry{1000};

    // What it has to say (listening, refusals, closings) goes to say.
    RemoteServer(RemoteTarget& target, RemoteSettings settings, std::string version, Reporter say,
                 QObject* parent = nullptr);
    ~RemoteServer() override;

    // Binds and listens on the settings' address; false when the address
    // cannot be had, and ListenError() says why.
    bool Listen();
    const std::string& ListenError() const { return listenError_; }
    // Serves a socket that listens already, handed over by whoever started
    // the program (socket activation: one for 127.0.0.1, one for ::1); the
    // server owns it from now on, and serves all its sockets' clients as one
    // crowd. False when it is no listening stream socket.
    bool Adopt(int listeningFd);
    std::uint16_t Port() const { return port_; }  // the first socket's
    // The connections open now, not counting those on their way out.
    std::size_t Clients() const;

private:
    struct Client;
    void Accept(int listenFd);
    void HoldAccepting(int error);
    void ResumeAccepting();
    void Read(Client& client);
    void Write(Client& client);
    void Work();
    void Update(Client& client);
    void HangUpWhenAnswered(Client& client);
    void Disconnect(Client& client);
    void Sweep();
    void Serve(int fd);
    void Say(Severity severity, const std::string& text) const;
    bool Ready(const Client& client) const;
    void MakeRoom();

    RemoteTarget& target_;
    RemoteSettings settings_;
    std::string version_;
    Reporter say_;
    std::string listenError_;
    std::vector<int> listenFds_;
    std::uint16_t port_ = 0;
    std::vector<std::unique_ptr<QSocketNotifier>> accepts_;
    QTimer acceptRetry_;           // ends a hold on accepting
    bool acceptHeld_ = false;      // the listening sockets are not watched
    bool acceptShortage_ = false;  // accept failed for want of descriptors or memory, and said so
    QTimer work_;
    std::uint64_t turns_ = 0;
    std::list<std::unique_ptr<Client>> clients_;
};

}  // namespace rastel
