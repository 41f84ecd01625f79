// How long the user's input waits while a long document's second part goes into its page, and how
// late the frames come: a rendered view loads a document (5 MB unless told), and from its first
// headings on a key is pressed every KeyEveryMs and the wheel turned a notch every WheelEveryMs,
// until a while after the page says it is whole. The page notes when each event's handler runs and
// when each frame begins (on the system clock, which the host's times are on too); per round:
//   wheel   the delay from each notch to its handler: median, largest, share within 100 ms
//   key     the same for each key
//   frames  the longest gap between two frames from the first input on, and the longest within a
//           second either side of the moment the page said it was whole
// Usage: fill_input [bytes] [rounds]   (on a display: the page draws frames only when shown)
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
#include <QMouseEvent>
#include <QProcessEnvironment>
#include <QTimer>
#include <QWheelEvent>
#include <QWindow>
#include <algorithm>
#include <chrono>
#include <cstdio>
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
  const log = window.__fillInput = { wheel: [], key: [], frames: [] };
  const at = function() { return performance.timeOrigin + performance.now(); };
  addEventListener('wheel', function(e) { log.wheel.push([at(), e.deltaY]); }, { passive: true });
  addEventListener('keydown', function(e) { log.key.push([at(), e.key]); });
  const frame = function() { log.frames.push(at()); requestAnimationFrame(frame); };
  if (!%QUIET%) requestAnimationFrame(frame);
  return true;
})();
)JS";

double median(std::vector<double> values) {
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void summary(const char* what, const std::vector<double>& delays) {
    const auto within = std::count_if(delays.begin(), delays.end(), [](double d) { return d <= 100; });
    std::printf("  %-6s median %6.1f ms  largest %6.1f ms  within 100 ms %lld of %zu\n", what, median(delays),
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
            const QPointF at(500, 400);
            QWheelEvent event(at, viewer.mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, false);
            wheelsSent.push_back(nowMs());
            // Through the window, as the system's own wheel events come: it finds the widget below.
            QApplication::sendEvent(viewer.windowHandle(), &event);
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
            const QPointF at(500, 400);
            QMouseEvent move(QEvent::MouseMove, at, viewer.mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                             Qt::NoModifier);
            QApplication::sendEvent(viewer.windowHandle(), &move);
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
        // A handled notch may stand for several the engine joined while it waited: its delay
        // counts from the first of them.
        // One notch's distance: the least any handled event went.
        double notch = 0;
        for (const QJsonValue entry : log.value(QStringLiteral("wheel")).toArray()) {
            const double delta = std::abs(entry.toArray().at(1).toDouble());
            if (delta > 0 && (notch == 0 || delta < notch))
                notch = delta;
        }
        std::vector<double> wheelDelays, keyDelays;
        size_t next = 0;
        for (const QJsonValue entry : log.value(QStringLiteral("wheel")).toArray()) {
            const double handled = entry.toArray().at(0).toDouble();
            const double delta = std::abs(entry.toArray().at(1).toDouble());
            const int notches = notch > 0 ? std::max(1, int(std::lround(delta / notch))) : 1;
            if (next >= wheelsSent.size())
                break;
            wheelDelays.push_back(handled - wheelsSent[next]);
            next += size_t(notches);
        }
        next = 0;
        for (const QJsonValue entry : log.value(QStringLiteral("key")).toArray()) {
            if (next >= keysSent.size())
                break;
            keyDelays.push_back(entry.toArray().at(0).toDouble() - keysSent[next++]);
        }
        double gap = 0, gapAround = 0;
        double before = 0;
        for (const QJsonValue entry : log.value(QStringLiteral("frames")).toArray()) {
            const double at = entry.toDouble();
            if (before > 0 && before >= firstInput) {
                gap = std::max(gap, at - before);
                if (at >= completeAt - 1000 && before <= completeAt + 1000)
                    gapAround = std::max(gapAround, at - before);
            }
            before = at;
        }
        std::printf("round %d: %lld bytes, whole %.0f ms after the first headings\n", round,
                    static_cast<long long>(bytes), completeAt - firstInput);
        summary("wheel", wheelDelays);
        summary("key", keyDelays);
        std::printf("  frames longest gap %.0f ms, around whole %.0f ms\n", gap, gapAround);
        std::fflush(stdout);
    }
    return 0;
}
