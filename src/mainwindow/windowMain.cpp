#include "mainwindow/windowMain.h"

#include "services/DroppedFiles.h"
#include "services/Extensions.h"
#include "services/PathNotices.h"
#include "services/PinnedFiles.h"
#include "services/RecentFiles.h"
#include "services/SettingsAccess.h"
#include "services/SettingsProvider.h"
#include "application/App.h"
#include "controls/DesktopRectangle.h"
#include "document/DocumentText.h"
#include "document/MarkdownFile.h"
#include "mainwindow/FolderWalk.h"
#include "menus/MainMenuBar.h"
#include "platform/DialogService.h"
#include "platform/HeapRelease.h"
#include "platform/Json.h"
#include "platform/PlainText.h"
#include "platform/PopupMenu.h"
#include "platform/RuntimeException.h"
#include "platform/StartupClock.h"
#include "suite/colours/TarveshColors.h"

#include <QCloseEvent>
#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLabel>
#include <QLayout>
#include <QProgressDialog>
#include <QSet>
#include <QSignalBlocker>
#include <QThread>
#include <QTimer>
#include <QWindow>
#include <cmath>

namespace {
constexpr Color WindowTheme = Color::RGB(0x03, 0x3C, 0x73);
constexpr int ColumnWidth = 200;
constexpr int SidebarStrip = 20;
// How long a window filled after its first paint waits for that paint at most.
constexpr int FillFallbackMs = 500;
// A change younger than this may be a file still being written; it is looked at again shortly.
constexpr qint64 SettleNanoseconds = 250'000'000;

bool isMarkdown(const QString& extension) {
    return extension.compare(QStringLiteral("md"), Qt::CaseInsensitive) == 0;
}

QString fileText(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return DocumentText::FromBytes(file.readAll()).Text();
}
} // namespace

