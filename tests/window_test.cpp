// The real window on the offscreen platform, driven through its controls.
#include <gtest/gtest.h>

#include <set>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QAbstractItemView>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyleOptionSlider>
#include <QTest>
#include <QElapsedTimer>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QSettings>
#include <QTimer>
#include <QToolTip>
#include <QContextMenuEvent>
#include <QWindow>
#include <QPointer>

#include "sim/station_model.h"
#include "app/bar_gauge.h"
#include "app/idle_poller.h"
#include "app/look.h"
#include "app/needle_gauge.h"
#include "app/qt_dialogs.h"
#include "app/qt_export.h"
#include "app/layout.h"
#include "app/tform1.h"
#include "app/picture_window.h"
#include "app/survey_window.h"
#include "common/format_freq.h"
#include "fakes.h"
#include "window_fixture.h"
#include "rastel/version.h"

namespace rastel {
namespace {

using testing::FakeBus;
using testing::RecordingDialogs;
using testing::WindowTest;

// Every button's caption fits the room its control leaves for text.
void ExpectCaptionsFit(TForm1& form) {
    // Checks every button, including the check boxes and radio buttons.
    for (QAbstractButton* b : form.findChildren<QAbstractButton*>()) {
        // A plain button leaves its width minus 4 pixels for text.
        int room = b->width() - 4;
        if (qobject_cast<QCheckBox*>(b) || qobject_cast<QRadioButton*>(b)) {
            // Check boxes and radio buttons leave the width minus the indicator and the spacing
            // next to it.
            room = b->width() - b->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, b) -
                   b->style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, b);
        }
        EXPECT_LE(b->fontMetrics().horizontalAdvance(b->text()), room) << b->objectName().toStdString();
    }
}


// Create without FormCreate, so only construction and layout are checked, with nothing sent on the
// bus.
TEST_F(WindowTest, EveryControlSitsWhereTheLayoutPutsIt) {
    Create();
    EXPECT_EQ(form->size(), QSize(405, 212));
    // Equal minimum and maximum sizes make the window fixed.
    EXPECT_EQ(form->minimumSize(), form->maximumSize());
    EXPECT_EQ(form->windowTitle(), "FI1216 tuner for ATI-TV  v" RASTEL_VERSION);
    // Each control of the layout's table is there, under its name, at its place.
    for (const layout::Placement& p : layout::kControls) {
        const QString name = QString::fromUtf8(p.name.data(), static_cast<qsizetype>(p.name.size()));
        const QWidget* w = form->findChild<QWidget*>(name);
        ASSERT_TRUE(w) << name.toStdString();
        // A control that sizes to its text is checked by position only. txHigh keeps its right
        // edge at kHighLabelRightEdge instead of its left.
        if (!p.sizesToText) {
            EXPECT_EQ(w->geometry(), QRect(p.left, p.top, p.width, p.height)) << name.toStdString();
        } else if (name == "txHigh") {
            EXPECT_EQ(w->geometry().right() + 1, layout::kHighLabelRightEdge);
            EXPECT_EQ(w->y(), p.top);
        } else {
            EXPECT_EQ(w->pos(), QPoint(p.left, p.top)) << name.toStdString();
        }
    }
    // And the controls are the ones the table names: a few taken by hand.
    EXPECT_EQ(form->sbFreq->geometry(), QRect(4, 128, 397, 14));
    EXPECT_EQ(form->cbSTOP->geometry(), QRect(168, 152, 73, 25));
    EXPECT_EQ(form->gAFC->parentWidget(), form->GroupBox3);
    const std::pair<QWidget*, QString> captions[] = {
        {form->GroupBox1, "Band"}, {form->rbLow, "Low"}, {form->rbMid, "Middle"}, {form->rbHigh, "High"},
        {form->GroupBox2, "Misc. settings"}, {form->cbxFast, "Fast tuning (low quality)"},
        {form->cbxPLLdisable, "PLL disabled"}, {form->GroupBox3, "AFC"}, {form->cbClipboard, "--> Clipboard"},
        {form->cbKanaloxPaste, "--> Editor"}, {form->cbScanDown, "<< Scan"}, {form->cbSTOP, "STOP"},
        {form->cbScanUp, "Scan >>"}, {form->cbRev, "<<"}, {form->cbRev0, "<"}, {form->cbFwd0, ">"}, {form->cbFwd, ">>"},
    };
    for (const auto& [w, caption] : captions) {
        QString shown;
        if (auto* b = qobject_cast<QAbstractButton*>(w)) shown = b->text();
        if (auto* g = qobject_cast<QGroupBox*>(w)) shown = g->title();
        EXPECT_EQ(shown, caption) << w->objectName().toStdString();
    }
    EXPECT_FALSE(form->cbSTOP->isEnabled());
    // Before FormCreate, no precision is selected.
    EXPECT_EQ(form->lbRatio->currentIndex(), -1);
    EXPECT_EQ(form->lbRatio->count(), 3);
    EXPECT_TRUE(form->lbRatio->isEditable());
    EXPECT_FALSE(form->lbChannel->isEditable());
    EXPECT_EQ(form->sbFreq->maximum(), 10000);
    EXPECT_EQ(form->gAFC->Value(), 3);
    EXPECT_EQ(form->gAFC->BackColor(), QColor(Qt::white));

    ExpectCaptionsFit(*form);

    // Tab order, within each parent as laid out.
    QWidget* order[] = {form->rbLow,  form->rbMid,  form->rbHigh, form->cbxFast, form->cbxPLLdisable, form->lbRatio,
                        form->cbScanDown, form->cbSTOP, form->cbScanUp, form->cbRev, form->cbRev0, form->cbFwd0,
                        form->cbFwd,  form->sbFreq, form->cbClipboard, form->lbChannel, form->cbKanaloxPaste};
    const std::set<QWidget*> stops(std::begin(order), std::end(order));
    std::vector<QWidget*> chain;
    // Walks the focus chain from the first stop and collects the listed widgets in the order they
    // occur. It stops once all are collected or the chain wraps back to the start.
    for (QWidget* w = order[0]; chain.size() < std::size(order); w = w->nextInFocusChain()) {
        // The same widget appearing twice in a row is collected only once.
        if (stops.count(w) && (chain.empty() || chain.back() != w)) chain.push_back(w);
        if (w->nextInFocusChain() == order[0]) break;
    }
    EXPECT_EQ(chain, std::vector<QWidget*>(std::begin(order), std::end(order)));
}

