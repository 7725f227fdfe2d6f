// The radio window on the offscreen platform, on a bus with an FM1216ME MK3
// (kernel type 38) that hears a few FM stations and an SAA6588 beside it
// that decodes their RDS: opened from the main window, television waiting
// while it is open, the search, the steps, the scroll bar, the keys, the
// name and text as they arrive, the survey's list, STOP, and a tuner
// without FM.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QRadioButton>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QSlider>
#include <QTimer>
#include <QTranslator>
#include <cmath>
#include <mutex>

#include "app/idle_poller.h"
#include "app/picture_window.h"
#include "app/radio_window.h"
#include "app/sound_panel.h"
#include "app/tform1.h"
#include "fake_sound.h"
#include "fakes.h"
#include "lang/eng_ver.h"
#include "sim/saa6588_model.h"
#include "tuner/radio.h"

// Failures show the texts, not their code units.
static void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace rastel {
namespace {

using testing::RecordingDialogs;

struct FmStation {
    double mhz;
    int peak;  // the status byte's signal at its centre, 0..7; one less each 50 kHz off it
    std::optional<sim::RdsProgramme> rds;
};

// The tuner at 0xC0 and its TDA9887 at 0x86, both answering; the tuner's
// status in radio mode is the signal of the stations around the frequency
// its last FM message tuned. An SAA6588 at 0x22 hears the station tuned
// when its signal is a station's (a third of the scale or more).
class FmBus final : public Bus {
public:
    FmBus(std::vector<FmStation> stations, bool rdsChip)
        : stations_(std::move(stations)) {
        if (rdsChip) chip_.emplace(sim::RdsSettings{}, 1, kAirStart);
    }

    bool I2CWrite(std::uint8_t address, std::span<const std::uint8_t> data) override {
        return I2CWriteRead(address, data, nullptr, 0);
    }
    bool I2CWriteRead(std::uint8_t address, std::span<const std::uint8_t> data, std::uint8_t* buffer,
                      std::uint16_t count) override {
        const std::lock_guard lock(mutex_);
        if (chip_ && chip_->Answers(address)) {
            std::vector<std::uint8_t> copy(data.begin(), data.end());
            TI2CRequest r{};
            r.BusAddress = address;
            r.WriteCount = static_cast<std::uint16_t>(copy.size());
            r.WriteData = copy.empty() ? nullptr : copy.data();
            r.ReadCount = count;
            r.ReadData = buffer;
            // Each read finds the next block whole, however slowly a loaded
            // machine lets the window poll: the names come after as many
            // reads on every run, never after a wall-clock wait ran out.
            if (count > 0) ++blocksRead_;
            chip_->Transfer(r, AirNow());
            return false;
        }
        const std::uint8_t write = address & 0xFE;
        if (write != 0xC0 && write != 0x86) return true;
        if (write == 0xC0 && data.size() == 4) Take({data.begin(), data.end()});
        for (std::uint16_t i = 0; i < count; ++i) buffer[i] = fm_ ? static_cast<std::uint8_t>(Level(*fm_)) : 0x42;
        return false;
    }

    // Where the last FM message tuned; nothing once television was tuned after it.
    std::optional<double> Fm() {
        const std::lock_guard lock(mutex_);
        return fm_;
    }
    int TelevisionMessages() {
        const std::lock_guard lock(mutex_);
        return television_;
    }

private:
    // A message in either order: the divider's top byte has no bit 7, the
    // control byte has it. The MK3's aux write (its last two bytes 98 20)
    // tunes nothing. The FM band byte is 0x19.
    void Take(const std::vector<std::uint8_t>& m) {
        if (m[2] == 0x98 && m[3] == 0x20) return;
        const bool controlFirst = (m[0] & 0x80) != 0;
        const std::uint8_t band = controlFirst ? m[1] : m[3];
        const int divider = controlFirst ? (m[2] << 8 | m[3]) : (m[0] << 8 | m[1]);
        if (band != 0x19) {
            fm_.reset();
            ++television_;
            if (chip_) chip_->Tune(std::nullopt, AirNow());
            return;
        }
        fm_ = std::round((divider / 20.0 - 10.7) * 20) / 20;
        std::optional<sim::RdsProgramme> heard;
        for (const FmStation& s : stations_) {
            if (std::abs(s.mhz - *fm_) < 0.01 && Level(*fm_) >= 3) heard = s.rds;
        }
        if (chip_) chip_->Tune(heard, AirNow());
    }
    int Level(double mhz) const {
        int level = 0;
        for (const FmStation& s : stations_) {
            level = std::max(level, s.peak - static_cast<int>(std::lround(std::abs(mhz - s.mhz) / 0.05)));
        }
        return level;
    }

    static constexpr sim::Saa6588Model::Clock::time_point kAirStart{};
    sim::Saa6588Model::Clock::time_point AirNow() const {
        return kAirStart + sim::Saa6588Model::BlockBegins(blocksRead_);
    }

    std::mutex mutex_;
    std::uint64_t blocksRead_ = 0;
    std::vector<FmStation> stations_;
    std::optional<sim::Saa6588Model> chip_;
    std::optional<double> fm_;
    int television_ = 0;
};

sim::RdsProgramme Programme(std::uint16_t pi, std::string ps, std::string rt = {}) {
    sim::RdsProgramme p;
    p.pi = pi;
    p.pty = 10;
    p.ps = std::move(ps);
    p.rt = std::move(rt);
    return p;
}

// 95.00 MHz strong and mono (the MK3 says stereo only at a signal of 4),
// with a name and a text; 101.30 MHz weaker, in stereo, with a name only;
// 104.50 MHz with no RDS at all.
std::vector<FmStation> Air() {
    return {{95.0, 7, Programme(0x2201, "RASTEL 1", "Hello from Rastel")},
            {101.3, 4, Programme(0x2202, "STEREO 2")},
            {104.5, 7, std::nullopt}};
}

class RadioWindowTest : public ::testing::Test {
protected:
    void Start(const TunerType* type, std::vector<FmStation> stations = Air(), bool rdsChip = true, bool czech = false) {
        bus = std::make_unique<FmBus>(std::move(stations), rdsChip);
        language.CzechUI = czech;
        StationSettings settings;
        settings.tuner.type = type;
        if (tailor) tailor(settings);
        station = std::make_unique<Station>(*bus, dialogs, settings);
        form = std::make_unique<TForm1>(*station, poller, language, std::nullopt);
        ASSERT_TRUE(form->FormCreate());
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        poller.Suspend();
    }
    void StartFm(std::vector<FmStation> stations = Air(), bool rdsChip = true, bool czech = false) {
        Start(TunerTypeNumbered(38), std::move(stations), rdsChip, czech);
    }
    // Opens the radio from the main window's shortcut, as a user does.
    void OpenByKey() {
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        QTest::keyClick(form->windowHandle(), Qt::Key_R, Qt::ControlModifier);
    }
    RadioWindow& Radio() { return form->Radio(); }
    template <typename W>
    W* Child(const char* name) {
        W* w = Radio().findChild<W*>(name);
        EXPECT_TRUE(w) << name;
        return w;
    }
    QString Text(const char* name) { return Child<QLabel>(name)->text(); }
    QPushButton* Button(const QString& accessibleName) {
        for (QPushButton* b : Radio().findChildren<QPushButton*>()) {
            if (b->accessibleName() == accessibleName) return b;
        }
        ADD_FAILURE() << accessibleName.toStdString();
        return nullptr;
    }
    bool WaitForName(const QString& name) {
        return QTest::qWaitFor([&] { return Text("radioName") == name; }, 10000);
    }
    void TearDown() override {
        form.reset();
        station.reset();
        bus.reset();
    }

    std::function<void(StationSettings&)> tailor;  // a test's own settings
    std::unique_ptr<FmBus> bus;
    RecordingDialogs dialogs;
    IdlePoller poller;
    EngVer language;
    std::unique_ptr<Station> station;
    std::unique_ptr<TForm1> form;
};

// Every control of the main window that tunes television, and whether it
// acts when nothing else runs.
std::vector<std::pair<QWidget*, bool>> TelevisionControls(TForm1& f) {
    std::vector<std::pair<QWidget*, bool>> out;
    for (QWidget* w : std::initializer_list<QWidget*>{f.rbLow, f.rbMid, f.rbHigh, f.lbRatio, f.cbxFast, f.cbxPLLdisable,
                                                      f.cbScanDown, f.cbSTOP, f.cbScanUp, f.cbRev, f.cbRev0, f.cbFwd0,
                                                      f.cbFwd, f.sbFreq, f.lbChannel}) {
        out.emplace_back(w, w->isEnabled());
    }
    return out;
}

TEST_F(RadioWindowTest, TheMenuOpensItAndTelevisionWaitsUntilItCloses) {
    StartFm();
    // The context menu offers it after the band survey, with its shortcut.
    QStringList entries;
    QTimer::singleShot(0, qApp, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu) return;
        for (QAction* a : menu->actions()) entries << a->text() + "|" + a->shortcut().toString();
        menu->close();
    });
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, QPoint(4, 4), form->mapToGlobal(QPoint(4, 4)));
    QApplication::sendEvent(form.get(), &menuEvent);
    EXPECT_EQ(entries, (QStringList{"Band survey...|Ctrl+B", "Radio...|Ctrl+R", "Picture...|Ctrl+P"}));

    const auto before = TelevisionControls(*form);
    const QString title = form->windowTitle();
    const int televisionBefore = bus->TelevisionMessages();
    OpenByKey();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Radio()));
    ASSERT_TRUE(station->RadioOpen());
    EXPECT_EQ(Radio().windowTitle(), "Radio");
    EXPECT_EQ(Text("radioFrequency"), "87.50 MHz") << "the band's bottom at first";
    EXPECT_EQ(bus->Fm(), 87.5);
    EXPECT_TRUE(dialogs.boxes.empty());
    // Television's controls wait, and the title says why.
    for (const auto& [w, enabled] : TelevisionControls(*form)) EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    EXPECT_EQ(form->windowTitle(), title + "  (the radio is on)");
    EXPECT_EQ(station->TuneTo(175.25), RemoteTarget::Outcome::Rejected);
    // Opened again, it is the same window and the same radio.
    OpenByKey();
    EXPECT_TRUE(station->RadioOpen());
    EXPECT_EQ(bus->TelevisionMessages(), televisionBefore);

    // Esc closes it, and television is tuned again, its controls as they were.
    QTest::mouseClick(Button("Up 1 MHz"), Qt::LeftButton);
    EXPECT_EQ(Text("radioFrequency"), "88.50 MHz");
    Radio().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Radio()));
    QTest::keyClick(Radio().windowHandle(), Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Radio().isVisible(); }, 5000));
    EXPECT_FALSE(station->RadioOpen());
    EXPECT_EQ(bus->Fm(), std::nullopt) << "television's message came after the radio's";
    EXPECT_GT(bus->TelevisionMessages(), televisionBefore);
    EXPECT_EQ(TelevisionControls(*form), before);
    EXPECT_EQ(form->windowTitle(), title);
    EXPECT_EQ(station->TuneTo(175.25), RemoteTarget::Outcome::Done);

    // Opened again, the radio is where the user left it.
    OpenByKey();
    ASSERT_TRUE(QTest::qWaitFor([&] { return station->RadioOpen() && Radio().isVisible(); }, 5000));
    EXPECT_EQ(Text("radioFrequency"), "88.50 MHz");
    EXPECT_EQ(bus->Fm(), 88.5);
}

