/*
 * Checks the search field control, first its history and properties without a window and then,
 * through SearchFieldTest, inside a container in a real window. There the box paints itself and
 * its icons, while typing goes to a QLineEdit that exists once the window has opened, lies in the
 * container beside the box and is shown while it has the focus. Icon areas are read after a paint,
 * so a test changes the box, paints it and then reads or clicks them. Signals append their names
 * to one log, which tests clear before the step they check.
 */
#include "ControlsTestSupport.h"

#include "controls/lsContainer.h"
#include "platform/PopupMenu.h"
#include "platform/RuntimeException.h"
#include "suite/base/SuiteDrawing.h"
#include "suite/colours/TarveshColors.h"
#include "suite/controls/TarveshSearchField.h"

#include <QFontMetricsF>
#include <QLineEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace ControlsTest;

namespace {

// --- history, without a window ---

TEST(SearchFieldHistoryTest, EntriesGoToTheFrontInTurn) {
    TarveshSearchField box;
    box.AddHistory(QStringLiteral("x"), QStringLiteral("y"));
    EXPECT_EQ(box.History(), QStringLiteral("y,x"));
    // The list is added one entry at a time: z goes to the front, then x before it. The older x
    // stays, as adding does not remove duplicates.
    box.AddHistory(QStringList{QStringLiteral("z"), QStringLiteral("x")});
    EXPECT_EQ(box.History(), QStringLiteral("x,z,y,x"));
    box.ClearHistory();
    EXPECT_EQ(box.History(), QString());
}

TEST(SearchFieldHistoryTest, AssignedHistoryIsSplitTrimmedAndAdded) {
    // Entries are added from left to right, each at the front, which reverses their order.
    // Splitting "a, b,,c" gives a, b, an empty entry and c; the empty one is kept and reads back
    // between two commas.
    const struct {
        QString assigned;
        QString read;
    } cases[] = {
        {QStringLiteral("a, b,,c"), QStringLiteral("c,,b,a")},
        {QStringLiteral("a,b,c"), QStringLiteral("c,b,a")},
        {QString(), QString()},
        {QStringLiteral("  only  "), QStringLiteral("only")},
    };
    for (const auto& c : cases) {
        TarveshSearchField box;
        box.setHistory(c.assigned);
        EXPECT_EQ(box.History(), c.read) << c.assigned.toStdString();
    }
    // The entries already there stay; InitialHistory adds in the same way.
    TarveshSearchField box;
    box.setHistory(QStringLiteral("old"));
    box.setInitialHistory(QStringLiteral("new1,new2"));
    EXPECT_EQ(box.InitialHistory(), QStringLiteral("new1,new2"));
    EXPECT_EQ(box.History(), QStringLiteral("new2,new1,old"));
}

TEST(SearchFieldHistoryTest, RemoveIgnoresLetterCase) {
    TarveshSearchField box;
    box.setHistory(QStringLiteral("Foo,bar,FOO,foobar"));
    // Before this the history reads foobar,FOO,bar,Foo. Both spellings of foo go, while foobar
    // stays, because the whole entry has to match.
    box.RemoveHistory(QStringLiteral("foo"));
    EXPECT_EQ(box.History(), QStringLiteral("foobar,bar"));
    box.RemoveHistory(QStringLiteral("absent"));
    EXPECT_EQ(box.History(), QStringLiteral("foobar,bar"));
}

TEST(SearchFieldPropertiesTest, DefaultsAndColourNormalisation) {
    TarveshSearchField box;
    EXPECT_FALSE(box.AddSearchesToHistory());
    EXPECT_FALSE(box.Autocomplete());
    EXPECT_EQ(box.BorderRadius(), 8);
    EXPECT_TRUE(box.HasClearButton());
    EXPECT_TRUE(box.HasHistory());
    EXPECT_EQ(box.HistoryClearText(), QStringLiteral("Clear..."));
    EXPECT_EQ(box.TextFont(), QStringLiteral("System"));
    EXPECT_EQ(box.TextSize(), 0);
    EXPECT_FALSE(box.BackgroundColor().has_value());

    box.setBackgroundColor(ColorGroup(Color::RGB(255, 255, 255)));
    // Pure white moves to 254 and pure black to 1 in each component. The black with a fourth
    // component of 10 does not count as pure black and is kept as it is.
    EXPECT_EQ(box.BackgroundColor()->Value(), Color::RGB(254, 254, 254));
    box.setTextColor(ColorGroup(Color::RGB(0, 0, 0)));
    EXPECT_EQ(box.TextColor()->Value(), Color::RGB(1, 1, 1));
    box.setTextColor(ColorGroup(Color::RGB(0, 0, 0, 10)));
    EXPECT_EQ(box.TextColor()->Value(), Color::RGB(0, 0, 0, 10));
    EXPECT_THROW(box.setBackgroundColor(std::nullopt), NilObjectException);
    EXPECT_THROW(box.setTextColor(std::nullopt), NilObjectException);
    // Custom colours need both colours set first.
    TarveshSearchField bare;
    EXPECT_THROW(bare.setUseCustomColors(true), NilObjectException);
}

// --- in a window ---

// A window holding a container, which holds the box at 20, 30, 400 by 30, and a second field to
// take the focus.
class SearchFieldTest : public ::testing::Test {
protected:
    // The window owns the other widgets through their parents, so nothing here is deleted by hand.
    // The box has no field until the window opens, and a test can set properties before it calls
    // open().
    void SetUp() override {
        window.resize(600, 220);
        // First in the focus chain, so that it takes the focus when the window opens.
        other = new QLineEdit(&window);
        other->setGeometry(10, 180, 100, 25);
        container = new lsContainer(&window);
        container->setGeometry(10, 10, 500, 150);
        box = new TarveshSearchField(container);
        box->setGeometry(20, 30, 400, 30);
        QObject::connect(box, &TarveshSearchField::Opening, [this] { log << QStringLiteral("Opening"); });
        for (auto [signal, name] : {std::pair{&TarveshSearchField::TextChanged, "TextChanged"},
                                    std::pair{&TarveshSearchField::EnterPressed, "EnterPressed"},
                                    std::pair{&TarveshSearchField::TextCleared, "TextCleared"},
                                    std::pair{&TarveshSearchField::HistoryCleared, "HistoryCleared"},
                                    std::pair{&TarveshSearchField::FocusReceived, "FocusReceived"},
                                    std::pair{&TarveshSearchField::FocusLost, "FocusLost"}}) {
            const QString text = QString::fromLatin1(name);
            QObject::connect(box, signal, [this, text] { log << text; });
        }
    }
    // The chooser is set for the class and not for one menu, and a test's chooser refers to that
    // test's local variables, so it must not stay installed for the next test.
    void TearDown() override { PopupMenu::SetChooser({}); }

