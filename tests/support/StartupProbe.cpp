// The program's own start-up, with the crash-report DSN taken from the first argument so that
// tests can start real instances with or without one. The remaining arguments are the program's.
//
// QUENDREL_PROBE_RAISE="<error number>:<send|cancel>" (read here only, never by the program)
// raises an unhandled error once start-up is done, then presses that button of the error-report
// window; the exit message is answered by a scripted dialog service.
#include "application/App.h"
#include "controls/ColoredButton.h"
#include "crashreport/windowErrorReport.h"
#include "platform/RuntimeException.h"
#include "platform/ScriptedDialogService.h"

#include <QApplication>
#include <QTimer>
#include <vector>

namespace {
void raiseWhenStarted() {
    const QString plan = qEnvironmentVariable("QUENDREL_PROBE_RAISE");
    if (plan.isEmpty())
        return;
    const int errorNumber = plan.section(QLatin1Char(':'), 0, 0).toInt();
    const bool send = plan.section(QLatin1Char(':'), 1) == QStringLiteral("send");
    DialogService::SetInstance(std::make_unique<ScriptedDialogService>());
    // Raised once start-up has made the crash-report client.
    auto* raiser = new QTimer(QCoreApplication::instance());
    QObject::connect(raiser, &QTimer::timeout, [raiser, errorNumber] {
        if (!App::instance() || !App::instance()->sentry)
            return;
        raiser->stop();
        throw RuntimeException(QStringLiteral("Probe failure"), errorNumber);
    });
    raiser->start(500);
    // However long start-up takes, the button is pressed once the window is there.
    auto* presser = new QTimer(QCoreApplication::instance());
    QObject::connect(presser, &QTimer::timeout, [presser, send] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* window = qobject_cast<windowErrorReport*>(widget)) {
                presser->stop();
                (send ? window->buttonSubmit() : window->buttonCancel())->Press();
                return;
            }
        }
    });
    presser->start(200);
}
} // namespace
Q_COREAPP_STARTUP_FUNCTION(raiseWhenStarted)

int main(int argc, char** argv) {
    const QString dsn = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    std::vector<char*> args;
    args.push_back(argv[0]);
    for (int i = 2; i < argc; ++i)
        args.push_back(argv[i]);
    args.push_back(nullptr);
    return App::Main(int(args.size()) - 1, args.data(), dsn);
}
