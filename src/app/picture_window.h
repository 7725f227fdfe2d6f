#pragma once
#include <QWidget>
#include <atomic>
#include <chrono>
#include <vector>

#include "app/picture_scaler.h"
#include "picture/feed.h"

class QLabel;
class QPushButton;

namespace rastel {

class PictureShape;
class SoundPanel;
class TForm1;

// A picture's class in the user's language, as both the picture window and
// the survey's table show it.
QString PictureClassText(PictureClass kind);

// The frame as the decoder means it: at its aspect ratio, as large as the
// widget allows, black around it.
class PictureView : public QWidget {
    Q_OBJECT
public:
    explicit PictureView(QWidget* parent = nullptr);
    // arrived: when the frame came from the device, for the delay to its paint.
    // aspect: the shape, and the part of the frame's height shown (a
    // letterbox's picture without its bars).
    void Show(SharedShot shot, const PictureAspect& aspect, std::chrono::steady_clock::time_point arrived = {});
    // Where the picture is drawn in the widget.
    QRect PictureRect() const;
    QSize sizeHint() const override { return {384, 288}; }
    // For the benchmark: from each frame's arrival to the end of its first paint.
    std::vector<double>& PaintDelaysMs() { return paintDelaysMs_; }
    const PictureScaler& Scaler() const { return scaler_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    PictureScaler scaler_{*this};
    SharedShot shot_;
    PictureAspect aspect_;
    std::chrono::steady_clock::time_point arrived_;  // of the frame not yet painted; epoch: none
    std::vector<double> paintDelaysMs_;
};

// The card's picture, live, with the frequency and channel, the picture's
// class and the decoder's flags beneath it; the frame saved as PNG or
// copied. The device is open only while the window is shown. Frames come
// from the station's feed, on a thread of its own: the window only draws
// the newest when its own loop gets to it, so a search never waits for one.
class PictureWindow : public QWidget {
    Q_OBJECT
public:
    explicit PictureWindow(TForm1& form);
    ~PictureWindow() override;

    // The frame shown last (an empty one before the first).
    const PictureShot& Shot() const {
        static const PictureShot none;
        return shot_ ? *shot_ : none;
    }
    bool Streaming() const;
    // The number the picture's frames have reached (shown or not), of the
    // count the shots carry; 0 while closed.
    std::uint64_t FramesTaken() const { return lease_ ? lease_->Frames() : 0; }
    PictureView& View() { return *view_; }
    PictureShape& Shape() { return *shape_; }  // full screen and the aspect

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Open();
    void Close();
    void FrameArrived();
    void ShowShot();
    void ShowTuning();
    QString SettingsFileShown() const;
    void SaveAs();
    void Copy();
    QImage Image() const;

    TForm1& form_;
    PictureView* view_;
    QLabel* tuning_;
    QLabel* kind_;
    QLabel* decoder_;
    QLabel* figures_;
    QPushButton* save_;
    QPushButton* copy_;
    SharedShot shot_;
    bool haveFrame_ = false;
    std::atomic<bool> wakePending_{false};
    PictureShape* shape_;
    std::unique_ptr<PictureLease> lease_;  // while shown: the picture stays open for this window

    // ---- The card's sound, while the window is shown (sound_panel.cpp) ----
    SoundPanel* sound_;
};

}  // namespace rastel
