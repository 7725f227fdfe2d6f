// The picture window on the offscreen platform: the device open only while it
// is shown, the picture following every way of tuning, the class and flags in
// both languages, the copy, and a device that vanishes while tuning goes on.
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QScreen>
#include <QStandardPaths>
#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <linux/videodev2.h>

#include "app/picture_scaler.h"
#include "app/picture_window.h"
#include "moving_bar.h"
#include "picture/sim_picture.h"
#include "sim/station_model.h"
#include "window_fixture.h"

namespace rastel {
namespace {

// A source that gives a few frames of the simulated picture, then vanishes.
class VanishingSource final : public FrameSource {
public:
    explicit VanishingSource(int frames) : left_(frames) {}
    bool Start(std::string&) override { return true; }
    void Stop() override {}
    Next Wait(RgbFrame& frame, DecoderStatus& status, Time& captured, std::string& why, std::chrono::milliseconds) override {
        captured = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (left_-- <= 0) return why = "/dev/video-fake: the device is gone", Next::Gone;
        frame = SimulatedPicture({175.25}, 175.25, 160, 120, 0);
        status = {};
        return Next::Frame;
    }

private:
    int left_;
};

class PictureWindowTest : public testing::WindowTest {
protected:
    void Open(bool czech = false) {
        Start(czech);
        bus.status = [this](double mhz) { return model.StatusByte(mhz, true, false); };
        OpenPictureOn([this] {
            return std::make_unique<SimulatedSource>(std::vector<double>{175.25, 182.25, 471.25}, station->TuningForPicture(), 160, 120);
        });
    }
    QString Text(const char* name) { return window->findChild<QLabel*>(name)->text(); }
    // The window's loop runs until a frame made after now is shown.
    bool NextFrame() {
        QTest::qWait(1);
        const std::uint64_t after = window->Shot().number + 2;
        return QTest::qWaitFor([&] { return window->Shot().number >= after; }, 5000);
    }
    sim::StationModel model{{175.25, 182.25, 471.25}};
};

TEST_F(PictureWindowTest, FollowsEveryWayOfTuning) {
    Open();
    ASSERT_TRUE(station->PictureOpen()) << "open while shown";
    ASSERT_TRUE(NextFrame());
    EXPECT_EQ(Text("pictureTuning"), "170 MHz");
    EXPECT_EQ(Text("pictureClass"), "no picture");
    EXPECT_EQ(Text("pictureDecoder"), "no signal, no horizontal lock, no colour");

    const struct {
        const char* how;
        std::function<void()> tune;
        const char* tuning;
        const char* kind;
    } cases[] = {
        {"the channel list", [&] { form->lbChannel->setCurrentIndex(form->lbChannel->findText("E5 - 175.25"));
                                   form->lbChannel->activated(form->lbChannel->currentIndex()); },
         "175.25 MHz  \u00b7  E5", "colour picture"},
        {"a step up", [&] { QTest::mouseClick(form->cbFwd0, Qt::LeftButton); }, "175.3125 MHz  \u00b7  E5 +63 kHz", "colour picture"},
        {"the scroll bar", [&] { form->sbFreq->setValue(form->sbFreq->value() + 1000); }, nullptr, "no picture"},
        {"a search down", [&] { QTest::mouseClick(form->cbScanDown, Qt::LeftButton); }, nullptr, "colour picture"},
    };
    for (const auto& c : cases) {
        c.tune();
        ASSERT_TRUE(NextFrame()) << c.how;
        if (c.tuning) {
            EXPECT_EQ(Text("pictureTuning").toStdString(), c.tuning) << c.how;
        }
        EXPECT_EQ(Text("pictureClass").toStdString(), c.kind) << c.how << " to " << S().LastFreq;
    }
    EXPECT_NEAR(S().LastFreq, 182.25, 0.1) << "the search settled on the carrier below";
    EXPECT_TRUE(Text("pictureTuning").contains("E6")) << Text("pictureTuning").toStdString();
    EXPECT_EQ(Text("pictureDecoder"), "signal, horizontal lock, colour");
    {
        // The figures in the interface's language, not in the user's locale.
        const QLocale before;
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        const bool shown = NextFrame();
        QLocale::setDefault(before);
        ASSERT_TRUE(shown);
        EXPECT_TRUE(QRegularExpression("^chroma \\d+\\.\\d\\d, noise \\d+\\.\\d\\d$").match(Text("pictureFigures")).hasMatch())
            << Text("pictureFigures").toStdString();
    }

    // What the window shows is the frame at its aspect: the bars, left to right.
    window->resize(400, 420);
    ASSERT_TRUE(NextFrame());
    const QImage shown = window->View().grab().toImage();
    const int w = shown.width(), h = shown.height();
    const int pictureWidth = std::min(w, h * 4 / 3), left = (w - pictureWidth) / 2;
    for (int bar = 0; bar < 8; ++bar) {
        const QColor c = shown.pixelColor(left + bar * pictureWidth / 8 + pictureWidth / 16, h / 2);
        EXPECT_NEAR(c.red(), kColourBars[bar][0], 8) << "bar " << bar;
        EXPECT_NEAR(c.green(), kColourBars[bar][1], 8) << "bar " << bar;
        EXPECT_NEAR(c.blue(), kColourBars[bar][2], 8) << "bar " << bar;
    }

    // The copy is the frame itself.
    QTest::mouseClick(window->findChildren<QPushButton*>().at(1), Qt::LeftButton);
    const QImage copied = QApplication::clipboard()->image();
    EXPECT_EQ(copied.size(), QSize(160, 120));
    EXPECT_EQ(copied.pixelColor(90, 60), QColor(191, 0, 191)) << "the fifth bar, magenta";

    window->close();
    EXPECT_FALSE(station->PictureOpen()) << "closed: the device let go";
    form->OpenPicture();
    EXPECT_TRUE(station->PictureOpen()) << "shown again: open again";
}

TEST_F(PictureWindowTest, InCzech) {
    Open(true);
    ASSERT_TRUE(NextFrame());
    EXPECT_EQ(window->windowTitle(), QString::fromUtf8("170 MHz \u2014 Rastel")) << "the frequency as the program writes it";
    EXPECT_EQ(Text("pictureClass"), "žádný obraz");
    EXPECT_EQ(Text("pictureDecoder"), "bez signálu, bez řádkové synchronizace, bez barvy");
    form->lbChannel->setCurrentIndex(form->lbChannel->findText("E5 - 175.25"));
    form->lbChannel->activated(form->lbChannel->currentIndex());
    ASSERT_TRUE(NextFrame());
    EXPECT_EQ(Text("pictureClass"), "barevný obraz");
    EXPECT_EQ(window->windowTitle(), QString::fromUtf8("E5 \u00b7 175.25 MHz \u2014 Rastel")) << "a point, not a comma";
    EXPECT_TRUE(QRegularExpression("^barevnost \\d+,\\d\\d, šum \\d+,\\d\\d$").match(Text("pictureFigures")).hasMatch())
        << Text("pictureFigures").toStdString() << ": its figures with the Czech decimal comma";
}

// A Device= that is not there: the reason, and the key and the file to mend,
// wrapped within the screen, the buttons in view; in the file the station
// read, or the first place one is looked for.
TEST_F(PictureWindowTest, AMissingDeviceNamesTheKeyAndTheFileToMend) {
    const QString home = QDir::homePath();
    const std::string reason = "/dev/rastel-test-no-such-video: no such device: no capture card, or its driver is not loaded";
    const struct {
        std::optional<std::string> read;
        bool czech;
        std::string said;
    } cases[] = {
        {(home + "/.config/ativideo.ini").toStdString(), false,
         "No picture: " + reason + "\nTo use another device, set Device= in [Picture] of ~/.config/ativideo.ini."},
        {"/etc/xdg/ativideo.ini", false, "No picture: " + reason + "\nTo use another device, set Device= in [Picture] of /etc/xdg/ativideo.ini."},
        {std::nullopt, false,
         "No picture: " + reason + "\nTo use another device, set Device= in [Picture] of " +
             QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation).replace(home, "~").toStdString() + "/ativideo.ini."},
        {"/etc/ativideo.ini", true,
         "Žádný obraz: " + reason + "\nJiné zařízení nastavíte klíčem Device= v oddílu [Picture] souboru /etc/ativideo.ini."},
    };
    for (const auto& c : cases) {
        form.reset();
        language.CzechUI = c.czech;
        StationSettings settings;
        settings.configPath = c.read;
        settings.picture.device = "/dev/rastel-test-no-such-video";
        settings.picture.named = true;
        station = std::make_unique<Station>(bus, dialogs, settings);
        form = std::make_unique<TForm1>(*station, poller, language, std::nullopt);
        ASSERT_TRUE(form->FormCreate());
        form->show();
        form->OpenPicture();
        window = &form->Picture();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        QCoreApplication::processEvents();  // the layout takes the text in
        EXPECT_EQ(Text("pictureClass").toStdString(), c.said);
        const QRect screen = window->screen()->availableGeometry();
        EXPECT_TRUE(screen.contains(window->frameGeometry())) << c.said << ": the window within the screen";
        for (QWidget* w : window->findChildren<QWidget*>()) {
            if (!w->isVisible()) continue;
            EXPECT_TRUE(window->rect().contains(QRect(w->mapTo(window, QPoint(0, 0)), w->size())))
                << w->metaObject()->className() << " " << w->objectName().toStdString() << " within the window";
        }
        auto* kind = window->findChild<QLabel*>("pictureClass");
        EXPECT_GE(kind->height(), kind->heightForWidth(kind->width())) << "every line of the reason shown";
    }
}

// Opened while a survey holds the picture, the window shows the survey's
// frames at once, and keeps the picture when the survey ends.
TEST_F(PictureWindowTest, OpenedDuringASurveyItJoinsThePictureAndKeepsIt) {
    Start();
    bus.status = [this](double mhz) { return model.StatusByte(mhz, true, false); };
    station->SetPictureSource([this] {
        return std::make_unique<SimulatedSource>(std::vector<double>{175.25, 182.25, 471.25}, station->TuningForPicture(), 160, 120);
    });
    // The user opens it while the survey runs: the survey lets the
    // window's events run between its steps.
    QTimer opener;
    bool openedDuring = false;
    QObject::connect(&opener, &QTimer::timeout, [&] {
        if (window || !station->SurveyRunning()) return;
        form->OpenPicture();
        window = &form->Picture();
        openedDuring = true;
    });
    opener.start(5);
    const std::optional<SurveyResult> result = station->RunSurvey(2);
    opener.stop();
    ASSERT_TRUE(result);
    ASSERT_TRUE(openedDuring);
    ASSERT_FALSE(result->stations.empty());
    for (const SurveyStation& s : result->stations) EXPECT_TRUE(s.pictured) << s.mhz;
    EXPECT_GT(window->Shot().number, 0u) << "frames shown while the survey ran";
    EXPECT_TRUE(station->PictureOpen()) << "the survey's end leaves the window's picture open";
    ASSERT_TRUE(NextFrame()) << "and its frames go on";
    window->close();
    EXPECT_FALSE(station->PictureOpen());
}

// The picture at square pixels (768x576 for PAL at 4:3) and the window about
// it, smaller at the same shape where the screen has less room.
TEST(PictureWindowSizing, SquarePixelsAsTheScreenAllows) {
    EXPECT_EQ(SquarePixelSize(576, 4.0 / 3.0), QSize(768, 576));
    EXPECT_EQ(SquarePixelSize(576, 16.0 / 9.0), QSize(1024, 576));
    EXPECT_EQ(SquarePixelSize(480, 4.0 / 3.0), QSize(640, 480));
    EXPECT_EQ(PictureLines(V4L2_STD_PAL_BG), 576);
    EXPECT_EQ(PictureLines(V4L2_STD_NTSC_M), 480);
    EXPECT_EQ(PictureLines(V4L2_STD_SECAM_L), 576);
    const struct {
        QSize available, window;
    } cases[] = {
        {{1920, 1080}, {788, 676}},  // room: the picture's own size
        {{1280, 1024}, {788, 676}},
        {{788, 676}, {788, 676}},    // just room
        {{788, 388}, {404, 388}},    // half the height: half the picture, still 4:3
        {{404, 1000}, {404, 388}},   // half the width likewise
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PictureWindowSize({768, 576}, {20, 100}, c.available), c.window) << c.available.width() << "x" << c.available.height();
    }
}

