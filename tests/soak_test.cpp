// Long runs of the real window on the offscreen platform and the simulated
// tuner: a soak of searches on a bus that fails a share of its transfers, and
// a seeded monkey of random input. Each prints its seed; RASTEL_SOAK_SEED
// replays one.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "app/idle_poller.h"
#include "app/look.h"
#include "app/qt_dialogs.h"
#include "app/tform1.h"
#include "bus/i2cdll32.h"
#include "common/format_freq.h"
#include "scoped_env.h"

namespace rastel {
namespace {

namespace fs = std::filesystem;

unsigned Seed(unsigned fallback) {
    const char* s = std::getenv("RASTEL_SOAK_SEED");
    const unsigned seed = s && *s ? static_cast<unsigned>(std::strtoul(s, nullptr, 10)) : fallback;
    std::printf("seed %u (RASTEL_SOAK_SEED=%u replays it)\n", seed, seed);
    return seed;
}

// Runs 1000 times as fast as the wall clock: the pause after an error box
// lasts a millisecond, so a soak with hundreds of boxes stays short.
std::chrono::steady_clock::time_point FastClock() {
    static const auto start = std::chrono::steady_clock::now();
    return start + (std::chrono::steady_clock::now() - start) * 1000;
}

class LongRun : public ::testing::Test {
protected:
    // The simulator with the demo's transmitters and these settings, and the window on it.
    void Start(unsigned seed, const char* failRate) {
        folder = fs::temp_directory_path() / ("rastel-soak-" + std::to_string(::getpid()));
        fs::create_directories(folder);
        std::ofstream(folder / "ativideo.ini").flush();
        env.Set("XDG_CONFIG_HOME", folder.string());
        env.Set("RASTEL_SIM_STATIONS", "48.25 62.25 175.25 189.25 471.25 503.25 615.25 743.25");
        env.Set("RASTEL_SIM_FAILRATE", failRate);
        env.Set("RASTEL_SIM_SEED", std::to_string(seed));
        env.Set("RASTEL_SIM_LOG", (folder / "sim.log").string());
        ASSERT_TRUE(bus.OpenI2CBus(RASTEL_SIM_PATH));
        language.CzechUI = false;
        station = std::make_unique<Station>(bus, dialogs, StationSettings{}, FastClock);
        form = std::make_unique<TForm1>(*station, poller, language, std::nullopt);
        ASSERT_TRUE(form->FormCreate()) << "the probe failed: choose another seed";
        // No polling of its own: a failed read's box would wait for a closer
        // that is not there yet.
        poller.Suspend();
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        failedAtStart = FailedTransfers();
    }
    void TearDown() override {
        form.reset();
        station.reset();
        bus.CloseI2CBus();
        fs::remove_all(folder);
    }

    // Closes every box as soon as it opens, and counts them.
    void CloseBoxes() {
        closer.setInterval(0);
        QObject::connect(&closer, &QTimer::timeout, [this] {
            if (QWidget* box = QApplication::activeModalWidget()) {
                ++boxes;
                box->close();
            }
        });
        closer.start();
    }

    int FailedTransfers() const {
        std::ifstream in(folder / "sim.log");
        int n = 0;
        for (std::string line; std::getline(in, line);) n += line.find(" fail ") != std::string::npos;
        return n;
    }

    // What must hold whenever no search runs.
    void ExpectSettled(const std::string& when) {
        const TuningState& s = form->Tuner().State();
        EXPECT_FALSE(form->cbSTOP->isEnabled()) << when;
        for (QPushButton* b : {form->cbScanUp, form->cbScanDown, form->cbRev, form->cbRev0, form->cbFwd0, form->cbFwd}) {
            EXPECT_TRUE(b->isEnabled()) << when << ": " << b->objectName().toStdString();
        }
        EXPECT_GE(s.LastFreq, s.LowFreq) << when;
        EXPECT_LE(s.LastFreq, s.HighFreq) << when;
        EXPECT_EQ(form->sbFreq->value(), FreqGaugeValue(s.LastFreq, s.LowFreq, s.HighFreq)) << when;
        EXPECT_EQ(form->txCurFreq->text().toStdString(), FormatFreq(s.LastFreq) + " MHz") << when;
    }

