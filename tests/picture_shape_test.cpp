// The picture window's shape on the offscreen platform: full screen on F or
// a double click and Esc out of it (and only out of it), the aspect from the
// window's menu, and the window following the broadcast's signalling.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <atomic>
#include <cmath>

#include "app/picture_shape.h"
#include "app/picture_window.h"
#include "picture/sim_picture.h"
#include "window_fixture.h"

namespace rastel {
namespace {

// The simulated bars, with the broadcast's label that the test sets.
class SignallingSource final : public FrameSource {
public:
    // The label is shared with the fixture through an atomic, so the test thread can change it
    // while the feed's thread reads it; -1 means nothing signalled.
    explicit SignallingSource(std::shared_ptr<std::atomic<int>> label) : label_(std::move(label)) {}
    bool Start(std::string&) override { return true; }
    void Stop() override {}
    // Every call sleeps 10 ms and returns the same 180x144 colour bars with a cleared status, so
    // only the signalled label changes from frame to frame.
    Next Wait(RgbFrame& frame, DecoderStatus& status, Time& captured, std::string&, std::chrono::milliseconds) override {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        captured = std::chrono::steady_clock::now();
        frame = SimulatedPicture({175.25}, 175.25, 180, 144, 0);
        status = {};
        return Next::Frame;
    }
    std::optional<WssFormat> Signalled() const override {
        const int label = *label_;
        // A negative label gives no signalling; any other value is cast straight to WssFormat.
        return label < 0 ? std::nullopt : std::optional<WssFormat>(static_cast<WssFormat>(label));
    }
    bool ReadsSignalling() const override { return true; }

private:
    std::shared_ptr<std::atomic<int>> label_;
};

class PictureShapeTest : public testing::WindowTest {
protected:
    // Returns early if opening failed fatally, so that a null window is never touched; the resize
    // and the first frame give every test the same starting geometry.
    void Open() {
        Start();
        OpenPictureOn([this] { return std::make_unique<SignallingSource>(label); });
        if (HasFatalFailure()) return;
        window->resize(500, 480);
        ASSERT_TRUE(NextFrame());
    }
    // Waits for a frame two numbers on, because the frame being made when a change happened may
    // still show the old state; gives up after 5 s.
    bool NextFrame() {
        QTest::qWait(1);
        const std::uint64_t after = window->Shot().number + 2;
        return QTest::qWaitFor([&] { return window->Shot().number >= after; }, 5000);
    }
    void Key(int key) { QTest::keyClick(window, static_cast<Qt::Key>(key)); }
    // The class label beneath the picture is visible only in the normal layout, so it tells full
    // screen from normal.
    bool Below() { return window->findChild<QLabel*>("pictureClass")->isVisible(); }
    // For example, a 640x480 view gives 1.333.
    double ViewRatio() { return static_cast<double>(window->View().width()) / window->View().height(); }
    QAction* Action(const char* name) { return window->findChild<QAction*>(name); }

    // Starts at -1, so no format is signalled until a step sets one; every source made shares this
    // pointer.
    std::shared_ptr<std::atomic<int>> label = std::make_shared<std::atomic<int>>(-1);
};

TEST_F(PictureShapeTest, FullScreenOnFOrADoubleClickAndEscLeavesOnlyIt) {
    Open();
    const QRect normal = window->geometry();
    const QSize screen = window->screen()->geometry().size();
    const struct {
        const char* how;
        std::function<void()> in, out;
    } kWays[] = {
        {"F, then Esc", [&] { Key(Qt::Key_F); }, [&] { Key(Qt::Key_Escape); }},
        {"F, then F", [&] { Key(Qt::Key_F); }, [&] { Key(Qt::Key_F); }},
        {"a double click, then Esc", [&] { QTest::mouseDClick(&window->View(), Qt::LeftButton); }, [&] { Key(Qt::Key_Escape); }},
        {"a double click, then another", [&] { QTest::mouseDClick(&window->View(), Qt::LeftButton); },
         [&] { QTest::mouseDClick(&window->View(), Qt::LeftButton); }},
        {"the menu's Full screen, twice", [&] { Action("pictureFullScreen")->trigger(); }, [&] { Action("pictureFullScreen")->trigger(); }},
    };
    // Each way is a pair of an entry and an exit, so both directions are checked for it, starting
    // from the normal window each time.
    for (const auto& w : kWays) {
        SCOPED_TRACE(w.how);
        w.in();
        ASSERT_TRUE(QTest::qWaitFor([&] { return window->isFullScreen() && window->size() == screen; }, 5000));
        EXPECT_FALSE(Below()) << "only the picture in full screen";
        EXPECT_TRUE(Action("pictureFullScreen")->isChecked());
        ASSERT_TRUE(NextFrame());
        // The picture as large as the screen allows, with no frame about it.
        EXPECT_EQ(window->View().size(), screen);
        EXPECT_EQ(window->View().PictureRect(), FittedRect(QRect(QPoint(0, 0), screen), 4.0 / 3.0));
        w.out();
        // Leaving full screen must restore exactly the geometry it had before, not just any window
        // size.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !window->isFullScreen() && window->geometry() == normal; }, 5000));
        EXPECT_TRUE(window->isVisible()) << "out of full screen, and nothing more";
        EXPECT_TRUE(Below());
        EXPECT_FALSE(Action("pictureFullScreen")->isChecked());
    }
    // Out of full screen, Esc is what it always was: the window closes.
    Key(Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window->isVisible(); }, 5000));
    EXPECT_FALSE(station->PictureOpen());
}

