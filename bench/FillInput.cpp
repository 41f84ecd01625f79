// How long the user's input waits while a long document's second part goes into its page, and how
// late the frames come: a rendered view loads a document (5 MB unless told), and from its first
// headings on a key is pressed every KeyEveryMs and the wheel turned a notch every WheelEveryMs,
// until a while after the page says it is whole. The notches are the X server's own, made through
// its test extension, and come to the program as a mouse's do; the keys go to the widget that
// takes the view's input. The page notes when it handles each scroll and each key, when each frame
// begins and each task longer than 50 ms ran (on the system clock, which the host's times are on
// too); per round:
//   wheel   the delay from each notch to the first scroll the page handles after it: median,
//           largest, share within 100 ms. The engine scrolls on its own thread and hands the page
//           the scroll with its next frame, at once on a quiet page (a notch is one scroll of its
//           own there), late while the page is busy; the page is given no wheel event it could
//           time instead.
//   key     the same for each key, from its press to its handler; "(its own time)" from the time
//           the engine gave the event, which needs no matching: the two agree when it is right.
//   frames  the longest gap between two frames from the first input on (with its start, from the
//           moment the page said it was whole), the longest within a second either side of that
//           moment, how many gaps were over 200 ms, and those over 200 ms around that moment
//   tasks   the tasks longer than 50 ms from the first input on, and those within a second either
//           side of that moment, with their times from it; with the page's own measures (names
//           starting "corvel-") of 30 ms or more there, where it takes any
// Usage: fill_input [bytes] [rounds]   (on an X display: the page draws frames only when shown)
#include "SampleDocument.h"

#include "document/MarkdownViewer.h"
#include "platform/GraphicsBackend.h"
#include "suite/web/WebPageHost.h"
#include "suite/web/WebProfiles.h"

#include <QApplication>
#include <QDateTime>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTimer>
#include <algorithm>
#include <map>
#include <numeric>
#include <chrono>
#include <cstdio>
#include <dlfcn.h>
#include <vector>

namespace {
constexpr int KeyEveryMs = 97;
constexpr int WheelEveryMs = 61;
constexpr int AfterCompleteMs = 2000;

double nowMs() {
    using namespace std::chrono;
    return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count() / 1000.0;
}

const char* PageScript = R"JS(
(function() {
  if (window.__fillInput) return true;
  const log = window.__fillInput = { scroll: [], key: [], frames: [], tasks: [], measures: [] };
  const origin = performance.timeOrigin;
  const at = function() { return origin + performance.now(); };
  addEventListener('scroll', function() { log.scroll.push(at()); });
  addEventListener('keydown', function(e) { log.key.push([at(), e.key, origin + e.timeStamp]); });
  const frame = function() { log.frames.push(at()); requestAnimationFrame(frame); };
  if (!%QUIET%) requestAnimationFrame(frame);
  try {
    new PerformanceObserver(function(list) {
      list.getEntries().forEach(function(entry) {
        if (entry.entryType === 'longtask') log.tasks.push([origin + entry.startTime, entry.duration]);
        else if (entry.name.indexOf('corvel-') === 0)
          log.measures.push([origin + entry.startTime, entry.duration, entry.name]);
      });
    }).observe({ entryTypes: ['longtask', 'measure'] });
  } catch (error) {
  }
  return true;
})();
)JS";

// The X server's test extension, looked up at run time (its library is there wherever an X server
// is; its headers need not be): the wheel's notches come to the program as a mouse's do, through
// the server, the window system's event queue and the widget under the pointer.
class XWheel {
public:
    XWheel() {
        mX11 = dlopen("libX11.so.6", RTLD_NOW);
        mTest = dlopen("libXtst.so.6", RTLD_NOW);
        if (!mX11 || !mTest)
            return;
        const auto open = reinterpret_cast<void* (*)(const char*)>(dlsym(mX11, "XOpenDisplay"));
        mFlush = reinterpret_cast<int (*)(void*)>(dlsym(mX11, "XFlush"));
        mButton = reinterpret_cast<int (*)(void*, unsigned, int, unsigned long)>(dlsym(mTest, "XTestFakeButtonEvent"));
        mMotion = reinterpret_cast<int (*)(void*, int, int, int, unsigned long)>(dlsym(mTest, "XTestFakeMotionEvent"));
        if (open && mFlush && mButton && mMotion)
            mDisplay = open(nullptr);
    }
    bool Usable() const { return mDisplay != nullptr; }
    void MoveTo(QPoint global) {
        mMotion(mDisplay, -1, global.x(), global.y(), 0);
        mFlush(mDisplay);
    }
    // Button 5: a notch down.
    void NotchDown() {
        mButton(mDisplay, 5, 1, 0);
        mButton(mDisplay, 5, 0, 0);
        mFlush(mDisplay);
    }

private:
    void* mX11 = nullptr;
    void* mTest = nullptr;
    void* mDisplay = nullptr;
    int (*mFlush)(void*) = nullptr;
    int (*mButton)(void*, unsigned, int, unsigned long) = nullptr;
    int (*mMotion)(void*, int, int, int, unsigned long) = nullptr;
};

