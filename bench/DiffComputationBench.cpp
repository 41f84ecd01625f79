// The difference computation against `git diff --no-index --minimal` on the same two files, in the
// same run: a 20,000-line document with about 2 % of its lines edited, moved, added and removed, and
// a 5,000-line document rewritten throughout. Time per run, and peak memory: of the computation, the
// growth of the resident set while it runs (measured once, in a forked child); of git, the peak
// resident set of the whole process.
#include "diff/DiffComputation.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <malloc.h>

#include <cstdio>
#include <cstring>
#include <random>

extern char** environ;

namespace {

const char* const Words[] = {"the",     "difference", "view",    "shows",  "each",     "line",   "of",
                             "text",    "that",       "changed", "since",  "document", "was",    "opened",
                             "with",    "rows",       "for",     "added",  "removed",  "and",    "moved",
                             "lines",   "folded",     "context", "around", "every",    "change", "markdown",
                             "heading", "list",       "table",   "code",   "block",    "link"};

QString randomLine(std::mt19937& rng) {
    switch (rng() % 8) {
    case 0:
        return QString(); // paragraphs are separated by blank lines, which repeat everywhere
    case 1:
        return QStringLiteral("## Section %1").arg(rng() % 1000);
    default:
        break;
    }
    QStringList words;
    const int count = 4 + static_cast<int>(rng() % 12);
    for (int k = 0; k < count; ++k)
        words << QString::fromLatin1(Words[rng() % std::size(Words)]);
    return (rng() % 4 == 0 ? QStringLiteral("- ") : QString()) + words.join(QLatin1Char(' '));
}

struct Pair {
    QString name;
    QString base;
    QString compare;
    QString basePath;
    QString comparePath;
};

// Edits a hundredth-and-a-half part each way: changed, moved, added and removed lines.
QStringList editedSparsely(std::mt19937& rng, QStringList lines) {
    const qsizetype each = lines.size() / 200;
    for (qsizetype k = 0; k < each; ++k)
        lines[static_cast<qsizetype>(rng() % lines.size())] += QStringLiteral(" (edited)");
    for (qsizetype k = 0; k < each; ++k)
        lines.move(static_cast<qsizetype>(rng() % lines.size()),
                   static_cast<qsizetype>(rng() % lines.size()));
    for (qsizetype k = 0; k < each; ++k)
        lines.insert(static_cast<qsizetype>(rng() % lines.size()), randomLine(rng));
    for (qsizetype k = 0; k < each; ++k)
        lines.removeAt(static_cast<qsizetype>(rng() % lines.size()));
    return lines;
}

QStringList randomLines(std::mt19937& rng, int count) {
    QStringList lines;
    for (int k = 0; k < count; ++k)
        lines << randomLine(rng);
    return lines;
}

void writeFile(const QString& path, const QString& text) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0)
        qFatal("cannot write %s", qPrintable(path));
}

const QTemporaryDir& folder() {
    static QTemporaryDir dir;
    return dir;
}

const Pair& pair(int which) {
    static const std::vector<Pair> pairs = [] {
        std::mt19937 rng(42);
        std::vector<Pair> made;
        const QStringList sparseBase = randomLines(rng, 20000);
        const QStringList sparseCompare = editedSparsely(rng, sparseBase);
        made.push_back({QStringLiteral("20000 lines, 2% edited"),
                        sparseBase.join('\n') + '\n',
                        sparseCompare.join('\n') + '\n',
                        {},
                        {}});
        const QStringList rewriteBase = randomLines(rng, 5000);
        const QStringList rewriteCompare = randomLines(rng, 5000);
        made.push_back({QStringLiteral("5000 lines rewritten"),
                        rewriteBase.join('\n') + '\n',
                        rewriteCompare.join('\n') + '\n',
                        {},
                        {}});
        for (size_t k = 0; k < made.size(); ++k) {
            made[k].basePath = folder().filePath(QStringLiteral("base%1.md").arg(k));
            made[k].comparePath = folder().filePath(QStringLiteral("compare%1.md").arg(k));
            writeFile(made[k].basePath, made[k].base);
            writeFile(made[k].comparePath, made[k].compare);
        }
        return made;
    }();
    return pairs[static_cast<size_t>(which)];
}

DiffInputs inputsOf(const Pair& p) {
    DiffInputs in;
    in.BaseText = p.base;
    in.CompareText = p.compare;
    in.ChangeContextLines = 0; // as the document's view folds
    return in;
}

