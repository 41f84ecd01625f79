/*
 * Presents a tree widget as a flat list addressed by row number. The numbers count the top-level
 * rows and the children of expanded ones from top to bottom, and are worked out anew at each call,
 * so a row number holds only until rows are added, removed, expanded or collapsed. Children are
 * deleted when a row collapses and again when it expands, after which RowExpanded lets a listener
 * add fresh ones. The owner supplies each row's look and is asked first about left presses and
 * drags; the painter draws the rows.
 */
#include "mainwindow/ExplorerList.h"

#include "mainwindow/ExplorerPainter.h"

#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

namespace {
// Two roles on the same column keep the row's tag and the cell's tag apart, so setting one leaves
// the other alone.
constexpr int TagRole = Qt::UserRole;
constexpr int CellTagRole = Qt::UserRole + 1;
} // namespace

ExplorerList::ExplorerList(ExplorerListOwner& owner, const ExplorerPainter& painter, QWidget* parent)
    : QTreeWidget(parent), mOwner(owner), mPainter(painter) {
    setColumnCount(1);
    setHeaderHidden(true);
    header()->setStretchLastSection(true);
    setFrameShape(QFrame::NoFrame);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Lets the view measure one row for all of them. This holds because newItem gives each row the
    // same height.
    setUniformRowHeights(true);
    setIndentation(16);
    setRootIsDecorated(true);
    setExpandsOnDoubleClick(true);
    setAnimated(false);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    // Rows cannot be dragged out; the list only takes drops from elsewhere.
    setDragDropMode(QAbstractItemView::DropOnly);
    setDropIndicatorShown(false);
    QPalette colours = palette();
    colours.setColor(QPalette::Base, ExplorerPainter::SidebarColor());
    colours.setColor(QPalette::Window, ExplorerPainter::SidebarColor());
    setPalette(colours);
    setAutoFillBackground(true);

    connect(this, &QTreeWidget::itemSelectionChanged, this, &ExplorerList::SelectionChanged);
    connect(this, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) {
        // Child rows are made afresh at each expansion.
        qDeleteAll(item->takeChildren());
        // The old children lay below this row, so removing them has not changed its number.
        emit RowExpanded(RowOfItem(item));
    });
    connect(this, &QTreeWidget::itemCollapsed, this, &ExplorerList::onItemCollapsed);
}

ExplorerList::~ExplorerList() = default;

// The new item belongs to no tree yet; the caller must add it to one, which then owns it. It
// starts out as not expandable, since the indicator policy is what RowExpandableAt reads.
QTreeWidgetItem* ExplorerList::newItem(const QString& text) const {
    auto* item = new QTreeWidgetItem(QStringList{text});
    item->setSizeHint(0, QSize(1, RowHeight));
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    item->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicator);
    return item;
}

void ExplorerList::onItemCollapsed(QTreeWidgetItem* item) {
    const bool hadSelection = SelectedRowIndex() >= 0;
    // takeChildren passes ownership to the caller, so the items must be deleted here.
    const QList<QTreeWidgetItem*> children = item->takeChildren();
    qDeleteAll(children);
    // A selected heading row that goes with the collapse leaves the list without a selection.
    if (hadSelection && selectedItems().isEmpty())
        emit SelectionChanged();
}

// Defines the row numbers used throughout. With A expanded over A1 and A2, and B after it, the
// rows are A 0, A1 1, A2 2, B 3; with A collapsed, B is row 1. Rows scrolled out of view count
// too.
QList<QTreeWidgetItem*> ExplorerList::visibleItems() const {
    QList<QTreeWidgetItem*> items;
    // A std::function, because the lambda has to call itself for the children.
    const std::function<void(QTreeWidgetItem*)> add = [&](QTreeWidgetItem* item) {
        items.append(item);
        // Whether a row is expanded is asked of the list's model (an index made and looked up):
        // a document row without heading rows, most of them, is not asked. The window's poll walks
        // every row once a second.
        if (item->childCount() > 0 && item->isExpanded())
            for (int i = 0; i < item->childCount(); ++i)
                add(item->child(i));
    };
    for (int i = 0; i < topLevelItemCount(); ++i)
        add(topLevelItem(i));
    return items;
}

