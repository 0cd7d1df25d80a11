// SPDX-License-Identifier: MIT
#include "api/QuillvaneApi.h"
#include "window/AnswerText.h"
#include "window/AnswerViewMemory.h"
#include "window/ChangesView.h"
#include "window/CustomQLabel.h"
#include "window/CustomQPushButton.h"
#include "window/FormattedAnswerView.h"
#include "window/QuillvaneWindow.h"
#include "window/TextTokenizer.h"

#include "LocalAssistantService.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QDesktopServices>
#include <QFile>
#include <QLabel>
#include <QMovie>
#include <QNetworkAccessManager>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextEdit>
#include <QUrl>
#include <QUrlQuery>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

// Resources compiled into quillvane_resources; unregistered for one test to show the fallback.
static void registerResources(bool on)
{
    if (on)
        Q_INIT_RESOURCE(quillvane_resources);
    else
        Q_CLEANUP_RESOURCE(quillvane_resources);
}

namespace {

// The Quillvane service with this token, as a key without a service of its own sends.
ServiceSettings quillvaneSettings(const QString &token)
{
    ServiceSettings settings;
    settings.quillvaneToken = token;
    return settings;
}

const QString kNoResponse = QStringLiteral("No response. 😔 Please try again or use a different prompt");
const QString kCopied = QStringLiteral("Response copied to clipboard!");
const QString kLightGrey = QStringLiteral("#e0e1e3");
const QString kNothingSelected
    = QStringLiteral("No text was selected. Type or paste it below the prompt, then press Send Prompt.");
const QString kGold = QStringLiteral("#ffd700");
const QString kGoldStyle = QStringLiteral("QLabel { color: #FFD700 }");

const QStringList kLoadingPhrases{
    QStringLiteral("Loading..."),
    QStringLiteral("Building neural pathways..."),
    QStringLiteral("Commencing brain boost..."),
    QStringLiteral("Syncing the synapses..."),
    QStringLiteral("Warming up the brain cells..."),
    QStringLiteral("Activating the gray matter..."),
    QStringLiteral("Sparking the cognitive engine..."),
    QStringLiteral("Launching the knowledge rockets..."),
    QStringLiteral("Preparing the mental playground..."),
    QStringLiteral("Initializing the AI algorithms..."),
    QStringLiteral("Preparing the neural network..."),
    QStringLiteral("Activating the machine learning models..."),
    QStringLiteral("Syncing the AI matrices..."),
    QStringLiteral("Charging the artificial intelligence engine..."),
    QStringLiteral("Bootstrapping the AI core systems..."),
    QStringLiteral("Calibrating the deep learning algorithms..."),
    QStringLiteral("Engaging the cognitive computing systems..."),
};

// Views as after a user chose the formatted one.
std::shared_ptr<AnswerViewMemory> formattedChosen()
{
    auto views = std::make_shared<AnswerViewMemory>();
    views->choose(AnswerView::Formatted);
    return views;
}

// The window's widgets, found the way a user sees them: by text, kind and position.
struct Parts
{
    QLabel *promptTitle = nullptr;
    QLabel *responseTitle = nullptr;
    QPlainTextEdit *prompt = nullptr;
    QPlainTextEdit *response = nullptr;
    CustomQLabel *copy = nullptr;
    QLabel *loader = nullptr;
    QLabel *status = nullptr;
    CustomQPushButton *send = nullptr;
    CustomQPushButton *continueButton = nullptr;
    CustomQPushButton *close = nullptr;

    explicit Parts(QuillvaneWindow &window)
    {
        const auto labels = window.findChildren<QLabel *>();
        for (QLabel *label : labels) {
            if (label->text() == QLatin1String("<h1>Prompt</h1>"))
                promptTitle = label;
            else if (label->text() == QLatin1String("<h1>Response</h1>"))
                responseTitle = label;
            else if (auto *custom = qobject_cast<CustomQLabel *>(label))
                copy = custom;
            else if (label->movie())
                loader = label;
            else
                status = label;
        }
        auto editors = window.findChildren<QPlainTextEdit *>();
        std::sort(editors.begin(), editors.end(), [&window](QWidget *a, QWidget *b) {
            return a->mapTo(&window, QPoint()).y() < b->mapTo(&window, QPoint()).y();
        });
        if (editors.size() == 2) {
            prompt = editors.at(0);
            response = editors.at(1);
        }
        const auto buttons = window.findChildren<CustomQPushButton *>();
        for (CustomQPushButton *button : buttons) {
            if (button->text() == QLatin1String("Send Prompt"))
                send = button;
            else if (button->text() == QStringLiteral("  ✨ Continue Conversation  "))
                continueButton = button;
            else if (button->text() == QLatin1String("Close"))
                close = button;
        }
    }

    bool complete() const
    {
        return promptTitle && responseTitle && prompt && response && copy && loader && status && send && continueButton
            && close;
    }
};

// An answer as the service writes it: Markdown marks, cut at awkward places when streamed.
const QString kMarkdownAnswer = QStringLiteral("Here is the **fixed** text:\n\n"
                                               "- first point\n"
                                               "- second point with `code`\n\n"
                                               "```\nlet x = 1;\n```\n\n"
                                               "More at [the docs](https://docs.example.test/page).");

QTextBrowser *formattedView(QuillvaneWindow &window)
{
    return window.findChild<QTextBrowser *>();
}

// One of the joined buttons that choose the view: "Plain", "Formatted" or "Changes".
QPushButton *viewButton(QuillvaneWindow &window, const QString &text)
{
    const auto buttons = window.findChildren<QPushButton *>();
    for (QPushButton *button : buttons) {
        if (button->isCheckable() && button->text() == text)
            return button;
    }
    return nullptr;
}

QPushButton *formattedToggle(QuillvaneWindow &window)
{
    return viewButton(window, QStringLiteral("Formatted"));
}

QPushButton *plainButton(QuillvaneWindow &window)
{
    return viewButton(window, QStringLiteral("Plain"));
}

// The view of changes: the text view that is not the formatted one.
QTextEdit *changesView(QuillvaneWindow &window)
{
    const auto views = window.findChildren<QTextEdit *>();
    for (QTextEdit *view : views) {
        if (!qobject_cast<QTextBrowser *>(view))
            return view;
    }
    return nullptr;
}

// The view currently on top of the response area.
QWidget *shownResponse(QuillvaneWindow &window)
{
    QWidget *formatted = formattedView(window);
    return formatted->isVisible()          ? formatted
        : changesView(window)->isVisible() ? static_cast<QWidget *>(changesView(window))
                                           : static_cast<QWidget *>(Parts(window).response);
}

// What the changes view shows, written as a word diff reads: struck-through text in red as
// [-deleted-], underlined text in green as {+inserted+}; a mark in the wrong colour as "?". The
// thin space between a deletion and an insertion is only spacing.
QString shownChanges(const QTextDocument *document)
{
    const QColor red(0xE0, 0x7C, 0x7C);
    const QColor green(0x8F, 0xD1, 0x8F);
    QString text;
    int open = 0;
    const auto close = [&text, &open] {
        if (open != 0)
            text += open < 0 ? QStringLiteral("-]") : QStringLiteral("+}");
        open = 0;
    };
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        if (block != document->begin()) {
            close();
            text += QLatin1Char('\n');
        }
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            const int kind = format.fontStrikeOut() ? -1 : format.fontUnderline() ? 1 : 0;
            if (kind != open) {
                close();
                if (kind != 0)
                    text += kind < 0 ? QStringLiteral("[-") : QStringLiteral("{+");
                open = kind;
            }
            if (kind != 0 && format.foreground().color() != (kind < 0 ? red : green))
                text += QLatin1Char('?');
            text += it.fragment().text().remove(QChar(0x2009));
        }
    }
    close();
    return text;
}

// Where a link's text is painted in the view's viewport.
QPoint linkPoint(QTextBrowser *view, const QString &text)
{
    const int at = view->document()->toPlainText().indexOf(text);
    if (at < 0)
        return {};
    QTextCursor cursor(view->document());
    cursor.setPosition(at + 1);
    return view->cursorRect(cursor).center();
}

QString textColour(QWidget *widget)
{
    widget->ensurePolished();
    return widget->palette().color(widget->foregroundRole()).name();
}

// A window for the length of one test. Closing deletes a window, so this holds it weakly and
// deletes only a window that is still there.
class OpenWindow final
{
public:
    explicit OpenWindow(QuillvaneWindow *window = nullptr)
        : m_window(window)
    {
    }
    OpenWindow(OpenWindow &&other) noexcept
        : m_window(std::exchange(other.m_window, nullptr))
    {
    }
    OpenWindow(const OpenWindow &) = delete;
    OpenWindow &operator=(const OpenWindow &) = delete;
    OpenWindow &operator=(OpenWindow &&) = delete;
    ~OpenWindow() { delete m_window.data(); }

    QuillvaneWindow *get() const { return m_window; }
    QuillvaneWindow *operator->() const { return m_window; }
    QuillvaneWindow &operator*() const { return *m_window; }
    explicit operator bool() const { return !m_window.isNull(); }

private:
    QPointer<QuillvaneWindow> m_window;
};

// Opens "https" addresses instead of the browser.
class UrlCatcher final : public QObject
{
    Q_OBJECT

public:
    QList<QUrl> urls;

public slots:
    void openUrl(const QUrl &url) { urls.append(url); }
};

} // namespace

