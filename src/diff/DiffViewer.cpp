/*
 * Turns two texts into a scrollable, selectable list of difference rows, and paints, copies and
 * prints them. A changed input starts a worker through updateTexts; its updates return to
 * onLoadThreadUpdate, which swaps in the finished rows and asks for a repaint. Painting measures
 * the rows, and the line height it stores is what scrolling and hit tests divide by, so both
 * depend on an earlier paint. Selection and expanded hunks are kept apart from the rows, by row
 * index and by hunk number. handleOpening creates the bars and timers, so methods reachable before
 * it check for null.
 */
#include "diff/DiffViewer.h"

#include "services/FileTypeGroup1.h"
#include "diff/DiffLoadThread.h"
#include "diff/DiffPainter.h"
#include "diff/DiffPrinter.h"
#include "platform/AtomicFile.h"
#include "platform/DialogService.h"
#include "platform/FileNotWritten.h"
#include "platform/FolderItem.h"
#include "platform/PaperLayout.h"
#include "platform/PopupMenu.h"

#include <QClipboard>
#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPrinter>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {
// Widget geometry takes whole pixels, so the painter's thickness is cut to an int once here and
// the same value serves every layout sum below.
constexpr int Thickness = int(DiffPainter::ScrollBarThickness);
// Height in pixels of the strips at the top and bottom of the view in which a selection drag
// scrolls by itself.
constexpr double EdgeZone = 20;
// The framework's character codes of the arrow keys.
constexpr int KeyLeft = 28;
constexpr int KeyRight = 29;
constexpr int KeyUp = 30;
constexpr int KeyDown = 31;

// Asks isHidden rather than isVisible: a bar that was shown counts as shown even while the window
// around it is not on screen, so layout sums come out the same in both cases.
bool isShown(const QScrollBar* bar) {
    return bar && !bar->isHidden();
}
} // namespace

// Strong focus lets the view take the keyboard by Tab and by click; without a focus policy the key
// handlers below would get no events from either.
DiffViewer::DiffViewer(QWidget* parent) : BaseCanvas(parent), mClock(TarveshClock::System()) {
    setFocusPolicy(Qt::StrongFocus);
}

DiffViewer::~DiffViewer() {
    closing();
}

void DiffViewer::setClock(std::shared_ptr<TarveshClock> clock) {
    // A null clock falls back to the system clock, so now() can use mClock without a check.
    mClock = clock ? std::move(clock) : TarveshClock::System();
}

double DiffViewer::now() const {
    // Microseconds become seconds, the unit of the auto-hide delay and the scroll animation:
    // 2,500,000 gives 2.5.
    return mClock->Microseconds() / 1'000'000.0;
}

// ---- inputs and the computation ------------------------------------------------------------

void DiffViewer::setBaseText(const QString& value) {
    mBaseText = value;
    updateTexts();
    update();
}

void DiffViewer::setCompareText(const QString& value) {
    mCompareText = value;
    updateTexts();
    update();
}

void DiffViewer::setTexts(const QString& base, const QString& compare) {
    // Both texts are stored before the one updateTexts call, so a single computation starts;
    // setting them one after the other would start a run on a mixed pair and throw it away.
    mBaseText = base;
    mCompareText = compare;
    updateTexts();
    update();
}

void DiffViewer::setChangeContextLines(qint64 value) {
    mChangeContextLines = value;
    updateTexts();
    update();
}

void DiffViewer::stopWorker() {
    if (!loadingThread)
        return;
    // Disconnecting stops further notices, but one already queued can still arrive; the generation
    // check in onLoadThreadUpdate drops it.
    loadingThread->disconnect(this);
    loadingThread->RequestStop();
    // A stopped worker ends at its next loop pass; it is let go once it has, without holding up
    // the interface meanwhile.
    DiffLoadThread* retired = loadingThread.release();
    // A thread that has ended, or was never started, may send no further finished signal, so it is
    // deleted at once. Deleting one that still runs would abort the program.
    if (retired->isFinished() || !retired->isRunning()) {
        delete retired;
        return;
    }
    // As a child of the view the retired worker can be found by closing, which looks through the
    // direct children for workers still running. The queued connection makes the deletion happen
    // in the view's thread and not in the worker's own.
    retired->setParent(this);
    connect(
        retired, &QThread::finished, this, [retired] { delete retired; }, Qt::QueuedConnection);
}