// Null for any number out of range, -1 included, so the result of a failed lookup can be passed
// straight in.
QTreeWidgetItem* ExplorerList::ItemAtRow(int row) const {
    const QList<QTreeWidgetItem*> items = visibleItems();
    return row >= 0 && row < items.size() ? items[row] : nullptr;
}

// Gives -1 for null and also for an item under a collapsed parent, which has no row number. The
// cast only suits the list's element type; the item is not changed.
int ExplorerList::RowOfItem(const QTreeWidgetItem* item) const {
    return item ? int(visibleItems().indexOf(const_cast<QTreeWidgetItem*>(item))) : -1;
}

int ExplorerList::RowCount() const {
    return int(visibleItems().size());
}

int ExplorerList::AddRow(const QString& text) {
    mLastAdded = newItem(text);
    addTopLevelItem(mLastAdded);
    return RowOfItem(mLastAdded);
}

// Children never become neighbours of the new row. If row 2 is a child of the expanded top-level
// row 0, the new row goes in before row 0 and 0 is returned, not 2. An index out of range adds the
// row at the end.
int ExplorerList::AddRowAt(int index, const QString& text) {
    mLastAdded = newItem(text);
    QTreeWidgetItem* at = ItemAtRow(index);
    // Inserted before the top-level row that holds row index (or at the end).
    while (at && at->parent())
        at = at->parent();
    const int position = at ? indexOfTopLevelItem(at) : topLevelItemCount();
    insertTopLevelItem(position, mLastAdded);
    return RowOfItem(mLastAdded);
}

// A child added under a collapsed parent does exist, but -1 is returned, because it has no row
// number until the parent is expanded.
int ExplorerList::AddChildRow(int parent, const QString& text) {
    QTreeWidgetItem* owner = ItemAtRow(parent);
    if (!owner)
        return -1;
    mLastAdded = newItem(text);
    owner->addChild(mLastAdded);
    return RowOfItem(mLastAdded);
}

void ExplorerList::RemoveRowAt(int row) {
    QTreeWidgetItem* item = ItemAtRow(row);
    if (!item)
        return;
    if (item == mLastAdded)
        mLastAdded = nullptr;
    // Deleting the item also takes it out of the tree, together with its children.
    delete item;
}

int ExplorerList::LastAddedRowIndex() const {
    return RowOfItem(mLastAdded);
}

// Counts the steps up to the top: 0 for a top-level row, 1 for its child, and -1 when there is no
// such row.
int ExplorerList::RowDepthAt(int row) const {
    int depth = -1;
    for (const QTreeWidgetItem* item = ItemAtRow(row); item; item = item->parent())
        ++depth;
    return depth;
}

QString ExplorerList::CellTextAt(int row) const {
    const QTreeWidgetItem* item = ItemAtRow(row);
    return item ? item->text(0) : QString();
}

void ExplorerList::setCellTextAt(int row, const QString& text) {
    if (QTreeWidgetItem* item = ItemAtRow(row))
        item->setText(0, text);
}

QVariant ExplorerList::RowTagAt(int row) const {
    const QTreeWidgetItem* item = ItemAtRow(row);
    return item ? item->data(0, TagRole) : QVariant();
}

// Reads all tags in a single walk, in row order. Calling RowTagAt for each of 200 rows would walk
// the tree 200 times.
QList<QVariant> ExplorerList::RowTags() const {
    QList<QVariant> tags;
    for (const QTreeWidgetItem* item : visibleItems())
        tags.append(item->data(0, TagRole));
    return tags;
}