class TestQuillvaneWindow final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void constructionShowsOnlyFiveWidgets();
    void cannotShrinkBelowMinimum();
    void escapeDeletesTheWindow_data();
    void escapeDeletesTheWindow();
    void otherKeysKeepTheWindowOpen();
    void closeButtonDeletesOnlyItsWindow();
    void windowsShareOneIcon();
    void statesShowTheirWidgets_data();
    void statesShowTheirWidgets();
    void piecesLandAtTheEndWhileTextIsSelected();
    void sendPromptChecksForEmptyText_data();
    void sendPromptChecksForEmptyText();
    void setPromptInsertsAtTheCursor();
    void nothingSelectedWaitsAtTheEndOfThePrompt();
    void sameSecondSamePhrase();
    void copyPutsResponseOnClipboard_data();
    void copyPutsResponseOnClipboard();
    void continueOpensEncodedAddress_data();
    void continueOpensEncodedAddress();
    void errorTextIsGold_data();
    void errorTextIsGold();
    void statusShowsPlainText_data();
    void statusShowsPlainText();
    void loaderStopsWhileHidden();
    void everyReplyEndLeavesWaiting_data();
    void everyReplyEndLeavesWaiting();
    void missingStyleSheetKeepsDefaultLook();
    void lookIsBuiltOnce();
    void formattedToggleAppearsWithTheAnswer_data();
    void formattedToggleAppearsWithTheAnswer();
    void formattedToggleRoundTrip();
    void viewChoiceIsRemembered_data();
    void viewChoiceIsRemembered();
    void keysChoosingChangesLeaveTheChoice();
    void changesViewShowsTheChanges_data();
    void changesViewShowsTheChanges();
    void copyGivesThePlainText_data();
    void copyGivesThePlainText();
    void longParagraphCopiesWhole_data();
    void longParagraphCopiesWhole();
    void longParagraphCopiesWholeFromChanges_data();
    void steppedToLongAnswerSaysItIsFormatting();
    void longParagraphCopiesWholeFromChanges();
    void imagesAreNeverFetched();
    void linksOpenOnlyHttpsOnClick_data();
    void linksOpenOnlyHttpsOnClick();
    void streamedAnswerRendersLikeTheWholeAnswer();
    void formattedScrollFollowsTheEndOrKeepsThePlace();
    void formattedSelectionSurvivesNewPieces();
    void escapeInFormattedViewCloses();
    void escapeWithTypingAsksAgain_data();
    void escapeWithTypingAsksAgain();
    void everyCharacterGoesOutAndComesBack_data();
    void everyCharacterGoesOutAndComesBack();

private:
    // Windows given the same views share the view chosen last, as the program's windows do.
    OpenWindow openWindow(std::shared_ptr<AnswerViewMemory> views = {});
    void apply(QuillvaneWindow &window, const QStringList &steps);

    QString m_token = QStringLiteral("token-1");
    QByteArray m_silentDomain;
    QTcpServer m_silentService;
    LocalAssistantService m_service;
    QList<QTcpSocket *> m_heldConnections;
    UrlCatcher m_urlCatcher;
    QNetworkAccessManager m_network;
};

void TestQuillvaneWindow::initTestCase()
{
    // Requests the window starts go to a local server that accepts and never answers, so no
    // result signal arrives on its own while a test drives the conversation.
    QVERIFY(m_silentService.listen(QHostAddress::LocalHost));
    connect(&m_silentService, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *socket = m_silentService.nextPendingConnection())
            m_heldConnections.append(socket);
    });
    m_silentDomain = QByteArray("127.0.0.1:") + QByteArray::number(m_silentService.serverPort());
    qputenv("QUILLVANE_SERVICE_DOMAIN", m_silentDomain);
    qputenv("QUILLVANE_CHAT_URL", "https://chat.example.test/");

    // The real local service, for the tests that let replies arrive; trusted only through
    // QUILLVANE_CA_CERTIFICATES, verification on.
    QVERIFY2(m_service.start(), qPrintable(m_service.errorString()));
    m_service.setToken(m_token);
    qputenv("QUILLVANE_CA_CERTIFICATES", m_service.certificatePath().toLocal8Bit());
}

void TestQuillvaneWindow::cleanup()
{
    qputenv("QUILLVANE_SERVICE_DOMAIN", m_silentDomain);
    for (const char *scheme : {"https", "http", "file", "mailto", "javascript"})
        QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    m_urlCatcher.urls.clear();
}

OpenWindow TestQuillvaneWindow::openWindow(std::shared_ptr<AnswerViewMemory> views)
{
    OpenWindow window(new QuillvaneWindow(
        m_network, [this] { return quillvaneSettings(m_token); }, QuillvaneWindow::Presentation::Shown,
        std::move(views)));
    if (!QTest::qWaitForWindowExposed(window.get()))
        return OpenWindow();
    return window;
}

// Steps: "prompt:<text>" (plugin gives a prompt), "free" (plugin opens a free prompt),
// "unsent:<text>" (plugin gives a prompt for which nothing was selected),
// "type:<text>" (user types), "run" (plugin sends), "send" (user clicks Send Prompt),
// "stream:<piece>", "finish:<id>", "success:<answer>|<id>", "error:<text>" (service results).
void TestQuillvaneWindow::apply(QuillvaneWindow &window, const QStringList &steps)
{
    Parts parts(window);
    for (const QString &step : steps) {
        const QString verb = step.section(QLatin1Char(':'), 0, 0);
        const QString arg = step.section(QLatin1Char(':'), 1);
        if (verb == QLatin1String("prompt")) {
            window.setPrompt(arg);
        } else if (verb == QLatin1String("free")) {
            window.setFreePrompt();
        } else if (verb == QLatin1String("unsent")) {
            window.setPromptWithoutSelection(arg);
        } else if (verb == QLatin1String("type")) {
            parts.prompt->setFocus();
            QTest::keyClicks(parts.prompt, arg);
        } else if (verb == QLatin1String("run")) {
            window.runApiCall(quillvaneSettings(QStringLiteral("token-1")));
        } else if (verb == QLatin1String("send")) {
            QTest::mouseClick(parts.send, Qt::LeftButton);
        } else if (verb == QLatin1String("stream")) {
            emit window.api()->streamingResponse(arg);
        } else if (verb == QLatin1String("finish")) {
            emit window.api()->streamingResponseFinished(arg);
        } else if (verb == QLatin1String("success")) {
            emit window.api()->successResponse(arg.section(QLatin1Char('|'), 0, 0), arg.section(QLatin1Char('|'), 1));
        } else if (verb == QLatin1String("error")) {
            emit window.api()->errorResponse(arg);
        } else {
            QFAIL(qPrintable(QStringLiteral("unknown step ") + step));
        }
    }
}

void TestQuillvaneWindow::constructionShowsOnlyFiveWidgets()
{
    auto window = openWindow();
    QVERIFY(window);
    Parts parts(*window);
    QVERIFY(parts.complete());

    QVERIFY(window->isVisible());
    QCOMPARE(window->windowTitle(), QStringLiteral("AI Quillvane"));
    QVERIFY(!window->windowIcon().isNull());
    QVERIFY(!window->parentWidget());
    QCOMPARE(window->windowFlags() & Qt::WindowStaysOnTopHint, Qt::WindowFlags());
    QVERIFY(!window->findChild<QStatusBar *>());
    QVERIFY(!window->menuWidget());

    QList<QWidget *> visible;
    const auto widgets = window->centralWidget()->findChildren<QWidget *>();
    for (QWidget *widget : widgets) {
        if (widget->isVisible()
            && (qobject_cast<QLabel *>(widget) || qobject_cast<QPlainTextEdit *>(widget)
                || qobject_cast<QAbstractButton *>(widget)))
            visible.append(widget);
    }
    const QList<QWidget *> expected{parts.promptTitle, parts.prompt, parts.responseTitle, parts.response, parts.close};
    QCOMPARE(visible.size(), expected.size());
    for (QWidget *widget : expected)
        QVERIFY2(visible.contains(widget), widget->metaObject()->className());

    QVERIFY(parts.prompt->isReadOnly());
    QVERIFY(parts.response->isReadOnly());
    QVERIFY(parts.send->isEnabled());
    QCOMPARE(parts.loader->movie()->state(), QMovie::NotRunning);
    QCOMPARE(parts.loader->movie()->scaledSize(), QSize(30, 30));
    QCOMPARE(parts.loader->height(), 30);
    QCOMPARE(parts.copy->pixmap().size(), QSize(20, 20));
    QCOMPARE(parts.copy->toolTip(), QStringLiteral("Copy response to clipboard"));
    QVERIFY(!qApp->styleSheet().isEmpty());
}

void TestQuillvaneWindow::cannotShrinkBelowMinimum()
{
    auto window = openWindow();
    QVERIFY(window);
    QCOMPARE(window->minimumSize(), QSize(750, 500));
    window->resize(200, 100);
    QVERIFY(window->width() >= 750);
    QVERIFY(window->height() >= 500);
}

void TestQuillvaneWindow::escapeDeletesTheWindow_data()
{
    QTest::addColumn<QString>("focus");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::newRow("window") << QStringLiteral("window") << Qt::KeyboardModifiers();
    QTest::newRow("window, shift") << QStringLiteral("window") << Qt::KeyboardModifiers(Qt::ShiftModifier);
    QTest::newRow("window, control") << QStringLiteral("window") << Qt::KeyboardModifiers(Qt::ControlModifier);
    QTest::newRow("read-only prompt") << QStringLiteral("prompt") << Qt::KeyboardModifiers();
    QTest::newRow("editable prompt") << QStringLiteral("free prompt") << Qt::KeyboardModifiers();
    QTest::newRow("editable prompt, shift")
        << QStringLiteral("free prompt") << Qt::KeyboardModifiers(Qt::ShiftModifier);
    QTest::newRow("editable prompt, control")
        << QStringLiteral("free prompt") << Qt::KeyboardModifiers(Qt::ControlModifier);
    QTest::newRow("response view") << QStringLiteral("response") << Qt::KeyboardModifiers();
}

void TestQuillvaneWindow::escapeDeletesTheWindow()
{
    QFETCH(QString, focus);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    auto window = openWindow();
    QVERIFY(window);
    Parts parts(*window);
    QPointer<QuillvaneWindow> guard(window.get());

    QWidget *target = window.get();
    if (focus == QLatin1String("free prompt")) {
        window->setFreePrompt();
        target = parts.prompt;
    } else if (focus == QLatin1String("prompt")) {
        target = parts.prompt;
    } else if (focus == QLatin1String("response")) {
        target = parts.response;
    }
    target->setFocus();

    QTest::keyClick(target, Qt::Key_Escape, modifiers);
    QVERIFY(guard && !guard->isVisible());
    QTRY_VERIFY(guard.isNull());
}

void TestQuillvaneWindow::otherKeysKeepTheWindowOpen()
{
    auto window = openWindow();
    QVERIFY(window);
    Parts parts(*window);
    window->setFreePrompt();
    parts.prompt->setFocus();
    QTest::keyClicks(parts.prompt, QStringLiteral("hi"));
    QTest::keyClick(parts.prompt, Qt::Key_Return);
    QTest::keyClick(window.get(), Qt::Key_Q, Qt::ControlModifier);
    QVERIFY(window->isVisible());
    QCOMPARE(parts.prompt->toPlainText(), QStringLiteral("hi\n"));
}

void TestQuillvaneWindow::closeButtonDeletesOnlyItsWindow()
{
    auto window = openWindow();
    auto second = openWindow();
    QVERIFY(window && second);
    QPointer<QuillvaneWindow> guard(window.get());
    QTest::mouseClick(Parts(*window).close, Qt::LeftButton);
    QVERIFY(guard && !guard->isVisible());
    QTRY_VERIFY(guard.isNull());

    // The other window is independent of the closed one.
    QVERIFY(second);
    QVERIFY(second->isVisible());
}

