// Time from LoadContent to the first "headings" message of a new view, and time of a live update
// (LoadContent on a loaded view to its next "headings"), for documents of 10 KB, 1 MB and 5 MB.
#include "SampleDocument.h"

#include "document/MarkdownViewer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <benchmark/benchmark.h>

namespace {
constexpr int WaitMs = 300000;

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
    viewer.LoadContent(markdown);
    if (!arrived)
        loop.exec();
    const double seconds = timer.nsecsElapsed() / 1e9;
    QObject::disconnect(connection);
    if (!arrived)
        qFatal("No headings arrived");
    return seconds;
}

void BM_LoadToFirstHeadings(benchmark::State& state) {
    const QString markdown = SampleDocument::OfSize(state.range(0) * 1024);
    for (auto _ : state) {
        MarkdownViewer viewer;
        viewer.resize(1000, 800);
        viewer.show();
        state.SetIterationTime(loadAndWait(viewer, markdown));
    }
    state.SetBytesProcessed(state.iterations() * markdown.toUtf8().size());
}

void BM_LiveUpdate(benchmark::State& state) {
    const QString markdown = SampleDocument::OfSize(state.range(0) * 1024);
    MarkdownViewer viewer;
    viewer.resize(1000, 800);
    viewer.show();
    loadAndWait(viewer, markdown);
    int edit = 0;
    for (auto _ : state)
        state.SetIterationTime(loadAndWait(viewer, markdown + QStringLiteral("\nEdit %1\n").arg(++edit)));
    state.SetBytesProcessed(state.iterations() * markdown.toUtf8().size());
}
} // namespace

// Documents of 10 KB, 1 MB and 5 MB; three runs each, timed from LoadContent to the headings.
void sizes(benchmark::internal::Benchmark* benchmark) {
    benchmark->Arg(10)->Arg(1024)->Arg(5120)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
}

BENCHMARK(BM_LoadToFirstHeadings)->Apply(sizes);
BENCHMARK(BM_LiveUpdate)->Apply(sizes);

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
