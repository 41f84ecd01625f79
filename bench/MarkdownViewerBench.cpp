// The rendered view against its references, measured in one run:
//   BM_BarePageLoad          a bare QWebEngineView loading an empty page
//   BM_OpenToFirstHeadings   a new view, from LoadContent to its first headings (10 KB, 1 MB, 5 MB);
//                            second argument 0: the view loads its page (the first document after
//                            start-up), 1: the view takes the page MarkdownPagePool made ready
//                            (every later one), waited for before the iteration starts
//   BM_LiveUpdate            a one-character edit in the middle of the document, from LoadContent
//                            on the loaded view to its next headings
// Each document's parse by marked alone in Node (same library version, default options) is timed
// in the same run; the counters give it and the ratio. "peak_tree_MB" is the largest resident
// memory of the whole process tree (this process and its browser processes) seen during the
// measured iterations.
#include "SampleDocument.h"

#include "document/MarkdownPagePool.h"
#include "document/MarkdownViewer.h"
#include "suite/web/WebPageHost.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QWebEngineView>
#include <atomic>
#include <benchmark/benchmark.h>
#include <map>
#include <thread>

namespace {
constexpr int WaitMs = 300000;

// ---- Memory of the process tree ----

qint64 residentKb(const QString& pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return 0;
}

// The resident memory of this process and all its descendants, in KB.
qint64 treeResidentKb() {
    std::map<QString, QStringList> children;
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = stat.readAll();
        const qsizetype close = text.lastIndexOf(')');
        if (close < 0)
            continue;
        const QList<QByteArray> fields = text.mid(close + 2).split(' ');
        if (fields.size() > 1)
            children[QString::fromLatin1(fields[1])] << pid;
    }
    qint64 total = 0;
    QStringList pending{QString::number(QCoreApplication::applicationPid())};
    while (!pending.isEmpty()) {
        const QString pid = pending.takeLast();
        total += residentKb(pid);
        pending << children[pid];
    }
    return total;
}

// Samples the tree's memory on a thread of its own while alive; gives the peak in MB.
class PeakSampler {
public:
    PeakSampler()
        : mThread([this] {
              while (!mStop.load()) {
                  const qint64 now = treeResidentKb();
                  if (now > mPeak.load())
                      mPeak.store(now);
                  std::this_thread::sleep_for(std::chrono::milliseconds(50));
              }
          }) {}
    ~PeakSampler() { stop(); }
    double stop() {
        mStop.store(true);
        if (mThread.joinable())
            mThread.join();
        return mPeak.load() / 1024.0;
    }

private:
    std::atomic<bool> mStop{false};
    std::atomic<qint64> mPeak{0};
    std::thread mThread;
};

// ---- marked in Node ----

const char* NodeScript = R"JS(
const { marked } = require(process.argv[2] + '/marked');
const text = require('fs').readFileSync(process.argv[3], 'utf8');
marked.parse(text);
const times = [];
for (let i = 0; i < 5; i++) {
  const start = process.hrtime.bigint();
  marked.parse(text);
  times.push(Number(process.hrtime.bigint() - start) / 1e6);
}
times.sort((a, b) => a - b);
console.log(times[2]);
)JS";

// The median time of marked.parse on the text in Node, in seconds; 0 when Node could not run it.
double markedInNode(const QString& markdown) {
    static std::map<qsizetype, double> cache;
    if (auto found = cache.find(markdown.size()); found != cache.end())
        return found->second;
    QTemporaryDir folder;
    const QString script = folder.filePath(QStringLiteral("parse.js"));
    const QString document = folder.filePath(QStringLiteral("document.md"));
    QFile scriptFile(script), documentFile(document);
    if (!scriptFile.open(QIODevice::WriteOnly) || !documentFile.open(QIODevice::WriteOnly))
        return 0;
    scriptFile.write(NodeScript);
    scriptFile.close();
    documentFile.write(markdown.toUtf8());
    documentFile.close();
    QProcess node;
    node.start(QStringLiteral("node"), {script, QStringLiteral(QUENDREL_WEB_MODULES), document});
    if (!node.waitForFinished(WaitMs) || node.exitCode() != 0) {
        qWarning("marked in Node failed: %s", node.readAllStandardError().constData());
        return 0;
    }
    const double seconds = node.readAllStandardOutput().trimmed().toDouble() / 1000.0;
    cache[markdown.size()] = seconds;
    return seconds;
}

// ---- The view ----