// Qt caches an icon's pictures per icon: one icon for all windows keeps one set in that cache.
void TestQuillvaneWindow::windowsShareOneIcon()
{
    auto first = openWindow();
    auto second = openWindow();
    QVERIFY(first && second);
    QVERIFY(!first->windowIcon().isNull());
    QCOMPARE(second->windowIcon().cacheKey(), first->windowIcon().cacheKey());
}

void TestQuillvaneWindow::statesShowTheirWidgets_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<bool>("promptReadOnly");
    QTest::addColumn<QString>("promptText");
    QTest::addColumn<bool>("sendVisible");
    QTest::addColumn<bool>("sendEnabled");
    QTest::addColumn<bool>("loaderRunning"); // label shown and animation playing
    QTest::addColumn<QString>("status"); // "" hidden, "phrase" a loading phrase, else the text
    QTest::addColumn<QString>("statusColour");
    QTest::addColumn<bool>("copyVisible");
    QTest::addColumn<bool>("continueVisible");
    QTest::addColumn<QString>("response");
    QTest::addColumn<QString>("conversation"); // expected "c" of the continue address, or "-" for not checked

    const QStringList freeSend{QStringLiteral("free"), QStringLiteral("type:Hi"), QStringLiteral("send")};
    // clang-format off
    QTest::newRow("Constructed") << QStringList()
        << true << QString() << false << true << false << QString() << QString() << false << false << QString() << "-";
    QTest::newRow("Prompt given") << QStringList{QStringLiteral("prompt:Fix this\n\nteh text")}
        << true << "Fix this\n\nteh text" << false << true << false << QString() << QString() << false << false
        << QString() << "-";
    QTest::newRow("Free prompt") << QStringList{QStringLiteral("free")}
        << false << QString() << true << true << false << QString() << QString() << false << false << QString() << "-";
    QTest::newRow("Nothing selected") << QStringList{QStringLiteral("unsent:Fix this\n\n")}
        << false << "Fix this\n\n" << true << true << false << kNothingSelected << kLightGrey << false << false
        << QString() << "-";
    QTest::newRow("Nothing selected, text typed and sent")
        << QStringList{QStringLiteral("unsent:Fix this\n\n"), QStringLiteral("type:teh text"), QStringLiteral("send")}
        << false << "Fix this\n\nteh text" << true << false << true << "phrase" << kLightGrey << false << false
        << QString() << "-";
    QTest::newRow("Waiting, prompt button") << QStringList{QStringLiteral("prompt:Fix"), QStringLiteral("run")}
        << true << "Fix" << false << true << true << "phrase" << kLightGrey << false << false << QString() << "-";
    QTest::newRow("Waiting, Send Prompt") << freeSend
        << false << "Hi" << true << false << true << "phrase" << kLightGrey << false << false << QString() << "-";
    QTest::newRow("Streaming") << freeSend + QStringList{QStringLiteral("stream:Hel"), QStringLiteral("stream:lo")}
        << false << "Hi" << true << false << true << "phrase" << kLightGrey << false << false << "Hello" << "-";
    // Every end of a reply leaves the waiting look; only a reply with an id can be continued.
    QTest::newRow("Answered, streamed without id")
        << freeSend + QStringList{QStringLiteral("stream:Hel"), QStringLiteral("finish:")}
        << false << "Hi" << true << true << false << QString() << kLightGrey << true << false << "Hel" << "-";
    QTest::newRow("Answered without id after an answer with one")
        << freeSend + QStringList{QStringLiteral("stream:One"), QStringLiteral("finish:c-6"), QStringLiteral("send"),
                                  QStringLiteral("stream:Two"), QStringLiteral("finish:")}
        << false << "Hi" << true << true << false << QString() << kLightGrey << true << false << "Two" << "-";
    QTest::newRow("Finished with no text")
        << freeSend + QStringList{QStringLiteral("finish:")}
        << false << "Hi" << true << true << false << kNoResponse << kGold << false << false << QString() << "-";
    QTest::newRow("Finished with no text, with an id")
        << freeSend + QStringList{QStringLiteral("finish:c-7")}
        << false << "Hi" << true << true << false << kNoResponse << kGold << false << true << QString() << "c-7";
    QTest::newRow("Answered, streamed")
        << freeSend + QStringList{QStringLiteral("stream:Hel"), QStringLiteral("stream:lo"), QStringLiteral("finish:c-1")}
        << false << "Hi" << true << true << false << QString() << kLightGrey << true << true << "Hello" << "c-1";
    QTest::newRow("Answered, prompt button")
        << QStringList{QStringLiteral("prompt:Fix"), QStringLiteral("run"), QStringLiteral("stream:Done"),
                       QStringLiteral("finish:c-2")}
        << true << "Fix" << false << true << false << QString() << kLightGrey << true << true << "Done" << "c-2";
    QTest::newRow("Answered, whole answer replaces the stream")
        << freeSend + QStringList{QStringLiteral("stream:partial"), QStringLiteral("success:Whole answer|c-3")}
        << false << "Hi" << true << true << false << QString() << kLightGrey << true << true << "Whole answer" << "c-3";
    QTest::newRow("Answered, whole answer without id")
        << freeSend + QStringList{QStringLiteral("success:Whole answer|")}
        << false << "Hi" << true << true << false << QString() << kLightGrey << true << false << "Whole answer" << "-";
    QTest::newRow("Failed") << freeSend + QStringList{QStringLiteral("stream:Part"), QStringLiteral("error:Service said no")}
        << false << "Hi" << true << true << false << "Service said no" << kGold << false << false << "Part" << "-";
    QTest::newRow("Failed after an answer keeps copy and continue")
        << freeSend + QStringList{QStringLiteral("stream:One"), QStringLiteral("finish:c-4"), QStringLiteral("send"),
                                  QStringLiteral("error:Down")}
        << false << "Hi" << true << true << false << "Down" << kGold << true << true << QString() << "c-4";
    QTest::newRow("Waiting again keeps copy and continue")
        << freeSend + QStringList{QStringLiteral("stream:One"), QStringLiteral("finish:c-5"), QStringLiteral("send")}
        << false << "Hi" << true << false << true << "phrase" << kLightGrey << true << true << QString() << "c-5";
    QTest::newRow("Waiting again after a failure is light grey")
        << freeSend + QStringList{QStringLiteral("error:Down"), QStringLiteral("send")}
        << false << "Hi" << true << false << true << "phrase" << kLightGrey << false << false << QString() << "-";
    // clang-format on
}

void TestQuillvaneWindow::statesShowTheirWidgets()
{
    QFETCH(QStringList, steps);
    QFETCH(bool, promptReadOnly);
    QFETCH(QString, promptText);
    QFETCH(bool, sendVisible);
    QFETCH(bool, sendEnabled);
    QFETCH(bool, loaderRunning);
    QFETCH(QString, status);
    QFETCH(QString, statusColour);
    QFETCH(bool, copyVisible);
    QFETCH(bool, continueVisible);
    QFETCH(QString, response);
    QFETCH(QString, conversation);

    auto window = openWindow();
    QVERIFY(window);
    apply(*window, steps);
    Parts parts(*window);

    QCOMPARE(parts.prompt->isReadOnly(), promptReadOnly);
    QCOMPARE(parts.prompt->toPlainText(), promptText);
    QCOMPARE(parts.send->isVisible(), sendVisible);
    QCOMPARE(parts.send->isEnabled(), sendEnabled);
    QCOMPARE(parts.loader->isVisible(), loaderRunning);
    QCOMPARE(parts.loader->movie()->state() == QMovie::Running, loaderRunning);
    QCOMPARE(parts.status->isVisible(), !status.isEmpty());
    if (status == QLatin1String("phrase"))
        QVERIFY2(kLoadingPhrases.contains(parts.status->text()), qPrintable(parts.status->text()));
    else if (!status.isEmpty())
        QCOMPARE(parts.status->text(), status);
    if (!statusColour.isEmpty() && parts.status->isVisible())
        QCOMPARE(textColour(parts.status), statusColour);
    QCOMPARE(parts.copy->isVisible(), copyVisible);
    QCOMPARE(parts.continueButton->isVisible(), continueVisible);
    QCOMPARE(parts.response->toPlainText(), response);
    QVERIFY(parts.response->isReadOnly());
    QVERIFY(parts.close->isVisible());

    if (conversation != QLatin1String("-")) {
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &m_urlCatcher, "openUrl");
        QTest::mouseClick(parts.continueButton, Qt::LeftButton);
        QCOMPARE(m_urlCatcher.urls.size(), 1);
        QCOMPARE(
            QUrlQuery(m_urlCatcher.urls.first()).queryItemValue(QStringLiteral("c"), QUrl::FullyDecoded), conversation);
    }
}

void TestQuillvaneWindow::piecesLandAtTheEndWhileTextIsSelected()
{
    auto window = openWindow();
    QVERIFY(window);
    Parts parts(*window);
    apply(*window, {QStringLiteral("prompt:Go"), QStringLiteral("run"), QStringLiteral("stream:Hello world")});

    // The user selects "Hello" at the start while the answer is still coming in.
    QTextCursor selection(parts.response->document());
    selection.setPosition(0);
    selection.setPosition(5, QTextCursor::KeepAnchor);
    parts.response->setTextCursor(selection);
    QCOMPARE(parts.response->textCursor().selectedText(), QStringLiteral("Hello"));

    apply(*window, {QStringLiteral("stream:, and more"), QStringLiteral("stream:\nlast line")});
    QCOMPARE(parts.response->toPlainText(), QStringLiteral("Hello world, and more\nlast line"));
    QVERIFY(!parts.response->textCursor().hasSelection());
    QCOMPARE(parts.response->textCursor().position(), parts.response->document()->characterCount() - 1);
}

void TestQuillvaneWindow::sendPromptChecksForEmptyText_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("sent");
    QTest::newRow("empty") << QString() << false;
    QTest::newRow("blanks") << QStringLiteral("   ") << true;
    QTest::newRow("line break") << QStringLiteral("\n") << true;
    QTest::newRow("text") << QStringLiteral("Write a haiku") << true;
}

void TestQuillvaneWindow::sendPromptChecksForEmptyText()
{
    QFETCH(QString, typed);
    QFETCH(bool, sent);
    auto window = openWindow();
    QVERIFY(window);
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    Parts parts(*window);
    window->setFreePrompt();
    parts.prompt->insertPlainText(typed);
    parts.close->setFocus();
    QVERIFY(parts.close->hasFocus());

    parts.send->click();

    QCOMPARE(!parts.send->isEnabled(), sent);
    QCOMPARE(parts.loader->isVisible(), sent);
    QCOMPARE(parts.status->isVisible(), sent);
    if (!sent)
        QVERIFY(parts.prompt->hasFocus());
}