TEST_F(WindowTest, StartUpShows170MHzInBand2) {
    // Start runs FormCreate, shows the window and suspends the poller, so the checks below see the
    // state after creation.
    Start();
    EXPECT_EQ(form->txCurFreq->text(), "170 MHz");
    EXPECT_EQ(form->txLow->text(), "170 MHz");
    EXPECT_EQ(form->txHigh->text(), "450 MHz");
    EXPECT_EQ(form->txHigh->geometry().right() + 1, 402);
    EXPECT_TRUE(form->rbMid->isChecked());
    EXPECT_EQ(form->lbRatio->currentIndex(), 2);
    // The channel list holds 133 entries and starts at index 0.
    EXPECT_EQ(form->lbChannel->count(), 133);
    EXPECT_EQ(form->lbChannel->currentIndex(), 0);
    // 170 MHz is the bottom of band 2, so the bar starts at 0.
    EXPECT_EQ(form->sbFreq->value(), 0);
    EXPECT_EQ(S().Band, 2);
}

// On a kernel type the window shows the type's bands and offers only what
// the kernel tunes: its 62.5 kHz step, no fast tuning, no PLL switch. Its
// band captions are its limits in any language.
TEST_F(WindowTest, AKernelTypesBandsAndOnlyItsOwnControls) {
    // Type 38 with two answering addresses, and the Czech interface.
    settings.tuner.type = TunerTypeNumbered(38);
    bus.answering = {0xC0, 0x86};
    Start(true);
    // The band captions are the type's band limits, even in Czech.
    EXPECT_EQ(form->rbLow->text(), "\u2264 158");
    EXPECT_EQ(form->rbMid->text(), "\u2264 442");
    EXPECT_EQ(form->rbHigh->text(), "> 442");
    EXPECT_EQ(form->rbMid->toolTip(), "158.0625\u2013442 MHz");
    EXPECT_EQ(form->txCurFreq->text(), "158.0625 MHz");
    EXPECT_EQ(form->txLow->text(), "158.0625 MHz");
    EXPECT_EQ(form->txHigh->text(), "442.0625 MHz");
    EXPECT_EQ(form->lbRatio->currentIndex(), 2);
    // Precision, fast tuning and the PLL switch are all disabled for a kernel type.
    EXPECT_FALSE(form->lbRatio->isEnabled());
    EXPECT_FALSE(form->cbxFast->isEnabled());
    EXPECT_FALSE(form->cbxPLLdisable->isEnabled());
    EXPECT_EQ(form->GroupBox1->toolTip(), "Philips PAL/SECAM multi (FM1216ME MK3) (typ tuneru jádra 38), B/G");
    // Clicking Low shows the type's lower band, from 44 to 158.0625 MHz.
    form->rbLow->click();
    EXPECT_EQ(form->txLow->text(), "44 MHz");
    EXPECT_EQ(form->txHigh->text(), "158.0625 MHz");
    EXPECT_TRUE(dialogs.boxes.empty());
}

