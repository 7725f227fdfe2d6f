#include "app/tform1.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>
#include <QTranslator>
#include <QAbstractItemView>
#include <algorithm>
#include <cstdio>
#include <QAction>
#include <QContextMenuEvent>
#include <QMenu>

#include "app/bar_gauge.h"
#include "app/idle_poller.h"
#include "app/layout.h"
#include "app/look.h"
#include "app/needle_gauge.h"
#include "app/paced_display.h"
#include "app/picture_keys.h"
#include "app/picture_window.h"
#include "app/radio_window.h"
#include "app/survey_window.h"
#include "app/window_placement.h"
#include "common/sys.h"
#include "export/frequency_export.h"
#include "lang/messages.h"
#include "rastel/version.h"

namespace rastel {

namespace {

using layout::kClientHeight;
using layout::kClientWidth;
using layout::kHighLabelRightEdge;

QColor ToQColor(AfcColor c) {
    switch (c) {
        case AfcColor::Green: return QColor(0, 128, 0);
        case AfcColor::Red: return QColor(255, 0, 0);
        case AfcColor::Black: return QColor(0, 0, 0);
        case AfcColor::White: break;
    }
    return QColor(255, 255, 255);
}

// Puts a new control where the layout has it, under its name there.
template <typename W>
W* Place(W* widget, const layout::Placement& p) {
    widget->setObjectName(QString::fromUtf8(p.name.data(), static_cast<qsizetype>(p.name.size())));
    widget->setGeometry(p.left, p.top, p.width, p.height);
    return widget;
}

}  // namespace

TForm1::TForm1(Station& station, IdlePoller& poller, const EngVer& language, std::optional<std::string> firstArgument,
               FrequencyExport* frequencyExport, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint),
      station_(station),
      dialogs_(station.MessageBoxes()),
      poller_(poller),
      language_(language),
      firstArgument_(std::move(firstArgument)),
      export_(frequencyExport) {
    setObjectName("Form1");
    setWindowTitle("FI1216 tuner for ATI-TV  v" RASTEL_VERSION);
    setFixedSize(kClientWidth, kClientHeight);
    setBackgroundRole(QPalette::Button);
    setAutoFillBackground(true);
    surveyAction_ = new QAction(this);
    surveyAction_->setObjectName("surveyAction");
    surveyAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_B));
    surveyAction_->setShortcutVisibleInContextMenu(true);
    surveyAction_->setShortcutContext(Qt::ApplicationShortcut);  // from the other windows too
    addAction(surveyAction_);
    connect(surveyAction_, &QAction::triggered, this, &TForm1::OpenSurvey);
    pictureAction_ = new QAction(this);
    pictureAction_->setObjectName("pictureAction");
    pictureAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    pictureAction_->setShortcutVisibleInContextMenu(true);
    pictureAction_->setShortcutContext(Qt::ApplicationShortcut);  // from the other windows too
    addAction(pictureAction_);
    connect(pictureAction_, &QAction::triggered, this, &TForm1::OpenPicture);
    radioAction_ = new QAction(this);
    radioAction_->setObjectName("radioAction");
    radioAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    radioAction_->setShortcutVisibleInContextMenu(true);
    radioAction_->setShortcutContext(Qt::ApplicationShortcut);  // from the other windows too
    addAction(radioAction_);
    connect(radioAction_, &QAction::triggered, this, &TForm1::OpenRadio);
    CreateControls();
    SetTabOrder();
    ConnectSignals();
    // The window sees every key before the focused control does.
    qApp->installEventFilter(this);
    qint64 frameMillis = 16;
    if (QScreen* s = screen(); s && s->refreshRate() > 1) frameMillis = qint64(1000.0 / s->refreshRate());
    display_ = std::make_unique<PacedDisplay>(PacedDisplay::Controls{txCurFreq, gFreq, sbFreq, lbChannel, gAFC},
                                              [this] { return station_.Scanning(); }, frameMillis);
    station_.Attach(this, this);
}