void TestQuillvaneWindow::setPromptInsertsAtTheCursor()
{
    auto window = openWindow();
    QVERIFY(window);
    Parts parts(*window);
    window->setPrompt(QStringLiteral("world"));
    parts.prompt->moveCursor(QTextCursor::Start);
    window->setPrompt(QStringLiteral("Hello "));
    QCOMPARE(parts.prompt->toPlainText(), QStringLiteral("Hello world"));
    QVERIFY(parts.prompt->isReadOnly());
    QVERIFY(!parts.send->isVisible());
}

// With nothing selected the user goes on typing (or pastes) right where the selection would have
// gone: below the prompt, after the blank line.
void TestQuillvaneWindow::nothingSelectedWaitsAtTheEndOfThePrompt()
{
    auto window = openWindow();
    QVERIFY(window);
    Parts parts(*window);
    window->setPromptWithoutSelection(QStringLiteral("Shorten:\n\n"));
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));

    QCOMPARE(window->focusWidget(), parts.prompt);
    QCOMPARE(parts.prompt->textCursor().position(), QStringLiteral("Shorten:\n\n").size());
    QCOMPARE(parts.status->textFormat(), Qt::PlainText);
    QTest::keyClicks(window->focusWidget(), QStringLiteral("a long sentence"));
    QCOMPARE(parts.prompt->toPlainText(), QStringLiteral("Shorten:\n\na long sentence"));
}

void TestQuillvaneWindow::sameSecondSamePhrase()
{
    // The phrase depends on the time in whole seconds; retry until two requests fall into one.
    for (int attempt = 0; attempt < 5; ++attempt) {
        auto first = openWindow();
        auto second = openWindow();
        QVERIFY(first && second);
        const qint64 before = QDateTime::currentSecsSinceEpoch();
        first->runApiCall(quillvaneSettings(QStringLiteral("token-1")));
        second->runApiCall(quillvaneSettings(QStringLiteral("token-1")));
        const qint64 after = QDateTime::currentSecsSinceEpoch();
        if (before != after)
            continue;
        const QString phrase = Parts(*first).status->text();
        QVERIFY(kLoadingPhrases.contains(phrase));
        QCOMPARE(Parts(*second).status->text(), phrase);
        return;
    }
    QFAIL("no two requests within one second");
}

void TestQuillvaneWindow::copyPutsResponseOnClipboard_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("colour");
    QTest::addColumn<bool>("loaderRunning");
    QTest::newRow("answered") << QStringList{QStringLiteral("stream:The answer"), QStringLiteral("finish:c-1")}
                              << kLightGrey << false;
    QTest::newRow("failed after an answer")
        << QStringList{QStringLiteral("stream:The answer"), QStringLiteral("finish:c-1"), QStringLiteral("send"),
               QStringLiteral("stream:Half"), QStringLiteral("error:Lost connection")}
        << kGold << false;
    QTest::newRow("while a new answer streams") << QStringList{QStringLiteral("stream:Old"),
        QStringLiteral("finish:c-1"), QStringLiteral("send"), QStringLiteral("stream:New")}
                                                << kLightGrey << true;
}

void TestQuillvaneWindow::copyPutsResponseOnClipboard()
{
    QFETCH(QStringList, steps);
    QFETCH(QString, colour);
    QFETCH(bool, loaderRunning);
    auto window = openWindow();
    QVERIFY(window);
    Parts parts(*window);
    apply(*window, QStringList{QStringLiteral("free"), QStringLiteral("type:Ask"), QStringLiteral("send")} + steps);
    const QString shown = parts.response->toPlainText();
    QGuiApplication::clipboard()->setText(QStringLiteral("something else"));

    QTest::mouseClick(parts.copy, Qt::LeftButton);

    QCOMPARE(QGuiApplication::clipboard()->text(QClipboard::Clipboard), shown);
    QVERIFY(parts.status->isVisible());
    QCOMPARE(parts.status->text(), kCopied);
    QCOMPARE(textColour(parts.status), colour);
    QCOMPARE(parts.loader->isVisible(), loaderRunning);
    QCOMPARE(parts.response->toPlainText(), shown);
}

void TestQuillvaneWindow::continueOpensEncodedAddress_data()
{
    QTest::addColumn<QString>("conversation");
    QTest::addColumn<QString>("address");
    QTest::newRow("plain") << QStringLiteral("conv-42_x.y~z")
                           << QStringLiteral("https://chat.example.test/?c=conv-42_x.y~z");
    QTest::newRow("ampersand and equals")
        << QStringLiteral("a&evil=1") << QStringLiteral("https://chat.example.test/?c=a%26evil%3D1");
    QTest::newRow("hash") << QStringLiteral("a#frag") << QStringLiteral("https://chat.example.test/?c=a%23frag");
    QTest::newRow("slash and dots") << QStringLiteral("../admin/x")
                                    << QStringLiteral("https://chat.example.test/?c=..%2Fadmin%2Fx");
    QTest::newRow("plus") << QStringLiteral("a+b") << QStringLiteral("https://chat.example.test/?c=a%2Bb");
    QTest::newRow("blanks") << QStringLiteral(" a b ") << QStringLiteral("https://chat.example.test/?c=%20a%20b%20");
    QTest::newRow("percent") << QStringLiteral("100%25") << QStringLiteral("https://chat.example.test/?c=100%2525");
    QTest::newRow("question mark") << QStringLiteral("a?c=b")
                                   << QStringLiteral("https://chat.example.test/?c=a%3Fc%3Db");
    QTest::newRow("non-ASCII") << QStringLiteral("réponse")
                               << QStringLiteral("https://chat.example.test/?c=r%C3%A9ponse");
}

void TestQuillvaneWindow::continueOpensEncodedAddress()
{
    QFETCH(QString, conversation);
    QFETCH(QString, address);
    auto window = openWindow();
    QVERIFY(window);
    apply(*window,
        {QStringLiteral("prompt:Go"), QStringLiteral("run"), QStringLiteral("success:Answer|") + conversation});
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &m_urlCatcher, "openUrl");

    QTest::mouseClick(Parts(*window).continueButton, Qt::LeftButton);

    QCOMPARE(m_urlCatcher.urls.size(), 1);
    const QUrl opened = m_urlCatcher.urls.first();
    QCOMPARE(QString::fromLatin1(opened.toEncoded()), address);
    QCOMPARE(opened.host(), QStringLiteral("chat.example.test"));
    QCOMPARE(opened.path(), QStringLiteral("/"));
    QVERIFY(!opened.hasFragment());
    const QUrlQuery query(opened);
    QCOMPARE(query.queryItems().size(), 1);
    QCOMPARE(query.queryItemValue(QStringLiteral("c"), QUrl::FullyDecoded), conversation);
    QVERIFY(Parts(*window).continueButton->isVisible());
}

void TestQuillvaneWindow::errorTextIsGold_data()
{
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("shown");
    QTest::newRow("empty") << QString() << kNoResponse;
    QTest::newRow("service text") << QStringLiteral("Invalid API token") << QStringLiteral("Invalid API token");
}

void TestQuillvaneWindow::errorTextIsGold()
{
    QFETCH(QString, error);
    QFETCH(QString, shown);
    auto window = openWindow();
    QVERIFY(window);
    Parts parts(*window);
    apply(*window, {QStringLiteral("prompt:Go"), QStringLiteral("run")});
    emit window->api()->errorResponse(error);

    QVERIFY(parts.status->isVisible());
    QCOMPARE(parts.status->text(), shown);
    QCOMPARE(textColour(parts.status), kGold);
    QVERIFY(!parts.loader->isVisible());
    QCOMPARE(parts.loader->movie()->state(), QMovie::NotRunning);
}

void TestQuillvaneWindow::statusShowsPlainText_data()
{
    QTest::addColumn<QString>("error");
    QTest::newRow("link") << QStringLiteral("<a href=\"https://evil.example/login\">Sign in again</a> to continue");
    QTest::newRow("markup") << QStringLiteral("<b>Bad</b> <img src=\"x\"> gateway");
}

// The error texts come from the service and from Qt; markup in them is shown as it stands and
// no link in them can be clicked.
void TestQuillvaneWindow::statusShowsPlainText()
{
    QFETCH(QString, error);
    auto window = openWindow();
    QVERIFY(window);
    Parts parts(*window);
    apply(*window, {QStringLiteral("prompt:Go"), QStringLiteral("run")});
    emit window->api()->errorResponse(error);
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &m_urlCatcher, "openUrl");

    QCOMPARE(parts.status->text(), error);
    QCOMPARE(parts.status->textFormat(), Qt::PlainText);
    QVERIFY(!parts.status->openExternalLinks());
    // At least as wide as the text itself on one line: nothing of it was taken for markup and left
    // out. (The line wraps beside the buttons; measured unwrapped.)
    QVERIFY(parts.status->wordWrap());
    parts.status->setWordWrap(false);
    QVERIFY(parts.status->sizeHint().width() >= parts.status->fontMetrics().horizontalAdvance(error));
    parts.status->setWordWrap(true);
    for (int x = 2; x < parts.status->width(); x += 8)
        QTest::mouseClick(parts.status, Qt::LeftButton, Qt::NoModifier, QPoint(x, parts.status->height() / 2));
    QVERIFY(m_urlCatcher.urls.isEmpty());
}

void TestQuillvaneWindow::loaderStopsWhileHidden()
{
    auto window = openWindow();
    QVERIFY(window);
    Parts parts(*window);
    QMovie *loader = parts.loader->movie();
    apply(*window, {QStringLiteral("prompt:Go"), QStringLiteral("run")});
    QCOMPARE(loader->state(), QMovie::Running);

    // Hidden, not closed: a closed window is gone.
    window->hide();
    QCOMPARE(loader->state(), QMovie::NotRunning);

    // Shown again while the request still runs, it spins again; the reply's end stops it.
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    QCOMPARE(loader->state(), QMovie::Running);
    apply(*window, {QStringLiteral("stream:Done"), QStringLiteral("finish:c-1")});
    QCOMPARE(loader->state(), QMovie::NotRunning);
    window->hide();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    QCOMPARE(loader->state(), QMovie::NotRunning);
}

