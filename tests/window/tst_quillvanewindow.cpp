// SPDX-License-Identifier: MIT
#include "api/QuillvaneApi.h"
#include "window/CustomQLabel.h"
#include "window/CustomQPushButton.h"
#include "window/QuillvaneWindow.h"

#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QDesktopServices>
#include <QLabel>
#include <QMovie>
#include <QNetworkAccessManager>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTextCursor>
#include <QUrl>
#include <QUrlQuery>

#include <algorithm>
#include <utility>

// Resources compiled into quillvane_resources; unregistered for one test to show the fallback.
static void registerResources(bool on)
{
    if (on)
        Q_INIT_RESOURCE(quillvane_resources);
    else
        Q_CLEANUP_RESOURCE(quillvane_resources);
}

namespace {

const QString kNoResponse = QStringLiteral("No response. 😔 Please try again or use a different prompt");
const QString kCopied = QStringLiteral("Response copied to clipboard!");
const QString kLightGrey = QStringLiteral("#e0e1e3");
const QString kGold = QStringLiteral("#ffd700");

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
    void sameSecondSamePhrase();
    void copyPutsResponseOnClipboard_data();
    void copyPutsResponseOnClipboard();
    void continueOpensEncodedAddress_data();
    void continueOpensEncodedAddress();
    void errorTextIsGold_data();
    void errorTextIsGold();
    void missingStyleSheetKeepsDefaultLook();

private:
    OpenWindow openWindow();
    void apply(QuillvaneWindow &window, const QStringList &steps);

    QString m_token = QStringLiteral("token-1");
    QTcpServer m_silentService;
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
    qputenv("QUILLVANE_SERVICE_DOMAIN", QByteArray("127.0.0.1:") + QByteArray::number(m_silentService.serverPort()));
    qputenv("QUILLVANE_CHAT_URL", "https://chat.example.test/");
}

void TestQuillvaneWindow::cleanup()
{
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    m_urlCatcher.urls.clear();
}

OpenWindow TestQuillvaneWindow::openWindow()
{
    OpenWindow window(new QuillvaneWindow(m_network, [this] { return m_token; }));
    if (!QTest::qWaitForWindowExposed(window.get()))
        return OpenWindow();
    return window;
}

// Steps: "prompt:<text>" (plugin gives a prompt), "free" (plugin opens a free prompt),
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
        } else if (verb == QLatin1String("type")) {
            parts.prompt->setFocus();
            QTest::keyClicks(parts.prompt, arg);
        } else if (verb == QLatin1String("run")) {
            window.runApiCall(QStringLiteral("token-1"));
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
    QVERIFY(!window->styleSheet().isEmpty());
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
    QTest::newRow("Waiting, prompt button") << QStringList{QStringLiteral("prompt:Fix"), QStringLiteral("run")}
        << true << "Fix" << false << true << true << "phrase" << kLightGrey << false << false << QString() << "-";
    QTest::newRow("Waiting, Send Prompt") << freeSend
        << false << "Hi" << true << false << true << "phrase" << kLightGrey << false << false << QString() << "-";
    QTest::newRow("Streaming") << freeSend + QStringList{QStringLiteral("stream:Hel"), QStringLiteral("stream:lo")}
        << false << "Hi" << true << false << true << "phrase" << kLightGrey << false << false << "Hello" << "-";
    QTest::newRow("Streaming, finished without id")
        << freeSend + QStringList{QStringLiteral("stream:Hel"), QStringLiteral("finish:")}
        << false << "Hi" << true << false << true << "phrase" << kLightGrey << false << false << "Hel" << "-";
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
        << false << "Hi" << true << true << false << QString() << kLightGrey << true << true << "Whole answer" << "";
    QTest::newRow("Failed") << freeSend + QStringList{QStringLiteral("stream:Part"), QStringLiteral("error:Service said no")}
        << false << "Hi" << true << true << false << "Service said no" << kGold << false << false << "Part" << "-";
    QTest::newRow("Failed after an answer keeps copy and continue")
        << freeSend + QStringList{QStringLiteral("finish:c-4"), QStringLiteral("send"), QStringLiteral("error:Down")}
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

void TestQuillvaneWindow::sameSecondSamePhrase()
{
    // The phrase depends on the time in whole seconds; retry until two requests fall into one.
    for (int attempt = 0; attempt < 5; ++attempt) {
        auto first = openWindow();
        auto second = openWindow();
        QVERIFY(first && second);
        const qint64 before = QDateTime::currentSecsSinceEpoch();
        first->runApiCall(QStringLiteral("token-1"));
        second->runApiCall(QStringLiteral("token-1"));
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
    QTest::newRow("while a new answer streams")
        << QStringList{QStringLiteral("finish:c-1"), QStringLiteral("send"), QStringLiteral("stream:New")} << kLightGrey
        << true;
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
    QTest::newRow("empty") << QString() << QStringLiteral("https://chat.example.test/?c=");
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

void TestQuillvaneWindow::missingStyleSheetKeepsDefaultLook()
{
    registerResources(false);
    QTest::ignoreMessage(QtDebugMsg, "Unable to load style_dark.qss!");
    auto window = openWindow();
    registerResources(true);
    QVERIFY(window);
    QVERIFY(window->styleSheet().isEmpty());
    QVERIFY(Parts(*window).complete());
}

QTEST_MAIN(TestQuillvaneWindow)
#include "tst_quillvanewindow.moc"
