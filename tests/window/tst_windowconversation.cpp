// SPDX-License-Identifier: MIT
// A window talking to an OpenAI-compatible service (the local service's /v1 API over real
// HTTPS): the conversation stays in the window, and every way a reply can end shows.
#include "api/Conversation.h"
#include "api/ServiceClient.h"
#include "window/CustomQLabel.h"
#include "window/CustomQPushButton.h"
#include "window/QuillvaneWindow.h"

#include "LocalAssistantService.h"
#include "PromptWindows.h"

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QMovie>
#include <QNetworkAccessManager>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTest>
#include <QSignalSpy>
#include <QToolButton>

#include <algorithm>

#include <memory>

namespace {

using PromptWindows::button;
using PromptWindows::editors;
using PromptWindows::statusLabel;

using OpenAiMode = LocalAssistantService::OpenAiMode;

// The service is told to expect this key in initTestCase() and every test starts with it in its
// settings, so both ends must take it from here.
const QString kKey = QStringLiteral("sk-window-5e6f");
const QString kContinue = QStringLiteral("  ✨ Continue Conversation  ");
// Written in lower case because QColor::name(), which textColour() returns, gives "#rrggbb" in
// lower case, and the tests compare the strings as they are.
const QString kGold = QStringLiteral("#ffd700");
// The ampersand is part of a Qt button's text and marks its shortcut letter, so a look-up by text
// has to include it.
const QString kTryAgain = QStringLiteral("&Try again");
const QString kReplace = QStringLiteral("&Replace selection");
const QString kInsert = QStringLiteral("&Insert after selection");

// The "‹ 2 of 3 ›" steps: the label between the two arrows.
QString answerPosition(QuillvaneWindow &window)
{
    // Empty stands for both a missing and a hidden label, so comparing with QString() asks whether
    // the steps are off the screen, not whether they exist.
    const auto *label = window.findChild<QLabel *>(QStringLiteral("answerPosition"));
    return label && label->isVisible() ? label->text() : QString();
}

// Matches the whole text and also finds a hidden arrow. Callers use the result at once, so call it
// only where the window has its arrows: null would crash the test.
QToolButton *arrow(QuillvaneWindow &window, const QString &text)
{
    for (QToolButton *candidate : window.findChildren<QToolButton *>()) {
        if (candidate->text() == text)
            return candidate;
    }
    return nullptr;
}

// Builds the service's answer as the window shows it. The count is that of the request: 1 for a
// first prompt, 3 for the first follow-up (prompt, answer, prompt), 5 for the next. Line breaks in
// the prompt come back as a space, so callers pass "Fix this: teh cat" for a prompt sent with a
// blank line in it. The prompt is filled in first and must hold no %1 or %2 of its own, or the
// count would land there too.
QString answerTo(const QString &prompt, int messages)
{
    return QStringLiteral("Local development answer, not a real model.\nYou sent: \u201C%1\u201D\nModel: local-small, "
                          "messages: %2.")
        .arg(prompt)
        .arg(messages);
}

QString textColour(QWidget *widget)
{
    // A style sheet's colour reaches the palette when the widget is polished; read before that,
    // the palette could still give the default colour.
    widget->ensurePolished();
    return widget->palette().color(widget->foregroundRole()).name();
}

QJsonArray messagesOf(const LocalServiceRequest &request)
{
    // A body without "messages" gives an empty array, so a malformed request fails the comparison
    // instead of crashing the test.
    return request.json().value("messages").toArray();
}

// One entry of the expected "messages" array. QJsonObject compares by keys and values, so the
// order in which a request writes them does not matter.
QJsonObject message(const char *role, const QString &content)
{
    return QJsonObject{{"role", QLatin1String(role)}, {"content", content}};
}

} // namespace

