// Folding by command and the fold queries of the editor. The folds live only in the page.
#include "suite/editor/TarveshSyntaxEditor.h"

#include "platform/Json.h"
#include "suite/web/WebPageHost.h"

// Sends fold commands to the editor session in the page and asks it which folds exist. The
// commands only hand over a script, while the two queries wait for an answer and give an empty
// list or false when the page is not ready or gives no usable one. A caller therefore cannot tell
// a failed query from a text without folds.
void TarveshSyntaxEditor::Fold() {
    ExecuteJS(QStringLiteral("editor.session.toggleFold(true);"), false);
}

void TarveshSyntaxEditor::Unfold() {
    ExecuteJS(QStringLiteral("editor.session.toggleFold(false);"), false);
}

void TarveshSyntaxEditor::FoldAll() {
    ExecuteJS(QStringLiteral("editor.session.foldAll();"), false);
}

// Without a location, Ace's unfold opens the folds of the whole text.
void TarveshSyntaxEditor::UnfoldAll() {
    ExecuteJS(QStringLiteral("editor.session.unfold();"), false);
}

QList<TarveshSyntaxEditor::FoldRecord> TarveshSyntaxEditor::GetFolds() {
    if (!isReady())
        return {};
    // Only start and end are copied out: Ace's fold objects link back to their fold line, a cycle
    // that JSON.stringify refuses.
    const std::optional<QString> answer =
        Host()->EvaluateText(QStringLiteral("var folds = editor.session.getAllFolds();"
                                            "var result = [];"
                                            "folds.forEach(function(fold, index) {"
                                            "  result[index] = {start:fold.start,end:fold.end};"
                                            "});"
                                            "JSON.stringify(result);"));
    if (!answer)
        return {};
    const std::optional<Json::Value> parsed = Json::Parse(*answer);
    if (!parsed || !parsed->is_array())
        return {};
    QList<FoldRecord> folds;
    // One malformed entry discards the whole list, so a caller never gets part of the folds as if
    // it were all.
    for (const Json::Value& fold : *parsed) {
        if (!fold.is_object())
            return {};
        const auto start = fold.find("start");
        const auto end = fold.find("end");
        if (start == fold.end() || end == fold.end() || !start->is_object() || !end->is_object())
            return {};
        const auto startRow = start->find("row");
        const auto endRow = end->find("row");
        if (startRow == start->end() || endRow == end->end() || !startRow->is_number_integer() ||
            !endRow->is_number_integer())
            return {};
        // "end" names the row just past the fold.
        folds.append({startRow->get<qint64>(), endRow->get<qint64>() + 1});
    }
    return folds;
}

bool TarveshSyntaxEditor::IsRowFolded(qint64 row) {
    if (!isReady())
        return false;
    // Raised before the question, so that selection reports arriving during the wait find it set.
    isCheckingFold = true;
    const std::optional<QString> answer =
        Host()->EvaluateText(QStringLiteral("editor.session.isRowFolded(") + QString::number(row) +
                             QStringLiteral(") ? '1' : '0';"));
    // Cleared whatever the answer, so that selection reports are never dropped for good.
    isCheckingFold = false;
    return answer.value_or(QString()) == QStringLiteral("1");
}
