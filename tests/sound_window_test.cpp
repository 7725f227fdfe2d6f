// The card's sound in the picture window on the offscreen platform: played
// while the window is shown, what the station carries in words (through the
// bridge, on a fake video node whose tuner answers by vivid's rule) in both
// languages, the listener's mode beside it with a mode the station lacks said
// in the window, and one line, never a box, when the sound cannot be had or
// ends; on devices of the test's, on the loop's own thread.
#include <linux/videodev2.h>

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <cerrno>
#include <cmath>
#include <filesystem>

#include "app/picture_window.h"
#include "fake_sound.h"
#include "fake_vivid_tuner.h"
#include "picture/sim_picture.h"
#include "sim/station_model.h"
#include "window_fixture.h"

namespace rastel {
namespace {

using namespace std::chrono_literals;
using Outcome = RemoteTarget::Outcome;

// The video node's tuner, as vivid's: the channel of the frequency, modulo
// 3 under PAL, mono, stereo or two languages (E5 two, E11 mono, 511.25 stereo).
using testing::vivid;
const driver::SysCalls kNode = testing::FakeVividSys();

class SoundWindowTest : public testing::WindowTest {
protected:
    void SetUp() override {
        vivid = testing::FakeVividTuner{};
        vivid.tunedMhz = [this] { return bus.pll.TunedMHz(); };
        settings.driver = "librastel-v4l2.so";
        settings.picture.device = "/dev/video0";
        settings.speakers.capture = "hw:CARD=Test,DEV=0";
    }
    void TearDown() override {
        WindowTest::TearDown();
        vivid.tunedMhz = nullptr;  // the bus goes with the test
    }
    void Open(bool czech = false) {
        Start(czech);
        station->SetTunerAudioSystem(kNode);
        station->SetSoundDevices(testing::Opener(devices), &kNode, sysfs.string());
        OpenPictureOn([this] {
            return std::make_unique<SimulatedSource>(std::vector<double>{175.25, 217.25}, station->TuningForPicture(), 160, 120);
        });
    }
    QString Words() {
        const auto* words = window->findChild<QLabel*>("soundWords");
        return words ? words->text() : "(no words of the sound)";
    }
    bool WordsBecome(const QString& text) {
        return QTest::qWaitFor([&] { return Words() == text; }, 5000);
    }
    QComboBox* Mode() { return window->findChild<QComboBox*>("soundMode"); }

