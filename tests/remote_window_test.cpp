// Remote commands on the real window, and the TCP side, on the offscreen
// platform.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>

#include "app/picture_window.h"
#include <QComboBox>
#include <QTableWidget>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QElapsedTimer>
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <thread>

#include "remote_server/remote_server.h"
#include "app/survey_window.h"
#include "app/band_map.h"
#include "common/xml_text.h"
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include "remote/rigctl_session.h"
#include "sim/station_model.h"
#include "window_fixture.h"

namespace rastel {
namespace {

class RemoteWindowTest : public testing::WindowTest {
protected:
    void SetUp() override {
        Start();
        target = &station->RemoteControl();
    }
    std::string Send(RigctlSession& session, const std::string& lines) {
        session.Receive(lines);
        return session.TakeOutput();
    }
    // Remote commands show their result at the next frame, as a search does.
    bool Shows(const QString& caption, int scroll = -1) {
        return QTest::qWaitFor([&] {
            return form->txCurFreq->text() == caption && (scroll < 0 || form->sbFreq->value() == scroll);
        }, 1000);
    }
    RemoteTarget* target = nullptr;
};

TEST_F(RemoteWindowTest, CommandsActThroughTheWindowsControls) {
    RigctlSession session(*target, "9.99");
    EXPECT_EQ(Send(session, "rastel_band 1\n"), "RPRT 0\n");
    EXPECT_TRUE(form->rbLow->isChecked());
    EXPECT_EQ(S().LastFreq, 48.25);

    EXPECT_EQ(Send(session, "rastel_precision 0\n"), "RPRT 0\n");
    EXPECT_EQ(form->lbRatio->currentIndex(), 0);
    EXPECT_EQ(S().TuningStep, 0.05);

    EXPECT_EQ(Send(session, "rastel_band 2\nrastel_channel R6\n"), "RPRT 0\nRPRT 0\n");
    EXPECT_TRUE(Shows("175.25 MHz"));
    EXPECT_EQ(form->lbChannel->currentText(), "R6 - 175.25");  // not E5, the first on that carrier
    EXPECT_TRUE(form->rbMid->isChecked());

    EXPECT_EQ(Send(session, "rastel_step up\nrastel_step up2\n"), "RPRT 0\nRPRT 0\n");
    EXPECT_DOUBLE_EQ(S().LastFreq, 177.3);
    EXPECT_TRUE(Shows("177.3 MHz"));

    EXPECT_EQ(Send(session, "F 855250000\nrastel_status\n"),
              "RPRT 0\nfrequency=855250000\nband=3\nlock=1\nafc=2\nchannel=69\n");
    EXPECT_TRUE(form->rbHigh->isChecked());
    EXPECT_TRUE(Shows("855.25 MHz", kFreqGaugeMax));
}

TEST_F(RemoteWindowTest, AFailedTransferIsShownAndReported) {
    bus.fails = [](const testing::Transfer& t) { return t.data.size() == 4; };
    RigctlSession session(*target, "9.99");
    EXPECT_EQ(Send(session, "F 175250000\n"), "RPRT -6\n");
    ASSERT_EQ(dialogs.boxes.size(), 1u);  // the same box as for the window's own tune
    EXPECT_EQ(dialogs.boxes[0].kind, "error");
}

// While one client's search runs, another is served between its steps: the
// step buttons and a second search are refused as the disabled buttons refuse
// them, STOP ends it, and the first client hears where it stopped.
TEST_F(RemoteWindowTest, ASearchFromOneClientIsStoppedByAnother) {
    sim::StationModel model{{400.25}};
    bus.status = [&](double mhz) { return model.StatusByte(mhz, true, false); };
    RigctlSession searcher(*target, "9.99");
    RigctlSession other(*target, "9.99");
    std::string otherAnswer;
    QTimer::singleShot(0, form.get(), [&] {
        EXPECT_TRUE(form->Tuner().Scanning());
        otherAnswer = Send(other, "rastel_step up\nrastel_scan down\nrastel_stop\n");
    });
    const std::string answer = Send(searcher, "rastel_scan up\n");
    EXPECT_EQ(otherAnswer, "RPRT -9\nRPRT -9\nRPRT 0\n");
    const double stoppedAt = std::stod(answer) / 1e6;
    EXPECT_EQ(stoppedAt, S().LastFreq);
    EXPECT_GT(stoppedAt, 399);  // as the window's STOP ends it: in phase 2, short of the carrier
    EXPECT_LT(stoppedAt, 399.9);
    EXPECT_FALSE(form->Tuner().Scanning());
    EXPECT_TRUE(form->cbFwd0->isEnabled());
}

TEST_F(RemoteWindowTest, ASearchSettlesOnTheCarrierAndAnswersWithIt) {
    sim::StationModel model{{182.25}};
    bus.status = [&](double mhz) { return model.StatusByte(mhz, true, false); };
    RigctlSession session(*target, "9.99");
    const std::string answer = Send(session, "rastel_scan up\n");
    EXPECT_NEAR(std::stod(answer) / 1e6, 182.25, 0.07);
    EXPECT_EQ(std::stod(answer) / 1e6, S().LastFreq);
}

// The survey from its window and from a client: the same stations, the table
// filled, the main window back where it was; a second survey or a search
// meanwhile is refused.
TEST_F(RemoteWindowTest, ASurveyFromTheWindowAndFromAClient) {
    sim::StationModel model{{175.25, 471.25}};
    bus.status = [&](double mhz) { return model.StatusByte(mhz, true, false); };
    QAction* open = form->findChild<QAction*>("surveyAction");
    ASSERT_TRUE(open);
    EXPECT_EQ(open->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_B));
    EXPECT_EQ(open->text(), "Band survey...");
    open->trigger();
    SurveyWindow& window = form->Survey();
    EXPECT_TRUE(window.isVisible());

