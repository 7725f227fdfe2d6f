// Remote commands on the real window, and the TCP side, on the offscreen
// platform.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include "app/remote_server.h"
#include "app/window_remote.h"
#include "remote/rigctl_session.h"
#include "sim/station_model.h"
#include "window_fixture.h"

namespace rastel {
namespace {

class RemoteWindowTest : public testing::WindowTest {
protected:
    void SetUp() override {
        Start();
        target = std::make_unique<WindowRemote>(*form);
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
    std::unique_ptr<WindowRemote> target;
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
        EXPECT_TRUE(form->Core().Scanning());
        otherAnswer = Send(other, "rastel_step up\nrastel_scan down\nrastel_stop\n");
    });
    const std::string answer = Send(searcher, "rastel_scan up\n");
    EXPECT_EQ(otherAnswer, "RPRT -9\nRPRT -9\nRPRT 0\n");
    const double stoppedAt = std::stod(answer) / 1e6;
    EXPECT_EQ(stoppedAt, S().LastFreq);
    EXPECT_GT(stoppedAt, 399);  // as the window's STOP ends it: in phase 2, short of the carrier
    EXPECT_LT(stoppedAt, 399.9);
    EXPECT_FALSE(form->Core().Scanning());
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

// --- over TCP -------------------------------------------------------------------

class RemoteServerTest : public RemoteWindowTest {
protected:
    std::unique_ptr<RemoteServer> Serve(RemoteSettings settings = {}) {
        if (settings.host.empty()) settings.host = "127.0.0.1";
        auto server = std::make_unique<RemoteServer>(*target, settings, "9.99");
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
        (void)QTest::qWaitFor([&] {
            got += socket.readAll();
            return got.count('\n') >= lines;
        }, 5000);
        return got;
    }
    static bool Closed(QTcpSocket& socket) {
        return QTest::qWaitFor([&] { return socket.state() == QAbstractSocket::UnconnectedState; }, 5000);
    }
};

TEST_F(RemoteServerTest, AnswersAndClosesOnQ) {
    auto server = Serve();
    auto client = Connect(*server);
    client->write("F 175250000\nf\nq\n");
    EXPECT_EQ(Answer(*client, 2), "RPRT 0\n175250000\n");
    EXPECT_TRUE(Closed(*client));
    EXPECT_EQ(S().LastFreq, 175.25);
}

TEST_F(RemoteServerTest, TheNinthClientIsClosedAtOnceAndTheEightGoOn) {
    auto server = Serve();
    std::vector<std::unique_ptr<QTcpSocket>> clients;
    for (std::size_t i = 0; i < RemoteServer::kMaxClients; ++i) {
        clients.push_back(Connect(*server));
        clients.back()->write("v\n");  // answered: the server has taken this one
        EXPECT_EQ(Answer(*clients.back(), 1), "VFOA\n") << i;
    }
    auto ninth = Connect(*server);
    EXPECT_TRUE(Closed(*ninth));
    clients.front()->write("f\n");
    EXPECT_EQ(Answer(*clients.front(), 1), "170000000\n");

    clients.back()->write("q\n");  // one leaves: there is room again
    EXPECT_TRUE(Closed(*clients.back()));
    auto another = Connect(*server);
    another->write("f\n");
    EXPECT_EQ(Answer(*another, 1), "170000000\n");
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
    settings.port = holder.serverPort();
    RemoteServer server(*target, settings, "9.99");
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

// While a message box is open the window takes no input, and neither does
// the remote control: a command waits for the box to close.
TEST_F(RemoteServerTest, InputWaitsWhileABoxIsOpen) {
    auto server = Serve();
    auto client = Connect(*server);
    QMessageBox box(QMessageBox::Information, "Information", "a box");
    box.setWindowModality(Qt::ApplicationModal);
    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    client->write("F 471250000\n");
    ASSERT_TRUE(client->waitForBytesWritten(5000));
    QTest::qWait(200);  // time for the command to arrive; it must not be carried out
    EXPECT_EQ(S().LastFreq, 170);
    EXPECT_TRUE(client->readAll().isEmpty());
    box.close();
    EXPECT_EQ(Answer(*client, 1), "RPRT 0\n");
    EXPECT_EQ(S().LastFreq, 471.25);
}

}  // namespace
}  // namespace rastel