TEST_F(PictureShapeTest, TheWindowTurnsToTheSignalledShapeAndTheMenuOverrulesIt) {
    // Set before Open, so the window starts in automatic mode with that menu action checked.
    settings.picture.aspect = AspectMode::Automatic;
    Open();
    EXPECT_FALSE(window->Shape().Current().known) << "nothing signalled: the decoder's 4:3, said by nobody";
    EXPECT_TRUE(Action("pictureAspectAuto")->isChecked());
    // Taken at the starting 4:3 shape; each later shape must keep this height to within 20 px.
    const int viewHeight = window->View().height();
    const struct {
        const char* how;
        std::function<void()> act;
        const char* shape;
    } kSteps[] = {
        {"the broadcast says 16:9 anamorphic", [&] { *label = static_cast<int>(WssFormat::Anamorphic16x9); }, "16:9"},
        {"the broadcast says 4:3", [&] { *label = static_cast<int>(WssFormat::Full4x3); }, "4:3"},
        {"a 14:9 letterbox", [&] { *label = static_cast<int>(WssFormat::Box14x9Centre); }, "14:9"},
        {"the menu's 4:3 overrules it", [&] { Action("pictureAspect4x3")->trigger(); }, "4:3"},
        {"the menu's 16:9", [&] { Action("pictureAspect16x9")->trigger(); }, "16:9"},
        {"automatic again: the broadcast's 14:9", [&] { Action("pictureAspectAuto")->trigger(); }, "14:9"},
    };
    for (const auto& s : kSteps) {
        SCOPED_TRACE(s.how);
        s.act();
        const QStringList wh = QString(s.shape).split(':');
        // For example, "14:9" splits into 14 and 9, giving a ratio of 1.556.
        const double ratio = wh[0].toDouble() / wh[1].toDouble();
        // Waits for both the shape's name and the view's ratio, since the shape can change before
        // the window has resized to it.
        ASSERT_TRUE(QTest::qWaitFor([&] { return window->Shape().Current().Name() == s.shape && std::fabs(ViewRatio() - ratio) < 0.02; }, 5000))
            << window->Shape().Current().Name() << " " << window->View().width() << "x" << window->View().height();
        // The picture keeps its height and takes its shape's width (the texts
        // beneath it may wrap otherwise in the wider window, by a line at most).
        EXPECT_NEAR(window->View().height(), viewHeight, 20);
        const QRect picture = window->View().PictureRect();
        // The picture inside the view must also have the shape's ratio, not just the view itself.
        EXPECT_NEAR(static_cast<double>(picture.width()) / picture.height(), ratio, 0.01);
    }
    // The copy is stored at the shape shown, in square pixels: 14:9 of the
    // 144 lines the frame has.
    QTest::mouseClick(window->findChildren<QPushButton*>().at(1), Qt::LeftButton);
    EXPECT_EQ(QApplication::clipboard()->image().size(), QSize(224, 144));
    // Choosing automatic from the menu again is stored in the station, and it unchecks the fixed
    // choices.
    EXPECT_EQ(station->PictureAspectMode(), AspectMode::Automatic);
    EXPECT_TRUE(Action("pictureAspectAuto")->isChecked());
    EXPECT_FALSE(Action("pictureAspect4x3")->isChecked());
}

TEST_F(PictureShapeTest, TheSettingsAspectIsTheMenusFirstChoice) {
    // A fixed 16:9 from the settings applies even though nothing is signalled, since the label
    // stays at -1.
    settings.picture.aspect = AspectMode::Wide16x9;
    Open();
    EXPECT_TRUE(Action("pictureAspect16x9")->isChecked());
    ASSERT_TRUE(QTest::qWaitFor([&] { return std::fabs(ViewRatio() - 16.0 / 9) < 0.02; }, 5000)) << ViewRatio();
    EXPECT_EQ(window->Shape().Current().Name(), "16:9");
    // The window's own actions form its right-button menu.
    EXPECT_EQ(window->contextMenuPolicy(), Qt::ActionsContextMenu);
}

}  // namespace
}  // namespace rastel