// One local service and one network manager serve all tests, while each test opens its own
// windows. What a test changes in the service's mode or in m_settings is put back by init(), and
// requests pile up in the service, so tests look at the last one or at how far the count grew.
class TestWindowConversation final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // Qt Test runs this before every test function and again before every data row, so a row never
    // sees the mode or settings of the one before.
    void init();

    void followUpsCarryTheConversation();
    void freePromptConversation();
    // Qt Test pairs the slots by name: the one ending in _data fills the table, then the one
    // without it runs once for each row.
    void cutShortAnswerStaysWithAGoldNote_data();
    void cutShortAnswerStaysWithAGoldNote();
    void keyOverPlainHttpIsNotSent();
    void tryAgainKeepsEveryAnswer();
    void answerCompletingMovesNoBox_data();
    void answerCompletingMovesNoBox();
    void answerGoesBackToTheSelection_data();
    void answerGoesBackToTheSelection();
    void windowShowsAConversationThatRan_data();
    void windowShowsAConversationThatRan();

private:
    // Null when the window did not come up in time, so each caller checks the result before using
    // it.
    std::unique_ptr<QuillvaneWindow> openWindow();
    std::unique_ptr<QuillvaneWindow> showWindow(std::unique_ptr<QuillvaneWindow> window);
    bool waitForContinue(QuillvaneWindow &window);
    void saveLook(QuillvaneWindow &window, const QString &name);

    LocalAssistantService m_service;
    // Windows and conversations refer to this manager and do not own it, so it has to outlive
    // them; they are opened and destroyed within a test.
    QNetworkAccessManager m_network;
    // The windows read this through a function that captures the test object, not from a copy, so
    // a change here counts from the next send.
    ServiceSettings m_settings;
};

void TestWindowConversation::initTestCase()
{
    // If this fails, Qt Test skips the test functions, so none of them has to check that the
    // service runs.
    QVERIFY2(m_service.start(), qPrintable(m_service.errorString()));
    m_service.setOpenAiKey(kKey);
    // The service speaks HTTPS with a certificate of its own. Its path is handed over through the
    // environment before the first window opens, ahead of any request.
    qputenv("QUILLVANE_CA_CERTIFICATES", m_service.certificatePath().toLocal8Bit());
    // Saving a pixmap does not create folders, so without this every saveLook() would fail on a
    // fresh build tree. An existing folder is fine.
    QDir().mkpath(QStringLiteral(QUILLVANE_SCREENSHOT_DIR));
}

void TestWindowConversation::init()
{
    // The service outlives the tests, so a mode such as Cut or ServerError left by one would
    // otherwise spoil the answers of the next.
    m_service.setOpenAiMode(OpenAiMode::Answer);
    // Starts from defaults, not from the last test's values: keyOverPlainHttpIsNotSent() leaves
    // another base URL behind.
    m_settings = ServiceSettings();
    m_settings.service = ServiceSettings::Service::OpenAi;
    m_settings.openAiBaseUrl = m_service.openAiBaseUrl();
    m_settings.openAiModel = QStringLiteral("local-small");
    m_settings.openAiApiKey = kKey;
}

std::unique_ptr<QuillvaneWindow> TestWindowConversation::openWindow()
{
    // Asked at each send, as the plugin is: a test may change the settings between sends.
    return showWindow(std::make_unique<QuillvaneWindow>(m_network, [this] { return m_settings; }));
}

std::unique_ptr<QuillvaneWindow> TestWindowConversation::showWindow(std::unique_ptr<QuillvaneWindow> window)
{
    // One fixed size for every window keeps the screenshots comparable and gives the tests that
    // measure places the same layout to start from.
    window->resize(820, 560);
    // There is no show() here: the wait can pass only for a window that shows itself. On a timeout
    // the window is destroyed on return and the caller gets null.
    if (!QTest::qWaitForWindowExposed(window.get()))
        return nullptr;
    return window;
}

// Waits up to 30 seconds for Continue, which appears only once an answer is whole. It returns at
// once if the button is already visible, so after a second send it proves something only because
// sending hides the button first; freePromptConversation() checks that it does.
bool TestWindowConversation::waitForContinue(QuillvaneWindow &window)
{
    CustomQPushButton *continueButton = button(window, kContinue);
    return QTest::qWaitFor([continueButton] { return continueButton->isVisible(); }, 30000);
}

void TestWindowConversation::saveLook(QuillvaneWindow &window, const QString &name)
{
    // Lets pending layout and style changes take effect, so the picture shows the state just
    // tested and not the one before.
    QCoreApplication::processEvents();
    // QVERIFY leaves only this function: a picture that cannot be saved marks the test as failed,
    // but the calling test runs on to its next line.
    QVERIFY(window.grab().save(QStringLiteral(QUILLVANE_SCREENSHOT_DIR "/window-%1.png").arg(name)));
}

