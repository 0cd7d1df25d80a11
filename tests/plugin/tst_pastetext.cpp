// SPDX-License-Identifier: MIT
// The paste against a real second X client that holds an editable text with a selection and the
// keyboard focus, and which window has that focus.
#include "ClipboardTestData.h"
#include "RecordingUi.h"
#include "ScriptedNetwork.h"
#include "SelectionClientProcess.h"

#include "api/FormEncoding.h"

#include "plugin/ClipboardTurns.h"
#include "plugin/FocusedWindow.h"
#include "plugin/QuillvanePlugin.h"
#include "plugin/QuillvaneUtils.h"

#include <QClipboard>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMap>
#include <QMimeData>
#include <QNetworkAccessManager>
#include <QPlainTextEdit>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <optional>

namespace {

using namespace ClipboardTestData;
using QuillvaneUtils::PasteOutcome;

const QString kText = QStringLiteral("text/plain");
const QString kBefore = QStringLiteral("Keep this. ");
const QString kSelection = QStringLiteral("replace me");
const QString kAfter = QStringLiteral(" And this.");

} // namespace

Q_DECLARE_METATYPE(QuillvaneUtils::PasteOutcome)

class TestPasteText final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void pasteReplacesTheSelection_data();
    void pasteReplacesTheSelection();
    void copyMadeMeanwhileStays();
    void clipboardWaitsForTheTarget_data();
    void clipboardWaitsForTheTarget();
    void keyShowsWhereTheAnswerWent_data();
    void keyShowsWhereTheAnswerWent();
    void captureWaitsForThePasteUnderWay();
    void noEventIsHandledInsideAnother();
    // Last: the client cannot take the focus back from a window of this process.
    void focusedWindowFollowsTheFocus();
    void pasteIntoOwnWindow();

private:
    // Pastes text into the focused window and waits for the clipboard to go back; the result is
    // what done received.
    std::optional<QuillvaneUtils::PasteOutcome> paste(const QString &text);
    // Queues a paste into the focused window where the caret is, as a turn of the clipboard's.
    void pasteFocused(const QString &text, std::function<void(PasteOutcome)> done);
    // Whether the plugin has sent exactly one request, with this prompt last in its body.
    static bool sentOnce(const ScriptedNetwork &network, const QString &prompt);
    // The service answers the newest request with answer, whole, and ends its reply.
    static void answerWith(ScriptedNetwork &network, const QString &answer);

    ClipboardTurns m_turns{nullptr, 0};

    SelectionClientProcess m_client;
};

void TestPasteText::initTestCase()
{
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    QVERIFY2(m_client.start(), "the selection client did not get the keyboard focus");
}

void TestPasteText::init()
{
    QVERIFY(m_client.setPasteDelay(0));
    QVERIFY(m_client.clearClipboard());
    QVERIFY(QTest::qWaitFor([] { return clipboard()->mimeData()->formats().isEmpty(); }, 10000));
}

void TestPasteText::pasteFocused(const QString &text, std::function<void(PasteOutcome)> done)
{
    // Any other result is none of the paste's own outcomes, and compares unequal to each.
    const QMap<ClipboardTurns::PasteResult, PasteOutcome> outcomes{
        {ClipboardTurns::PasteResult::Pasted, PasteOutcome::Pasted},
        {ClipboardTurns::PasteResult::NotTaken, PasteOutcome::NotTaken},
        {ClipboardTurns::PasteResult::NoChord, PasteOutcome::NoChord}};
    m_turns.paste({text, FocusedWindow::current(), ClipboardTurns::PasteKind::Replace, false,
        [outcomes, done](ClipboardTurns::PasteResult result) { done(outcomes.value(result, PasteOutcome(-1))); },
        std::nullopt});
}

bool TestPasteText::sentOnce(const ScriptedNetwork &network, const QString &prompt)
{
    return network.requestCount() == 1 && network.lastBody().endsWith(FormEncoding::encode(prompt));
}

void TestPasteText::answerWith(ScriptedNetwork &network, const QString &answer)
{
    ScriptedReply *reply = network.lastReply();
    QVERIFY(reply);
    reply->respond(200, {{"Content-Type", "text/plain; charset=utf-8"}, {"X-Conversation-ID", "c-1"}});
    reply->deliver(answer.toUtf8());
    reply->finish();
}

std::optional<PasteOutcome> TestPasteText::paste(const QString &text)
{
    std::optional<PasteOutcome> outcome;
    pasteFocused(text, [&outcome](PasteOutcome done) { outcome = done; });
    (void)QTest::qWaitFor([&] { return outcome.has_value(); }, 10000);
    return outcome;
}