// With no type set, the module's own controls stay enabled and the band group has no tool tip.
TEST_F(WindowTest, TheFi1216ModulesOwnControlsStayOn) {
    Start();
    EXPECT_TRUE(form->lbRatio->isEnabled());
    EXPECT_TRUE(form->cbxFast->isEnabled());
    EXPECT_TRUE(form->cbxPLLdisable->isEnabled());
    EXPECT_TRUE(form->GroupBox1->toolTip().isEmpty());
}

TEST_F(WindowTest, CzechCaptionsReplaceTheEnglishOnes) {
    Start(true);
    const std::pair<QWidget*, QString> cases[] = {
        {form->GroupBox1, "Pásmo"},           {form->GroupBox2, "Různá nastavení"},
        {form->GroupBox3, "AFC"},             {form->rbLow, "I, II"},
        {form->rbMid, "III"},                 {form->rbHigh, "IV, V"},
        {form->cbxFast, "Rychlé ladění (nízká kvalita)"},
        {form->cbxPLLdisable, "Vypnout PLL"}, {form->Label1, "Přesnost ladění:"},
        {form->txChannel, "Kanál:"},          {form->cbScanUp, "Scan >>"},
        {form->cbClipboard, "--> Clipboard"}, {form->cbKanaloxPaste, "--> Editor"},
    };
    // Captions are read from whichever kind of widget each entry is: button, group box or label.
    for (const auto& [w, text] : cases) {
        QString caption;
        if (auto* b = qobject_cast<QAbstractButton*>(w)) caption = b->text();
        if (auto* g = qobject_cast<QGroupBox*>(w)) caption = g->title();
        if (auto* l = qobject_cast<QLabel*>(w)) caption = l->text();
        EXPECT_EQ(caption, text) << w->objectName().toStdString();
    }
    // The title stays in English in Czech.
    EXPECT_EQ(form->windowTitle(), "FI1216 tuner for ATI-TV  v" RASTEL_VERSION);
    ASSERT_EQ(form->lbRatio->count(), 3);
    EXPECT_EQ(form->lbRatio->itemText(0), "50 kHz");
    EXPECT_EQ(form->lbRatio->itemText(1), "31.25 kHz (pomalé a přesné ladění, nepodporováno ATI Playerem");
    EXPECT_EQ(form->lbRatio->itemText(2), "62.5 kHz (normální ladění, použitelné s ATI Playerem");
    EXPECT_EQ(form->lbRatio->currentIndex(), 2);
    // The core's ratio index follows the list's selection.
    EXPECT_EQ(S().RatioIndex, 2);
    ExpectCaptionsFit(*form);
}

// Qt's own dialogs speak the interface's language too: the file dialog's
// words come from Qt's translations.
TEST_F(WindowTest, QtsOwnDialogsInTheInterfacesLanguage) {
    // KeepNoSettings is called before the dialog opens, so the dialog writes no QtProject.conf.
    KeepNoSettings();  // as the program does: the dialog writes no QtProject.conf
    const struct {
        bool czech;
        const char* lookIn;
        const char* save;
    } cases[] = {{false, "Look in:", "Save"}, {true, "Hledat v:", "Uložit"}};
    for (const auto& c : cases) {
        // The window is torn down before each language, so Start loads that language's
        // translations.
        form.reset();
        station.reset();
        Start(c.czech);
        QFileDialog dialog(form.get(), "Save", QDir::tempPath());
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        auto* lookIn = dialog.findChild<QLabel*>("lookInLabel");
        ASSERT_TRUE(lookIn);
        EXPECT_EQ(lookIn->text().toStdString(), c.lookIn);
        QPushButton* save = dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Save);
        ASSERT_TRUE(save);
        // The & mnemonic marker is removed before comparing.
        EXPECT_EQ(save->text().remove('&').toStdString(), c.save);
        dialog.reject();
    }
}