void DiffViewer::updateTexts() {
    // The old run is retired before the new one takes its place in loadingThread. The rows already
    // in diffs stay until the new run completes, so code that indexes them right after this call
    // still works on the old list.
    stopWorker();
    DiffInputs inputs;
    inputs.BaseText = mBaseText;
    inputs.CompareText = mCompareText;
    inputs.ChangeContextLines = mChangeContextLines;
    if (expandedHunks)
        inputs.ExpandedHunks = *expandedHunks;
    // Each run carries its own number. A notice with an older number, say 4 when mGeneration is 5,
    // is ignored on arrival.
    loadingThread = std::make_unique<DiffLoadThread>(std::move(inputs), ++mGeneration);
    // Connected before start so that no early notice is lost, and queued so that the slot runs in
    // the view's thread, where the rows and widgets may be touched.
    connect(loadingThread.get(), &DiffLoadThread::UpdatesPosted, this, &DiffViewer::onLoadThreadUpdate,
            Qt::QueuedConnection);
    mDelivered = false;
    mFailure.clear();
    loadingProgress = 0;
    loadingThread->start();
    update();
}

void DiffViewer::onLoadThreadUpdate(quint64 generation) {
    // Once a result or a failure has been delivered, later notices of the same run are dropped
    // too, so the rows are replaced at most once per run.
    if (!loadingThread || generation != mGeneration || mDelivered)
        return;
    // One notice can bring several updates. They are taken in order, the last progress wins, and
    // the first failure or complete result ends the loop.
    const QList<DiffLoadThread::Update> updates = loadingThread->TakeUpdates();
    for (const DiffLoadThread::Update& u : updates) {
        if (u.Failure) {
            // The text must not be empty, because an empty mFailure means no failure to isLoading
            // and paintInto.
            mFailure = u.Failure->isEmpty() ? QStringLiteral("The texts could not be compared.") : *u.Failure;
            mDelivered = true;
            break;
        }
        loadingProgress = u.Progress;
        if (u.IsComplete) {
            diffs = u.Diffs;
            mDelivered = true;
            // The offset belonged to the previous rows, so the new list starts at its top. Before
            // handleOpening there is no bar and the call does nothing.
            ScrollTo(0, false);
            break;
        }
    }
    repaint();
}

bool DiffViewer::IsComputing() const {
    // The thread object stays in loadingThread after its run, so its presence alone does not mean
    // work in progress; mDelivered tells the two apart.
    return loadingThread && !mDelivered;
}

bool DiffViewer::isLoading() const {
    return IsComputing() ||
           (diffs.isEmpty() && mFailure.isEmpty() && loadingProgress > 0 && loadingProgress < 1);
}

// ---- opening and closing -------------------------------------------------------------------

void DiffViewer::handleOpening() {
    // Both sets are created only if absent: a selection or an expanded hunk set before opening is
    // kept.
    if (!selectedIndexes)
        selectedIndexes.emplace();
    if (!expandedHunks)
        expandedHunks.emplace();
    // A computation the owner's first assignments started goes on: its inputs are still current.

    auto makeBar = [this](Qt::Orientation orientation, int lineStep, int pageStep) {
        auto* bar = new QScrollBar(orientation, this);
        bar->setRange(0, 0);
        bar->setSingleStep(lineStep);
        bar->setPageStep(pageStep);
        bar->hide();
        connect(bar, &QScrollBar::valueChanged, this, &DiffViewer::onScroll);
        return bar;
    };
    // Both bars start hidden with an empty range; the first paint that measures rows gives them
    // their real range and place.
    scrollbarY = makeBar(Qt::Vertical, 18, 180);
    scrollbarY->setGeometry(width() - Thickness, 0, Thickness, std::max(0, height() - Thickness));
    scrollbarX = makeBar(Qt::Horizontal, 20, 200);
    scrollbarX->setGeometry(0, height() - Thickness, std::max(0, width() - Thickness), Thickness);

    autoHideTimer = new QTimer(this);
    autoHideTimer->setInterval(200);
    connect(autoHideTimer, &QTimer::timeout, this, &DiffViewer::autoHideTimer_Action);
    autoHideTimer->start();
    // The check has nothing to do while no bar shows: it ticks from a bar's showing until every
    // bar is hidden again. A window with a hundred documents holds a hundred of these views, whose
    // ticks kept an idle program waking five hundred times a second.
    scrollbarY->installEventFilter(this);
    scrollbarX->installEventFilter(this);
    autoScrollTimer = new QTimer(this);
    // Created stopped: a drag into an edge zone starts it, and leaving the zone or releasing the
    // button stops it.
    autoScrollTimer->setInterval(30);
    connect(autoScrollTimer, &QTimer::timeout, this, &DiffViewer::autoScrollTimer_Action);

    layoutScrollBars();
    BaseCanvas::handleOpening();
}

