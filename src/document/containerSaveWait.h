#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

// The strip a document shows under its header while a save asked for at closing waits for the
// editor's text: it says what is waited for, and its Cancel button stops the wait (the document
// stays open with its edits). It never shows or hides itself.
class containerSaveWait : public QWidget {
    Q_OBJECT

public:
    explicit containerSaveWait(QWidget* parent = nullptr);
    ~containerSaveWait() override;

    // The document's name, as the question about it named it.
    void setDocumentName(const QString& name);
    QString Text() const;
    // The look of a strip of the document under its header (this one's, an export's).
    static void PaintAsStrip(QWidget* strip);

    QLabel* labelSaveWait = nullptr;
    QPushButton* buttonCancel = nullptr;

signals:
    void Cancel();
};
