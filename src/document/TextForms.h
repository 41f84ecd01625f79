#pragma once

#include <QList>
#include <QString>
#include <optional>

// Texts as a save is to write them, line endings and all, for texts the editor can bring back by
// its undo or redo: the text before each of the assistant's rewrites and the rewrite itself, each
// as a save at that moment wrote it. The editor shows a text with one line ending for all its
// lines, and a save in between may have changed the file's; a text with the lines of one of these
// is written as that one was.
class TextForms {
public:
    // Keeps form; one with the same lines kept before gives way to it.
    void Keep(const QString& form);
    // The kept form with text's lines, whatever text's line endings.
    std::optional<QString> Find(const QString& text) const;
    void Clear() { mForms.clear(); }

private:
    struct Form {
        QString lines; // the form with its line endings unified, for comparing
        QString text;
    };
    QList<Form> mForms;
};
