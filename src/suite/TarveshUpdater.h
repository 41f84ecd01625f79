#pragma once

#include <QIcon>
#include <QString>

// Looks for a newer build on the update feed, offers it, downloads and launches it.
class TarveshUpdater {
public:
    static void Check(const QString& bundleIdentifier, const QString& feedURL, bool silent,
                      const QIcon& logo);
};
