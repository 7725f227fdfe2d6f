/*
 * Shows a band survey that the station runs. The station reports back through SurveyStarted,
 * SurveyProgress, SurveyStationFound, SurveySampled and SurveyFinished, in that order. The window
 * keeps its own copy of the stations in stations_, and ShowStations mirrors that copy into the
 * table and the band map. A station picked in the map or the table tunes the station; a pick made
 * during a survey is also kept in picked_ and tuned again when the survey finishes. Results are
 * copied as tab-separated text, or saved in one of six formats through ChooseSave, Save and Write.
 */
#include "app/survey_window.h"

#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>

#include "app/band_map.h"
#include "app/picture_window.h"
#include "app/tform1.h"
#include "common/format_freq.h"
#include "common/output_file.h"
#include "survey/station_lists.h"

namespace rastel {

namespace {
// Index of the sixth header, "Picture"; the click handler and the icon code in ShowStations both
// depend on it.
constexpr int kPictureColumn = 5;

QImage ImageOf(const RgbFrame& frame) {
    // Rows are tightly packed RGB888, so the stride is width*3 (an 80-wide thumbnail gives 240
    // bytes); copy() detaches the image from frame.rgb so it outlives the frame.
    return QImage(frame.rgb.data(), frame.width, frame.height, frame.width * 3, QImage::Format_RGB888).copy();
}
}  // namespace

SurveyWindow::SurveyWindow(TForm1& form) : QWidget(nullptr, Qt::Window), form_(form) {
    setObjectName("SurveyWindow");
    setWindowTitle(tr("Band survey"));
    band_ = new QComboBox(this);
    // The bands as the main window's buttons name them.
    band_->addItems({tr("All bands"), tr("Low"), tr("Middle"), tr("High")});
    needPicture_ = new QCheckBox(tr("Only stations with a picture"), this);
    needPicture_->setChecked(form.Tuner().Settings().needPicture);
    needPicture_->setToolTip(tr("A carrier that shows no picture (a sound carrier, a modulator with no video) is not filed"));
    // When no picture is configured, the box stays disabled but keeps its saved setting, which
    // StartClicked still reads.
    needPicture_->setEnabled(form.Tuner().PictureConfigured());
    start_ = new QPushButton(tr("Start"), this);
    stop_ = new QPushButton(tr("Stop"), this);
    stop_->setEnabled(false);
    progress_ = new QProgressBar(this);
    // A range of 0 to 1000 gives tenths of a percent; SurveyProgress scales the fraction by the
    // same 1000.
    progress_->setRange(0, 1000);
    progress_->setValue(0);
    progress_->setFormat(tr("Not started"));
    progress_->setTextVisible(true);

    // Six columns, matching the six cells built in ShowStations and its loop over c < 6.
    table_ = new QTableWidget(0, 6, this);
    table_->setHorizontalHeaderLabels({tr("Frequency"), tr("Channel"), tr("Offset"), tr("Lock"), tr("AFC"), tr("Picture")});
    table_->setIconSize(QSize(80, 60));
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->verticalHeader()->setVisible(false);
    table_->horizontalHeader()->setStretchLastSection(true);
    map_ = new BandMap(text::SheetWords(form_.English()), this);
    map_->ShowRange(form_.Tuner().State().Lowest(), form_.Tuner().State().Highest());  // a kernel type's own range
    zoom_ = new QComboBox(this);
    zoom_->addItems({tr("Whole range"), tr("Low"), tr("Middle"), tr("High")});
    save_ = new QPushButton(tr("Save as..."), this);
    copy_ = new QPushButton(tr("Copy"), this);

    auto* controls = new QHBoxLayout;
    // On Linux a list is named by the label it is the buddy of (Qt's AT-SPI
    // bridge gives a combo box its current entry as its name).
    auto* bandLabel = new QLabel(tr("Survey:"), this);
    bandLabel->setBuddy(band_);
    controls->addWidget(bandLabel);
    controls->addWidget(band_);
    controls->addWidget(needPicture_);
    controls->addWidget(start_);
    controls->addWidget(stop_);
    controls->addWidget(progress_, 1);
    auto* mapBar = new QHBoxLayout;
    auto* mapLabel = new QLabel(tr("Band map:"), this);
    mapLabel->setBuddy(zoom_);
    mapBar->addWidget(mapLabel);
    mapBar->addWidget(zoom_);
    mapBar->addStretch(1);
    mapBar->addWidget(copy_);
    mapBar->addWidget(save_);
    auto* mapPart = new QWidget(this);
    auto* mapLayout = new QVBoxLayout(mapPart);
    mapLayout->setContentsMargins(0, 0, 0, 0);
    mapLayout->addLayout(mapBar);
    mapLayout->addWidget(map_, 1);
    progress_->setAccessibleName(tr("Survey progress"));
    table_->setAccessibleName(tr("Stations"));
    map_->setAccessibleName(tr("Band map"));
    // Starts with an empty map before any survey has run.
    map_->SetStations({});
    band_->setAccessibleName(tr("Bands to survey"));
    zoom_->setAccessibleName(tr("Band map range"));
    auto* split = new QSplitter(Qt::Vertical, this);
    split->setAccessibleName(tr("Stations and band map"));
    split->addWidget(table_);
    split->addWidget(mapPart);
    // Room the window gains goes to the stations and the map alike: a long
    // survey's rows are what the user reads.
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(controls);
    layout->addWidget(split, 1);
    resize(720, 520);

    connect(start_, &QPushButton::clicked, this, &SurveyWindow::StartClicked);
    connect(stop_, &QPushButton::clicked, this, &SurveyWindow::StopSurvey);
    connect(save_, &QPushButton::clicked, this, &SurveyWindow::SaveAs);
    connect(copy_, &QPushButton::clicked, this, &SurveyWindow::Copy);
    connect(zoom_, &QComboBox::currentIndexChanged, this, &SurveyWindow::Zoom);
    connect(map_, &BandMap::stationClicked, this, &SurveyWindow::Pick);
    // A click on a station's picture tunes there and shows it live.
    connect(table_, &QTableWidget::cellClicked, this, [this](int row, int column) {
        // Only the picture column and rows that exist in stations_ react; the row index equals the
        // index into stations_.
        if (column != kPictureColumn || row < 0 || row >= static_cast<int>(stations_.size())) return;
        // A row with no picture has nothing to watch, so it does nothing.
        if (!stations_[static_cast<std::size_t>(row)].pictured) return;
        Pick(stations_[static_cast<std::size_t>(row)].mhz);
        form_.OpenPicture();
    });
    // Enter on a row tunes there, as a double-click does (both are the view's "activated").
    connect(table_, &QTableWidget::activated, this, [this](const QModelIndex& index) {
        const int row = index.row();
        if (row >= 0 && row < static_cast<int>(stations_.size())) Pick(stations_[static_cast<std::size_t>(row)].mhz);
    });
}

// Clears the last result and any earlier pick, so nothing from a previous survey is retuned at
// this one's end; the buttons follow the station's reports, not the clicks.
void SurveyWindow::SurveyStarted(int band) {
    band_->setCurrentIndex(band);
    stations_.clear();
    picked_.reset();
    map_->Clear();
    ShowStations();
    start_->setEnabled(false);
    stop_->setEnabled(true);
}

void SurveyWindow::SurveyFinished(const SurveyResult& result) {
    start_->setEnabled(true);
    stop_->setEnabled(false);
    const bool pictureNeededAndLost = result.PictureNeededButLost();
    // Without the picture it needs, the survey would have filed every carrier.
    stations_ = pictureNeededAndLost || !result.error.empty() ? std::vector<SurveyStation>{} : result.stations;
    samples_ = result.samples;
    // The samples and the finishing time are kept for Save, which passes them to WriteSurvey.
    surveyed_ = std::time(nullptr);
    ShowStations();
    const int n = static_cast<int>(stations_.size());
    const QString lost = QString::fromStdString(result.pictureLost);
    // A survey cut short keeps the part of the range it covered on the bar.
    QString said;
    if (!result.error.empty()) {
        said = tr("Failed: %1").arg(QString::fromStdString(result.error));
    } else if (pictureNeededAndLost) {
        said = tr("No picture: %1. Nothing is filed: only stations with a picture were asked for").arg(lost);
    } else if (result.stopped) {
        // %p is the progress bar's own percent placeholder, so the bar text keeps the value
        // reached when the survey stopped; %n is tr's plural count, so n = 1 and n = 3 can take
        // different wording.
        said = tr("Stopped at %p %: %n station(s)", "", n);
    } else if (result.transferFailed) {
        said = tr("Ended by failed transfers at %p %: %n station(s)", "", n);
    } else if (!lost.isEmpty()) {
        said = tr("Done: %n station(s); the picture was lost: %1", "", n).arg(lost);
    } else {
        said = tr("Done: %n station(s)", "", n);
    }
    progress_->setFormat(said);
    // A station picked while the survey ran is where the user wants to be.
    if (picked_ && !form_.Tuner().State().CloseRequested) form_.Tuner().TuneTo(*picked_);
    picked_.reset();
}

// The result is not used; the buttons change only when the station calls SurveyStarted and
// SurveyFinished.
void SurveyWindow::StartClicked() { (void)form_.Tuner().RunSurvey(band_->currentIndex(), needPicture_->isChecked()); }

void SurveyWindow::StopSurvey() {
    // Stop is sent only while a survey runs, so closing the window or pressing Escape with no
    // survey does not stop other work.
    if (form_.Tuner().SurveyRunning()) form_.Tuner().Stop();
}

void SurveyWindow::SurveyProgress(double fraction, std::chrono::milliseconds left) {
    progress_->setValue(static_cast<int>(fraction * 1000));
    // Rounds up to whole seconds: 1001 ms gives 2 s, and 125000 ms gives 125 s, shown as "2:05".
    const long long seconds = (left.count() + 999) / 1000;
    // Shown only, and whole numbers: QString::arg never follows the C library's locale.
    progress_->setFormat(tr("%1 %, %2:%3 left")
                             .arg(static_cast<int>(fraction * 100))
                             .arg(seconds / 60)
                             .arg(seconds % 60, 2, 10, QChar('0')));
}

void SurveyWindow::SurveyStationFound(const SurveyStation& station, bool replacesLast) {
    // A newer reading of the station found last replaces its row; with an empty list it is
    // appended instead.
    if (replacesLast && !stations_.empty()) {
        stations_.back() = station;
    } else {
        stations_.push_back(station);
    }
    ShowStations();
}

void SurveyWindow::SurveySampled(const SurveySample& sample) { map_->AddSample(sample); }

void SurveyWindow::ShowStations() {
    // Grows or trims the row count; items left from an earlier call are reused and only their text
    // changes.
    table_->setRowCount(static_cast<int>(stations_.size()));
    for (std::size_t i = 0; i < stations_.size(); ++i) {
        const SurveyStation& s = stations_[i];
        const QString cells[] = {
            QString::fromStdString(FormatFreq(s.mhz)) + " MHz",
            QString::fromStdString(s.Name()),
            QString("%1 kHz").arg(s.offsetKhz > 0 ? "+" + QString::number(s.offsetKhz) : QString::number(s.offsetKhz)),
            s.locked ? tr("yes") : tr("no"),
            QString::number(s.afcLevel),
            s.pictured ? PictureClassText(s.picture.kind) : QString(),
        };
        for (int c = 0; c < 6; ++c) {
            auto* item = table_->item(static_cast<int>(i), c);
            // Rows added by setRowCount have no items yet, so they are created once here.
            if (!item) {
                item = new QTableWidgetItem;
                table_->setItem(static_cast<int>(i), c, item);
            }
            item->setText(cells[c]);
        }
        // The row height of 64 fits the 60-pixel icon; a reused row with no thumbnail has its old
        // icon cleared but keeps its height.
        if (QTableWidgetItem* picture = table_->item(static_cast<int>(i), kPictureColumn); s.pictured && !s.thumbnail.Empty()) {
            picture->setIcon(QIcon(QPixmap::fromImage(ImageOf(s.thumbnail))));
            picture->setToolTip(tr("Click to watch it"));
            table_->setRowHeight(static_cast<int>(i), 64);
        } else {
            picture->setIcon(QIcon());
        }
    }
    map_->SetStations(stations_);
}

// A station picked in the map or the table is tuned as a pick in the
// channel list is, between two steps if a survey runs.
void SurveyWindow::Pick(double mhz) {
    // A pick during a survey is remembered, because the survey's own steps move the tuner away
    // again.
    if (form_.Tuner().SurveyRunning()) picked_ = mhz;
    form_.Tuner().TuneTo(mhz);
}

void SurveyWindow::Zoom(int index) {
    // The tuner's own bands and range: a kernel type's where one is in use.
    const TuningState& s = form_.Tuner().State();
    // Index 0, or -1 with no entry, shows the whole range; index 1 to 3 needs at least three
    // entries in s.Bands.
    if (index <= 0) {
        map_->ShowRange(s.Lowest(), s.Highest());
    } else {
        map_->ShowRange(s.Bands[static_cast<std::size_t>(index - 1)].Low, s.Bands[static_cast<std::size_t>(index - 1)].High);
    }
}

QString SurveyWindow::TableText() const {
    QString text = tr("Frequency") + "\t" + tr("Channel") + "\t" + tr("Offset") + "\t" + tr("Lock") + "\t" + tr("AFC") + "\t" +
                   tr("Picture") + "\n";
    // Built from the table rather than stations_, so the copy matches what is shown; every row has
    // items once ShowStations has run.
    for (int r = 0; r < table_->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < table_->columnCount(); ++c) cells << table_->item(r, c)->text();
        text += cells.join('\t') + "\n";
    }
    return text;
}

