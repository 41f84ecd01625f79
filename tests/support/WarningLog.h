#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

// The warnings logged while one lives (one at a time), in place of the usual output; with
// Kinds::Everything, every message, debugging and information lines too.
class WarningLog {
public:
    enum class Kinds { Warnings, Everything };

    explicit WarningLog(Kinds kinds = Kinds::Warnings) : mKinds(kinds) {
        current() = this;
        mPrevious = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
            if (current() && (type == QtWarningMsg || current()->mKinds == Kinds::Everything))
                current()->lines << text;
        });
    }
    ~WarningLog() {
        qInstallMessageHandler(mPrevious);
        current() = nullptr;
    }
    WarningLog(const WarningLog&) = delete;
    WarningLog& operator=(const WarningLog&) = delete;

    QStringList lines;

private:
    static WarningLog*& current() {
        static WarningLog* log = nullptr;
        return log;
    }
    Kinds mKinds;
    QtMessageHandler mPrevious = nullptr;
};
