#pragma once

#include <QString>
#include <QStringList>

class QWidget;

// The Edit items that have no application command: the control with the keyboard focus serves
// them. The source editor takes all six; the web views (rendered page, assistant, updater) take
// Cut, Copy, Paste, Delete and Select All; plain text fields take all six.
class FocusedEditCommands {
public:
    // EditUndo, EditCut, EditCopy, EditPaste, EditClear, EditSelectAll.
    static const QStringList& ItemNames();
    // Whether the focused control (or the control it belongs to) serves the item.
    static bool CanServe(QWidget* focus, const QString& itemName);
    // Carries the item out on the focused control; false when it serves no such item.
    static bool Serve(QWidget* focus, const QString& itemName);
};