TForm1::~TForm1() {
    radio_.reset();  // television tuned again while the view is still attached
    CommandsWaiting(false);
    station_.SetSurveyListener(nullptr);
    station_.Attach(nullptr, nullptr);
    survey_.reset();
    picture_.reset();
    qApp->removeEventFilter(this);
}

SurveyWindow& TForm1::Survey() {
    if (!survey_) {
        survey_ = std::make_unique<SurveyWindow>(*this);
        station_.SetSurveyListener(survey_.get());
    }
    return *survey_;
}

PictureWindow& TForm1::Picture() {
    if (!picture_) {
        picture_ = std::make_unique<PictureWindow>(*this);
        pictureKeys_ = new PictureKeys(*picture_, *this);
    }
    return *picture_;
}

void TForm1::OpenPicture() { Present(Picture(), picturePlaced_); }

void TForm1::OpenSurvey() { Present(Survey(), surveyPlaced_); }

RadioWindow& TForm1::Radio() {
    if (!radio_) {
        radio_ = std::make_unique<RadioWindow>(*this);
        connect(radio_.get(), &RadioWindow::radioClosed, this, [this] { TelevisionWaits(false); });
    }
    return *radio_;
}

void TForm1::OpenRadio() {
    if (radio_ && radio_->On()) {
        Present(*radio_, radioPlaced_);
        return;
    }
    if (closing_) return;
    if (station_.Busy()) {
        dialogs_.ShowMessage(tr("The radio opens when the search or the survey has ended.").toStdString(), tr("Radio").toStdString());
        return;
    }
    std::vector<std::pair<Severity, std::string>> said;
    saidOpeningRadio_ = &said;
    const bool open = station_.OpenRadio();
    saidOpeningRadio_ = nullptr;
    std::string errors;
    std::vector<std::string> warnings;
    for (const auto& [severity, text] : said) {
        if (severity == Severity::Error) {
            errors += (errors.empty() ? "" : "\n") + text;
        } else {
            warnings.push_back(text);
        }
    }
    if (!open) {
        dialogs_.ShowError(errors.empty() ? tr("The radio cannot be opened.").toStdString() : errors);
        return;
    }
    TelevisionWaits(true);
    Radio().Begin(warnings);
    Present(*radio_, radioPlaced_);
}

// While the radio has the tuner the station refuses television's actions:
// their controls are disabled, and the title says why, until it closes.
void TForm1::TelevisionWaits(bool waits) {
    if (waits && heldForRadio_.empty()) {
        for (QWidget* w : std::initializer_list<QWidget*>{GroupBox1, GroupBox2, cbScanDown, cbSTOP, cbScanUp, cbRev, cbRev0,
                                                          cbFwd0, cbFwd, sbFreq, lbChannel, gFreq}) {
            heldForRadio_.emplace_back(w, !w->testAttribute(Qt::WA_ForceDisabled));
            w->setEnabled(false);
        }
        setWindowTitle("FI1216 tuner for ATI-TV  v" RASTEL_VERSION "  " + tr("(the radio is on)"));
        setAccessibleDescription(tr("Television waits while the radio window is open"));
    } else if (!waits && !heldForRadio_.empty()) {
        for (const auto& [w, enabled] : heldForRadio_) w->setEnabled(enabled);
        heldForRadio_.clear();
        setWindowTitle("FI1216 tuner for ATI-TV  v" RASTEL_VERSION);
        setAccessibleDescription(QString());
    }
}

// A window of the main window's, shown and brought up: beside it the first
// time, where the user left it afterwards.
void TForm1::Present(QWidget& window, bool& placed) {
    const bool first = !placed;
    if (!placed) {
        placed = true;
        PlaceBeside(window);
    }
    window.show();
    // The frame the window system adds is known only once the window shows:
    // a window placed against the screen's edge is moved back within it.
    if (const QScreen* s = screen(); first && s) {
        const QRect area = s->availableGeometry(), frame = window.frameGeometry();
        const QPoint back(std::min(0, area.right() - frame.right()), std::min(0, area.bottom() - frame.bottom()));
        if (!back.isNull()) window.move(window.pos() + back);
    }
    window.raise();
    window.activateWindow();
}