    std::string otherAnswer;
    RigctlSession other(*target, "9.99");
    QTimer::singleShot(0, form.get(), [&] { otherAnswer = Send(other, "rastel_survey\nrastel_scan up\n"); });
    const auto result = station->RunSurvey(0);
    ASSERT_TRUE(result);
    EXPECT_EQ(otherAnswer, "RPRT -9\nRPRT -9\n");
    ASSERT_EQ(result->stations.size(), 2u);
    EXPECT_EQ(window.findChild<QTableWidget*>()->rowCount(), 2);
    EXPECT_EQ(window.findChild<QTableWidget*>()->item(1, 1)->text(), "21");
    EXPECT_EQ(S().LastFreq, 170);
    EXPECT_TRUE(Shows("170 MHz"));

    RigctlSession session(*target, "9.99");
    EXPECT_EQ(Send(session, "rastel_survey 3\n"), "471250000 21 0 1 2\nRPRT 0\n");
    window.close();
}

// --- over TCP -------------------------------------------------------------------

// Lets events run, as the program's own loop does, until pred holds or ms
// have passed. (QTest::qWaitFor sleeps 10 ms between its passes, and the
// server runs one command a pass.)
template <typename P>
bool WaitFor(P pred, int ms) {
    QElapsedTimer clock;
    clock.start();
    QTimer beat;  // wakes the wait below when no event comes
    beat.start(10);
    while (!pred()) {
        if (clock.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

class RemoteServerTest : public RemoteWindowTest {
protected:
    std::unique_ptr<RemoteServer> Serve(RemoteSettings settings = {}) {
        if (settings.host.empty()) settings.host = "127.0.0.1";
        auto server = std::make_unique<RemoteServer>(*target, settings, "9.99", nullptr);
        EXPECT_TRUE(server->Listen());
        return server;
    }
    std::unique_ptr<QTcpSocket> Connect(const RemoteServer& server) {
        auto socket = std::make_unique<QTcpSocket>();
        socket->connectToHost("127.0.0.1", server.Port());
        EXPECT_TRUE(socket->waitForConnected(5000));
        return socket;
    }
    // Reads until lines answers are in, or five seconds have passed.
    static QByteArray Answer(QTcpSocket& socket, int lines) {
        QByteArray got;
        (void)WaitFor([&] {
            got += socket.readAll();
            return got.count('\n') >= lines;
        }, 5000);
        return got;
    }
    static bool Closed(QTcpSocket& socket) {
        return WaitFor([&] { return socket.state() == QAbstractSocket::UnconnectedState; }, 5000);
    }
};

TEST_F(RemoteServerTest, AnswersAndClosesOnQ) {
    auto server = Serve();
    auto client = Connect(*server);
    client->write("F 175250000\nf\nq\n");
    EXPECT_EQ(Answer(*client, 3), "RPRT 0\n175250000\nRPRT 0\n");  // q is answered, as rigctld does
    EXPECT_TRUE(Closed(*client));
    EXPECT_EQ(S().LastFreq, 175.25);
}

// Every place taken: the next client is served, and the one that has gone
// longest without a complete command makes room for it.
TEST_F(RemoteServerTest, WhenEveryPlaceIsTakenTheLongestIdleGoes) {
    auto server = Serve();
    std::vector<std::unique_ptr<QTcpSocket>> clients;
    for (std::size_t i = 0; i < RemoteServer::kMaxClients; ++i) {
        clients.push_back(Connect(*server));
        clients.back()->write("v\n");  // answered: the server has taken this one
        EXPECT_EQ(Answer(*clients.back(), 1), "VFOA\n") << i;
    }
    clients.front()->write("f\n");  // the first is no longer the longest idle: the second is
    EXPECT_EQ(Answer(*clients.front(), 1), "170000000\n");
    auto next = Connect(*server);
    next->write("f\n");
    EXPECT_EQ(Answer(*next, 1), "170000000\n");
    EXPECT_TRUE(Closed(*clients[1]));
    EXPECT_EQ(clients.front()->state(), QAbstractSocket::ConnectedState);
    EXPECT_EQ(clients.back()->state(), QAbstractSocket::ConnectedState);
    EXPECT_EQ(server->Clients(), RemoteServer::kMaxClients);
}

// Hundreds of idle connections and slow clients that trickle a byte at a
// time: a fresh client is still answered within a second, every time.
TEST_F(RemoteServerTest, NoCrowdOfIdleOrSlowClientsShutsANewOneOut) {
    auto server = Serve();
    std::vector<std::unique_ptr<QTcpSocket>> crowd;
    for (int i = 0; i < 200; ++i) {
        crowd.push_back(std::make_unique<QTcpSocket>());
        crowd.back()->connectToHost("127.0.0.1", server->Port());
    }
    std::vector<std::unique_ptr<QTcpSocket>> slow;
    for (int i = 0; i < 8; ++i) slow.push_back(Connect(*server));
    QTimer trickle;
    trickle.callOnTimeout([&] {
        for (auto& s : slow) s->write("f");  // never a whole line
    });
    trickle.start(100);
    int answered = 0;
    qint64 slowest = 0;
    for (int i = 0; i < 50; ++i) {
        QElapsedTimer took;
        took.start();
        auto fresh = std::make_unique<QTcpSocket>();
        fresh->connectToHost("127.0.0.1", server->Port());
        fresh->write("f\n");
        QByteArray got;
        WaitFor([&] {
            got += fresh->readAll();
            return got.endsWith('\n') || took.elapsed() > 1000;
        }, 1500);
        if (got == "170000000\n" && took.elapsed() <= 1000) ++answered;
        slowest = std::max(slowest, took.elapsed());
    }
    EXPECT_EQ(answered, 50) << "the slowest answer took " << slowest << " ms";
    std::printf("[ figure ] 50 fresh clients beside 200 idle and 8 slow ones: %d answered within 1 s, the slowest in %lld ms\n",
                answered, static_cast<long long>(slowest));
}

// A listening socket handed over (as systemd's socket activation hands it)
// is served as one of its own; anything else is refused.
TEST_F(RemoteServerTest, AListeningSocketHandedOverIsServed) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(fd, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    const int notListening = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    EXPECT_FALSE(station->AdoptRemoteSocket(notListening)) << "bound, but not listening";
    ::close(notListening);
    ASSERT_EQ(::listen(fd, 8), 0);
    ASSERT_TRUE(station->AdoptRemoteSocket(fd));
    ASSERT_NE(station->RemotePort(), 0);
    QTcpSocket client;
    client.connectToHost("127.0.0.1", station->RemotePort());
    ASSERT_TRUE(client.waitForConnected(5000));
    client.write("F 175250000\nf\n");
    EXPECT_EQ(Answer(client, 2), "RPRT 0\n175250000\n");
}

TEST_F(RemoteServerTest, AClientNotAllowedIsClosedAtOnce) {
    RemoteSettings settings;
    settings.allowed = *AllowList::Parse("192.0.2.1");
    auto server = Serve(settings);
    auto client = Connect(*server);
    client->write("F 471250000\n");
    EXPECT_TRUE(Closed(*client));
    EXPECT_EQ(S().LastFreq, 170);
}

TEST_F(RemoteServerTest, ATakenPortLeavesRemoteControlOff) {
    QTcpServer holder;
    ASSERT_TRUE(holder.listen(QHostAddress::LocalHost));
    RemoteSettings settings;
    settings.host = "127.0.0.1";
    settings.tcpPort = holder.serverPort();
    RemoteServer server(*target, settings, "9.99", nullptr);
    EXPECT_FALSE(server.Listen());
}

TEST_F(RemoteServerTest, ASilentClientOrAHalfLineHoldsNothingUp) {
    auto server = Serve();
    auto silent = Connect(*server);
    auto half = Connect(*server);
    half->write("F 4712");
    auto client = Connect(*server);
    client->write("f\n");
    EXPECT_EQ(Answer(*client, 1), "170000000\n");
    half->write("50000\n");
    EXPECT_EQ(Answer(*half, 1), "RPRT 0\n");
}

TEST_F(RemoteServerTest, AnOverlongLineIsRefusedAndTheConnectionClosed) {
    auto server = Serve();
    auto client = Connect(*server);
    client->write(QByteArray(64 * 1024, 'F'));
    EXPECT_EQ(Answer(*client, 1), "RPRT -1\n");
    EXPECT_TRUE(Closed(*client));
    EXPECT_EQ(S().LastFreq, 170);
}

// While a message box is open nothing tunes beneath it: a get is answered at
// once, a set is refused at once, and after the box the sets work again.
TEST_F(RemoteServerTest, WhileABoxIsOpenGetsAreAnsweredAndSetsRefused) {
    auto server = Serve();
    auto client = Connect(*server);
    QMessageBox box(QMessageBox::Information, "Information", "a box");
    box.setWindowModality(Qt::ApplicationModal);
    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    client->write("f\nF 471250000\n");
    EXPECT_EQ(Answer(*client, 2), "170000000\nRPRT -9\n");
    EXPECT_EQ(S().LastFreq, 170);
    box.close();
    client->write("F 471250000\n");
    EXPECT_EQ(Answer(*client, 1), "RPRT 0\n");
    EXPECT_EQ(S().LastFreq, 471.25);
}

// A socket of the test's own, for what QTcpSocket does not do: shut down its
// sending side alone, or never read. Reading pumps the event loop, since the
// server runs on it.
class RawClient {
public:
    explicit RawClient(std::uint16_t port, int receiveBuffer = 0) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        if (receiveBuffer) (void)setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        (void)fcntl(fd_, F_SETFL, O_NONBLOCK);
    }
    ~RawClient() { ::close(fd_); }
    // As much as goes in now, without waiting.
    std::size_t TrySend(const std::string& bytes) {
        const ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        return n > 0 ? static_cast<std::size_t>(n) : 0;
    }
    void ShutDownSending() { ::shutdown(fd_, SHUT_WR); }
    // Everything until the server closes, or five seconds.
    std::optional<std::string> ReadToEnd() {
        std::string got;
        const bool closed = WaitFor([&] {
            char buffer[4096];
            for (;;) {
                const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
                if (n > 0) {
                    got.append(buffer, static_cast<std::size_t>(n));
                    continue;
                }
                return n == 0;
            }
        }, 5000);
        if (!closed) return std::nullopt;
        return got;
    }

private:
    int fd_ = -1;
};

// printf 'F 175250000\nf\n' | nc -N: every command is carried out and
// answered before the connection closes.
TEST_F(RemoteServerTest, InputEndedAtOnceIsAnsweredBeforeTheClose) {
    auto server = Serve();
    for (int run = 0; run < 5; ++run) {
        RawClient client(server->Port());
        ASSERT_EQ(client.TrySend("F 175250000\nf\n"), 14u);
        client.ShutDownSending();
        EXPECT_EQ(client.ReadToEnd(), "RPRT 0\n175250000\n") << run;
        form->Tuner().TuneTo(170);
    }
}

// AddressSanitizer keeps freed memory in quarantine, so there the resident
// size counts every allocation ever made, not what is held.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kResidentSizeMeansHeld = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kResidentSizeMeansHeld = false;
#else
constexpr bool kResidentSizeMeansHeld = true;
#endif
#else
constexpr bool kResidentSizeMeansHeld = true;
#endif

long ResidentKiB() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// A client that sends without ever reading its answers is held back by TCP
// once its unsent answers pass the limit: what Rastel holds for it stays
// bounded however much it tries to send.
TEST_F(RemoteServerTest, AClientThatNeverReadsCannotFillMemory) {
    auto server = Serve();
    RawClient client(server->Port(), 4096);
    std::string batch;
    for (int i = 0; i < 1000; ++i) batch += "\\dump_state\n";
    // What the first moments cost (the kernel's buffers filling, Qt's own
    // first allocations) is not counted: from then on nothing may grow.
    std::size_t sent = 0;
    long before = 0;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 1500) {
        if (!before && clock.elapsed() >= 300) before = ResidentKiB();
        sent += client.TrySend(batch);
        QCoreApplication::processEvents();
    }
    const long grown = ResidentKiB() - before;
    std::printf("[ figure ] a client that never reads: %zu bytes taken of its input, resident memory grew %ld KiB\n",
                sent, grown);
    if (kResidentSizeMeansHeld) {
        EXPECT_LT(grown, 4 * 1024);  // what was not taken waits in the kernel's buffers
    }
    // Still served: the others are not held up by it.
    auto other = Connect(*server);
    other->write("f\n");
    EXPECT_EQ(Answer(*other, 1), "170000000\n");
}

// One client's batch does not keep the window or another client waiting
// behind it: between two of its commands the others are served.
TEST_F(RemoteServerTest, ABatchFromOneClientLetsAnotherBeServedBetweenItsCommands) {
    constexpr int kBatch = 2000;
    bus.status = [](double) {
        std::this_thread::sleep_for(std::chrono::microseconds(300));  // a status read's time on the bus
        return std::uint8_t{0x42};
    };
    auto server = Serve();
    auto batcher = Connect(*server);
    auto other = Connect(*server);
    QByteArray batch;
    for (int i = 0; i < kBatch; ++i) batch += i % 2 ? "F 175250000\n" : "F 182250000\n";
    batcher->write(batch);
    QByteArray batchAnswers = Answer(*batcher, 10);
    ASSERT_GE(batchAnswers.count('\n'), 10);
    QElapsedTimer clock;
    clock.start();
    other->write("rastel_status\n");
    const QByteArray status = Answer(*other, 5);
    const qint64 waited = clock.elapsed();
    batchAnswers += batcher->readAll();
    std::printf("[ figure ] rastel_status answered in %lld ms, after %lld of %d batch answers\n",
                static_cast<long long>(waited), static_cast<long long>(batchAnswers.count('\n')), kBatch);
    EXPECT_TRUE(status.startsWith("frequency=")) << status.toStdString();
    EXPECT_LT(batchAnswers.count('\n'), kBatch);  // the batch was still running
    EXPECT_EQ(Answer(*batcher, kBatch - static_cast<int>(batchAnswers.count('\n'))).count('\n') +
                  batchAnswers.count('\n'),
              kBatch);
}

// Clients that send nothing, or only blank lines, are closed once they have
// gone IdleTimeout without a command; one whose commands come is kept.
TEST_F(RemoteServerTest, ClientsWithoutCommandsAreClosedAfterTheIdleTimeout) {
    RemoteSettings settings;
    settings.idleTimeout = std::chrono::milliseconds(500);
    auto server = Serve(settings);
    auto silent = Connect(*server);
    auto blanks = Connect(*server);
    auto busy = Connect(*server);
    QTimer beat;
    beat.callOnTimeout([&] {
        blanks->write("\n");
        busy->write("v\n");
    });
    beat.start(100);
    EXPECT_TRUE(Closed(*silent));
    EXPECT_TRUE(Closed(*blanks)) << "a blank line is no command";
    EXPECT_EQ(busy->state(), QAbstractSocket::ConnectedState);
    beat.stop();
    busy->write("f\n");
    QByteArray got;  // the answers to the last v commands come first
    EXPECT_TRUE(WaitFor([&] {
        got += busy->readAll();
        return got.endsWith("170000000\n");
    }, 5000)) << got.right(40).toStdString();
}

}  // namespace
}  // namespace rastel