void ExplorerList::setRowTagAt(int row, const QVariant& tag) {
    if (QTreeWidgetItem* item = ItemAtRow(row))
        item->setData(0, TagRole, tag);
}

QString ExplorerList::CellTagAt(int row) const {
    const QTreeWidgetItem* item = ItemAtRow(row);
    return item ? item->data(0, CellTagRole).toString() : QString();
}

void ExplorerList::setCellTagAt(int row, const QString& tag) {
    if (QTreeWidgetItem* item = ItemAtRow(row))
        item->setData(0, CellTagRole, tag);
}

// Expandable is a mark of its own and does not depend on children, so a row can offer to expand
// before its child rows have been made.
bool ExplorerList::RowExpandableAt(int row) const {
    const QTreeWidgetItem* item = ItemAtRow(row);
    return item && item->childIndicatorPolicy() == QTreeWidgetItem::ShowIndicator;
}

void ExplorerList::setRowExpandableAt(int row, bool expandable) {
    if (QTreeWidgetItem* item = ItemAtRow(row))
        item->setChildIndicatorPolicy(expandable ? QTreeWidgetItem::ShowIndicator
                                                 : QTreeWidgetItem::DontShowIndicator);
}

bool ExplorerList::RowExpandedAt(int row) const {
    const QTreeWidgetItem* item = ItemAtRow(row);
    return item && item->isExpanded();
}

// A change runs the handlers connected in the constructor: the row's children are deleted, and an
// expansion is announced with RowExpanded.
void ExplorerList::setRowExpandedAt(int row, bool expanded) {
    if (QTreeWidgetItem* item = ItemAtRow(row); item && item->isExpanded() != expanded)
        item->setExpanded(expanded);
}

// The list allows a single selection, so the first selected item is the only one.
int ExplorerList::SelectedRowIndex() const {
    const QList<QTreeWidgetItem*> selected = selectedItems();
    return selected.isEmpty() ? -1 : RowOfItem(selected.first());
}

// A row that does not exist, such as -1, clears the selection.
void ExplorerList::setSelectedRowIndex(int row) {
    QTreeWidgetItem* item = ItemAtRow(row);
    if (!item) {
        clearSelection();
        return;
    }
    if (item->isSelected()) {
        // Selecting the selected row again still reports it, as the list does for a click.
        emit SelectionChanged();
        return;
    }
    // The current item moves along with the selection, because keyPressEvent lets Return choose a
    // row only when the two agree.
    setCurrentItem(item);
    item->setSelected(true);
    scrollToItem(item);
}

// Takes viewport coordinates; a point below the last row gives -1.
int ExplorerList::RowFromXY(int x, int y) const {
    return RowOfItem(itemAt(x, y));
}

bool ExplorerList::IsVerticalScrollBarVisible() const {
    return verticalScrollBar()->isVisible();
}

int ExplorerList::RowWidth() const {
    return viewport()->width();
}

void ExplorerList::drawRow(QPainter* painter, const QStyleOptionViewItem& option,
                           const QModelIndex& index) const {
    const QTreeWidgetItem* item = itemFromIndex(index);
    const int row = RowOfItem(item);
    // Spans the full width of the viewport, so the background also covers the indentation.
    const QRect cell(0, option.rect.y(), viewport()->width(), option.rect.height());
    mPainter.PaintCellBackground(*painter, cell);
    const ExplorerRowLook look = mOwner.explorerRowLook(row);
    const int depth = RowDepthAt(row);
    // With an indentation of 16 and no horizontal scrolling, a top-level row has its widget at 0
    // and its text from 16; a child row has them at 16 and 32.
    const int widgetLeft = indentation() * depth - horizontalOffset();
    // The widget goes over the text's label background, which starts at the cell's left edge.
    mPainter.PaintCellText(*painter, cell, widgetLeft + indentation(), look, font());
    mPainter.PaintDisclosureWidget(*painter, QRect(widgetLeft, cell.y(), indentation(), cell.height()), look);
}