// A prompt key's window: Continue opens the prompt for a follow-up instead of a chat page,
// and each follow-up carries every exchange before it.
void TestWindowConversation::followUpsCarryTheConversation()
{
    auto window = openWindow();
    QVERIFY(window);
    // The order of the editors is relied on throughout: index 0 is the prompt, index 1 the answer.
    QPlainTextEdit *prompt = editors(*window).at(0);
    QPlainTextEdit *response = editors(*window).at(1);
    CustomQPushButton *send = button(*window, QStringLiteral("Send Prompt"));
    CustomQPushButton *continueButton = button(*window, kContinue);

    const QString first = QStringLiteral("Fix this:\n\nteh cat");
    window->setPrompt(first);
    window->runApiCall(m_settings);
    QVERIFY(waitForContinue(*window));
    QCOMPARE(response->toPlainText(), answerTo(QStringLiteral("Fix this: teh cat"), 1));
    QVERIFY(send->isHidden());
    QVERIFY(prompt->isReadOnly());

    continueButton->click();
    QVERIFY(prompt->toPlainText().isEmpty());
    QVERIFY(!prompt->isReadOnly());
    QVERIFY(prompt->hasFocus());
    QVERIFY(send->isVisible() && send->isEnabled());
    QVERIFY(continueButton->isHidden());
    // The answer stays in view until the next one comes.
    QCOMPARE(response->toPlainText(), answerTo(QStringLiteral("Fix this: teh cat"), 1));
    saveLook(*window, "follow-up");

    QTest::keyClicks(prompt, QStringLiteral("Shorter, please."));
    // Taken just before the click, so that the check after the answer shows that one click sent
    // exactly one request, whatever earlier tests sent.
    const int before = m_service.requests().size();
    send->click();
    // Checked before any event is handled: the button has to go grey within the click itself, or a
    // quick second click could send the prompt twice.
    QVERIFY(!send->isEnabled());
    QVERIFY(waitForContinue(*window));
    QCOMPARE(m_service.requests().size(), before + 1);
    // The prompt goes out with its own line breaks, though the answer quotes it on one line; hence
    // first here, but the one-line form inside answerTo().
    QCOMPARE(messagesOf(m_service.lastRequest()),
        (QJsonArray{message("user", first), message("assistant", answerTo(QStringLiteral("Fix this: teh cat"), 1)),
            message("user", QStringLiteral("Shorter, please."))}));
    QCOMPARE(response->toPlainText(), answerTo(QStringLiteral("Shorter, please."), 3));
    QCOMPARE(prompt->toPlainText(), QStringLiteral("Shorter, please."));
    saveLook(*window, "follow-up-answered");

    continueButton->click();
    QTest::keyClicks(prompt, QStringLiteral("Thanks."));
    send->click();
    QVERIFY(waitForContinue(*window));
    const QJsonArray third = messagesOf(m_service.lastRequest());
    // Two finished exchanges of two messages each, plus the new prompt: 2 × 2 + 1 = 5. Index 3 is
    // then the second answer and index 4 the new prompt.
    QCOMPARE(third.size(), 5);
    QCOMPARE(third.at(3), QJsonValue(message("assistant", answerTo(QStringLiteral("Shorter, please."), 3))));
    QCOMPARE(third.at(4), QJsonValue(message("user", QStringLiteral("Thanks."))));
}

