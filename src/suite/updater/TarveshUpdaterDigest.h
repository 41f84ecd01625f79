#pragma once

#include <QString>
#include <functional>

// MD5 of a file, read in chunks so that a large download is never held in memory.
class TarveshUpdaterDigest {
public:
    static constexpr qint64 ChunkSize = 1000000;

    // Called after each chunk with the percentage of the file read so far.
    using Progress = std::function<void(double)>;
    // Asked before each chunk; true stops the digest.
    using Interrupted = std::function<bool()>;

    // The MD5 of the file as 32 lower-case hexadecimal digits; empty when the path is empty, the
    // file does not exist or cannot be read, or the digest was interrupted.
    static QString digestFile(const QString& path, const Progress& progress = {},
                              const Interrupted& interrupted = {});
};
