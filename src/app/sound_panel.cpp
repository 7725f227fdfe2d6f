#include "app/sound_panel.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QLayout>
#include <QScreen>
#include <QShortcut>
#include <QSignalBlocker>
#include <QSlider>
#include <QTimer>
#include <QWidget>
#include <algorithm>

#include "app/tform1.h"

namespace rastel {

namespace {

// How often the picture's window looks at what the station carries: a
// station's sound is known a moment after its tune, and a look is one
// question to the card's tuner.
constexpr int kLookMillis = 500;

QString FromUtf8(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

}  // namespace

QString StationSoundText(StationSound sound) {
    const char* text = QT_TRANSLATE_NOOP("rastel::SoundPanel", "unknown");
    switch (sound) {
        case StationSound::Unknown: break;
        case StationSound::Mono: text = QT_TRANSLATE_NOOP("rastel::SoundPanel", "mono"); break;
        case StationSound::Stereo: text = QT_TRANSLATE_NOOP("rastel::SoundPanel", "stereo"); break;
        case StationSound::Bilingual: text = QT_TRANSLATE_NOOP("rastel::SoundPanel", "bilingual"); break;
        case StationSound::Sap: text = QT_TRANSLATE_NOOP("rastel::SoundPanel", "second audio programme"); break;
    }
    return QCoreApplication::translate("rastel::SoundPanel", text);
}

QString SoundModeText(SoundMode mode) {
    const char* text = QT_TRANSLATE_NOOP("rastel::SoundPanel", "Auto");
    switch (mode) {
        case SoundMode::Auto: break;
        case SoundMode::Mono: text = QT_TRANSLATE_NOOP("rastel::SoundPanel", "Mono"); break;
        case SoundMode::Stereo: text = QT_TRANSLATE_NOOP("rastel::SoundPanel", "Stereo"); break;
        case SoundMode::Lang1: text = QT_TRANSLATE_NOOP("rastel::SoundPanel", "Language 1"); break;
        case SoundMode::Lang2: text = QT_TRANSLATE_NOOP("rastel::SoundPanel", "Language 2"); break;
        case SoundMode::Both: text = QT_TRANSLATE_NOOP("rastel::SoundPanel", "Both languages"); break;
    }
    return QCoreApplication::translate("rastel::SoundPanel", text);
}

SoundPanel::SoundPanel(TForm1& form, QWidget* window, bool ownWords)
    : QObject(window), form_(form), ownWords_(ownWords) {
    words_ = nullptr;
    if (ownWords_) {
        words_ = new QLabel(window);
        words_->setObjectName("soundWords");
        words_->setTextFormat(Qt::PlainText);
    }
    mode_ = new QComboBox(window);
    mode_->setObjectName("soundMode");
    for (const SoundMode m : {SoundMode::Auto, SoundMode::Mono, SoundMode::Stereo, SoundMode::Lang1, SoundMode::Lang2,
                              SoundMode::Both}) {
        mode_->addItem(SoundModeText(m), static_cast<int>(m));
    }
    // Where the listener has chosen none the card plays what it chose.
    mode_->setPlaceholderText(tr("The card's own"));
    mode_->setAccessibleName(tr("Sound mode"));
    mode_->setToolTip(tr("The sound mode you listen in"));
    mute_ = new QPushButton(tr("Mute"), window);
    mute_->setObjectName("soundMute");
    mute_->setCheckable(true);
    mute_->setAccessibleName(tr("Mute the sound"));
    mute_->setToolTip(tr("Mute the sound (M)"));
    volume_ = new QSlider(Qt::Horizontal, window);
    volume_->setObjectName("soundVolume");
    volume_->setRange(0, 100);
    volume_->setPageStep(10);
    volume_->setMaximumWidth(120);
    volume_->setAccessibleName(tr("Volume"));
    line_ = new QLabel(window);
    line_->setObjectName("soundLine");
    line_->setWordWrap(true);
    line_->setTextFormat(Qt::PlainText);
    line_->hide();
    look_ = new QTimer(this);
    look_->setInterval(kLookMillis);

    // M mutes wherever the focus is in the window, as the button does.
    auto* mKey = new QShortcut(QKeySequence(Qt::Key_M), window);
    mKey->setContext(Qt::WindowShortcut);
    connect(mKey, &QShortcut::activated, this, &SoundPanel::ToggleMute);
    connect(mute_, &QPushButton::clicked, this, &SoundPanel::ToggleMute);
    connect(volume_, &QSlider::valueChanged, this, [this](int percent) {
        Tuner().SetSoundVolume(percent);
        form_.SoundFollows();
    });
    connect(mode_, &QComboBox::activated, this, &SoundPanel::ChooseMode);
    connect(look_, &QTimer::timeout, this, &SoundPanel::Look);
    form_.JoinSound(this);
    ShowSound(StationSound::Unknown);
    Follow();
}

SoundPanel::~SoundPanel() {
    lease_.reset();  // its ended has run for the last time once this returns
    form_.LeaveSound(this);
}

Station& SoundPanel::Tuner() { return form_.Tuner(); }

template <typename F>
auto SoundPanel::Asking(F&& call) {
    TForm1::SaidLines said;
    TForm1::SaidLines* before = form_.DivertSaid(&said);
    struct Back {
        TForm1& form;
        TForm1::SaidLines* to;
        ~Back() { form.DivertSaid(to); }
    } back{form_, before};
    auto result = call();
    // The window says what it is about: the station's "sound: " is for a terminal.
    std::string last = said.empty() ? std::string() : said.back().second;
    if (last.starts_with("sound: ")) last.erase(0, 7);
    saidNow_ = FromUtf8(last);
    return result;
}

void SoundPanel::Begin() {
    if (lease_) return;
    std::string why;
    // Called on the sound's own thread: it only asks the window's loop to look.
    lease_ = Asking([&] {
        return Tuner().LeaseSound([this] { QMetaObject::invokeMethod(this, [this] { Ended(); }, Qt::QueuedConnection); },
                                  why);
    });
    trouble_ = lease_ ? QString() : tr("No sound: %1").arg(FromUtf8(why));
    note_.clear();
    ShowLine();
    Follow();
    if (ownWords_) {
        lookedAt_.reset();
        Look();
        look_->start();
    }
}

void SoundPanel::End() {
    look_->stop();
    lease_.reset();
}

void SoundPanel::Ended() {
    if (!lease_) return;
    const std::string lost = lease_->Lost();
    if (lost.empty()) return;  // the end of a loop let go before this one
    (void)Asking([&] { return Tuner().SoundEnded(); });
    lease_.reset();
    trouble_ = tr("The sound has ended: %1. Tuning goes on without it.").arg(FromUtf8(lost));
    ShowLine();
}

// What the station tuned carries, and what the station says of the mode
// there; a station of its own clears what was said of the last one.
void SoundPanel::Look() {
    Station& station = Tuner();
    // A search or a survey has the tuner, and the radio reads its own.
    if (station.Busy() || station.RadioOpen()) return;
    const double at = station.State().LastFreq;
    if (lookedAt_ != at) {
        lookedAt_ = at;
        note_.clear();
    }
    const StationSound sound = Asking([&] { return station.SoundNow(); });
    if (!saidNow_.isEmpty()) note_ = saidNow_;
    ShowSound(sound);
    ShowLine();
}

void SoundPanel::ShowSound(StationSound sound) {
    sound_ = sound;
    ShowLine();
}

void SoundPanel::SetLineInWords(bool in) {
    lineInWords_ = in && words_;
    ShowLine();
}

void SoundPanel::ChooseMode(int index) {
    const auto mode = static_cast<SoundMode>(mode_->itemData(index).toInt());
    const RemoteTarget::Outcome outcome = Asking([&] { return Tuner().SetSoundMode(mode); });
    // A mode set in silence clears what was said of the last; one that
    // could not be set keeps why, which the station says once.
    if (!saidNow_.isEmpty()) {
        note_ = saidNow_;
    } else if (outcome == RemoteTarget::Outcome::Done) {
        note_.clear();
    }
    ShowLine();
    form_.SoundFollows();
}

void SoundPanel::ToggleMute() {
    Tuner().SetSoundMuted(!Tuner().SoundMuted());
    form_.SoundFollows();
}

void SoundPanel::Follow() {
    Station& station = Tuner();
    {
        const QSignalBlocker quiet(mute_);
        mute_->setChecked(station.SoundMuted());
    }
    {
        const QSignalBlocker quiet(volume_);
        volume_->setValue(station.SoundVolume());
    }
    const std::optional<SoundMode> mode = station.ListenerSoundMode();
    const int index = mode ? mode_->findData(static_cast<int>(*mode)) : -1;
    if (mode_->currentIndex() != index) {
        const QSignalBlocker quiet(mode_);
        mode_->setCurrentIndex(index);
    }
}

// What was said of the mode at this station, else what stands in the
// sound's way; nothing takes no room.
void SoundPanel::ShowLine() {
    bool changed = false;
    QString line = note_.isEmpty() ? trouble_ : note_;
    if (words_) {
        QString words = tr("Sound: %1").arg(StationSoundText(sound_));
        if (lineInWords_ && !line.isEmpty()) {
            words += ". " + line;
            line.clear();
        }
        if (words_->text() != words) {
            words_->setText(words);
            words_->setAccessibleName(words);
            changed = true;
        }
    }
    if (line_->text() != line) {
        line_->setText(line);
        changed = true;
    }
    line_->setVisible(!line.isEmpty());
    if (changed) Fit();
}

// A line that came after the window was placed may want more room than its
// labels have: the window grows by what they lack, within the screen, rather
// than cut a reason short or take the room from the picture or the list.
// Measured before the layout hands the labels their new heights, at the
// cost of whatever stretches beside them.
void SoundPanel::Fit() {
    QWidget* window = line_->window();
    QLayout* layout = window->layout();
    if (!layout || !window->isVisible() || window->isMaximized() || window->isFullScreen()) return;
    int lack = 0;
    for (const QLabel* label : window->findChildren<QLabel*>()) {
        if (label->isVisible() && label->wordWrap() && label->width() > 0) {
            lack += std::max(0, label->heightForWidth(label->width()) - label->height());
        }
    }
    // A label just shown has no height of its own yet.
    if (line_->isVisible() && line_->height() == 0) lack += line_->heightForWidth(window->width());
    if (lack == 0) return;
    const int need = window->height() + lack;
    const QScreen* screen = window->screen();
    const int room = screen ? screen->availableGeometry().height() - (window->frameGeometry().height() - window->height())
                            : need;
    window->resize(window->width(), std::min(need, room));
    if (screen) {
        // Up as far as it grew past the screen's bottom.
        const QRect area = screen->availableGeometry();
        const QRect frame = window->frameGeometry();
        if (frame.bottom() > area.bottom()) window->move(frame.left(), std::max(area.top(), frame.top() - (frame.bottom() - area.bottom())));
    }
}

// ---- The main window's part: one mute, one volume, one mode for every panel ----

void TForm1::JoinSound(SoundPanel* panel) { soundPanels_.push_back(panel); }

void TForm1::LeaveSound(SoundPanel* panel) { std::erase(soundPanels_, panel); }

void TForm1::SoundFollows() {
    for (SoundPanel* panel : soundPanels_) panel->Follow();
}

}  // namespace rastel