TEST_F(WindowTest, ButtonsRadiosAndCheckBoxesReachTheCore) {
    Start();
    // cbFwd0 moves one step of 62.5 kHz, so 170 becomes 170.0625.
    QTest::mouseClick(form->cbFwd0, Qt::LeftButton);
    EXPECT_EQ(S().LastFreq, 170.0625);
    // cbFwd moves 2 MHz.
    QTest::mouseClick(form->cbFwd, Qt::LeftButton);
    EXPECT_EQ(S().LastFreq, 172.0625);
    QTest::mouseClick(form->cbRev, Qt::LeftButton);
    QTest::mouseClick(form->cbRev0, Qt::LeftButton);
    EXPECT_EQ(S().LastFreq, 170);
    EXPECT_EQ(form->txCurFreq->text(), "170 MHz");

    // Band 3 spans 450 to 855.25 MHz.
    QTest::mouseClick(form->rbHigh, Qt::LeftButton);
    EXPECT_EQ(S().Band, 3);
    EXPECT_EQ(form->txLow->text(), "450 MHz");
    EXPECT_EQ(form->txHigh->text(), "855.25 MHz");
    EXPECT_EQ(form->txHigh->geometry().right() + 1, 402);

    // A tune that changes band checks the band's button, and only that.
    bus.Clear();
    form->Tuner().TuneTo(100);
    EXPECT_TRUE(form->rbLow->isChecked());
    // The band change sends a message at 48.25 before the one at 100.
    EXPECT_EQ(bus.Messages().size(), 2u);  // 48.25, then 100

    QTest::mouseClick(form->cbxFast, Qt::LeftButton);
    EXPECT_TRUE(S().FastTuning);
    bus.Clear();
    QTest::mouseClick(form->cbxPLLdisable, Qt::LeftButton);
    EXPECT_TRUE(S().PllDisabled);
    // Toggling the PLL switch sends two messages.
    EXPECT_EQ(bus.Messages().size(), 2u);
}

TEST_F(WindowTest, ScrollBarMovesOneUnitPerArrowTrackOrKey) {
    Start();
    QScrollBar* sb = form->sbFreq;
    // The style option is built like the scroll bar's own, so subControlRect gives the areas that
    // clicks will land in.
    QStyleOptionSlider opt;
    opt.initFrom(sb);
    opt.orientation = Qt::Horizontal;
    opt.minimum = sb->minimum();
    opt.maximum = sb->maximum();
    opt.sliderPosition = sb->sliderPosition();
    opt.sliderValue = sb->value();
    opt.singleStep = sb->singleStep();
    opt.pageStep = sb->pageStep();
    const QRect addLine = sb->style()->subControlRect(QStyle::CC_ScrollBar, &opt, QStyle::SC_ScrollBarAddLine, sb);
    const QRect addPage = sb->style()->subControlRect(QStyle::CC_ScrollBar, &opt, QStyle::SC_ScrollBarAddPage, sb);

    QTest::mouseClick(sb, Qt::LeftButton, {}, addLine.center());
    EXPECT_EQ(sb->value(), 1);
    // Band 2 spans 280 MHz over 10000 units, so one unit is 0.028 MHz above 170.
    EXPECT_EQ(S().LastFreq, 170 + 280 * 0.0001);
    // A click near the right end of the page area also moves the bar by one unit, not by a page.
    QTest::mouseClick(sb, Qt::LeftButton, {}, QPoint(addPage.right() - 20, addPage.center().y()));
    EXPECT_EQ(sb->value(), 2);
    sb->setFocus();
    QTest::keyClick(sb, Qt::Key_Right);
    QTest::keyClick(sb, Qt::Key_Right);
    QTest::keyClick(sb, Qt::Key_Left);
    EXPECT_EQ(sb->value(), 3);
    // Five messages: the arrow, the track click and the three keys.
    EXPECT_EQ(bus.Messages().size(), 5u);
    EXPECT_EQ(form->gFreq->Value(), 3);

    // The bar's end is 450 MHz, the start of band 3, so the band changes and the bar resets to 0.
    sb->setValue(10000);  // dragged to the end: 450 MHz is band 3
    EXPECT_EQ(S().Band, 3);
    EXPECT_EQ(sb->value(), 0);
    EXPECT_EQ(form->txCurFreq->text(), "450 MHz");
}