// A free prompt sent twice without Continue starts afresh each time; a failed follow-up can
// be sent again and the conversation before it is kept.
void TestWindowConversation::freePromptConversation()
{
    auto window = openWindow();
    QVERIFY(window);
    window->setFreePrompt();
    QPlainTextEdit *prompt = editors(*window).at(0);
    CustomQPushButton *send = button(*window, QStringLiteral("Send Prompt"));

    QTest::keyClicks(prompt, QStringLiteral("One"));
    send->click();
    QVERIFY(waitForContinue(*window));
    // The text "One" is still in the editor and is sent again as it stands. Had the first exchange
    // been carried along, the request would hold three messages instead of the one checked below.
    send->click();
    // Not to be continued before the new answer is whole.
    QVERIFY(button(*window, kContinue)->isHidden());
    QVERIFY(waitForContinue(*window));
    QCOMPARE(messagesOf(m_service.lastRequest()), (QJsonArray{message("user", QStringLiteral("One"))}));

    button(*window, kContinue)->click();
    QTest::keyClicks(prompt, QStringLiteral("Two"));
    m_service.setOpenAiMode(OpenAiMode::ServerError);
    send->click();
    QLabel *status = statusLabel(*window);
    // Waits for the service's own error text, since Continue does not appear after a failure and
    // waitForContinue() would run into its time limit.
    QVERIFY(QTest::qWaitFor(
        [status] { return status->text() == QLatin1String("The local model failed on purpose."); }, 30000));
    QVERIFY(send->isEnabled());
    m_service.setOpenAiMode(OpenAiMode::Answer);
    // Nothing is typed again: the failed prompt must still be in the editor. It was sent twice,
    // yet "Two" may appear only once in the request, so a failed exchange must leave no trace in
    // the conversation.
    send->click();
    QVERIFY(waitForContinue(*window));
    QCOMPARE(messagesOf(m_service.lastRequest()),
        (QJsonArray{message("user", QStringLiteral("One")), message("assistant", answerTo(QStringLiteral("One"), 1)),
            message("user", QStringLiteral("Two"))}));
}

void TestWindowConversation::cutShortAnswerStaysWithAGoldNote_data()
{
    // The mode travels through the table as an int and is cast back to OpenAiMode in the test.
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("note");
    QTest::addColumn<QString>("look"); // screenshot name, or empty

    const QString whole = answerTo(QStringLiteral("Tell me more"), 1);
    // The connection ends after the second line of the answer, so the "Model:" line never comes,
    // while the line break before it stays in the expected text.
    QTest::newRow("connection cut") << int(OpenAiMode::Cut)
                                    << QStringLiteral("Local development answer, not a real model.\nYou sent: "
                                                      "\u201CTell me more\u201D\n")
                                    << "The answer was cut short: the connection ended before it was complete."
                                    << "cut-short";
    // From here on the text arrives complete. Only the way the service ends it differs, so these
    // rows show that the ending decides, not the length of what came.
    QTest::newRow("length") << int(OpenAiMode::Length) << whole
                            << "The answer was cut short by the service's length limit."
                            << "cut-by-length";
    QTest::newRow("content filter") << int(OpenAiMode::ContentFilter) << whole
                                    << "The answer was cut short by the service's content filter."
                                    << "";
    QTest::newRow("[DONE] without a reason")
        << int(OpenAiMode::WithoutReason) << whole
        << "The answer may be incomplete: the service ended it without saying it was finished."
        << "";
}

// Only an answer the service ends with "stop" is whole; any other stays in view with a gold
// note, and the request counts as failed.
void TestWindowConversation::cutShortAnswerStaysWithAGoldNote()
{
    QFETCH(int, mode);
    QFETCH(QString, answer);
    QFETCH(QString, note);
    QFETCH(QString, look);

    m_service.setOpenAiMode(OpenAiMode(mode));
    auto window = openWindow();
    QVERIFY(window);
    QList<RequestOutcome> outcomes;
    // Only the second hook is set; it receives how the request ended.
    window->setRequestHooks({}, [&outcomes](RequestOutcome outcome) { outcomes.append(outcome); });
    window->setPrompt(QStringLiteral("Tell me more"));
    window->runApiCall(m_settings);
    QLabel *status = statusLabel(*window);
    // Waits for the outcome, not for Continue, which must stay hidden in every row here.
    QVERIFY(QTest::qWaitFor([&outcomes] { return !outcomes.isEmpty(); }, 30000));
    // Comparing the whole list also catches an outcome reported twice.
    QCOMPARE(outcomes, QList<RequestOutcome>{RequestOutcome::Failed});
    QCOMPARE(status->text(), note);
    QVERIFY(status->isVisible());
    QCOMPARE(textColour(status), kGold);
    QCOMPARE(editors(*window).at(1)->toPlainText(), answer);
    QVERIFY(button(*window, kContinue)->isHidden());
    if (!look.isEmpty())
        saveLook(*window, look);
}

