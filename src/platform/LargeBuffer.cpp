#include "platform/LargeBuffer.h"

#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace {
// The large page of the machines the program runs on (x86-64 and arm64 with 4 KB pages).
constexpr std::uintptr_t kLargePage = 2 * 1024 * 1024;
// Smaller buffers gain little and would only split the allocator's regions.
constexpr qsizetype kSmallest = 4 * 1024 * 1024;
} // namespace

void LargeBuffer::PreferLargePages(void* data, qsizetype bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    if (!data || bytes < kSmallest)
        return;
    const auto start = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t first = (start + kLargePage - 1) & ~(kLargePage - 1);
    const std::uintptr_t end = (start + std::uintptr_t(bytes)) & ~(kLargePage - 1);
    // Only a hint: where the system refuses, the buffer simply stays in small pages.
    if (end > first)
        ::madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
#else
    Q_UNUSED(data);
    Q_UNUSED(bytes);
#endif
}

QByteArray LargeBuffer::Bytes(qsizetype size) {
    QByteArray buffer(size, Qt::Uninitialized);
    PreferLargePages(buffer.data(), size);
    return buffer;
}

QString LargeBuffer::Text(qsizetype size) {
    QString buffer(size, Qt::Uninitialized);
    PreferLargePages(buffer.data(), size * qsizetype(sizeof(QChar)));
    return buffer;
}

QByteArray LargeBuffer::ReadAll(QIODevice& device) {
    const qint64 expected = device.isSequential() ? 0 : device.size() - device.pos();
    if (expected < kSmallest)
        return device.readAll();
    QByteArray bytes = Bytes(expected);
    qint64 got = 0;
    while (got < expected) {
        const qint64 read = device.read(bytes.data() + got, expected - got);
        if (read <= 0)
            break;
        got += read;
    }
    bytes.truncate(got);
    // A file that grew meanwhile is read to its end, as readAll would.
    if (got == expected)
        bytes += device.readAll();
    return bytes;
}
