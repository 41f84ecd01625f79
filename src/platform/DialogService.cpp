/*
 * Keeps the one dialog service of the program, counts the messages on screen and builds the shared
 * questions and shortcuts on top of the virtual dialogs. An OnScreen object raises the count while
 * a message is shown, and the last one to go schedules the callbacks that WhenNoMessage has
 * queued. The count and the queue are static, so they hold across a change of service.
 */
#include "platform/DialogService.h"

#include "platform/QtDialogService.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <utility>

namespace {
std::unique_ptr<DialogService>& serviceSlot() {
    static std::unique_ptr<DialogService> service;
    return service;
}

int& messagesOnScreen() {
    static int count = 0;
    return count;
}

struct Waiter {
    QPointer<QObject> context;
    std::function<void()> then;
};

QList<Waiter>& waiters() {
    static QList<Waiter> list;
    return list;
}

// Runs the waiters from the event loop, each only if no message is on screen by then (one may have
// been shown meanwhile: it waits for that one's answer too).
void runWaitersLater() {
    QTimer::singleShot(0, QCoreApplication::instance(), [] {
        // The waiters stay queued here, and the destructor of the last OnScreen schedules another
        // run.
        if (messagesOnScreen() > 0)
            return;
        // The list is emptied before the callbacks run, so one that calls WhenNoMessage adds to a
        // new list instead of changing the one being walked.
        const QList<Waiter> ready = std::exchange(waiters(), {});
        for (const Waiter& waiter : ready)
            if (waiter.context)
                waiter.then();
    });
}
} // namespace

DialogService::OnScreen::OnScreen() {
    ++messagesOnScreen();
}

DialogService::OnScreen::~OnScreen() {
    // With two nested messages, answering the inner one takes the count from 2 to 1 and schedules
    // nothing; only the step to 0 does.
    if (--messagesOnScreen() == 0 && !waiters().isEmpty())
        runWaitersLater();
}

int DialogService::MessagesOnScreen() {
    return messagesOnScreen();
}

void DialogService::WhenNoMessage(QObject* context, std::function<void()> then) {
    waiters().append({context, std::move(then)});
    // With no message up, no destructor would come to start the run, so it is scheduled here.
    if (messagesOnScreen() == 0)
        runWaitersLater();
}

void DialogService::MessageBox(const QString& text, QWidget* parent) {
    Message message;
    message.Text = text;
    message.CancelButton = 0;
    ShowMessage(parent, message);
}

void DialogService::ShowMessageLater(QWidget* parent, const Message& message) {
    // The message is copied and the parent held weakly, as both may be gone when the timer fires.
    QTimer::singleShot(0, QCoreApplication::instance(), [parent = QPointer<QWidget>(parent), message] {
        Instance().ShowMessage(parent, message);
    });
}

QString DialogService::SaveFile(QWidget* parent, const QString& title, const QString& suggestedPath,
                                const QList<FileType>& types) {
    QString proposed = suggestedPath;
    for (;;) {
        const QString chosen = chooseSaveFile(parent, title, proposed, types);
        // A folder at that path is no file to replace: the writer says why nothing can be
        // written there.
        const QFileInfo there(chosen);
        if (chosen.isEmpty() || !there.exists() || there.isDir())
            return chosen;
        // Index 0 is "Yes". Dismissing the question gives 1, the same as "No", and the loop goes
        // round again.
        if (ShowMessage(parent, ReplaceQuestion(title, chosen)) == 0)
            return chosen;
        proposed = chosen;
    }
}

DialogService::Message DialogService::ReplaceQuestion(const QString& title, const QString& path) {
    Message question;
    question.Title = title;
    question.Text = QStringLiteral("The file %1 already exists.").arg(QFileInfo(path).fileName());
    question.Explanation = QStringLiteral("Do you wish to replace it?");
    question.Buttons = {QStringLiteral("Yes"), QStringLiteral("No")};
    // Both Enter and Escape land on "No", so a hasty key press keeps the existing file.
    question.DefaultButton = 1;
    question.CancelButton = 1;
    question.Kind = Icon::Caution;
    return question;
}

DialogService& DialogService::Instance() {
    // A reference to the slot itself, so the service made below is stored, and made again after
    // SetInstance(nullptr).
    auto& service = serviceSlot();
    if (!service)
        service = std::make_unique<QtDialogService>();
    return *service;
}

void DialogService::SetInstance(std::unique_ptr<DialogService> service) {
    serviceSlot() = std::move(service);
}
