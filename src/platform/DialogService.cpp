#include "platform/DialogService.h"

#include "platform/QtDialogService.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace {
std::unique_ptr<DialogService>& serviceSlot() {
    static std::unique_ptr<DialogService> service;
    return service;
}
} // namespace

void DialogService::MessageBox(const QString& text, QWidget* parent) {
    Message message;
    message.Text = text;
    message.CancelButton = 0;
    ShowMessage(parent, message);
}

void DialogService::ShowMessageLater(QWidget* parent, const Message& message) {
    QTimer::singleShot(0, QCoreApplication::instance(), [parent = QPointer<QWidget>(parent), message] {
        Instance().ShowMessage(parent, message);
    });
}

DialogService& DialogService::Instance() {
    auto& service = serviceSlot();
    if (!service)
        service = std::make_unique<QtDialogService>();
    return *service;
}

void DialogService::SetInstance(std::unique_ptr<DialogService> service) {
    serviceSlot() = std::move(service);
}
