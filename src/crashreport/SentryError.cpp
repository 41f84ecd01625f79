/*
 * Turns a caught exception into a SentryError and captures the calling thread's stack.
 * CaptureStack collects return addresses with backtrace and names each through frameName, while
 * StackText keeps only the names.
 */
#include "crashreport/SentryError.h"

#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>

#include <QFileInfo>
#include <cstdlib>

namespace {

QString frameName(void* address) {
    Dl_info info{};
    if (dladdr(address, &info) && info.dli_sname) {
        int status = 0;
        // With null buffers the demangled name is allocated by malloc, so it is freed here; free
        // accepts the null of a failed call, in which case the raw symbol name is used.
        char* demangled = abi::__cxa_demangle(info.dli_sname, nullptr, nullptr, &status);
        QString name = QString::fromUtf8(status == 0 && demangled ? demangled : info.dli_sname);
        std::free(demangled);
        return name;
    }
    if (dladdr(address, &info) && info.dli_fname) {
        // The offset from the load base stays the same between runs although the module's address
        // may change: base 0x7000 and address 0x7a10 give "+0xa10".
        const auto offset = reinterpret_cast<quintptr>(address) - reinterpret_cast<quintptr>(info.dli_fbase);
        return QStringLiteral("%1+0x%2")
            .arg(QFileInfo(QString::fromLocal8Bit(info.dli_fname)).fileName())
            .arg(offset, 0, 16);
    }
    return QStringLiteral("0x%1").arg(reinterpret_cast<quintptr>(address), 0, 16);
}

} // namespace

SentryError SentryError::From(const RuntimeException& error) {
    return SentryError(error.Type(), error.Message(), error.ErrorNumber());
}

SentryError SentryError::FromHere(const RuntimeException& error) {
    // Skipping 1 starts the loop at frame 2: frame 0 is CaptureStack and frame 1 this function.
    return SentryError(error.Type(), error.Message(), error.ErrorNumber(), CaptureStack(1));
}

QList<SentryError::StackFrame> SentryError::CaptureStack(int skip) {
    constexpr int MaximumFrames = 64;
    void* addresses[MaximumFrames];
    const int count = backtrace(addresses, MaximumFrames);
    QList<StackFrame> frames;
    // Frame 0 is this function.
    for (int i = 1 + skip; i < count; ++i)
        frames.append({frameName(addresses[i]), quint64(reinterpret_cast<quintptr>(addresses[i]))});
    return frames;
}

QStringList SentryError::StackText() const {
    QStringList lines;
    for (const StackFrame& frame : mStackFrames)
        lines.append(frame.Name);
    return lines;
}