    // Waits for the window to be active, without which the focus checks could not work, and paints
    // once so that the icon areas and the field's place are known.
    void open() {
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        ASSERT_NE(box->Field(), nullptr);
        paint();
    }
    // The image is dropped; the painting matters here for its effect on the icon areas and the
    // hosted field's geometry.
    void paint() { Render(*box); }
    // The focus is given to the box and has to end up in the hosted field, so this waits for the
    // hand-over before the test types or reads the log.
    void focusBox() {
        box->setFocus(Qt::OtherFocusReason);
        QTRY_VERIFY(box->Field()->hasFocus());
    }
    QLineEdit* field() const { return box->Field(); }
    double lineHeight() const {
        return QFontMetricsF(SuiteDrawing::Font(box->TextFont(), double(box->TextSize()), box->TextBold(),
                                                box->TextItalic(), box->TextUnderline()),
                             box)
            .height();
    }
    // The switch comes last, because turning custom colours on throws while the colours are not
    // set.
    void useCustomColors() {
        box->setBackgroundColor(ColorGroup(Color::RGB(0x10, 0x20, 0x80)));
        box->setTextColor(ColorGroup(Color::RGB(0xF0, 0xF0, 0xF0)));
        box->setMagnifierColor(ColorGroup(Color::RGB(0xC0, 0xC0, 0xC0)));
        box->setClearButtonColor(ColorGroup(Color::RGB(0x80, 0x80, 0x80)));
        box->setUseCustomColors(true);
    }