windowMain::windowMain(bool loadPins, QWidget* parent, Filling filling)
    : lsWindow(parent), loadPinnedFiles(loadPins), mFilling(filling) {
    setWindowSettingsName(QStringLiteral("MainWindow"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QString::fromLatin1(Title));
    resize(900, 600);
    setMinimumSize(900, 600);
    setMaximumSize(32000, 32000);
    App* app = App::instance();
    auto* bar = new MainMenuBar(this, app ? app->MenuBar() : nullptr);
    setMenuBar(bar);
    if (app)
        app->_ApplicationAddMenuHandlers(bar);

    mArea = new QWidget(this);
    setCentralWidget(mArea);

    rectSidebar = new DesktopRectangle(mArea);
    rectSidebar->setFillColor(ColorGroup(TarveshColors::Desaturate(WindowTheme, 15)));
    rectSidebar->setBorderColor(ColorGroup(TarveshColors::Desaturate(WindowTheme, 15)));
    // Presses on the strip above the list end there.
    rectSidebar->setAttribute(Qt::WA_NoMousePropagation);

    timerFileCheck = new QTimer(this);
    timerFileCheck->setInterval(1000);
    connect(timerFileCheck, &QTimer::timeout, this, &windowMain::timerFileCheck_Action);
    mSettleTimer.setSingleShot(true);
    mSettleTimer.setInterval(300);
    connect(&mSettleTimer, &QTimer::timeout, this, &windowMain::timerFileCheck_Action);
    mHeapReleaseTimer.setSingleShot(true);
    mHeapReleaseTimer.setInterval(HeapReleaseDelayMs);
    connect(&mHeapReleaseTimer, &QTimer::timeout, this, [] { HeapRelease::Now(); });

    rectTitlebar = new DesktopRectangle(mArea);
    rectTitlebar->setFillColor(ColorGroup(TarveshColors::Saturate(WindowTheme, 10)));
    rectTitlebar->setBorderColor(ColorGroup(Color::RGB(0, 0, 0, 255)));
    labelTitle = new QLabel(QString::fromLatin1(Title), rectTitlebar);
    // It shows the current document's path.
    labelTitle->setTextFormat(Qt::PlainText);
    QFont bold = labelTitle->font();
    bold.setBold(true);
    labelTitle->setFont(bold);
    labelTitle->setAlignment(Qt::AlignCenter);
    labelTitle->setStyleSheet(QStringLiteral("color: #F8F9FA; background: transparent;"));

    listExplorer = new ExplorerList(*this, mPainter, mArea);
    connect(listExplorer, &ExplorerList::SelectionChanged, this, &windowMain::listExplorer_SelectionChanged);
    connect(listExplorer, &ExplorerList::SelectedRowChosen, this, &windowMain::listExplorer_SelectedRowChosen);
    // A drop can open a folder, which may ask; a context menu runs its own loop and may ask about
    // unsaved edits. Both act from the event loop, not inside the list's drop or menu event, during
    // whose questions the window (and its list) may go.
    connect(listExplorer, &ExplorerList::DropObject, this, &windowMain::listExplorer_DropObject,
            Qt::QueuedConnection);
    connect(listExplorer, &ExplorerList::RowExpanded, this, &windowMain::listExplorer_RowExpanded);
    connect(listExplorer, &ExplorerList::ConstructContextualMenu, this,
            &windowMain::listExplorer_ConstructContextualMenu, Qt::QueuedConnection);

    timerFileCheck->start();
    show();
}

windowMain::~windowMain() {
    if (App* app = App::instance(); app && app->frontmostWindow == this)
        app->frontmostWindow = nullptr;
    // The documents go before the list that names them.
    for (const QPointer<MarkdownFile>& doc : std::as_const(mDocuments))
        delete doc.data();
}

void windowMain::Show() {
    // A minimised window comes back as it was before.
    if (isMinimized())
        setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}

// ---- Opening, layout and title

void windowMain::handleOpening() {
    rectTitlebar->setVisible(false);
    if (layout())
        layout()->activate();
    layoutControls();
    if (mFilling == Filling::AtOpening)
        fillExplorer();
    else
        // Should the window never be painted (minimised at once, no display), it is filled anyway.
        QTimer::singleShot(FillFallbackMs, this, &windowMain::fillExplorer);
    lsWindow::handleOpening();
}

bool windowMain::event(QEvent* event) {
    const bool handled = lsWindow::event(event);
    // The window's widgets are painted and put on the screen in the handling of an update
    // request once the window is exposed; the rows follow from the event loop.
    if (!mFilled && event->type() == QEvent::UpdateRequest && windowHandle() && windowHandle()->isExposed())
        QMetaObject::invokeMethod(this, &windowMain::fillExplorer, Qt::QueuedConnection);
    return handled;
}

void windowMain::fillExplorer() {
    if (mFilled)
        return;
    mFilled = true;
    // The home page's view starts the web engine, the longest step before the first document's
    // page can load; the pictures, whose icon set is read on a thread of its own meanwhile, are
    // made after it, and still before anything paints a row.
    buildHome();
    StartupClock::Mark("explorer rows made");
    if (loadPinnedFiles)
        loadPins();
    updatePinnedRows();
    icons.Build(devicePixelRatioF());
}

void windowMain::layoutControls() {
    const int width = mArea->width();
    const int height = mArea->height();
    rectSidebar->setGeometry(0, 0, ColumnWidth, height);
    rectTitlebar->setGeometry(ColumnWidth, 0, width - ColumnWidth, 34);
    labelTitle->setGeometry(20, 7, width - ColumnWidth - 40, 20);
    listExplorer->setGeometry(0, SidebarStrip, ColumnWidth, height - SidebarStrip);
    for (const QPointer<MarkdownFile>& doc : std::as_const(mDocuments))
        if (doc)
            placeDocument(doc);
}

void windowMain::placeDocument(MarkdownFile* doc) {
    const int left = listExplorer->x() + listExplorer->width();
    doc->setGeometry(left, 0, mArea->width() - left, mArea->height());
}

void windowMain::resizeEvent(QResizeEvent* event) {
    lsWindow::resizeEvent(event);
    layoutControls();
}

void windowMain::changeEvent(QEvent* event) {
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        if (App* app = App::instance())
            app->frontmostWindow = this;
    lsWindow::changeEvent(event);
}

void windowMain::setcurrentViewer(MarkdownFile* value) {
    mcurrentViewer = value;
    QStringList homes;
    if (App* app = App::instance()) {
        if (app->HomeFile)
            homes << app->HomeFile->NativePath();
        if (app->HomeTemplate)
            homes << app->HomeTemplate->NativePath();
    }
    if (!value || !value->path || homes.contains(value->path->NativePath())) {
        setWindowTitle(QString::fromLatin1(Title));
        labelTitle->setText(windowTitle());
        return;
    }
    const QString path = value->path->NativePath();
    const int width = labelTitle->width();
    setWindowTitle(PlainText::WindowTitle(QStringLiteral("%1 - [%2]").arg(QLatin1String(Title), path)));
    labelTitle->setText(
        QStringLiteral("%1 - [%2]").arg(QLatin1String(Title), shortenToWidth(PlainText::ShowDirectionMarks(path), width - 200)));
}

MarkdownFile* windowMain::currentViewer() const {
    return mcurrentViewer;
}

QString windowMain::TitleLabelText() const {
    return labelTitle->text();
}

QString windowMain::shortenString(const QString& text, int maxChars) {
    // Characters, not UTF-16 units: a character outside the basic plane is never cut in two.
    const QList<uint> characters = text.toUcs4();
    if (characters.size() <= maxChars)
        return text;
    const int keep = qMax(0, int(maxChars / 2.0 - 0.5));
    const auto part = [&](qsizetype from, qsizetype count) {
        const QList<uint> slice = characters.mid(from, count);
        return QString::fromUcs4(reinterpret_cast<const char32_t*>(slice.constData()), slice.size());
    };
    return part(0, keep) + QStringLiteral("…") + part(characters.size() - keep, keep);
}

QString windowMain::shortenToWidth(const QString& text, int maxWidth) const {
    const QFontMetrics metrics(font());
    int count = int(text.toUcs4().size());
    QString current = text;
    int width = metrics.horizontalAdvance(current);
    // count > 0 ends the loop even for a budget narrower than the ellipsis.
    while (width > maxWidth && count > 0) {
        --count;
        current = shortenString(text, count);
        width = metrics.horizontalAdvance(current);
    }
    return shortenString(current, count - 1);
}

QString windowMain::RowLabel(const BookmarkedFolderItemPtr& file) {
    if (!file)
        return QString::fromLatin1(UntitledLabel);
    const QString name = file->Name();
    if (name.compare(QStringLiteral("index.md"), Qt::CaseInsensitive) == 0)
        return QFileInfo(file->NativePath()).dir().dirName() + QStringLiteral(" › ") + name;
    return name;
}

// ---- Rows and documents

MarkdownFile* windowMain::documentAt(int row) const {
    const QVariant tag = listExplorer->RowTagAt(row);
    if (tag.typeId() != QMetaType::QObjectStar)
        return nullptr;
    return qobject_cast<MarkdownFile*>(tag.value<QObject*>());
}

int windowMain::rowOf(const MarkdownFile* doc) const {
    if (!doc)
        return -1;
    // One walk of the list, as in Documents: a lookup by row walks it each time.
    const QList<QVariant> tags = listExplorer->RowTags();
    for (int row = 0; row < tags.size(); ++row)
        if (tags[row].typeId() == QMetaType::QObjectStar && tags[row].value<QObject*>() == doc)
            return row;
    return -1;
}

// One walk of the list: a lookup by row walks it each time, and the file poll asks every second.
QList<MarkdownFile*> windowMain::Documents() const {
    QList<MarkdownFile*> documents;
    for (const QVariant& tag : listExplorer->RowTags())
        if (tag.typeId() == QMetaType::QObjectStar)
            if (auto* doc = qobject_cast<MarkdownFile*>(tag.value<QObject*>()))
                documents.append(doc);
    return documents;
}

MarkdownFile* windowMain::getViewerFor(int index) const {
    for (int row = index; row >= 0; --row)
        if (MarkdownFile* doc = documentAt(row))
            return doc;
    return nullptr;
}

bool windowMain::sameFile(const BookmarkedFolderItemPtr& a, const BookmarkedFolderItemPtr& b) const {
    return a && b && a->NativePath() == b->NativePath();
}

bool windowMain::isPinned(const MarkdownFile* doc) const {
    return doc && doc->path && mPins.IsPinned(SettingsAccess::Current(), doc->path->NativePath());
}

void windowMain::putFirstInRecents(const BookmarkedFolderItemPtr& file) {
    App* app = App::instance();
    if (!app || !app->recents || !file)
        return;
    try {
        app->recents->UpdateRecents(BookmarkedFolderItem::FromFolderItem(file));
    } catch (const RuntimeException& error) {
        // Its folder went a moment ago: a file that cannot be named again is no recent file.
        qWarning().noquote() << "Not put among the recent files:" << error.Message();
    }
}

MarkdownFile* windowMain::makeDocument(const BookmarkedFolderItemPtr& file, bool editable) {
    auto* doc = new MarkdownFile(file, editable, mArea);
    doc->setVisible(false);
    placeDocument(doc);
    mDocuments.append(doc);
    if (editable) {
        connect(doc, &MarkdownFile::HeadingsAvailable, this,
                [this, doc](const HeadingTree& headings) { onDocumentHeadingsAvailable(doc, headings); });
        connect(doc, &MarkdownFile::ContentComplete, this, [this, doc] { onDocumentComplete(doc); });
        connect(doc, &MarkdownFile::Saved, this, [this, doc] { onDocumentSaved(doc); });
        connect(doc, &MarkdownFile::Changed, this, [this, doc] { onDocumentChanged(doc); });
        connect(doc, &MarkdownFile::Asking, this, [this, doc] { showDocument(doc); });
    }
    // Files dropped on a document's page open in this window, as those dropped on the list do,
    // from the event loop: the drop's event may be gone by the time a question is answered.
    connect(doc, &MarkdownFile::FilesDropped, this, &windowMain::openDropped, Qt::QueuedConnection);
    // Embedding brings the document up: its view is chosen and its file read.
    Openable::OpenTree(doc);
    return doc;
}

void windowMain::buildHome() {
    App* app = App::instance();
    const BookmarkedFolderItemPtr home =
        app && app->HomeFile ? BookmarkedFolderItem::FromFolderItem(app->HomeFile) : nullptr;
    MarkdownFile* doc = makeDocument(home, false);
    const int row = listExplorer->AddRow(QStringLiteral("Home"));
    listExplorer->setRowTagAt(row, QVariant::fromValue<QObject*>(doc));
    // A document named on the command line replaces the home page a moment later. A web view shown
    // for that moment and hidden before its page ever loaded leaves the engine's compositor
    // drawing sixty times a second for as long as the view lives, so the home page is selected
    // with its view hidden (the window may be on the screen already) until then; it is shown after
    // all when the document did not take its place.
    if (!app || !app->HasStartUpDocument() || app->IsStartedUp()) {
        listExplorer->setSelectedRowIndex(row);
    } else {
        {
            const QSignalBlocker quiet(listExplorer);
            listExplorer->setSelectedRowIndex(row);
        }
        setcurrentViewer(doc);
        connect(app, &App::StartedUp, this, [this] {
            if (mcurrentViewer && !mcurrentViewer->isVisible())
                mcurrentViewer->setVisible(true);
        }, Qt::SingleShotConnection);
    }
}

void windowMain::ReloadHome() {
    fillExplorer();
    MarkdownFile* doc = documentAt(0);
    App* app = App::instance();
    if (!doc || !app || !app->HomeFile)
        return;
    doc->path = BookmarkedFolderItem::FromFolderItem(app->HomeFile);
    doc->Reload();
}

void windowMain::OpenDocument(const BookmarkedFolderItemPtr& file, bool select, const QString& fragment) {
    fillExplorer();
    if (!file)
        return;
    if (file->IsFolder()) {
        OpenFolder(file);
        return;
    }
    if (!isMarkdown(file->Extension()))
        return;
    if (!file->Exists() && !QFileInfo(QFileInfo(file->NativePath()).absolutePath()).isDir()) {
        // The folder went after the reference was made (a recent entry, a document handed to a new
        // window): the file can be neither read nor created, and is told as the command line tells it.
        PathNotices notices;
        notices.Missing(file->NativePath());
        notices.Tell(this);
        return;
    }
    if (file->NameIsUndecodable()) {
        // Opening it would show an empty document, and saving that would make a second file.
        DialogService::Message message;
        message.Title = QStringLiteral("Open File");
        message.Text = QStringLiteral("The file \"%1\" cannot be opened: its name is not valid UTF-8 text.")
                           .arg(file->NativePath());
        message.Explanation = QStringLiteral("Rename the file, then open it again.");
        message.Kind = DialogService::Icon::Caution;
        DialogService::Instance().ShowMessage(this, message);
        return;
    }
    for (int row = 0, last = listExplorer->LastRowIndex(); row <= last; ++row) {
        MarkdownFile* doc = documentAt(row);
        if (doc && sameFile(doc->path, file)) {
            listExplorer->setSelectedRowIndex(row);
            putFirstInRecents(file);
            if (!fragment.isEmpty())
                doc->ScrollToFragment(fragment);
            return;
        }
    }
    MarkdownFile* doc = makeDocument(file, true);
    StartupClock::Mark("document view made");
    const int row = listExplorer->AddRow(RowLabel(file));
    listExplorer->setRowTagAt(row, QVariant::fromValue<QObject*>(doc));
    listExplorer->setRowExpandableAt(row, true);
    putFirstInRecents(file);
    fileStates.Add(file);
    if (select) {
        listExplorer->setSelectedRowIndex(listExplorer->LastAddedRowIndex());
        doc->setVisible(true);
    } else {
        doc->setVisible(false);
    }
    if (!fragment.isEmpty())
        doc->ScrollToFragment(fragment);
}

void windowMain::OpenFolder(const BookmarkedFolderItemPtr& folder) {
    fillExplorer();
    if (!folder)
        return;
    const QString index = QDir(folder->NativePath()).filePath(QStringLiteral("index.md"));
    if (QFileInfo(index).isFile()) {
        auto file = std::make_shared<BookmarkedFolderItem>(index, FolderItem::PathMode::Native);
        OpenDocument(file, true);
        putFirstInRecents(file);
        return;
    }

    // The walk's progress and the question let events through, in which this window may close.
    const QPointer<windowMain> self(this);
    // A large tree (a link to "/", say) is walked with a way to stop it.
    QPointer<QProgressDialog> progress;
    QElapsedTimer elapsed;
    elapsed.start();
    const auto keepGoing = [&](qsizetype found) {
        if (WalkProgress)
            return WalkProgress(found);
        if (!self)
            return false;
        if (!progress && (found > 10 || elapsed.elapsed() > 500)) {
            progress = new QProgressDialog(QStringLiteral("Looking for files…"), QStringLiteral("Cancel"), 0,
                                           0, this);
            progress->setWindowModality(Qt::ApplicationModal);
            progress->setMinimumDuration(0);
            progress->show();
        }
        if (progress) {
            progress->setLabelText(QStringLiteral("Looking for files… %1 found").arg(found));
            QCoreApplication::processEvents();
            return self && progress && !progress->wasCanceled();
        }
        return true;
    };
    const std::optional<QStringList> files = FolderWalk::Files(folder->NativePath(), keepGoing);
    delete progress.data();
    if (!self || !files || files->isEmpty())
        return;
    if (files->size() > 10) {
        DialogService::Message ask;
        ask.Title = QStringLiteral("Loading Multiple Files");
        ask.Text = QStringLiteral("Found %1 files to load.").arg(files->size());
        ask.Explanation = QStringLiteral("This may take some time to complete. Do you wish to continue?");
        ask.Buttons = {QStringLiteral("Yes"), QStringLiteral("No")};
        ask.DefaultButton = 0;
        ask.CancelButton = 1;
        if (DialogService::Instance().ShowMessage(nullptr, ask) != 0 || !self)
            return;
    }
    // Each opening may wait for a page; the window may be closed meanwhile.
    for (const QString& path : *files)
        if (self && isMarkdown(QFileInfo(path).suffix()))
            OpenDocument(std::make_shared<BookmarkedFolderItem>(path, FolderItem::PathMode::Native), true);
}

void windowMain::NewDocument() {
    fillExplorer();
    MarkdownFile* doc = makeDocument(nullptr, true);
    const int row = listExplorer->AddRow(QString::fromLatin1(UntitledLabel));
    listExplorer->setRowTagAt(row, QVariant::fromValue<QObject*>(doc));
    listExplorer->setRowExpandableAt(row, true);
    listExplorer->setSelectedRowIndex(listExplorer->LastAddedRowIndex());
}

void windowMain::OpenDocumentAt(int index, MarkdownFile* doc) {
    if (!doc)
        return;
    if (rowOf(doc) >= 0) {
        listExplorer->setSelectedRowIndex(index);
        return;
    }
    placeDocument(doc);
    const int row = listExplorer->AddRowAt(index, RowLabel(doc->path));
    listExplorer->setRowTagAt(row, QVariant::fromValue<QObject*>(doc));
    listExplorer->setRowExpandableAt(row, true);
    if (doc == mcurrentViewer) {
        listExplorer->setSelectedRowIndex(row);
        doc->setVisible(true);
    } else {
        doc->setVisible(false);
    }
}

// ---- Selection and headings

void windowMain::listExplorer_SelectionChanged() {
    const int index = listExplorer->SelectedRowIndex();
    if (index < 0 || index > listExplorer->LastRowIndex()) {
        // The list is never left without a selected row; selecting Home reports it again.
        if (listExplorer->RowCount() > 0)
            listExplorer->setSelectedRowIndex(0);
        return;
    }
    onExplorerSelectionChanged(index);
}

void windowMain::onExplorerSelectionChanged(int index) {
    MarkdownFile* target = documentAt(index);
    if (!target)
        target = scrollToHeadingRow(index);
    if (!target || target == mcurrentViewer)
        return;
    if (mcurrentViewer)
        mcurrentViewer->setVisible(false);
    setcurrentViewer(target);
    target->setVisible(true);
}

MarkdownFile* windowMain::scrollToHeadingRow(int row) {
    if (listExplorer->RowTagAt(row).typeId() != QMetaType::QString)
        return nullptr;
    MarkdownFile* target = getViewerFor(row);
    if (target)
        if (const auto heading = Json::Parse(listExplorer->CellTagAt(row)))
            target->ScrollTo(*heading);
    return target;
}

// A heading's row chosen again goes to its heading again: the reader has scrolled on, or the
// writer moved the caret, since it was selected. A document's row chosen again changes nothing.
void windowMain::listExplorer_SelectedRowChosen(int row) {
    if (row >= 0 && row <= listExplorer->LastRowIndex())
        scrollToHeadingRow(row);
}

void windowMain::listExplorer_RowExpanded(int row) {
    const QString cell = listExplorer->CellTagAt(row);
    // A document behind the shown one renders only when its headings are wanted: they come in
    // later, and the expanded row lists them then (onDocumentHeadingsAvailable).
    if (cell.isEmpty() && row > 0)
        if (MarkdownFile* doc = documentAt(row))
            doc->AskHeadings();
    const auto tag = Json::Parse(cell);
    if (!tag)
        return;
    const Json::Value* list = &*tag;
    // Each heading row's object carries the heading's place among all of the document's headings
    // ("index", in document order): a heading whose text leaves no slug has no id, and is scrolled
    // to by its place. A document's first heading is number 0; a heading's children follow it.
    qint64 index = 0;
    if (tag->is_object() && tag->contains("children")) {
        list = &(*tag)["children"];
        const auto own = tag->find("index");
        index = own != tag->end() && own->is_number_integer() ? own->get<qint64>() + 1 : -1;
    }
    if (!list->is_array())
        return;
    const std::function<qint64(const Json::Value&)> count = [&count](const Json::Value& node) -> qint64 {
        qint64 total = 1;
        const auto children = node.is_object() ? node.find("children") : node.end();
        if (children != node.end() && children->is_array())
            for (const Json::Value& child : *children)
                total += count(child);
        return total;
    };
    for (const Json::Value& element : *list) {
        if (!element.is_object())
            continue;
        const int child = listExplorer->AddChildRow(row, Json::String(element, "text"));
        listExplorer->setRowTagAt(child, Json::String(element, "id"));
        Json::Value placed = element;
        if (index >= 0) {
            placed["index"] = index;
            index += count(element);
        }
        listExplorer->setCellTagAt(child, Json::Dump(placed));
        const auto children = element.find("children");
        if (children != element.end() && children->is_array() && !children->empty())
            listExplorer->setRowExpandableAt(child, true);
    }
}

void windowMain::onDocumentHeadingsAvailable(MarkdownFile* doc, const HeadingTree& headings) {
    const int row = rowOf(doc);
    if (row < 0)
        return;
    if (doc == mcurrentViewer && doc->path && !doc->property("quendrelRendered").toBool()) {
        doc->setProperty("quendrelRendered", true);
        qInfo().noquote() << "Document rendered:" << doc->path->NativePath();
        StartupClock::Mark("rendered");
        if (App* app = App::instance())
            app->DocumentRendered();
    }
    QString stored = listExplorer->CellTagAt(row);
    if (stored.isEmpty())
        stored = QStringLiteral("[]");
    const QString& fresh = headings.Text();
    // Letter case counts: a heading retyped in other case shows as typed.
    if (fresh == stored)
        return;
    listExplorer->setCellTagAt(row, fresh);
    if (!listExplorer->RowExpandedAt(row))
        return;
    // The heading rows of an expanded document follow its new headings at once. The headings the
    // user expanded stay expanded: typing in the document must not fold them away. They are known
    // by their ids, and a heading being typed in (whose id changes with each key) by its place: the
    // heading at the place of an expanded one whose id is gone from among its siblings, as many as
    // before, is that one renamed.
    QTreeWidgetItem* item = listExplorer->ItemAtRow(row);
    bool selectedInside = false;
    for (QTreeWidgetItem* selected : listExplorer->selectedItems())
        for (QTreeWidgetItem* up = selected->parent(); up; up = up->parent())
            selectedInside = selectedInside || up == item;
    struct ExpandedPlace {
        QString id;
        int siblings = 0;
    };
    QSet<QString> expanded;
    QHash<QString, ExpandedPlace> expandedAt;
    const auto rowId = [&](QTreeWidgetItem* child) {
        return listExplorer->RowTagAt(listExplorer->RowOfItem(child)).toString();
    };
    const std::function<void(QTreeWidgetItem*, const QString&)> collect = [&](QTreeWidgetItem* parent,
                                                                             const QString& place) {
        for (int i = 0; i < parent->childCount(); ++i)
            if (QTreeWidgetItem* child = parent->child(i); child->isExpanded()) {
                const QString id = rowId(child);
                const QString childPlace = place + u'/' + QString::number(i);
                expanded.insert(id);
                expandedAt.insert(childPlace, ExpandedPlace{id, parent->childCount()});
                collect(child, childPlace);
            }
    };
    collect(item, QString());
    {
        const QSignalBlocker quiet(listExplorer);
        qDeleteAll(item->takeChildren());
        listExplorer_RowExpanded(row);
        const auto renamedInPlace = [&](QTreeWidgetItem* parent, const QString& place) {
            const auto before = expandedAt.constFind(place);
            if (before == expandedAt.constEnd() || before->siblings != parent->childCount())
                return false;
            for (int i = 0; i < parent->childCount(); ++i)
                if (rowId(parent->child(i)) == before->id)
                    return false;
            return true;
        };
        const std::function<void(QTreeWidgetItem*, const QString&)> reopen = [&](QTreeWidgetItem* parent,
                                                                                const QString& place) {
            for (int i = 0; i < parent->childCount(); ++i) {
                QTreeWidgetItem* child = parent->child(i);
                if (child->childIndicatorPolicy() != QTreeWidgetItem::ShowIndicator)
                    continue;
                const QString childPlace = place + u'/' + QString::number(i);
                if (!expanded.contains(rowId(child)) && !renamedInPlace(parent, childPlace))
                    continue;
                const int childRow = listExplorer->RowOfItem(child);
                listExplorer->setRowExpandedAt(childRow, true);
                listExplorer_RowExpanded(childRow);
                reopen(child, childPlace);
            }
        };
        if (!expanded.isEmpty())
            reopen(item, QString());
    }
    if (selectedInside || listExplorer->SelectedRowIndex() < 0)
        listExplorer->setSelectedRowIndex(row);
    listExplorer->viewport()->update();
}

// A long document's page shows its first part ("Document rendered") and the rest a moment later;
// the log says when the whole of the document shown is in its page, once.
void windowMain::onDocumentComplete(MarkdownFile* doc) {
    if (doc != mcurrentViewer || !doc->path || !doc->property("quendrelRendered").toBool() ||
        doc->property("quendrelComplete").toBool())
        return;
    doc->setProperty("quendrelComplete", true);
    qInfo().noquote() << "Document complete:" << doc->path->NativePath();
    if (App* app = App::instance())
        app->DocumentComplete(doc);
}

// ---- Painting and presses

ExplorerRowLook windowMain::explorerRowLook(int row) const {
    ExplorerRowLook look;
    if (row < 0 || row > listExplorer->LastRowIndex())
        return look;
    look.Text = PlainText::ShowDirectionMarks(listExplorer->CellTextAt(row));
    look.Selected = listExplorer->SelectedRowIndex() == row;
    look.Expandable = listExplorer->RowExpandableAt(row);
    look.Expanded = listExplorer->RowExpandedAt(row);
    if (row == 0) {
        look.RowKind = ExplorerRowLook::Kind::Home;
    } else if (MarkdownFile* doc = documentAt(row)) {
        look.RowKind = ExplorerRowLook::Kind::Document;
        look.Changed = doc->IsChanged();
        look.CanPin = doc->path != nullptr;
        look.Pinned = look.CanPin && isPinned(doc);
        look.Editable = doc->IsEditable;
    } else if (listExplorer->RowTagAt(row).typeId() == QMetaType::QString) {
        look.RowKind = ExplorerRowLook::Kind::Heading;
    } else {
        look.RowKind = ExplorerRowLook::Kind::Other;
    }
    return look;
}

bool windowMain::isOverCloseIcon(int row, int x, int) const {
    return mPainter.IsOverCloseIcon(explorerRowLook(row), listExplorer->RowWidth(), x);
}

bool windowMain::isOverPinIcon(int row, int x, int) const {
    return mPainter.IsOverPinIcon(explorerRowLook(row), listExplorer->RowWidth(), x);
}

bool windowMain::listExplorer_CellPressed(int row, int, int x, int y) {
    if (row <= 0 || row > listExplorer->LastRowIndex())
        return false;
    MarkdownFile* doc = documentAt(row);
    if (!doc)
        return false;
    const bool pinned = isPinned(doc);
    if (isOverPinIcon(row, x, y)) {
        pinFile(row);
        return true;
    }
    if (!pinned && isOverCloseIcon(row, x, y)) {
        // The save question must not run inside the list's mouse event: the window may close
        // while it is open.
        QTimer::singleShot(0, this, [this, doc = QPointer<MarkdownFile>(doc)] {
            if (doc)
                closeFile(rowOf(doc));
        });
        return true;
    }
    return false;
}

QStringList windowMain::ContextMenuItems(int row) {
    contextualRow = row;
    if (row < 1)
        return {};
    MarkdownFile* doc = documentAt(row);
    if (!doc) {
        contextualRow = -1;
        return {};
    }
    // A document without a file has nothing to reveal or to open elsewhere.
    if (!doc->path)
        return {QStringLiteral("Close")};
    return {QStringLiteral("Open in New Window"), QStringLiteral("-"), QStringLiteral("Show on Disk"),
            QStringLiteral("-"), QStringLiteral("Close")};
}

void windowMain::listExplorer_ConstructContextualMenu(int row, const QPoint& globalPosition) {
    const QStringList items = ContextMenuItems(row);
    if (items.isEmpty())
        return;
    PopupMenu menu;
    for (const QString& caption : items)
        menu.AddItem(caption);
    if (const auto chosen = menu.Show(globalPosition, this))
        ContextMenuItemSelected(chosen->Caption);
}

bool windowMain::ContextMenuItemSelected(const QString& caption) {
    if (contextualRow <= 0 || contextualRow > listExplorer->LastRowIndex())
        return false;
    QPointer<MarkdownFile> doc = documentAt(contextualRow);
    if (!doc)
        return false;
    if (caption == QStringLiteral("Open in New Window")) {
        const BookmarkedFolderItemPtr file = doc->path;
        if (!file)
            return true;
        const auto openThere = [file] {
            auto* window = new windowMain(false);
            window->OpenDocument(file, true);
        };
        // Once the document has left this window: at once, or once a save that waits for its text
        // is done. "Cancel" in the save question keeps the document here, and only here; a window
        // that went while the question was open took the document with it.
        if (!isPinned(doc))
            closeRow(contextualRow, openThere);
        else
            openThere();
    } else if (caption == QStringLiteral("Show on Disk")) {
        if (doc->path)
            Extensions::ShowOnDisk(doc->path.get());
    } else if (caption == QStringLiteral("Close")) {
        closeFile(contextualRow);
    }
    return true;
}

// ---- Drops and document events

bool windowMain::validateTabBarDrag(const QList<QUrl>& urls) const {
    return !DroppedFiles::Acceptable(urls);
}

void windowMain::listExplorer_DropObject(const QList<QUrl>& urls) {
    openDropped(urls);
}

void windowMain::openDropped(const QList<QUrl>& urls) {
    // A drop carries what another program had: a file whose folder has gone since, one the user
    // may not read, one that is no Markdown file. Each is told as the command line tells it, once
    // the rest of the drop has opened.
    PathNotices notices;
    QList<BookmarkedFolderItemPtr> files;
    for (const QString& path : DroppedFiles::Paths(urls))
        if (BookmarkedFolderItemPtr file = notices.Take(path, true))
            files.append(file);
    // Opening a folder may ask, and pages may be waited for: the window may close meanwhile.
    const QPointer<windowMain> self(this);
    for (const BookmarkedFolderItemPtr& file : files)
        if (self)
            OpenDocument(file, true);
    notices.Tell(self);
}

void windowMain::onDocumentChanged(MarkdownFile*) {
    listExplorer->viewport()->update();
}

void windowMain::onDocumentSaved(MarkdownFile* doc) {
    const int row = rowOf(doc);
    if (row >= 0)
        listExplorer->setCellTextAt(row, RowLabel(doc->path));
    // What is on disk now is the document's own text: the poll takes it as read.
    if (doc->path)
        fileStates.Record(doc->path, FileSnapshot::Of(doc->path->NativePath()));
    // A first save or Save As gives the shown document a new path: the title names it at once.
    if (doc == mcurrentViewer)
        setcurrentViewer(doc);
    listExplorer->viewport()->update();
}

// ---- Pins

void windowMain::loadPins() {
    SettingsProvider* settings = SettingsAccess::Current();
    if (!settings)
        return;
    for (const QString& path : PinnedFiles(*settings).Paths()) {
        // An entry that names no file (gone, or a folder) is passed over, not walked or listed.
        if (!QFileInfo(path).isFile())
            continue;
        OpenDocument(std::make_shared<BookmarkedFolderItem>(path, FolderItem::PathMode::Native), false);
    }
}

void windowMain::pinFile(int row) {
    MarkdownFile* doc = documentAt(row);
    if (!doc || !doc->path)
        return;
    doc->setIsPinned(!isPinned(doc));
    mPins.Invalidate();
    updatePinnedRows();
    listExplorer->viewport()->update();
}

void windowMain::updatePinnedRows() {
    SettingsProvider* settings = SettingsAccess::Current();
    if (!settings)
        return;
    MarkdownFile* current = mcurrentViewer;
    QList<MarkdownFile*> pinned;
    {
        // Rows move without the current document changing under them.
        const QSignalBlocker quiet(listExplorer);
        for (int row = listExplorer->LastRowIndex(); row >= 1; --row) {
            MarkdownFile* doc = documentAt(row);
            if (doc && isPinned(doc)) {
                pinned.append(doc);
                listExplorer->RemoveRowAt(row);
            }
        }
        const QStringList entries = PinnedFiles(*settings).Paths();
        for (qsizetype i = entries.size() - 1; i >= 0; --i) {
            for (qsizetype d = 0; d < pinned.size(); ++d) {
                if (pinned[d]->path && pinned[d]->path->NativePath() == entries[i]) {
                    OpenDocumentAt(1, pinned.takeAt(d));
                    --d;
                }
            }
        }
        // Every document taken out goes back, also one whose pin went away meanwhile (and a
        // second document on the same file): none is left without a row.
        int at = 1;
        while (at <= listExplorer->LastRowIndex() && isPinned(documentAt(at)))
            ++at;
        for (MarkdownFile* doc : std::as_const(pinned))
            OpenDocumentAt(at++, doc);
    }
    const int row = rowOf(current);
    listExplorer->setSelectedRowIndex(row >= 0 ? row : 0);
    listExplorer->viewport()->update();
}

// ---- Closing

bool windowMain::IsClosingDeferred() const {
    return mClosingSave != nullptr;
}

void windowMain::closeFile(int row) {
    closeRow(row, {});
}

void windowMain::closeRow(int row, const std::function<void()>& closed) {
    if (row < 0 || row > listExplorer->LastRowIndex())
        return;
    QPointer<MarkdownFile> doc = documentAt(row);
    if (!doc)
        return;
    // A question about the document shows it; once it has closed, the document shown before
    // is shown again.
    const QPointer<MarkdownFile> shownBefore = mcurrentViewer;
    // The editor's text is read first: an edit counts however recent.
    switch (doc->ConfirmClose()) {
    case MarkdownFile::Closing::Keep:
        return;
    case MarkdownFile::Closing::Saving:
        // The row goes once its text is saved (and then asks nothing more, unless typed in since).
        if (!doc)
            return;
        showDocument(doc);
        if (!mRowsSaving.contains(doc)) {
            mRowsSaving.append(doc);
            connect(doc, &MarkdownFile::SaveToCloseEnded, this,
                    [this, doc, closed](bool saved) {
                        mRowsSaving.removeAll(doc);
                        mRowsSaving.removeAll(nullptr);
                        if (saved && doc)
                            closeRow(rowOf(doc), closed);
                    },
                    Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection));
        }
        return;
    case MarkdownFile::Closing::Close:
        break;
    }
    // The question is modal: rows may have moved meanwhile.
    if (!doc || (row = rowOf(doc)) < 0)
        return;
    const int restored = shownBefore && shownBefore != doc ? rowOf(shownBefore) : -1;
    if (restored >= 0 && listExplorer->SelectedRowIndex() == row)
        listExplorer->setSelectedRowIndex(restored);
    const bool selected = listExplorer->SelectedRowIndex() == row;
    doc->close();
    if (selected)
        listExplorer->setSelectedRowIndex(row == 0 ? 0 : row - 1);
    if (listExplorer->RowExpandableAt(row))
        listExplorer->setRowExpandedAt(row, false);
    listExplorer->RemoveRowAt(row);
    if (listExplorer->SelectedRowIndex() < 0 && listExplorer->RowCount() > 0)
        listExplorer->setSelectedRowIndex(0);
    mDocuments.removeAll(doc);
    if (mcurrentViewer == doc)
        mcurrentViewer = nullptr;
    doc->deleteLater();
    mHeapReleaseTimer.start();
    if (closed)
        closed();
}