// The FI1216 module and a kernel type without FM: the station's reason in
// a box, no window, television as it was.
TEST_F(RadioWindowTest, ATunerWithoutFmSaysWhyInABoxAndOpensNothing) {
    const TunerType* noFm = nullptr;
    for (const TunerType& t : AllTunerTypes()) {
        if (!HasRadio(t)) noFm = noFm ? noFm : &t;
    }
    ASSERT_TRUE(noFm);
    const struct {
        const TunerType* type;
        std::string said;
    } cases[] = {
        {nullptr, "the FI1216 module has no FM radio; set Type= in [Tuner] to the card's tuner if it has one "
                  "(rastelctl tuners lists the kernel's types with FM)"},
        {noFm, "the tuner, " + std::string(noFm->Name) + " (kernel type " + std::to_string(noFm->Number) + "), has no FM radio"},
    };
    for (const auto& c : cases) {
        form.reset();
        station.reset();
        dialogs.boxes.clear();
        Start(c.type);
        const auto before = TelevisionControls(*form);
        OpenByKey();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !dialogs.boxes.empty(); }, 5000)) << c.said;
        EXPECT_EQ(dialogs.boxes, (std::vector<testing::Box>{{"error", c.said, "Error"}}));
        EXPECT_FALSE(station->RadioOpen());
        EXPECT_FALSE(form->Radio().isVisible()) << c.said;
        EXPECT_EQ(TelevisionControls(*form), before);
        EXPECT_EQ(station->TuneTo(175.25), RemoteTarget::Outcome::Done);
    }
}