    // Before the window: its children raise events while they are destroyed.
    QStringList log;
    QWidget window;
    lsContainer* container = nullptr;
    TarveshSearchField* box = nullptr;
    QLineEdit* other = nullptr;
};

TEST_F(SearchFieldTest, TextAssignedBeforeOpeningStartsTheHostedFieldInItsContainer) {
    box->setText(QStringLiteral("early"));
    EXPECT_EQ(box->Text(), QStringLiteral("early"));
    EXPECT_EQ(box->Field(), nullptr);
    open();
    EXPECT_EQ(field()->text(), QStringLiteral("early"));
    EXPECT_EQ(field()->parentWidget(), container);
    EXPECT_TRUE(field()->isHidden());
    EXPECT_EQ(log, QStringList({"Opening"}));

    box->setText(QStringLiteral("later"));
    EXPECT_EQ(field()->text(), QStringLiteral("later"));
    field()->setText(QStringLiteral("typed"));
    EXPECT_EQ(box->Text(), QStringLiteral("typed"));
}

TEST_F(SearchFieldTest, IconAreasAndTheHostedFieldFollowTheBoxSize) {
    box->setText(QStringLiteral("abc"));
    open();
    // s = 15: magnifier at 8, the 12 by 15 clear icon 8 from the right edge.
    EXPECT_EQ(box->MagnifierBounds(), QRectF(8, 7.5, 15, 15));
    // Both icons are half the box height of 30, and (30 - 15) / 2 = 7.5 centres them. The clear
    // icon starts at 400 - 8 - 12 = 380.
    EXPECT_EQ(box->ClearBounds(), QRectF(380, 7.5, 12, 15));
    const double lh = lineHeight();
    // The field lies in the container, so the box's own 20 and 30 are added. It starts 8 + 15 + 8
    // = 31 into the box and ends where the clear icon begins, which makes it 380 - 31 = 349 wide.
    EXPECT_EQ(field()->geometry(), QRect(20 + 31, int(30 + (30 - lh) / 2), 380 - 31, int(lh + 8)));

    // With a history: the clock and the caret; the hit area takes half the caret.
    box->AddHistory(QStringLiteral("one"));
    paint();
    EXPECT_EQ(box->MagnifierBounds(), QRectF(8, 7.5, 15 + 7 / 2.0, 15));
    // 8 + 15 + 3.5 + 8 = 34.5 is cut to 34, so the field starts at 54, 3 further right than
    // without a history.
    EXPECT_EQ(field()->x(), 20 + int(8 + 15 + 3.5 + 8));

    // The clear icon gone, its area and so the field's width stay.
    box->setText(QString());
    paint();
    EXPECT_EQ(box->ClearBounds(), QRectF(380, 7.5, 12, 15));
    EXPECT_EQ(field()->geometry().right() + 1, 20 + 380);
}

TEST_F(SearchFieldTest, NarrowBoxPutsTheClearIconBesideTheHistoryArea) {
    // At a width of 40 the usual place would be 40 - 8 - 12 = 20, inside the history area that
    // ends at 26.5, so the icon moves to 34.5.
    box->resize(40, 30);
    box->AddHistory(QStringLiteral("one"));
    box->setText(QStringLiteral("abc"));
    open();
    // The history area ends at 8 + 15 + 3.5; the clear icon starts 8 after it, past the edge.
    EXPECT_EQ(box->ClearBounds()->left(), 8 + 15 + 3.5 + 8);
}

TEST_F(SearchFieldTest, BoxWithoutAClearIconEverDrawnLeavesFourAtTheRight) {
    open();
    EXPECT_FALSE(box->ClearBounds().has_value());
    EXPECT_EQ(field()->geometry().right() + 1, 20 + 400 - 4);
}

TEST_F(SearchFieldTest, PaintedColoursBorderAndTextPlace) {
    box->setBorderRadius(0);
    box->setHint(QStringLiteral("Search..."));
    open();
    useCustomColors();
    QImage image = Render(*box);
    const Color border = Color::IsDarkMode() ? TarveshColors::SystemAware::BevelLight()
                                             : TarveshColors::SystemAware::BevelDark();
    EXPECT_EQ(image.pixel(200, 0), border.toQColor().rgba());
    EXPECT_EQ(image.pixel(200, 29), border.toQColor().rgba());
    // 390 lies where the clear icon would be; the box has a hint but no text, so the plain
    // background shows there.
    EXPECT_EQ(image.pixel(390, 15), Rgb(0x102080));
    // The hint in the text colour, from x 33 on (the field's left edge plus 2); left of x 27 the
    // magnifier is drawn in the same colour.
    const auto light = [](QRgb c) { return qRed(c) > 0x90 && qBlue(c) > 0x90 && qGreen(c) > 0x90; };
    // Cutting off the first 27 columns keeps the magnifier out of the search, and translated()
    // puts the result back into the box's coordinates.
    const QRect hint = Bounds(image.copy(27, 0, image.width() - 27, image.height()), light).translated(27, 0);
    ASSERT_FALSE(hint.isEmpty());
    EXPECT_GE(hint.left(), 33);
    EXPECT_LE(hint.left(), 36);
    const QRect magnifier = Bounds(image.copy(0, 0, 27, image.height()), light);
    ASSERT_FALSE(magnifier.isEmpty());
    EXPECT_GE(magnifier.left(), 8);

    // Disabled: the background darkened by 10, the text keeps its colour, and no focus shows the field.
    box->setEnabled(false);
    image = Render(*box);
    EXPECT_EQ(image.pixel(390, 15),
              TarveshColors::Darken(Color::RGB(0x10, 0x20, 0x80), 10).toQColor().rgba());
    box->setFocus(Qt::OtherFocusReason);
    QCoreApplication::processEvents();
    EXPECT_TRUE(field()->isHidden());
    EXPECT_FALSE(log.contains("FocusReceived"));
}

TEST_F(SearchFieldTest, TextIsNotPaintedWhileTheFieldIsShown) {
    box->setBorderRadius(0);
    box->setText(QStringLiteral("WWWW"));
    open();
    useCustomColors();
    // 0xE0 lies between the text's 0xF0 and the magnifier's 0xC0, so the icons are not taken for
    // text. The hosted field is a sibling of the box, not its child, and so does not appear in
    // this render.
    const auto textInk = [this] {
        return Bounds(Render(*box), [](QRgb c) { return qRed(c) > 0xE0 && qGreen(c) > 0xE0; });
    };
    EXPECT_FALSE(textInk().isEmpty());
    focusBox();
    EXPECT_TRUE(textInk().isEmpty());
    // The field takes the box's background.
    EXPECT_EQ(field()->palette().color(QPalette::Base), QColor(0x10, 0x20, 0x80));
}

TEST_F(SearchFieldTest, FocusShowsTheFieldAndLosingItHidesIt) {
    open();
    log.clear();
    focusBox();
    EXPECT_TRUE(field()->isVisible());
    // One call of setFocus on the box logs the signal twice, with the focus passing from the box
    // to its field.
    EXPECT_EQ(log, QStringList({"FocusReceived", "FocusReceived"}));
    log.clear();
    other->setFocus(Qt::OtherFocusReason);
    QTRY_VERIFY(field()->isHidden());
    EXPECT_EQ(log, QStringList({"FocusLost"}));
}

TEST_F(SearchFieldTest, ReturnIsConsumedAndPutsTheSearchFirstInTheHistory) {
    box->setAddSearchesToHistory(true);
    box->setHistory(QStringLiteral("foo,bar"));
    open();
    focusBox();
    QSignalSpy returnPressed(field(), &QLineEdit::returnPressed);
    field()->setText(QStringLiteral("Foo"));
    log.clear();
    QTest::keyClick(field(), Qt::Key_Return);
    EXPECT_EQ(returnPressed.count(), 0);
    // The history was bar,foo. The search replaces the entry that differs only in letter case and
    // goes to the front, so it reads Foo,bar.
    EXPECT_EQ(box->History(), QStringLiteral("Foo,bar"));
    EXPECT_EQ(log, QStringList({"EnterPressed"}));

    field()->setText(QString());
    log.clear();
    QTest::keyClick(field(), Qt::Key_Return);
    EXPECT_EQ(box->History(), QStringLiteral("Foo,bar"));
    EXPECT_EQ(log, QStringList({"EnterPressed"}));
}

TEST_F(SearchFieldTest, TabMovesOnWithoutAutocomplete) {
    open();
    focusBox();
    QTest::keyClick(field(), Qt::Key_Tab);
    QTRY_VERIFY(!field()->hasFocus());
    EXPECT_TRUE(field()->isHidden());
}

TEST_F(SearchFieldTest, CompletionFillsInTheRestAndSelectsIt) {
    box->setAutocomplete(true);
    box->setHistory(QStringLiteral("other,FooBar"));
    open();
    focusBox();
    log.clear();
    QTest::keyClicks(field(), QStringLiteral("f"));
    // The match ignores letter case and the text takes the entry's spelling, so a typed f becomes
    // F. The two TextChanged come from the key and from the completion.
    EXPECT_EQ(field()->text(), QStringLiteral("FooBar"));
    EXPECT_EQ(field()->selectedText(), QStringLiteral("ooBar"));
    EXPECT_EQ(log, QStringList({"TextChanged", "TextChanged"}));

    QTest::keyClicks(field(), QStringLiteral("o"));
    EXPECT_EQ(field()->text(), QStringLiteral("FooBar"));
    EXPECT_EQ(field()->selectedText(), QStringLiteral("oBar"));

    // Backspace removes the completion, and nothing completes until another key.
    QTest::keyClick(field(), Qt::Key_Backspace);
    EXPECT_EQ(field()->text(), QStringLiteral("Fo"));
    EXPECT_FALSE(field()->hasSelectedText());
    QTest::keyClicks(field(), QStringLiteral("o"));
    EXPECT_EQ(field()->text(), QStringLiteral("FooBar"));
    EXPECT_EQ(field()->selectedText(), QStringLiteral("Bar"));

    // Tab accepts: the insertion point goes to the end, and the focus stays.
    QTest::keyClick(field(), Qt::Key_Tab);
    EXPECT_TRUE(field()->hasFocus());
    EXPECT_FALSE(field()->hasSelectedText());
    EXPECT_EQ(field()->cursorPosition(), 6);
    QTest::keyClick(field(), Qt::Key_Tab);
    EXPECT_TRUE(field()->hasFocus());
    EXPECT_EQ(field()->text(), QStringLiteral("FooBar"));

    // No entry begins with the text: nothing changes.
    field()->clear();
    QTest::keyClicks(field(), QStringLiteral("zz"));
    EXPECT_EQ(field()->text(), QStringLiteral("zz"));
}

TEST_F(SearchFieldTest, ClearIconEmptiesTheTextAndFocusesTheField) {
    box->setText(QStringLiteral("abc"));
    open();
    log.clear();
    const QPointF clear = box->ClearBounds()->center();
    Press(*box, clear);
    Release(*box, clear);
    EXPECT_EQ(box->Text(), QString());
    QTRY_VERIFY(field()->hasFocus());
    EXPECT_TRUE(log.contains("TextCleared"));
    // The text change is reported first. Focus signals can mix in, so the rest is checked by name
    // and count, not as a whole list.
    EXPECT_EQ(log.first(), QStringLiteral("TextChanged"));
    EXPECT_EQ(log.count("TextCleared"), 1);

    // Where the icon was, with no text: only the focus.
    other->setFocus();
    QTRY_VERIFY(field()->isHidden());
    paint();
    log.clear();
    Press(*box, clear);
    Release(*box, clear);
    QTRY_VERIFY(field()->hasFocus());
    EXPECT_FALSE(log.contains("TextCleared"));
}

TEST_F(SearchFieldTest, HistoryMenuOffersEntriesNewestFirstThenClear) {
    box->setHistory(QStringLiteral("alpha,beta,gamma"));
    open();
    QList<QStringList> shown;
    std::optional<int> answer;
    // Stands in for the user: it records the captions and returns the index of the chosen item, or
    // no value for a dismissed menu. answer is captured by reference, so the test can change it
    // between presses.
    PopupMenu::SetChooser([&](const PopupMenu& menu, const QPoint&) {
        QStringList captions;
        for (const auto& item : menu.Items())
            captions << item.Caption;
        shown << captions;
        return answer;
    });
    const QPointF history = box->MagnifierBounds()->center();
    Move(*box, history);
    EXPECT_EQ(box->cursor().shape(), Qt::PointingHandCursor);
    Move(*box, QPointF(200, 15));
    EXPECT_EQ(box->cursor().shape(), Qt::IBeamCursor);

    // Dismissed: nothing happens, and the box does not take the focus.
    log.clear();
    Press(*box, history);
    Release(*box, history);
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0], QStringList({"gamma", "beta", "alpha", "-", "Clear..."}));
    EXPECT_TRUE(log.isEmpty());

    // An entry: first in the history, in the field, all of it selected.
    answer = 1;
    Press(*box, history);
    Release(*box, history);
    // Index 1 is beta. It moves to the front instead of being added twice, turning
    // gamma,beta,alpha into beta,gamma,alpha.
    EXPECT_EQ(box->History(), QStringLiteral("beta,gamma,alpha"));
    EXPECT_EQ(field()->text(), QStringLiteral("beta"));
    EXPECT_EQ(field()->selectedText(), QStringLiteral("beta"));
    EXPECT_EQ(log, QStringList({"TextChanged"}));
    EXPECT_TRUE(field()->isHidden());

    // The clear item: the history is emptied, and the next paint shows no history icon.
    answer = 4;
    log.clear();
    paint();
    Press(*box, history);
    Release(*box, history);
    EXPECT_EQ(box->History(), QString());
    EXPECT_EQ(log, QStringList({"HistoryCleared"}));
    paint();
    EXPECT_EQ(box->MagnifierBounds(), QRectF(8, 7.5, 15, 15));
    // The same point no longer opens a menu: shown stays at 3, for the dismissal, the entry and
    // the clear item, and the press focuses the field.
    Press(*box, history);
    Release(*box, history);
    EXPECT_EQ(shown.size(), 3);
    QTRY_VERIFY(field()->hasFocus());
}