void windowMain::showDocument(MarkdownFile* doc) {
    // A question stands over the document it is about, and the document whose save waits is
    // shown: its strip says so and offers Cancel, and a page that is seen is never put to rest
    // before it has the text.
    const int row = rowOf(doc);
    if (row >= 0 && listExplorer->SelectedRowIndex() != row)
        listExplorer->setSelectedRowIndex(row);
    // Another window may be the one in front (the document opened in a window of its own): the
    // window that holds the document comes forward, and the question stands over it. A window
    // that has closed is not brought back.
    if (row >= 0 && isVisible() && (!isActiveWindow() || isMinimized()))
        Show();
}

windowMain::ClosingStep windowMain::askClosingQuestions() {
    const QPointer<windowMain> self(this);
    while (!mClosingQueue.isEmpty()) {
        const QPointer<MarkdownFile> doc = mClosingQueue.takeFirst();
        if (!doc)
            continue;
        const MarkdownFile::Closing answer = doc->ConfirmClose();
        if (!self)
            return ClosingStep::Kept;
        switch (answer) {
        case MarkdownFile::Closing::Close:
            continue;
        case MarkdownFile::Closing::Keep:
            mClosingQueue.clear();
            return ClosingStep::Kept;
        case MarkdownFile::Closing::Saving:
            if (!doc)
                continue;
            // Once saved it is looked at again (typing may have come in after the save read the
            // text), then the documents after it.
            mClosingQueue.prepend(doc);
            mClosingSave = doc;
            showDocument(doc);
            connect(doc, &MarkdownFile::SaveToCloseEnded, this, &windowMain::closingSave_Ended,
                    Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection));
            return ClosingStep::Waiting;
        }
    }
    return ClosingStep::Done;
}