TEST_F(RadioWindowTest, SearchesAndStepsAndShowsTheNameTextStereoAndSignal) {
    StartFm();
    form->OpenRadio();
    RadioWindow& radio = Radio();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&radio));
    auto* signal = Child<QProgressBar>("radioSignal");
    auto* band = Child<QScrollBar>("radioBand");
    EXPECT_EQ(Text("radioName"), "");
    EXPECT_EQ(Child<QLabel>("radioName")->accessibleName(), "Station name: none received");
    EXPECT_EQ(band->maximum(), 410) << "87.5 to 108 MHz in steps of 50 kHz";
    EXPECT_EQ(band->value(), 0);
    radio.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&radio));
    band->setFocus();

    // Page Up searches up: the first station, settled on its centre.
    QTest::keyClick(radio.windowHandle(), Qt::Key_PageUp);
    EXPECT_EQ(Text("radioFrequency"), "95.00 MHz");
    EXPECT_EQ(Text("radioStatus"), "A station at 95.00 MHz");
    EXPECT_EQ(band->value(), 150);
    ASSERT_TRUE(WaitForName("RASTEL 1")) << Text("radioName").toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return Text("radioText") == "Hello from Rastel"; }, 10000)) << Text("radioText").toStdString();
    EXPECT_EQ(signal->value(), 100);
    EXPECT_EQ(Text("radioStereo"), "Mono");
    // As a screen reader reads it.
    EXPECT_EQ(Child<QLabel>("radioFrequency")->accessibleName(), "Frequency: 95.00 MHz");
    EXPECT_EQ(Child<QLabel>("radioName")->accessibleName(), "Station name: RASTEL 1");
    EXPECT_EQ(Child<QLabel>("radioText")->accessibleName(), "Radio text: Hello from Rastel");
    EXPECT_EQ(Child<QLabel>("radioStereo")->accessibleName(), "Reception: Mono");
    EXPECT_EQ(signal->accessibleName(), "Signal");
    EXPECT_EQ(signal->accessibleDescription(), "100 %");
    EXPECT_EQ(band->accessibleDescription(), "95.00 MHz");

    // The search button: the next one up. The last one's name is gone at once.
    QTest::mouseClick(Button("Search up"), Qt::LeftButton);
    EXPECT_EQ(Text("radioFrequency"), "101.30 MHz");
    EXPECT_NE(Text("radioName"), "RASTEL 1");
    EXPECT_EQ(Text("radioText"), "");
    ASSERT_TRUE(WaitForName("STEREO 2"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return Text("radioStereo") == "Stereo" && signal->value() == 57; }, 5000))
        << Text("radioStereo").toStdString() << " " << signal->value();

    // The steps, by key and by button, and the scroll bar.
    const struct {
        const char* how;
        std::function<void()> act;
        const char* shown;
    } steps[] = {
        {"Up", [&] { QTest::keyClick(radio.windowHandle(), Qt::Key_Up); }, "101.35 MHz"},
        {"Down", [&] { QTest::keyClick(radio.windowHandle(), Qt::Key_Down); }, "101.30 MHz"},
        {"+1 MHz", [&] { QTest::mouseClick(Button("Up 1 MHz"), Qt::LeftButton); }, "102.30 MHz"},
        {"-50 kHz", [&] { QTest::mouseClick(Button("Down 50 kHz"), Qt::LeftButton); }, "102.25 MHz"},
        {"+50 kHz", [&] { QTest::mouseClick(Button("Up 50 kHz"), Qt::LeftButton); }, "102.30 MHz"},
        {"-1 MHz", [&] { QTest::mouseClick(Button("Down 1 MHz"), Qt::LeftButton); }, "101.30 MHz"},
        {"the scroll bar", [&] { band->setValue(400); }, "107.50 MHz"},
        {"the scroll bar's Right", [&] { band->setFocus(); QTest::keyClick(radio.windowHandle(), Qt::Key_Right); }, "107.55 MHz"},
        {"Page Down", [&] { QTest::keyClick(radio.windowHandle(), Qt::Key_PageDown); }, "104.50 MHz"},
        {"Search down", [&] { QTest::mouseClick(Button("Search down"), Qt::LeftButton); }, "101.30 MHz"},
    };
    for (const auto& s : steps) {
        s.act();
        EXPECT_EQ(Text("radioFrequency").toStdString(), s.shown) << s.how;
        EXPECT_EQ(bus->Fm(), Text("radioFrequency").section(' ', 0, 0).toDouble()) << s.how << ": tuned there";
        EXPECT_EQ(band->value(), std::lround((Text("radioFrequency").section(' ', 0, 0).toDouble() - 87.5) / 0.05)) << s.how;
    }
    // Down at the band's start: no station below, back where it started.
    band->setValue(10);
    QTest::mouseClick(Button("Search down"), Qt::LeftButton);
    EXPECT_EQ(Text("radioFrequency"), "88.00 MHz");
    EXPECT_EQ(Text("radioStatus"), "No station down to the band's start: back at 88.00 MHz");
    EXPECT_TRUE(dialogs.boxes.empty());
}

