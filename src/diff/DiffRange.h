#pragma once

#include <QList>
#include <QRectF>
#include <QString>
#include <QtGlobal>

#include <memory>
#include <optional>

// One row of the difference view: a line of either text with its change kind and line numbers, a
// merged modified row, one half of a moved pair, or a folding row that stands for a run of hidden
// unchanged lines. LineStart -1 marks a folding row (fold or collapse), whose DestinationLineStart
// holds its 0-based hunk number; DestinationLineStart -2 marks the source half of a moved pair.
// Line numbers are 1-based.
class DiffRange {
public:
    enum ChangeTypes : qint64 { Unchanged = 0, Added = 1, Removed = 2, Modified = 3, Moved = 4 };

    // The rectangle the row took the last time it was painted; absent until then. Painting is the
    // only writer once the rows have been handed to the view.
    std::optional<QRectF> Bounds;
    QString Content;
    qint64 DestinationLineEnd = 0;
    qint64 DestinationLineStart = 0;
    qint64 FoldEndLine = 0;
    qint64 FoldStartLine = 0;
    qint64 LineEnd = 0;
    qint64 LineStart = 0;
    qint64 Type = Unchanged;

    bool IsFolding() const { return LineStart == -1; }
};

// Rows are shared: the displayed list refers to the very rows of the full list.
using DiffRangePtr = std::shared_ptr<DiffRange>;
using DiffRangeList = QList<DiffRangePtr>;