TEST_F(SearchFieldTest, HistoryIconWithHistoryOffIsAPlainMagnifier) {
    box->setHasHistory(false);
    box->setHistory(QStringLiteral("alpha"));
    open();
    bool menuShown = false;
    PopupMenu::SetChooser([&](const PopupMenu&, const QPoint&) {
        menuShown = true;
        return std::optional<int>();
    });
    EXPECT_EQ(box->MagnifierBounds(), QRectF(8, 7.5, 15, 15));
    const QPointF magnifier = box->MagnifierBounds()->center();
    Move(*box, magnifier);
    EXPECT_EQ(box->cursor().shape(), Qt::IBeamCursor);
    Press(*box, magnifier);
    Release(*box, magnifier);
    EXPECT_FALSE(menuShown);
    QTRY_VERIFY(field()->hasFocus());
}

TEST_F(SearchFieldTest, FieldGoesToTheNearestContainerThroughOtherControls) {
    auto* holder = new QWidget(container);
    holder->setGeometry(40, 50, 450, 60);
    box->setParent(holder);
    // setParent hides the box, so it has to be shown again before the window opens.
    box->show();
    box->setGeometry(5, 10, 400, 30);
    box->setText(QStringLiteral("abc"));
    open();
    EXPECT_EQ(field()->parentWidget(), container);
    // The holder's 40, the box's 5 within it and 31 within the box give 76 in the container's
    // coordinates.
    EXPECT_EQ(field()->x(), 40 + 5 + 31);
}

} // namespace

namespace {

TEST_F(SearchFieldTest, ClosingDetachesTheFieldAndRaisesClosing) {
    open();
    focusBox();
    // The QPointer turns null when the field is destroyed, so the test can still ask about the
    // field after its box is gone.
    QPointer<QLineEdit> hosted = field();
    bool closed = false;
    QObject::connect(box, &TarveshSearchField::Closing, [&] { closed = true; });
    log.clear();
    delete box;
    EXPECT_TRUE(closed);
    // The field goes with its box and reports nothing more.
    EXPECT_TRUE(hosted.isNull() || hosted->isHidden());
    // The destruction may be deferred, so this handles events until it is done. The empty log then
    // shows that not even FocusLost was raised, though the field had the focus.
    QTRY_VERIFY(hosted.isNull());
    EXPECT_TRUE(log.isEmpty()) << log.join("; ").toStdString();
}

} // namespace
