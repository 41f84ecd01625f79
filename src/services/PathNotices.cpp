/*
 * Decides which paths open and collects a sentence for those that need explaining. Take asks Admit
 * first and builds a reference only for an admitted path, so both share one set of checks and one
 * list of lines. mRefused remembers whether a kept line was a refusal, which picks the icon. Tell
 * shows the lines and resets both, so the next batch starts empty.
 */
#include "services/PathNotices.h"

#include "platform/DialogService.h"
#include "platform/FolderItem.h"
#include "platform/RuntimeException.h"

#include <QFileInfo>
#include <optional>

// Answers false so that Admit can keep a line and reject the path in one statement.
bool PathNotices::refuse(const QString& line) {
    mLines << line;
    mRefused = true;
    return false;
}

void PathNotices::Missing(const QString& path) {
    refuse(QStringLiteral("There is no file or folder \"%1\".").arg(path));
}

bool PathNotices::Admit(const QString& path, bool withFolders) {
    std::optional<FolderItem> item;
    try {
        item.emplace(path, FolderItem::PathMode::Native, true);
    } catch (const RuntimeException&) {
        // Its folder is missing too: nothing can be opened or created there.
        Missing(path);
        return false;
    }
    const QFileInfo info(item->NativePath());
    if (!info.exists()) {
        // A missing name passes only with the extension md in any letter case: notes.MD opens as
        // new, notes.txt is reported missing.
        if (item->Extension().compare(QStringLiteral("md"), Qt::CaseInsensitive) != 0) {
            Missing(path);
            return false;
        }
        // A name that only reads as missing is the opening's to explain (it refuses it).
        if (!item->NameIsUndecodable())
            mLines << QStringLiteral("\"%1\" does not exist yet. It opens as a new document, and your first save "
                                     "creates it.")
                          .arg(path);
        return true;
    }
    if (info.isDir()) {
        if (!withFolders)
            return false;
        // Listing a folder takes read permission, reaching the entries in it takes execute
        // permission.
        if (!info.isReadable() || !info.isExecutable())
            return refuse(QStringLiteral("\"%1\" cannot be opened: you may not read this folder.").arg(path));
        return true;
    }
    if (!info.isFile())
        return refuse(QStringLiteral("\"%1\" cannot be opened: it is neither a file nor a folder.").arg(path));
    if (item->Extension().compare(QStringLiteral("md"), Qt::CaseInsensitive) != 0)
        return refuse(QStringLiteral("\"%1\" cannot be opened: it is not a Markdown (.md) file.").arg(path));
    // An unreadable file would show as an empty document, which a save would then write over it.
    if (!info.isReadable())
        return refuse(QStringLiteral("\"%1\" cannot be opened: you may not read it.").arg(path));
    return true;
}

BookmarkedFolderItemPtr PathNotices::Take(const QString& path, bool withFolders) {
    if (!Admit(path, withFolders))
        return nullptr;
    try {
        return std::make_shared<BookmarkedFolderItem>(path, FolderItem::PathMode::Native, true);
    } catch (const RuntimeException&) {
        // The folder went between the look and the reference.
        Missing(path);
        return nullptr;
    }
}

void PathNotices::Tell(QWidget* parent) {
    if (mLines.isEmpty())
        return;
    DialogService::Message message;
    message.Title = QStringLiteral("Open File");
    message.Text = mLines.join(QStringLiteral("\n\n"));
    // One refusal is enough for the caution icon.
    message.Kind = mRefused ? DialogService::Icon::Caution : DialogService::Icon::Note;
    // Emptied before the call, so that a notice kept while the message is up is not wiped
    // afterwards.
    mLines.clear();
    mRefused = false;
    DialogService::Instance().ShowMessage(parent, message);
}