void DiffViewer::closing() {
    // The destructor calls this as well, so a second call must do nothing; otherwise Closing would
    // be emitted twice.
    if (std::exchange(mClosed, true))
        return;
    emit Closing();
    // The worker is stopped as well: a computation nobody will see has no reason to run on.
    if (loadingThread) {
        loadingThread->disconnect(this);
        loadingThread->RequestStop();
    }
    // Workers retired by stopWorker are children of the view and may still be unwinding, so they
    // are told to stop along with the current one.
    for (DiffLoadThread* retired : findChildren<DiffLoadThread*>(Qt::FindDirectChildrenOnly))
        retired->RequestStop();
    loadingThread.reset(); // waits for the stopped run to unwind
    for (QScrollBar* bar : {scrollbarY.data(), scrollbarX.data()}) {
        if (bar) {
            // Disconnected before hiding, so that no bar or timer can call back into a view that
            // is being taken down. The mClosed test in eventFilter likewise keeps the hide timer
            // from starting again.
            bar->disconnect(this);
            bar->hide();
        }
    }
    for (QTimer* timer : {autoHideTimer, autoScrollTimer, smoothScrollTimer}) {
        if (timer) {
            timer->stop();
            timer->disconnect(this);
        }
    }
}

// ---- painting --------------------------------------------------------------------------------

void DiffViewer::handlePaint(QPainter& g, const QVector<QRect>&) {
    paintInto(g, width(), height(), true);
}

void DiffViewer::Paint(QPainter& g, const QVector<QRect>&) {
    const QPaintDevice* device = g.device();
    // A picture's width counts device pixels while drawing uses logical ones: an image 1600 wide
    // at ratio 2 is laid out as 800.
    const double ratio = device ? device->devicePixelRatioF() : 1.0;
    paintInto(g, device ? device->width() / ratio : width(), device ? device->height() / ratio : height(),
              false);
}

void DiffViewer::paintInto(QPainter& g, double width, double height, bool own) {
    const DiffPalette& palette = DiffPalette::Current();
    g.fillRect(QRectF(0, 0, width, height), palette.Background.toQColor());
    auto hideBars = [this] {
        for (QScrollBar* bar : {scrollbarY.data(), scrollbarX.data()})
            if (isShown(bar))
                bar->hide();
    };
    // The order of the tests decides what shows: a running computation hides the old rows, a
    // failure hides them next, and rows are painted when neither applies.
    if (isLoading()) {
        hideBars();
        DiffPainter::PaintLoading(g, width, height, loadingProgress, palette);
        return;
    }
    if (!mFailure.isEmpty()) {
        hideBars();
        DiffPainter::PaintMessage(g, width, height, mFailure, palette);
        return;
    }
    if (diffs.isEmpty()) {
        // Nothing computed yet for these inputs; an empty result stays an empty view.
        if (!mDelivered)
            updateTexts();
        return;
    }
    // The painter gets the offsets and a callback for the selection, so it needs no access to the
    // view. Missing bars count as offset 0.
    const DiffPainter::Rows rows{diffs, scrollbarX ? double(scrollbarX->value()) : 0.0,
                                 scrollbarY ? double(scrollbarY->value()) : 0.0,
                                 [this](qint64 index) { return isLineSelected(index); }, ExpandedHunks()};
    const DiffPainter::Measures m = DiffPainter::PaintRows(g, width, height, rows, palette);
    // Kept for LineIndexAtY and ScrollTo, which turn positions into rows and back by this height.
    mLineHeight = m.LineHeight;
    if (own)
        sizeScrollBars(width, height, m.Gutter, m.Widest, m.ContentHeight);
    else
        sizeScrollBarsForPicture(width, height, m.Gutter, m.Widest, m.ContentHeight);
}

// The bars after a paint of the view itself: a bar with more than half a pixel to scroll gets its
// range, page and place over the view's edge and is shown; a bar without range is hidden and
// returns to 0. The bars' own signals are held back: a paint is not scroll activity.
void DiffViewer::sizeScrollBars(double W, double H, double G, double widest, double contentH) {
    if (!scrollbarX || !scrollbarY)
        return;
    // With signals blocked, a value clamped by a smaller maximum would go unnoticed, so the old
    // values are kept to compare at the end.
    const int oldX = scrollbarX->value();
    const int oldY = scrollbarY->value();
    {
        const QSignalBlocker blockX(scrollbarX.data());
        const QSignalBlocker blockY(scrollbarY.data());
        const double vw = std::max(0.0, W - (contentH > H ? Thickness : 0) - G);
        const double hRange = std::max(0.0, widest - vw);
        // A horizontal bar takes height from the rows. Content of 300 in a view of 300 fits by
        // itself, but with that bar showing vRange becomes Thickness and the vertical bar is
        // needed too.
        const double viewH = H - (hRange > 0.5 ? Thickness : 0);
        const double vRange = std::max(0.0, contentH - viewH);
        if (hRange > 0.5) {
            scrollbarX->setMaximum(int(hRange));
            scrollbarX->setPageStep(int(vw));
            scrollbarX->setGeometry(int(G), int(H - Thickness), int(vw), Thickness);
            scrollbarX->show();
        } else {
            scrollbarX->hide();
            scrollbarX->setValue(0);
        }
        if (vRange > 0.5) {
            scrollbarY->setMaximum(int(vRange));
            scrollbarY->setPageStep(int(viewH));
            scrollbarY->setGeometry(int(W - Thickness), 0, Thickness, int(viewH));
            scrollbarY->show();
        } else {
            scrollbarY->hide();
            scrollbarY->setValue(0);
        }
    }
    // An offset the new range cut short is drawn at its new place by the next paint.
    if (scrollbarX->value() != oldX || scrollbarY->value() != oldY)
        update();
}