// STOP ends a search at its next step, where it is; the window's close ends
// it too, and the radio with it.
TEST_F(RadioWindowTest, StopAndTheCloseEndASearchWhereItIs) {
    StartFm({});  // nothing on the air: the search would run to the band's end
    form->OpenRadio();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Radio()));
    QPushButton* stop = Button("Stop the search");
    EXPECT_FALSE(stop->isEnabled());
    bool stopShown = false;
    std::optional<double> stoppedAt;
    QTimer presser;
    presser.setInterval(0);
    QObject::connect(&presser, &QTimer::timeout, [&] {
        if (!station->Busy() || !station->RadioFrequency() || *station->RadioFrequency() < 90) return;
        stopShown = stop->isEnabled() && !Button("Search up")->isEnabled();
        stoppedAt = station->RadioFrequency();
        QTest::mouseClick(stop, Qt::LeftButton);
        presser.stop();
    });
    presser.start();
    QTest::mouseClick(Button("Search up"), Qt::LeftButton);
    presser.stop();
    ASSERT_TRUE(stoppedAt);
    EXPECT_TRUE(stopShown) << "STOP on, the rest off, while it searched";
    EXPECT_FALSE(stop->isEnabled());
    EXPECT_TRUE(Button("Search up")->isEnabled());
    const double at = station->RadioFrequency().value_or(0);
    EXPECT_NEAR(at, *stoppedAt, 0.051) << "ended at its next step";
    EXPECT_EQ(Text("radioStatus"), "Stopped at " + RadioFrequencyText(at));
    EXPECT_EQ(Text("radioFrequency"), RadioFrequencyText(at));

    // Closed while it searches: the search ends, then the radio.
    QTimer closer;
    closer.setInterval(0);
    bool closedDuring = false;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (!station->Busy()) return;
        closedDuring = true;
        Radio().close();
        closer.stop();
    });
    closer.start();
    QTest::keyClick(&Radio(), Qt::Key_PageDown);
    closer.stop();
    EXPECT_TRUE(closedDuring);
    EXPECT_FALSE(station->RadioOpen());
    EXPECT_FALSE(Radio().isVisible());
    EXPECT_EQ(bus->Fm(), std::nullopt) << "television tuned again";
    EXPECT_TRUE(form->cbScanUp->isEnabled());
}

