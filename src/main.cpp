/*
 * Starts the startup clock first, then lets App::Main run the program and supply the exit code.
 */
#include "services/BuildConfig.h"
#include "application/App.h"
#include "platform/StartupClock.h"

int main(int argc, char** argv) {
    StartupClock::Start();
    return App::Main(argc, argv, QString::fromUtf8(BuildConfig::SentryDSN));
}