// Stays empty so that the base class does not draw its own branches and arrows as well.
void ExplorerList::drawBranches(QPainter*, const QRect&, const QModelIndex&) const {
    // drawRow paints the disclosure widget.
}

void ExplorerList::paintEvent(QPaintEvent* event) {
    {
        // The area below the last row has the sidebar colour too.
        QPainter g(viewport());
        mPainter.PaintCellBackground(g, viewport()->rect());
    }
    // The painter above has ended with its block: the base class opens its own on the viewport,
    // which can take only one at a time.
    QTreeWidget::paintEvent(event);
}

void ExplorerList::mousePressEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    const int row = RowFromXY(at.x(), at.y());
    if (row < 0) {
        // A press below the rows neither changes nor clears the selection.
        event->accept();
        return;
    }
    QTreeWidgetItem* item = ItemAtRow(row);
    bool chosenAgain = false;
    if (event->button() == Qt::LeftButton) {
        const QRect rect = visualItemRect(item);
        // The owner may claim the press by returning true, and then the row is neither selected
        // nor expanded by it. It receives x in the viewport but y from the top of the row: a press
        // at 50 in a row starting at 44 gives 6.
        if (mOwner.listExplorer_CellPressed(row, 0, at.x(), at.y() - rect.y())) {
            event->accept();
            return;
        }
        // Noted before the base class handles the press, since afterwards a newly selected row
        // would look the same as one selected earlier.
        chosenAgain = item->isSelected() && !isOverDisclosure(row, at.x());
    }
    QTreeWidget::mousePressEvent(event);
    // A press on the selected row changes no selection, but the user chose it all the same.
    if (chosenAgain && item->isSelected() && ItemAtRow(row) == item)
        emit SelectedRowChosen(row);
}

void ExplorerList::keyPressEvent(QKeyEvent* event) {
    // Taken before the base class sees the key and compared afterwards, so a key that moved the
    // selection does not also choose a row.
    const int row = SelectedRowIndex();
    const bool choose = (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
                        event->modifiers() == Qt::NoModifier && row >= 0 && ItemAtRow(row) == currentItem();
    QTreeWidget::keyPressEvent(event);
    if (choose && SelectedRowIndex() == row)
        emit SelectedRowChosen(row);
}

// Uses the same left edge as drawRow, and the two must stay in step or clicks would miss the drawn
// widget. For a child row with an indentation of 16, x from 16 to 31 counts and 32 does not.
bool ExplorerList::isOverDisclosure(int row, int x) const {
    if (!RowExpandableAt(row))
        return false;
    const int left = indentation() * RowDepthAt(row) - horizontalOffset();
    return x >= left && x < left + indentation();
}

void ExplorerList::contextMenuEvent(QContextMenuEvent* event) {
    const QPoint at = viewport()->mapFrom(this, event->pos());
    // Emitted below the last row too, with row -1, so the listener can tell that case apart.
    emit ConstructContextualMenu(RowFromXY(at.x(), at.y()), event->globalPos());
    event->accept();
}

// The answer reads in reverse: true from validateTabBarDrag refuses the drag, false lets it in.
void ExplorerList::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasUrls() && !mOwner.validateTabBarDrag(event->mimeData()->urls()))
        event->acceptProposedAction();
    else
        event->ignore();
}

// The owner is asked again at every move. The base class is not called, as it would apply its own
// rules for dropping on items.
void ExplorerList::dragMoveEvent(QDragMoveEvent* event) {
    if (event->mimeData()->hasUrls() && !mOwner.validateTabBarDrag(event->mimeData()->urls()))
        event->acceptProposedAction();
    else
        event->ignore();
}

// The tree itself is left unchanged by a drop; whoever listens to DropObject acts on the URLs.
void ExplorerList::dropEvent(QDropEvent* event) {
    if (!event->mimeData()->hasUrls()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    emit DropObject(event->mimeData()->urls());
}
