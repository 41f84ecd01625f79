/*
 * Keeps a document's notes as JSON elements in a file beside it. Nothing is cached: each change
 * reads the array, alters it in memory and writes it back whole. Listing the notes gives up
 * quietly on bad content, while a change reads through a path that throws before anything is
 * written.
 */
#include "document/NotesSidecar.h"

#include "platform/AtomicFile.h"
#include "platform/RuntimeException.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

QString NotesSidecar::PathFor(const QString& documentPath) {
    if (documentPath.isEmpty())
        return {};
    const QFileInfo info(documentPath);
    const QString name = info.fileName();
    // The last dot decides: "a.b.md" has it at 3 and gives "a.b.mdnotes". "a.md" and "a.txt"
    // therefore share one sidecar.
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // A name without an extension, or one that starts with its only dot, keeps its whole name.
    const QString stem = dot > 0 ? name.left(dot) : name;
    return info.dir().filePath(stem + QStringLiteral(".mdnotes"));
}

bool NotesSidecar::Exists() const {
    return !mPath.isEmpty() && QFileInfo(mPath).isFile();
}

QList<MarkdownNote> NotesSidecar::Notes() const {
    QList<MarkdownNote> notes;
    if (!Exists())
        return notes;
    QFile file(mPath);
    if (!file.open(QIODevice::ReadOnly))
        return notes;
    const auto parsed = Json::Parse(file.readAll());
    if (!parsed || !parsed->is_array())
        return notes;
    for (const auto& element : *parsed) {
        // Elements after this one are not listed, but they stay in the file, since changes work on
        // the raw array.
        if (!element.is_object())
            break;
        notes.append(MarkdownNote(element));
    }
    return notes;
}

Json::Value NotesSidecar::readArray() const {
    QFile file(mPath);
    if (!file.open(QIODevice::ReadOnly))
        throw IOException(
            QStringLiteral("The notes file %1 could not be read: %2").arg(mPath, file.errorString()));
    const auto parsed = Json::Parse(file.readAll());
    if (!parsed || !parsed->is_array())
        throw JSONException(QStringLiteral("The notes file %1 is damaged; it was left as it is.").arg(mPath));
    return *parsed;
}

void NotesSidecar::write(const Json::Value& array) const {
    AtomicFile::WriteOrThrow(mPath, Json::DumpUtf8(array, 4), QStringLiteral("The notes file"));
}

bool NotesSidecar::matches(const Json::Value& element, const MarkdownNote& note) {
    // The id is looked up only once the element is known to be an object that has one.
    return element.is_object() && element.contains("id") &&
           Json::ToText(element["id"]).compare(note.ID, Qt::CaseInsensitive) == 0;
}

void NotesSidecar::eraseFirst(Json::Value& array, const MarkdownNote& note) {
    for (auto it = array.begin(); it != array.end(); ++it) {
        if (matches(*it, note)) {
            array.erase(it);
            // The erase invalidates the iterator, so the loop must end here.
            break;
        }
    }
}

void NotesSidecar::Add(const MarkdownNote& note) {
    if (mPath.isEmpty())
        return;
    // Only a missing file starts an empty array; an unreadable one throws before the write.
    Json::Value array = Exists() ? readArray() : Json::Value::array();
    array.push_back(note.ToJSON());
    write(array);
}

void NotesSidecar::Update(const MarkdownNote& note) {
    if (!Exists())
        return;
    Json::Value array = readArray();
    // Erasing comes first: after the append, a note new to the file could match its own element
    // and be lost.
    eraseFirst(array, note);
    array.push_back(note.ToJSON());
    write(array);
}

void NotesSidecar::Remove(const MarkdownNote& note) {
    if (!Exists())
        return;
    Json::Value array = readArray();
    eraseFirst(array, note);
    write(array);
}