TEST_F(RadioWindowTest, ASurveyListsTheStationsWithTheirNamesAndAClickTunes) {
    StartFm();
    form->OpenRadio();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Radio()));
    QTest::mouseClick(Button("Survey the band"), Qt::LeftButton);
    auto* list = Child<QListWidget>("radioStations");
    QStringList lines, read;
    for (int i = 0; i < list->count(); ++i) {
        lines << list->item(i)->text();
        read << list->item(i)->data(Qt::AccessibleTextRole).toString();
    }
    EXPECT_EQ(lines, (QStringList{"\u200795.00 MHz   RASTEL 1", "101.30 MHz   STEREO 2", "104.50 MHz"}))
        << "the names in a column";
    EXPECT_EQ(read, (QStringList{"95.00 MHz   RASTEL 1", "101.30 MHz   STEREO 2", "104.50 MHz"}));
    EXPECT_EQ(Text("radioStatus"), "Survey done, stations found: 3");
    ASSERT_EQ(Radio().Stations().size(), 3u);
    EXPECT_EQ(list->accessibleName(), "Stations");
    // A click on a line tunes there.
    for (int line : {1, 0}) {
        const QRect r = list->visualItemRect(list->item(line));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, r.center());
        EXPECT_EQ(Text("radioFrequency"), line == 0 ? "95.00 MHz" : "101.30 MHz");
    }
    EXPECT_EQ(bus->Fm(), 95.0);
    ASSERT_TRUE(WaitForName("RASTEL 1"));
}

