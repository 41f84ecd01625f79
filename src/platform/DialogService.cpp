#include "platform/DialogService.h"

#include "platform/QtDialogService.h"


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

DialogService& DialogService::Instance() {
    auto& service = serviceSlot();
    if (!service)
        service = std::make_unique<QtDialogService>();
    return *service;
}

void DialogService::SetInstance(std::unique_ptr<DialogService> service) {
    serviceSlot() = std::move(service);
}
