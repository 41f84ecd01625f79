// Renders the sample document in a MarkdownViewer and saves the view as a PNG picture:
//   render_snapshot out.png [width height]
// Run under a display server (xvfb-run). The page follows the system's colour preference; give
// Chromium "--force-dark-mode" in QTWEBENGINE_CHROMIUM_FLAGS for the dark look.
#include "SampleDocument.h"

#include "document/MarkdownViewer.h"

#include <QApplication>
#include <QTimer>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: render_snapshot out.png [width height]\n");
        return 2;
    }
    const QString output = QString::fromLocal8Bit(argv[1]);
    const int width = argc > 3 ? QString::fromLocal8Bit(argv[2]).toInt() : 1000;
    const int height = argc > 3 ? QString::fromLocal8Bit(argv[3]).toInt() : 1100;
    MarkdownViewer viewer;
    viewer.resize(width, height);
    viewer.show();
    int result = 1;
    QObject::connect(&viewer, &MarkdownViewer::HeadingsAvailable, &viewer, [&](const HeadingTree&) {
        // Give the compositor time to paint the rendered content.
        QTimer::singleShot(2000, &viewer, [&] {
            result = viewer.grab().save(output) ? 0 : 1;
            app.quit();
        });
    });
    QTimer::singleShot(120000, &app, &QApplication::quit);
    viewer.LoadContent(SampleDocument::Showcase());
    app.exec();
    return result;
}
