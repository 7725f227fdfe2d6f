#pragma once
#include <QObject>
#include <QTimer>
#include <cstdint>
#include <list>
#include <memory>
#include <string>

#include "remote/remote_settings.h"
#include "remote/rigctl_session.h"

class QSocketNotifier;

namespace rastel {

// The remote control's TCP side, on the application's event loop: accepts the
// allowed clients, at most kMaxClients at a time, and runs their commands
// through a session each, one command at a time and in turn, so that between
// two commands the window and the other clients are served. A client that
// sends faster than its commands run, or reads slower than they answer, is
// held back by TCP: past kMaxUnread bytes not yet handled, or kMaxUnsent
// bytes of answers not yet taken, its connection is not read.
class RemoteServer : public QObject {
    Q_OBJECT
public:
    static constexpr std::size_t kMaxClients = 8;
    static constexpr std::size_t kMaxUnread = 64 * 1024;
    static constexpr std::size_t kMaxUnsent = 64 * 1024;

    RemoteServer(RemoteTarget& target, RemoteSettings settings, std::string version, QObject* parent = nullptr);
    ~RemoteServer() override;

    // False, said in one line on stderr, when the address cannot be had.
    bool Listen();
    std::uint16_t Port() const { return port_; }
    // The connections open now, not counting those on their way out.
    std::size_t Clients() const;

private:
    struct Client;
    void Accept();
    void Read(Client& client);
    void Write(Client& client);
    void Work();
    void Update(Client& client);
    void Close(Client& client);
    void Drop(Client& client);
    void Sweep();
    bool Ready(const Client& client) const;

    RemoteTarget& target_;
    RemoteSettings settings_;
    std::string version_;
    int listenFd_ = -1;
    std::uint16_t port_ = 0;
    std::unique_ptr<QSocketNotifier> accept_;
    QTimer work_;
    std::uint64_t turns_ = 0;
    std::list<std::unique_ptr<Client>> clients_;
};

}  // namespace rastel
