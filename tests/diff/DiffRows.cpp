#include "DiffRows.h"

QString DescribeRow(const DiffRange& row) {
    QString text = QStringLiteral("%1 %2 %3 %4")
                       .arg(row.Type)
                       .arg(row.LineStart)
                       .arg(row.DestinationLineStart)
                       .arg(row.Content);
    // Members no part of the program sets: any value but 0 is a fault worth seeing.
    if (row.LineEnd != 0 || row.DestinationLineEnd != 0 || row.FoldStartLine != 0 || row.FoldEndLine != 0 ||
        row.Bounds)
        text += QStringLiteral(" [unused members set]");
    return text;
}

QStringList DescribeRows(const DiffRangeList& rows) {
    QStringList texts;
    for (const DiffRangePtr& row : rows)
        texts << DescribeRow(*row);
    return texts;
}