// Czech captions, the frequency still with the C library's digits; a card
// with no RDS decoder says so where the text would be.
TEST_F(RadioWindowTest, InCzechAndWithoutRds) {
    StartFm(Air(), false, true);
    QAction* action = form->findChild<QAction*>("radioAction");
    ASSERT_TRUE(action);
    EXPECT_EQ(action->text(), "Rádio...");
    OpenByKey();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Radio().isVisible(); }, 5000));
    EXPECT_EQ(Radio().windowTitle(), "Rádio");
    EXPECT_EQ(Button("Hledat nahoru")->text(), "Hledat >>");
    EXPECT_EQ(Button("Hledat dolů")->text(), "<< Hledat");
    EXPECT_EQ(Text("radioText"), "Bez RDS: no RDS decoder answered beside the tuner");
    QTest::mouseClick(Button("Hledat nahoru"), Qt::LeftButton);
    EXPECT_EQ(Text("radioFrequency"), "95.00 MHz");
    EXPECT_EQ(Child<QLabel>("radioFrequency")->accessibleName(), "Frekvence: 95.00 MHz");
    EXPECT_EQ(Text("radioStatus"), "Stanice na 95.00 MHz");
    EXPECT_TRUE(QTest::qWaitFor([&] { return Text("radioStereo") == "Mono"; }, 5000));
    EXPECT_EQ(Child<QLabel>("radioStereo")->accessibleName(), "Příjem: Mono");
    EXPECT_EQ(Text("radioName"), "");
}

// ---- The card's sound in the radio window, beside the picture window's ----

