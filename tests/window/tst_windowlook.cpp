// SPDX-License-Identifier: MIT
#include "PromptWindows.h"
#include "SilentService.h"
#include "api/QuillvaneApi.h"
#include "window/ChangesView.h"
#include "window/CustomQLabel.h"
#include "window/CustomQPushButton.h"
#include "window/FormattedAnswerView.h"
#include "window/QuillvaneWindow.h"

#include <QClipboard>
#include <QCursor>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QMovie>
#include <QNetworkAccessManager>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTextBrowser>
#include <QTextEdit>
#include <QToolButton>

#include <memory>

namespace {

// The Quillvane service with this token, as a key without a service of its own sends.
ServiceSettings quillvaneSettings(const QString &token)
{
    ServiceSettings settings;
    settings.quillvaneToken = token;
    return settings;
}

using PromptWindows::answerEditor;
using PromptWindows::button;
using PromptWindows::promptEditor;
using PromptWindows::statusLabel;
using PromptWindows::viewButton;

const QColor kBackground(0x19, 0x23, 0x2D);
// Button fill and editor border have the same value but are checked separately, so either can
// change without the other.
const QColor kButton(0x45, 0x53, 0x64);
const QColor kBorder(0x45, 0x53, 0x64);
const QColor kFocusBorder(0x1A, 0x72, 0xBB);
const QColor kText(0xE0, 0xE1, 0xE3);
const QColor kGold(0xFF, 0xD7, 0x00);
const QColor kLink(0x25, 0x9A, 0xE9);
// The background of code in a formatted answer: 14 % of the way from the background to the text.
const QColor kCodeBackground(0x35, 0x3E, 0x47);
// The muted grey of the views' notes ("Formatting the answer…", "Comparing…").
const QColor kNote(0x9D, 0xA9, 0xB5);
// The changes view's marks: deleted words in a muted red, inserted ones in the settings page's green.
const QColor kDeleted(0xE0, 0x7C, 0x7C);
const QColor kInserted(0x8F, 0xD1, 0x8F);

// A paragraph with the slips people ask a Proofread key to fix, and the fixed paragraph.
const QString kToProofread
    = QStringLiteral("Please be adviced that the meeting has been moved to thursday, the room stays the same.\n"
                     "Its important that everyone read the agenda before hand; bring you're notes.\n\n"
                     "Thank's for you're flexibility \U0001F64F and see you their!");
// The "changes-streaming" row cuts this text 12 characters from its first semicolon, so rewording
// the first sentence moves that cut.
const QString kProofread
    = QStringLiteral("Please be advised that the meeting has been moved to Thursday; the room stays the same.\n"
                     "It's important that everyone reads the agenda beforehand. Bring your notes.\n\n"
                     "Thanks for your flexibility \U0001F64F and see you there!");

// Holds a heading, both kinds of list, a code block, a quote, a table and a link. The checks count
// the pixels of the code's background and of the link's colour, so those two parts have to stay.
const QString kMarkdownAnswer = QStringLiteral("### A friendlier version\n\n"
                                               "- **Heads up!** The meeting moved to *Thursday*.\n"
                                               "- Same room, same time; bring `notes.txt`.\n\n"
                                               "1. Read the agenda\n"
                                               "2. Reply to the invitation\n\n"
                                               "```cpp\n"
                                               "int main()\n"
                                               "{\n"
                                               "    return 0; // nothing to do\n"
                                               "}\n"
                                               "```\n\n"
                                               "> Thanks for your flexibility.\n\n"
                                               "| Day | Room |\n|---|---|\n| Thursday | 4B |\n\n"
                                               "See [the calendar](https://calendar.example.test/) for details.");

// Compares channel by channel and ignores alpha. With the default tolerance 0x45 matches 0x47 but
// not 0x48, which suits flat fills; the counts over text pass wider values, because smoothed glyph
// edges blend with the background.
bool near(QColor a, QColor b, int tolerance = 2)
{
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance
        && qAbs(a.blue() - b.blue()) <= tolerance;
}

// Gives the #rrggbb form, so a failed check shows the colour that was really found.
QString describe(QColor colour)
{
    return colour.name();
}

// How many pixels inside the widget's area of the picture have the colour.
int countColourIn(const QImage &picture, const QRect &area, QColor colour, int tolerance)
{
    // QRect's bottom() and right() are the last row and column inside the area, hence the <= in
    // both loops. The area has to lie within the picture, as pixelColor() has no valid colour to
    // give outside it.
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            count += near(picture.pixelColor(x, y), colour, tolerance) ? 1 : 0;
    return count;
}

// Takes the widget's place from the live window, so the picture must have been rendered from that
// window at its present size, with no layout change since.
int countColour(const QImage &picture, QWidget *window, QWidget *widget, QColor colour, int tolerance = 8)
{
    const QRect area(widget->mapTo(window, QPoint()), widget->size());
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            count += near(picture.pixelColor(x, y), colour, tolerance) ? 1 : 0;
    return count;
}

// The point is given in the widget's own coordinates and mapped to the window's, which are those
// of the picture.
QColor colourAt(const QImage &picture, QWidget *window, QWidget *widget, QPoint inside)
{
    return picture.pixelColor(widget->mapTo(window, inside));
}

// Found by the English start of its tool tip, so this works only while the window is untranslated.
// Returns null when no widget has such a tip; a hidden legend is still found.
QWidget *changesLegend(QuillvaneWindow &window)
{
    const auto widgets = window.findChildren<QWidget *>();
    for (QWidget *widget : widgets) {
        if (widget->toolTip().startsWith(QLatin1String("Struck-through")))
            return widget;
    }
    return nullptr;
}

// The animated label is recognised by having a movie, as it has no text to search for.
QLabel *loaderLabel(QuillvaneWindow &window)
{
    const auto labels = window.findChildren<QLabel *>();
    for (QLabel *label : labels) {
        if (label->movie())
            return label;
    }
    return nullptr;
}

} // namespace