namespace rastel {
namespace {

class SurveyWindowTest : public testing::WindowTest {
protected:
    void SetUp() override {
        Start();
        bus.status = [this](double mhz) { return model.StatusByte(mhz, true, false); };
    }
    sim::StationModel model{{175.25, 182.25, 471.25}};
};

TEST_F(SurveyWindowTest, AsAUserMeetsIt) {
    SurveyWindow& window = form->Survey();
    window.resize(300, 200);  // the offscreen screen is 800 by 600
    form->OpenSurvey();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_FALSE(window.frameGeometry().contains(form->frameGeometry().center())) << "beside the main window, not over it";

    auto* progress = window.findChild<QProgressBar*>();
    auto* table = window.findChild<QTableWidget*>();
    ASSERT_TRUE(station->RunSurvey(3));
    ASSERT_EQ(table->rowCount(), 1);
    EXPECT_EQ(progress->text(), "Done: 1 station") << "English has its plural forms";
    ASSERT_TRUE(station->RunSurvey(0));
    ASSERT_EQ(table->rowCount(), 3);
    EXPECT_EQ(progress->text(), "Done: 3 stations");
    auto* bands = window.findChildren<QComboBox*>().front();
    EXPECT_EQ(bands->itemText(1), "Low") << "as the main window's band buttons";

    // Enter on a row tunes there, as a double-click does.
    table->setFocus();
    table->setCurrentCell(1, 0);
    QTest::keyClick(table, Qt::Key_Return);
    EXPECT_EQ(S().LastFreq, 182.25);

    // Stopped at its first station: the bar keeps the part it covered.
    bool stopped = false;
    bus.status = [&](double mhz) {
        if (mhz > 200 && !stopped && S().LastFreq > 200) {  // STOP between two steps of the survey's search
            stopped = true;
            window.StopSurvey();
        }
        return model.StatusByte(mhz, true, false);
    };
    ASSERT_TRUE(station->RunSurvey(0));
    EXPECT_LT(progress->value(), progress->maximum() / 2) << progress->value();
    EXPECT_TRUE(progress->text().startsWith("Stopped at ")) << progress->text().toStdString();
    window.close();
}

// With a picture: each row's thumbnail and class, and a click on a picture
// tunes there and opens the picture window.
TEST_F(SurveyWindowTest, EachStationWithItsPicture) {
    station->SetPictureSource([this] {
        return std::make_unique<SimulatedSource>(std::vector<double>{175.25, 471.25}, station->TuningForPicture(), 160, 120);
    });
    SurveyWindow& window = form->Survey();
    form->OpenSurvey();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    auto* table = window.findChild<QTableWidget*>();
    auto* need = window.findChild<QCheckBox*>();
    ASSERT_TRUE(need && need->isEnabled()) << "a picture is to be had";
    EXPECT_FALSE(need->isChecked());
    ASSERT_TRUE(station->RunSurvey(0, need->isChecked()));
    ASSERT_EQ(table->rowCount(), 3);
    const char* const classes[] = {"colour picture", "no picture", "colour picture"};  // 182.25 locks, shows nothing
    for (int row = 0; row < 3; ++row) {
        EXPECT_EQ(table->item(row, 5)->text().toStdString(), classes[row]) << row;
        EXPECT_FALSE(table->item(row, 5)->icon().isNull()) << row << ": its thumbnail";
    }
    EXPECT_EQ(window.Stations()[1].mhz, 182.25);

    const QRect cell = table->visualRect(table->model()->index(2, 5));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell.center());
    EXPECT_EQ(S().LastFreq, 471.25) << "tuned there";
    EXPECT_TRUE(form->Picture().isVisible()) << "and shown live";
    EXPECT_TRUE(station->PictureOpen());
    form->Picture().close();

