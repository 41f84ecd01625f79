#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

// The warnings logged while one lives (one at a time), in place of the usual output.
class WarningLog {
public:
    WarningLog() {
        current() = this;
        mPrevious = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
            if (type == QtWarningMsg && current())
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
    QtMessageHandler mPrevious = nullptr;
};
