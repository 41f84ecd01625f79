// The anchor of the launch benchmark: the least a Qt WebEngine program can do to show a page.
// One window holding one QWebEngineView that loads a small local page; prints when the load has
// finished (the launch tool times the window's mapping itself). With --quit it ends right after.
#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <QWebEngineView>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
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
    view.setWindowTitle(QStringLiteral("Bare web window"));
    view.resize(900, 600);
    QObject::connect(&view, &QWebEngineView::loadFinished, &app, [quit](bool ok) {
        std::printf("loadFinished %d\n", ok ? 1 : 0);
        std::fflush(stdout);
        if (quit)
            QTimer::singleShot(0, qApp, &QApplication::quit);
    });
    view.show();
    view.load(QUrl::fromLocalFile(page));
    return app.exec();
}
