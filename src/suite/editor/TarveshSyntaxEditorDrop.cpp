// Drops on the editor: what another program or widget drags onto it.
#include "suite/editor/TarveshSyntaxEditor.h"

#include "suite/web/WebPageHost.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QRegularExpression>
#include <algorithm>

namespace {
const QString kUriList = QStringLiteral("text/uri-list");

// What a drop gives the text: the addresses of its address list as they are written there, one a
// line (the list's comment lines left out), or else its plain text. Qt's plain text of an address
// list is each address in its display form, or the list's whole text with its comments, as the
// window system gives it: not what the user dragged.
QString droppedText(const QMimeData& data) {
    if (data.hasFormat(kUriList)) {
        static const QRegularExpression lineEnd(QStringLiteral("\r\n|\r|\n"));
        QStringList lines = QString::fromUtf8(data.data(kUriList)).split(lineEnd, Qt::SkipEmptyParts);
        lines.removeIf([](const QString& line) { return line.startsWith(QLatin1Char('#')); });
        if (!lines.isEmpty())
            return lines.join(QLatin1Char('\n'));
    }
    return data.hasFormat(QStringLiteral("text/plain")) ? data.text() : QString();
}
} // namespace

TarveshSyntaxEditor::DragKind TarveshSyntaxEditor::dragKind(const QDropEvent& event) const {
    const auto* source = qobject_cast<const QWidget*>(event.source());
    if (source && (source == this || isAncestorOf(source)))
        return DragKind::Page;
    const QMimeData* data = event.mimeData();
    if (!data)
        return DragKind::Refused;
    const QList<QUrl> urls = data->hasUrls() ? data->urls() : QList<QUrl>();
    if (std::any_of(urls.begin(), urls.end(), [](const QUrl& url) { return url.isLocalFile(); }))
        return mFilesTaken && mFilesTaken(urls) ? DragKind::Files : DragKind::Refused;
    // A read-only editor takes no text; one whose page is not ready yet takes it once it is.
    if (!mEnabled || droppedText(*data).isEmpty())
        return DragKind::Refused;
    return DragKind::Text;
}

namespace {
// Takes the drag as a copy (the other program keeps what it dragged), or refuses it.
void answerDrag(QDropEvent* event, bool taken) {
    if (taken) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}
} // namespace

void TarveshSyntaxEditor::dragEnterEvent(QDragEnterEvent* event) {
    const DragKind kind = dragKind(*event);
    mDragInPage = kind == DragKind::Page;
    if (mDragInPage)
        TarveshWebUIControl::dragEnterEvent(event);
    else
        answerDrag(event, kind != DragKind::Refused);
}

void TarveshSyntaxEditor::dragMoveEvent(QDragMoveEvent* event) {
    if (mDragInPage)
        TarveshWebUIControl::dragMoveEvent(event);
    else
        answerDrag(event, dragKind(*event) != DragKind::Refused);
}

void TarveshSyntaxEditor::dragLeaveEvent(QDragLeaveEvent* event) {
    if (std::exchange(mDragInPage, false))
        TarveshWebUIControl::dragLeaveEvent(event);
    else
        event->accept();
}

void TarveshSyntaxEditor::dropEvent(QDropEvent* event) {
    // A drop may come without an enter (another toolkit's drag): what it is decides.
    const DragKind kind = dragKind(*event);
    const bool inPage = std::exchange(mDragInPage, false);
    if (kind == DragKind::Page) {
        if (inPage)
            TarveshWebUIControl::dropEvent(event);
        else
            event->ignore();
        return;
    }
    answerDrag(event, kind != DragKind::Refused);
    if (kind == DragKind::Files) {
        emit FilesDropped(event->mimeData()->urls());
        return;
    }
    if (kind != DragKind::Text)
        return;
    // The drop point in the page's own coordinates; the page finds the text position there when the
    // text goes in (the text it is dropped on may still be on its way).
    const qreal zoom = zoomFactor() > 0 ? zoomFactor() : 1;
    const QString script = QStringLiteral("window.hostDrop(") + WebPageHost::Quote(droppedText(*event->mimeData())) +
                           QStringLiteral(", ") + QString::number(event->position().x() / zoom) +
                           QStringLiteral(", ") + QString::number(event->position().y() / zoom) +
                           QStringLiteral(");");
    // As a paste: in its place behind what the user did before it, once the page holds the text.
    WhenTextIn([this, script] {
        if (isReady())
            sendCommand(script, {});
    });
}