// Renders the window on a real X server in its main states and checks that the dark style
// sheet reached its widgets. The pictures stay in the build folder for people to look at.
class TestWindowLook final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void looksDark_data();
    void looksDark();
    void longErrorLeavesTheBoxesTheirRoom();

private:
    SilentService m_silentService;
};

void TestWindowLook::initTestCase()
{
    QVERIFY(m_silentService.listen());
    qputenv("QUILLVANE_SERVICE_DOMAIN", m_silentService.domain());
    QVERIFY(QDir().mkpath(QStringLiteral(QUILLVANE_SCREENSHOT_DIR)));
    // Keep the pointer off the window, so no button shows its hover colour.
    QCursor::setPos(0, 0);
}

void TestWindowLook::looksDark_data()
{
    // The state decides more than the branch: names beginning with "changes" or "failed" share the
    // checks of their group, so a new state's name has to fit the checks it should get.
    QTest::addColumn<QString>("state");
    QTest::newRow("waiting") << QStringLiteral("waiting");
    QTest::newRow("answered") << QStringLiteral("answered");
    QTest::newRow("failed") << QStringLiteral("failed");
    QTest::newRow("failed with markup") << QStringLiteral("failed-markup");
    QTest::newRow("failed with a long text") << QStringLiteral("failed-long");
    QTest::newRow("formatted") << QStringLiteral("formatted");
    QTest::newRow("changes of a proofread text") << QStringLiteral("changes");
    QTest::newRow("changes while they stream") << QStringLiteral("changes-streaming");
    QTest::newRow("changes of a long answer chosen after it came") << QStringLiteral("changes-comparing");
    QTest::newRow("a long answer without line breaks") << QStringLiteral("one-line");
    QTest::newRow("formatted, 40,000 characters of *a*a") << QStringLiteral("formatted-marks");
}