TEST_F(WindowTest, PrecisionListTakesChoicesAndTypedText) {
    Start();
    form->lbRatio->setFocus();
    QLineEdit* edit = form->lbRatio->lineEdit();
    edit->selectAll();
    // Typed text that matches no entry gives index -1 and keeps the 0.0625 MHz step.
    QTest::keyClicks(edit, "foo");
    EXPECT_EQ(S().RatioIndex, -1);
    EXPECT_EQ(S().TuningStep, 0.0625);
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(form->lbRatio->count(), 3) << "Return adds no entry";
    edit->selectAll();
    // Typed text that matches entry 0 selects it, giving 20 steps per MHz.
    QTest::keyClicks(edit, "50 kHz");
    EXPECT_EQ(S().RatioIndex, 0);
    EXPECT_EQ(S().StepsPerMHz, 20);
    form->lbRatio->setCurrentIndex(1);
    EXPECT_EQ(S().RatioIndex, 1);
    EXPECT_EQ(S().StepsPerMHz, 32);
    // Changing the precision sends nothing to the tuner.
    EXPECT_TRUE(bus.transfers.empty());
}

TEST_F(WindowTest, ChannelListTunesOnAChoice) {
    Start();
    form->lbChannel->setFocus();
    // Down from index 0 selects the first channel and tunes it.
    QTest::keyClick(form->lbChannel, Qt::Key_Down);  // "E2 - 48.25"
    EXPECT_EQ(S().LastFreq, 48.25);
    EXPECT_EQ(S().Band, 1);
    EXPECT_EQ(form->lbChannel->currentText(), "E2 - 48.25");
    const int r6 = form->lbChannel->findText("R6 - 175.25");
    // A selection made from code does not tune.
    form->lbChannel->setCurrentIndex(r6);  // from code: no tune
    EXPECT_EQ(S().LastFreq, 48.25);
}

TEST_F(WindowTest, EscClosesTheWindowFromAnyControlAndStillReachesIt) {
    Start();
    struct KeySpy : QObject {
        int escapes = 0;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape) ++escapes;
            // Returning false lets the key still reach the channel list, so the spy only counts
            // it.
            return false;
        }
    } spy;
    form->lbChannel->installEventFilter(&spy);
    form->activateWindow();
    form->lbChannel->setFocus();
    QTest::keyClick(form->lbChannel, Qt::Key_Escape);
    // The window closes from the event loop, so the check retries until it does.
    QTRY_VERIFY(!form->isVisible());
    EXPECT_EQ(spy.escapes, 1);
}

// Presses Esc in the next modal box as soon as it opens.
void EscapeNextBox(QString* text) {
    // Retries on the next loop turn until a modal box exists. It records the text if the box is a
    // QMessageBox, then presses Esc on it.
    QTimer::singleShot(0, qApp, [text] {
        QWidget* box = QApplication::activeModalWidget();
        if (!box) return EscapeNextBox(text);
        if (auto* m = qobject_cast<QMessageBox*>(box)) *text = m->text();
        QTest::keyClick(box, Qt::Key_Escape);
    });
}

// A frequency export that does nothing with the clipboard and reports no editor window, which
// leads the editor button to a box.
struct NoCompanion : FrequencyExport {
    void PutOnClipboard(const std::string&) override {}
    EditorHandOff SendToEditor(std::int32_t) override { return EditorHandOff::NoMainWindow; }
};

TEST_F(WindowTest, EscInABoxClosesTheBoxAndTheProgramGoesOn) {
    QtDialogs boxes(&poller);
    NoCompanion companion;
    station = std::make_unique<Station>(bus, boxes);
    form = std::make_unique<TForm1>(*station, poller, language, std::nullopt, &companion);
    ASSERT_TRUE(form->FormCreate());
    form->show();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    poller.Suspend();
    // Every 4-byte transfer fails, so tuning by a button ends in an error box.
    bus.fails = [](const testing::Transfer& t) { return t.data.size() == 4; };

    const struct {
        QPushButton* button;
        const char* box;
    } cases[] = {
        {form->cbFwd0, "error writing 4 bytes to port 0xC0"},
        {form->cbKanaloxPaste, "Kanalox is not running"},
    };
    // EscapeNextBox is armed before each click, because the box blocks inside the click.
    for (const auto& c : cases) {
        QString shown;
        EscapeNextBox(&shown);
        QTest::mouseClick(c.button, Qt::LeftButton);
        EXPECT_EQ(shown, c.box);
        QCoreApplication::processEvents();  // runs a close that the Esc may have queued
        EXPECT_TRUE(form->isVisible()) << c.box;
    }
}