void TestWindowConversation::keyOverPlainHttpIsNotSent()
{
    // An address from the range reserved for documentation, so no real host is meant. The window
    // asks for its settings at each send, so the change could also come after it opens.
    m_settings.openAiBaseUrl = QStringLiteral("http://192.0.2.10:11434/v1");
    auto window = openWindow();
    QVERIFY(window);
    window->setFreePrompt();
    QTest::keyClicks(editors(*window).at(0), QStringLiteral("Secret plans"));
    button(*window, QStringLiteral("Send Prompt"))->click();
    QLabel *status = statusLabel(*window);
    QVERIFY(QTest::qWaitFor(
        [status] { return status->text().startsWith(QLatin1String("The API key is not sent")); }, 10000));
    QCOMPARE(status->text(),
        QStringLiteral("The API key is not sent over plain http to 192.0.2.10:11434. Use https://, or no key."));
    QCOMPARE(textColour(status), kGold);
    // Send must work again after the refusal, so that the user can correct the settings and send
    // the same prompt.
    QVERIFY(button(*window, QStringLiteral("Send Prompt"))->isEnabled());
    saveLook(*window, "http-key-refused");
}

// The buttons an answered window adds (Try again in the answer's header, Copy, Continue) take no
// room from the boxes: nothing the user reads or types in jumps as the answer completes.
void TestWindowConversation::answerCompletingMovesNoBox_data()
{
    QTest::addColumn<bool>("placing");
    QTest::newRow("a free prompt's window") << false;
    // Four buttons: the status line has a row of its own above them.
    QTest::newRow("Replace and Insert offered") << true;
}

void TestWindowConversation::answerCompletingMovesNoBox()
{
    QFETCH(bool, placing);
    // The answer has to come slowly enough for the wait below to look at the window while text is
    // still arriving.
    m_service.setOpenAiMode(OpenAiMode::Slow);
    auto window = openWindow();
    QVERIFY(window);
    if (placing) {
        window->setCapturedSelection(QStringLiteral("teh cat"));
        // This placer only makes the window offer its two buttons. Neither is clicked here, so it
        // is not asked to place anything.
        window->setAnswerPlacer(
            [](const QString &, QuillvaneWindow::Placement, const std::function<void(const QString &)> &done) {
                done(QString());
            },
            false);
    }
    QPlainTextEdit *prompt = editors(*window).at(0);
    QPlainTextEdit *response = editors(*window).at(1);
    // geometry() is relative to the parent widget and would miss a box that moves along with its
    // parent. Mapped to the window, every jump the user would see shows.
    const auto place = [&window](QWidget *widget) { return QRect(widget->mapTo(window.get(), QPoint()), widget->size()); };
    window->setPrompt(QStringLiteral("Fix this:\n\nteh cat"));
    window->runApiCall(m_settings);
    // The places of the last moment before the answer is whole, taken every few milliseconds.
    CustomQPushButton *continueButton = button(*window, kContinue);
    QRect promptWhileStreaming;
    QRect responseWhileStreaming;
    QVERIFY(QTest::qWaitFor(
        [&] {
            // Looked at first, so that the places of the finished window are never recorded as
            // those of the streaming one; the test would then compare the end state with itself.
            if (continueButton->isVisible())
                return true;
            if (!response->toPlainText().isEmpty()) {
                promptWhileStreaming = place(prompt);
                responseWhileStreaming = place(response);
            }
            return false;
        },
        30000));
    // A default QRect is not valid, so this shows that the boxes were measured at least once while
    // text was arriving.
    QVERIFY(promptWhileStreaming.isValid());
    QVERIFY(button(*window, kTryAgain)->isVisible());
    // The new buttons may have left a layout request waiting. Without handling it, the old places
    // would still be read and the comparison would pass for nothing.
    QCoreApplication::processEvents();
    QCOMPARE(place(prompt), promptWhileStreaming);
    QCOMPARE(place(response), responseWhileStreaming);
}

