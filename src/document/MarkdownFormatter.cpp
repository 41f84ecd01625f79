#include "document/MarkdownFormatter.h"

#include "platform/Json.h"
#include "suite/web/WebLibraries.h"
#include "suite/web/WebPageHost.h"

#include <QDateTime>
#include <QStringList>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <utility>

namespace {

// The formatting steps, shared by the editor's keyboard command and by Format. errorHandler is the
// body of the catch block, with the caught value as "e".
QString formatFunction(const QString& errorHandler, const QString& done) {
    return QStringList{
        QStringLiteral("async function formatMarkdown() {"),
        QStringLiteral("  try {"),
        QStringLiteral("    if (typeof prettier === 'undefined' || typeof prettierPlugins === 'undefined')"),
        QStringLiteral("      throw new Error('The formatter is not loaded in the editor yet.');"),
        QStringLiteral("    var text = editor.getValue();"),
        QStringLiteral(
            "    var result = await prettier.format(text, {parser: 'markdown', plugins: prettierPlugins,"),
        QStringLiteral("                                              proseWrap: 'preserve', "
                       "singleAttributePerLine: false});"),
        // An unchanged text is left alone, so formatting adds no empty undo step.
        QStringLiteral("    if (result !== text) {"),
        QStringLiteral("      var position = editor.getCursorPosition();"),
        QStringLiteral("      editor.setValue(result, -1);"),
        QStringLiteral("      editor.moveCursorToPosition(position);"),
        QStringLiteral("    }"),
        QStringLiteral("  } catch (e) {"),
        errorHandler,
        QStringLiteral("  }"),
        done,
        QStringLiteral("}"),
    }
        .join(QLatin1Char('\n'));
}

} // namespace

MarkdownFormatter::MarkdownFormatter(QWebEngineView* editorView, QObject* parent)
    : QObject(parent), mView(editorView) {
    mPoll = new QTimer(this);
    mPoll->setInterval(25);
    connect(mPoll, &QTimer::timeout, this, &MarkdownFormatter::poll);
    mInstall = new QTimer(this);
    mInstall->setSingleShot(true);
    mInstall->setInterval(InstallAfterTextMs);
    connect(mInstall, &QTimer::timeout, this, &MarkdownFormatter::installNow);
}

MarkdownFormatter::~MarkdownFormatter() = default;

QString MarkdownFormatter::SetupScript() {
    const QString block =
        formatFunction(QStringLiteral("    console.log('Prettier Markdown Error:', e);"), QString()) +
        QStringLiteral("\nwindow.formatMarkdown = formatMarkdown;\n"
                       "editor.commands.addCommand({name: 'formatMarkdownWithPrettier',"
                       " bindKey: {win: 'Ctrl-Shift-F', mac: 'Command-Shift-F'},"
                       " exec: function() { formatMarkdown(); }});\n");
    const QString pieces[] = {WebLibraries::Text(QStringLiteral("prettier/standalone.js")),
                              WebLibraries::Text(QStringLiteral("prettier/markdown.js")), block};
    QStringList wrapped;
    for (const QString& piece : pieces)
        wrapped << QStringLiteral("(function() {") + piece + QStringLiteral("})();");
    return wrapped.join(QLatin1Char('\n'));
}

QString MarkdownFormatter::FormatScript() {
    // The outcome stays in the page, where the host reads it: the page cannot hand back the result
    // of an asynchronous function directly.
    return QStringList{
        QStringLiteral("(function() {"),
        QStringLiteral("window.quendrelFormat = {done: false, error: ''};"),
        formatFunction(
            QStringLiteral(
                "    window.quendrelFormat.error = String((e && e.message) || e || 'Unknown error');"),
            QStringLiteral("  window.quendrelFormat.done = true;")),
        QStringLiteral("formatMarkdown();"),
        QStringLiteral("})();"),
    }
        .join(QLatin1Char('\n'));
}

namespace {
// A hidden editor's page may be frozen: it is woken before it is asked anything.
QWebEnginePage* awake(QWebEngineView* view) {
    if (auto* host = qobject_cast<WebPageHost*>(view->page()))
        host->Wake();
    return view->page();
}
} // namespace

void MarkdownFormatter::Install() {
    // A page made again after its renderer ended is ready anew and has none.
    mPending = true;
    mInstall->stop();
}

void MarkdownFormatter::TextShown() {
    if (mPending && !mInstall->isActive())
        mInstall->start();
}

void MarkdownFormatter::installNow() {
    mInstall->stop();
    if (!std::exchange(mPending, false) || !mView)
        return;
    awake(mView)->runJavaScript(SetupScript());
}

void MarkdownFormatter::Format() {
    if (!mView)
        return;
    // The page runs scripts in the order given: the formatter goes in before the format.
    installNow();
    ++mGeneration;
    mStarted = QDateTime::currentMSecsSinceEpoch();
    awake(mView)->runJavaScript(FormatScript());
    mPoll->start();
}

void MarkdownFormatter::poll() {
    if (!mView) {
        mPoll->stop();
        return;
    }
    if (QDateTime::currentMSecsSinceEpoch() - mStarted > TimeOut) {
        mPoll->stop();
        emit Finished(QStringLiteral("The editor did not finish formatting in time."));
        return;
    }
    const quint64 generation = mGeneration;
    QPointer<MarkdownFormatter> self(this);
    awake(mView)->runJavaScript(QStringLiteral("JSON.stringify(window.quendrelFormat || null)"),
                                 [self, generation](const QVariant& answer) {
                                     if (!self || generation != self->mGeneration || !self->mPoll->isActive())
                                         return;
                                     const std::optional<Json::Value> state = Json::Parse(answer.toString());
                                     if (!state || !state->is_object() || !state->value("done", false))
                                         return;
                                     self->mPoll->stop();
                                     emit self->Finished(Json::String(*state, "error"));
                                 });
}
