#pragma once

#include "EventWait.h"
#include "OwnXServer.h"

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <optional>

// Another program, for the tests on an X server of their own (OwnXServer): another X client
// (quendrel_xselection) that takes the X selection as a user selecting in it would, or reads what
// a middle click in it would paste; or does the same with the clipboard (a copy in it, a paste).
class OtherProgram {
public:
    enum class Board { Selection, Clipboard };
    static QString Path() { return qEnvironmentVariable("QUENDREL_XSELECTION"); }

    // Takes the selection (or the clipboard) with text; the program stays until another takes it.
    explicit OtherProgram(const QString& text, Board board = Board::Selection) {
        mProcess.start(Path(), {command("own", board), text});
        mOwned = EventWait::Until([this] { return output().contains("owned"); }, OwnXServer::WaitMs);
    }
    ~OtherProgram() {
        mProcess.kill();
        mProcess.waitForFinished(OwnXServer::WaitMs);
    }
    bool owned() const { return mOwned; }
    // Whether another program (this one, the editor's) has taken the selection from it.
    bool lost() { return output().contains("lost"); }

    // What a middle click (or a paste) in another program would paste now; nullopt when nothing
    // answered.
    static std::optional<QString> Read(Board board = Board::Selection) {
        QProcess reader;
        reader.start(Path(), {command("read", board)});
        // This process answers the request when it holds the selection: its events run meanwhile.
        if (!EventWait::Until([&] { return reader.state() == QProcess::NotRunning; }, OwnXServer::WaitMs) ||
            reader.exitCode() != 0)
            return std::nullopt;
        const QByteArray line = reader.readAllStandardOutput().trimmed();
        if (line == "-")
            return QString();
        return QString::fromUtf8(QByteArray::fromBase64(line));
    }

private:
    static QString command(const char* verb, Board board) {
        return QString::fromLatin1(verb) + (board == Board::Clipboard ? QStringLiteral("-clipboard") : QString());
    }
    QByteArray output() {
        mOutput += mProcess.readAllStandardOutput();
        return mOutput;
    }
    QProcess mProcess;
    QByteArray mOutput;
    bool mOwned = false;
};

