/*
 * Turns a git status number and a count of unpushed commits into a button colour, a tooltip and
 * menu captions, keeping no state between calls.
 */
#include "document/GitButtonLook.h"

#include <algorithm>
#include <initializer_list>

namespace {

constexpr Color Failed{0x00C71C22u};
constexpr Color Neutral{0x00343A40u};
constexpr Color Clean{0x0073A839u};
constexpr Color Pending{0x00DD5600u};
constexpr Color Deleted{0x00E83E8Cu};
constexpr Color Renamed{0x006F42C1u};

} // namespace

std::optional<Color> GitButtonLook::Background(qint64 status, qint64 commitDelta) {
    // Tested before the status, so it outranks every status colour: status 3 with a delta of 2
    // gives Pending, not Clean.
    if (commitDelta > 0)
        return Pending;
    switch (status) {
    case 0:
        return Failed;
    case 1:
    case 2:
        return Neutral;
    case 3:
        return Clean;
    case 4:
    case 5:
    case 6:
    case 7:
        return Pending;
    case 8:
        return Deleted;
    case 9:
        return Renamed;
    default:
        return std::nullopt;
    }
}

QString GitButtonLook::Tooltip(const QString& statusText, qint64 statusCode) {
    // The code is put into the literal before the join, so a "%1" inside statusText stays as it
    // is.
    return statusCode == 0 ? statusText : statusText + QStringLiteral(" (%1)").arg(statusCode);
}

QStringList GitButtonLook::MenuCaptions(qint64 status, qint64 commitDelta) {
    const auto in = [status](std::initializer_list<qint64> values) {
        return std::find(values.begin(), values.end(), status) != values.end();
    };
    // Status 4 with a delta of 2 gives Add, Commit, -, Fetch, Push 2 commits, -, Refresh.
    // MarkdownFile picks the action by a caption's first word.
    QStringList captions;
    if (in({2, 4, 6}))
        captions << QStringLiteral("Add");
    if (in({4, 5, 7}))
        captions << QStringLiteral("Commit");
    captions << QStringLiteral("-");
    if (in({4, 5, 7}))
        captions << QStringLiteral("Fetch");
    if (in({5, 7}) || commitDelta > 0)
        captions << QStringLiteral("Push %1 commits").arg(commitDelta);
    captions << QStringLiteral("-") << QStringLiteral("Refresh");
    return captions;
}