// Presses Esc as a user does, through the window system, once a popup or a
// tool tip shows: Qt sends it where it sends a user's key while one is open.
void EscOnceShown(QWindow* window) {
    // Waits turn by turn for a popup or tool tip, then sends Esc through the window, as a user's
    // key would arrive.
    QTimer::singleShot(0, qApp, [window] {
        if (!QApplication::activePopupWidget() && !QToolTip::isVisible()) return EscOnceShown(window);
        QTest::keyClick(window, Qt::Key_Escape);
    });
}

// Esc on a popup closes the popup and does nothing else, in every window
// that opens one; Esc on the window itself still closes it afterwards.
TEST_F(WindowTest, EscOnAPopupClosesThePopupOnly) {
    const auto contextMenu = [](QWidget* w) {
        QContextMenuEvent e(QContextMenuEvent::Mouse, QPoint(4, 4), w->mapToGlobal(QPoint(4, 4)));
        QApplication::sendEvent(w, &e);
    };
    const auto tip = [](QWidget* w) { QToolTip::showText(w->mapToGlobal(QPoint(4, 4)), "a tip", w); };
    enum class In { Main, Survey, Picture };
    const struct {
        const char* popup;
        In in;
        std::function<void(TForm1&)> open;
    } cases[] = {
        {"the window's menu", In::Main, [&](TForm1& f) { contextMenu(&f); }},
        {"the precision list's Undo/Redo menu", In::Main, [&](TForm1& f) { contextMenu(f.lbRatio->lineEdit()); }},
        {"the open channel list", In::Main, [](TForm1& f) { f.lbChannel->showPopup(); }},
        {"the open precision list", In::Main, [](TForm1& f) { f.lbRatio->showPopup(); }},
        {"a tool tip over the window", In::Main, [&](TForm1& f) { tip(f.cbScanUp); }},
        {"the survey's band list", In::Survey, [](TForm1& f) { f.Survey().findChildren<QComboBox*>().at(0)->showPopup(); }},
        {"the survey's band map range list", In::Survey, [](TForm1& f) { f.Survey().findChildren<QComboBox*>().at(1)->showPopup(); }},
        {"the survey's tool tip", In::Survey, [&](TForm1& f) { tip(f.Survey().findChild<QCheckBox*>()); }},
        {"a tool tip over the picture window", In::Picture, [&](TForm1& f) { tip(&f.Picture()); }},
    };
    for (const auto& c : cases) {
        // Each case starts from a fresh station and form.
        form.reset();
        station.reset();
        Start();
        station->SetPictureSource([] { return std::make_unique<SimulatedSource>(std::vector<double>{175.25}, nullptr, 160, 120); });
        QWidget* window = form.get();
        // The comma operator opens the window and then selects it as the one to test.
        if (c.in == In::Survey) form->OpenSurvey(), window = &form->Survey();
        if (c.in == In::Picture) form->OpenPicture(), window = &form->Picture();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window)) << c.popup;
        // Esc is armed before the popup opens, because opening a context menu blocks until the
        // menu closes.
        EscOnceShown(window->windowHandle());
        c.open(*form);
        EXPECT_TRUE(QTest::qWaitFor([] { return !QApplication::activePopupWidget() && !QToolTip::isVisible(); }, 5000))
            << c.popup << ": Esc closed it";
        QCoreApplication::processEvents();  // runs a close that the Esc may have queued
        EXPECT_TRUE(form->isVisible()) << c.popup;
        EXPECT_TRUE(window->isVisible()) << c.popup;
        // The window's own Esc is still its own.
        QTest::keyClick(window->windowHandle(), Qt::Key_Escape);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !window->isVisible(); }, 5000)) << c.popup << ": then Esc closed the window";
    }
}

// Runs then() once ready() holds, from the event loop of whatever waits.
void Once(std::function<bool()> ready, std::function<void()> then) {
    // Checks every 10 ms, from whatever event loop is running at the time, including a modal
    // dialog's.
    QTimer::singleShot(10, qApp, [=] { ready() ? then() : Once(ready, then); });
}