void TestPasteText::pasteReplacesTheSelection_data()
{
    QTest::addColumn<Formats>("before");
    QTest::addColumn<QString>("answer");

    QTest::newRow("rich text and an image kept") << Formats{{"text/html", "<b>held</b>"}, {kText, "held"},
        {"image/png", pngImage()}} << QStringLiteral("the answer");
    QTest::newRow("lines and other scripts")
        << Formats{{kText, "held before"}} << QStringLiteral("Zeile eins\nzweite Zeile: \u00e9t\u00e9 \u2713");
    QTest::newRow("empty clipboard stays empty") << Formats{} << QStringLiteral("into an empty clipboard");
}

// The application takes the text as if the user had pasted it, and the clipboard then holds
// what it held before, every format, as the other application sees it.
void TestPasteText::pasteReplacesTheSelection()
{
    QFETCH(Formats, before);
    QFETCH(QString, answer);

    QVERIFY(m_client.select(kBefore + kSelection + kAfter, int(kBefore.size()), int(kSelection.size())));
    if (!before.isEmpty()) {
        QVERIFY(m_client.offer(before));
        QVERIFY(QTest::qWaitFor([&] { return seesFormats(before); }, 10000));
    }

    QElapsedTimer clock;
    clock.start();
    QCOMPARE(paste(answer), std::optional<PasteOutcome>(PasteOutcome::Pasted));
    // Back once the application had taken the text, not at the longest wait.
    QVERIFY2(clock.elapsed() < QuillvaneUtils::kPasteLimitMs, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(m_client.text(), kBefore + answer + kAfter);

    const QStringList seen = m_client.clipboardFormats();
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        QVERIFY2(seen.contains(it.key()), qPrintable(it.key() + " missing from " + seen.join(' ')));
        QCOMPARE(m_client.clipboardData(it.key()), it.value());
    }
    if (before.isEmpty())
        QCOMPARE(seen, QStringList());
}

// Another application that copies while the paste waits keeps its copy: only the paste's own
// text goes back.
void TestPasteText::copyMadeMeanwhileStays()
{
    QVERIFY(m_client.select(kSelection));
    const Formats meanwhile{{kText, "copied while the paste waited"}};
    std::optional<PasteOutcome> pasted;
    pasteFocused(QStringLiteral("pasted"), [&pasted](PasteOutcome done) { pasted = done; });
    QVERIFY(m_client.offer(meanwhile));
    QVERIFY(QTest::qWaitFor([&] { return pasted.has_value(); }, 10000));
    QTest::qWait(200);
    QCOMPARE(m_client.clipboardData(kText), meanwhile.value(kText));
}

void TestPasteText::clipboardWaitsForTheTarget_data()
{
    QTest::addColumn<int>("pasteDelayMs");
    QTest::addColumn<PasteOutcome>("outcome");

    QTest::newRow("pastes at once") << 0 << PasteOutcome::Pasted;
    QTest::newRow("pastes 2 s late") << 2000 << PasteOutcome::Pasted;
    QTest::newRow("never pastes") << -1 << PasteOutcome::NotTaken;
}

// The text stays on the clipboard until the application the chord went to has read it, however
// late: it never pastes what the clipboard held before. One that never reads gets nothing, and
// the clipboard holds the user's content again once the paste has given up.
void TestPasteText::clipboardWaitsForTheTarget()
{
    QFETCH(int, pasteDelayMs);
    QFETCH(PasteOutcome, outcome);
    const Formats before{{kText, "the user's clipboard"}};
    const QString answer = QStringLiteral("the answer");

    QVERIFY(m_client.select(kBefore + kSelection + kAfter, int(kBefore.size()), int(kSelection.size())));
    QVERIFY(m_client.offer(before));
    QVERIFY(QTest::qWaitFor([&] { return seesFormats(before); }, 10000));
    QVERIFY(m_client.setPasteDelay(pasteDelayMs));

    QCOMPARE(paste(answer), std::optional<PasteOutcome>(outcome));
    const QString expected
        = outcome == PasteOutcome::Pasted ? kBefore + answer + kAfter : kBefore + kSelection + kAfter;
    QCOMPARE(m_client.text(), expected);
    QCOMPARE(m_client.clipboardData(kText), before.value(kText));
}

void TestPasteText::keyShowsWhereTheAnswerWent_data()
{
    QTest::addColumn<int>("pasteDelayMs");
    QTest::addColumn<bool>("placed");
    QTest::addColumn<QString>("keyShows");

    QTest::newRow("pasted") << 0 << true << "ok";
    QTest::newRow("never pasted") << -1 << false << "alert";
}

