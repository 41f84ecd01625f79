// Another program on the X display that drags data onto the test's windows, as a browser or a file
// manager does. Run with the xcb platform on the test's own X server:
//   quendrel_xdrag FORMAT DATA [FORMAT DATA ...]
// shows a small window at the top left corner of the screen and writes "shown"; a press of the
// left button in it starts a drag that carries each DATA in its FORMAT (text/uri-list, text/plain)
// and writes "dragging". While the drag goes on it writes "over" once a window of another program
// takes the drag where the pointer is, and "off" when none does; at its end it writes "ended",
// and "accepted" when the target took the drop. It stays until it is ended.
#include <QDrag>
#include <QGuiApplication>
#include <QMimeData>
#include <QMouseEvent>
#include <QRasterWindow>
#include <QTimer>
#include <cstdio>

namespace {
void say(const QByteArray& line) {
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

class Source : public QRasterWindow {
public:
    explicit Source(QList<QPair<QString, QByteArray>> data) : mData(std::move(data)) {}

protected:
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton || mStarted)
            return;
        mStarted = true;
        // Out of the press's own handling, as toolkits start a drag.
        QTimer::singleShot(0, this, [this] { drag(); });
    }

private:
    void drag() {
        auto* mime = new QMimeData;
        for (const auto& [format, bytes] : mData)
            mime->setData(format, bytes);
        auto* drag = new QDrag(this);
        drag->setMimeData(mime);
        QObject::connect(drag, &QDrag::actionChanged, this,
                         [](Qt::DropAction action) { say(action == Qt::IgnoreAction ? "off" : "over"); });
        say("dragging");
        const Qt::DropAction done = drag->exec(Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, Qt::CopyAction);
        say("ended");
        if (done != Qt::IgnoreAction)
            say("accepted");
        // The program stays (until it is ended), as a program the user dragged from does: the
        // target may read the data after the drag has ended for the source.
    }

    QList<QPair<QString, QByteArray>> mData;
    bool mStarted = false;
};
} // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    if (arguments.isEmpty() || arguments.size() % 2 != 0) {
        say("usage: quendrel_xdrag FORMAT DATA [FORMAT DATA ...]");
        return 2;
    }
    QList<QPair<QString, QByteArray>> data;
    for (qsizetype i = 0; i < arguments.size(); i += 2)
        data.append({arguments.at(i), arguments.at(i + 1).toUtf8()});
    Source source(std::move(data));
    source.setFlags(Qt::Window | Qt::FramelessWindowHint);
    source.setGeometry(0, 0, 80, 80);
    source.show();
    QTimer::singleShot(0, &source, [] { say("shown"); });
    return app.exec();
}
