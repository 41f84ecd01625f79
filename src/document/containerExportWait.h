#pragma once

#include <QWidget>

class QLabel;

// The strip a document shows under its header while an export or print of its rendered page has
// taken more than a moment (on a busy machine the page takes its time to be made and laid out): it
// says what is under way. It never shows or hides itself.
class containerExportWait : public QWidget {
    Q_OBJECT

public:
    explicit containerExportWait(QWidget* parent = nullptr);
    ~containerExportWait() override;

    // What is under way, as the user asked for it ("Exporting notes.md as PDF").
    void setWork(const QString& work);
    QString Text() const;

    QLabel* labelExportWait = nullptr;
};