// The key of a replacing prompt shows the check mark only once the answer is in the application;
// when it opens in the window instead, the key shows the alert, though the request was answered.
void TestPasteText::keyShowsWhereTheAnswerWent()
{
    QFETCH(int, pasteDelayMs);
    QFETCH(bool, placed);
    QFETCH(QString, keyShows);
    RecordingUi ui;
    ScriptedNetwork network;
    QuillvanePlugin plugin(ui, network);
    QStringList shown;
    connect(&plugin, &QuillvanePlugin::showOk, this, [&shown] { shown.append("ok"); });
    connect(&plugin, &QuillvanePlugin::showAlert, this, [&shown] { shown.append("alert"); });
    QString context = QStringLiteral("REPLACE");
    QString action = QStringLiteral("io.quillvane.plugin.prompt");
    QJsonObject payload{{"settings", QJsonObject{{"prompt", "Fix:"}, {"after_answer", "replace"}}}};
    plugin.willAppear(context, action, payload);

    QVERIFY(m_client.select(kBefore + kSelection + kAfter, int(kBefore.size()), int(kSelection.size())));
    QVERIFY(m_client.setPasteDelay(pasteDelayMs));
    plugin.keyUp(context, action, payload);
    const QString prompt = "Fix:\n\n" + kSelection;
    QTRY_VERIFY(sentOnce(network, prompt));
    QVERIFY(ui.requests.isEmpty());

    answerWith(network, QStringLiteral("the answer"));
    QVERIFY(QTest::qWaitFor([&] { return !shown.isEmpty(); }, 10000));

    // Not placed, the conversation opens in a window, with the answer.
    QCOMPARE(ui.requests, placed ? QStringList() : QStringList{"conversation:" + prompt});
    if (!placed)
        QCOMPARE(ui.lastConversation->answer(), QStringLiteral("the answer"));
    QCOMPARE(shown, QStringList{keyShows});
}

// The identifier names the window that has the keyboard focus, whichever client made it.
void TestPasteText::focusedWindowFollowsTheFocus()
{
    QVERIFY(m_client.select(kSelection));
    const std::uint64_t client = FocusedWindow::current();
    QVERIFY(client != 0);

    QWidget here;
    here.setWindowTitle(QStringLiteral("Focus here"));
    here.resize(200, 100);
    here.show();
    here.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&here));
    const std::uint64_t own = FocusedWindow::current();
    QVERIFY(own != client);
    QCOMPARE(own, std::uint64_t(here.winId()));
}

// A window of this very process reads the clipboard without asking the X server: its read is the
// paste all the same.
void TestPasteText::pasteIntoOwnWindow()
{
    QPlainTextEdit own;
    own.setPlainText(kSelection);
    own.selectAll();
    own.show();
    own.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&own));
    QCOMPARE(FocusedWindow::current(), std::uint64_t(own.winId()));

    QCOMPARE(paste(QStringLiteral("pasted here")), std::optional<PasteOutcome>(PasteOutcome::Pasted));
    QCOMPARE(own.toPlainText(), QStringLiteral("pasted here"));
}