// Beside the main window and the program's other windows, so that none
// hides another (see PlaceClear), made smaller to fit if need be, but not
// below what its table and map need. A window not yet shown has no frame:
// it is given the main window's.
void TForm1::PlaceBeside(QWidget& window) {
    const QScreen* s = screen();
    if (!s) return;
    const QSize frame = frameGeometry().size() - size();
    QList<QRect> shown{frameGeometry()};
    for (QWidget* other : std::initializer_list<QWidget*>{survey_.get(), picture_.get(), radio_.get()}) {
        if (other && other != &window && other->isVisible() && !other->isMinimized()) shown.push_back(other->frameGeometry());
    }
    const QSize least = window.minimumSizeHint().expandedTo(QSize(360, 260));
    const std::optional<QRect> place = PlaceClear(s->availableGeometry(), shown, window.size() + frame, least + frame);
    if (!place) return;  // a screen with no room beside: where the system puts it
    window.resize(place->size() - frame);
    window.move(place->topLeft());
}

// The band survey, the radio and the picture, from a context menu on the
// window and their shortcuts; the layout stays as it is. The same menu on
// every control: a text field's own edit actions follow below the
// program's, the scroll bar's scrolling ones are the keys' already.
void TForm1::contextMenuEvent(QContextMenuEvent* event) { ShowContextMenu(this, event->globalPos()); }

void TForm1::ShowContextMenu(QWidget* over, const QPoint& at) {
    std::unique_ptr<QMenu> menu;
    if (auto* edit = qobject_cast<QLineEdit*>(over)) {
        menu.reset(edit->createStandardContextMenu());
        QAction* first = menu->actions().value(0);
        menu->insertActions(first, {surveyAction_, radioAction_, pictureAction_});
        menu->insertSeparator(first);
    } else {
        menu = std::make_unique<QMenu>(this);
        menu->addActions({surveyAction_, radioAction_, pictureAction_});
    }
    menu->setObjectName("contextMenu");
    menu->exec(at);
}