windowMain::ClosingStep windowMain::CancelClosing() {
    // Row order first, then any document that has no row, so that no edit escapes the question.
    mClosingQueue.clear();
    for (MarkdownFile* doc : Documents())
        mClosingQueue.append(doc);
    for (const QPointer<MarkdownFile>& doc : std::as_const(mDocuments))
        if (doc && !mClosingQueue.contains(doc))
            mClosingQueue.append(doc);
    return askClosingQuestions();
}

void windowMain::closingSave_Ended(bool saved) {
    mClosingSave = nullptr;
    const QPointer<windowMain> self(this);
    if (!saved) {
        // Not saved (cancelled, or the text could not be had): the window stays with its edits.
        mClosingQueue.clear();
        emit ClosingSettled(false);
        return;
    }
    mClosing = true;
    const ClosingStep step = askClosingQuestions();
    if (!self)
        return;
    mClosing = false;
    if (step == ClosingStep::Waiting)
        return;
    if (step == ClosingStep::Kept) {
        emit ClosingSettled(false);
        return;
    }
    // Every document has had its answer: the window closes without asking again.
    mClosingAgreed = true;
    const bool closed = close();
    if (!self)
        return;
    mClosingAgreed = false;
    emit ClosingSettled(closed);
}

void windowMain::closeEvent(QCloseEvent* event) {
    if (!mClosingAgreed) {
        // A second close (the tray's Quit) while this window's own save question is open, or while
        // a save its closing asked for waits, is left to that closing: asking again inside it
        // would close the window under the first one.
        if (mClosing || mClosingSave) {
            event->ignore();
            return;
        }
        mClosing = true;
        const QPointer<windowMain> self(this);
        const ClosingStep step = CancelClosing();
        if (!self)
            return;
        mClosing = false;
        if (step != ClosingStep::Done) {
            event->ignore();
            return;
        }
    }
    timerFileCheck->stop();
    mSettleTimer.stop();
    if (App* app = App::instance(); app && app->frontmostWindow == this)
        app->frontmostWindow = nullptr;
    lsWindow::closeEvent(event);
}

