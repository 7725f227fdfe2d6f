// The real window's picture window on Qt's offscreen platform, for the kernel
// tests: at each frequency, tuned as the scroll bar tunes, it waits for the
// picture to settle and saves what the window shows.
//
//   rastel_picture_shot PREFIX MHZ...     (ativideo.ini as the program finds it)
//
// One line per frequency: "175.25 colour picture|signal, horizontal lock, colour PREFIX-175.25.png".
#include <QLabel>

#include "picture_tool.h"

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fputs("usage: rastel_picture_shot PREFIX MHZ...\n", stderr);
        return 1;
    }
    rastel::kernel_tool::PictureTool tool(argv);
    if (const int failed = tool.Open(760, 700)) return failed;
    rastel::TForm1& form = tool.form();
    rastel::Station& station = tool.station();
    rastel::PictureWindow& window = tool.window();
    int status = 0;
    for (int i = 2; i < argc; ++i) {
        form.Tuner().TuneTo(std::atof(argv[i]));
        // As a user waits: the frames queued before the tune, then a few more.
        const std::uint64_t after = window.FramesTaken() + 6;
        if (!QTest::qWaitFor([&] { return window.Shot().number >= after || !station.PictureOpen(); }, 10000)) status = 4;
        // The picture as the window shows it, and the whole window beside it.
        const QString name = QString("%1-%2.png").arg(argv[1], argv[i]);
        window.View().grab().save(name);
        window.grab().save(QString("%1-%2-window.png").arg(argv[1], argv[i]));
        std::printf("%s %s|%s %s\n", argv[i], qPrintable(window.findChild<QLabel*>("pictureClass")->text()),
                    qPrintable(window.findChild<QLabel*>("pictureDecoder")->text()), qPrintable(name));
        std::fflush(stdout);
    }
    window.close();
    return status;
}