// Try again sends the very same request; every answer stays, one is shown at a time, and Copy and
// Continue Conversation take the one shown. A try that fails leaves the answers as they were.
void TestWindowConversation::tryAgainKeepsEveryAnswer()
{
    auto window = openWindow();
    QVERIFY(window);
    QPlainTextEdit *response = editors(*window).at(1);
    CustomQPushButton *tryAgain = button(*window, kTryAgain);
    const QString prompt = QStringLiteral("Fix this:\n\nteh cat");
    const QString first = answerTo(QStringLiteral("Fix this: teh cat"), 1);
    window->setPrompt(prompt);
    window->runApiCall(m_settings);
    QVERIFY(waitForContinue(*window));
    QVERIFY(tryAgain->isVisible() && tryAgain->isEnabled());
    QCOMPARE(answerPosition(*window), QString());
    const QJsonObject firstRequest = m_service.lastRequest().json();

    // Echoed, the second answer differs from the first.
    m_service.setOpenAiMode(OpenAiMode::Echo);
    tryAgain->click();
    QVERIFY(!tryAgain->isEnabled());
    QVERIFY(waitForContinue(*window));
    // Compares the whole body, not just the messages: the first answer must not be sent along, and
    // the model and other fields must stay the same.
    QCOMPARE(m_service.lastRequest().json(), firstRequest);
    // The echo is the prompt itself, with its line breaks, so this text cannot be mistaken for the
    // first answer.
    QCOMPARE(response->toPlainText(), prompt);
    QCOMPARE(answerPosition(*window), QStringLiteral("2 of 2"));
    QVERIFY(!arrow(*window, QStringLiteral("›"))->isEnabled());
    saveLook(*window, "try-again");

    arrow(*window, QStringLiteral("‹"))->click();
    QCOMPARE(answerPosition(*window), QStringLiteral("1 of 2"));
    QCOMPARE(response->toPlainText(), first);
    QCOMPARE(window->answer(), first);
    QVERIFY(!arrow(*window, QStringLiteral("‹"))->isEnabled());
    // Emits the label's signal directly instead of clicking with the mouse, so the test does not
    // depend on where the label lies.
    window->findChild<CustomQLabel *>()->clicked();
    QCOMPARE(QGuiApplication::clipboard()->text(), first);

    m_service.setOpenAiMode(OpenAiMode::ServerError);
    tryAgain->click();
    QLabel *status = statusLabel(*window);
    QVERIFY(QTest::qWaitFor(
        [status] { return status->text() == QLatin1String("The local model failed on purpose."); }, 30000));
    // The try started from "1 of 2". The failure adds no third answer, and the window goes to the
    // last one it has, so the test has to step back to reach the first again.
    QCOMPARE(answerPosition(*window), QStringLiteral("2 of 2"));
    arrow(*window, QStringLiteral("‹"))->click();
    QCOMPARE(response->toPlainText(), first);

    // The conversation goes on from the answer shown.
    m_service.setOpenAiMode(OpenAiMode::Answer);
    button(*window, kContinue)->click();
    // The answer shown has joined the conversation: no other to step to, nothing to ask again.
    QVERIFY(tryAgain->isHidden());
    QCOMPARE(answerPosition(*window), QString());
    QCOMPARE(response->toPlainText(), first);
    QTest::keyClicks(editors(*window).at(0), QStringLiteral("Shorter."));
    button(*window, QStringLiteral("Send Prompt"))->click();
    QVERIFY(waitForContinue(*window));
    // The continued conversation holds the first answer only. The echoed one, though newer, is
    // left out because it was not on show when Continue was clicked.
    QCOMPARE(messagesOf(m_service.lastRequest()),
        (QJsonArray{
            message("user", prompt), message("assistant", first), message("user", QStringLiteral("Shorter."))}));
    // A new prompt starts its own answers.
    QCOMPARE(answerPosition(*window), QString());
}

void TestWindowConversation::answerGoesBackToTheSelection_data()
{
    // An empty whyNot means that the answer was placed, and a placement of -1 that the placer must
    // not be asked at all. The look is a screenshot name, or empty for none.
    QTest::addColumn<QString>("how"); // a button's text, or "Enter"
    QTest::addColumn<bool>("review");
    QTest::addColumn<QString>("whyNot");
    QTest::addColumn<int>("placement");
    QTest::addColumn<QString>("look");

    const QString gone = QStringLiteral("The window the text came from has closed: nothing was pasted.");
    const int replace = int(QuillvaneWindow::Placement::Replace);
    QTest::newRow("Replace selection") << kReplace << false << QString() << replace << "";
    QTest::newRow("Insert after selection")
        << kInsert << false << QString() << int(QuillvaneWindow::Placement::InsertAfter) << "";
    QTest::newRow("Enter, reviewing") << "Enter" << true << QString() << replace << "review";
    QTest::newRow("Enter, not reviewing") << "Enter" << false << QString() << -1 << "";
    QTest::newRow("application gone") << kReplace << true << gone << replace << "review-source-gone";
}