// ---- File-change poll

void windowMain::timerFileCheck_Action() {
    // The timer keeps running while a question is open: one question at a time. A pass that falls
    // inside a nested loop (a page call of a document being reloaded, a question, a modal window)
    // waits for the next second, so that no document is reloaded inside its own reload and no
    // question opens inside someone else's wait.
    if (mPollAsking || QThread::currentThread()->loopLevel() > 1)
        return;
    const QPointer<windowMain> self(this);
    // The documents as they are now; one closed meanwhile (in a question's or a reload's nested
    // loop) is passed over, one opened meanwhile waits for the next pass. The Home row, the first,
    // has no file of the user's to watch.
    const MarkdownFile* home = documentAt(0);
    QList<QPointer<MarkdownFile>> documents;
    for (MarkdownFile* doc : Documents())
        if (doc != home)
            documents.append(doc);
    for (const QPointer<MarkdownFile>& doc : documents) {
        if (!doc)
            continue;
        if (doc->IsChanged())
            if (const int row = rowOf(doc); row >= 0)
                listExplorer->viewport()->update(listExplorer->visualItemRect(listExplorer->ItemAtRow(row)));
        // The question and the reload run nested loops, in which this window may be closed.
        pollDocument(doc);
        if (!self)
            return;
    }
}