// The radio's sound while the window has it; its mode beside its stereo, a
// mode FM lacks said in the window's sound line and not kept; the mute (the
// button and M) and the volume one for both windows.
TEST_F(RadioWindowTest, TheSoundWithItsModeMuteAndVolumeOneWithThePictureWindows) {
    tailor = [](StationSettings& s) { s.speakers.capture = "hw:CARD=Test,DEV=0"; };
    StartFm();
    testing::SoundDevices devices;
    station->SetSoundDevices(testing::Opener(devices), nullptr);
    form->OpenPicture();
    PictureWindow& picture = form->Picture();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&picture));
    ASSERT_TRUE(station->SoundPlaying()) << "the picture window's sound";
    OpenByKey();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Radio()));
    auto* mode = Child<QComboBox>("soundMode");
    auto* mute = Child<QPushButton>("soundMute");
    auto* volume = Radio().findChild<QSlider*>("soundVolume");
    auto* line = Child<QLabel>("soundLine");
    ASSERT_TRUE(mode && mute && volume && line);
    EXPECT_EQ(mode->accessibleName(), "Sound mode");
    EXPECT_EQ(mute->accessibleName(), "Mute the sound");
    EXPECT_EQ(volume->accessibleName(), "Volume");
    EXPECT_FALSE(line->isVisible()) << "nothing in the sound's way";
    QTest::mouseClick(Button("Search up"), Qt::LeftButton);
    ASSERT_EQ(Text("radioFrequency"), "95.00 MHz");
    EXPECT_TRUE(QTest::qWaitFor([&] { return Text("radioStereo") == "Mono"; }, 5000));
    const QString status = Text("radioStatus");

    emit mode->activated(mode->findText("Language 1"));
    EXPECT_EQ(line->text(), "the FM radio has no lang1: it carries mono or stereo");
    EXPECT_TRUE(line->isVisible());
    EXPECT_EQ(mode->currentIndex(), -1) << "not kept: none was chosen before";
    EXPECT_EQ(station->ListenerSoundMode(), std::nullopt);
    EXPECT_EQ(Text("radioStatus"), status) << "the sound's line, not the radio's status";
    emit mode->activated(mode->findText("Stereo"));
    EXPECT_EQ(station->ListenerSoundMode(), SoundMode::Stereo);
    EXPECT_FALSE(line->isVisible()) << "set in silence: what was said of the last goes";
    auto* pictureMode = picture.findChild<QComboBox*>("soundMode");
    ASSERT_TRUE(pictureMode);
    EXPECT_EQ(pictureMode->currentText(), "Stereo") << "the picture window's follows";

    auto* pictureMute = picture.findChild<QPushButton*>("soundMute");
    auto* pictureVolume = picture.findChild<QSlider*>("soundVolume");
    ASSERT_TRUE(pictureMute && pictureVolume);
    const struct {
        QWidget* window;
        bool muted;
    } keys[] = {{&Radio(), true}, {&picture, false}, {&picture, true}, {&Radio(), false}};
    for (const auto& k : keys) {
        k.window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(k.window));
        QTest::keyClick(k.window->windowHandle(), Qt::Key_M);
        EXPECT_EQ(station->SoundMuted(), k.muted) << k.window->objectName().toStdString();
        EXPECT_EQ(mute->isChecked(), k.muted) << "the radio's button";
        EXPECT_EQ(pictureMute->isChecked(), k.muted) << "the picture's button";
    }
    EXPECT_EQ(Text("radioFrequency"), "95.00 MHz") << "M tunes nothing";
    volume->setValue(30);
    EXPECT_EQ(station->SoundVolume(), 30);
    EXPECT_EQ(pictureVolume->value(), 30);

    // The radio closed, the picture window's lease keeps the sound; both closed, nothing plays.
    Radio().close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !station->RadioOpen(); }, 5000));
    EXPECT_EQ(Text("radioStereo"), "Unknown") << "no reading: the station's sound is not known";
    EXPECT_TRUE(station->SoundPlaying());
    picture.close();
    EXPECT_TRUE(QTest::qWaitFor([&] { return devices.open == 0; }, 5000));
    EXPECT_FALSE(station->SoundPlaying());
    EXPECT_TRUE(dialogs.boxes.empty());
}

// The radio's stereo is the station's sound in its words, unknown before
// the first reading, in both languages.
TEST(RadioSoundWords, TheStationsSoundInTheRadiosWords) {
    const struct {
        StationSound sound;
        const char* english;
        const char* czech;
    } cases[] = {
        {StationSound::Unknown, "unknown", "neznámý"}, {StationSound::Mono, "mono", "mono"},
        {StationSound::Stereo, "stereo", "stereo"}, {StationSound::Bilingual, "bilingual", "dvojjazyčný"},
        {StationSound::Sap, "second audio programme", "druhý zvukový doprovod"},
    };
    QTranslator czech;
    ASSERT_TRUE(czech.load(":/i18n/rastel_cs.qm"));
    for (const auto& c : cases) {
        EXPECT_EQ(StationSoundText(c.sound).toStdString(), c.english);
        QCoreApplication::installTranslator(&czech);
        EXPECT_EQ(StationSoundText(c.sound).toStdString(), c.czech);
        QCoreApplication::removeTranslator(&czech);
    }
}

}  // namespace
}  // namespace rastel