// Replace selection and Insert after selection hand the answer shown to whoever put the
// selection there; the window goes once it is placed, and stays saying why when it is not.
// Enter replaces only where the key reviews first.
void TestWindowConversation::answerGoesBackToTheSelection()
{
    QFETCH(QString, how);
    QFETCH(bool, review);
    QFETCH(QString, whyNot);
    QFETCH(int, placement);
    QFETCH(QString, look);

    auto window = openWindow();
    QVERIFY(window);
    QList<QPair<QString, int>> asked;
    window->setCapturedSelection(QStringLiteral("teh cat"));
    window->setAnswerPlacer(
        [&asked, whyNot](
            const QString &answer, QuillvaneWindow::Placement where, const std::function<void(const QString &)> &done) {
            // Keeps each call with its text and placement, so the test can tell what was asked and
            // how often. The reply comes at once, inside the click, not later from the event loop.
            asked.append({answer, int(where)});
            done(whyNot);
        },
        review);
    CustomQPushButton *replace = button(*window, kReplace);
    // The button is there before any answer but cannot be used yet, as there is nothing to place.
    QVERIFY(replace->isVisible() && !replace->isEnabled());
    window->setPrompt(QStringLiteral("Fix this:\n\nteh cat"));
    window->runApiCall(m_settings);
    QVERIFY(waitForContinue(*window));
    QVERIFY(replace->isEnabled() && button(*window, kInsert)->isEnabled());
    // Rows that place the answer lose their window afterwards, so their picture is taken now. A
    // row with a reason takes its own later, when the note is on show.
    if (!look.isEmpty() && whyNot.isEmpty())
        saveLook(*window, look);

    // A window that has placed its answer deletes itself, so the unique_ptr must give it up or it
    // would be deleted twice. The QPointer turns null when the window goes, which is how the test
    // notices.
    QPointer<QuillvaneWindow> open(window.release());
    if (how == QLatin1String("Enter"))
        QTest::keyClick(open.data(), Qt::Key_Return);
    else
        button(*open, how)->click();

    const QString answer = answerTo(QStringLiteral("Fix this: teh cat"), 1);
    if (placement < 0) {
        QVERIFY(asked.isEmpty());
    } else {
        // One entry exactly: a single click or key press must not place the answer twice.
        QCOMPARE(asked, (QList<QPair<QString, int>>{{answer, placement}}));
    }
    if (placement >= 0 && whyNot.isEmpty()) {
        // Tries again for a while, because the window may go only once the event loop runs and not
        // within the click.
        QTRY_VERIFY(open.isNull());
        return;
    }
    // Gives a deletion that is waiting the chance to happen, so that the next check does not pass
    // merely because it came too early.
    QTest::qWait(0);
    QVERIFY(!open.isNull());
    if (!whyNot.isEmpty()) {
        QLabel *status = statusLabel(*open);
        QCOMPARE(status->text(), whyNot);
        QCOMPARE(textColour(status), kGold);
        // The answer was not placed, so the user must be able to try once more from the same
        // window.
        QVERIFY(replace->isEnabled());
        saveLook(*open, look);
    }
    // The unique_ptr gave the window up and it did not close itself, so the test has to delete it.
    delete open.data();
}

void TestWindowConversation::windowShowsAConversationThatRan_data()
{
    QTest::addColumn<int>("mode");
    QTest::newRow("answered") << int(OpenAiMode::Answer);
    QTest::newRow("cut short") << int(OpenAiMode::Cut);
    QTest::newRow("failed") << int(OpenAiMode::ServerError);
}