void SurveyWindow::Copy() { QApplication::clipboard()->setText(TableText()); }

// A name with an extension the program knows keeps its format and its path: "list.csv" with the
// JSON filter is saved as CSV. A name without one takes the filter's format and extension: "list"
// with the CSV filter becomes "list.csv". The filter's index is the Kind, so the filter order in
// SaveAs, this extension table and the Kind enumerators must stay in step.
SaveChoice ChooseSave(const QString& typed, SaveChoice::Kind filter) {
    // The name's own extension decides when it has one the program knows.
    if (typed.endsWith(".png", Qt::CaseInsensitive)) return {SaveChoice::Kind::Png, typed};
    if (const auto format = FormatForFile(typed.toStdString())) {
        switch (*format) {
            case SurveyFormat::Tvtime: return {SaveChoice::Kind::Tvtime, typed};
            case SurveyFormat::Xawtv: return {SaveChoice::Kind::Xawtv, typed};
            case SurveyFormat::Csv: return {SaveChoice::Kind::Csv, typed};
            case SurveyFormat::Json: return {SaveChoice::Kind::Json, typed};
            case SurveyFormat::Html: return {SaveChoice::Kind::Html, typed};
        }
    }
    // Otherwise the filter's format, with its extension added.
    static constexpr const char* kExtension[] = {".xml", ".xawtv", ".csv", ".json", ".png", ".html"};
    return {filter, typed + kExtension[static_cast<int>(filter)]};
}