    testing::SoundDevices devices;
    std::filesystem::path sysfs = std::filesystem::path(::testing::TempDir()) / "rastel-sound-window-sysfs";  // empty
};

TEST_F(SoundWindowTest, PlaysWhileShownAndSaysWhatTheStationCarriesInBothLanguages) {
    for (const bool czech : {false, true}) {
        Open(czech);
        ASSERT_TRUE(window->findChild<QLabel*>("soundWords")) << "the sound's words";
        EXPECT_TRUE(station->SoundPlaying()) << "the sound plays while the window is shown";
        EXPECT_EQ(devices.open, 2) << "the card and the output";
        const struct {
            double mhz;
            const char* english;
            const char* czech;
        } stations[] = {
            {175.25, "Sound: bilingual", "Zvuk: dvojjazyčný"},  // E5
            {217.25, "Sound: mono", "Zvuk: mono"},              // E11
            {511.25, "Sound: stereo", "Zvuk: stereo"},          // E25
            {180.00, "Sound: unknown", "Zvuk: neznámý"},        // between channels: no carrier
        };
        for (const auto& s : stations) {
            ASSERT_EQ(station->TuneTo(s.mhz), Outcome::Done);
            EXPECT_TRUE(WordsBecome(QString::fromUtf8(czech ? s.czech : s.english)))
                << s.mhz << ": " << Words().toStdString();
            EXPECT_EQ(window->findChild<QLabel*>("soundWords")->accessibleName(), Words());
        }
        window->close();
        EXPECT_TRUE(QTest::qWaitFor([&] { return devices.open == 0; }, 5000)) << "both devices let go once it closes";
        EXPECT_FALSE(station->SoundPlaying());
        EXPECT_EQ(dialogs.boxes.size(), 0u);
        form.reset();
        station.reset();
    }
}

TEST_F(SoundWindowTest, TheModeBesideTheWordsAndAModeTheStationLacksSaidInTheWindow) {
    Open();
    ASSERT_TRUE(Mode());
    EXPECT_EQ(Mode()->currentIndex(), -1) << "no mode chosen: the card's own";
    EXPECT_EQ(Mode()->accessibleName(), "Sound mode");
    ASSERT_EQ(station->TuneTo(217.25), Outcome::Done);  // E11, mono
    ASSERT_TRUE(WordsBecome("Sound: mono"));
    const int lang2 = Mode()->findText("Language 2");
    ASSERT_GE(lang2, 0);
    Mode()->setCurrentIndex(lang2);
    emit Mode()->activated(lang2);
    EXPECT_EQ(station->ListenerSoundMode(), SoundMode::Lang2) << "kept, not dropped";
    EXPECT_EQ(Mode()->currentText(), "Language 2");
    EXPECT_EQ(Words().toStdString(),
              "Sound: mono. E11 (217.25 MHz) carries mono, no lang2; lang2 stays chosen for the stations that carry it");
    // On a station that has it, the mode is played and the words are the station's alone.
    ASSERT_EQ(station->TuneTo(175.25), Outcome::Done);  // E5, two languages
    EXPECT_TRUE(WordsBecome("Sound: bilingual")) << Words().toStdString();
    EXPECT_EQ(vivid.audmode, static_cast<std::uint32_t>(V4L2_TUNER_MODE_LANG2));
    const int both = Mode()->findText("Both languages");
    emit Mode()->activated(both);
    EXPECT_EQ(vivid.audmode, static_cast<std::uint32_t>(V4L2_TUNER_MODE_LANG1_LANG2));
    EXPECT_EQ(Words(), "Sound: bilingual");
    EXPECT_EQ(dialogs.boxes.size(), 0u) << "said in the window, not in a box";
}

TEST_F(SoundWindowTest, MuteAndVolumeAreTheStationsAndMMutes) {
    Open();
    auto* mute = window->findChild<QPushButton*>("soundMute");
    auto* volume = window->findChild<QSlider*>("soundVolume");
    ASSERT_TRUE(mute && volume);
    EXPECT_EQ(mute->accessibleName(), "Mute the sound");
    EXPECT_EQ(volume->accessibleName(), "Volume");
    EXPECT_EQ(volume->value(), 100);
    mute->click();
    EXPECT_TRUE(station->SoundMuted());
    EXPECT_TRUE(mute->isChecked());
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    QTest::keyClick(window->windowHandle(), Qt::Key_M);
    EXPECT_FALSE(station->SoundMuted()) << "M unmutes";
    EXPECT_FALSE(mute->isChecked()) << "and the button shows it";
    QTest::keyClick(window->windowHandle(), Qt::Key_M);
    EXPECT_TRUE(station->SoundMuted()) << "M mutes";
    EXPECT_TRUE(mute->isChecked());
    volume->setValue(40);
    EXPECT_EQ(station->SoundVolume(), 40);
}

// No sound to be had, or a sound that ends: one line in the window, the
// picture and tuning as before.
TEST_F(SoundWindowTest, OneLineForASoundThatCannotBeHadOrEnds) {
    const struct {
        const char* what;
        bool noCapture;  // no Capture=, and no card beside the video node
        int refuse;
        const char* line;
    } cases[] = {
        {"no card beside the node", true, 0, "Sound: mono. No sound: /dev/video0: no such V4L2 device in"},
        {"a busy card", false, -EBUSY, "Sound: mono. No sound: hw:CARD=Test,DEV=0 (capture): device busy: another program holds it"},
        {"no such card", false, -ENOENT, "Sound: mono. No sound: hw:CARD=Test,DEV=0 (capture): no such sound device"},
    };
    for (const auto& c : cases) {
        if (c.noCapture) settings.speakers.capture.reset();
        devices.refuse = c.refuse;
        Open();
        ASSERT_EQ(station->TuneTo(217.25), Outcome::Done);
        EXPECT_TRUE(QTest::qWaitFor([&] { return Words().startsWith(c.line); }, 5000)) << c.what << ": " << Words().toStdString();
        EXPECT_FALSE(station->SoundPlaying()) << c.what;
        EXPECT_TRUE(window->Streaming()) << c.what << ": the picture as before";
        EXPECT_EQ(dialogs.boxes.size(), 0u) << c.what << ": no box";
        form.reset();
        station.reset();
        SetUp();
    }
    // A card that vanishes while it plays.
    devices.refuse = 0;
    Open();
    ASSERT_TRUE(station->SoundPlaying());
    devices.gone = true;
    EXPECT_TRUE(QTest::qWaitFor([&] { return Words().contains("The sound has ended: "); }, 5000)) << Words().toStdString();
    EXPECT_TRUE(Words().endsWith("the sound device is gone (No such device). Tuning goes on without it."))
        << Words().toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return devices.open == 0; }, 5000)) << "its devices let go";
    EXPECT_EQ(station->TuneTo(175.25), Outcome::Done) << "tuning goes on";
    EXPECT_TRUE(window->Streaming());
    EXPECT_EQ(dialogs.boxes.size(), 0u);
}

}  // namespace
}  // namespace rastel
