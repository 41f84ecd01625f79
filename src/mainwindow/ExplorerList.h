#pragma once

#include <QList>
#include <QTreeWidget>
#include <QUrl>
#include <QVariant>

class ExplorerPainter;
class QTreeWidgetItem;
struct ExplorerRowLook;

// What the explorer asks of its window: the look of a row at each paint, and the answers to a
// press and to a drag. (Events with a result, which a signal cannot give.)
class ExplorerListOwner {
public:
    virtual ~ExplorerListOwner() = default;
    virtual ExplorerRowLook explorerRowLook(int row) const = 0;
    // True takes the press: the row is not selected.
    virtual bool listExplorer_CellPressed(int row, int column, int x, int y) = 0;
    // True refuses the drag.
    virtual bool validateTabBarDrag(const QList<QUrl>& urls) const = 0;
};

// The explorer: a hierarchical list addressed by row index, as the rows stand on screen (row 0
// at the top, child rows of an expanded row directly below it). Each row has a text, a row tag
// (any value), a cell tag (text), a depth, and expandable and expanded states. Child rows are the
// owner's to add when a row expands; a row that collapses drops its child rows. The list keeps
// one row selected at a time; it paints nothing of its own but asks its owner for each row's look.
class ExplorerList : public QTreeWidget {
    Q_OBJECT

public:
    static constexpr int RowHeight = 30;

    ExplorerList(ExplorerListOwner& owner, const ExplorerPainter& painter, QWidget* parent);
    ~ExplorerList() override;

    // Adds a top-level row at the end; gives its index.
    int AddRow(const QString& text);
    // Inserts a top-level row so that it becomes row index (at the end when index is past them).
    int AddRowAt(int index, const QString& text);
    // Adds a child row at the end of row parent's children (parent must be expanded to show it).
    int AddChildRow(int parent, const QString& text);
    void RemoveRowAt(int row);
    int LastAddedRowIndex() const;
    int LastRowIndex() const { return RowCount() - 1; }
    int RowCount() const;
    int RowDepthAt(int row) const;

    QString CellTextAt(int row) const;
    void setCellTextAt(int row, const QString& text);
    QVariant RowTagAt(int row) const;
    // Every row's tag, top to bottom, in one walk of the list.
    QList<QVariant> RowTags() const;
    void setRowTagAt(int row, const QVariant& tag);
    QString CellTagAt(int row) const;
    void setCellTagAt(int row, const QString& tag);
    bool RowExpandableAt(int row) const;
    void setRowExpandableAt(int row, bool expandable);
    bool RowExpandedAt(int row) const;
    void setRowExpandedAt(int row, bool expanded);

    // -1 when nothing is selected.
    int SelectedRowIndex() const;
    // Selects a row; an index out of range clears the selection.
    void setSelectedRowIndex(int row);
    // The row under a point of the list's viewport, or -1.
    int RowFromXY(int x, int y) const;
    // Whether the vertical scroll bar shows.
    bool IsVerticalScrollBarVisible() const;
    // The width a row's cell spans.
    int RowWidth() const;

    QTreeWidgetItem* ItemAtRow(int row) const;
    int RowOfItem(const QTreeWidgetItem* item) const;

signals:
    void SelectionChanged();
    // The user chose the selected row again: a click on it (not on its disclosure widget), or
    // Return. The selection stays as it is, so SelectionChanged does not tell it.
    void SelectedRowChosen(int row);
    // After a row expanded; its child rows are to be added now.
    void RowExpanded(int row);
    // A context menu was asked for at a row (-1: no row) at a screen position.
    void ConstructContextualMenu(int row, const QPoint& globalPosition);
    // Acceptable files and folders dropped on the list, in the drag's order.
    void DropObject(const QList<QUrl>& urls);

protected:
    void drawRow(QPainter* painter, const QStyleOptionViewItem& option,
                 const QModelIndex& index) const override;
    void drawBranches(QPainter* painter, const QRect& rect, const QModelIndex& index) const override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    QTreeWidgetItem* newItem(const QString& text) const;
    QList<QTreeWidgetItem*> visibleItems() const;
    void onItemCollapsed(QTreeWidgetItem* item);
    // Whether a point of the viewport lies on a row's disclosure widget (an expandable row's).
    bool isOverDisclosure(int row, int x) const;

    ExplorerListOwner& mOwner;
    const ExplorerPainter& mPainter;
    QTreeWidgetItem* mLastAdded = nullptr;
};
