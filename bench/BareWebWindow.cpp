// The anchor of the launch benchmark: the least a Qt WebEngine program can do to show a page.
// One window holding one QWebEngineView that loads a small local page; prints when the load has
// finished (the launch tool times the window's mapping itself). With --quit it ends right after.
// With QUENDREL_STARTUP_TIMES set it logs the times of its steps from main's first line, at the
// points the program logs its own, for a timeline of both.
#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <cstdio>

namespace {
QElapsedTimer gClock;
qint64 gEpochMs = 0;
bool gTimes = false;

void mark(const char* step) {
    if (gTimes)
        std::fprintf(stderr, "Start-up time %s: %.1f ms\n", step, gClock.nsecsElapsed() / 1e6);
}

// The page's own times, on the same clock.
void logPageTimes(QWebEnginePage* page) {
    page->runJavaScript(
        QStringLiteral("(function() {"
                       "  const n = performance.getEntriesByType('navigation')[0] || {};"
                       "  return JSON.stringify({origin: performance.timeOrigin, responseEnd: n.responseEnd,"
                       "    domInteractive: n.domInteractive, domContentLoaded: n.domContentLoadedEventStart});"
                       "})()"),
        [](const QVariant& answer) {
            const QJsonObject times = QJsonDocument::fromJson(answer.toString().toUtf8()).object();
            const double origin = times.value(QStringLiteral("origin")).toDouble();
            for (const char* key : {"responseEnd", "domInteractive", "domContentLoaded"})
                std::fprintf(stderr, "Start-up time page %s: %.1f ms\n", key,
                             origin + times.value(QLatin1String(key)).toDouble() - double(gEpochMs));
            std::fprintf(stderr, "Start-up time page navigation: %.1f ms\n", origin - double(gEpochMs));
            std::fflush(stderr);
        });
}
} // namespace

int main(int argc, char** argv) {
    gClock.start();
    gEpochMs = QDateTime::currentMSecsSinceEpoch();
    gTimes = !qgetenv("QUENDREL_STARTUP_TIMES").isEmpty() && qgetenv("QUENDREL_STARTUP_TIMES") != "0";
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    mark("application made");
    const bool quit = app.arguments().contains(QStringLiteral("--quit"));
    QTemporaryDir folder;
    const QString page = folder.filePath(QStringLiteral("bare.html"));
    QFile file(page);
    if (!file.open(QIODevice::WriteOnly))
        return 2;
    file.write("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Bare</title></head>"
               "<body><h1>Bare page</h1><p>A paragraph.</p></body></html>");
    file.close();
    QWebEngineView view;
    mark("web page made");
    if (gTimes)
        QObject::connect(view.page(), &QWebEnginePage::renderProcessPidChanged, &app,
                         [] { mark("render process up"); });
    view.setWindowTitle(QStringLiteral("Bare web window"));
    view.resize(900, 600);
    QObject::connect(&view, &QWebEngineView::loadFinished, &app, [quit, &view](bool ok) {
        mark("rendered");
        if (gTimes)
            logPageTimes(view.page());
        std::printf("loadFinished %d\n", ok ? 1 : 0);
        std::fflush(stdout);
        if (quit)
            QTimer::singleShot(0, qApp, &QApplication::quit);
    });
    view.show();
    view.load(QUrl::fromLocalFile(page));
    mark("page load started");
    return app.exec();
}