void TForm1::CreateControls() {
    GroupBox1 = Place(new QGroupBox(this), layout::Of("GroupBox1"));
    rbLow = Place(new QRadioButton(GroupBox1), layout::Of("rbLow"));
    rbMid = Place(new QRadioButton(GroupBox1), layout::Of("rbMid"));
    rbHigh = Place(new QRadioButton(GroupBox1), layout::Of("rbHigh"));

    GroupBox2 = Place(new QGroupBox(this), layout::Of("GroupBox2"));
    cbxFast = Place(new QCheckBox(GroupBox2), layout::Of("cbxFast"));
    cbxPLLdisable = Place(new QCheckBox(GroupBox2), layout::Of("cbxPLLdisable"));
    Label1 = Place(new QLabel(GroupBox2), layout::Of("Label1"));
    lbRatio = Place(new QComboBox(GroupBox2), layout::Of("lbRatio"));
    lbRatio->setEditable(true);
    lbRatio->setInsertPolicy(QComboBox::NoInsert);

    GroupBox3 = Place(new QGroupBox(this), layout::Of("GroupBox3"));
    gAFC = Place(new NeedleGauge(0, 6, 3, GroupBox3), layout::Of("gAFC"));

    txCurFreq = Place(new QLabel("txCurFreq", this), layout::Of("txCurFreq"));
    cbClipboard = Place(new QPushButton("--> Clipboard", this), layout::Of("cbClipboard"));
    cbKanaloxPaste = Place(new QPushButton("--> Editor", this), layout::Of("cbKanaloxPaste"));
    gFreq = Place(new BarGauge(0, kFreqGaugeMax, this), layout::Of("gFreq"));
    txChannel = Place(new QLabel(this), layout::Of("txChannel"));
    lbChannel = Place(new QComboBox(this), layout::Of("lbChannel"));
    lbChannel->setMaxVisibleItems(12);

    sbFreq = Place(new QScrollBar(Qt::Horizontal, this), layout::Of("sbFreq"));
    // One unit per arrow or track click, whatever style the application has.
    auto* scrollStyle = new RastelStyle;
    scrollStyle->setParent(sbFreq);
    sbFreq->setStyle(scrollStyle);
    sbFreq->setRange(0, kFreqGaugeMax);
    sbFreq->setSingleStep(1);
    sbFreq->setPageStep(1);
    sbFreq->setFocusPolicy(Qt::StrongFocus);
    sbFreq->setInvertedControls(false);  // Qt's scroll bars invert the arrow keys; Right must go up

    txLow = Place(new QLabel("txLow", this), layout::Of("txLow"));
    txHigh = Place(new QLabel("txHigh", this), layout::Of("txHigh"));
    txHigh->setAlignment(Qt::AlignRight | Qt::AlignTop);

    cbScanDown = Place(new QPushButton("<< Scan", this), layout::Of("cbScanDown"));
    cbSTOP = Place(new QPushButton("STOP", this), layout::Of("cbSTOP"));
    cbSTOP->setEnabled(false);
    cbScanUp = Place(new QPushButton("Scan >>", this), layout::Of("cbScanUp"));
    cbRev = Place(new QPushButton("<<", this), layout::Of("cbRev"));
    cbRev0 = Place(new QPushButton("<", this), layout::Of("cbRev0"));
    cbFwd0 = Place(new QPushButton(">", this), layout::Of("cbFwd0"));
    cbFwd = Place(new QPushButton(">>", this), layout::Of("cbFwd"));


    // The labels name the lists beside them, for the keyboard and a screen reader.
    Label1->setBuddy(lbRatio);
    txChannel->setBuddy(lbChannel);
    // The frequency's widgets report it in MHz (see accessible.h); marked
    // before any reader asks, so the scroll bar gets its own interface.
    for (QWidget* w : {static_cast<QWidget*>(gFreq), static_cast<QWidget*>(sbFreq)}) w->setProperty("rastelValueText", QString());
    gAFC->setProperty("rastelMinimum", 0);  // AFC levels: 2 is the window's centre
    gAFC->setProperty("rastelMaximum", 4);

    RetranslateUi();
    lbRatio->setCurrentIndex(-1);  // nothing chosen until start-up picks 62.5 kHz
    txCurFreq->adjustSize();
    txLow->adjustSize();
    PlaceHighLabel();
}

// The captions that change with the language.
void TForm1::RetranslateUi() {
    GroupBox1->setTitle(tr("Band"));
    if (bandButtons_) {
        ShowBandButtons(*bandButtons_);
    } else {
        rbLow->setText(tr("Low"));
        rbMid->setText(tr("Middle"));
        rbHigh->setText(tr("High"));
    }
    GroupBox2->setTitle(tr("Misc. settings"));
    cbxFast->setText(tr("Fast tuning (low quality)"));
    cbxPLLdisable->setText(tr("PLL disabled"));
    Label1->setText(tr("Tuning precision:"));
    Label1->adjustSize();
    GroupBox3->setTitle(tr("AFC"));
    txChannel->setText(tr("Channel:"));
    txChannel->adjustSize();
    // What a screen reader calls the controls whose captions are signs, or
    // that have none of their own.
    gAFC->setAccessibleName(tr("AFC"));
    gFreq->setAccessibleName(tr("Place in the band"));
    sbFreq->setAccessibleName(tr("Frequency"));
    lbRatio->setAccessibleName(tr("Tuning precision"));
    lbChannel->setAccessibleName(tr("Channel"));
    cbRev->setAccessibleName(tr("Down 2 MHz"));
    cbRev0->setAccessibleName(tr("Down one step"));
    cbFwd0->setAccessibleName(tr("Up one step"));
    cbFwd->setAccessibleName(tr("Up 2 MHz"));
    cbScanDown->setAccessibleName(tr("Search down"));
    cbScanUp->setAccessibleName(tr("Search up"));
    cbSTOP->setAccessibleName(tr("Stop the search"));
    surveyAction_->setText(tr("Band survey..."));
    pictureAction_->setText(tr("Picture..."));
    radioAction_->setText(tr("Radio..."));

    // Same entries, same indexes, whatever the language.
    const QSignalBlocker quiet(lbRatio);
    const int index = lbRatio->count() ? lbRatio->currentIndex() : -1;
    lbRatio->clear();
    lbRatio->addItems({tr("50 kHz"), tr("31.25 kHz (slow picture search)"), tr("62.5 kHz (normal picture search)")});
    lbRatio->setCurrentIndex(index);
    if (index < 0) lbRatio->setEditText(QString());
}