void TestQuillvaneWindow::everyReplyEndLeavesWaiting_data()
{
    using Mode = LocalAssistantService::Mode;
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("status"); // "" hidden, else the text shown
    QTest::addColumn<QString>("responseStart"); // "" when the response view stays empty
    QTest::addColumn<bool>("continueVisible");

    const QString answer = QStringLiteral("Local development answer, not the real assistant.\n");
    const QString qtText = QStringLiteral("Error transferring https://{domain}/api/v2/search - server replied: ");
    QTest::newRow("answer") << int(Mode::Answer) << QString() << answer << true;
    QTest::newRow("answer without id") << int(Mode::AnswerWithoutId) << QString() << answer << false;
    QTest::newRow("empty with id") << int(Mode::Empty) << kNoResponse << QString() << true;
    QTest::newRow("empty without id") << int(Mode::EmptyWithoutId) << kNoResponse << QString() << false;
    QTest::newRow("JSON error") << int(Mode::JsonError)
                                << QStringLiteral("Daily limit {5} reached, please wait until tomorrow.") << QString()
                                << false;
    QTest::newRow("JSON error empty") << int(Mode::JsonErrorEmpty) << kNoResponse << QString() << false;
    QTest::newRow("500 short text") << int(Mode::ServerErrorText)
                                    << QStringLiteral("Internal failure in the local service.") << QString() << false;
    QTest::newRow("502 HTML page") << int(Mode::BadGatewayHtml) << qtText + QStringLiteral("Bad Gateway") << QString()
                                   << false;
    QTest::newRow("401") << int(Mode::Unauthorized)
                         << QStringLiteral("Invalid API token, please check it against {domain}.") << QString()
                         << false;
    QTest::newRow("connection cut") << int(Mode::Cut) << QStringLiteral("Connection closed") << answer << false;
    QTest::newRow("service goes quiet") << int(
        Mode::Stall) << QStringLiteral("The service stopped answering, so the request was ended. Please try again.")
                                        << answer << false;
    QTest::newRow("redirect to another origin")
        << int(Mode::Redirect)
        << QStringLiteral("The service redirected to another address; the request was not repeated there.") << QString()
        << false;
}

// Against the real local service: however the reply ends, the window stops waiting.
void TestQuillvaneWindow::everyReplyEndLeavesWaiting()
{
    QFETCH(int, mode);
    QFETCH(QString, status);
    QFETCH(QString, responseStart);
    QFETCH(bool, continueVisible);

    const QString domain = m_service.serviceDomain();
    qputenv("QUILLVANE_SERVICE_DOMAIN", domain.toUtf8());
    m_service.setMode(LocalAssistantService::Mode(mode));
    m_service.setRedirect(307, QStringLiteral("https://localhost:%1/api/v2/search").arg(m_service.port()).toUtf8());
    auto window = openWindow();
    QVERIFY(window);
    Parts parts(*window);
    // The service's stall is to end the request well before the test's own patience does.
    window->api()->setTransferTimeout(1000);
    apply(*window, {QStringLiteral("free"), QStringLiteral("type:Hi there"), QStringLiteral("send")});
    QVERIFY(!parts.send->isEnabled());

    QVERIFY(QTest::qWaitFor([&parts] { return parts.send->isEnabled(); }, 30000));
    QVERIFY(!parts.loader->isVisible());
    QCOMPARE(parts.loader->movie()->state(), QMovie::NotRunning);
    QCOMPARE(parts.status->isVisible(), !status.isEmpty());
    if (!status.isEmpty())
        QCOMPARE(parts.status->text(), QString(status).replace(QLatin1String("{domain}"), domain));
    if (responseStart.isEmpty())
        QCOMPARE(parts.response->toPlainText(), QString());
    else
        QVERIFY2(parts.response->toPlainText().startsWith(responseStart), qPrintable(parts.response->toPlainText()));
    QCOMPARE(parts.continueButton->isVisible(), continueVisible);
    if (continueVisible) {
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &m_urlCatcher, "openUrl");
        QTest::mouseClick(parts.continueButton, Qt::LeftButton);
        QCOMPARE(m_urlCatcher.urls.size(), 1);
        QCOMPARE(
            QUrlQuery(m_urlCatcher.urls.first()).queryItemValue(QStringLiteral("c")), m_service.lastConversationId());
    }
}

void TestQuillvaneWindow::missingStyleSheetKeepsDefaultLook()
{
    // As in a process whose first window is this one.
    const QString look = qApp->styleSheet();
    qApp->setStyleSheet(QString());
    registerResources(false);
    QTest::ignoreMessage(QtDebugMsg, "Unable to load style_dark.qss!");
    auto window = openWindow();
    registerResources(true);
    QVERIFY(window);
    QVERIFY(qApp->styleSheet().isEmpty());
    QVERIFY(window->styleSheet().isEmpty());
    QVERIFY(Parts(*window).complete());
    qApp->setStyleSheet(look);
}

// Qt parses a style sheet once for every object that holds one. The dark sheet is held by the
// application alone, so however many windows open it is parsed once; no widget of a window
// holds more than the status line's colour.
void TestQuillvaneWindow::lookIsBuiltOnce()
{
    QFile sheet(QStringLiteral(":/resources/style.qss"));
    QVERIFY(sheet.open(QIODevice::ReadOnly));
    const QString dark = QString::fromUtf8(sheet.readAll());
    std::vector<OpenWindow> windows;
    for (int i = 0; i < 3; ++i) {
        windows.push_back(openWindow());
        QVERIFY(windows.back());
        apply(*windows.back(), {QStringLiteral("prompt:Go"), QStringLiteral("run"), QStringLiteral("error:No")});
    }

    QVERIFY(qApp->styleSheet().startsWith(dark));
    for (const OpenWindow &window : windows) {
        QWidgetList widgets = window->findChildren<QWidget *>();
        widgets.append(window.get());
        for (QWidget *widget : std::as_const(widgets)) {
            if (widget == Parts(*window).status)
                QCOMPARE(widget->styleSheet(), kGoldStyle);
            else
                QVERIFY2(widget->styleSheet().isEmpty(), widget->metaObject()->className());
        }
        QCOMPARE(textColour(Parts(*window).status), kGold);
        QCOMPARE(window->windowIcon().cacheKey(), windows.front()->windowIcon().cacheKey());
    }
}

void TestQuillvaneWindow::formattedToggleAppearsWithTheAnswer_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<bool>("visible");
    const QStringList waiting{QStringLiteral("free"), QStringLiteral("type:Hi"), QStringLiteral("send")};
    QTest::newRow("constructed") << QStringList() << false;
    QTest::newRow("waiting") << waiting << false;
    QTest::newRow("first piece") << waiting + QStringList{QStringLiteral("stream:He")} << true;
    QTest::newRow("whole answer") << waiting + QStringList{QStringLiteral("success:Hello|c-1")} << true;
    QTest::newRow("finished without text") << waiting + QStringList{QStringLiteral("finish:c-1")} << false;
    QTest::newRow("failed without text") << waiting + QStringList{QStringLiteral("error:Down")} << false;
    QTest::newRow("kept for the next request")
        << waiting + QStringList{QStringLiteral("stream:One"), QStringLiteral("finish:c-1"), QStringLiteral("send")}
        << true;
}

void TestQuillvaneWindow::formattedToggleAppearsWithTheAnswer()
{
    QFETCH(QStringList, steps);
    QFETCH(bool, visible);
    auto window = openWindow();
    QVERIFY(window);
    apply(*window, steps);
    QPushButton *toggle = formattedToggle(*window);
    QVERIFY(toggle);
    QCOMPARE(toggle->isVisible(), visible);
    QCOMPARE(plainButton(*window)->isVisible(), visible);
    QVERIFY(plainButton(*window)->isChecked());
    QVERIFY(!toggle->isChecked());
    // A window without a captured selection has nothing to compare the answer with.
    QVERIFY(!viewButton(*window, QStringLiteral("Changes"))->isVisible());
}

void TestQuillvaneWindow::formattedToggleRoundTrip()
{
    const auto views = std::make_shared<AnswerViewMemory>();
    auto window = openWindow(views);
    QVERIFY(window);
    Parts parts(*window);
    QTextBrowser *view = formattedView(*window);
    QVERIFY(view);
    apply(*window,
        {QStringLiteral("prompt:Fix"), QStringLiteral("run"), QStringLiteral("stream:") + kMarkdownAnswer.left(30),
            QStringLiteral("stream:") + kMarkdownAnswer.mid(30), QStringLiteral("finish:c-1")});
    QVERIFY(parts.response->isVisible());
    QVERIFY(!view->isVisible());

    QTest::mouseClick(formattedToggle(*window), Qt::LeftButton);
    QVERIFY(formattedToggle(*window)->isChecked());
    QVERIFY(view->isVisible());
    QVERIFY(!parts.response->isVisible());
    // Rendered before it is first painted: the marks are gone, the words are there.
    const QString rendered = view->document()->toPlainText();
    QVERIFY2(rendered.contains(QStringLiteral("Here is the fixed text:")), qPrintable(rendered));
    QVERIFY2(rendered.contains(QStringLiteral("second point with code")), qPrintable(rendered));
    QVERIFY(!rendered.contains(QLatin1Char('*')) && !rendered.contains(QLatin1Char('`')));
    QCOMPARE(views->lastChosen(), AnswerView::Formatted);

    auto second = openWindow(views);
    QVERIFY(second);
    QVERIFY(formattedToggle(*second)->isChecked());
    QVERIFY(formattedView(*second)->isVisible());
    QVERIFY(!Parts(*second).response->isVisible());

    QTest::mouseClick(plainButton(*window), Qt::LeftButton);
    QVERIFY(!formattedToggle(*window)->isChecked());
    QVERIFY(parts.response->isVisible());
    QVERIFY(!view->isVisible());
    QCOMPARE(parts.response->toPlainText(), kMarkdownAnswer);
    QCOMPARE(views->lastChosen(), AnswerView::Plain);
    // The second window keeps what it opened with; the next one opens plain.
    QVERIFY(formattedView(*second)->isVisible());
    auto third = openWindow(views);
    QVERIFY(third);
    QVERIFY(Parts(*third).response->isVisible());
    QVERIFY(!formattedToggle(*third)->isChecked());
}

