#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <functional>
#include <initializer_list>

// Writes a whole file so that a failure never leaves a truncated or half-written file behind, and
// the file keeps what it was: its owner and group (where the system allows), its mode, and its
// other names.
//
// A file with one name is replaced: the bytes go to a temporary file in the same folder, which
// takes the old file's owner, group and mode and is then renamed over it. A file with more than one
// name (a hard link) cannot be replaced without splitting its names, so it is written in place:
// the new bytes go first to a temporary copy beside it, which is synced and then renamed to show
// that it is whole (a kept copy), beside its record: the file's full name, which file it is
// (device and inode) and the old text; room for a longer text is taken without lengthening the
// file; then the text goes into the file from its start, the file gets its new length, is synced,
// and the copy and its record go. A write cut short there (the program killed, the system down)
// leaves the file holding part of each text, and the kept copy, which KeptCopies finds for the next
// open to offer back. A failure there says so and names the copy, which is then kept. A later write
// of the file that succeeds drops its kept copies: the file then holds newer text than any of them.
//
// The temporaries are named "." + the file's name + ".quendrel-" + 13 random letters and digits +
// ".tmp", kept copies the same with ".copy" and their records with ".info"; of a name too long for
// that only its start is used, so a copy belongs to the file its record names, never to a name. A
// writer holds a lock on its temporary, and on its copy and record, for as long as it writes. What
// a writer cut short left behind is removed by the next write of that file, and by SweepLeftovers:
// only names of that form, of this user, that no writer holds. A copy that is another user's, or
// whose record is gone, another user's or names another file, is neither offered nor removed.
//
// Errors are told in words that name the cause: "no space left on the device", or the folder that
// cannot be written.
class AtomicFile {
public:
    // The moments of a write, in the order they come: a test stops a writer at one of them to see
    // what a kill there leaves. Replaced ends a replacing write; the copy and the file's own steps
    // are those of an in-place write.
    enum class Step {
        TemporaryMade,
        TemporaryHalfWritten,
        TemporaryWritten,
        Replaced,
        CopyKept,
        FileHalfWritten,
        FileWritten,
        LengthSet,
    };
    using StepHook = std::function<void(Step)>;

    // True when the file now holds exactly bytes; otherwise false, with the reason in error. Its
    // temporaries left by writes cut short go first. step, when given, is told each moment.
    static bool Write(const QString& path, const QByteArray& bytes, QString* error = nullptr,
                      const StepHook& step = {});
    // As Write, but raises IOException (with errorNumber) naming what could not be written.
    static void WriteOrThrow(const QString& path, const QByteArray& bytes, const QString& what,
                             int errorNumber = 5);
    // A new file of the program's own that is thrown away when done with (a page file in a private
    // folder): made only if path does not exist yet, readable by the user alone, holding the parts
    // one after another, not synced: nothing is lost should the system stop before the disk has it.
    // A failed write removes the file and raises IOException as WriteOrThrow does.
    static void WriteNewOrThrow(const QString& path, std::initializer_list<QByteArrayView> parts,
                                const QString& what, int errorNumber = 5);

    // The copies that in-place writes of the file kept because they were cut short or failed, newest
    // first: each holds the whole text that write was saving, while the file may hold its old text,
    // the new one or part of each. Only this user's copies that no writer holds, whose records name
    // this file. They stay until a write of the file succeeds, or until whoever offers one back
    // removes them.
    static QStringList KeptCopies(const QString& path);
    // Whether the file has changed since the write that kept copy stopped, so that writing the
    // copy's text into it would replace text that write never had: the file is another one now
    // (replaced, not written in place), or holds a byte that is neither the old text's nor the
    // saved text's at that place, or a length the write could not have left. True as well when the
    // copy or its record can no longer be read.
    static bool ChangedSinceKept(const QString& path, const QString& copy);
    // Removes a kept copy, with its record, when it is this user's and no writer holds it.
    static void RemoveKeptCopy(const QString& copy);
    // Removes what writes cut short left unfinished in the folders of these files, whatever file
    // they were writing, and gives those of the files that have kept copies.
    static QStringList SweepLeftovers(const QStringList& paths);
};