double median(std::vector<double> values) {
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void summary(const char* what, const std::vector<double>& delays) {
    const auto within = std::count_if(delays.begin(), delays.end(), [](double d) { return d <= 100; });
    std::printf("  %-20s median %6.1f ms  largest %6.1f ms  within 100 ms %lld of %zu\n", what, median(delays),
                delays.empty() ? -1.0 : *std::max_element(delays.begin(), delays.end()),
                static_cast<long long>(within), delays.size());
}
} // namespace

int main(int argc, char** argv) {
    // The engine set up as the program sets it up: its drawing and its script flags.
    GraphicsBackend graphics(QProcessEnvironment::systemEnvironment(), GraphicsBackend::HasGraphicsDevice());
    graphics.ApplyBeforeApplication();
    WebProfiles::ShareRenderers();
    WebProfiles::SetScriptFlags();
    WebProfiles::CompressIdleTextsQuickly();
    QApplication app(argc, argv);
    graphics.ApplicationMade();
    const qsizetype bytes = argc > 1 ? QByteArray(argv[1]).toLongLong() : 5 * 1024 * 1024;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 3;
    const QString markdown = SampleDocument::OfSize(bytes);
    XWheel xWheel;
    if (!xWheel.Usable()) {
        std::fprintf(stderr, "fill_input needs an X display with the test extension (DISPLAY)\n");
        return 1;
    }
    for (int round = 0; round < rounds; ++round) {
        MarkdownViewer viewer;
        viewer.resize(1000, 800);
        viewer.show();
        std::vector<double> wheelsSent, keysSent;
        double completeAt = 0, firstInput = 0;
        QTimer wheel, key;
        QEventLoop loop;
        const auto target = [&viewer]() -> QWidget* {
            return viewer.focusProxy() ? viewer.focusProxy() : &viewer;
        };
        QObject::connect(&wheel, &QTimer::timeout, [&] {
            // The pointer over the page at each notch: the window may have moved since.
            xWheel.MoveTo(viewer.mapToGlobal(QPoint(500, 400)));
            wheelsSent.push_back(nowMs());
            xWheel.NotchDown();
        });
        int letter = 0;
        QObject::connect(&key, &QTimer::timeout, [&] {
            const QString text(QChar(u'a' + letter));
            const int code = Qt::Key_A + letter;
            letter = (letter + 1) % 26;
            QKeyEvent press(QEvent::KeyPress, code, Qt::NoModifier, text);
            QKeyEvent release(QEvent::KeyRelease, code, Qt::NoModifier, text);
            keysSent.push_back(nowMs());
            QApplication::sendEvent(target(), &press);
            QApplication::sendEvent(target(), &release);
        });
        QObject::connect(&viewer, &MarkdownViewer::HeadingsAvailable, &loop, [&](const HeadingTree&) {
            if (firstInput)
                return;
            firstInput = -1;
            // The pointer over the page first, as a user's is before a wheel turn.
            xWheel.MoveTo(viewer.mapToGlobal(QPoint(500, 400)));
            // The input starts once the page notes it: what came before would be matched wrongly.
            const QString script = QString::fromUtf8(PageScript).replace(
                QStringLiteral("%QUIET%"),
                qEnvironmentVariableIsSet("FILL_INPUT_QUIET") ? QStringLiteral("true") : QStringLiteral("false"));
            viewer.host()->runJavaScript(script, [&](const QVariant&) {
                firstInput = nowMs();
                // FILL_INPUT_QUIET: no input, for the fill's own time.
                if (qEnvironmentVariableIsSet("FILL_INPUT_QUIET"))
                    return;
                wheel.start(WheelEveryMs);
                key.start(KeyEveryMs);
            });
        });
        QObject::connect(&viewer, &MarkdownViewer::ContentComplete, &loop, [&] {
            if (completeAt)
                return;
            completeAt = nowMs();
            QTimer::singleShot(AfterCompleteMs, &loop, &QEventLoop::quit);
        });
        QTimer::singleShot(300000, &loop, &QEventLoop::quit);
        viewer.LoadContent(markdown);
        loop.exec();
        wheel.stop();
        key.stop();
        QString answer;
        QEventLoop read;
        viewer.host()->runJavaScript(QStringLiteral("JSON.stringify(window.__fillInput || null)"),
                                     [&](const QVariant& value) {
                                         answer = value.toString();
                                         read.quit();
                                     });
        QTimer::singleShot(30000, &read, &QEventLoop::quit);
        read.exec();
        const QJsonObject log = QJsonDocument::fromJson(answer.toUtf8()).object();
        std::vector<double> wheelDelays;
        {
            const QJsonArray scrolls = log.value(QStringLiteral("scroll")).toArray();
            int next = 0;
            for (const double sent : wheelsSent) {
                while (next < scrolls.size() && scrolls.at(next).toDouble() < sent)
                    ++next;
                if (next < scrolls.size())
                    wheelDelays.push_back(scrolls.at(next).toDouble() - sent);
            }
        }
        std::vector<double> keyDelays, keyOwnDelays;
        size_t next = 0;
        for (const QJsonValue entry : log.value(QStringLiteral("key")).toArray()) {
            keyOwnDelays.push_back(entry.toArray().at(0).toDouble() - entry.toArray().at(2).toDouble());
            if (next < keysSent.size())
                keyDelays.push_back(entry.toArray().at(0).toDouble() - keysSent[next++]);
        }
        double gap = 0, gapAround = 0, gapAt = 0;
        double before = 0;
        int gaps = 0, longGaps = 0;
        QStringList longAround;
        for (const QJsonValue entry : log.value(QStringLiteral("frames")).toArray()) {
            const double at = entry.toDouble();
            if (before > 0 && before >= firstInput) {
                ++gaps;
                if (at - before > 200)
                    ++longGaps;
                if (at - before > gap) {
                    gap = at - before;
                    gapAt = before - completeAt;
                }
                if (at >= completeAt - 1000 && before <= completeAt + 1000) {
                    gapAround = std::max(gapAround, at - before);
                    if (at - before > 200)
                        longAround << QStringLiteral("%1 ms at %2").arg(at - before, 0, 'f', 0).arg(before - completeAt, 0, 'f', 0);
                }
            }
            before = at;
        }
        std::printf("round %d: %lld bytes, whole %.0f ms after the first headings\n", round,
                    static_cast<long long>(bytes), completeAt - firstInput);
        summary("wheel", wheelDelays);
        summary("key", keyDelays);
        summary("key (its own time)", keyOwnDelays);
        std::printf("  frames longest gap %.0f ms (from %.0f ms), around whole %.0f ms; %d of %d gaps over 200 ms; "
                    "around whole: %s\n",
                    gap, gapAt, gapAround, longGaps, gaps, qPrintable(longAround.join(QStringLiteral(", "))));
        int longTasks = 0;
        double longest = 0;
        QStringList around;
        for (const QJsonValue entry : log.value(QStringLiteral("tasks")).toArray()) {
            const double at = entry.toArray().at(0).toDouble(), took = entry.toArray().at(1).toDouble();
            if (at + took < firstInput)
                continue;
            ++longTasks;
            longest = std::max(longest, took);
            if (at + took >= completeAt - 1000 && at <= completeAt + 1000)
                around << QStringLiteral("%1 ms at %2").arg(took, 0, 'f', 0).arg(at - completeAt, 0, 'f', 0);
        }
        std::printf("  tasks over 50 ms %d, longest %.0f ms; around whole: %s\n", longTasks, longest,
                    qPrintable(around.join(QStringLiteral(", "))));
        // The page's own measures: how many, their sum and the longest, by name; those of 30 ms or
        // more around the moment it was whole, each.
        std::map<QString, std::vector<double>> measures;
        for (const QJsonValue entry : log.value(QStringLiteral("measures")).toArray()) {
            const double at = entry.toArray().at(0).toDouble(), took = entry.toArray().at(1).toDouble();
            measures[entry.toArray().at(2).toString()].push_back(took);
            if (took >= 30 && at >= completeAt - 1000 && at <= completeAt + 1000)
                std::printf("    %s %.0f ms at %.0f\n", qPrintable(entry.toArray().at(2).toString()), took,
                            at - completeAt);
        }
        for (const auto& [name, took] : measures)
            std::printf("  %s: %zu, %.0f ms in all, median %.1f ms, longest %.0f ms\n", qPrintable(name), took.size(),
                        std::accumulate(took.begin(), took.end(), 0.0), median(took),
                        *std::max_element(took.begin(), took.end()));
        std::fflush(stdout);
    }
    return 0;
}