void TForm1::SetTabOrder() {
    QWidget* order[] = {rbLow,  rbMid,  rbHigh, cbxFast, cbxPLLdisable, lbRatio,     cbScanDown, cbSTOP, cbScanUp,
                        cbRev,  cbRev0, cbFwd0, cbFwd,   sbFreq,        cbClipboard, lbChannel,  cbKanaloxPaste};
    for (std::size_t i = 0; i + 1 < std::size(order); ++i) setTabOrder(order[i], order[i + 1]);
}

void TForm1::ConnectSignals() {
    connect(rbLow, &QRadioButton::clicked, this, &TForm1::rbLowClick);
    connect(rbMid, &QRadioButton::clicked, this, &TForm1::rbMidClick);
    connect(rbHigh, &QRadioButton::clicked, this, &TForm1::rbHighClick);
    // A typed text that is no entry means no entry: index -1.
    connect(lbRatio, &QComboBox::editTextChanged, this,
            [this](const QString& text) { lbRatioChange(lbRatio->findText(text, Qt::MatchExactly)); });
    connect(lbRatio, &QComboBox::activated, this, [this](int index) {
        lbRatio->lineEdit()->setCursorPosition(0);  // show an entry from its start, not its end
        lbRatioChange(index);
    });
    connect(cbxFast, &QCheckBox::clicked, this, &TForm1::cbxFastClick);
    connect(cbxPLLdisable, &QCheckBox::clicked, this, &TForm1::cbxPLLdisableClick);
    connect(cbRev, &QPushButton::clicked, this, &TForm1::cbRevClick);
    connect(cbRev0, &QPushButton::clicked, this, &TForm1::cbRev0Click);
    connect(cbFwd0, &QPushButton::clicked, this, &TForm1::cbFwd0Click);
    connect(cbFwd, &QPushButton::clicked, this, &TForm1::cbFwdClick);
    connect(sbFreq, &QScrollBar::valueChanged, this, &TForm1::sbFreqChange);
    connect(lbChannel, &QComboBox::activated, this, &TForm1::lbChannelChange);
    connect(cbScanUp, &QPushButton::clicked, this, &TForm1::cbScanUpClick);
    connect(cbScanDown, &QPushButton::clicked, this, &TForm1::cbScanDownClick);
    connect(cbSTOP, &QPushButton::clicked, this, &TForm1::cbSTOPClick);
    connect(cbClipboard, &QPushButton::clicked, this, &TForm1::cbClipboardClick);
    connect(cbKanaloxPaste, &QPushButton::clicked, this, &TForm1::cbKanaloxPasteClick);
}

bool TForm1::FormCreate() {
    if (!station_.FindTuner()) {
        dialogs_.ShowMessage(text::kTunerNotFound, text::kTunerNotFoundCaption);
        return false;
    }
    if (firstArgument_ && *firstArgument_ == "/debug") {
        dialogs_.ShowInformation(text::kDevicePortPrefix + ByteToHex(station_.DevicePort()));
    }
    poller_.Install([this] { return AppIdle(); });
    if (!language_.IsEnglish()) {
        ApplyCzechCaptions();
    } else {
        ApplyEnglishPlurals();
    }
    // Band 2 (its radio button, as a click would), the default precision and
    // the channel list.
    station_.StartUp();
    ShowTunerType();
    return true;
}

