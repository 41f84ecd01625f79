#pragma once

#include <QFont>
#include <QRect>
#include <QString>

class ExplorerIcons;
class QPainter;

// How one explorer row looks, as asked afresh of the list and the row's document at each paint.
struct ExplorerRowLook {
    enum class Kind { None, Home, Document, Heading, Other };
    Kind RowKind = Kind::None;
    QString Text;
    bool Selected = false;
    // Unsaved edits: italic text and the red mark on the file icon.
    bool Changed = false;
    bool Pinned = false;
    // Only a document with a file can be pinned; one without shows neither pin icon.
    bool CanPin = false;
    // Whether the document can be closed by its close icon (not the home document).
    bool Editable = false;
    bool Expandable = false;
    bool Expanded = false;
};

// The owner drawing of the explorer's rows and the hit regions of their right-hand icons. All
// positions are in the coordinates of the cell, which spans the row's whole width.
class ExplorerPainter {
public:
    explicit ExplorerPainter(const ExplorerIcons& icons) : mIcons(icons) {}

    // Fills a cell (also the empty area below the rows) with the sidebar colour.
    void PaintCellBackground(QPainter& g, const QRect& cell) const;
    // Paints icons, label background and text; x is where the row's text may start (after its
    // indentation and disclosure widget). False when there is nothing to paint for the row.
    bool PaintCellText(QPainter& g, const QRect& cell, int x, const ExplorerRowLook& look,
                       const QFont& font) const;
    // Paints the chevron of an expandable row centred in the widget rectangle.
    void PaintDisclosureWidget(QPainter& g, const QRect& widget, const ExplorerRowLook& look) const;

    // Whether x (in a cell of width rowWidth) is over a document's close icon or pin icon.
    bool IsOverCloseIcon(const ExplorerRowLook& look, int rowWidth, int x) const;
    bool IsOverPinIcon(const ExplorerRowLook& look, int rowWidth, int x) const;

    static QColor SidebarColor();

private:
    QString rowIconKey(const ExplorerRowLook& look) const;
    QString pinIconKey(const ExplorerRowLook& look) const;
    bool hasCloseIcon(const ExplorerRowLook& look) const;

    const ExplorerIcons& mIcons;
};
