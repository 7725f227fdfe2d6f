// The ways in to the program's windows on the offscreen platform: the
// picture window's keys and title, the shortcuts from every window, the
// main window's menu on every control, and where the windows open.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QAbstractItemView>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <fstream>

#include "app/picture_keys.h"
#include "app/picture_window.h"
#include "app/survey_window.h"
#include "app/window_placement.h"
#include "picture/sim_picture.h"
#include "scoped_env.h"
#include "sim/station_model.h"
#include "tuning/channel_table.h"
#include "window_fixture.h"

// Failures show the texts, not their code units.
static void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace rastel {
namespace {

// Opens the picture window on a simulated source with three carriers. The fake bus answers with
// the station model's status byte for whatever frequency is tuned.
class PictureKeysTest : public testing::WindowTest {
protected:
    void Open(bool czech = false) {
        Start(czech);
        // The lambda captures this, so it reads the fixture's model for the whole test.
        bus.status = [this](double mhz) { return model.StatusByte(mhz, true, false); };
        OpenPictureOn([this] {
            // 160 by 120 frames, which the snapshot test expects in the saved files.
            return std::make_unique<SimulatedSource>(std::vector<double>{175.25, 182.25, 471.25}, station->TuningForPicture(), 160, 120);
        });
        // An ASSERT failing inside OpenPictureOn returns only from that helper. This check stops
        // Open from going on to activate a null window.
        if (HasFatalFailure()) return;
        Activate(window);
    }
    static void Activate(QWidget* w) {
        w->activateWindow();
        // Key clicks go to the active window, so the window must be active before keys are sent.
        ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    }
    // The title once the window's loop has had its turn.
    QString Title() {
        // The title is updated from the event loop. Waiting 1 ms and then processing events lets a
        // pending update land before it is read.
        QTest::qWait(1);
        QCoreApplication::processEvents();
        return window->windowTitle();
    }
    // These carriers match the source's list, so the status byte agrees with the picture shown.
    sim::StationModel model{{175.25, 182.25, 471.25}};
};

// Each key as a television program has it, from where the one before left
// the tuner, and the title saying where that is; the frequency in the
// program's own form in Czech too.
TEST_F(PictureKeysTest, TunesByTheKeysAndTheTitleFollows) {
    for (const bool czech : {false, true}) {
        SCOPED_TRACE(czech ? "Czech" : "English");
        Open(czech);
        // The start frequency of 170 MHz has no channel, so the title shows the frequency alone.
        EXPECT_EQ(Title(), QString::fromUtf8("170 MHz \u2014 Rastel"));
        const struct {
            const char* what;
            Qt::Key key;
            Qt::KeyboardModifiers modifiers;
            double mhz;
            const char* title;
        } keys[] = {
            {"Page Up: the next channel above", Qt::Key_PageUp, Qt::NoModifier, 175.25, "E5 \u00b7 175.25 MHz \u2014 Rastel"},
            {"Page Up again", Qt::Key_PageUp, Qt::NoModifier, 182.25, "E6 \u00b7 182.25 MHz \u2014 Rastel"},
            {"Page Down: E5 and R6 share a carrier, E5 first", Qt::Key_PageDown, Qt::NoModifier, 175.25,
             "E5 \u00b7 175.25 MHz \u2014 Rastel"},
            {"Right: one step up", Qt::Key_Right, Qt::NoModifier, 175.3125, "E5 \u00b7 175.3125 MHz \u2014 Rastel"},
            {"Up: one step up", Qt::Key_Up, Qt::NoModifier, 175.375, "E5 \u00b7 175.375 MHz \u2014 Rastel"},
            {"Left: one step down", Qt::Key_Left, Qt::NoModifier, 175.3125, "E5 \u00b7 175.3125 MHz \u2014 Rastel"},
            {"Page Down: fine-tuned E5 counts as E5", Qt::Key_PageDown, Qt::NoModifier, 168.25,
             "SE10 \u00b7 168.25 MHz \u2014 Rastel"},
            {"Ctrl+Right: 2 MHz up", Qt::Key_Right, Qt::ControlModifier, 170.25, "170.25 MHz \u2014 Rastel"},
            {"Ctrl+Left: 2 MHz down", Qt::Key_Left, Qt::ControlModifier, 168.25, "SE10 \u00b7 168.25 MHz \u2014 Rastel"},
            {"Down: one step down", Qt::Key_Down, Qt::NoModifier, 168.1875, "SE10 \u00b7 168.1875 MHz \u2014 Rastel"},
        };
        // Each expected frequency depends on where the previous key left the tuner, so the table's
        // order matters. For example, Right from 175.25 adds one 62.5 kHz step, giving 175.3125.
        for (const auto& k : keys) {
            QTest::keyClick(window->windowHandle(), k.key, k.modifiers);
            EXPECT_DOUBLE_EQ(S().LastFreq, k.mhz) << k.what;
            EXPECT_EQ(Title(), QString::fromUtf8(k.title)) << k.what;
        }
        // The list names SE10 at 168.1875 because it is within 0.1 MHz of 168.25.
        EXPECT_EQ(form->lbChannel->currentText(), "SE10 - 168.25") << "within 0.1 MHz of its carrier";
        // A tune from the core rather than a key must still update the title.
        ASSERT_EQ(form->Tuner().TuneTo(847.25), RemoteTarget::Outcome::Done);
        EXPECT_EQ(Title(), QString::fromUtf8("68 \u00b7 847.25 MHz \u2014 Rastel")) << "a tune from elsewhere";
        QTest::keyClick(window->windowHandle(), Qt::Key_PageUp);
        EXPECT_EQ(Title(), QString::fromUtf8("69 \u00b7 855.25 MHz \u2014 Rastel")) << "the band's top edge";
        EXPECT_EQ(form->lbChannel->currentText(), "69 - 855.25") << "the main window's list shows it";
        // The write count is taken before the extra Page Up, so any message sent at the band's top
        // edge would show in the comparison.
        const int messages = static_cast<int>(bus.Writes().size());
        QTest::keyClick(window->windowHandle(), Qt::Key_PageUp);
        EXPECT_DOUBLE_EQ(S().LastFreq, 855.25) << "no channel above the last";
        EXPECT_EQ(static_cast<int>(bus.Writes().size()), messages) << "and nothing sent";
        // Called by hand between languages. gtest calls it again at the end, and resetting empty
        // pointers does nothing.
        TearDown();
    }
}

// S takes the frame shown into the pictures folder, a new file each time,
// none replaced; a folder that cannot take it is named in a box.
TEST_F(PictureKeysTest, SnapshotsGoIntoThePicturesFolderEachAFileOfItsOwn) {
    // The temporary directory and everything in it are removed when it goes out of scope.
    QTemporaryDir home;
    testing::ScopedEnv env;
    // The pictures folder is looked up through the XDG user-dirs file under this config home.
    env.Set("XDG_CONFIG_HOME", (home.path() + "/config").toStdString());
    QDir().mkpath(home.path() + "/config");
    const QString pictures = home.path() + "/Pictures of mine";
    // Rewrites the user-dirs file to name the given folder. The first folder contains spaces, and
    // the quotes around it are part of the format.
    const auto Folder = [&](const QString& folder) {
        std::ofstream(QFile::encodeName(home.path() + "/config/user-dirs.dirs").toStdString())
            << "XDG_PICTURES_DIR=\"" << folder.toStdString() << "\"\n";
    };
    Folder(pictures);
    Open();
    QTest::keyClick(window->windowHandle(), Qt::Key_PageUp);  // E5, colour bars
    // Waits up to five seconds until the shown frame is full width and classed as colour, so the
    // snapshot holds the bars.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->Shot().frame.width == 160 && window->Shot().quality.kind == PictureClass::Colour; }, 5000));
    for (int i = 0; i < 3; ++i) QTest::keyClick(window->windowHandle(), Qt::Key_S);
    const QStringList taken = QDir(pictures).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    // Hidden files are listed too, so a temporary file left behind would make the count more than
    // three.
    ASSERT_EQ(taken.size(), 3) << taken.join(", ").toStdString() << ": three files, no temporary one left";
    for (const QString& name : taken) {
        // The three presses can fall in the same second. The regular expression allows a -2 or -3
        // suffix so no file replaces another.
        EXPECT_TRUE(QRegularExpression("^rastel-\\d{8}-\\d{6}-E5-175.25MHz(-[23])?\\.png$").match(name).hasMatch())
            << name.toStdString();
        const QImage image(pictures + "/" + name);
        EXPECT_EQ(image.size(), QSize(160, 120)) << name.toStdString();
        // Pixel (90, 60) is in the middle row of the 160 by 120 frame.
        EXPECT_EQ(image.pixelColor(90, 60), QColor(191, 0, 191)) << name.toStdString() << ": the fifth bar, magenta";
    }
    EXPECT_TRUE(dialogs.boxes.empty());

    // A regular file named as the pictures folder must produce a single box naming it.
    std::ofstream(QFile::encodeName(home.path() + "/afile").toStdString()) << "kept";
    Folder(home.path() + "/afile");
    QTest::keyClick(window->windowHandle(), Qt::Key_S);
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text, "Cannot write the snapshot into " + home.path().toStdString() + "/afile: it is not a folder");
}

// Ctrl+B, Ctrl+P and Ctrl+R in every window of the program, not only the
// main one. The FI1216 has no radio: Ctrl+R gets its box.
TEST_F(PictureKeysTest, TheWindowsShortcutsWorkFromEveryWindow) {
    Open();
    // Ctrl+B from the picture window opens the survey window.
    QTest::keyClick(window->windowHandle(), Qt::Key_B, Qt::ControlModifier);
    SurveyWindow& survey = form->Survey();
    ASSERT_TRUE(QTest::qWaitFor([&] { return survey.isVisible(); }, 2000)) << "Ctrl+B in the picture window";
    // The picture window is closed first, so Ctrl+P from the survey has something to reopen.
    window->close();
    Activate(&survey);
    QTest::keyClick(survey.windowHandle(), Qt::Key_P, Qt::ControlModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->isVisible(); }, 2000)) << "Ctrl+P in the survey window";
    // The same Ctrl+R box must appear from both windows, one box per press.
    for (QWidget* w : std::initializer_list<QWidget*>{&survey, window}) {
        Activate(w);
        const std::size_t boxes = dialogs.boxes.size();
        QTest::keyClick(w->windowHandle(), Qt::Key_R, Qt::ControlModifier);
        ASSERT_EQ(dialogs.boxes.size(), boxes + 1) << "Ctrl+R in " << w->objectName().toStdString();
        EXPECT_EQ(dialogs.boxes.back().kind, "error");
    }
}