// The bars after painting into an outside picture: only the ranges follow the picture's size;
// no bar is shown, moved or given a page.
void DiffViewer::sizeScrollBarsForPicture(double W, double H, double G, double widest, double contentH) {
    if (!scrollbarX || !scrollbarY)
        return;
    // Here the gutter is added to the content width, where sizeScrollBars takes it off the view.
    // Without bars both give the same range: widest 500, gutter 60 and width 400 leave 160.
    const double contentW = widest + G;
    const double viewW = contentH > H ? W - Thickness : W;
    const double viewH = contentW > viewW ? H - Thickness : H;
    const double vRange = std::max(0.0, contentH - viewH);
    const double hRange = std::max(0.0, contentW - viewW);
    for (auto [bar, range] : {std::pair{scrollbarY.data(), vRange}, std::pair{scrollbarX.data(), hRange}}) {
        if (range > 0) {
            if (bar->maximum() != int(range))
                bar->setMaximum(int(range));
        } else if (isShown(bar)) {
            bar->hide();
            bar->setValue(0);
        }
    }
    layoutScrollBars();
}

// ---- scrolling -------------------------------------------------------------------------------

void DiffViewer::layoutScrollBars() {
    if (!scrollbarX || !scrollbarY)
        return;
    if (isShown(scrollbarX)) {
        const int right = width() - (isShown(scrollbarY) ? Thickness : 0);
        // The left edge stays where the paint put it, after the gutter; only the width changes. In
        // a view 400 wide with the bar at 60 and no vertical bar, it becomes 340.
        scrollbarX->resize(std::max(0, right - scrollbarX->x()), scrollbarX->height());
    }
    if (isShown(scrollbarY))
        scrollbarY->resize(scrollbarY->width(),
                           std::max(0, height() - (isShown(scrollbarX) ? Thickness : 0)));
}

void DiffViewer::registerScrollActivity() {
    // The time stamp is what autoHideTimer_Action measures from, so each call puts off the hiding
    // of the bars by another 1.5 seconds.
    lastScrollActivity = now();
    for (QScrollBar* bar : {scrollbarY.data(), scrollbarX.data()})
        if (bar && bar->maximum() > 0)
            bar->show();
    layoutScrollBars();
}

void DiffViewer::onScroll() {
    // Value changes made while painting do not come here, since sizeScrollBars blocks the bars'
    // signals; otherwise painting would keep the bars showing and ask for further paints.
    registerScrollActivity();
    update();
}

void DiffViewer::autoHideTimer_Action() {
    if (now() - lastScrollActivity <= 1.5)
        return;
    for (QScrollBar* bar : {scrollbarY.data(), scrollbarX.data()})
        if (isShown(bar))
            bar->hide();
    // The timer stops itself once both bars are hidden; the Show event caught in eventFilter
    // starts it again.
    if (autoHideTimer && !isShown(scrollbarY) && !isShown(scrollbarX))
        autoHideTimer->stop();
}

bool DiffViewer::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Show && autoHideTimer && !mClosed && !autoHideTimer->isActive() &&
        (watched == scrollbarY || watched == scrollbarX))
        autoHideTimer->start();
    // The event is passed on and not consumed, so the bar still handles its own Show.
    return BaseCanvas::eventFilter(watched, event);
}

bool DiffViewer::MouseWheel(int deltaX, int deltaY) {
    registerScrollActivity();
    bool moved = false;
    for (auto [bar, delta] : {std::pair{scrollbarY.data(), deltaY}, std::pair{scrollbarX.data(), deltaX}}) {
        if (delta == 0 || !bar || bar->maximum() <= 0)
            continue;
        // A positive delta moves towards later rows. With a single step of 18, a delta of 3 adds
        // 54, held between 0 and the maximum.
        bar->setValue(std::max(0, std::min(bar->maximum(), bar->value() + delta * bar->singleStep())));
        // Set even when the bar already stands at its end, so the wheel event is accepted there
        // and does not go on to scroll a surrounding widget.
        moved = true;
    }
    if (moved)
        update();
    return moved;
}