long statusKilobytes(const char* key) {
    FILE* f = std::fopen("/proc/self/status", "r");
    char line[256];
    long value = -1;
    while (f && std::fgets(line, sizeof line, f))
        if (std::strncmp(line, key, std::strlen(key)) == 0)
            value = std::atol(line + std::strlen(key));
    if (f)
        std::fclose(f);
    return value;
}

// The growth of the resident set while one computation runs, in megabytes: a forked child hands
// its free heap back (so that the computation cannot hide in memory freed earlier), resets its
// high-water mark, computes, and reports how far the mark rose.
double computationPeakMegabytes(const DiffInputs& in) {
    int fds[2];
    if (pipe(fds) != 0)
        return -1;
    const pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        malloc_trim(0);
        const int clear = open("/proc/self/clear_refs", O_WRONLY);
        if (clear >= 0) {
            [[maybe_unused]] const auto written = write(clear, "5", 1);
            close(clear);
        }
        const long before = statusKilobytes("VmRSS:");
        const DiffResult result = DiffComputation::Compute(in);
        const long peak = statusKilobytes("VmHWM:");
        benchmark::DoNotOptimize(result.Displayed.size());
        const double megabytes = (peak - before) / 1024.0;
        [[maybe_unused]] const auto sent = write(fds[1], &megabytes, sizeof megabytes);
        _exit(0);
    }
    close(fds[1]);
    double megabytes = -1;
    [[maybe_unused]] const auto got = read(fds[0], &megabytes, sizeof megabytes);
    close(fds[0]);
    waitpid(child, nullptr, 0);
    return megabytes;
}

// git's peak resident set, read by /usr/bin/time: a child spawned from this large process would
// count the parent's pages up to its exec, so a small process starts git instead.
double gitPeakMegabytes(const char* const* gitArgv) {
    QTemporaryDir dir;
    const QByteArray report = QFile::encodeName(dir.filePath(QStringLiteral("time.txt")));
    std::vector<const char*> argv{"/usr/bin/time", "-f", "%M", "-o", report.constData()};
    for (const char* const* a = gitArgv; *a; ++a)
        argv.push_back(*a);
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int failed =
        posix_spawn(&pid, argv[0], &actions, nullptr, const_cast<char* const*>(argv.data()), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed)
        return -1;
    waitpid(pid, nullptr, 0);
    QFile file(QFile::decodeName(report));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    bool ok = false;
    const double kilobytes = file.readAll().trimmed().split('\n').last().toDouble(&ok);
    return ok ? kilobytes / 1024.0 : -1;
}

void BM_DiffComputation(benchmark::State& state) {
    const Pair& p = pair(static_cast<int>(state.range(0)));
    const DiffInputs in = inputsOf(p);
    state.SetLabel(p.name.toStdString());
    state.counters["peak_MB"] = computationPeakMegabytes(in);
    qsizetype rows = 0;
    for (auto _ : state) {
        const DiffResult result = DiffComputation::Compute(in);
        rows = result.Full.size();
        benchmark::DoNotOptimize(rows);
    }
    state.counters["rows"] = static_cast<double>(rows);
}

// The whole git process, from spawn to exit, its output thrown away.
void BM_GitDiffMinimal(benchmark::State& state) {
    const Pair& p = pair(static_cast<int>(state.range(0)));
    state.SetLabel(p.name.toStdString());
    const QByteArray base = QFile::encodeName(p.basePath);
    const QByteArray compare = QFile::encodeName(p.comparePath);
    const char* argv[] = {"git",  "diff", "--no-index", "--minimal", base.constData(), compare.constData(),
                          nullptr};
    for (auto _ : state) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        pid_t pid = 0;
        if (posix_spawnp(&pid, "git", &actions, nullptr, const_cast<char* const*>(argv), environ) != 0) {
            state.SkipWithError("git cannot be started");
            break;
        }
        posix_spawn_file_actions_destroy(&actions);
        int status = 0;
        waitpid(pid, &status, 0);
        // git diff exits 1 when the files differ.
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 1) {
            state.SkipWithError("git diff failed");
            break;
        }
    }
    state.counters["peak_MB"] = gitPeakMegabytes(argv);
}

} // namespace

BENCHMARK(BM_DiffComputation)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GitDiffMinimal)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
