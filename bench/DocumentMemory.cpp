// The renderer memory that open documents cost, as 300 pinned documents cost it at start:
//   document_memory [documents] [keep]
// One view is shown; the others are hidden, each given a small document (seven lines) as a pinned
// document is given its text, and render in the background. Once every one has reported its
// headings and the hidden pages have rested, it prints how many rendered (not as text), the
// renderer processes the pages use and their resident memory, and that memory per open document
// beyond the one shown. "keep" keeps every hidden page whole (no page gives its renderer side up),
// the way pages were kept before, as the anchor. Then a few hidden documents are shown, each must
// render its own text again.
#include "document/MarkdownViewer.h"
#include "suite/web/WebPageHost.h"
#include "suite/web/WebProfiles.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QSet>
#include <QTimer>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {
constexpr int WaitMs = 600000;

bool waitFor(const std::function<bool()>& condition, int ms = WaitMs) {
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > ms)
            return false;
        QEventLoop loop;
        QTimer::singleShot(20, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

QString smallDocument(int n) {
    return QStringLiteral("# Document %1\n\nA short paragraph with *emphasis*.\n\n## Part\n\n- one\n- two %1\n")
        .arg(n);
}

// Resident memory of process pid in KiB (0 when unknown).
qint64 residentKiB(qint64 pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    return 0;
}

// The renderer processes of the views' pages and their resident memory together, in KiB.
std::pair<int, qint64> renderers(const std::vector<MarkdownViewer*>& views) {
    QSet<qint64> pids;
    for (MarkdownViewer* view : views)
        if (const qint64 pid = view->host()->renderProcessPid(); pid > 0)
            pids.insert(pid);
    qint64 total = 0;
    for (const qint64 pid : pids)
        total += residentKiB(pid);
    return {int(pids.size()), total};
}
// The script heap of the page of view, in MB.
double heapMB(MarkdownViewer& view) {
    return view.host()
               ->EvaluateText(QStringLiteral("performance.memory ? performance.memory.usedJSHeapSize : 0"), 10000)
               .value_or(QStringLiteral("0"))
               .toDouble() /
           (1024.0 * 1024.0);
}
} // namespace

int main(int argc, char** argv) {
    WebProfiles::ShareRenderers();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    const int count = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 300;
    const bool keep = argc > 2 && QString::fromLocal8Bit(argv[2]) == QLatin1String("keep");
    MarkdownViewer::setHiddenPagesRest(!keep);

    MarkdownViewer shown;
    shown.resize(800, 600);
    shown.show();
    int shownReports = 0;
    QObject::connect(&shown, &MarkdownViewer::HeadingsAvailable, [&] { ++shownReports; });
    shown.LoadContent(smallDocument(0));
    if (!waitFor([&] { return shownReports > 0; })) {
        std::fprintf(stderr, "the shown document never rendered\n");
        return 1;
    }
    waitFor([] { return false; }, 2000);
    const auto [baseProcesses, baseKiB] = renderers({&shown});
    const double baseHeapMB = heapMB(shown);

    QElapsedTimer clock;
    clock.start();
    std::vector<std::unique_ptr<MarkdownViewer>> hidden;
    int reports = 0;
    int recovered = 0;
    for (int i = 1; i <= count; ++i) {
        auto view = std::make_unique<MarkdownViewer>();
        view->resize(800, 600);
        view->setFirstLoad(MarkdownViewer::FirstLoad::WhenShown);
        view->AskHeadings();
        QObject::connect(view.get(), &MarkdownViewer::HeadingsAvailable, [&] { ++reports; });
        QObject::connect(view.get(), &MarkdownViewer::PageRecovered, [&] { ++recovered; });
        view->LoadContent(smallDocument(i));
        hidden.push_back(std::move(view));
    }
    const bool all = waitFor([&] { return reports >= count; });
    const qint64 renderedMs = clock.elapsed();
    // The pages rest once they have reported (a few seconds for those that freeze).
    waitFor([] { return false; }, WebPageHost::FreezeDelayMs + 2000);
    int asText = 0;
    std::vector<MarkdownViewer*> views{&shown};
    for (const auto& view : hidden) {
        asText += view->isShownAsText() ? 1 : 0;
        views.push_back(view.get());
    }
    const auto [processes, totalKiB] = renderers(views);
    // The script heap of the shown page.
    const double totalHeapMB = heapMB(shown);
    std::printf("documents %d (%s): reported %d in %lld ms, as text %d, recovered %d; renderers %d (one document: %d), "
                "resident %.1f MB (one document: %.1f MB), %.2f MB per further document; script heap %.1f MB (one "
                "document: %.1f MB)\n",
                count, keep ? "hidden pages kept" : "hidden pages rest", reports, (long long)renderedMs, asText,
                recovered, processes, baseProcesses, totalKiB / 1024.0, baseKiB / 1024.0,
                (totalKiB - baseKiB) / 1024.0 / count, totalHeapMB, baseHeapMB);

    // Shown again, a hidden document renders its own text.
    int failed = 0;
    for (const int index : {0, count / 2, count - 1}) {
        MarkdownViewer& view = *hidden[size_t(index)];
        view.show();
        const QString want = QStringLiteral("two %1").arg(index + 1);
        const bool came = waitFor([&] {
            return view.host()
                ->EvaluateText(QStringLiteral("document.querySelector('#content') ? "
                                              "document.querySelector('#content').textContent : ''"),
                               2000)
                .value_or(QString())
                .contains(want);
        }, 60000);
        std::printf("document %d shown again: %s\n", index + 1, came ? "rendered" : "NOT rendered");
        failed += came ? 0 : 1;
        view.hide();
    }
    return all && asText == 0 && failed == 0 ? 0 : 1;
}
