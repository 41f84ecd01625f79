// How long the rendered page takes to show a one-character edit of a long document, split into
// the page's script, the style and layout it forces, and the frame that paints it:
//   frame_after_edit document.md [rounds] [variant...]
// Each round types "x" into the first heading's text (the block keeps its kind) and before it (the
// heading becomes a paragraph), makes the heading taller, then takes each back; then it changes
// the content's nodes directly (a block replaced at the start, middle and end, a first block
// cloned with and without being laid out at once). Every step waits for the page to settle.
// A variant changes the page first, to find where the time goes:
//   plain        the page as it is
//   visible      every top-level block laid out, not skipped while off screen
//   nosiblings   the style rules that depend on an element's siblings taken out
//   noobserver   the page's intersection observers observe nothing
//   ungrouped    the blocks taken out of the containers the page keeps them in, each skipping its
//                rendering while off screen, as the page once had them (only the steps that change
//                nodes run)
//   raw          only the steps that change nodes run
//   js:SCRIPT    a script of one's own run in the loaded page (variants combine: "visible+nosiblings")
// Prints one line per step and variant: script, style and layout, frame, total (ms), then medians
// (a scroll step gives the frames it took in place of the script's time).
#include "document/MarkdownViewer.h"
#include "suite/web/WebPageHost.h"

#include <QApplication>
#include <QFile>
#include <QStringList>
#include <QTimer>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <vector>

namespace {
const char* StepScript = R"JS((function(at, removed, inserted) {
  window.frameTimes = null;
  const length = document.getElementById('raw-markdown-payload').textContent.length;
  const content = document.getElementById('content');
  const t0 = performance.now();
  if (inserted.startsWith('settle:')) {
    // Until the page has drawn five frames in a row at the same place and height.
    (0, eval)(inserted.slice(7));
    // The frames drawn meanwhile are given in place of the script's time.
    let last = '', same = 0, frames = 0;
    const tick = function() {
      const now = window.scrollY + ' ' + document.documentElement.scrollHeight;
      same = now === last ? same + 1 : 0;
      last = now;
      frames++;
      if (same < 5) { requestAnimationFrame(tick); return; }
      const t = performance.now() - t0;
      window.frameTimes = [frames, 0, t, t].join(' ');
    };
    requestAnimationFrame(tick);
    return;
  }
  if (at >= 0) corvelPage.edit(length, at, removed, inserted); else (0, eval)(inserted);
  const t1 = performance.now();
  void document.body.offsetHeight;
  const t2 = performance.now();
  requestAnimationFrame(function() {
    const channel = new MessageChannel();
    channel.port1.onmessage = function() {
      const t3 = performance.now();
      window.frameTimes = [t1 - t0, t2 - t1, t3 - t2, t3 - t0].join(' ');
    };
    channel.port2.postMessage(0);
  });
}))JS";

const char* NoSiblings = R"JS((function() {
  const sibling = /[+~]|:first-child|:last-child|:nth-|:only-child|:first-of-type|:last-of-type|:only-of-type/;
  let removed = 0;
  const strip = function(list) {
    for (let i = list.cssRules.length - 1; i >= 0; i--) {
      const rule = list.cssRules[i];
      if (rule.cssRules && !rule.selectorText) strip(rule);
      else if (rule.selectorText && sibling.test(rule.selectorText)) { list.deleteRule(i); removed++; }
    }
  };
  Array.from(document.styleSheets).forEach(strip);
  return removed;
})())JS";

const char* Visible = R"JS((function() {
  const style = document.createElement('style');
  style.textContent = '#content>*{content-visibility:visible!important;contain-intrinsic-size:none!important}';
  document.head.appendChild(style);
  return document.body.offsetHeight;
})())JS";

const char* NoObserver = "IntersectionObserver.prototype.observe = function() {};";

// The content's blocks in document order, whether the content holds them itself or in containers.
#define BLOCKS "var c = document.getElementById('content'), list = c.classList.contains('grouped') ? c.querySelectorAll(':scope>*>*') : c.children; "

