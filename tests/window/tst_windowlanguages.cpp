// SPDX-License-Identifier: MIT
#include "PromptWindows.h"
#include "SilentService.h"
#include "api/QuillvaneApi.h"
#include "resources/Translations.h"
#include "window/CustomQPushButton.h"
#include "window/QuillvaneWindow.h"

#include "window/AnswerViewChoice.h"
#include "window/ChangesLegend.h"
#include "window/ChangesView.h"
#include <QAbstractButton>
#include <QCursor>
#include <QDir>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QTest>

#include <utility>

namespace {

// The Quillvane service with this token, as a key without a service of its own sends.
ServiceSettings quillvaneSettings(const QString &token)
{
    ServiceSettings settings;
    settings.quillvaneToken = token;
    return settings;
}

// Looks a text up in the window's own translation context. translate() hands back the English
// source when it finds no entry, so the same call serves the English rows, and the literal passed
// in has to match the window's source text exactly.
QString windowText(const char *english)
{
    return QCoreApplication::translate("QuillvaneWindow", english);
}

// Where a widget's text needs more room than it has, part of it is cut off, or hidden under its
// neighbour when a row holds more than fits.
QString cutOff(QuillvaneWindow &window)
{
    QStringList cut;
    const QRect inside = window.rect();
    // Holds the widgets already checked with their areas, so a pair is compared once, when its
    // second widget comes up.
    QList<QPair<QWidget *, QRect>> placed;
    for (QWidget *widget : window.findChildren<QWidget *>()) {
        auto *label = qobject_cast<QLabel *>(widget);
        auto *button = qobject_cast<QAbstractButton *>(widget);
        auto *legend = qobject_cast<ChangesLegend *>(widget);
        // isVisible() is also false for a child of a hidden parent, so panels that the current
        // state does not show are left out of the measuring.
        if ((!label && !button && !legend) || !widget->isVisible())
            continue;
        // The legend is reported by its tool tip, as it is neither a label nor a button with a
        // text to ask for.
        const QString text = label ? label->text() : button ? button->text() : widget->toolTip();
        // Positions are mapped to the window because widgets with different parents have
        // coordinates that cannot be compared.
        const QRect area(widget->mapTo(&window, QPoint()), widget->size());
        if (!inside.contains(area))
            cut.append(QStringLiteral("outside the window: ") + text);
        // A widget lies within its ancestors by nature, so those overlaps do not count. Neighbours
        // that merely touch pass too: an area 10 wide at x = 0 covers 0 to 9 and shares no pixel
        // with one starting at 10.
        for (const auto &[other, otherArea] : std::as_const(placed)) {
            if (area.intersects(otherArea) && !widget->isAncestorOf(other) && !other->isAncestorOf(widget))
                cut.append(QStringLiteral("under its neighbour: ") + text);
        }
        placed.append({widget, area});
        if (legend) {
            if (legend->width() < legend->sizeHint().width())
                cut.append(QStringLiteral("too narrow: the changes legend"));
            continue;
        }
        // A wrapping label trades width for height, so it is judged by the height its text needs
        // at the width it really has.
        if (label && label->wordWrap()) {
            if (label->heightForWidth(label->width()) > label->height())
                cut.append(QStringLiteral("too low: ") + text);
        } else if (widget->height() < widget->minimumSizeHint().height()) {
            // For texts that do not wrap, height is tested before width, so a widget short of both
            // is reported once, as too low.
            cut.append(QStringLiteral("too low: ") + text);
        } else if (label && widget->width() < widget->sizeHint().width()) {
            cut.append(QStringLiteral("too narrow: ") + text);
        } else if (button) {
            // A button may give up the blanks around its text, not the text.
            const QFontMetrics metrics = widget->fontMetrics();
            // What the size hint adds to the full text is the button's frame. With a hint of 120
            // and a text of 90, the frame is 30; if the text without its outer blanks takes 78,
            // the button may shrink to 108. An "&" that marks the shortcut is counted in both text
            // widths and cancels out.
            const int frame = widget->sizeHint().width() - metrics.horizontalAdvance(text);
            if (metrics.horizontalAdvance(text.trimmed()) + frame > widget->width())
                cut.append(QStringLiteral("too narrow: ") + text);
        }
    }
    // Empty when everything fits. Otherwise all findings come in one string, so one run names them
    // together.
    return cut.join(QLatin1String(" | "));
}

} // namespace

// The window in each of the host's languages at its smallest: every text translated and whole.
class TestWindowLanguages final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void speaksTheHostLanguage_data();
    void speaksTheHostLanguage();

