#include "platform/ProcessCpu.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <unistd.h>

QList<QByteArray> ProcessCpu::statFields(qint64 pid) {
    if (pid <= 0)
        return {};
    QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray stat = file.readAll();
    // The command name, in parentheses, may hold spaces and parentheses itself: the fields are
    // counted from after the last closing one (the process state is the first of them).
    const qsizetype close = stat.lastIndexOf(')');
    if (close < 0)
        return {};
    return stat.mid(close + 2).split(' ');
}

qint64 ProcessCpu::TimeMs(qint64 pid) {
    const QList<QByteArray> fields = statFields(pid);
    // utime and stime: fields 14 and 15 of the whole line, 12 and 13 counted from the state.
    if (fields.size() < 13)
        return -1;
    bool userOk = false;
    bool systemOk = false;
    const qint64 ticks = fields.at(11).toLongLong(&userOk) + fields.at(12).toLongLong(&systemOk);
    const long perSecond = ::sysconf(_SC_CLK_TCK);
    if (!userOk || !systemOk || perSecond <= 0)
        return -1;
    return ticks * 1000 / perSecond;
}

bool ProcessCpu::IsStoppedOrGone(qint64 pid) {
    const QList<QByteArray> fields = statFields(pid);
    if (fields.isEmpty() || fields.first().isEmpty())
        return true;
    // T: stopped by a signal; t: stopped by a tracer; Z and X: ended.
    const char state = fields.first().at(0);
    return state == 'T' || state == 't' || state == 'Z' || state == 'X';
}