// The program's menu on every control of the main window, enabled or not;
// the precision's text field keeps its own edit actions below it.
TEST_F(PictureKeysTest, EveryControlOfTheMainWindowHasTheProgramsMenu) {
    Start();
    // The form itself is checked along with every child widget.
    QWidgetList controls = form->findChildren<QWidget*>();
    controls.push_front(form.get());
    int checked = 0;
    for (QWidget* w : controls) {
        // Hidden controls and widgets that belong to other top-level windows are skipped.
        if (!w->isVisible() || w->window() != form.get()) continue;
        const QString name = w->objectName().isEmpty() ? QString(w->metaObject()->className()) : w->objectName();
        QStringList entries;
        // sendEvent below blocks while the menu runs. The zero-delay timer fires inside that
        // menu's loop, reads its entries and closes it, which lets sendEvent return.
        QTimer::singleShot(0, qApp, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu) return;
            for (QAction* a : menu->actions()) {
                // The text before the tab, joined with the shortcut, for example Band
                // survey...|Ctrl+B.
                if (!a->isSeparator()) entries << a->text().section('\t', 0, 0) + "|" + a->shortcut().toString();
            }
            menu->close();
        });
        const QPoint at = w->rect().center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, w->mapToGlobal(at));
        QApplication::sendEvent(w, &event);
        const QStringList program{"Band survey...|Ctrl+B", "Radio...|Ctrl+R", "Picture...|Ctrl+P"};
        EXPECT_EQ(entries.mid(0, 3), program) << name.toStdString();
        // The precision list's line edit keeps its own Copy and Paste below the program's three
        // entries, with or without an & mnemonic.
        if (qobject_cast<QLineEdit*>(w)) {
            EXPECT_TRUE(entries.filter(QRegularExpression("^&?Copy\\|")).size() == 1 &&
                        entries.filter(QRegularExpression("^&?Paste\\|")).size() == 1)
                << name.toStdString() << ": its edit actions too, " << entries.join(", ").toStdString();
        } else {
            EXPECT_EQ(entries.size(), 3) << name.toStdString() << ": " << entries.join(", ").toStdString();
        }
        ++checked;
    }
    // A floor on the count, so a test that skipped every control cannot pass.
    EXPECT_GE(checked, 28) << "every control of the window";
}