// The file dialog's own lists are popups too: Esc closes the list, and the
// dialog stays for a name.
TEST_F(WindowTest, EscOnTheFileDialogsListLeavesTheDialogOpen) {
    KeepNoSettings();  // as the program does: the dialog writes no QtProject.conf
    Start();
    form->OpenSurvey();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form->Survey()));
    // QPointer becomes null if the dialog is deleted, so the later checks do not touch a freed
    // dialog.
    QPointer<QFileDialog> dialog;
    bool listOpened = false, dialogStayed = false;
    // Waits until the modal file dialog is up, then opens its Look in list with Esc armed. A
    // second wait, for the popup to close, records whether the dialog stayed.
    Once([&] { return (dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) != nullptr; }, [&] {
        auto* lookIn = dialog->findChild<QComboBox*>("lookInCombo");
        // If the list is not found, the dialog is rejected, so the click below still returns.
        if (!lookIn) return dialog->reject();
        EscOnceShown(dialog->windowHandle());
        lookIn->showPopup();
        listOpened = QApplication::activePopupWidget() != nullptr;
        Once([] { return !QApplication::activePopupWidget(); }, [&] {
            QCoreApplication::processEvents();  // runs a close that the Esc may have queued
            dialogStayed = dialog && dialog->isVisible();
            if (dialog) dialog->reject();
        });
    });
    QPushButton* saveAs = nullptr;
    for (QPushButton* b : form->Survey().findChildren<QPushButton*>()) {
        if (b->text() == "Save as...") saveAs = b;
    }
    ASSERT_TRUE(saveAs);
    // The click blocks in the dialog's loop, where both waits run, so the results are ready when
    // it returns.
    QTest::mouseClick(saveAs, Qt::LeftButton);  // returns when the dialog is gone
    EXPECT_TRUE(listOpened) << "the dialog's Look in list";
    EXPECT_TRUE(dialogStayed);
    EXPECT_TRUE(form->Survey().isVisible());
}

TEST_F(WindowTest, IdlePollingReadsTheStatusWhenTheQueueIsEmpty) {
    Start();
    poller.Resume();
    // Polling runs for 20 ms and is then suspended before counting.
    QTest::qWait(20);
    poller.Suspend();
    EXPECT_GT(bus.transfers.size(), 10u);
    // Each idle poll is a one-byte status read.
    for (const auto& t : bus.transfers) EXPECT_EQ(t.readCount, 1);
    EXPECT_EQ(form->gAFC->BackColor(), QColor(0, 128, 0));
}

TEST_F(WindowTest, ADeadTunerLetsTheWindowTakeInputBetweenItsBoxes) {
    // Real boxes, a tuner that answers no read, and the idle poll running.
    // The boxes open inside the poll, so a timer plays the user: it closes
    // each box, and after the second one it presses Esc on the window.
    QtDialogs boxes(&poller);
    station = std::make_unique<Station>(bus, boxes);
    form = std::make_unique<TForm1>(*station, poller, language, std::nullopt);
    ASSERT_TRUE(form->FormCreate());
    form->show();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    // Every read fails, so each idle poll ends in a box.
    bus.fails = [](const testing::Transfer& t) { return t.readCount > 0; };

    int shown = 0;
    QElapsedTimer sinceClose;
    std::vector<qint64> gaps;             // from a box's closing to the next box
    std::vector<std::size_t> transfers;   // at each box
    QTimer user;
    // A 5 ms timer acts as the user. It answers each box with Return and records the gap since the
    // previous box and the transfer count.
    user.setInterval(5);
    QObject::connect(&user, &QTimer::timeout, [&] {
        QWidget* box = QApplication::activeModalWidget();
        if (!box) return;
        if (shown > 0) gaps.push_back(sinceClose.elapsed());
        transfers.push_back(bus.transfers.size());
        ++shown;
        QTest::keyClick(box, Qt::Key_Return);
        sinceClose.start();
        if (shown == 2) {
            // 100 ms after the second box, Esc goes to the window. It must close the program
            // before a third box appears.
            QTimer::singleShot(100, form.get(), [&] { QTest::keyClick(form.get(), Qt::Key_Escape); });
        }
    });
    user.start();
    QTRY_VERIFY_WITH_TIMEOUT(!form->isVisible(), 5000);
    user.stop();
    ASSERT_EQ(shown, 2) << "Esc in the pause ended the program before a third box";
    // At least 900 ms pass between closing one box and the next.
    EXPECT_GE(gaps[0], 900) << "the window's own second after a box";
    // Exactly one transfer between the two boxes.
    EXPECT_EQ(transfers[1], transfers[0] + 1) << "one poll, one box";
}