// Calls LoadContent and waits for the view's next headings; gives the seconds it took.
double loadAndWait(MarkdownViewer& viewer, const QString& markdown) {
    QEventLoop loop;
    bool arrived = false;
    const auto connection =
        QObject::connect(&viewer, &MarkdownViewer::HeadingsAvailable, &loop, [&](const HeadingTree&) {
            arrived = true;
            loop.quit();
        });
    QTimer::singleShot(WaitMs, &loop, &QEventLoop::quit);
    QElapsedTimer timer;
    timer.start();
    const auto trace = QObject::connect(viewer.host(), &WebPageHost::ConsoleMessage, &loop,
                                        [&](int, const QString& message, int, const QString&) {
                                            if (qEnvironmentVariableIsSet("QUENDREL_BENCH_TRACE"))
                                                fprintf(stderr, "%6lld ms host | %s\n", timer.elapsed(),
                                                        qPrintable(message));
                                        });
    const auto finished = QObject::connect(viewer.host(), &QWebEnginePage::loadFinished, &loop, [&](bool) {
        if (qEnvironmentVariableIsSet("QUENDREL_BENCH_TRACE"))
            fprintf(stderr, "%6lld ms host | loadFinished\n", timer.elapsed());
    });
    viewer.LoadContent(markdown);
    if (!arrived)
        loop.exec();
    const double seconds = timer.nsecsElapsed() / 1e9;
    if (qEnvironmentVariableIsSet("QUENDREL_BENCH_TRACE"))
        fprintf(stderr, "%6lld ms host | headings arrived\n", timer.elapsed());
    QObject::disconnect(connection);
    QObject::disconnect(trace);
    QObject::disconnect(finished);
    if (!arrived)
        qFatal("No headings arrived");
    return seconds;
}

double bareLoadSeconds = 0;

void BM_BarePageLoad(benchmark::State& state) {
    double total = 0;
    PeakSampler sampler;
    for (auto _ : state) {
        QWebEngineView view;
        view.resize(1000, 800);
        view.show();
        QEventLoop loop;
        QObject::connect(&view, &QWebEngineView::loadFinished, &loop, &QEventLoop::quit);
        QElapsedTimer timer;
        timer.start();
        view.setHtml(QStringLiteral("<html><body></body></html>"));
        loop.exec();
        const double seconds = timer.nsecsElapsed() / 1e9;
        total += seconds;
        state.SetIterationTime(seconds);
    }
    bareLoadSeconds = total / state.iterations();
    state.counters["peak_tree_MB"] = sampler.stop();
}

// Waits until the pool has a page ready.
void waitForReadyPage() {
    MarkdownPagePool::Prepare();
    QElapsedTimer waited;
    waited.start();
    while (!MarkdownPagePool::IsReady()) {
        if (waited.elapsed() > WaitMs)
            qFatal("No page was made ready");
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
}

void BM_OpenToFirstHeadings(benchmark::State& state) {
    const QString markdown = SampleDocument::OfSize(state.range(0) * 1024);
    const bool readyPage = state.range(1) != 0;
    const double marked = markedInNode(markdown);
    if (!readyPage)
        MarkdownPagePool::Release();
    double total = 0;
    PeakSampler sampler;
    for (auto _ : state) {
        if (readyPage)
            waitForReadyPage();
        MarkdownViewer viewer;
        viewer.resize(1000, 800);
        viewer.show();
        const double seconds = loadAndWait(viewer, markdown);
        total += seconds;
        state.SetIterationTime(seconds);
    }
    const double mean = total / state.iterations();
    state.counters["peak_tree_MB"] = sampler.stop();
    state.counters["marked_node_ms"] = marked * 1000;
    if (marked > 0)
        state.counters["x_marked"] = mean / marked;
    if (bareLoadSeconds > 0)
        state.counters["x_bare_page"] = mean / bareLoadSeconds;
    state.SetBytesProcessed(state.iterations() * markdown.toUtf8().size());
}

void BM_LiveUpdate(benchmark::State& state) {
    const QString markdown = SampleDocument::OfSize(state.range(0) * 1024);
    const double marked = markedInNode(markdown);
    MarkdownViewer viewer;
    viewer.resize(1000, 800);
    viewer.show();
    loadAndWait(viewer, markdown);
    // The edits come once the view has finished what the load left for later (the rest of a long
    // document, the colouring of its code), as they do while someone edits an open document.
    viewer.host()->EvaluateText(QStringLiteral("corvelPage.html().length"), WaitMs);
    // One character typed in the middle of a paragraph, then taken back, and so on.
    const qsizetype middle = markdown.indexOf(QStringLiteral("Lorem"), markdown.size() / 2);
    QString edited = markdown;
    edited.insert(middle, QLatin1Char('x'));
    double total = 0;
    int edit = 0;
    PeakSampler sampler;
    for (auto _ : state) {
        const double seconds = loadAndWait(viewer, (++edit % 2) ? edited : markdown);
        total += seconds;
        state.SetIterationTime(seconds);
    }
    state.counters["peak_tree_MB"] = sampler.stop();
    state.counters["marked_node_ms"] = marked * 1000;
    if (marked > 0)
        state.counters["x_marked"] = total / state.iterations() / marked;
    state.SetBytesProcessed(state.iterations() * markdown.toUtf8().size());
}
} // namespace

// Documents of 10 KB, 1 MB and 5 MB, with the view loading its page and with a page made ready.
void sizes(benchmark::internal::Benchmark* benchmark) {
    benchmark->ArgsProduct({{10, 1024, 5120}, {0, 1}})
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);
}

BENCHMARK(BM_BarePageLoad)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_OpenToFirstHeadings)->Apply(sizes);
BENCHMARK(BM_LiveUpdate)->Arg(1024)->Arg(5120)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(6);

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
