// Another program on the X display, for tests of the window system's selection (PRIMARY), the one a
// middle click pastes, and of its clipboard. Run with the xcb platform on the test's own X server:
//   quendrel_xselection own TEXT   takes the selection with TEXT (as a terminal does when the user
//                                  selects in it) and writes "owned"; once another program takes it,
//                                  writes "lost" and ends.
//   quendrel_xselection read       writes what the selection holds as the Base64 of its UTF-8 text
//                                  ("-" when no program holds a text), on one line, and ends.
//   own-clipboard TEXT, read-clipboard: the same with the clipboard (a copy in another program).
#include <QGuiApplication>
#include <QClipboard>
#include <QMimeData>
#include <QTimer>
#include <cstdio>

namespace {
void say(const QByteArray& line) {
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}
} // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    QClipboard* clipboard = QGuiApplication::clipboard();
    const bool onClipboard = arguments.value(0).endsWith(QStringLiteral("-clipboard"));
    const QClipboard::Mode mode = onClipboard ? QClipboard::Clipboard : QClipboard::Selection;
    const QString command = onClipboard ? arguments.value(0).chopped(int(qstrlen("-clipboard"))) : arguments.value(0);
    if (!onClipboard && !clipboard->supportsSelection()) {
        say("no selection on this platform");
        return 2;
    }
    const auto owns = [clipboard, mode] {
        return mode == QClipboard::Clipboard ? clipboard->ownsClipboard() : clipboard->ownsSelection();
    };
    if (command == QStringLiteral("read")) {
        const QMimeData* data = clipboard->mimeData(mode);
        say(data && data->hasText() ? data->text().toUtf8().toBase64() : QByteArray("-"));
        return 0;
    }
    if (command == QStringLiteral("own") && arguments.size() == 2) {
        QObject::connect(clipboard, &QClipboard::changed, &app, [owns, mode](QClipboard::Mode changed) {
            if (changed != mode || owns())
                return;
            say("lost");
            QCoreApplication::quit();
        });
        clipboard->setText(arguments.at(1), mode);
        if (!owns()) {
            say("not owned");
            return 1;
        }
        say("owned");
        return app.exec();
    }
    say("usage: quendrel_xselection own TEXT | read | own-clipboard TEXT | read-clipboard");
    return 2;
}