// The window opens with its picture at the picture's square-pixel size, as
// far as the screen allows, and keeps the size the user gave it from one
// opening to the next.
TEST_F(PictureWindowTest, OpensAtThePicturesSizeAndKeepsTheUsers) {
    Start();
    station->SetPictureSource([this] {
        return std::make_unique<SimulatedSource>(std::vector<double>{175.25}, station->TuningForPicture(), 160, 120);
    });
    PictureWindow& made = form->Picture();
    made.show();  // as made, not yet placed beside the main window
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&made));
    ASSERT_TRUE(QTest::qWaitFor([&] { return made.Shot().number > 1; }, 5000)) << "its words beneath it too";
    const QSize view = made.View().size();
    made.hide();
    const QSize room = made.screen()->availableGeometry().size();
    const QSize square = SquarePixelSize(576, 4.0 / 3.0);
    EXPECT_EQ(square, QSize(768, 576));
    EXPECT_NEAR(view.width(), view.height() * 4.0 / 3.0, 2) << "the picture's own shape";
    if (room.width() >= 820 && room.height() >= 720) {
        EXPECT_EQ(view, square) << "room enough: its own size";
    } else {
        EXPECT_GE(view.width(), std::min(square.width(), room.width() - 80)) << "as large as the screen allows";
    }
    form->OpenPicture();
    window = &form->Picture();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    window->resize(520, 470);
    QCoreApplication::processEvents();
    const QSize chosen = window->size();
    window->close();
    QCoreApplication::processEvents();
    form->OpenPicture();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    EXPECT_EQ(window->size(), chosen) << "the user's size kept";
}

