#include "app/radio_window.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <cmath>

#include "app/accessible.h"
#include "app/look.h"
#include "app/sound_panel.h"
#include "app/tform1.h"

namespace rastel {

namespace {

// How long a survey waits on each station for its name before it goes on:
// a name takes four groups, a third of a second on a clean signal, and a
// station with radio text sends as many text groups between them.
constexpr std::chrono::milliseconds kSurveyNameWait{2000};
// The signal's poll while nothing else reads the tuner.
constexpr int kPollMillis = 200;
constexpr int kStepsOfOneMHz = 20;

QString FromUtf8(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

}  // namespace

QString RadioFrequencyText(double mhz) {
    // QString::number never follows the user's locale.
    return QString::number(mhz, 'f', 2) + " MHz";
}

RadioWindow::RadioWindow(TForm1& form) : QWidget(nullptr, Qt::Window), form_(form) {
    setObjectName("RadioWindow");
    setWindowTitle(tr("Radio"));

    frequency_ = new QLabel(this);
    frequency_->setObjectName("radioFrequency");
    QFont large = frequency_->font();
    large.setPixelSize(large.pixelSize() > 0 ? large.pixelSize() * 3 : 33);
    large.setBold(true);
    frequency_->setFont(large);
    frequency_->setTextFormat(Qt::PlainText);
    stereo_ = new QLabel(this);
    stereo_->setObjectName("radioStereo");
    stereo_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    name_ = new QLabel(this);
    name_->setObjectName("radioName");
    QFont nameFont = name_->font();
    nameFont.setPixelSize(nameFont.pixelSize() > 0 ? nameFont.pixelSize() * 2 : 22);
    nameFont.setBold(true);
    name_->setFont(nameFont);
    name_->setTextFormat(Qt::PlainText);
    // The name's line keeps its height while no name is shown.
    name_->setMinimumHeight(QFontMetrics(nameFont).height());
    text_ = new QLabel(this);
    text_->setObjectName("radioText");
    text_->setWordWrap(true);
    text_->setTextFormat(Qt::PlainText);
    text_->setMinimumHeight(2 * text_->fontMetrics().height());
    text_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Made in the order they are read in, which is the order a screen reader
    // lists them in.
    auto* signalLabel = new QLabel(tr("Signal:"), this);
    signal_ = new QProgressBar(this);
    signal_->setObjectName("radioSignal");
    signal_->setRange(0, 100);
    signal_->setValue(0);
    signal_->setTextVisible(true);
    signalLabel->setBuddy(signal_);

    const RadioBand& band = form_.Tuner().RadioBandInUse();
    low_ = new QLabel(RadioFrequencyText(band.Low), this);
    band_ = new QScrollBar(Qt::Horizontal, this);
    band_->setObjectName("radioBand");
    // One unit per arrow or track click, as the main window's.
    auto* scrollStyle = new RastelStyle;
    scrollStyle->setParent(band_);
    band_->setStyle(scrollStyle);
    band_->setRange(0, static_cast<int>(std::lround((band.High - band.Low) / kRadioStep)));
    band_->setSingleStep(1);
    band_->setPageStep(kStepsOfOneMHz);
    band_->setInvertedControls(false);
    band_->setFocusPolicy(Qt::StrongFocus);
    band_->setMinimumWidth(240);
    // The band in MHz for a screen reader (see accessible.h), marked before
    // any reader asks, so the scroll bar gets its own interface.
    band_->setProperty("rastelValueText", QString());
    band_->setProperty("rastelMinimum", band.Low);
    band_->setProperty("rastelMaximum", band.High);
    band_->setProperty("rastelStep", kRadioStep);
    band_->installEventFilter(this);
    high_ = new QLabel(RadioFrequencyText(band.High), this);

    searchDown_ = new QPushButton(tr("<< Search"), this);
    stop_ = new QPushButton("STOP", this);
    stop_->setEnabled(false);
    searchUp_ = new QPushButton(tr("Search >>"), this);
    down1M_ = new QPushButton(QString::fromUtf8("\u22121 MHz"), this);
    down_ = new QPushButton(QString::fromUtf8("\u221250 kHz"), this);
    up_ = new QPushButton("+50 kHz", this);
    up1M_ = new QPushButton("+1 MHz", this);
    auto* listLabel = new QLabel(tr("Stations:"), this);
    survey_ = new QPushButton(tr("Survey"), this);
    list_ = new QListWidget(this);
    list_->setObjectName("radioStations");
    list_->setMinimumHeight(6 * list_->fontMetrics().height());
    listLabel->setBuddy(list_);
    status_ = new QLabel(this);
    status_->setObjectName("radioStatus");
    status_->setWordWrap(true);
    status_->setTextFormat(Qt::PlainText);

    // What a screen reader calls the controls whose captions are signs.
    band_->setAccessibleName(tr("Frequency"));
    signal_->setAccessibleName(tr("Signal"));
    down1M_->setAccessibleName(tr("Down 1 MHz"));
    down_->setAccessibleName(tr("Down 50 kHz"));
    up_->setAccessibleName(tr("Up 50 kHz"));
    up1M_->setAccessibleName(tr("Up 1 MHz"));
    searchDown_->setAccessibleName(tr("Search down"));
    searchUp_->setAccessibleName(tr("Search up"));
    stop_->setAccessibleName(tr("Stop the search"));
    survey_->setAccessibleName(tr("Survey the band"));
    list_->setAccessibleName(tr("Stations"));
    low_->setAccessibleName(tr("Band from %1").arg(low_->text()));
    high_->setAccessibleName(tr("Band up to %1").arg(high_->text()));

    auto* top = new QHBoxLayout;
    top->addWidget(frequency_, 1);
    top->addWidget(stereo_);
    auto* signalRow = new QHBoxLayout;
    signalRow->addWidget(signalLabel);
    signalRow->addWidget(signal_, 1);
    auto* bandRow = new QHBoxLayout;
    bandRow->addWidget(low_);
    bandRow->addWidget(band_, 1);
    bandRow->addWidget(high_);
    // As on the main window: the search above, the steps below it on either side.
    auto* searchRow = new QHBoxLayout;
    searchRow->addStretch(1);
    for (QPushButton* b : {searchDown_, stop_, searchUp_}) searchRow->addWidget(b);
    searchRow->addStretch(1);
    auto* stepRow = new QHBoxLayout;
    stepRow->addWidget(down1M_);
    stepRow->addWidget(down_);
    stepRow->addStretch(1);
    stepRow->addWidget(up_);
    stepRow->addWidget(up1M_);
    auto* listRow = new QHBoxLayout;
    listRow->addWidget(listLabel);
    listRow->addStretch(1);
    listRow->addWidget(survey_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(name_);
    layout->addWidget(text_);
    layout->addLayout(signalRow);
    layout->addLayout(bandRow);
    layout->addLayout(searchRow);
    layout->addLayout(stepRow);
    layout->addLayout(listRow);
    layout->addWidget(list_, 1);
    layout->addWidget(status_);

    setTabOrder(band_, searchUp_);
    connect(down1M_, &QPushButton::clicked, this, [this] { Step(-kStepsOfOneMHz); });
    connect(down_, &QPushButton::clicked, this, [this] { Step(-1); });
    connect(up_, &QPushButton::clicked, this, [this] { Step(+1); });
    connect(up1M_, &QPushButton::clicked, this, [this] { Step(+kStepsOfOneMHz); });
    connect(searchDown_, &QPushButton::clicked, this, [this] { Search(false); });
    connect(searchUp_, &QPushButton::clicked, this, [this] { Search(true); });
    connect(stop_, &QPushButton::clicked, this, &RadioWindow::Stop);
    connect(survey_, &QPushButton::clicked, this, &RadioWindow::RunSurvey);
    connect(band_, &QScrollBar::valueChanged, this, [this](int position) {
        Tune(Tuner().RadioBandInUse().Low + position * kRadioStep);
    });
    // A click on a line tunes there, and so do Enter and a double click.
    connect(list_, &QListWidget::itemClicked, this, &RadioWindow::Pick);
    connect(list_, &QListWidget::itemActivated, this, &RadioWindow::Pick);
    poll_.setInterval(kPollMillis);
    connect(&poll_, &QTimer::timeout, this, &RadioWindow::Poll);

    // ---- The card's sound: the mode beside the stereo, mute and volume below the signal ----
    sound_ = new SoundPanel(form_, this, false);
    top->addWidget(sound_->Mode());
    auto* soundRow = new QHBoxLayout;
    soundRow->addStretch(1);
    soundRow->addWidget(sound_->Mute());
    soundRow->addWidget(sound_->Volume());
    layout->insertLayout(layout->indexOf(signalRow) + 1, soundRow);
    layout->insertWidget(layout->indexOf(status_), sound_->Line());
    // ---- end of the sound's block ----

    ShowSignal(std::nullopt);
    ShowRds({});
    resize(420, 460);
}

RadioWindow::~RadioWindow() {
    poll_.stop();
    lease_.reset();  // its waker has run for the last time once this returns
    if (on_) Tuner().CloseRadio();
}

Station& RadioWindow::Tuner() { return form_.Tuner(); }

void RadioWindow::Begin(const std::vector<std::string>& warnings) {
    on_ = true;
    closePending_ = false;
    picked_.reset();
    status_->clear();
    for (const std::string& w : warnings) Said(Severity::Warning, w);
    std::string why;
    // Called on the feed's thread: it only asks this window's loop to look,
    // once however many shots come before it does.
    lease_ = Tuner().LeaseRds(
        [this] {
            if (!wakePending_.exchange(true)) QMetaObject::invokeMethod(this, [this] { RdsArrived(); }, Qt::QueuedConnection);
        },
        why);
    rdsWhy_ = lease_ ? QString() : tr("No RDS: %1").arg(FromUtf8(why));
    ShowRds({});
    const RadioBand& band = Tuner().RadioBandInUse();
    const std::optional<double> at = Tuner().RadioFrequency();
    const double start = at ? *at : lastTuned_ && *lastTuned_ >= band.Low && *lastTuned_ <= band.High ? *lastTuned_ : band.Low;
    Tune(start);
    ShowBusy(Tuner().Busy());
    poll_.start();
    sound_->Begin();  // the radio's sound while the window has it
}

void RadioWindow::Said(Severity, const std::string& text) {
    const QString line = FromUtf8(text);
    if (status_->text() != line) status_->setText(line);
}

void RadioWindow::Tune(double mhz) {
    if (!on_) return;
    const RemoteTarget::Outcome outcome = Tuner().RadioTune(mhz);
    ShowFrequency();
    if (outcome == RemoteTarget::Outcome::Done) {
        ShowRds({});  // the last station's name is not this one's
        Poll();
    }
}

void RadioWindow::Step(int steps) {
    if (!on_) return;
    if (Tuner().RadioStep(steps) == RemoteTarget::Outcome::Done) {
        ShowRds({});
        Poll();
    }
    ShowFrequency();
}

void RadioWindow::Search(bool up) {
    if (!on_ || Tuner().Busy()) return;
    status_->setText(up ? tr("Searching up...") : tr("Searching down..."));
    std::optional<RadioStation> found;
    ShowBusy(true);  // before the search's first step lets the events run
    const RemoteTarget::Outcome outcome = Tuner().RadioSearch(up, found);
    ShowRds({});
    ShowFrequency();
    const QString at = RadioFrequencyText(Tuner().RadioFrequency().value_or(Tuner().RadioBandInUse().Low));
    switch (outcome) {
        case RemoteTarget::Outcome::Done:
            status_->setText(found ? tr("A station at %1").arg(at)
                                   : up ? tr("No station up to the band's end: back at %1").arg(at)
                                        : tr("No station down to the band's start: back at %1").arg(at));
            break;
        case RemoteTarget::Outcome::Stopped: status_->setText(tr("Stopped at %1").arg(at)); break;
        default: break;  // a failure is said by the station, a refusal needs no words
    }
    AfterWork();
}

void RadioWindow::Stop() { Tuner().Stop(); }

void RadioWindow::RunSurvey() {
    if (!on_ || Tuner().Busy()) return;
    stations_.clear();
    list_->clear();
    picked_.reset();
    status_->setText(tr("Surveying the band..."));
    ShowBusy(true);
    std::vector<Station::RadioFind> found;
    const RemoteTarget::Outcome outcome = Tuner().RadioSurvey(found, kSurveyNameWait, [this](const Station::RadioFind& find) {
        stations_.push_back(find);
        // The names in a column: a figure space stands for the hundreds' digit
        // below 100 MHz (the font's digits are all as wide); a screen reader
        // reads the line without it.
        const QString line = LineOf(find);
        auto* item = new QListWidgetItem(find.Station.Mhz < 100 ? QChar(0x2007) + line : line, list_);
        item->setData(Qt::AccessibleTextRole, line);
        item->setData(Qt::UserRole, find.Station.Mhz);
        ShowFrequency();
    });
    stations_ = found;
    ShowRds({});
    ShowFrequency();
    const int n = static_cast<int>(stations_.size());
    switch (outcome) {
        case RemoteTarget::Outcome::Done: status_->setText(tr("Survey done, stations found: %1").arg(n)); break;
        case RemoteTarget::Outcome::Stopped: status_->setText(tr("Survey stopped, stations found: %1").arg(n)); break;
        default: break;
    }
    AfterWork();
}

// The line of a station: its frequency, and its name when its RDS gave it whole.
QString RadioWindow::LineOf(const Station::RadioFind& find) const {
    QString line = RadioFrequencyText(find.Station.Mhz);
    if (find.Rds && find.Rds->psComplete && !find.Rds->ps.empty()) line += "   " + FromUtf8(find.Rds->ps);
    return line;
}

void RadioWindow::Pick(QListWidgetItem* item) {
    if (!item) return;
    const double mhz = item->data(Qt::UserRole).toDouble();
    // During the survey the station it is on is the survey's: the pick waits for its end.
    if (Tuner().Busy()) {
        picked_ = mhz;
        return;
    }
    Tune(mhz);
}

// After a search or a survey: the controls again, the close the user asked
// for meanwhile, the station picked meanwhile.
void RadioWindow::AfterWork() {
    ShowBusy(Tuner().Busy());
    if (closePending_) {
        closePending_ = false;
        Finish();
        return;
    }
    if (picked_) {
        const double mhz = *picked_;
        picked_.reset();
        Tune(mhz);
    }
    Poll();
}

void RadioWindow::ShowBusy(bool busy) {
    for (QWidget* w : {static_cast<QWidget*>(down1M_), static_cast<QWidget*>(down_), static_cast<QWidget*>(searchDown_),
                       static_cast<QWidget*>(searchUp_), static_cast<QWidget*>(up_), static_cast<QWidget*>(up1M_),
                       static_cast<QWidget*>(survey_), static_cast<QWidget*>(band_)}) {
        w->setEnabled(on_ && !busy);
    }
    stop_->setEnabled(on_ && busy);
}

// The signal, read while nothing else reads the tuner; the frequency, which
// a search moves, at every turn.
void RadioWindow::Poll() {
    if (!on_) return;
    ShowFrequency();
    if (Tuner().Busy()) return;
    ShowSignal(Tuner().RadioSignalNow());
}

void RadioWindow::ShowFrequency() {
    const std::optional<double> mhz = Tuner().RadioFrequency();
    const QString text = mhz ? RadioFrequencyText(*mhz) : QStringLiteral("\u2013");
    if (frequency_->text() != text) {
        frequency_->setText(text);
        frequency_->setAccessibleName(tr("Frequency: %1").arg(text));
    }
    if (!mhz) return;
    const RadioBand& band = Tuner().RadioBandInUse();
    const int position = static_cast<int>(std::lround((*mhz - band.Low) / kRadioStep));
    if (band_->value() != position) {
        const QSignalBlocker quiet(band_);  // shown, not asked for
        band_->setValue(position);
    }
    SetAccessibleValue(band_, text, *mhz);
}

void RadioWindow::ShowSignal(const std::optional<RadioSignal>& signal) {
    const int percent = signal ? signal->Percent : 0;
    const QString format = signal ? QStringLiteral("%p %") : tr("no reading");
    if (signal_->value() != percent) signal_->setValue(percent);
    if (signal_->format() != format) signal_->setFormat(format);
    const QString said = signal ? tr("%1 %").arg(percent) : tr("no reading");
    if (signal_->accessibleDescription() != said) signal_->setAccessibleDescription(said);
    // What the station carries, in the sound's words: FM's pilot tells stereo from mono.
    QString stereo = StationSoundText(!signal ? StationSound::Unknown : signal->Stereo ? StationSound::Stereo : StationSound::Mono);
    stereo[0] = stereo[0].toUpper();
    if (stereo_->text() != stereo) {
        stereo_->setText(stereo);
        stereo_->setAccessibleName(!signal ? tr("Reception: no reading") : tr("Reception: %1").arg(stereo));
    }
}

void RadioWindow::RdsArrived() {
    wakePending_ = false;
    if (!lease_) return;
    SharedRds shot;
    if (lease_->Latest(shot)) ShowRds(shot->state);
    if (const std::string lost = lease_->Lost(); !lost.empty()) {
        rdsWhy_ = tr("No RDS: %1").arg(FromUtf8(lost));
        lease_.reset();
        ShowRds({});
    }
}

// The name once it is whole, the text once it is whole; where there is no
// RDS, why.
void RadioWindow::ShowRds(const RdsState& state) {
    const QString name = state.psComplete ? FromUtf8(state.ps) : QString();
    if (name_->text() != name) name_->setText(name);
    const QString nameSaid = name.isEmpty() ? tr("Station name: none received") : tr("Station name: %1").arg(name);
    if (name_->accessibleName() != nameSaid) name_->setAccessibleName(nameSaid);
    QString text = state.rtComplete ? FromUtf8(state.rt) : QString();
    if (text.isEmpty() && !rdsWhy_.isEmpty()) text = rdsWhy_;
    if (text_->text() != text) text_->setText(text);
    const QString textSaid = text.isEmpty() ? tr("Radio text: none received") : tr("Radio text: %1").arg(text);
    if (text_->accessibleName() != textSaid) text_->setAccessibleName(textSaid);
}

void RadioWindow::Finish() {
    if (!on_) return;
    poll_.stop();
    lease_.reset();
    wakePending_ = false;
    lastTuned_ = Tuner().RadioFrequency();
    sound_->End();
    Tuner().CloseRadio();
    on_ = false;
    ShowBusy(false);
    ShowSignal(std::nullopt);
    emit radioClosed();
}

void RadioWindow::closeEvent(QCloseEvent* event) {
    // A search or survey running ends at its next step, and the radio with it.
    if (on_ && Tuner().Busy()) {
        closePending_ = true;
        Stop();
    } else {
        Finish();
    }
    event->accept();
}

void RadioWindow::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Up: Step(+1); return;
        case Qt::Key_Down: Step(-1); return;
        case Qt::Key_PageUp: Search(true); return;
        case Qt::Key_PageDown: Search(false); return;
        case Qt::Key_Escape: close(); return;
        default: QWidget::keyPressEvent(event);
    }
}

// The scroll bar would take Up, Down and the page keys for itself: they are
// the window's, the same wherever the focus is, but in the list of stations.
bool RadioWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == band_ && event->type() == QEvent::KeyPress) {
        switch (static_cast<QKeyEvent*>(event)->key()) {
            case Qt::Key_Up:
            case Qt::Key_Down:
            case Qt::Key_PageUp:
            case Qt::Key_PageDown: keyPressEvent(static_cast<QKeyEvent*>(event)); return true;
            default: break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace rastel