void DiffViewer::wheelEvent(QWheelEvent* event) {
    // One notch (120 eighths of a degree) is one line step; finer wheels still move by a step.
    auto steps = [](int angle) {
        // An angle of 240 gives 2 steps, 180 gives 1 because the division drops the rest, and -30
        // gives -1.
        return angle == 0 ? 0 : (std::abs(angle) < 120 ? (angle > 0 ? 1 : -1) : angle / 120);
    };
    const QPoint angle = event->angleDelta();
    // Turning the wheel away from the user shows earlier rows: the offset goes down.
    if (MouseWheel(-steps(angle.x()), -steps(angle.y())))
        event->accept();
    else
        event->ignore();
}

void DiffViewer::ScrollTo(qint64 index, bool animate) {
    if (index < 0 || index >= diffs.size() || !scrollbarY)
        return;
    // Zero before the first paint, when every row top comes out as 0.
    const double L = mLineHeight;
    const double current = scrollbarY->value();
    const double visibleHeight = height() - (isShown(scrollbarX) ? Thickness : 0);
    const double rowTop = double(index) * L;
    double target = 0;
    // Scrolls by the least distance that shows the whole row. With rows of 18 and a visible height
    // of 180 at offset 0, row 15 starts at 270 and the target is 270 + 18 - 180 = 108. A row
    // already in full view moves nothing.
    if (current > rowTop)
        target = rowTop;
    else if (rowTop + L > current + visibleHeight)
        target = rowTop + L - visibleHeight;
    else
        return;
    const double distance = std::abs(target - current);
    if (!animate || distance < 3 * L) {
        // A direct jump must end a running animation, whose next tick would otherwise pull the
        // offset back to the old path.
        if (smoothScrollTimer)
            smoothScrollTimer->stop();
        scrollbarY->setValue(int(target));
        update();
        return;
    }
    // The animation starts from the present offset, so a new target set while one is running
    // carries on from where the view stands.
    startScrollY = current;
    targetScrollY = target;
    scrollAnimationStartTime = now();
    if (!smoothScrollTimer) {
        smoothScrollTimer = new QTimer(this);
        smoothScrollTimer->setInterval(16);
        connect(smoothScrollTimer, &QTimer::timeout, this, &DiffViewer::AnimateScrollStep);
    }
    smoothScrollTimer->start();
}

void DiffViewer::AnimateScrollStep() {
    if (!smoothScrollTimer || !scrollbarY)
        return;
    const double t = (now() - scrollAnimationStartTime) / scrollAnimationDuration;
    // The last step sets the exact target, so late or missed ticks cannot leave the view short of
    // it.
    if (t >= 1) {
        scrollbarY->setValue(int(targetScrollY));
        smoothScrollTimer->stop();
    } else {
        // Fast at first, then slowing down: halfway through the time, 1 - 0.5 * 0.5 = 0.75 of the
        // distance is covered, so a move from 0 to 108 stands at 81.
        const double eased = 1 - (1 - t) * (1 - t);
        scrollbarY->setValue(int(startScrollY + (targetScrollY - startScrollY) * eased));
    }
    update();
}

// ---- selection and hit tests ------------------------------------------------------------------

bool DiffViewer::isLineSelected(qint64 index) const {
    return selectedIndexes && selectedIndexes->contains(index);
}

QList<qint64> DiffViewer::SelectedIndexes() const {
    if (!selectedIndexes)
        return {};
    QList<qint64> indexes(selectedIndexes->begin(), selectedIndexes->end());
    // Sorted so that Copy writes the lines in display order, not in the order they were selected.
    std::sort(indexes.begin(), indexes.end());
    return indexes;
}

qint64 DiffViewer::LineIndexAtY(double y) const {
    // Before the first paint rows have no height: no position names a row.
    if (diffs.isEmpty() || mLineHeight <= 0)
        return -1;
    const double offset = scrollbarY ? scrollbarY->value() : 0;
    // With rows of 18 and an offset of 36, y = 20 gives 56 / 18, so row 3. Rounding down rather
    // than towards zero makes a position just above the first row come out as -1 and not as row 0.
    const double index = std::floor((y + offset) / mLineHeight);
    if (index < 0 || index > double(diffs.size() - 1))
        return -1;
    return qint64(index);
}