// A row first brings the window into its state by emitting the api's signals, then renders it into
// a picture, then measures colours in that picture. The state is tested once for the way in and
// again for the checks, so a new state has to be considered in both chains.
void TestWindowLook::looksDark()
{
    QFETCH(QString, state);
    QNetworkAccessManager network;
    QuillvaneWindow window(network, [] { return quillvaneSettings(QStringLiteral("token-1")); });
    window.move(40, 40);
    // An exact match, so "formatted-marks" does not count as formatted here, while the prefix
    // below takes in all three "changes" states. The long Markdown answer gets a taller window.
    const bool formatted = state == QLatin1String("formatted");
    const bool changes = state.startsWith(QLatin1String("changes"));
    window.resize(820, formatted ? 820 : 560);
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    if (changes) {
        // The selection is what the Changes view compares the answer with, so the same text goes
        // into the selection and the prompt.
        window.setCapturedSelection(kToProofread);
        window.setFreePrompt();
        window.setPrompt(QStringLiteral("Proofread this text:\n\n") + kToProofread);
    } else {
        window.setFreePrompt();
        window.setPrompt(QStringLiteral("Rewrite this in a friendlier tone:\n\n"
                                        "Please be advised that the meeting has been moved to Thursday."));
    }
    QTest::mouseClick(button(window, QStringLiteral("Send Prompt")), Qt::LeftButton);
    // From here the test plays the service's part: pieces, end and errors are emitted on the
    // window's api, so the states do not depend on the network's timing.
    QuillvaneApi *api = window.api();
    if (formatted) {
        // The first 90 characters end inside the word "same" of the second bullet, so the Markdown
        // arrives broken in the middle of a list.
        emit api->streamingResponse(kMarkdownAnswer.left(90));
        emit api->streamingResponse(kMarkdownAnswer.mid(90));
        emit api->streamingResponseFinished(QStringLiteral("c-1"));
        QPushButton *toggle = viewButton(window, QStringLiteral("Formatted"));
        QVERIFY(toggle && toggle->isVisible());
        // Switched by a click, as a user does it; the other states call showView() directly.
        QTest::mouseClick(toggle, Qt::LeftButton);
        QVERIFY(toggle->isChecked());
    } else if (state == QLatin1String("changes-comparing")) {
        // The Changes view chosen once a long answer has come: it is compared a stretch a frame.
        emit api->streamingResponse(kProofread);
        const QString sentence = QStringLiteral(" The meeting moved to Thursday, bring the report.");
        // A sentence of 49 characters, 100 times in each of 100 pieces, makes 490,000 characters,
        // enough to keep the comparison from being over at once.
        for (int i = 0; i < 100; ++i)
            emit api->streamingResponse(sentence.repeated(100));
        emit api->streamingResponseFinished(QStringLiteral("c-1"));
        window.showView(AnswerView::Changes);
        // Asked straight after the switch, with no events handled in between, so the comparison
        // has had no chance to go on in the event loop.
        QVERIFY(window.findChild<ChangesView *>()->isComparing());
    } else if (changes) {
        // As a Proofread key opens its window.
        window.showView(AnswerView::Changes);
        // The whole text for "changes". For "changes-streaming" the semicolon is at 61, so the cut
        // is at 73 and the answer stops after "; the room s", in the middle of a word.
        const qsizetype cut = state == QLatin1String("changes") ? kProofread.size() : kProofread.indexOf(u';') + 12;
        emit api->streamingResponse(kProofread.left(40));
        // Lets the view work on the first 40 characters before more arrive. The second piece
        // starts at 40 and is cut - 40 long, so together they are exactly the first cut
        // characters.
        QCoreApplication::processEvents();
        emit api->streamingResponse(kProofread.mid(40, cut - 40));
        // The streaming row skips the end signal and is pictured with its answer still open.
        if (cut == kProofread.size())
            emit api->streamingResponseFinished(QStringLiteral("c-1"));
        QTRY_VERIFY(window.findChild<ChangesView *>()->document()->toPlainText().contains(QStringLiteral("Thursday")));
    } else if (state == QLatin1String("one-line")) {
        const QString sentence = QStringLiteral("The meeting moved to Thursday, bring the report. ");
        // 200 pieces of four sentences, 49 characters each, give one paragraph of 39,200
        // characters that has to wrap by itself.
        for (int i = 0; i < 200; ++i)
            emit api->streamingResponse(sentence.repeated(4));
        emit api->streamingResponseFinished(QStringLiteral("c-1"));
    } else if (state == QLatin1String("formatted-marks")) {
        window.showView(AnswerView::Formatted);
        // Ten pieces of 2,000 pairs are 40,000 characters.
        for (int i = 0; i < 10; ++i)
            emit api->streamingResponse(QStringLiteral("*a").repeated(2000));
        emit api->streamingResponseFinished(QStringLiteral("c-1"));
        const auto *view = window.findChild<FormattedAnswerView *>();
        // A document counts its closing paragraph separator as well, so 40,000 characters shown in
        // full come to 40,001 and pass the comparison. Rendering has to be over too, so a
        // half-filled view does not end the wait.
        QTRY_VERIFY_WITH_TIMEOUT(!view->isRendering() && view->document()->characterCount() > 40000, 30000);
    } else if (state == QLatin1String("answered")) {
        emit api->streamingResponse(QStringLiteral("Heads up! We've moved the meeting to Thursday. "));
        emit api->streamingResponse(QStringLiteral("See you there!\n\nThanks for your flexibility."));
        emit api->streamingResponseFinished(QStringLiteral("c-1"));
    } else {
        // The failures follow a piece that has already arrived. "waiting" matches none of the
        // conditions below and simply stays at this first piece.
        emit api->streamingResponse(QStringLiteral("Heads up! We've moved"));
        if (state == QLatin1String("failed"))
            emit api->errorResponse(QString());
        else if (state == QLatin1String("failed-long"))
            emit api->errorResponse(QStringLiteral(
                "Error transferring https://quillvane.io/api/v2/search - server replied: Service Unavailable"));
        else if (state == QLatin1String("failed-markup"))
            emit api->errorResponse(QStringLiteral("<b>Gateway</b> down, <a href=\"https://example.test/\">retry</a>"));
    }
    if (state == QLatin1String("waiting")) {
        QMovie *loader = loaderLabel(window)->movie();
        // A frame past the first shows that the animation is running and not merely loaded. The
        // wait handles events, which the movie's timer needs.
        QVERIFY(QTest::qWaitFor([loader] { return loader->currentFrameNumber() > 0; }, 10000));
    }
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();

    QImage picture(window.size(), QImage::Format_ARGB32);
    // Magenta is far from all the colours expected below, so a spot the window leaves unpainted
    // cannot pass for its background.
    picture.fill(Qt::magenta);
    window.render(&picture);
    const QString file = QStringLiteral(QUILLVANE_SCREENSHOT_DIR "/window-%1.png").arg(state);
    // Written before the colour checks, so a failing row still leaves a picture to look at.
    QVERIFY(picture.save(file));

    // Window background, away from every child.
    QVERIFY2(near(picture.pixelColor(2, 2), kBackground), qPrintable(describe(picture.pixelColor(2, 2))));

    CustomQPushButton *close = button(window, QStringLiteral("Close"));
    QVERIFY(close);
    // Five pixels in at half height is past the border and ahead of the centred text, so the point
    // shows the plain fill.
    const QColor closeFill = colourAt(picture, &window, close, QPoint(5, close->height() / 2));
    QVERIFY2(near(closeFill, kButton), qPrintable(describe(closeFill)));
    QVERIFY(countColour(picture, &window, close, kText) > 0);

    // Plain and formatted editors share only the scroll area as a base with what is needed here.
    // Hidden ones are skipped below, since the picture shows other widgets in their place.
    QList<QAbstractScrollArea *> editors;
    for (QPlainTextEdit *editor : window.findChildren<QPlainTextEdit *>())
        editors.append(editor);
    editors.append(window.findChild<QTextBrowser *>());
    for (QAbstractScrollArea *editor : editors) {
        if (!editor->isVisible())
            continue;
        // The outermost column at half height is the border itself, clear of the corners. Which
        // editor has the focus depends on the state, so the expected colour is asked for and not
        // assumed.
        const QColor edge = colourAt(picture, &window, editor, QPoint(0, editor->height() / 2));
        const QColor expected = editor->hasFocus() ? kFocusBorder : kBorder;
        QVERIFY2(near(edge, expected), qPrintable(describe(edge)));
        // Set in from the right and bottom edges, so the point does not land on the border.
        const QColor inside = colourAt(picture, &window, editor, QPoint(editor->width() - 30, editor->height() - 6));
        QVERIFY2(near(inside, kBackground), qPrintable(describe(inside)));
        QVERIFY(countColour(picture, &window, editor, kText) > 0);
    }

    QLabel *status = statusLabel(window);
    QVERIFY(status);
    if (state == QLatin1String("waiting")) {
        QVERIFY(countColour(picture, &window, status, kText) > 0);
        // Where a colour must be absent, a wider tolerance makes the check stricter: even a
        // roughly golden pixel fails it.
        QVERIFY(countColour(picture, &window, status, kGold, 40) == 0);
        QVERIFY(countColour(picture, &window, loaderLabel(window), Qt::white, 24) > 0);
    } else if (state.startsWith(QLatin1String("failed"))) {
        // A failure turns the whole status text gold, so gold has to be there and the ordinary
        // text colour gone.
        QVERIFY(countColour(picture, &window, status, kGold) > 0);
        QVERIFY(countColour(picture, &window, status, kText, 12) == 0);
    } else if (formatted) {
        auto *view = window.findChild<QTextBrowser *>();
        QVERIFY(view->isVisible());
        // A narrow tolerance, because this shade is only 16, 21 and 29 steps from the border
        // colour in red, green and blue. The high count asks for a filled area and not a few
        // blended pixels.
        QVERIFY(countColour(picture, &window, view, kCodeBackground, 3) > 1000);
        QVERIFY(countColour(picture, &window, view, kLink, 24) > 20);
        // Pure blue is Qt's default link colour, hard to read on this background; none of it may
        // remain beside the style's own.
        QVERIFY(countColour(picture, &window, view, QColor(0x00, 0x00, 0xFF), 60) == 0);
        // The button of the view on show is marked in the link colour.
        QVERIFY(countColour(picture, &window, viewButton(window, QStringLiteral("Formatted")), kLink, 8) > 20);
    } else if (changes) {
        // With the legend hidden the view becomes null, so the next line fails for either of the
        // two.
        QWidget *view = changesLegend(window)->isVisible() ? window.findChild<ChangesView *>() : nullptr;
        QVERIFY(view && view->isVisible());
        QVERIFY(countColour(picture, &window, view, kDeleted, 24) > 100);
        QVERIFY(countColour(picture, &window, view, kInserted, 24) > 100);
        QVERIFY(countColour(picture, &window, view, kText) > 20);
        QVERIFY(countColour(picture, &window, changesLegend(window), kDeleted, 24) > 10);
        QVERIFY(countColour(picture, &window, changesLegend(window), kInserted, 24) > 10);
        QVERIFY(countColour(picture, &window, viewButton(window, QStringLiteral("Changes")), kLink, 8) > 20);
        // The note that the rest is being compared, in the view's lower right corner.
        const QWidget *viewport = static_cast<ChangesView *>(view)->viewport();
        // The viewport leaves out frame and scroll bars, so this corner is that of the text area.
        const QPoint corner = viewport->mapTo(&window, QPoint(viewport->width(), viewport->height()));
        // A QRect made from two points includes both, so 101 by 21 pixels are searched.
        const int noted = countColourIn(picture, QRect(corner - QPoint(100, 20), corner), kNote, 6);
        // Works in both directions: the note has to be there while the long answer is compared,
        // and must not be there in the other two "changes" states.
        QVERIFY2((noted > 20) == (state == QLatin1String("changes-comparing")), qPrintable(QString::number(noted)));
    } else {
        // Reached by "answered", "one-line" and "formatted-marks", the rows with a finished answer
        // that none of the checks above covers.
        CustomQPushButton *continueButton = button(window, QStringLiteral("  ✨ Continue Conversation  "));
        QVERIFY(continueButton && continueButton->isVisible());
        const QColor fill = colourAt(picture, &window, continueButton, QPoint(5, continueButton->height() / 2));
        QVERIFY2(near(fill, kButton), qPrintable(describe(fill)));
        QVERIFY(countColour(picture, &window, window.findChild<CustomQLabel *>(), QColor(0xC9, 0xD1, 0xD9), 12) > 0);
    }
}

