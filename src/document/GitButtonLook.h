#pragma once

#include "suite/colours/Color.h"

#include <QString>
#include <QStringList>
#include <optional>

// What the Git button of a document shows for its git runner's last report: the background
// colour of a status, the tooltip and the menu entries that suit the status.
class GitButtonLook {
public:
    // The colour for a status (0 to 9) and a count of unpushed commits; none for a status outside
    // the table, which leaves the button's colour as it was. Unpushed commits always show orange.
    static std::optional<Color> Background(qint64 status, qint64 commitDelta);
    // The runner's text, with the exit code in parentheses when it is not 0.
    static QString Tooltip(const QString& statusText, qint64 statusCode);
    // The menu's captions in order, separators as "-".
    static QStringList MenuCaptions(qint64 status, qint64 commitDelta);
};
