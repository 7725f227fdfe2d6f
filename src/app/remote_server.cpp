/*
 * Accepts TCP connections from allowed hosts, up to kMaxClients at once, and gives each a Client
 * that pairs its socket with its own RigctlSession. Each readyRead runs Serve, which feeds the
 * socket's bytes to the session in chunks and writes back whatever output the session produced.
 * While a modal widget is open, reading stops and the single-shot held_ timer retries every client
 * later. A client is removed only by Finish; if it is mid-command, it is only marked gone and is
 * removed when Serve unwinds.
 */
#include "app/remote_server.h"

#include <QApplication>
#include <QHostAddress>
#include <QTcpSocket>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace rastel {

namespace {
// Each Receive gets at most this many bytes, so the modal check in Serve runs between chunks.
constexpr qint64 kReadChunk = 4096;
constexpr qint64 kReadBuffer = 64 * 1024;
// How long input waits before ServeHeld tries again while a modal box stays open.
constexpr int kHeldRetryMillis = 50;

void Say(const QString& text) { std::fprintf(stderr, "rastel: remote control: %s\n", qPrintable(text)); }
}  // namespace

struct RemoteServer::Client {
    Client(QTcpSocket* s, RemoteTarget& target, const std::string& version) : socket(s), session(target, version) {}
    QTcpSocket* socket;
    RigctlSession session;
    bool serving = false;  // one of its commands is running, events are being let run inside it
    bool gone = false;     // disconnected while serving: finished once the command is done
};

RemoteServer::RemoteServer(RemoteTarget& target, RemoteSettings settings, std::string version, QObject* parent)
    : QObject(parent), target_(target), settings_(std::move(settings)), version_(std::move(version)) {
    held_.setSingleShot(true);
    held_.setInterval(kHeldRetryMillis);
    connect(&held_, &QTimer::timeout, this, &RemoteServer::ServeHeld);
    connect(&server_, &QTcpServer::newConnection, this, &RemoteServer::Accept);
}

// The sockets are children of the server and go with it.
RemoteServer::~RemoteServer() {
    // Keeps any signal from a dying socket away from Serve or Finish while clients_ is being
    // destroyed.
    for (auto& client : clients_) client->socket->disconnect(this);
}

bool RemoteServer::Listen() {
    const QString where = QString("%1:%2").arg(QString::fromStdString(settings_.host)).arg(settings_.port);
    if (!server_.listen(QHostAddress(QString::fromStdString(settings_.host)), settings_.port)) {
        Say(QString("cannot listen on %1: %2; running without it").arg(where, server_.errorString()));
        return false;
    }
    // serverPort() is the port actually bound, which differs from settings_.port when that is 0.
    Say(QString("listening on %1:%2").arg(QString::fromStdString(settings_.host)).arg(server_.serverPort()));
    return true;
}

void RemoteServer::Accept() {
    // One newConnection signal may cover several sockets, so all pending ones are drained here.
    while (QTcpSocket* socket = server_.nextPendingConnection()) {
        const QString peer = socket->peerAddress().toString();
        QString refusal;
        // The host check comes first, so a disallowed host is reported as such even when the
        // server is full.
        if (!settings_.allowed.Allows(peer.toStdString())) {
            refusal = "not in AllowedHosts";
        } else if (clients_.size() >= kMaxClients) {
            refusal = QString("%1 clients are connected already").arg(kMaxClients);
        }
        if (!refusal.isEmpty()) {
            Say(QString("refused a connection from %1: %2").arg(peer, refusal));
            // A refused socket is never parented to this, so deleteLater is what frees it.
            socket->abort();
            socket->deleteLater();
            continue;
        }
        socket->setParent(this);
        // What a client sends while its own command runs waits in the
        // kernel, not in an ever-growing buffer of ours.
        socket->setReadBufferSize(kReadBuffer);
        clients_.push_back(std::make_unique<Client>(socket, target_, version_));
        Client* client = clients_.back().get();
        // The lambdas hold the raw Client pointer; Finish disconnects the socket before erasing
        // the Client, so they never run on a freed one.
        connect(socket, &QTcpSocket::readyRead, this, [this, client] { Serve(client); });
        connect(socket, &QTcpSocket::disconnected, this, [this, client] { Finish(client); });
    }
}

void RemoteServer::Serve(Client* client) {
    // Guards re-entry: a readyRead arriving while a command runs is not served separately, because
    // the loop already running re-checks bytesAvailable.
    if (client->serving || client->gone) return;
    client->serving = true;
    while (!client->session.Closing() && client->socket->bytesAvailable() > 0) {
        if (QApplication::activeModalWidget()) {
            held_.start();  // the box's owner answers first
            break;
        }
        client->session.Receive(client->socket->read(kReadChunk).toStdString());
        const std::string answer = client->session.TakeOutput();
        if (!answer.empty()) client->socket->write(answer.data(), static_cast<qint64>(answer.size()));
    }
    client->serving = false;
    if (client->gone) {
        Finish(client);
    } else if (client->session.Closing()) {
        client->gone = true;
        client->socket->disconnectFromHost();  // after what is still to be written
    }
}

void RemoteServer::ServeHeld() {
    // Serving one may finish others: each is looked up again before its turn.
    std::vector<Client*> waiting;
    // Pointers are copied first because Serve can erase entries from clients_ while this loop
    // runs.
    for (auto& client : clients_) waiting.push_back(client.get());
    for (Client* client : waiting) {
        const bool still = std::any_of(clients_.begin(), clients_.end(), [&](auto& c) { return c.get() == client; });
        if (still && client->socket->bytesAvailable() > 0) Serve(client);
    }
}

void RemoteServer::Finish(Client* client) {
    client->gone = true;
    // A client still inside Serve is only marked; Serve calls Finish again once its loop ends.
    if (client->serving) return;
    for (auto it = clients_.begin(); it != clients_.end(); ++it) {
        if (it->get() == client) {
            // Signals are cut before deleteLater so no queued readyRead or disconnected reaches a
            // Client that is about to be erased.
            client->socket->disconnect(this);
            client->socket->deleteLater();
            clients_.erase(it);
            return;
        }
    }
}

}  // namespace rastel
