// Times what a user sees after a click, by the screen's pixels: for tools/first_switch.py, which
// starts it before the moment to click (its own start-up then costs nothing at that moment).
// It prints "ready" and waits for a line on its input: X Y WIDTH HEIGHT CLICK_X CLICK_Y (screen
// pixels). At that line it notes the time, clicks at CLICK_X, CLICK_Y (xdotool), and grabs the region
// as fast as it can, keeping each picture that differs from the one before, until the region has
// stood still (but for a blinking caret) for StillMs or TimeoutMs have passed. The picture at the
// end is what the click led to; the result is the first moment from which every picture matches
// it, in milliseconds after the line:
//   shown <ms> first_change <ms> frames <n>
// ("shown none" when the region never settled; first_change: the first picture that differs from
// the one grabbed right after the click, -1 for none; with SCREEN_WATCH_BUTTON=5, a notch of the
// wheel in place of the click, from one grabbed just before it). Pictures match when fewer than MatchShare of their
// pixels differ, which a caret or a selection's blink stays under. With SCREEN_WATCH_SAVE=folder
// the pictures kept are saved there, named by their time, to look at.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <QScreen>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

namespace {
constexpr qint64 StillMs = 1500;
constexpr qint64 TimeoutMs = 15000;
constexpr double MatchShare = 0.004;

struct Frame {
    qint64 atMs;
    QImage image;
};

double differingShare(const QImage& a, const QImage& b) {
    if (a.size() != b.size())
        return 1.0;
    qint64 differ = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto* ra = reinterpret_cast<const quint32*>(a.constScanLine(y));
        const auto* rb = reinterpret_cast<const quint32*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x)
            if ((ra[x] & 0xffffff) != (rb[x] & 0xffffff))
                ++differ;
    }
    return double(differ) / double(qint64(a.width()) * a.height());
}
} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QScreen* screen = QGuiApplication::primaryScreen();
    std::printf("ready\n");
    std::fflush(stdout);
    int x = 0, y = 0, w = 0, h = 0, cx = 0, cy = 0;
    std::string line;
    if (!std::getline(std::cin, line) ||
        std::sscanf(line.c_str(), "%d %d %d %d %d %d", &x, &y, &w, &h, &cx, &cy) != 6) {
        std::fprintf(stderr, "expected a line: X Y WIDTH HEIGHT CLICK_X CLICK_Y\n");
        return 2;
    }
    const QString clickX = QString::number(cx), clickY = QString::number(cy);
    const auto grab = [&] {
        return screen->grabWindow(0, x, y, w, h).toImage().convertToFormat(QImage::Format_RGB32);
    };

    // SCREEN_WATCH_BUTTON=5 turns the wheel a notch down instead of clicking. A scroll can show
    // before the first picture after the notch is taken: first_change is then counted from a
    // picture taken before it (the pointer is moved there first, so that its move is not taken for
    // the change).
    const QString button = qEnvironmentVariable("SCREEN_WATCH_BUTTON", QStringLiteral("1"));
    const bool wheel = button != QStringLiteral("1");
    QImage earlier;
    if (wheel) {
        QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), clickX, clickY});
        earlier = grab();
    }
    QElapsedTimer clock;
    clock.start();
    // xdotool waits its click delay (100 ms unless told) after the last click too: with it, nothing
    // sooner than that could be seen.
    QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), clickX, clickY, QStringLiteral("click"),
                                                  QStringLiteral("--delay"), QStringLiteral("0"), button});
    std::vector<Frame> frames;
    frames.push_back({clock.elapsed(), grab()});
    const QImage before = wheel ? earlier : frames.back().image;
    qint64 firstChange = wheel && differingShare(before, frames.back().image) > 0 ? frames.back().atMs : -1;
    qint64 lastChange = frames.back().atMs;
    while (clock.elapsed() < TimeoutMs) {
        const qint64 at = clock.elapsed();
        QImage image = grab();
        if (image == frames.back().image) {
            if (at - lastChange >= StillMs)
                break;
            continue;
        }
        if (firstChange < 0 && differingShare(before, image) > 0)
            firstChange = at;
        // A caret's blink is a change too small to say the region still moves.
        if (differingShare(frames.back().image, image) >= MatchShare)
            lastChange = at;
        frames.push_back({at, std::move(image)});
    }
    const bool settled = clock.elapsed() - lastChange >= StillMs;
    const QImage& last = frames.back().image;
    qint64 shown = frames.back().atMs;
    for (auto frame = frames.rbegin(); frame != frames.rend(); ++frame) {
        if (differingShare(frame->image, last) >= MatchShare)
            break;
        shown = frame->atMs;
    }
    if (qEnvironmentVariableIsSet("SCREEN_WATCH_SAVE")) {
        const QDir folder(qEnvironmentVariable("SCREEN_WATCH_SAVE"));
        folder.mkpath(QStringLiteral("."));
        before.save(folder.filePath(QStringLiteral("before.png")));
        for (const Frame& frame : frames)
            frame.image.save(folder.filePath(QStringLiteral("%1.png").arg(frame.atMs, 5, 10, QLatin1Char('0'))));
    }
    const std::string shownText = settled ? std::to_string(shown) : std::string("none");
    std::printf("shown %s first_change %lld frames %zu\n", shownText.c_str(), static_cast<long long>(firstChange),
                frames.size());
    return 0;
}