DiffRangePtr DiffViewer::diffRangeFromPoint(double x, double y, qint64& index) const {
    index = -1;
    if (diffs.isEmpty() || y < 0 || y > height())
        return nullptr;
    // Goes by the rectangles stored at the last paint, not by the line height. On an edge shared
    // by two rows the earlier row wins, because the search runs from the top.
    for (qint64 i = 0; i < diffs.size(); ++i) {
        const std::optional<QRectF>& bounds = diffs[i]->Bounds;
        // The framework's rectangle holds its right and bottom edges.
        if (bounds && x >= bounds->left() && x <= bounds->right() && y >= bounds->top() &&
            y <= bounds->bottom()) {
            index = i;
            return diffs[i];
        }
    }
    return nullptr;
}

DiffRangePtr DiffViewer::diffRangeFromPoint(double x, double y) const {
    qint64 index = -1;
    return diffRangeFromPoint(x, y, index);
}

void DiffViewer::SelectLine(qint64 index, bool keep) {
    if (index < 0 || index >= diffs.size())
        return;
    if (!selectedIndexes)
        selectedIndexes.emplace();
    // With keep false the row becomes the whole selection. Neither the anchor nor the screen is
    // touched here; callers set selectionAnchorIndex and call update themselves.
    if (!keep)
        selectedIndexes->clear();
    selectedIndexes->insert(index);
}

void DiffViewer::selectRange(qint64 from, qint64 to) {
    if (!selectedIndexes)
        selectedIndexes.emplace();
    selectedIndexes->clear();
    // The ends may come in either order: 7 and 4 select rows 4 to 7, so dragging upwards works as
    // dragging downwards does.
    for (qint64 i = std::min(from, to); i <= std::max(from, to); ++i)
        selectedIndexes->insert(i);
}

void DiffViewer::SelectAll() {
    if (!selectedIndexes)
        selectedIndexes.emplace();
    selectedIndexes->clear();
    for (qint64 i = 0; i < diffs.size(); ++i)
        selectedIndexes->insert(i);
    // A following Shift click therefore selects from the first row to the clicked one.
    selectionAnchorIndex = 0;
    update();
}

void DiffViewer::Copy() {
    if (!selectedIndexes || selectedIndexes->isEmpty())
        return;
    QStringList lines;
    for (qint64 index : SelectedIndexes()) {
        // The selection is not cleared when new rows arrive, so an index may lie beyond a shorter
        // list and must be skipped.
        if (index < 0 || index >= diffs.size())
            continue;
        const DiffRange& row = *diffs[index];
        lines << DiffPainter::Marker(row) + row.Content;
    }
    QGuiApplication::clipboard()->setText(lines.join(QLatin1Char('\n')));
}

void DiffViewer::ToggleHunkAt(qint64 index) {
    if (index < 0 || index >= diffs.size() || !diffs[index]->IsFolding())
        return;
    if (!expandedHunks)
        expandedHunks.emplace();
    // The state is stored under the hunk's number, not its row index, because row indexes shift
    // when a fold opens. A missing key means folded, so the first toggle stores true.
    const QString key = QString::number(diffs[index]->DestinationLineStart);
    (*expandedHunks)[key] = !expandedHunks->value(key, false);
    updateTexts();
}

void DiffViewer::showContextMenu() {
    PopupMenu menu;
    menu.AddItem(QStringLiteral("Copy"), QStringLiteral("copy"),
                 selectedIndexes && !selectedIndexes->isEmpty());
    menu.AddItem(QStringLiteral("Select All"), QStringLiteral("selectAll"), !diffs.isEmpty());
    const std::optional<PopupMenu::Item> chosen = menu.Show(QCursor::pos(), this);
    if (!chosen)
        return;
    // Any tag other than copy runs SelectAll, so a further menu item would need a branch of its
    // own.
    if (chosen->Tag.toString() == QLatin1String("copy"))
        Copy();
    else
        SelectAll();
}

// ---- mouse -----------------------------------------------------------------------------------

bool DiffViewer::Event_MouseDown(const QPointF& p, bool contextual, Qt::KeyboardModifiers modifiers) {
    registerScrollActivity();
    const qint64 row = LineIndexAtY(p.y());
    if (row < 0)
        return false;
    // Tested before folding rows, so a right click on a fold opens the menu and does not toggle
    // the fold.
    if (contextual) {
        // A right click inside the selection leaves it whole, so that Copy takes all its rows;
        // outside, the clicked row replaces it.
        if (!isLineSelected(row)) {
            SelectLine(row, false);
            selectionAnchorIndex = row;
            update();
        }
        showContextMenu();
        return true;
    }
    if (diffs[row]->IsFolding()) {
        ToggleHunkAt(row);
        return true;
    }
    // Shift leaves the anchor in place: from anchor 4, a click on 9 selects 4 to 9 and a next one
    // on 2 selects 2 to 4. With Control held as well, this branch still wins.
    if (modifiers.testFlag(Qt::ShiftModifier) && selectionAnchorIndex >= 0) {
        selectRange(selectionAnchorIndex, row);
    } else if (modifiers.testFlag(Qt::ControlModifier)) {
        if (isLineSelected(row))
            selectedIndexes->remove(row);
        else
            SelectLine(row, true);
        selectionAnchorIndex = row;
    } else {
        SelectLine(row, false);
        selectionAnchorIndex = row;
    }
    isDraggingSelection = true;
    lastMouseY = p.y();
    update();
    return true;
}