// Where a window opens: clear of every window shown where the screen has
// room, then clear of the main window alone; never shrunk below least.
TEST(PlaceClear, BesideTheWindowsShownWhereTheScreenHasRoom) {
    // The main window is centred: (1280 - 405) / 2 = 437.5, taken as 437, and (1024 - 212) / 2 =
    // 406.
    const QRect screen(0, 0, 1280, 1024);
    const QRect main(437, 406, 405, 212);  // centred, as the main window opens
    const struct {
        const char* what;
        QList<QRect> shown;
        QSize wanted, least;
        std::optional<QRect> place;
        bool clearOfAll;
    } cases[] = {
        {"the survey: above, where it keeps the most of its size", {main}, {720, 520}, {360, 260}, QRect(279, 0, 720, 398),
         true},
        {"the picture then: right of the main window, level with it", {main, QRect(279, 0, 720, 398)}, {480, 480},
         {360, 260}, QRect(850, 406, 430, 480), true},
        {"the radio then: left of it, below the survey", {main, QRect(279, 0, 720, 398), QRect(850, 406, 430, 480)},
         {420, 460}, {360, 260}, QRect(9, 406, 420, 460), true},
        {"a screen shared out already: in what is left", {main, QRect(0, 0, 720, 398), QRect(800, 272, 480, 480)},
         {420, 460}, {360, 260}, QRect(9, 406, 420, 460), true},
        {"no room clear of all: clear of the main window", {main, QRect(0, 0, 1280, 400), QRect(0, 626, 1280, 398)},
         {420, 460}, {360, 260}, QRect(850, 281, 420, 460), false},
        {"no room beside the main window at all", {QRect(0, 0, 1200, 1000)}, {420, 460}, {360, 260}, std::nullopt, false},
    };
    // Each placement must match the expected rectangle. Then it must lie on the screen, be at
    // least the least size, and keep 8 pixels from the windows it must clear.
    for (const auto& c : cases) {
        const std::optional<QRect> place = PlaceClear(screen, c.shown, c.wanted, c.least);
        EXPECT_EQ(place, c.place) << c.what << ": " << (place ? place->x() : -1) << "," << (place ? place->y() : -1) << " "
                                  << (place ? place->width() : -1) << "x" << (place ? place->height() : -1);
        if (!place) continue;
        EXPECT_TRUE(screen.contains(*place)) << c.what;
        EXPECT_GE(place->width(), c.least.width()) << c.what;
        EXPECT_GE(place->height(), c.least.height()) << c.what;
        // When no place clears every window, only the first shown rectangle, the main window, is
        // checked. For example, the picture's x of 850 is 437 + 405 + 8.
        for (const QRect& shown : c.clearOfAll ? c.shown : c.shown.mid(0, 1)) {
            EXPECT_FALSE(place->intersects(shown.adjusted(-8, -8, 8, 8))) << c.what << ": over a window shown";
        }
    }
}

// The survey's table gets its share of a taller window, not the map alone.
TEST_F(PictureKeysTest, TheSurveysTableGrowsWithItsWindow) {
    Start();
    SurveyWindow& survey = form->Survey();
    // The survey is sized and shown here directly.
    survey.resize(720, 520);
    survey.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&survey));
    auto* table = survey.findChild<QAbstractItemView*>();
    ASSERT_TRUE(table);
    // The table's height is taken at 520 pixels tall, before the window grows.
    const int before = table->height();
    survey.resize(720, 920);
    // The resize is applied through the window system, so the test waits until the height is 920.
    ASSERT_TRUE(QTest::qWaitFor([&] { return survey.height() == 920; }, 2000));
    QCoreApplication::processEvents();
    // The window gains 400 pixels, and at least 150 of them must go to the table.
    EXPECT_GE(table->height(), before + 150) << "of the 400 pixels the window gained, from " << before;
}

}  // namespace
}  // namespace rastel