// A kernel type tunes in the kernel's 62.5 kHz steps, with no fast tuning
// or PLL switch in its message: those controls are the FI1216 module's.
// The band group names the type.
void TForm1::ShowTunerType() {
    const TunerType* type = station_.TunerTypeInUse();
    if (!type) return;
    for (QWidget* w : {static_cast<QWidget*>(cbxFast), static_cast<QWidget*>(cbxPLLdisable), static_cast<QWidget*>(lbRatio)}) {
        w->setEnabled(false);
    }
    const QString name = tr("%1 (kernel tuner type %2), %3")
                             .arg(QString::fromUtf8(type->Name.data(), static_cast<qsizetype>(type->Name.size())))
                             .arg(type->Number)
                             .arg(QString::fromUtf8(TvStandardName(station_.Standard()).data(),
                                                    static_cast<qsizetype>(TvStandardName(station_.Standard()).size())));
    GroupBox1->setToolTip(name);
    GroupBox1->setAccessibleDescription(name);
}

QLocale TForm1::InterfaceLocale() const {
    return language_.IsEnglish() ? QLocale(QLocale::English, QLocale::UnitedKingdom) : QLocale(QLocale::Czech, QLocale::Czechia);
}

void TForm1::ApplyCzechCaptions() {
    if (!translator_) {
        translator_ = new QTranslator(this);
        if (translator_->load(":/i18n/rastel_cs.qm")) QCoreApplication::installTranslator(translator_);
        // Qt's own words (the file dialog's "Look in", "Save", the boxes'
        // buttons) from Qt's translations, where they are installed; without
        // them those stay English.
        auto* qt = new QTranslator(this);
        if (qt->load("qtbase_cs", QLibraryInfo::path(QLibraryInfo::TranslationsPath))) QCoreApplication::installTranslator(qt);
    }
    RetranslateUi();
}

// English has no translation, only its plural forms ("1 station").
void TForm1::ApplyEnglishPlurals() {
    if (translator_) return;
    translator_ = new QTranslator(this);
    if (translator_->load(":/i18n/rastel_en.qm")) QCoreApplication::installTranslator(translator_);
}

void TForm1::rbLowClick() { station_.PressBandButton(1); }
void TForm1::rbMidClick() { station_.PressBandButton(2); }
void TForm1::rbHighClick() { station_.PressBandButton(3); }
void TForm1::lbRatioChange(int index) { station_.SelectPrecision(index); }
void TForm1::cbxFastClick(bool checked) { station_.SetFastTuning(checked); }
void TForm1::cbxPLLdisableClick(bool checked) { station_.SetPllDisabled(checked); }
void TForm1::cbRevClick() { station_.Step(StepButton::Down2); }
void TForm1::cbRev0Click() { station_.Step(StepButton::Down); }
void TForm1::cbFwd0Click() { station_.Step(StepButton::Up); }
void TForm1::cbFwdClick() { station_.Step(StepButton::Up2); }
void TForm1::sbFreqChange(int position) { station_.TuneToScrollPosition(position); }
void TForm1::lbChannelChange(int line) {
    display_->DropChannel();
    station_.SelectChannelLine(line);
}
void TForm1::cbSTOPClick() { station_.Stop(); }

std::chrono::milliseconds TForm1::AppIdle() {
    return station_.IdlePoll();
}

void TForm1::cbScanUpClick() { station_.Search(+1); }
void TForm1::cbScanDownClick() { station_.Search(-1); }

void TForm1::cbClipboardClick() {
    if (export_) Guarded([this] { CopyFrequency(*export_, station_.State().LastFreq); });
}

void TForm1::cbKanaloxPasteClick() {
    if (export_) {
        Guarded([this] { PasteToKanalox(*export_, dialogs_, language_.IsEnglish(), station_.State().LastFreq); });
    }
}

// --- keys and closing -------------------------------------------------------

