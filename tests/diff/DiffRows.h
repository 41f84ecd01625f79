#pragma once

#include "diff/DiffRange.h"

#include <QStringList>

// Rows written as "type line destination content", one text per row, so that a failing test
// shows the whole list at a glance.
QString DescribeRow(const DiffRange& row);
QStringList DescribeRows(const DiffRangeList& rows);