void SurveyWindow::SaveAs() {
    const QStringList filters = {tr("tvtime station list (stationlist.xml)"), tr("xawtv stations (.xawtv *.xawtv)"),
                                 tr("CSV table (*.csv)"), tr("JSON (*.json)"), tr("Band map picture (*.png)"),
                                 tr("Contact sheet, a page with every station's picture (*.html)")};
    QString filter;
    // filter receives the text of the filter the user chose, which SaveAs maps back to its index.
    const QString typed = QFileDialog::getSaveFileName(this, tr("Save the stations"), QString(), filters.join(";;"), &filter);
    if (typed.isEmpty()) return;
    // indexOf gives -1 for a filter not in the list, and that is clamped to 0, the tvtime list.
    Save(ChooseSave(typed, static_cast<SaveChoice::Kind>(std::max<qsizetype>(0, filters.indexOf(filter)))));
}

void SurveyWindow::Save(const SaveChoice& choice) {
    const QString& path = choice.path;
    if (choice.kind == SaveChoice::Kind::Png) {
        const QString title = tr("Band survey: %n station(s), %1 to %2 MHz", "", static_cast<int>(stations_.size()))
                                  .arg(QString::fromStdString(FormatFreq(map_->Low())), QString::fromStdString(FormatFreq(map_->High())));
        QByteArray png;
        QBuffer buffer(&png);
        // The PNG is encoded in memory first, so Write can commit the file whole.
        if (!buffer.open(QIODevice::WriteOnly) || !map_->Picture(title).save(&buffer, "PNG")) {
            form_.MessageBoxes().ShowError(tr("Cannot write %1").arg(path).toStdString());
            return;
        }
        Write(path, std::string_view(png.constData(), static_cast<std::size_t>(png.size())));
        return;
    }
    // Indexed by Kind; index 4 is Png, which returns above, so its entry is never read.
    static constexpr SurveyFormat kFormats[] = {SurveyFormat::Tvtime, SurveyFormat::Xawtv, SurveyFormat::Csv,
                                                SurveyFormat::Json, SurveyFormat::Json, SurveyFormat::Html};
    SurveyExtras extras;
    extras.samples = &samples_;
    extras.lowMHz = map_->Low();
    extras.highMHz = map_->High();
    extras.english = form_.English();
    extras.surveyed = surveyed_;
    extras.settingsFile = form_.Tuner().Settings().configPath;
    Write(path, WriteSurvey(kFormats[static_cast<int>(choice.kind)], stations_, extras));
}

// As rastelctl writes its files: whole or not at all, and through a link
// in a shared folder only when the user or the folder's owner made it.
void SurveyWindow::Write(const QString& path, std::string_view bytes) {
    OutputFile file;
    std::string why;
    // why holds the reason from whichever step failed, Open or Commit; either failure is shown in
    // one error box.
    if (!file.Open(QFile::encodeName(path).toStdString(), why) || !file.Commit(bytes, why)) {
        form_.MessageBoxes().ShowError(tr("Cannot write %1: %2").arg(path, QString::fromStdString(why)).toStdString());
    }
}

void SurveyWindow::closeEvent(QCloseEvent* event) {
    // Closing the window stops a survey that is running.
    StopSurvey();
    event->accept();
}

void SurveyWindow::keyPressEvent(QKeyEvent* event) {
    // While a survey runs, the first Escape stops it and a second one closes the window.
    if (event->key() == Qt::Key_Escape) {
        if (form_.Tuner().SurveyRunning()) {
            StopSurvey();
        } else {
            close();
        }
        return;
    }
    QWidget::keyPressEvent(event);
}

}  // namespace rastel