// Rows: the views clicked in a first window (which has a captured selection), whether the next
// window has one, and the view that window opens with.
void TestQuillvaneWindow::viewChoiceIsRemembered_data()
{
    QTest::addColumn<QStringList>("clicks");
    QTest::addColumn<bool>("captured");
    QTest::addColumn<QString>("opensWith");
    QTest::newRow("changes, with a selection")
        << QStringList{QStringLiteral("Changes")} << true << QStringLiteral("Changes");
    QTest::newRow("changes, without one: the plain view before")
        << QStringList{QStringLiteral("Changes")} << false << QStringLiteral("Plain");
    QTest::newRow("formatted then changes, without one")
        << QStringList{QStringLiteral("Formatted"), QStringLiteral("Changes")} << false << QStringLiteral("Formatted");
    QTest::newRow("changes then formatted, with one")
        << QStringList{QStringLiteral("Changes"), QStringLiteral("Formatted")} << true << QStringLiteral("Formatted");
    QTest::newRow("changes then plain, with one")
        << QStringList{QStringLiteral("Changes"), QStringLiteral("Plain")} << true << QStringLiteral("Plain");
}

void TestQuillvaneWindow::viewChoiceIsRemembered()
{
    QFETCH(QStringList, clicks);
    QFETCH(bool, captured);
    QFETCH(QString, opensWith);
    const QStringList answer{QStringLiteral("prompt:Fix"), QStringLiteral("run"),
        QStringLiteral("stream:I receive the letter."), QStringLiteral("finish:c-1")};
    const auto views = std::make_shared<AnswerViewMemory>();
    auto first = openWindow(views);
    QVERIFY(first);
    first->setCapturedSelection(QStringLiteral("I recieve the letter."));
    apply(*first, answer);
    for (const QString &click : clicks)
        QTest::mouseClick(viewButton(*first, click), Qt::LeftButton);

    auto next = openWindow(views);
    QVERIFY(next);
    if (captured)
        next->setCapturedSelection(QStringLiteral("I recieve the letter."));
    apply(*next, answer);
    QVERIFY(viewButton(*next, opensWith)->isChecked());
    QCOMPARE(viewButton(*next, QStringLiteral("Changes"))->isVisible(), captured);
    const QWidget *expected = opensWith == QLatin1String("Changes") ? static_cast<QWidget *>(changesView(*next))
        : opensWith == QLatin1String("Formatted")                   ? static_cast<QWidget *>(formattedView(*next))
                                                                    : Parts(*next).response;
    QCOMPARE(shownResponse(*next), expected);
    // The legend of the marks is shown with the changes and only with them.
    QWidget *legend = nullptr;
    for (QWidget *widget : next->findChildren<QWidget *>()) {
        if (widget->toolTip().startsWith(QLatin1String("Struck-through")))
            legend = widget;
    }
    QVERIFY(legend);
    QCOMPARE(legend->isVisible(), opensWith == QLatin1String("Changes"));
}

// A key that opens its window in the Changes view (a Proofread key) does not choose it for the
// windows after it.
void TestQuillvaneWindow::keysChoosingChangesLeaveTheChoice()
{
    const auto views = std::make_shared<AnswerViewMemory>();
    views->choose(AnswerView::Formatted);
    auto window = openWindow(views);
    QVERIFY(window);
    window->setCapturedSelection(QStringLiteral("I recieve the letter."));
    window->showView(AnswerView::Changes);
    QCOMPARE(window->shownView(), AnswerView::Changes);
    QCOMPARE(views->lastChosen(), AnswerView::Formatted);
    // Asked of a window without a captured selection, it shows the remembered view.
    auto other = openWindow(views);
    QVERIFY(other);
    other->showView(AnswerView::Changes);
    QCOMPARE(other->shownView(), AnswerView::Formatted);
}

void TestQuillvaneWindow::changesViewShowsTheChanges_data()
{
    QTest::addColumn<QString>("selection");
    QTest::addColumn<QStringList>("pieces");
    QTest::addColumn<bool>("finished");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("copied");
    const QString letter = QStringLiteral("I recieve the letter, thanks.");
    const QStringList letterPieces{
        QStringLiteral("I rece"), QStringLiteral("ive the let"), QStringLiteral("ter. Thanks.")};
    QTest::newRow("proofread") << letter << letterPieces << true
                               << QStringLiteral("I [-recieve-]{+receive+} the letter[-, thanks-]{+. Thanks+}.")
                               << QStringLiteral("I receive the letter. Thanks.");
    QTest::newRow("while it streams: no text shown deleted that may yet come")
        << letter << letterPieces.mid(0, 2) << false << QStringLiteral("I [-recieve-]{+receive+} the ")
        << QStringLiteral("I receive the ");
    QTest::newRow("a line end inserted") << QStringLiteral("One line.\nTwo line.")
                                         << QStringList{QStringLiteral("One line.\n\nTwo lines.")} << true
                                         << QStringLiteral("One line.\n{+¶+}\nTwo [-line-]{+lines+}.")
                                         << QStringLiteral("One line.\n\nTwo lines.");
    QTest::newRow("a line end deleted") << QStringLiteral("Dear Sam,\nthanks.")
                                        << QStringList{QStringLiteral("Dear Sam, thanks.")} << true
                                        << QStringLiteral("Dear Sam,[-¶-]{+ +}thanks.")
                                        << QStringLiteral("Dear Sam, thanks.");
    QTest::newRow("Japanese") << QStringLiteral("今日は雨です。")
                              << QStringList{QStringLiteral("今日は"), QStringLiteral("晴れです。")} << true
                              << QStringLiteral("今日は[-雨-]{+晴れ+}です。") << QStringLiteral("今日は晴れです。");
    QTest::newRow("an empty reply") << letter << QStringList() << true << QString() << QString();
}

// The view follows the answer piece by piece in one document; what the user copies from it is
// the answer's text, without what it deleted and without the marks.
void TestQuillvaneWindow::changesViewShowsTheChanges()
{
    QFETCH(QString, selection);
    QFETCH(QStringList, pieces);
    QFETCH(bool, finished);
    QFETCH(QString, shown);
    QFETCH(QString, copied);
    auto window = openWindow();
    QVERIFY(window);
    window->setCapturedSelection(selection);
    window->showView(AnswerView::Changes);
    QTextEdit *view = changesView(*window);
    QVERIFY(view->isVisible());
    const QTextDocument *document = view->document();
    apply(*window, {QStringLiteral("prompt:Proofread:\n\n") + selection, QStringLiteral("run")});
    for (const QString &piece : pieces) {
        apply(*window, {QStringLiteral("stream:") + piece});
        QCoreApplication::processEvents();
    }
    if (finished)
        apply(*window, {QStringLiteral("finish:c-1")});
    QTRY_COMPARE(shownChanges(view->document()), shown);
    QCOMPARE(view->document(), document);

    QGuiApplication::clipboard()->setText(QStringLiteral("something else"));
    view->setFocus();
    view->selectAll();
    QCOMPARE(window->selectedText(), copied);
    QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), copied.isEmpty() ? QStringLiteral("something else") : copied);
}

void TestQuillvaneWindow::copyGivesThePlainText_data()
{
    QTest::addColumn<QString>("view");
    QTest::newRow("plain") << QStringLiteral("Plain");
    QTest::newRow("formatted") << QStringLiteral("Formatted");
    QTest::newRow("changes") << QStringLiteral("Changes");
}

void TestQuillvaneWindow::copyGivesThePlainText()
{
    QFETCH(QString, view);
    auto window = openWindow();
    QVERIFY(window);
    window->setCapturedSelection(QStringLiteral("Here is the text: fix it."));
    apply(*window,
        {QStringLiteral("prompt:Fix"), QStringLiteral("run"), QStringLiteral("stream:") + kMarkdownAnswer,
            QStringLiteral("finish:c-1")});
    QTest::mouseClick(viewButton(*window, view), Qt::LeftButton);
    QCOMPARE(formattedView(*window)->isVisible(), view == QLatin1String("Formatted"));
    QCOMPARE(changesView(*window)->isVisible(), view == QLatin1String("Changes"));
    QGuiApplication::clipboard()->setText(QStringLiteral("something else"));

    QTest::mouseClick(Parts(*window).copy, Qt::LeftButton);

    QCOMPARE(QGuiApplication::clipboard()->text(QClipboard::Clipboard), kMarkdownAnswer);
    QCOMPARE(Parts(*window).status->text(), kCopied);
}

void TestQuillvaneWindow::longParagraphCopiesWhole_data()
{
    QTest::addColumn<QString>("answer");
    const QString words = QStringLiteral("10\u00A0000\u00A0km and \u00AB\u202Fun mot\u202F\u00BB, ");
    QTest::newRow("words without a line break") << words.repeated(400);
    QTest::newRow("no blank at all, emoji across the hard limit")
        << QStringLiteral("x").repeated(4095) + QStringLiteral("\U0001F469\u200D\U0001F4BB").repeated(3000);
    QTest::newRow("line separators and a line break between long paragraphs") << words.repeated(150)
            + QStringLiteral("\u2028") + words.repeated(150) + QStringLiteral("\n") + words.repeated(150);
}

// Shown in blocks, a long paragraph is still copied as it came: whole, from any place to any
// other, Copy, Ctrl+C and what the window reports as selected alike.
void TestQuillvaneWindow::longParagraphCopiesWhole()
{
    QFETCH(QString, answer);
    auto window = openWindow();
    QVERIFY(window);
    Parts parts(*window);
    apply(*window, {QStringLiteral("free"), QStringLiteral("type:Ask"), QStringLiteral("send")});
    for (qsizetype at = 0; at < answer.size(); at += 1000)
        apply(*window, {QStringLiteral("stream:") + answer.mid(at, 1000)});
    apply(*window, {QStringLiteral("finish:c-1")});
    QVERIFY2(parts.response->document()->blockCount() > 2, "the paragraph is shown in one block");

    parts.response->setFocus();
    parts.response->selectAll();
    QCOMPARE(window->selectedText(), answer);
    QGuiApplication::clipboard()->setText(QStringLiteral("something else"));
    QTest::keyClick(parts.response, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), answer);
    QTest::mouseClick(parts.copy, Qt::LeftButton);
    QCOMPARE(QGuiApplication::clipboard()->text(), answer);

    // From inside the first block to inside the third: what lies between, without the breaks.
    const int firstBreak = parts.response->document()->firstBlock().length() - 1;
    const int secondBreak = firstBreak + parts.response->document()->firstBlock().next().length();
    QTextCursor part(parts.response->document());
    part.setPosition(firstBreak - 7);
    part.setPosition(secondBreak + 9, QTextCursor::KeepAnchor);
    parts.response->setTextCursor(part);
    const QString expected = answer.mid(firstBreak - 7, secondBreak - firstBreak + 14);
    QCOMPARE(window->selectedText(), expected);
    QTest::keyClick(parts.response, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), expected);
}

void TestQuillvaneWindow::longParagraphCopiesWholeFromChanges_data()
{
    longParagraphCopiesWhole_data();
}