struct Step {
    const char* name;
    int at;
    int removed;
    const char* inserted;
};
const Step Steps[] = {{"keep-kind", 2, 0, "x"},
                      {"keep-kind-back", 2, 1, ""},
                      {"change-kind", 0, 0, "x"},
                      {"change-kind-back", 0, 1, ""},
                      {"taller", 2, 0, "word word word word word word word word word word word word word word word word word word word word word word word word word word word word word "},
                      {"taller-back", 2, 145, ""},
                      {"raw-replace-first", -1, 0, BLOCKS "var a = list[0], n = document.createElement(a.tagName === 'H1' ? 'P' : 'H1'); n.textContent = 'Sample'; a.replaceWith(n)"},
                      {"raw-replace-first-back", -1, 0, BLOCKS "var a = list[0], n = document.createElement(a.tagName === 'H1' ? 'P' : 'H1'); n.textContent = 'Sample'; a.replaceWith(n)"},
                      {"raw-clone-first", -1, 0, BLOCKS "var a = list[0], n = a.cloneNode(true); a.replaceWith(n)"},
                      {"raw-clone-first-shown", -1, 0, BLOCKS "var a = list[0], n = a.cloneNode(true); n.style.contentVisibility = 'visible'; a.replaceWith(n); requestAnimationFrame(function() { requestAnimationFrame(function() { n.style.contentVisibility = ''; }); })"},
                      {"raw-first-margin", -1, 0, BLOCKS "var a = list[0]; a.style.marginTop = a.style.marginTop ? '' : '0px'"},
                      {"raw-taller-first", -1, 0, BLOCKS "var a = list[1]; a.append(' word'.repeat(200))"},
                      {"raw-taller-first-back", -1, 0, BLOCKS "var a = list[1]; a.lastChild.remove()"},
                      {"raw-replace-last", -1, 0, BLOCKS "var a = list[list.length - 1], n = a.cloneNode(true); a.replaceWith(n)"},
                      {"raw-replace-middle", -1, 0, BLOCKS "var a = list[list.length >> 1], n = a.cloneNode(true); a.replaceWith(n)"},
                      {"raw-taller-middle", -1, 0, BLOCKS "var i = list.length >> 1; while (list[i].tagName !== 'P') i++; list[i].append(' word'.repeat(200))"},
                      {"raw-taller-middle-back", -1, 0, BLOCKS "var i = list.length >> 1; while (list[i].tagName !== 'P') i++; list[i].lastChild.remove()"},
                      // The scroll bar's thumb dragged to the end and back, blocks never drawn coming into
                      // view: the time until the page has stayed at one place and height for five frames.
                      {"raw-scroll-end", -1, 0, "settle:window.scrollTo(0, document.documentElement.scrollHeight)"},
                      {"raw-scroll-end-again", -1, 0, "settle:window.scrollTo(0, document.documentElement.scrollHeight)"},
                      {"raw-scroll-middle", -1, 0, "settle:window.scrollTo(0, document.documentElement.scrollHeight / 2)"},
                      {"raw-scroll-top", -1, 0, "settle:window.scrollTo(0, 0)"}};

// The content's blocks taken out of their containers, each skipping its rendering while off screen
// (the page's own rule for the content's children).
const char* Ungrouped = R"JS((function() {
  const c = document.getElementById('content');
  if (!c.classList.contains('grouped')) return 'not grouped';
  const blocks = document.createDocumentFragment();
  Array.from(c.children).forEach(function(box) { while (box.firstChild) blocks.appendChild(box.firstChild); });
  c.classList.remove('grouped');
  c.replaceChildren(blocks);
  return c.children.length + ' blocks, ' + document.body.offsetHeight + ' px';
})())JS";

