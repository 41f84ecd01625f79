// How long closing a long, fully rendered document holds up the other rendered views that share its
// renderer (as the program runs them: one renderer for all rendered pages):
//   close_stall [rounds] [sections] [js:SCRIPT | hide | resize | detach]
// Each round shows a small document in one view and a long one (sections of headings, tables and
// coloured code) in another, reads the long page's whole HTML (which renders and colours all of
// it, as an HTML export or reading to the end does), closes that view and at once gives the small
// view a new text. Printed per round: the small view's update to its headings after the close,
// the longest wait of a script sent to the small view every 20 ms over the following seconds, and
// the same update with the long view still open (the anchor). To find where the time goes:
// js:SCRIPT runs in the long page before it is closed (its own time is printed too); hide, resize
// and detach hide the long view, make it smaller or take its page out of it before the close, and
// time the small view's update after that step.
#include "document/MarkdownViewer.h"
#include "suite/web/WebPageHost.h"
#include "suite/web/WebProfiles.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {
constexpr int WaitMs = 120000;

bool waitFor(const std::function<bool()>& condition, int ms = WaitMs) {
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > ms)
            return false;
        QEventLoop loop;
        QTimer::singleShot(5, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

QString longDocument(int sections) {
    QString text = QStringLiteral("# Long\n\n");
    for (int i = 0; i < sections; ++i)
        text += QStringLiteral("## Part %1\n\nText %1 with [a link](other.md) and `code`.\n\n"
                               "| a | b |\n|---|---|\n| %1 | y |\n\n```js\nlet v = %1; // note \"x\"\n```\n\n"
                               "<details><summary>More %1</summary>hidden</details>\n\n")
                    .arg(i);
    return text;
}

// Shows markdown in view and waits for its next headings; the time taken in ms (-1: none came).
qint64 showAndWait(MarkdownViewer& view, const QString& markdown) {
    int count = 0;
    const auto connection = QObject::connect(&view, &MarkdownViewer::HeadingsAvailable, [&] { ++count; });
    QElapsedTimer clock;
    clock.start();
    view.LoadContent(markdown);
    const bool came = waitFor([&] { return count > 0; });
    QObject::disconnect(connection);
    return came ? clock.elapsed() : -1;
}

// Sends a script to view every 20 ms for ms; the longest time one took to answer.
qint64 longestAnswer(MarkdownViewer& view, int ms) {
    qint64 longest = 0;
    QElapsedTimer total;
    total.start();
    while (total.elapsed() < ms) {
        bool answered = false;
        QElapsedTimer clock;
        clock.start();
        view.host()->runJavaScript(QStringLiteral("0"), [&](const QVariant&) { answered = true; });
        waitFor([&] { return answered; });
        longest = std::max(longest, clock.elapsed());
        QEventLoop loop;
        QTimer::singleShot(20, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return longest;
}
} // namespace

int main(int argc, char** argv) {
    WebProfiles::ShareRenderers();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 3;
    const int sections = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 1500;
    const QString variant = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QString();
    const QString script = variant.startsWith(QLatin1String("js:")) ? variant.mid(3) : QString();
    const QString text = longDocument(sections);

    MarkdownViewer small;
    small.resize(800, 600);
    small.show();
    showAndWait(small, QStringLiteral("# Small\n\nText.\n"));
    std::vector<qint64> anchors, afters, longests;
    for (int round = 0; round < rounds; ++round) {
        auto view = std::make_unique<MarkdownViewer>();
        view->resize(800, 600);
        view->show();
        if (showAndWait(*view, text) < 0) {
            std::fprintf(stderr, "the long view did not report its headings\n");
            return 1;
        }
        if (view->host()->renderProcessPid() != small.host()->renderProcessPid())
            std::fprintf(stderr, "the views do not share a renderer\n");
        view->host()->EvaluateText(QStringLiteral("corvelPage.html().length"), WaitMs);
        const qint64 anchor = showAndWait(small, QStringLiteral("# Small %1\n\nOpen.\n").arg(round));
        qint64 scriptMs = 0;
        if (!script.isEmpty()) {
            QElapsedTimer clock;
            clock.start();
            QString value = view->host()->EvaluateText(script, WaitMs).value_or(QStringLiteral("?"));
            // A script that works in steps says it is done in window.closeStallDone.
            if (script.contains(QLatin1String("closeStallDone")))
                waitFor([&] {
                    value = view->host()
                                ->EvaluateText(QStringLiteral("window.closeStallDone || ''"), WaitMs)
                                .value_or(QStringLiteral("?"));
                    return !value.isEmpty();
                });
            scriptMs = clock.elapsed();
            std::printf("script %lld ms (%s)\n", static_cast<long long>(scriptMs), qPrintable(value.left(60)));
        }
        if (variant == QLatin1String("hide") || variant == QLatin1String("detach") || variant == QLatin1String("resize")) {
            if (variant == QLatin1String("hide"))
                view->hide();
            else if (qEnvironmentVariableIsSet("CLOSE_STALL_WIDGETHIDE")) {
                view->hide();
                view->setPage(nullptr);
            } else if (qEnvironmentVariableIsSet("CLOSE_STALL_FREEZE")) {
                view->page()->setLifecycleState(QWebEnginePage::LifecycleState::Frozen);
                view->setPage(nullptr);
            }
            else if (variant == QLatin1String("resize"))
                view->resize(300, 200);
            else
                view->setPage(nullptr);
            QElapsedTimer clock;
            clock.start();
            const qint64 step = showAndWait(small, QStringLiteral("# Small %1\n\nStep.\n").arg(round));
            std::printf("%s: the small view's update %lld ms\n", qPrintable(variant), static_cast<long long>(step));
        }
        view.reset();
        const qint64 after = showAndWait(small, QStringLiteral("# Small %1\n\nClosed.\n").arg(round));
        const qint64 longest = longestAnswer(small, 4000);
        std::printf("round %d: update with the long view open %lld ms; after its close %lld ms; longest answer "
                    "over the next 4 s %lld ms\n",
                    round, static_cast<long long>(anchor), static_cast<long long>(after),
                    static_cast<long long>(longest));
        std::fflush(stdout);
        anchors.push_back(anchor);
        afters.push_back(after);
        longests.push_back(longest);
        // The next round starts from a quiet renderer.
        longestAnswer(small, 2000);
    }
    const auto median = [](std::vector<qint64> values) {
        std::sort(values.begin(), values.end());
        return values[values.size() / 2];
    };
    std::printf("median: update with the long view open %lld ms; after its close %lld ms; longest answer %lld ms\n",
                static_cast<long long>(median(anchors)), static_cast<long long>(median(afters)),
                static_cast<long long>(median(longests)));
    return 0;
}