// A key released while an answer is being pasted: its capture waits until the application has
// taken the answer and the clipboard is back, so it neither copies the answer as the selection
// nor puts back a clipboard that the paste still needs.
void TestPasteText::captureWaitsForThePasteUnderWay()
{
    const Formats before{{kText, "held before the keys"}};
    const QString answer = QStringLiteral("the answer of the first key");
    RecordingUi ui;
    ScriptedNetwork network;
    QuillvanePlugin plugin(ui, network);
    std::optional<bool> placed;
    connect(&plugin, &QuillvanePlugin::showOk, this, [&placed](const QString &context) {
        if (context == QLatin1String("REPLACE"))
            placed = true;
    });
    connect(&plugin, &QuillvanePlugin::showAlert, this, [&placed](const QString &context) {
        if (context == QLatin1String("REPLACE"))
            placed = false;
    });
    const auto appear = [&plugin](QString context, QJsonObject settings) {
        QString action = QStringLiteral("io.quillvane.plugin.prompt");
        QJsonObject payload{{"settings", settings}};
        plugin.willAppear(context, action, payload);
    };
    const auto press = [&plugin](QString context) {
        QString action = QStringLiteral("io.quillvane.plugin.prompt");
        QJsonObject payload;
        plugin.keyUp(context, action, payload);
    };
    appear("REPLACE", {{"prompt", "Fix:"}, {"after_answer", "replace"}});
    appear("WINDOW", {{"prompt", "Sum:"}});

    QVERIFY(m_client.select(kBefore + kSelection + kAfter, int(kBefore.size()), int(kSelection.size())));
    QVERIFY(m_client.offer(before));
    QVERIFY(QTest::qWaitFor([&] { return seesFormats(before); }, 10000));
    press("REPLACE");
    QTRY_VERIFY(sentOnce(network, "Fix:\n\n" + kSelection));
    QVERIFY(ui.requests.isEmpty());

    // The second key goes the moment the answer is on the clipboard, before the application pastes.
    bool pressedDuringPaste = false;
    const QMetaObject::Connection watch = connect(clipboard(), &QClipboard::dataChanged, this, [&] {
        if (!pressedDuringPaste && clipboard()->text() == answer) {
            pressedDuringPaste = true;
            press("WINDOW");
        }
    });
    answerWith(network, answer);
    QVERIFY(QTest::qWaitFor([&] { return placed.has_value() && ui.requests.size() == 1; }, 10000));
    disconnect(watch);

    QVERIFY(pressedDuringPaste);
    QCOMPARE(placed, std::optional<bool>(true));
    QCOMPARE(m_client.text(), kBefore + answer + kAfter);
    QVERIFY2(!ui.requests.at(0).contains(answer), qPrintable(ui.requests.at(0)));
    QCOMPARE(m_client.clipboardData(kText), before.value(kText));
}

// The waits of a capture (for the copy, for a paste under way) and of a paste (for the
// application to take the text) are steps of their own: every event, a host's among them, is
// handled by the program's own event loop, never by one running inside the handling of another.
void TestPasteText::noEventIsHandledInsideAnother()
{
    const QString answer = QStringLiteral("the answer of the first key");
    RecordingUi ui;
    ScriptedNetwork network;
    QuillvanePlugin plugin(ui, network);
    std::optional<bool> placed;
    connect(&plugin, &QuillvanePlugin::showOk, this, [&placed](const QString &context) {
        if (context == QLatin1String("REPLACE"))
            placed = true;
    });
    connect(&plugin, &QuillvanePlugin::showAlert, this, [&placed](const QString &context) {
        if (context == QLatin1String("REPLACE"))
            placed = false;
    });
    const auto appear = [&plugin](QString context, QJsonObject settings) {
        QString action = QStringLiteral("io.quillvane.plugin.prompt");
        QJsonObject payload{{"settings", settings}};
        plugin.willAppear(context, action, payload);
    };
    const auto press = [&plugin](QString context) {
        QString action = QStringLiteral("io.quillvane.plugin.prompt");
        QJsonObject payload;
        plugin.keyUp(context, action, payload);
    };
    appear("REPLACE", {{"prompt", "Fix:"}, {"after_answer", "replace"}});
    appear("WINDOW", {{"prompt", "Sum:"}});

    const int outside = QThread::currentThread()->loopLevel();
    int deepest = outside;
    QTimer sampler;
    connect(&sampler, &QTimer::timeout, this, [&] { deepest = qMax(deepest, QThread::currentThread()->loopLevel()); });
    sampler.start(5);

    // A copy that takes a while, then a key released while the answer is being pasted.
    QVERIFY(m_client.setCopyDelay(100));
    QVERIFY(m_client.select(kBefore + kSelection + kAfter, int(kBefore.size()), int(kSelection.size())));
    press("REPLACE");
    QTRY_VERIFY(sentOnce(network, "Fix:\n\n" + kSelection));
    QVERIFY(ui.requests.isEmpty());
    QVERIFY(m_client.setPasteDelay(200));
    bool pressedDuringPaste = false;
    const QMetaObject::Connection watch = connect(clipboard(), &QClipboard::dataChanged, this, [&] {
        if (!pressedDuringPaste && clipboard()->text() == answer) {
            pressedDuringPaste = true;
            press("WINDOW");
        }
    });
    answerWith(network, answer);
    QVERIFY(QTest::qWaitFor([&] { return placed.has_value() && ui.requests.size() == 1; }, 10000));
    disconnect(watch);

    QVERIFY(pressedDuringPaste);
    QCOMPARE(placed, std::optional<bool>(true));
    QCOMPARE(m_client.text(), kBefore + answer + kAfter);
    QCOMPARE(deepest, outside);
    QVERIFY(m_client.setCopyDelay(0));
}

QTEST_MAIN(TestPasteText)
#include "tst_pastetext.moc"