void DiffViewer::Event_MouseDrag(const QPointF& p, Qt::KeyboardModifiers modifiers) {
    if (!isDraggingSelection || selectionAnchorIndex == -1)
        return;
    lastMouseY = p.y();
    const int y = int(std::floor(p.y()));
    // A mouse at rest sends no move events, so near the edges a timer takes over the scrolling and
    // the growing selection.
    if (y < EdgeZone || y > height() - EdgeZone) {
        if (!autoScrollTimer->isActive())
            autoScrollTimer->start();
    } else {
        autoScrollTimer->stop();
    }
    const qint64 row = LineIndexAtY(p.y());
    // A position outside the rows leaves the selection as it is. With Control held a drag changes
    // nothing either, so the rows picked one by one survive.
    if (row >= 0 && !modifiers.testFlag(Qt::ControlModifier))
        selectRange(selectionAnchorIndex, row);
    update();
}

void DiffViewer::Event_MouseUp() {
    isDraggingSelection = false;
    if (autoScrollTimer)
        autoScrollTimer->stop();
}

void DiffViewer::autoScrollTimer_Action() {
    if (!isDraggingSelection || selectionAnchorIndex == -1 || !scrollbarY) {
        autoScrollTimer->stop();
        return;
    }
    const double H = height();
    double step = 0;
    // The step grows with the distance into or beyond the strip: at y = 10 it is (10 - 20) * 0.5 =
    // -5, and 20 below the bottom edge it is 40 * 0.5 = 20.
    if (lastMouseY < EdgeZone)
        step = (lastMouseY - EdgeZone) * 0.5;
    else if (lastMouseY > H - EdgeZone)
        step = (lastMouseY - (H - EdgeZone)) * 0.5;
    if (step != 0) {
        const double v = scrollbarY->value();
        const double target = std::max(0.0, std::min(double(scrollbarY->maximum()), v + step));
        if (target != v) {
            scrollbarY->setValue(int(target));
            registerScrollActivity();
        }
    }
    // Looked up after the scroll: the same mouse position now lies over another row, and that is
    // how the selection grows while the mouse stands still.
    const qint64 row = LineIndexAtY(lastMouseY);
    if (row >= 0 && !QGuiApplication::keyboardModifiers().testFlag(Qt::ControlModifier))
        selectRange(selectionAnchorIndex, row);
    update();
}

void DiffViewer::mousePressEvent(QMouseEvent* event) {
    // Every button other than the right one selects, while the drag in mouseMoveEvent asks for the
    // left one.
    const bool contextual = event->button() == Qt::RightButton;
    if (Event_MouseDown(event->position(), contextual, event->modifiers()))
        event->accept();
    else
        event->ignore();
}

void DiffViewer::mouseMoveEvent(QMouseEvent* event) {
    if (event->buttons() & Qt::LeftButton)
        Event_MouseDrag(event->position(), event->modifiers());
}

void DiffViewer::mouseReleaseEvent(QMouseEvent*) {
    Event_MouseUp();
}

// ---- keyboard --------------------------------------------------------------------------------

void DiffViewer::keyPressEvent(QKeyEvent* event) {
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    bool handled = false;
    if (modifiers.testFlag(Qt::ControlModifier) && event->key() == Qt::Key_C) {
        Copy();
        handled = true;
    } else if (modifiers.testFlag(Qt::ControlModifier) && event->key() == Qt::Key_A) {
        SelectAll();
        handled = true;
    } else {
        int code = 0;
        switch (event->key()) {
        case Qt::Key_Left:
            code = KeyLeft;
            break;
        case Qt::Key_Right:
            code = KeyRight;
            break;
        case Qt::Key_Up:
            code = KeyUp;
            break;
        case Qt::Key_Down:
            code = KeyDown;
            break;
        default:
            break;
        }
        // Code 0 means no arrow key. Such a key, or an arrow that changed nothing, goes on to the
        // base class.
        handled = code != 0 && Event_KeyDown(code, modifiers);
    }
    if (handled)
        event->accept();
    else
        BaseCanvas::keyPressEvent(event);
}

