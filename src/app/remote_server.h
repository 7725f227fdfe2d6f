#pragma once
#include <QObject>
#include <QTcpServer>
#include <QTimer>
#include <list>
#include <memory>
#include <string>

#include "remote/remote_settings.h"
#include "remote/rigctl_session.h"

class QTcpSocket;

namespace rastel {

// The remote control's TCP side: accepts the allowed clients, at most
// kMaxClients at a time, and passes their bytes to a session each. A client's
// input waits while a message box is open, as the window's controls do.
class RemoteServer : public QObject {
    Q_OBJECT
public:
    static constexpr std::size_t kMaxClients = 8;

    RemoteServer(RemoteTarget& target, RemoteSettings settings, std::string version, QObject* parent = nullptr);
    ~RemoteServer() override;

    // False, said in one line on stderr, when the address cannot be had.
    bool Listen();
    quint16 Port() const { return server_.serverPort(); }

private:
    struct Client;
    void Accept();
    void Serve(Client* client);
    void ServeHeld();
    void Finish(Client* client);

    RemoteTarget& target_;
    RemoteSettings settings_;
    std::string version_;
    QTcpServer server_;
    QTimer held_;
    std::list<std::unique_ptr<Client>> clients_;
};

}  // namespace rastel