namespace {

// A pretty-printed JSON dump, as a service's "error" can carry one.
QString fourHundredLineError()
{
    QStringList lines{QStringLiteral("Upstream failure: {")};
    // Fields 1 to 398 between the opening line and the brace make exactly 400 lines.
    for (int i = 1; i < 399; ++i)
        lines << QStringLiteral("  \"field_%1\": \"value %1 of the upstream service's diagnostics\",").arg(i);
    lines << QStringLiteral("}");
    return lines.join(QLatin1Char('\n'));
}

QToolButton *detailsButton(QuillvaneWindow &window)
{
    // Returns null when there is no such button. One that is merely hidden is found, so callers
    // check visibility themselves.
    const auto buttons = window.findChildren<QToolButton *>();
    for (QToolButton *candidate : buttons) {
        if (candidate->text() == QLatin1String("Details"))
            return candidate;
    }
    return nullptr;
}

bool keepsItsRoom(QPlainTextEdit *editor)
{
    // The larger of two limits applies: with a line spacing of 17 three lines need 51 pixels, but
    // an editor whose minimum hint is 70 has to keep 70.
    const int lines = 3 * editor->fontMetrics().lineSpacing();
    return editor->isVisible() && editor->height() >= qMax(editor->minimumSizeHint().height(), lines);
}

// Puts the heights that compete for the window's room into one message, so a failure shows which
// part took it.
QString heights(QuillvaneWindow &window)
{
    return QStringLiteral("window %1, prompt %2, answer %3, status %4")
        .arg(window.height())
        .arg(promptEditor(window)->height())
        .arg(answerEditor(window)->height())
        .arg(statusLabel(window)->height());
}

// Callers measure heights right after this, so handling the queued events here also settles the
// layout for them. A failed save marks the test as failed but returns only from this helper.
void saveScreenshot(QuillvaneWindow &window, const QString &name)
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    QImage picture(window.size(), QImage::Format_ARGB32);
    picture.fill(Qt::magenta);
    window.render(&picture);
    QVERIFY(picture.save(QStringLiteral(QUILLVANE_SCREENSHOT_DIR "/window-%1.png").arg(name)));
}

} // namespace

