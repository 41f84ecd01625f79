#include "suite/svg/TarveshSVGPelmore.h"

#include "platform/TextNumber.h"

#include <QRegularExpression>
#include <QSet>
#include <optional>

namespace TarveshSVGPelmore {

namespace {

void setValue(StyleRecord& record, const QString& key, const QString& value) {
    record[Json::Std(key)] = Json::Std(value);
}

// The rules of every class the attribute names, in the order the style sheet gave them, so that
// of two rules for the same property the later one wins, as in CSS.
void applyClassRules(StyleRecord& record, const QString& classAttribute) {
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    const QStringList names = classAttribute.toLower().split(blanks, Qt::SkipEmptyParts);
    if (names.isEmpty())
        return;
    QSet<std::string> keys;
    for (const QString& name : names)
        keys.insert(Json::Std(QLatin1Char('.') + name));
    for (const auto& [selector, rule] : mClasses.items())
        if (keys.contains(selector))
            ApplyValues(record, rule);
}

// Inline "name: value; name: value" pairs. A value runs from the first ":" to the ";", so a
// value may itself hold a ":" (a URL); blanks around names and values do not count.
void applyInlineStyle(StyleRecord& record, const QString& style) {
    for (const QString& part : style.split(QLatin1Char(';'))) {
        const qsizetype colon = part.indexOf(QLatin1Char(':'));
        if (colon < 0)
            continue;
        const QString name = part.left(colon).trimmed().toLower();
        if (!name.isEmpty())
            setValue(record, name, part.mid(colon + 1).trimmed());
    }
}

QString withoutComments(const QString& css) {
    QString text;
    text.reserve(css.size());
    qsizetype i = 0;
    while (i < css.size()) {
        if (css[i] == u'/' && i + 1 < css.size() && css[i + 1] == u'*') {
            const qsizetype end = css.indexOf(QLatin1String("*/"), i + 2);
            if (end < 0)
                break;
            i = end + 2;
            continue;
        }
        text += css[i++];
    }
    return text;
}

} // namespace

StyleRecord buildStyleItem(const XMLNode& element) {
    StyleRecord record = StyleRecord::object();
    const std::string elementRule = Json::Std(element.Name().toLower());
    if (mClasses.contains(elementRule))
        ApplyValues(record, mClasses[elementRule]);
    for (const XMLNode::Attribute& attribute : element.Attributes()) {
        if (attribute.name.compare(QLatin1String("class"), Qt::CaseInsensitive) == 0)
            applyClassRules(record, attribute.value);
        else if (attribute.name.compare(QLatin1String("style"), Qt::CaseInsensitive) == 0)
            applyInlineStyle(record, attribute.value);
        else if (!attribute.name.contains(QLatin1Char(':')))
            setValue(record, attribute.name.toLower(), attribute.value);
    }
    return record;
}

void loadCSS(const QString& css) {
    enum class State { BetweenRules, InSelector, InName, InValue };
    State state = State::BetweenRules;
    QString selector;
    QString name;
    QString value;
    // A run of blanks inside a selector or a value counts as one blank between its words.
    bool pendingBlank = false;
    std::optional<StyleRecord> rule;

    const auto storeDeclaration = [&] {
        if (rule && !name.isEmpty())
            setValue(*rule, name.toLower(), value);
    };
    const auto appendWord = [&pendingBlank](QString& buffer, QChar c) {
        if (pendingBlank && !buffer.isEmpty())
            buffer += QLatin1Char(' ');
        pendingBlank = false;
        buffer += c;
    };

    for (const QChar c : withoutComments(css)) {
        if (c.unicode() <= 32) {
            pendingBlank = true;
            continue;
        }
        if (c == u'{') {
            rule = StyleRecord::object();
            name.clear();
            value.clear();
            state = State::InName;
        } else if (c == u'}') {
            // A "}" with no rule open (a stray brace) is passed over.
            if (rule) {
                storeDeclaration();
                const std::string key = Json::Std(selector.trimmed().toLower());
                // A later rule for the same selector replaces the earlier one and takes its place
                // in the order of the sheet.
                mClasses.erase(key);
                mClasses[key] = *rule;
                rule.reset();
            }
            state = State::BetweenRules;
        } else if (c == u';') {
            if (rule) {
                storeDeclaration();
                name.clear();
                value.clear();
                state = State::InName;
            } else {
                // A statement outside any rule (@charset, @import) ends here and styles nothing.
                selector.clear();
                state = State::BetweenRules;
            }
        } else if (c == u':' && (state == State::InName || state == State::InValue)) {
            value.clear();
            state = State::InValue;
        } else {
            // A ":" in a selector (a pseudo-class) stays part of it, so a hover rule is kept under
            // its own text and never styles every element of its name.
            switch (state) {
            case State::BetweenRules:
                selector = c;
                state = State::InSelector;
                break;
            case State::InSelector:
                appendWord(selector, c);
                break;
            case State::InName:
                name += c;
                break;
            case State::InValue:
                appendWord(value, c);
                break;
            }
        }
        pendingBlank = false;
    }
}

void ApplyValues(StyleRecord& target, const StyleRecord& source) {
    for (const auto& [key, item] : source.items())
        target[key] = item;
}

double LookupDouble(const StyleRecord& record, const QString& key, double defaultValue) {
    const auto it = record.find(Json::Std(key));
    if (it == record.end())
        return defaultValue;
    return TextNumber::Val(Json::ToText(*it));
}

QString LookupString(const StyleRecord& record, const QString& key, const QString& defaultValue) {
    const auto it = record.find(Json::Std(key));
    if (it == record.end())
        return defaultValue;
    return Json::ToText(*it);
}

} // namespace TarveshSVGPelmore