private:
    SilentService m_silentService;
};

void TestWindowLanguages::initTestCase()
{
    // QVERIFY returns on failure, so the domain is exported only once the service listens.
    QVERIFY(m_silentService.listen());
    qputenv("QUILLVANE_SERVICE_DOMAIN", m_silentService.domain());
    // QImage::save() does not create folders. mkpath() also succeeds when the folder is already
    // there, so repeated runs pass.
    QVERIFY(QDir().mkpath(QStringLiteral(QUILLVANE_SCREENSHOT_DIR)));
    // The windows open at (40, 40), so a pointer in the corner hovers over none of their buttons.
    QCursor::setPos(0, 0);
}

void TestWindowLanguages::speaksTheHostLanguage_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("state");
    // English too, the language every other is measured against.
    for (const QString &language : QStringList{QStringLiteral("en")} + Translations::languages()) {
        // Gives five rows a language, named like "en answered". The state picks the branch in the
        // test and ends up in the picture's file name; a state without a branch of its own is
        // handled as "failed".
        for (const char *state : {"nothing-selected", "answered", "failed", "failed-at-length", "reviewing"})
            QTest::addRow("%s %s", qPrintable(language), state) << language << QString::fromLatin1(state);
    }
}

void TestWindowLanguages::speaksTheHostLanguage()
{
    QFETCH(QString, language);
    QFETCH(QString, state);
    // Declared before the window, and so destroyed after it: the translations outlast the widgets
    // built under them, and the next row starts with its own.
    const Translations translations(language);
    const bool english = language == QLatin1String("en");
    // For English, language() is expected to be empty, as that is the source language.
    QCOMPARE(translations.language(), english ? QString() : language);
    QNetworkAccessManager network;
    QuillvaneWindow window(network, [] { return quillvaneSettings(QStringLiteral("token-1")); });
    window.move(40, 40);
    window.resize(window.minimumSize());
    // Nothing here calls show(), so the window has to come up by itself. The visibility and size
    // checks below need it on screen.
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(window.windowTitle(), QStringLiteral("AI Quillvane"));

    QLabel *status = PromptWindows::statusLabel(window);
    if (state == QLatin1String("nothing-selected")) {
        window.setPromptWithoutSelection(QStringLiteral("Proofread the text below.\n\n"));
        QCOMPARE(status->text(),
            windowText("No text was selected. Type or paste it below the prompt, then press Send Prompt."));
    } else if (state == QLatin1String("reviewing")) {
        // The fullest window: Replace and Insert offered, a second answer asked for with Try again,
        // shown as its changes with the legend beside "2 of 2".
        const QString selection = QStringLiteral("The meeting moved to Thursday.");
        window.setCapturedSelection(selection);
        // This placer leaves the answer alone and reports back at once with an empty string;
        // having one is what gets Replace and Insert offered.
        window.setAnswerPlacer([](const QString &, QuillvaneWindow::Placement,
                                   const std::function<void(const QString &)> &done) { done(QString()); },
            true);
        window.setChangesFirst();
        window.setPrompt(QStringLiteral("Rewrite this in a friendlier tone:\n\n") + selection);
        window.runApiCall(quillvaneSettings(QStringLiteral("token-1")));
        QuillvaneApi *api = window.api();
        // The test emits the api's signals itself, so the answer's text and the moment it ends are
        // fixed. The same api object carries the second answer further down.
        emit api->streamingResponse(QStringLiteral("Heads up! The meeting moved to Thursday."));
        emit api->streamingResponseFinished(QStringLiteral("c-1"));
        CustomQPushButton *tryAgain
            = PromptWindows::button(window, QCoreApplication::translate("AnswerControls", "&Try again"));
        QVERIFY(tryAgain && tryAgain->isVisible());
        QTest::mouseClick(tryAgain, Qt::LeftButton);
        emit api->streamingResponse(QStringLiteral("Heads up! We've moved the meeting to Thursday."));
        emit api->streamingResponseFinished(QStringLiteral("c-1"));
        // std::pair deduces two const char pointers here, which gives the entries one common type
        // although the literals differ in length.
        for (const auto &[context, text] :
            {std::pair("AnswerControls", "&Try again"), std::pair("AnswerPlacing", "&Insert after selection"),
                std::pair("AnswerPlacing", "&Replace selection")}) {
            CustomQPushButton *button = PromptWindows::button(window, QCoreApplication::translate(context, text));
            QVERIFY2(button && button->isVisible(), text);
        }
        QCOMPARE(window.shownView(), AnswerView::Changes);
        // Retried, because the comparison may fill the view only after some turns of the event
        // loop.
        QTRY_VERIFY(window.findChild<ChangesView *>()->document()->toPlainText().contains(QStringLiteral("Thursday")));
        const ChangesLegend *legend = window.findChild<ChangesLegend *>();
        QVERIFY(legend && legend->isVisible());
        QCOMPARE(legend->toolTip(),
            QCoreApplication::translate("ChangesLegend",
                "Struck-through text is in the selection but not in the response; underlined text is new in the "
                "response. A ¶ stands for a line break removed or added."));
        QVERIFY(PromptWindows::viewButton(window, QCoreApplication::translate("AnswerViewChoice", "Changes")));
        const QLabel *position = window.findChild<QLabel *>(QStringLiteral("answerPosition"));
        QVERIFY(position && position->isVisible());
        // The pattern is translated before the numbers go in, so the entry looked up is "%1 of %2"
        // and not "2 of 2".
        QCOMPARE(position->text(), QCoreApplication::translate("AnswerControls", "%1 of %2").arg(2).arg(2));
    } else {
        window.setFreePrompt();
        window.setPrompt(QStringLiteral("Rewrite this in a friendlier tone:\n\nThe meeting moved to Thursday."));
        CustomQPushButton *send = PromptWindows::button(window, windowText("Send Prompt"));
        QVERIFY(send);
        QTest::mouseClick(send, Qt::LeftButton);
        QuillvaneApi *api = window.api();
        // All three remaining states get this first piece, so both failures strike an answer that
        // has already begun.
        emit api->streamingResponse(QStringLiteral("Heads up! We've moved the meeting to Thursday."));
        if (state == QLatin1String("answered")) {
            emit api->streamingResponseFinished(QStringLiteral("c-1"));
            QVERIFY(PromptWindows::button(
                window, QCoreApplication::translate("AnswerControls", "  ✨ Continue Conversation  ")));
            QVERIFY(window.findChild<AnswerViewChoice *>()->isVisible());
            for (const char *view : {"Plain", "Formatted"})
                QVERIFY2(
                    PromptWindows::viewButton(window, QCoreApplication::translate("AnswerViewChoice", view)), view);
        } else if (state == QLatin1String("failed-at-length")) {
            // A service's JSON dump: its first lines, and the whole of it opened with Details.
            QStringList lines{QStringLiteral("Upstream failure: {")};
            // The opening line and 399 fields make 400 lines. arg() replaces both %1 of a line, so
            // the seventh reads "field_7" with "value 7".
            for (int i = 1; i < 400; ++i)
                lines << QStringLiteral("  \"field_%1\": \"value %1 of the diagnostics\",").arg(i);
            emit api->errorResponse(lines.join(QLatin1Char('\n')));
            QAbstractButton *details = nullptr;
            for (QAbstractButton *candidate : window.findChildren<QAbstractButton *>()) {
                if (candidate->text() == QCoreApplication::translate("StatusLine", "Details"))
                    details = candidate;
            }
            QVERIFY(details && details->isVisible());
            QTest::mouseClick(details, Qt::LeftButton);
            QVERIFY(window.findChild<QWidget *>(QStringLiteral("statusDetails"))->isVisible());
        } else {
            // An error without a text of its own has to bring up the general note.
            emit api->errorResponse(QString());
            QCOMPARE(status->text(),
                QCoreApplication::translate(
                    "FailureNote", "No response. 😔 Please try again or use a different prompt"));
        }
    }
    CustomQPushButton *close = PromptWindows::button(window, windowText("Close"));
    QVERIFY(close);
    // Finding the button above does not prove a translation, since both sides fall back to English
    // when there is none. This does: outside English the word must differ from "Close".
    QCOMPARE(close->text() == QLatin1String("Close"), english);
    // Delivers the layout requests still queued, so the picture and the measurements see the final
    // positions.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();

    QImage picture(window.size(), QImage::Format_ARGB32);
    picture.fill(Qt::magenta);
    window.render(&picture);
    // Saved before the check for cut texts, so a failing row leaves its picture behind, such as
    // window-en-answered.png.
    QVERIFY(picture.save(QStringLiteral(QUILLVANE_SCREENSHOT_DIR "/window-%1-%2.png").arg(language, state)));
    const QString cut = cutOff(window);
    QVERIFY2(cut.isEmpty(), qPrintable(cut));
}

QTEST_MAIN(TestWindowLanguages)
#include "tst_windowlanguages.moc"