// The menu of the window's right button chooses how the fields become
// pictures: the station's choice checked, each choice reaching the feed.
TEST_F(PictureWindowTest, TheDeinterlaceMenuChoosesTheMode) {
    settings.picture.deinterlace = DeinterlaceMode::Adaptive;
    Open();
    EXPECT_EQ(window->contextMenuPolicy(), Qt::ActionsContextMenu);
    auto* menu = window->findChild<QMenu*>("deinterlaceMenu");
    ASSERT_TRUE(menu);
    EXPECT_TRUE(window->actions().contains(menu->menuAction())) << "in the window's menu";
    EXPECT_EQ(menu->title(), "Deinterlace");
    auto* bob = window->findChild<QAction*>("deinterlaceBob");
    auto* weave = window->findChild<QAction*>("deinterlaceWeave");
    auto* adaptive = window->findChild<QAction*>("deinterlaceAdaptive");
    ASSERT_TRUE(bob && weave && adaptive);
    EXPECT_TRUE(adaptive->isChecked()) << "Deinterlace= of the settings";
    EXPECT_FALSE(bob->isChecked());
    form->lbChannel->setCurrentIndex(form->lbChannel->findText("E5 - 175.25"));
    form->lbChannel->activated(form->lbChannel->currentIndex());
    ASSERT_TRUE(NextFrame());
    EXPECT_EQ(window->Shot().mode, DeinterlaceMode::Adaptive);
    const struct {
        QAction* action;
        DeinterlaceMode mode;
        bool combs;
    } cases[] = {{weave, DeinterlaceMode::Weave, true}, {bob, DeinterlaceMode::Bob, false}, {adaptive, DeinterlaceMode::Adaptive, false}};
    for (const auto& c : cases) {
        c.action->trigger();
        EXPECT_TRUE(c.action->isChecked());
        EXPECT_EQ(station->Deinterlace(), c.mode);
        ASSERT_TRUE(NextFrame());
        ASSERT_TRUE(NextFrame()) << "adaptive needs the fields before";
        EXPECT_EQ(window->Shot().mode, c.mode);
        EXPECT_EQ(testing::BarOf(window->Shot().frame).Combed(), c.combs) << DeinterlaceModeName(c.mode);
    }
}