// The status line shows the first lines of a long error, the rest behind Details; neither pushes
// the prompt and the answer below their minimum heights, nor makes the window grow.
void TestWindowLook::longErrorLeavesTheBoxesTheirRoom()
{
    QNetworkAccessManager network;
    QuillvaneWindow window(network, [] { return quillvaneSettings(QStringLiteral("token-1")); });
    window.move(40, 40);
    window.resize(820, 560);
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.setFreePrompt();
    window.setPrompt(QStringLiteral("Rewrite this in a friendlier tone:\n\nThe meeting moved to Thursday."));
    QTest::mouseClick(button(window, QStringLiteral("Send Prompt")), Qt::LeftButton);
    const QString error = fourHundredLineError();
    // The error comes before any piece of an answer, so the answer box is empty and has to hold
    // its height without text.
    emit window.api()->errorResponse(error);
    saveScreenshot(window, QStringLiteral("failed-400-lines"));

    QLabel *status = statusLabel(window);
    QVERIFY(status && status->isVisible());
    // Three lines and 8 pixels to spare: 59 pixels at a line spacing of 17, however long the error
    // is.
    QVERIFY2(status->height() <= 3 * status->fontMetrics().lineSpacing() + 8, qPrintable(heights(window)));
    QVERIFY(status->text().startsWith(QStringLiteral("Upstream failure: {")));
    QVERIFY2(keepsItsRoom(promptEditor(window)), qPrintable(heights(window)));
    QVERIFY2(keepsItsRoom(answerEditor(window)), qPrintable(heights(window)));
    QCOMPARE(window.height(), 560);

    QToolButton *details = detailsButton(window);
    QVERIFY(details && details->isVisible());
    QTest::mouseClick(details, Qt::LeftButton);
    saveScreenshot(window, QStringLiteral("failed-400-lines-details"));
    auto *whole = window.findChild<QTextEdit *>(QStringLiteral("statusDetails"));
    QVERIFY(whole && whole->isVisible());
    // The box behind Details has to hold all 400 lines unchanged, while the status line shows just
    // the beginning.
    QCOMPARE(whole->toPlainText(), error);
    QVERIFY2(keepsItsRoom(promptEditor(window)), qPrintable(heights(window)));
    QVERIFY2(keepsItsRoom(answerEditor(window)), qPrintable(heights(window)));
    // Opening Details has to find its room inside the window, which may not become taller than the
    // 560 it was given.
    QVERIFY2(window.height() <= 560, qPrintable(heights(window)));
    // Copies through the widget, as a user would to pass the error on, and expects the line breaks
    // back as they were sent.
    whole->selectAll();
    whole->copy();
    QCOMPARE(QGuiApplication::clipboard()->text(), error);

    // A short error has nothing more to show.
    QTest::mouseClick(button(window, QStringLiteral("Send Prompt")), Qt::LeftButton);
    // Sent again while the details are still open, so this also checks that a new error closes
    // them. The pointers from before are used on purpose: button and box are expected to be
    // hidden, not deleted.
    emit window.api()->errorResponse(QStringLiteral("Service Unavailable"));
    QCOMPARE(status->text(), QStringLiteral("Service Unavailable"));
    QVERIFY(!details->isVisible());
    QVERIFY(!whole->isVisible());
}

// Makes the main function with a QApplication and runs the private slots, initTestCase() first.
// The .moc file is included because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestWindowLook)
#include "tst_windowlook.moc"