class Run : public QObject {
public:
    Run(const QString& markdown, int rounds, QString variant) : mRounds(rounds), mVariant(std::move(variant)) {
        mViewer.resize(1000, 1100);
        if (mVariant.contains(QLatin1String("noobserver"))) {
            QWebEngineScript script;
            script.setSourceCode(QString::fromLatin1(NoObserver));
            script.setInjectionPoint(QWebEngineScript::DocumentCreation);
            script.setWorldId(QWebEngineScript::MainWorld);
            mViewer.host()->scripts().insert(script);
        }
        mViewer.show();
        connect(&mViewer, &MarkdownViewer::HeadingsAvailable, this, [this] {
            if (mStarted)
                return;
            mStarted = true;
            // Let the second part and the idle colouring finish before measuring.
            QTimer::singleShot(8000, this, [this] { prepare(); });
        });
        mViewer.LoadContent(markdown);
    }

private:
    void prepare() {
        QStringList scripts;
        if (mVariant.contains(QLatin1String("visible")))
            scripts << QString::fromLatin1(Visible);
        if (mVariant.contains(QLatin1String("nosiblings")))
            scripts << QString::fromLatin1(NoSiblings);
        if (mVariant.contains(QLatin1String("ungrouped")))
            scripts << QString::fromLatin1(Ungrouped);
        if (mVariant.contains(QLatin1String("js:")))
            scripts << mVariant.mid(mVariant.indexOf(QLatin1String("js:")) + 3);
        const QString script = scripts.isEmpty() ? QStringLiteral("0") : QStringLiteral("[") + scripts.join(QLatin1Char(',')) + QStringLiteral("].join(' ')");
        mViewer.host()->runJavaScript(script, [this](const QVariant& value) {
            std::fprintf(stderr, "%s: prepared (%s)\n", qPrintable(mVariant), qPrintable(value.toString()));
            QTimer::singleShot(3000, this, [this] { next(); });
        });
    }

    void next() {
        if (mStep == int(std::size(Steps)) * mRounds) {
            for (const auto& [name, totals] : mTotals) {
                std::vector<double> sorted = totals;
                std::sort(sorted.begin(), sorted.end());
                std::printf("%s %s median total %.0f ms\n", qPrintable(mVariant), name.c_str(),
                            sorted[sorted.size() / 2]);
            }
            std::fflush(stdout);
            QApplication::quit();
            return;
        }
        const Step& step = Steps[mStep % std::size(Steps)];
        ++mStep;
        // The page's own edits keep its blocks in containers, which the bench's ungrouping took away.
        if (step.at >= 0 && (mVariant.contains(QLatin1String("raw")) || mVariant.contains(QLatin1String("ungrouped")))) {
            next();
            return;
        }
        mViewer.host()->runJavaScript(QString::fromLatin1(StepScript) +
                                      QStringLiteral("(%1, %2, %3)").arg(step.at).arg(step.removed).arg(
                                          WebPageHost::Quote(QString::fromLatin1(step.inserted))));
        poll(step);
    }

    void poll(const Step& step) {
        mViewer.host()->runJavaScript(QStringLiteral("window.frameTimes"), [this, &step](const QVariant& value) {
            if (value.isNull() || !value.isValid()) {
                QTimer::singleShot(20, this, [this, &step] { poll(step); });
                return;
            }
            const QStringList parts = value.toString().split(QLatin1Char(' '));
            std::printf("%s %s script %.0f layout %.0f frame %.0f total %.0f\n", qPrintable(mVariant), step.name,
                        parts.value(0).toDouble(), parts.value(1).toDouble(), parts.value(2).toDouble(),
                        parts.value(3).toDouble());
            std::fflush(stdout);
            mTotals[step.name].push_back(parts.value(3).toDouble());
            QTimer::singleShot(1500, this, [this] { next(); });
        });
    }

    MarkdownViewer mViewer;
    int mRounds;
    QString mVariant;
    bool mStarted = false;
    int mStep = 0;
    std::map<std::string, std::vector<double>> mTotals;
};
} // namespace

int main(int argc, char** argv) {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: frame_after_edit document.md [rounds] [variant]\n");
        return 2;
    }
    QFile file(QString::fromLocal8Bit(argv[1]));
    if (!file.open(QIODevice::ReadOnly))
        return 2;
    const QString markdown = QString::fromUtf8(file.readAll());
    const int rounds = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 3;
    const QString variant = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QStringLiteral("plain");
    Run run(markdown, rounds, variant);
    return app.exec();
}