    need->setChecked(true);
    QTest::mouseClick(window.findChildren<QPushButton*>().at(0), Qt::LeftButton);  // Start
    ASSERT_EQ(table->rowCount(), 2) << "the carrier with no picture is no station";
    EXPECT_EQ(window.Stations()[1].mhz, 471.25);
    window.close();
}

// Only stations with a picture, and the picture cannot be had: the window
// says why and files nothing, where every carrier would otherwise pass.
TEST_F(SurveyWindowTest, APictureNeededThatCannotBeHadFilesNothing) {
    struct Refusing final : FrameSource {
        bool Start(std::string& why) override { return why = "/dev/video9: no such device", false; }
        void Stop() override {}
        Next Wait(RgbFrame&, DecoderStatus&, Time&, std::string&, std::chrono::milliseconds) override { return Next::None; }
    };
    station->SetPictureSource([] { return std::make_unique<Refusing>(); });
    SurveyWindow& window = form->Survey();
    form->OpenSurvey();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    auto* need = window.findChild<QCheckBox*>();
    ASSERT_TRUE(need && need->isEnabled());
    need->setChecked(true);
    bus.Clear();
    QTest::mouseClick(window.findChildren<QPushButton*>().at(0), Qt::LeftButton);  // Start
    EXPECT_EQ(window.findChild<QTableWidget*>()->rowCount(), 0);
    EXPECT_EQ(window.findChild<QProgressBar*>()->text().toStdString(),
              "No picture: /dev/video9: no such device. Nothing is filed: only stations with a picture were asked for");
    EXPECT_TRUE(bus.transfers.empty()) << "no survey made";
    EXPECT_TRUE(window.findChildren<QPushButton*>().at(0)->isEnabled()) << "ready for the next";
    window.close();
}

// The window's contact sheet: in the window's language, with the settings'
// file and the date, and with the window's own band map: every word the
// window's map draws is on the sheet's, and the window paints each shape
// where the survey room's drawing puts it.
TEST_F(SurveyWindowTest, TheContactSheetInTheWindowsLanguageWithTheWindowsMap) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const bool czech : {false, true}) {
        form.reset();
        station.reset();
        settings.configPath = "/etc/rastel/<ativideo>.ini";
        Start(czech);
        bus.status = [this](double mhz) { return model.StatusByte(mhz, true, false); };
        station->SetPictureSource([this] {
            return std::make_unique<SimulatedSource>(std::vector<double>{175.25, 471.25}, station->TuningForPicture(), 160, 120);
        });
        SurveyWindow& window = form->Survey();
        window.resize(700, 500);
        form->OpenSurvey();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        ASSERT_TRUE(station->RunSurvey(0));
        const QString path = dir.filePath(czech ? "cs.html" : "en.html");
        window.Save({SaveChoice::Kind::Html, path});
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << czech;
        const std::string html = file.readAll().toStdString();
        const text::SheetTexts& words = text::SheetWords(!czech);
        EXPECT_NE(html.find(std::string("<html lang=\"") + (czech ? "cs" : "en") + "\">"), std::string::npos) << html;
        EXPECT_NE(html.find(std::string(czech ? "Průzkum pásma: 3 stanice" : "Band survey: 3 stations")), std::string::npos) << html;
        EXPECT_NE(html.find(std::string(words.Surveyed) + " 2"), std::string::npos) << "dated";
        EXPECT_NE(html.find("<code>/etc/rastel/&lt;ativideo&gt;.ini</code>"), std::string::npos) << html;
        std::size_t cards = 0;
        for (std::size_t at = html.find("<section class=\"card\">"); at != std::string::npos; at = html.find("<section class=\"card\">", at + 1)) ++cards;
        EXPECT_EQ(cards, 3u);

        auto* map = window.findChild<BandMap*>();
        ASSERT_TRUE(map);
        const std::vector<MapShape> shapes = map->Shapes();
        bool afc = false;
        for (const MapShape& s : shapes) {
            if (s.kind != MapShape::Kind::Text && s.kind != MapShape::Kind::Upright) continue;
            afc = afc || s.text == words.AfcReading;
            EXPECT_NE(html.find(">" + XmlText(s.text) + "</text>"), std::string::npos) << czech << ": the sheet's map lacks " << s.text;
        }
        EXPECT_TRUE(afc) << "the window's map in the window's language";

        const QImage picture = map->Picture(QString());
        const int head = picture.height() - map->height();
        int lines = 0;
        for (const MapShape& s : shapes) {
            if (s.kind != MapShape::Kind::Line || s.x != s.x2 || s.y2 - s.y < 20) continue;  // each station's line
            ++lines;
            const QColor want(s.colour.r, s.colour.g, s.colour.b);
            const int y = head + (s.y + s.y2) / 2;
            EXPECT_TRUE(picture.pixelColor(s.x, y) == want || picture.pixelColor(s.x - 1, y) == want)
                << czech << ": at " << s.x << "," << y << " " << picture.pixelColor(s.x, y).name().toStdString();
        }
        EXPECT_EQ(lines, 3);
        window.close();
    }
}

