#include "platform/DialogService.h"

#include "platform/QtDialogService.h"

#include <QChar>
#include <QFileInfo>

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

QString DialogService::SaveFile(QWidget* parent, const QString& title, const QString& suggestedPath,
                                const QList<FileType>& types) {
    QString proposed = suggestedPath;
    for (;;) {
        const QString chosen = chooseSaveFile(parent, title, proposed, types);
        if (chosen.isEmpty() || !QFileInfo::exists(chosen))
            return chosen;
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
    question.DefaultButton = 1;
    question.CancelButton = 1;
    question.Kind = Icon::Caution;
    return question;
}

namespace {
// Characters that show nothing, or change how the characters around them show, and so let an
// address read as another one.
bool hidesItself(char32_t c) {
    switch (QChar::category(c)) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Other_Surrogate:
    case QChar::Other_PrivateUse:
    case QChar::Other_NotAssigned:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    case QChar::Separator_Space:
        return c != U' ';
    default:
        break;
    }
    // Letters and marks that draw nothing: fillers, the combining grapheme joiner and the
    // variation selectors.
    return c == 0x034F || c == 0x115F || c == 0x1160 || c == 0x3164 || c == 0xFFA0 ||
           (c >= 0x180B && c <= 0x180F) || (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xE0100 && c <= 0xE01EF);
}
} // namespace

QString DialogService::ShownAddress(const QString& address) {
    QString shown;
    shown.reserve(address.size());
    for (qsizetype i = 0; i < address.size();) {
        char32_t c = address.at(i).unicode();
        qsizetype length = 1;
        if (address.at(i).isHighSurrogate() && i + 1 < address.size() && address.at(i + 1).isLowSurrogate()) {
            c = QChar::surrogateToUcs4(address.at(i), address.at(i + 1));
            length = 2;
        }
        const QStringView piece = QStringView(address).mid(i, length);
        if (hidesItself(c)) {
            // A lone surrogate has no UTF-8 form: it shows as the replacement character's.
            const QByteArray bytes = QChar::isSurrogate(c) ? QByteArrayLiteral("\xEF\xBF\xBD") : piece.toUtf8();
            for (const char byte : bytes)
                shown += QLatin1Char('%') + QString::number(uchar(byte), 16).rightJustified(2, u'0').toUpper();
        } else {
            shown += piece;
        }
        i += length;
    }
    return shown;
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
