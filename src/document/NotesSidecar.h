#pragma once

#include "document/MarkdownNote.h"

#include <QList>
#include <QString>

// The ".mdnotes" file beside a document: a JSON array of notes, written whole and atomically with
// an indent of 4. A sidecar that cannot be read as an array is never overwritten: changes to it
// raise IOException or JSONException with a message for the user.
class NotesSidecar {
public:
    // The sidecar of a document file: its name without the extension, plus ".mdnotes", in the
    // same folder ("README" -> "README.mdnotes"). Empty for an empty path.
    static QString PathFor(const QString& documentPath);

    explicit NotesSidecar(QString documentPath) : mPath(PathFor(documentPath)) {}

    const QString& Path() const { return mPath; }
    bool Exists() const;

    // The notes in file order; whatever cannot be read gives the notes read so far.
    QList<MarkdownNote> Notes() const;
    // Appends the note, creating the sidecar when there is none.
    void Add(const MarkdownNote& note);
    // Moves the element with the note's ID (letter case ignored) to the end with the note's
    // values; a note that is not there is appended. Nothing happens without a sidecar.
    void Update(const MarkdownNote& note);
    // Removes the first element with the note's ID. Nothing happens without a sidecar.
    void Remove(const MarkdownNote& note);

private:
    Json::Value readArray() const;
    void write(const Json::Value& array) const;
    static bool matches(const Json::Value& element, const MarkdownNote& note);
    // Removes the first element that stands for note, if any.
    static void eraseFirst(Json::Value& array, const MarkdownNote& note);

    QString mPath;
};