TEST(SaveAs, TheNamesExtensionDecidesAndTheFilterOtherwise) {
    using Kind = SaveChoice::Kind;
    const struct {
        const char* typed;
        Kind filter;
        Kind kind;
        const char* path;
    } cases[] = {
        {"map.png", Kind::Tvtime, Kind::Png, "map.png"},
        {"MAP.PNG", Kind::Csv, Kind::Png, "MAP.PNG"},
        {"list.csv", Kind::Png, Kind::Csv, "list.csv"},
        {"stationlist.xml", Kind::Json, Kind::Tvtime, "stationlist.xml"},
        {"/home/u/.xawtv", Kind::Csv, Kind::Xawtv, "/home/u/.xawtv"},
        {"stations", Kind::Json, Kind::Json, "stations.json"},
        {"stations", Kind::Xawtv, Kind::Xawtv, "stations.xawtv"},
        {"map", Kind::Png, Kind::Png, "map.png"},
        {"sheet.HTML", Kind::Csv, Kind::Html, "sheet.HTML"},
        {"sheet", Kind::Html, Kind::Html, "sheet.html"},
        {"notes.txt", Kind::Csv, Kind::Csv, "notes.txt.csv"},
    };
    for (const auto& c : cases) {
        const SaveChoice choice = ChooseSave(c.typed, c.filter);
        EXPECT_EQ(choice.kind, c.kind) << c.typed;
        EXPECT_EQ(choice.path.toStdString(), c.path) << c.typed;
    }
}

}  // namespace
}  // namespace rastel