TEST_F(WindowTest, ClipboardButtonCopiesTheFrequency) {
    QtExport out;
    station = std::make_unique<Station>(bus, dialogs);
    // The form is built with a real clipboard export and is never shown.
    form = std::make_unique<TForm1>(*station, poller, language, std::nullopt, &out);
    ASSERT_TRUE(form->FormCreate());
    QTest::mouseClick(form->cbClipboard, Qt::LeftButton);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "170");
    form->Tuner().TuneTo(48.3125);
    QTest::mouseClick(form->cbClipboard, Qt::LeftButton);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "48.3125");
    // Three messages come from FormCreate and TuneTo, none from the two clicks.
    EXPECT_EQ(bus.Messages().size(), 3u) << "the buttons do not touch the tuner";
}

TEST_F(WindowTest, ScanThenStop) {
    Start();
    sim::StationModel model{{400.25}};
    bus.status = [&](double mhz) { return model.StatusByte(mhz, true, false); };
    // The click blocks while the search runs, so the zero-delay timer fires inside the search's
    // event processing and presses STOP there.
    QTimer::singleShot(0, form->cbSTOP, [this] {  // at the search's first event processing
        EXPECT_TRUE(form->cbSTOP->isEnabled());
        EXPECT_FALSE(form->cbScanUp->isEnabled());
        QTest::mouseClick(form->cbSTOP, Qt::LeftButton);
    });
    QTest::mouseClick(form->cbScanUp, Qt::LeftButton);
    // STOP waits for phase 1 to reach the transmitter's window, then ends the
    // search one step into phase 2, short of the carrier and uncorrected.
    EXPECT_GT(S().LastFreq, 399);
    EXPECT_LT(S().LastFreq, 399.9);
    EXPECT_FALSE(form->cbSTOP->isEnabled());
    for (QPushButton* b : {form->cbScanUp, form->cbScanDown, form->cbRev, form->cbRev0, form->cbFwd0, form->cbFwd}) {
        EXPECT_TRUE(b->isEnabled());
    }
    // The current label shows wherever STOP left the tuner, formatted with FormatFreq.
    EXPECT_EQ(form->txCurFreq->text().toStdString(), FormatFreq(S().LastFreq) + " MHz");
}

TEST_F(WindowTest, ClosingDuringASearchEndsIt) {
    Start();
    // A status byte with nothing found, so the search would run to the band's end unless it is
    // stopped.
    bus.status = [](double) { return std::uint8_t{0x01}; };  // nothing to find
    QTimer::singleShot(0, form.get(), [this] { form->close(); });  // during the search
    QTest::mouseClick(form->cbScanUp, Qt::LeftButton);
    EXPECT_FALSE(form->isVisible());
    // Closing stops the search before it reaches the top of the band at 450 MHz.
    EXPECT_LT(S().LastFreq, 449);
    EXPECT_FALSE(form->Tuner().Scanning());
}

}  // namespace
}  // namespace rastel


namespace rastel {
namespace {

// The file dialog keeps its state among the user's settings (QtProject.conf);
// Rastel writes no files of its own, so that place is none.
TEST(Settings, TheFileDialogLeavesNoQtProjectConf) {
    // The folder is named after the process, and any leftover from an earlier run is removed
    // first.
    const QString folder = QDir::temp().filePath(QString("rastel-settings-%1").arg(QCoreApplication::applicationPid()));
    QDir(folder).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(folder));
    KeepNoSettings();
    {
        // After KeepNoSettings, writing the QtProject user settings must fail.
        QSettings probe(QSettings::UserScope, "QtProject");
        probe.setValue("probe", 1);
        probe.sync();
        EXPECT_NE(probe.status(), QSettings::NoError) << probe.fileName().toStdString() << " was writable";
    }
    {
        QFileDialog dialog(nullptr, "Save", folder);
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        dialog.reject();
    }
    // The dialog leaves nothing in the folder it opened.
    EXPECT_TRUE(QDir(folder).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
    // A QtProject.conf modified within the last 60 seconds counts as written by this test.
    EXPECT_FALSE(QFile::exists(QDir::homePath() + "/.config/QtProject.conf") &&
                 QFileInfo(QDir::homePath() + "/.config/QtProject.conf").lastModified().secsTo(QDateTime::currentDateTime()) < 60)
        << "written just now";
    QDir(folder).removeRecursively();
}

}  // namespace
}  // namespace rastel