namespace {

// What shows over the windows and goes at the next key or click: a menu, an
// open list, a tool tip.
bool PopupShowing() {
    if (QApplication::activePopupWidget()) return true;
    const QWidgetList windows = QApplication::topLevelWidgets();
    return std::any_of(windows.begin(), windows.end(), [](const QWidget* w) { return w->windowType() == Qt::ToolTip && w->isVisible(); });
}

// Closed at once: QToolTip::hideText() would leave a tip up a while longer.
void CloseToolTips() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->windowType() == Qt::ToolTip && w->isVisible()) w->close();
    }
}

}  // namespace

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type == QEvent::ContextMenu && watched->isWidgetType() && IsOurs(static_cast<QWidget*>(watched))) {
        ShowContextMenu(static_cast<QWidget*>(watched), static_cast<QContextMenuEvent*>(event)->globalPos());
        return true;
    }
    if (type != QEvent::KeyPress && type != QEvent::ShortcutOverride && type != QEvent::KeyRelease) return false;
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Escape && TakesPopupsEsc(watched, type)) return true;
    if (type == QEvent::KeyPress && watched->isWidgetType() && IsOurs(static_cast<QWidget*>(watched))) FormKeyPress(key);
    return false;  // every key but a popup's Esc goes on to the focused control unchanged
}

// Esc pressed while a popup or a tool tip shows is theirs alone, in every
// window of the program: the menu or the list closes, the tip is closed here,
// and nothing else acts on the key (not this window, not the survey's or the
// picture's, not their focused controls). Whether one showed is noted where
// each press begins, at its window-system window, before any widget sees it:
// an open list closes on the key's shortcut check, and the key itself then
// goes to the window's focused control as if nothing had been open. True when
// the key is to go no further.
bool TForm1::TakesPopupsEsc(QObject* receiver, QEvent::Type type) {
    if (type == QEvent::KeyRelease) {
        escOfPopup_ = false;
        return false;
    }
    if (!receiver->isWidgetType()) {
        escOfPopup_ = PopupShowing() || (type == QEvent::KeyPress && escOfPopup_);
        if (escOfPopup_) CloseToolTips();
        return false;
    }
    if (!escOfPopup_ || type != QEvent::KeyPress) return false;
    // A popup still open takes the key itself: a menu closes on it.
    const QWidget* popup = QApplication::activePopupWidget();
    return !popup || static_cast<QWidget*>(receiver)->window() != popup;
}

// A key is the window's when its receiver sits in this window. A message box,
// a popup and the other windows are windows of their own: their keys are
// their own, so Esc there closes the box and not the program.
bool TForm1::IsOurs(const QWidget* receiver) const { return receiver && receiver->window() == this; }

void TForm1::FormKeyPress(int key) {
    if (key == Qt::Key_Escape && !closing_) {
        closing_ = true;
        QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
    }
}

void TForm1::closeEvent(QCloseEvent* event) {
    closing_ = true;
    station_.RequestClose();
    if (survey_) survey_->close();
    if (picture_) picture_->close();
    if (radio_) radio_->close();
    poller_.Shutdown();
    event->accept();
}

void TForm1::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (centred_) return;
    centred_ = true;
    if (QScreen* s = screen()) {
        const QRect area = s->availableGeometry();
        move(area.center() - QPoint(width() / 2, height() / 2));
    }
}

// --- the view ----------------------------------------------------------------

void TForm1::ShowFrequency(const std::string& text) {
    display_->SetFrequency(QString::fromStdString(text));
    if (pictureKeys_) pictureKeys_->TuningChanged();
}

void TForm1::ShowBandLimits(const std::string& low, const std::string& high) {
    const double lowMHz = QString::fromStdString(low).section(' ', 0, 0).toDouble();
    const double highMHz = QString::fromStdString(high).section(' ', 0, 0).toDouble();
    for (QWidget* w : {static_cast<QWidget*>(gFreq), static_cast<QWidget*>(sbFreq)}) {
        w->setProperty("rastelMinimum", lowMHz);
        w->setProperty("rastelMaximum", highMHz);
    }
    txLow->setText(QString::fromStdString(low));
    txLow->adjustSize();
    txHigh->setText(QString::fromStdString(high));
    txLow->setAccessibleName(tr("Band from %1").arg(QString::fromStdString(low)));
    txHigh->setAccessibleName(tr("Band up to %1").arg(QString::fromStdString(high)));
    PlaceHighLabel();
}

