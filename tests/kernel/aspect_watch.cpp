// The real picture window on Qt's offscreen platform following the
// broadcast's Wide Screen Signalling, for the kernel tests: tuned to MHZ, it
// sets vivid's "Standard Aspect Ratio" control through v4l2-ctl to each
// VALUE in turn and waits for the window to show the shape EXPECTED.
//
//   rastel_aspect_watch DEVICE MHZ PREFIX VALUE=EXPECTED...
//
// One line for each: "VALUE EXPECTED after SECONDS s: view WxH, picture WxH PREFIX-VALUE.png";
// exit 4 when a shape did not come within 10 s.
#include <QElapsedTimer>
#include <QProcess>
#include <cmath>

#include "app/picture_shape.h"
#include "picture_tool.h"

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fputs("usage: rastel_aspect_watch DEVICE MHZ PREFIX VALUE=EXPECTED...\n", stderr);
        return 1;
    }
    rastel::kernel_tool::PictureTool tool(argv);
    if (const int failed = tool.Open(800, 700)) return failed;
    rastel::TForm1& form = tool.form();
    rastel::PictureWindow& window = tool.window();
    form.Tuner().TuneTo(std::atof(argv[2]));
    int status = 0;
    for (int i = 4; i < argc; ++i) {
        const QString pair = argv[i];
        const QString value = pair.section('=', 0, 0), expected = pair.section('=', 1);
        const QStringList parts = expected.split(':');
        const double ratio = parts.value(0).toDouble() / parts.value(1).toDouble();
        const int rc = QProcess::execute("v4l2-ctl", {"-d", argv[1], "--set-ctrl", "standard_aspect_ratio=" + value});
        if (rc != 0) return std::fprintf(stderr, "v4l2-ctl: exit %d\n", rc), 5;
        // From the moment the control is set: v4l2-ctl has returned.
        QElapsedTimer clock;
        clock.start();
        // The window has turned: the shape followed, the view is of it, and
        // the picture fills the view.
        const auto turned = [&] {
            const QSize view = window.View().size();
            const QRect picture = window.View().PictureRect();
            return window.Shape().Current().Name() == expected.toStdString() &&
                   std::fabs(static_cast<double>(view.width()) / view.height() - ratio) < 0.02 &&
                   std::abs(picture.width() - view.width()) <= 2 && std::abs(picture.height() - view.height()) <= 2;
        };
        const bool came = QTest::qWaitFor(turned, 10000);
        const double seconds = clock.elapsed() / 1000.0;
        // A frame or two more, painted at the new shape.
        const std::uint64_t after = window.Shot().number + 2;
        (void)QTest::qWaitFor([&] { return window.Shot().number >= after; }, 2000);
        const QString name = QString("%1-%2.png").arg(argv[3], value);
        window.grab().save(name);
        std::printf("%s %s %s %.2f s: view %dx%d, picture %dx%d %s\n", qPrintable(value), qPrintable(expected),
                    came ? "after" : "NOT WITHIN", seconds, window.View().width(), window.View().height(),
                    window.View().PictureRect().width(), window.View().PictureRect().height(), qPrintable(name));
        std::fflush(stdout);
        if (!came) status = 4;
    }
    window.close();
    return status;
}