    testing::ScopedEnv env;
    fs::path folder;
    I2cdll32 bus;
    IdlePoller poller;
    QtDialogs dialogs{&poller};
    EngVer language;
    std::unique_ptr<Station> station;
    std::unique_ptr<TForm1> form;
    QTimer closer;
    int boxes = 0;
    int failedAtStart = 0;
};

TEST_F(LongRun, SoakOfSearchesOnABusThatFailsOneTransferInTwenty) {
    const unsigned seed = Seed(7);
    Start(seed, "0.05");
    CloseBoxes();
    QAbstractButton* bands[] = {form->rbLow, form->rbMid, form->rbHigh};
    for (int i = 0; i < 50; ++i) {
        if (i % 10 == 0) QTest::mouseClick(bands[(i / 10) % 3], Qt::LeftButton);
        QTest::mouseClick(i % 4 == 3 ? form->cbScanDown : form->cbScanUp, Qt::LeftButton);
        const std::string when = "search " + std::to_string(i + 1) + ", seed " + std::to_string(seed);
        ExpectSettled(when);
        ASSERT_EQ(boxes, FailedTransfers() - failedAtStart) << when << ": one box for each failed transfer";
    }
    std::printf("50 searches, %d failed transfers, %d boxes\n", FailedTransfers() - failedAtStart, boxes);
}

TEST_F(LongRun, MonkeyOfRandomClicksKeysAndWheels) {
    const unsigned seed = Seed(11);
    Start(seed, "0");
    std::mt19937 random(seed);
    const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    const Qt::Key keys[] = {Qt::Key_Left, Qt::Key_Right, Qt::Key_Up,     Qt::Key_Down, Qt::Key_Tab, Qt::Key_Space,
                            Qt::Key_Return, Qt::Key_PageUp, Qt::Key_PageDown, Qt::Key_Home, Qt::Key_End, Qt::Key_5,
                            Qt::Key_A};
    int events = 0, searches = 0, checks = 0;
    QEventLoop done;
    std::function<void()> act = [&] {
        if (events >= 5000) {
            done.quit();
            return;
        }
        ++events;
        QTimer::singleShot(0, form.get(), act);  // the next, also while this one runs a search
        if (QWidget* box = QApplication::activeModalWidget()) {
            box->close();
            return;
        }
        QWidget* target = QApplication::activePopupWidget();
        const QPoint p(pick(form->width()), pick(form->height()));
        if (!target) {
            target = form->childAt(p);
            if (!target) target = form.get();
        }
        const QPoint local = target->mapFromGlobal(form->mapToGlobal(p));
        switch (pick(4)) {
            case 0:
            case 1:
                if (target == form->cbScanUp || target == form->cbScanDown) searches += target->isEnabled();
                QTest::mouseClick(target, pick(5) ? Qt::LeftButton : Qt::RightButton, {}, local);
                break;
            case 2: {
                QWidget* focused = QApplication::focusWidget() ? QApplication::focusWidget() : form.get();
                QTest::keyClick(focused, keys[pick(static_cast<int>(std::size(keys)))]);
                break;
            }
            default: {
                QWheelEvent wheel(local, target->mapToGlobal(local), {}, {0, pick(2) ? 120 : -120}, Qt::NoButton,
                                  Qt::NoModifier, Qt::NoScrollPhase, false);
                QApplication::sendEvent(target, &wheel);
            }
        }
        if (form->isVisible() && !form->Tuner().Scanning() && !QApplication::activeModalWidget() &&
            !QApplication::activePopupWidget()) {
            ExpectSettled("event " + std::to_string(events) + ", seed " + std::to_string(seed));
            ++checks;
        }
    };
    QTimer::singleShot(0, form.get(), act);
    done.exec();
    EXPECT_TRUE(form->isVisible());
    std::printf("%d events, %d searches started, invariants checked %d times\n", events, searches, checks);
    // A run whose window never came to rest checked nothing, and proves nothing.
    EXPECT_GT(checks, events / 10) << "the invariants were checked " << checks << " times in " << events << " events";
}

}  // namespace
}  // namespace rastel