// A request sent without a window (a replacing key's) opens in one as it ended: the window shows
// what one that sent the request itself shows, and asks again from there.
void TestWindowConversation::windowShowsAConversationThatRan()
{
    QFETCH(int, mode);
    m_service.setOpenAiMode(OpenAiMode(mode));
    const QString prompt = QStringLiteral("Tell me more");
    // The yardstick: a window that sends the same prompt in the same mode itself. Nearly all
    // checks below compare with it instead of with fixed texts.
    auto sender = openWindow();
    QVERIFY(sender);
    QList<RequestOutcome> outcomes;
    sender->setRequestHooks({}, [&outcomes](RequestOutcome outcome) { outcomes.append(outcome); });
    sender->setPrompt(prompt);
    sender->runApiCall(m_settings);
    QVERIFY(QTest::qWaitFor([&outcomes] { return !outcomes.isEmpty(); }, 30000));

    auto conversation = std::make_unique<Conversation>(m_network);
    // Set up before the send, so that the end of the request cannot be missed.
    QSignalSpy finished(conversation.get(), &Conversation::finished);
    conversation->send(prompt, m_settings);
    QVERIFY(finished.wait(30000));
    QCOMPARE(finished.at(0).at(0).value<RequestOutcome>(), outcomes.at(0));
    // The window takes the conversation over after it has ended, so it has to build its state from
    // what is there and gets no signal to wait for. The local pointer is null from here on.
    auto window = showWindow(std::make_unique<QuillvaneWindow>(std::move(conversation), [this] { return m_settings; }));
    QVERIFY(window);

    QCOMPARE(editors(*window).at(0)->toPlainText(), editors(*sender).at(0)->toPlainText());
    QVERIFY(editors(*window).at(0)->isReadOnly());
    QCOMPARE(editors(*window).at(1)->toPlainText(), editors(*sender).at(1)->toPlainText());
    QCOMPARE(window->answer(), sender->answer());
    QLabel *status = statusLabel(*window);
    QCOMPARE(status->isVisible(), statusLabel(*sender)->isVisible());
    // The text of a hidden status line is not seen by the user, so the two windows may differ in
    // it.
    if (status->isVisible())
        QCOMPARE(status->text(), statusLabel(*sender)->text());
    QCOMPARE(textColour(status), textColour(statusLabel(*sender)));
    for (const QString &text : {kContinue, kTryAgain, QStringLiteral("Send Prompt")}) {
        QCOMPARE(button(*window, text)->isVisible(), button(*sender, text)->isVisible());
        QCOMPARE(button(*window, text)->isEnabled(), button(*sender, text)->isEnabled());
    }
    // Counts the visible labels that hold a movie, that is a running animation. A finished request
    // must leave none in either window.
    const auto loaderOf = [](QuillvaneWindow &shown) {
        const QList<QLabel *> labels = shown.findChildren<QLabel *>();
        return std::count_if(
            labels.cbegin(), labels.cend(), [](QLabel *label) { return label->movie() && label->isVisible(); });
    };
    QCOMPARE(loaderOf(*window), 0);
    QCOMPARE(loaderOf(*sender), 0);
    // The row's name becomes part of the file name, with dashes for spaces: "cut short" gives
    // "conversation-that-ran-cut-short".
    saveLook(*window,
        QStringLiteral("conversation-that-ran-")
            + QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('-')));

    // Asked again from the window: the try before is kept, and the new answer is on show.
    QList<RequestOutcome> later;
    window->setRequestHooks({}, [&later](RequestOutcome outcome) { later.append(outcome); });
    m_service.setOpenAiMode(OpenAiMode::Answer);
    // An ending that offers no Try again stops here; the loop above has already checked that the
    // sending window does not offer it either.
    if (button(*window, kTryAgain)->isVisible()) {
        button(*window, kTryAgain)->click();
        QVERIFY(QTest::qWaitFor([&later] { return !later.isEmpty(); }, 30000));
        QCOMPARE(later, QList<RequestOutcome>{RequestOutcome::Answered});
        QCOMPARE(answerPosition(*window), QStringLiteral("2 of 2"));
        // The count is 1 again: trying again repeats the first request and does not carry the
        // earlier try along as part of the conversation.
        QCOMPARE(editors(*window).at(1)->toPlainText(), answerTo(prompt, 1));
    }
}

// Supplies main() with the application object the widgets need. The class is declared in this
// source file, so its generated meta-object code has to be included after it.
QTEST_MAIN(TestWindowConversation)
#include "tst_windowconversation.moc"
