#pragma once

#include <QString>
#include <memory>

// What the updater does once a verified download is ready: open it with the system's default
// handler, then end the program the normal way. Tests install a recording stand-in.
class TarveshUpdaterHandOver {
public:
    virtual ~TarveshUpdaterHandOver() = default;

    // Opens the file with its default handler; false when the system could not.
    virtual bool Launch(const QString& filePath);
    // Closes every window (each may ask about unsaved changes and refuse) and, when all closed,
    // leaves the event loop with exit code 0. A window that refused keeps the program running.
    virtual void Quit();

    static TarveshUpdaterHandOver& Instance();
    // Replaces the hand-over; nullptr restores the system's.
    static void SetInstance(std::unique_ptr<TarveshUpdaterHandOver> handOver);
};