void windowMain::pollDocument(MarkdownFile* document) {
    const QPointer<windowMain> self(this);
    QPointer<MarkdownFile> doc = document;
    const BookmarkedFolderItemPtr path = doc->path;
    if (!path)
        return;
    const FileSnapshot now = FileSnapshot::Of(path->NativePath());
    if (!fileStates.IsChanged(path, now))
        return;
    if (doc->IsWriting)
        return;
    if (!now.Exists) {
        // Deleted or renamed on disk: the text stays, and counts as unsaved so that closing asks.
        fileStates.Record(path, now);
        if (!doc->IsChanged())
            doc->setIsChanged(true);
        return;
    }
    // A file still being written is looked at again once it has held still.
    const qint64 age = QDateTime::currentMSecsSinceEpoch() * 1000000LL - now.Modified.value_or(0);
    if (age >= 0 && age < SettleNanoseconds) {
        mSettleTimer.start();
        return;
    }
    if (now.Length == 0 && !doc->savedContent.isEmpty() && !fileStates.HeldStill(path, now))
        return;
    // The document's own save, or a write of the same text, is no change.
    if (fileText(path->NativePath()) == doc->savedContent) {
        fileStates.Record(path, now);
        return;
    }
    // The editor's text is read first: an edit counts however recent, and a page that does not
    // answer may hold one, so the question is asked then too. The read waits for the page: no
    // other pass starts meanwhile.
    mPollAsking = true;
    const bool answered = doc->ReadSourceCode().has_value();
    mPollAsking = false;
    if (!doc)
        return;
    if (!answered || doc->IsChanged()) {
        DialogService::Message ask;
        ask.Title = QStringLiteral("File Changed");
        ask.Text = QStringLiteral("File with edits has changed on disk");
        ask.Explanation = QStringLiteral("Do you wish to reload the file from disk?");
        ask.Buttons = {QStringLiteral("Yes"), QStringLiteral("No")};
        ask.DefaultButton = 0;
        ask.CancelButton = 1;
        mPollAsking = true;
        // The question does not name its file: it stands over the document it is about, whose
        // edits "Yes" replaces.
        showDocument(doc);
        const int answer = DialogService::Instance().ShowMessage(this, ask);
        // The window (and with it the document) may have been closed while the question was open.
        if (!self)
            return;
        mPollAsking = false;
        if (!doc)
            return;
        if (answer != 0) {
            fileStates.Ignore(path, now);
            return;
        }
    }
    if (doc->IsWriting || doc->path != path)
        return;
    // Recorded as read: a write after this moment is seen by the next pass.
    fileStates.Record(path, now);
    doc->Reload();
}
