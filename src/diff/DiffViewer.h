#pragma once

#include "diff/DiffRange.h"
#include "suite/base/BaseCanvas.h"
#include "suite/base/TarveshClock.h"

#include <QByteArray>
#include <QHash>
#include <QPointer>
#include <QScrollBar>
#include <QSet>
#include <QString>

#include <memory>
#include <optional>

class DiffLoadThread;
class FolderItem;
class QPrinter;
class QTimer;

// The difference view: the line difference between a base text (what a document held when it was
// first loaded) and a compare text (what its editor holds now), computed on a worker thread and
// drawn as rows with folded unchanged runs, a gutter of line numbers and change markers, and its
// own scroll bars. Rows can be selected, copied as marked text, printed and written to PDF.
//
// Every assignment of an input restarts the computation; only the last one's rows ever reach the
// view. While a computation runs the view shows a loading panel; a computation that fails shows
// its message instead of rows.
class DiffViewer : public TarveshSuite::BaseCanvas {
    Q_OBJECT

public:
    explicit DiffViewer(QWidget* parent = nullptr);
    ~DiffViewer() override;

    // The inputs. Each setter stores the value and restarts the computation, also when the value
    // is the one already held.
    QString BaseText() const { return mBaseText; }
    void setBaseText(const QString& value);
    QString CompareText() const { return mCompareText; }
    void setCompareText(const QString& value);
    // Both texts at once: one comparison where setting each would start two.
    void setTexts(const QString& base, const QString& compare);
    // Unchanged rows kept visible on each side of a change; negative folds nothing.
    qint64 ChangeContextLines() const { return mChangeContextLines; }
    void setChangeContextLines(qint64 value);

    // The displayed rows of the last delivered computation, replaced as a whole.
    DiffRangeList diffs;

    // Copies the selected rows, in row order, each with its marker, to the clipboard.
    void Copy();
    // Paints the view into g as its own paint does, measuring rows and scroll ranges for g's size.
    void Paint(QPainter& g, const QVector<QRect>& areas = {});
    // Prints the rows through the print dialog; setup, when given, is the printer the dialog sets
    // up. Without rows nothing is shown.
    void Print(QPrinter* setup = nullptr);
    // Writes the rows as a PDF into file, or into a file the user chooses when file is null. The
    // file appears only once written whole. The save dialog proposes proposedPath.
    void PrintToPDF(const FolderItem* file = nullptr, const QString& proposedPath = QString());
    // Brings row index into view, by an eased animation when animate is set and the way is long.
    void ScrollTo(qint64 index, bool animate);
    void SelectAll();
    // Selects index, keeping the rest of the selection when keep is set.
    void SelectLine(qint64 index, bool keep);

    // The row whose band holds y, in the view's coordinates; -1 for none (also before the first
    // paint, when rows have no height yet).
    qint64 LineIndexAtY(double y) const;
    // The row whose painted bounds hold the point, with its index; none before it was painted.
    DiffRangePtr diffRangeFromPoint(double x, double y, qint64& index) const;
    DiffRangePtr diffRangeFromPoint(double x, double y) const;

    // State the owner and tests read.
    double LoadingProgress() const { return loadingProgress; }
    // A computation has been started whose result has not arrived yet.
    bool IsComputing() const;
    // The message of the last computation when it failed; empty otherwise.
    QString FailureMessage() const { return mFailure; }
    const QHash<QString, bool>* ExpandedHunks() const { return expandedHunks ? &*expandedHunks : nullptr; }
    QList<qint64> SelectedIndexes() const;
    qint64 SelectionAnchorIndex() const { return selectionAnchorIndex; }
    double LineHeight() const { return mLineHeight; }
    QScrollBar* ScrollBarX() const { return scrollbarX; }
    QScrollBar* ScrollBarY() const { return scrollbarY; }

    // Replaces the clock of scrolling activity and animation; nullptr restores the system clock.
    void setClock(std::shared_ptr<TarveshClock> clock);

signals:
    // Raised at the start of the view's closing, when it is destroyed.
    void Closing();

protected:
    void handleOpening() override;
    void handlePaint(QPainter& g, const QVector<QRect>& areas) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    void onLoadThreadUpdate(quint64 generation);
    void onScroll();
    void autoHideTimer_Action();
    void autoScrollTimer_Action();
    void AnimateScrollStep();

private:
    // Stops the current computation and starts a new one from the present inputs.
    void updateTexts();
    void stopWorker();
    bool isLoading() const;
    bool isLineSelected(qint64 index) const;
    void ToggleHunkAt(qint64 index);

    bool Event_KeyDown(int key, Qt::KeyboardModifiers modifiers);
    bool Event_MouseDown(const QPointF& p, bool contextual, Qt::KeyboardModifiers modifiers);
    void Event_MouseDrag(const QPointF& p, Qt::KeyboardModifiers modifiers);
    void Event_MouseUp();
    bool MouseWheel(int deltaX, int deltaY);
    void showContextMenu();
    void selectRange(qint64 from, qint64 to);
    // Writes pdf, the whole print, into path, or says why it is not there.
    void writePDF(const QString& path, const QByteArray& pdf);

    void paintInto(QPainter& g, double width, double height, bool own);
    void sizeScrollBars(double width, double height, double gutter, double widest, double contentHeight);
    void sizeScrollBarsForPicture(double width, double height, double gutter, double widest,
                                  double contentHeight);
    void registerScrollActivity();
    void layoutScrollBars();
    double now() const;
    void closing();

    QString mBaseText;
    QString mCompareText;
    qint64 mChangeContextLines = 1;

    std::optional<QHash<QString, bool>> expandedHunks;
    std::unique_ptr<DiffLoadThread> loadingThread;
    // The number of the current computation; updates of any other are dropped.
    quint64 mGeneration = 0;
    // Whether the current inputs' result (rows or failure) has arrived: an empty result then
    // stays empty instead of restarting at every paint.
    bool mDelivered = false;
    QString mFailure;
    double loadingProgress = 0;

    std::optional<QSet<qint64>> selectedIndexes;
    qint64 selectionAnchorIndex = -1;
    bool isDraggingSelection = false;
    double lastMouseY = 0;
    double mLineHeight = 0;

    QPointer<QScrollBar> scrollbarX;
    QPointer<QScrollBar> scrollbarY;
    QTimer* autoHideTimer = nullptr;
    QTimer* autoScrollTimer = nullptr;
    QTimer* smoothScrollTimer = nullptr;
    double lastScrollActivity = 0;
    double scrollAnimationDuration = 0.25;
    double scrollAnimationStartTime = 0;
    double startScrollY = 0;
    double targetScrollY = 0;
    bool mClosed = false;

    std::shared_ptr<TarveshClock> mClock;
};