// The Changes view shows a long paragraph in blocks too; copied, it is the answer as it came.
void TestQuillvaneWindow::longParagraphCopiesWholeFromChanges()
{
    QFETCH(QString, answer);
    auto window = openWindow();
    QVERIFY(window);
    // The answer's first word was selected: the rest of it is one long insertion.
    window->setCapturedSelection(TextTokenizer::tokens(answer).constFirst());
    window->showView(AnswerView::Changes);
    QTextEdit *view = changesView(*window);
    QVERIFY(view->isVisible());
    apply(*window, {QStringLiteral("prompt:Go on"), QStringLiteral("run")});
    for (qsizetype at = 0; at < answer.size(); at += 1000) {
        apply(*window, {QStringLiteral("stream:") + answer.mid(at, 1000)});
        QCoreApplication::processEvents();
    }
    apply(*window, {QStringLiteral("finish:c-1")});
    const QTextDocument *document = view->document();
    const auto *changes = static_cast<ChangesView *>(view);
    QTRY_VERIFY(document->characterCount() > answer.size() && !changes->isComparing());
    QVERIFY2(document->blockCount() > 3, "the paragraph is shown in one block");

    view->setFocus();
    view->selectAll();
    QCOMPARE(window->selectedText(), answer);
    QGuiApplication::clipboard()->setText(QStringLiteral("something else"));
    QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), answer);

    // From inside the first block to inside the third: what lies between, without the breaks.
    const int firstBreak = document->firstBlock().length() - 1;
    const int secondBreak = firstBreak + document->firstBlock().next().length();
    QTextCursor part(view->document());
    part.setPosition(firstBreak - 7);
    part.setPosition(secondBreak + 9, QTextCursor::KeepAnchor);
    view->setTextCursor(part);
    const QString expected = answer.mid(firstBreak - 7, secondBreak - firstBreak + 14);
    QCOMPARE(window->selectedText(), expected);
    QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), expected);
}

// Another long answer stepped to (\u2039 2 of 3 \u203A) is not shown as the one before while it is
// formatted: the view says it is formatting.
void TestQuillvaneWindow::steppedToLongAnswerSaysItIsFormatting()
{
    AnswerText source;
    FormattedAnswerView view(&source);
    view.resize(600, 400);
    view.show();
    source.setText(QStringLiteral("The first answer, *long* enough to be formatted elsewhere.\n\n").repeated(200));
    QTRY_VERIFY(!view.isRendering() && view.document()->toPlainText().startsWith(QStringLiteral("The first")));

    source.setText(QStringLiteral("The second answer, with **more** words in it than the first.\n\n").repeated(2000));
    QVERIFY(QTest::qWaitFor([&view] { return view.isRendering(); }));
    QCOMPARE(view.document()->toPlainText(), QStringLiteral("Formatting the answer\u2026"));
    QTRY_VERIFY_WITH_TIMEOUT(
        !view.isRendering() && view.document()->toPlainText().startsWith(QStringLiteral("The second")), 20000);
}

void TestQuillvaneWindow::imagesAreNeverFetched()
{
    // Any connection to this server would be a fetched image.
    QTcpServer imageServer;
    QVERIFY(imageServer.listen(QHostAddress::LocalHost));
    int connections = 0;
    connect(&imageServer, &QTcpServer::newConnection, &imageServer, [&imageServer, &connections] {
        while (QTcpSocket *socket = imageServer.nextPendingConnection()) {
            ++connections;
            socket->deleteLater();
        }
    });
    const QString server = QStringLiteral("127.0.0.1:%1").arg(imageServer.serverPort());
    // A real picture on the local disk, which the view must not read either.
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString localPicture = folder.filePath(QStringLiteral("picture.png"));
    QImage picture(8, 8, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    QVERIFY(picture.save(localPicture));

    const QString answer = QStringLiteral("Charts:\n\n![chart](http://%1/chart.png)\n\n"
                                          "![logo](https://%1/logo.png \"Logo\")\n\n"
                                          "<img src=\"http://%1/raw.png\">\n\n"
                                          "![local](%2) and ![file](file://%2)\n\n"
                                          "[![linked](http://%1/linked.png)](https://docs.example.test/)\n\n"
                                          "![bundled](qrc:/resources/clipboard.png)\n")
                               .arg(server, localPicture);
    const auto views = formattedChosen();
    auto window = openWindow(views);
    QVERIFY(window);
    QTextBrowser *view = formattedView(*window);
    apply(*window,
        {QStringLiteral("prompt:Draw"), QStringLiteral("run"), QStringLiteral("stream:") + answer,
            QStringLiteral("finish:c-1")});
    QTRY_VERIFY(view->document()->toPlainText().contains(QStringLiteral("Charts:")));

    // Each picture is shown by its description; no image is left in the document to look up.
    const QString shown = view->document()->toPlainText();
    for (const char *alt : {"[chart]", "[logo]", "[local]", "[file]", "[linked]", "[bundled]"})
        QVERIFY2(shown.contains(QLatin1String(alt)), qPrintable(shown));
    QVERIFY2(shown.contains(QStringLiteral("<img src=")), qPrintable(shown));
    for (QTextBlock block = view->document()->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it)
            QVERIFY(!it.fragment().charFormat().isImageFormat());
    }
    // Painting and laying out the whole answer asks for nothing either.
    view->document()->documentLayout()->documentSize();
    QVERIFY(!window->grab().isNull());
    QTest::qWait(200);
    QCOMPARE(connections, 0);

    // Should anything still ask, the document yields nothing, not even for files and resources
    // that exist.
    const QList<QUrl> addresses{QUrl(QStringLiteral("http://%1/chart.png").arg(server)),
        QUrl(QStringLiteral("https://%1/logo.png").arg(server)), QUrl::fromLocalFile(localPicture), QUrl(localPicture),
        QUrl(QStringLiteral("qrc:/resources/clipboard.png")),
        QUrl(QStringLiteral("data:image/png;base64,iVBORw0KGgo="))};
    for (const QUrl &address : addresses) {
        for (int type : {QTextDocument::ImageResource, QTextDocument::StyleSheetResource, QTextDocument::HtmlResource})
            QVERIFY2(!view->document()->resource(type, address).isValid(), qPrintable(address.toString()));
    }
    QCOMPARE(connections, 0);
}

void TestQuillvaneWindow::linksOpenOnlyHttpsOnClick_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("opens");
    QTest::newRow("https") << QStringLiteral("https://docs.example.test/page?x=1") << true;
    QTest::newRow("https, upper-case scheme") << QStringLiteral("HTTPS://docs.example.test/") << true;
    QTest::newRow("http") << QStringLiteral("http://docs.example.test/page") << false;
    QTest::newRow("file") << QStringLiteral("file:///etc/passwd") << false;
    QTest::newRow("mailto") << QStringLiteral("mailto:someone@example.test") << false;
    QTest::newRow("javascript") << QStringLiteral("javascript:alert(1)") << false;
    QTest::newRow("relative") << QStringLiteral("docs/page.html") << false;
    QTest::newRow("https without host") << QStringLiteral("https:/page") << false;
}

void TestQuillvaneWindow::linksOpenOnlyHttpsOnClick()
{
    QFETCH(QString, address);
    QFETCH(bool, opens);
    for (const char *scheme : {"https", "http", "file", "mailto", "javascript"})
        QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &m_urlCatcher, "openUrl");
    const auto views = formattedChosen();
    auto window = openWindow(views);
    QVERIFY(window);
    QTextBrowser *view = formattedView(*window);
    apply(*window,
        {QStringLiteral("prompt:Go"), QStringLiteral("run"),
            QStringLiteral("stream:Read [the page](") + address + QStringLiteral(") today."),
            QStringLiteral("finish:c-1")});
    QTRY_VERIFY(view->document()->toPlainText().contains(QStringLiteral("the page")));
    const QPoint link = linkPoint(view, QStringLiteral("the page"));
    QCOMPARE(view->anchorAt(link), address);
    // Shown, laid out and pointed at, a link opens nothing.
    QTest::mouseMove(view->viewport(), link);
    QCoreApplication::processEvents();
    QVERIFY(m_urlCatcher.urls.isEmpty());

    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::KeyboardModifiers(), link);

    if (opens) {
        QCOMPARE(m_urlCatcher.urls.size(), 1);
        QCOMPARE(m_urlCatcher.urls.first(), QUrl(address));
    } else {
        QVERIFY2(m_urlCatcher.urls.isEmpty(), qPrintable(m_urlCatcher.urls.value(0).toString()));
    }
    // The view itself never follows a link.
    QVERIFY(view->source().isEmpty());
    QVERIFY(view->document()->toPlainText().contains(QStringLiteral("Read the page today.")));
}

void TestQuillvaneWindow::streamedAnswerRendersLikeTheWholeAnswer()
{
    const auto views = formattedChosen();
    auto streamed = openWindow(views);
    auto whole = openWindow(views);
    QVERIFY(streamed && whole);
    QTextBrowser *view = formattedView(*streamed);
    apply(*streamed, {QStringLiteral("prompt:Go"), QStringLiteral("run")});
    apply(*whole,
        {QStringLiteral("prompt:Go"), QStringLiteral("run"),
            QStringLiteral("success:") + kMarkdownAnswer + QStringLiteral("|c-1")});

    // Cut inside the bold marks, the list, the code fence and the link.
    const QList<int> cuts{14, 20, 41, 75, 86, 98, 120};
    int from = 0;
    for (int cut : cuts) {
        const QPointer<QTextDocument> before = view->document();
        apply(*streamed, {QStringLiteral("stream:") + kMarkdownAnswer.mid(from, cut - from)});
        from = cut;
        // Not rendered inside the piece's handler; the timer gathers pieces.
        QCOMPARE(view->document(), before.data());
        QTRY_VERIFY(view->document() != before.data());
        QCOMPARE(before.data(), nullptr);
    }
    // A burst of pieces is rendered once, after the burst.
    const QPointer<QTextDocument> beforeBurst = view->document();
    for (const QChar character : kMarkdownAnswer.mid(from))
        apply(*streamed, {QStringLiteral("stream:") + character});
    QCOMPARE(view->document(), beforeBurst.data());
    apply(*streamed, {QStringLiteral("finish:c-1")});

    QTextBrowser *wholeView = formattedView(*whole);
    QTRY_VERIFY(wholeView->document()->toPlainText().contains(QStringLiteral("the docs")));
    QTRY_COMPARE(view->document()->toPlainText(), wholeView->document()->toPlainText());
    QCOMPARE(view->document()->toHtml(), wholeView->document()->toHtml());
    QCOMPARE(Parts(*streamed).response->toPlainText(), kMarkdownAnswer);
}