bool DiffViewer::Event_KeyDown(int key, Qt::KeyboardModifiers modifiers) {
    if (diffs.isEmpty())
        return false;
    const qint64 last = diffs.size() - 1;
    qint64 current = -1;
    // Searched from the end, so with several rows selected the lowest one on the page is the
    // current row.
    for (qint64 i = last; i >= 0; --i) {
        if (isLineSelected(i)) {
            current = i;
            break;
        }
    }
    if (key == KeyLeft || key == KeyRight) {
        if (current < 0 || !diffs[current]->IsFolding())
            return false;
        const qint64 hunk = diffs[current]->DestinationLineStart;
        const QString hunkKey = QString::number(hunk);
        const bool expanded = expandedHunks && expandedHunks->value(hunkKey, false);
        const bool expand = key == KeyRight;
        // Right opens a closed fold and Left closes an open one; a key that asks for the present
        // state is left unhandled and starts no computation.
        if (expand == expanded)
            return false;
        if (!expandedHunks)
            expandedHunks.emplace();
        (*expandedHunks)[hunkKey] = expand;
        // This only starts the run. The rows in diffs are still the old ones, so the bound last
        // holds for the loop below.
        updateTexts();
        for (qint64 i = 0; i <= last; ++i) {
            if (diffs[i]->IsFolding() && diffs[i]->DestinationLineStart == hunk) {
                SelectLine(i, false);
                ScrollTo(i, true);
                break;
            }
        }
        update();
        return true;
    }
    if (key != KeyUp && key != KeyDown)
        return false;
    // With nothing selected, Up goes to the last row and Down to the first. At either end the
    // target equals the current row and the key is reported as unhandled.
    qint64 target = current;
    if (key == KeyUp)
        target = current > 0 ? current - 1 : (current < 0 ? last : current);
    else
        target = current < 0 ? 0 : (current < last ? current + 1 : current);
    if (target == current || target < 0 || target > last)
        return false;
    // Shift adds the row to the selection; without it the row replaces the selection.
    SelectLine(target, modifiers.testFlag(Qt::ShiftModifier));
    ScrollTo(target, true);
    update();
    return true;
}

// ---- printing --------------------------------------------------------------------------------

void DiffViewer::Print(QPrinter* setup) {
    if (diffs.isEmpty())
        return;
    // A set-up made here lives for this call only.
    std::unique_ptr<QPrinter> own;
    QPrinter* printer = setup;
    if (!printer) {
        own = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer = own.get();
    }
    if (!DialogService::Instance().Print(nullptr, printer))
        return;
    // A print into a file is made whole in memory first, as the PDF export is.
    if (const QString file = PaperLayout::PdfFileOf(*printer); !file.isEmpty()) {
        // Takes the paper, orientation and margins chosen in the dialog, unlike PrintToPDF, which
        // uses the system's paper.
        writePDF(file, DiffPrinter::PDF(diffs, printer->pageLayout()));
        return;
    }
    QPainter g;
    if (!g.begin(printer)) {
        DialogService::Instance().MessageBox(QStringLiteral("The difference could not be printed."));
        return;
    }
    DiffPrinter::Layout(g, *printer, diffs);
    // Ends the print job while the printer still exists; one made here is destroyed on return.
    g.end();
}

void DiffViewer::PrintToPDF(const FolderItem* file, const QString& proposedPath) {
    // Without rows there is nothing to write, so the user is not asked for a file either.
    if (diffs.isEmpty())
        return;
    QString path;
    if (file) {
        path = file->NativePath();
    } else {
        QList<FileType> types;
        // Without a known PDF type the list stays empty and the dialog is still shown.
        if (const FileType* pdf = FileTypeGroup1::PDFdocument())
            types << *pdf;
        path = DialogService::Instance().SaveFile(nullptr, QStringLiteral("Print to PDF"), proposedPath, types);
    }
    if (path.isEmpty())
        return;
    writePDF(path, DiffPrinter::PDF(diffs));
}

// The pages are made in memory and the file written whole, so a failure never leaves a
// half-written file, nor destroys one that was there; it says why.
void DiffViewer::writePDF(const QString& path, const QByteArray& pdf) {
    // Both failures end in the same message: empty data sets the reason here, while a failed write
    // has it filled in by AtomicFile::Write.
    QString error;
    if (pdf.isEmpty())
        error = QStringLiteral("the pages could not be made");
    else if (AtomicFile::Write(path, pdf, &error))
        return;
    FileNotWritten::Tell(nullptr, QStringLiteral("PDF"), error, path);
}