// Scaled smoothly: bilinear while the window is being resized, the cubic
// filter once it is still; the bars' edges pass through shades between them.
TEST_F(PictureWindowTest, ScaledSmoothlyAndBetterWhenStill) {
    Open();
    form->lbChannel->setCurrentIndex(form->lbChannel->findText("E5 - 175.25"));
    form->lbChannel->activated(form->lbChannel->currentIndex());
    ASSERT_TRUE(NextFrame());
    window->resize(700, 640);
    QCoreApplication::processEvents();
    ASSERT_TRUE(NextFrame());
    const PictureScaler& scaler = window->View().Scaler();
    if (!scaler.Still()) {
        EXPECT_EQ(scaler.LastFilter(), PictureScaler::Filter::Bilinear) << "while resized";
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return scaler.Still() && scaler.CubicPaints() > 0; }, 5000)) << "still: the better filter";
    const QImage shown = window->View().grab().toImage();
    const int y = shown.height() / 2;
    int between = 0;
    for (int x = 0; x < shown.width(); ++x) {
        const int blue = shown.pixelColor(x, y).blue();
        if (blue > 20 && blue < 170) ++between;
    }
    EXPECT_GE(between, 2) << "shades between white and yellow where the bars meet, as no nearest pixel gives";
}

TEST_F(PictureWindowTest, ADeviceThatVanishesIsSaidAndTuningGoesOn) {
    Start();
    station->SetPictureSource([] { return std::make_unique<VanishingSource>(3); });
    form->OpenPicture();
    window = &form->Picture();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !station->PictureOpen(); }, 5000)) << "the feed let go";
    EXPECT_EQ(Text("pictureClass"), "No picture: /dev/video-fake: the device is gone");
    EXPECT_EQ(Text("pictureDecoder"), "") << "no flags of a device that is not there";
    bus.Clear();
    QTest::mouseClick(form->cbFwd0, Qt::LeftButton);
    EXPECT_EQ(bus.Messages().size(), 1u) << "tuning goes on";
    EXPECT_TRUE(dialogs.boxes.empty()) << "no box for it";
}

}  // namespace
}  // namespace rastel