void TestQuillvaneWindow::formattedScrollFollowsTheEndOrKeepsThePlace()
{
    const auto views = formattedChosen();
    auto window = openWindow(views);
    QVERIFY(window);
    QTextBrowser *view = formattedView(*window);
    QScrollBar *bar = view->verticalScrollBar();
    apply(*window, {QStringLiteral("free"), QStringLiteral("type:Go"), QStringLiteral("send")});
    int line = 0;
    // Long pieces, so the view lays out each new document in several steps.
    const auto streamLines = [this, &window, &line, view](int count) {
        QString piece;
        for (int i = 0; i < count; ++i, ++line)
            piece += QStringLiteral("%1. item number %1 of a long list, long enough to fill a line or two\n")
                         .arg(line + 1);
        const QPointer<QTextDocument> before = view->document();
        apply(*window, {QStringLiteral("stream:") + piece});
        // A long answer is rendered off the GUI thread: its document comes when that is done.
        const auto *formatted = static_cast<FormattedAnswerView *>(view);
        return QTest::qWaitFor(
            [&before, view, formatted] { return view->document() != before.data() && !formatted->isRendering(); });
    };

    // At the end, the view follows the end.
    QVERIFY(streamLines(60));
    QVERIFY(bar->maximum() > 0);
    QTRY_COMPARE(bar->value(), bar->maximum());
    QVERIFY(streamLines(120));
    QTRY_COMPARE(bar->value(), bar->maximum());
    QVERIFY(view->document()->toPlainText().contains(QStringLiteral("item number 180 ")));

    // The reader scrolls up: the place stays while the answer grows and after it ends.
    bar->setValue(bar->maximum() / 3);
    const int place = bar->value();
    const int shorterEnd = bar->maximum();
    QVERIFY(streamLines(120));
    QVERIFY(streamLines(5));
    QTRY_VERIFY(bar->maximum() > shorterEnd);
    QCOMPARE(bar->value(), place);
    apply(*window, {QStringLiteral("finish:c-1")});
    QTest::qWait(150);
    QCOMPARE(bar->value(), place);

    // Back at the end, it follows again.
    bar->triggerAction(QAbstractSlider::SliderToMaximum);
    QVERIFY(streamLines(30));
    QTRY_COMPARE(bar->value(), bar->maximum());
    QVERIFY(bar->maximum() > shorterEnd);

    // A new answer is followed from its start, wherever the reader left the last one.
    bar->setValue(bar->pageStep());
    QVERIFY(bar->value() > 0 && bar->value() < bar->maximum());
    apply(*window, {QStringLiteral("finish:c-2"), QStringLiteral("send")});
    line = 0;
    QVERIFY(streamLines(60));
    QVERIFY(bar->maximum() > 0);
    QTRY_COMPARE(bar->value(), bar->maximum());
    QVERIFY(!view->document()->toPlainText().contains(QStringLiteral("item number 61 ")));
}

void TestQuillvaneWindow::formattedSelectionSurvivesNewPieces()
{
    const auto views = formattedChosen();
    auto window = openWindow(views);
    QVERIFY(window);
    QTextBrowser *view = formattedView(*window);
    apply(*window, {QStringLiteral("prompt:Go"), QStringLiteral("run"), QStringLiteral("stream:Hello **world**")});
    QTRY_COMPARE(view->document()->toPlainText(), QStringLiteral("Hello world"));

    QTextCursor selection(view->document());
    selection.setPosition(6);
    selection.setPosition(11, QTextCursor::KeepAnchor);
    view->setTextCursor(selection);
    const QPointer<QTextDocument> before = view->document();
    apply(*window, {QStringLiteral("stream:, and more")});
    QTRY_VERIFY(view->document() != before.data());

    QCOMPARE(view->document()->toPlainText(), QStringLiteral("Hello world, and more"));
    QCOMPARE(view->textCursor().selectedText(), QStringLiteral("world"));
}

void TestQuillvaneWindow::escapeInFormattedViewCloses()
{
    const auto views = formattedChosen();
    auto window = openWindow(views);
    QVERIFY(window);
    apply(*window, {QStringLiteral("prompt:Go"), QStringLiteral("run"), QStringLiteral("stream:Some *text*")});
    QTextBrowser *view = formattedView(*window);
    view->setFocus();
    QTest::keyClick(view, Qt::Key_Escape);
    QVERIFY(!window->isVisible());
}

void TestQuillvaneWindow::escapeWithTypingAsksAgain_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<int>("escapesToClose");

    const QString free = QStringLiteral("free");
    QTest::newRow("free prompt, nothing typed") << QStringList{free} << 1;
    QTest::newRow("free prompt, typed") << QStringList{free, QStringLiteral("type:Draft")} << 2;
    QTest::newRow("nothing selected, nothing typed") << QStringList{QStringLiteral("unsent:Shorten:\n\n")} << 1;
    QTest::newRow("nothing selected, typed")
        << QStringList{QStringLiteral("unsent:Shorten:\n\n"), QStringLiteral("type:a long sentence")} << 2;
    QTest::newRow("typed, then sent") << QStringList{free, QStringLiteral("type:Draft"), QStringLiteral("send")} << 1;
    QTest::newRow("typed again after sending") << QStringList{free, QStringLiteral("type:Draft"),
        QStringLiteral("send"), QStringLiteral("stream:Answer"), QStringLiteral("finish:c-1"),
        QStringLiteral("type: more")} << 2;
    QTest::newRow("a prompt key's prompt") << QStringList{QStringLiteral("prompt:Fix"), QStringLiteral("run")} << 1;
}

// A stray Escape does not throw away what the user typed: the first says so in the status
// line, the second closes.
void TestQuillvaneWindow::escapeWithTypingAsksAgain()
{
    QFETCH(QStringList, steps);
    QFETCH(int, escapesToClose);
    auto window = openWindow();
    QVERIFY(window);
    Parts parts(*window);
    QPointer<QuillvaneWindow> guard(window.get());
    apply(*window, steps);
    parts.prompt->setFocus();

    if (escapesToClose == 2) {
        QTest::keyClick(parts.prompt, Qt::Key_Escape);
        QVERIFY(window->isVisible());
        QVERIFY(parts.status->isVisible());
        QCOMPARE(parts.status->text(), QStringLiteral("Press Escape again to discard what you typed."));
        QCOMPARE(textColour(parts.status), kLightGrey);
        // Typing on takes the warning back; the next Escape warns again.
        QTest::keyClicks(parts.prompt, QStringLiteral("!"));
        QVERIFY(parts.status->text() != QStringLiteral("Press Escape again to discard what you typed."));
        QTest::keyClick(parts.prompt, Qt::Key_Escape);
        QVERIFY(window->isVisible());
        QCOMPARE(parts.status->text(), QStringLiteral("Press Escape again to discard what you typed."));
    }
    QTest::keyClick(parts.prompt, Qt::Key_Escape);
    QVERIFY(guard && !guard->isVisible());
    QTRY_VERIFY(guard.isNull());
}

void TestQuillvaneWindow::everyCharacterGoesOutAndComesBack_data()
{
    QTest::addColumn<QString>("text");

    QTest::newRow("no-break space") << QStringLiteral("10\u00A0000\u00A0km, M.\u00A0Dupont");
    QTest::newRow("narrow no-break space") << QStringLiteral("\u00AB\u202FBonjour\u202F\u00BB\u202F!");
    QTest::newRow("line separator") << QStringLiteral("one\u2028two");
    QTest::newRow("paragraph separator") << QStringLiteral("one\u2029two");
    QTest::newRow("ZWJ emoji") << QStringLiteral(
        "\U0001F469\u200D\U0001F4BB and \U0001F468\u200D\U0001F469\u200D\U0001F467");
    QTest::newRow("combining mark") << QStringLiteral("cafe\u0301 nai\u0308ve");
    QTest::newRow("right-to-left with marks")
        << QStringLiteral("\u202B\u05E9\u05DC\u05D5\u05DD\u202C \u200F\u0645\u0631\u062D\u0628\u0627\u200E 42");
    QTest::newRow("tab") << QStringLiteral("name\tvalue\n\tindented");
    QTest::newRow("CR LF") << QStringLiteral("one\r\ntwo");
}

// What a prompt key's window sends is the text it was given, and what it copies is the answer as
// it came, against the real service (which answers with the prompt itself). Typed or pasted into
// the prompt box, the text keeps every character but line ends, which become line feeds.
void TestQuillvaneWindow::everyCharacterGoesOutAndComesBack()
{
    QFETCH(QString, text);
    qputenv("QUILLVANE_SERVICE_DOMAIN", m_service.serviceDomain().toUtf8());
    m_service.setMode(LocalAssistantService::Mode::Echo);
    auto window = openWindow();
    QVERIFY(window);
    Parts parts(*window);

    const QString prompt = QStringLiteral("Translate:\n\n") + text;
    window->setPrompt(prompt);
    window->runApiCall(quillvaneSettings(m_token));
    QVERIFY(QTest::qWaitFor([&parts] { return parts.copy->isVisible(); }, 30000));
    QCOMPARE(m_service.lastRequest().prompt(), prompt);
    QCOMPARE(window->answer(), prompt);
    QTest::mouseClick(parts.copy, Qt::LeftButton);
    QCOMPARE(QGuiApplication::clipboard()->text(), prompt);
    QTextBrowser *view = formattedView(*window);
    QTest::mouseClick(formattedToggle(*window), Qt::LeftButton);
    for (const QChar c : text) {
        if (c != u'\r' && c != u'\n' && c != QChar::ParagraphSeparator && c != QChar::LineSeparator)
            QVERIFY2(view->document()->toRawText().contains(c), qPrintable(QString::number(c.unicode(), 16)));
    }
    QTest::mouseClick(plainButton(*window), Qt::LeftButton);

    // Pasted into a free prompt: the editor holds a paragraph separator, a CR or a CR LF as the
    // break between two of its lines.
    auto typed = openWindow();
    QVERIFY(typed);
    Parts typedParts(*typed);
    typed->setFreePrompt();
    QGuiApplication::clipboard()->setText(text);
    typedParts.prompt->setFocus();
    QTest::keyClick(typedParts.prompt, Qt::Key_V, Qt::ControlModifier);
    QTest::mouseClick(typedParts.send, Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([&typedParts] { return typedParts.copy->isVisible(); }, 30000));
    QString lineEnds = text;
    lineEnds.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QChar::ParagraphSeparator, u'\n');
    QCOMPARE(m_service.lastRequest().prompt(), lineEnds);
}

QTEST_MAIN(TestQuillvaneWindow)
#include "tst_quillvanewindow.moc"