void TForm1::ShowBandButtons(const std::array<BandButtonText, 3>& buttons) {
    bandButtons_ = buttons;
    QRadioButton* radios[] = {rbLow, rbMid, rbHigh};
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        const QString range = QString::fromStdString(buttons[i].Range);
        radios[i]->setText(QString::fromStdString(buttons[i].Caption));
        radios[i]->setToolTip(range);
        radios[i]->setAccessibleDescription(range);
    }
}

void TForm1::PlaceHighLabel() {
    txHigh->adjustSize();
    txHigh->move(kHighLabelRightEdge - txHigh->width(), txHigh->y());
}

void TForm1::ShowFrequencyBar(int value) { display_->SetBar(value); }
void TForm1::ShowScrollPosition(int position) { display_->SetScroll(position); }

void TForm1::ShowChannelList(const std::vector<std::string>& lines) {
    lbChannel->clear();
    QStringList items;
    items.reserve(static_cast<qsizetype>(lines.size()));
    for (const std::string& line : lines) items << QString::fromStdString(line);
    lbChannel->addItems(items);
    lbChannel->view()->setMinimumWidth(lbChannel->view()->sizeHintForColumn(0) + 24);
}

void TForm1::ShowChannel(int line) { display_->SetChannel(line); }

void TForm1::ShowBand(int band) {
    QRadioButton* buttons[] = {rbLow, rbMid, rbHigh};
    if (band >= 1 && band <= 3) buttons[band - 1]->setChecked(true);
}

void TForm1::ShowPrecision(int index) {
    const QSignalBlocker quiet(lbRatio);
    lbRatio->setCurrentIndex(index);
    lbRatio->lineEdit()->setCursorPosition(0);  // an entry from its start, not its end
}

void TForm1::ShowAfcNeedle(int value) { display_->SetNeedle(value); }
void TForm1::ShowAfcColor(AfcColor color) { display_->SetNeedleColor(ToQColor(color)); }

void TForm1::EnableStop(bool enabled) { cbSTOP->setEnabled(enabled); }

void TForm1::EnableStepping(bool enabled) {
    for (QPushButton* b : {cbScanUp, cbScanDown, cbRev, cbRev0, cbFwd, cbFwd0}) b->setEnabled(enabled);
}

void TForm1::LetEventsRun() {
    display_->FlushIfDue();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void TForm1::WaitForEvents(std::chrono::milliseconds atMost) {
    display_->Flush();
    QTimer wake;  // its timer event ends the wait if no input comes
    wake.setSingleShot(true);
    wake.start(atMost);
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

// --- the station's face ----------------------------------------------------

void TForm1::Say(Severity severity, const std::string& text) {
    std::fprintf(stderr, "rastel: %s\n", text.c_str());
    if (saidOpeningRadio_) saidOpeningRadio_->emplace_back(severity, text);
    if (saidForSound_) {  // a sound panel's line
        saidForSound_->emplace_back(severity, text);
        return;
    }
    if (radio_ && radio_->On()) radio_->Said(severity, text);
}

bool TForm1::InputHeld() const { return QApplication::activeModalWidget() != nullptr; }

void TForm1::CommandsWaiting(bool waiting) {
    if (waiting == pollerHeldForCommands_) return;
    pollerHeldForCommands_ = waiting;
    if (waiting) {
        poller_.Suspend();
    } else {
        poller_.Resume();
    }
}

// A search or a survey: no idle poll, as its own loop reads the status; the
// display at the frame rate, for a search and a remote command alike.
void TForm1::WorkBegins(Work work) {
    if (work == Work::Survey) Survey();  // its window follows every survey, whoever started it
    if (work != Work::RemoteCommand) poller_.Suspend();
    pacing_.push_back(std::make_unique<PacedDisplay::Scope>(*display_));
}

void TForm1::WorkEnds(Work work) {
    if (!pacing_.empty()) pacing_.pop_back();
    if (work != Work::RemoteCommand) {
        poller_.Resume();
        display_->Flush();
    }
}

}  // namespace rastel
