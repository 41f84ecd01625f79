#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QString>

// Buffers for a whole document's text and its page, tens of megabytes at a time.
//
// Memory that a buffer of that size touches for the first time comes in small pages, each a fault
// into the kernel; on a virtual machine a fault costs many times the copy itself, so filling a
// 50 MB text cost about a second, nearly all of it faults. A buffer made here asks the system
// for large pages where it has them (transparent huge pages, "madvise" mode) before anything is
// written into it: the same bytes, a few hundred faults instead of tens of thousands. Below a few
// megabytes, or where the system has no large pages, it is an ordinary buffer.
class LargeBuffer {
public:
    // Buffers of size elements whose contents are still to be written; their size is as asked.
    static QByteArray Bytes(qsizetype size);
    static QString Text(qsizetype size);
    // What is left of an open file, read into one such buffer; as QIODevice::readAll, the device
    // tells of an error.
    static QByteArray ReadAll(QIODevice& device);
    // Asks for large pages for the untouched memory of [data, data + bytes) (from the first whole
    // large page on); does nothing for small ranges.
    static void PreferLargePages(void* data, qsizetype bytes);
};
