// SPDX-License-Identifier: MIT
// A prompt key's run, with the clipboard's turns and the focus played by the test: what the run
// asks of the user interface and of the clipboard, for what the key does after the answer and
// wherever the selection came from; and a busy key pressed again.
#include "RecordingUi.h"
#include "ScriptedNetwork.h"
#include "api/FormEncoding.h"
#include "plugin/PromptRun.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

using AfterAnswer = ButtonRecord::AfterAnswer;
using Origin = SelectedText::Origin;

const QString kPrompt = QStringLiteral("io.quillvane.plugin.prompt");
const QString kKey = QStringLiteral("K1");
const QString kSelection = QStringLiteral("the selection");
const QString kClipboard = QStringLiteral("copied an hour ago");
const QString kAnswer = QStringLiteral("the answer");
// The window that had the keyboard focus at the press.
constexpr std::uint64_t kEditor = 42;

// One run's parts around a real KeyFeedback: each capture waits for the test to hand over its
// result, each paste is only noted.
class RunHarness final
{
public:
    // In the turns' order: the capture asked for first is answered first.
    void capture(const SelectedText &captured)
    {
        QVERIFY(!captures.isEmpty());
        captures.takeFirst()(captured);
    }

    ButtonRecord key(AfterAnswer after) const
    {
        ButtonRecord record;
        record.action = kPrompt;
        record.prompt = QStringLiteral("Fix:");
        record.afterAnswer = after;
        return record;
    }

    // What the key shows now: "busy", "alert" (shown since the harness began), or "rest".
    QString keyShows() const
    {
        if (feedback.isBusy(kKey))
            return QStringLiteral("busy");
        return alerts.isEmpty() ? QStringLiteral("rest") : QStringLiteral("alert");
    }

    RecordingUi ui;
    KeyFeedback feedback;
    QSignalSpy alerts{&feedback, &KeyFeedback::alertShown};
    QSignalSpy oks{&feedback, &KeyFeedback::okShown};
    ScriptedNetwork network;
    QList<ClipboardTurns::Captured> captures;
    QList<ClipboardTurns::Paste> pastes;
    bool checksClipboard = true;
    bool hostGone = false;
    PromptRun run{ui, feedback, network,
        {[](const QString &) {
             return PluginUi::SettingsProvider([] {
                 ServiceSettings settings;
                 settings.quillvaneToken = QStringLiteral("token");
                 return settings;
             });
         },
            [](const std::function<void(bool)> &then) { then(true); }, [this] { return checksClipboard; },
            [this] { return hostGone; }},
        {[this](const ClipboardTurns::Captured &done) { captures.append(done); },
            [this](const ClipboardTurns::Paste &paste) { pastes.append(paste); }, [] { return false; }},
        {[] { return kEditor; }, [](std::uint64_t) { return QStringLiteral("Editor"); }}};
    QSignalSpy logs{&run, &PromptRun::logMessage};
};

// "<kind>|<text>|<focus>|<selection or none>|<from a window>", for comparing a paste at a glance.
QString describe(const ClipboardTurns::Paste &paste)
{
    const QString kind = paste.kind == ClipboardTurns::PasteKind::Replace ? QStringLiteral("replace")
        : paste.kind == ClipboardTurns::PasteKind::InsertAfter            ? QStringLiteral("insert")
                                                                          : QStringLiteral("copy");
    return QStringList{kind, paste.text, QString::number(paste.focus), paste.selection.value_or(QStringLiteral("none")),
        paste.fromWindow ? QStringLiteral("window") : QStringLiteral("key")}
        .join(QLatin1Char('|'));
}

} // namespace

Q_DECLARE_METATYPE(SelectedText)

class TestPromptRun final : public QObject
{
    Q_OBJECT

private slots:
    void pressPreparesAWindowOnlyForOne_data();
    void pressPreparesAWindowOnlyForOne();
    void afterTheAnswer_data();
    void afterTheAnswer();
    void busyKeyStops_data();
    void busyKeyStops();
    void nothingOpensOnceTheHostHasGone();
};

// The one request a run without a window sent, carrying the prompt.
bool sentOnce(const ScriptedNetwork &network, const QString &prompt)
{
    return network.requestCount() == 1 && network.lastBody().endsWith(FormEncoding::encode(prompt));
}

void answer(ScriptedNetwork &network)
{
    ScriptedReply *reply = network.lastReply();
    QVERIFY(reply);
    reply->respond(200, {{"Content-Type", "text/plain; charset=utf-8"}, {"X-Conversation-ID", "c-1"}});
    reply->deliver(kAnswer.toUtf8());
    reply->finish();
}

void TestPromptRun::afterTheAnswer_data()
{
    QTest::addColumn<int>("after");
    QTest::addColumn<SelectedText>("captured");
    QTest::addColumn<bool>("checksClipboard");
    // What the run asked of the UI, as RecordingUi notes it ("windowless:" is the request sent
    // without a window, which asks nothing of the UI).
    QTest::addColumn<QStringList>("asked");
    // What the key shows once the capture is answered.
    QTest::addColumn<QString>("key");
    // The paste of kAnswer asked of the clipboard: handed over by the send without a window, or
    // put back from the window through its placer; empty: none can be.
    QTest::addColumn<QString>("paste");

    const SelectedText copied{kSelection, Origin::Copied, kClipboard};
    const SelectedText ownWindow{kSelection, Origin::OwnWindow, kClipboard};
    const SelectedText nothing{QString(), Origin::NothingCopied, kClipboard};
    const SelectedText clipboard{kClipboard, Origin::Clipboard, kClipboard};
    const QString sent = QStringLiteral("Fix:\n\n") + kSelection;
    const QString check = QStringLiteral("check:Fix:\n\n") + kClipboard;
    const QString back = QStringLiteral("replace|the answer|42|the selection|window");
    const QString none;

    QTest::newRow("window, copied") << int(AfterAnswer::Window) << copied << true << QStringList{"prompt:" + sent}
                                    << "busy" << back;
    QTest::newRow("window, own window") << int(AfterAnswer::Window) << ownWindow << true
                                        << QStringList{"prompt:" + sent} << "busy" << none;
    QTest::newRow("window, nothing selected")
        << int(AfterAnswer::Window) << nothing << true << QStringList{"unsent:Fix:\n\n"} << "rest" << none;
    QTest::newRow("window, clipboard") << int(AfterAnswer::Window) << clipboard << true << QStringList{check} << "rest"
                                       << none;

    QTest::newRow("replace, copied") << int(AfterAnswer::Replace) << copied << true << QStringList{"windowless:" + sent}
                                     << "busy"
                                     << "replace|the answer|42|the selection|key";
    // The answer view of a window of ours takes no paste: the answer opens in a window.
    QTest::newRow("replace, own window") << int(AfterAnswer::Replace) << ownWindow << true
                                         << QStringList{"prompt:" + sent} << "busy" << none;
    QTest::newRow("replace, nothing selected")
        << int(AfterAnswer::Replace) << nothing << true << QStringList{} << "alert" << none;
    QTest::newRow("replace, clipboard") << int(AfterAnswer::Replace) << clipboard << true << QStringList{check}
                                        << "alert" << none;

    QTest::newRow("insert, copied") << int(AfterAnswer::Insert) << copied << true << QStringList{"windowless:" + sent}
                                    << "busy"
                                    << "insert|\nthe answer|42|the selection|key";
    QTest::newRow("insert, own window") << int(AfterAnswer::Insert) << ownWindow << true
                                        << QStringList{"prompt:" + sent} << "busy" << none;
    QTest::newRow("insert, nothing selected")
        << int(AfterAnswer::Insert) << nothing << true << QStringList{} << "alert" << none;
    QTest::newRow("insert, clipboard") << int(AfterAnswer::Insert) << clipboard << true << QStringList{check} << "alert"
                                       << none;

    QTest::newRow("copy, copied") << int(AfterAnswer::Copy) << copied << true << QStringList{"windowless:" + sent}
                                  << "busy"
                                  << "copy|the answer|42|the selection|key";
    // An answer can be copied from anywhere.
    QTest::newRow("copy, own window") << int(AfterAnswer::Copy) << ownWindow << true << QStringList{"windowless:" + sent}
                                      << "busy"
                                      << "copy|the answer|42|the selection|key";
    QTest::newRow("copy, nothing selected")
        << int(AfterAnswer::Copy) << nothing << true << QStringList{} << "alert" << none;
    QTest::newRow("copy, clipboard") << int(AfterAnswer::Copy) << clipboard << true << QStringList{check} << "alert"
                                     << none;

    QTest::newRow("review, copied") << int(AfterAnswer::Review) << copied << true << QStringList{"prompt:" + sent}
                                    << "busy" << back;
    // Nothing to put back: the answer opens as changes, with no Replace selection ready.
    QTest::newRow("review, own window") << int(AfterAnswer::Review) << ownWindow << true
                                        << QStringList{"prompt:" + sent} << "busy" << none;
    QTest::newRow("window, own window with nothing selected")
        << int(AfterAnswer::Window) << SelectedText{QString(), Origin::OwnWindow, kClipboard} << true
        << QStringList{"unsent:Fix:\n\n"} << "rest" << none;
    QTest::newRow("replace, own window with nothing selected")
        << int(AfterAnswer::Replace) << SelectedText{QString(), Origin::OwnWindow, kClipboard} << true
        << QStringList{"unsent:Fix:\n\n"} << "rest" << none;
    // The user chose to send the clipboard's text where no chord can be sent: it goes out at once,
    // and no window can put an answer back where it came from.
    QTest::newRow("window, clipboard sent") << int(AfterAnswer::Window) << clipboard << false
                                            << QStringList{"prompt:Fix:\n\n" + kClipboard} << "busy" << none;
    QTest::newRow("replace, clipboard sent")
        << int(AfterAnswer::Replace) << clipboard << false << QStringList{"windowless:Fix:\n\n" + kClipboard} << "busy"
        << "replace|the answer|42|copied an hour ago|key";
}

void TestPromptRun::afterTheAnswer()
{
    QFETCH(int, after);
    QFETCH(SelectedText, captured);
    QFETCH(bool, checksClipboard);
    QFETCH(QStringList, asked);
    QFETCH(QString, key);
    QFETCH(QString, paste);

    RunHarness harness;
    harness.checksClipboard = checksClipboard;
    harness.run.runPrompt(kKey, harness.key(AfterAnswer(after)), false);
    QCOMPARE(harness.keyShows(), QStringLiteral("busy"));
    QCOMPARE(harness.captures.size(), 1);
    QCOMPARE(harness.ui.requests, QStringList());
    harness.capture(captured);
    const bool windowless = !asked.isEmpty() && asked.first().startsWith(QLatin1String("windowless:"));
    QCOMPARE(harness.ui.requests, windowless ? QStringList() : asked);
    QCOMPARE(harness.keyShows(), key);
    QCOMPARE(harness.captures.size(), 0);
    QCOMPARE(harness.pastes.size(), 0);

    const bool review = AfterAnswer(after) == AfterAnswer::Review;
    QCOMPARE(bool(harness.ui.lastSource.place), !windowless && !paste.isEmpty());
    QCOMPARE(harness.ui.lastSource.reviewFirst, review && !paste.isEmpty());
    QCOMPARE(harness.ui.lastSource.changesFirst, review);
    if (windowless) {
        const QString prompt = asked.first().mid(int(qstrlen("windowless:")));
        QVERIFY(sentOnce(harness.network, prompt));
        answer(harness.network);
        // The request has ended; the key waits for the paste to say where the answer went.
        QCOMPARE(harness.keyShows(), QStringLiteral("busy"));
        QCOMPARE(harness.pastes.size(), 1);
        QCOMPARE(describe(harness.pastes.first()), paste);
        harness.pastes.first().done(ClipboardTurns::PasteResult::Pasted);
        QCOMPARE(harness.keyShows(), QStringLiteral("rest"));
        QCOMPARE(harness.oks.size(), 1);
        // Placed: no window is ever made for it.
        QCOMPARE(harness.ui.requests, QStringList());

        // Not placed: the conversation opens in a window that takes the focus, and the key alerts.
        RunHarness notPlaced;
        notPlaced.checksClipboard = checksClipboard;
        notPlaced.run.runPrompt(kKey, notPlaced.key(AfterAnswer(after)), false);
        notPlaced.capture(captured);
        answer(notPlaced.network);
        QCOMPARE(notPlaced.pastes.size(), 1);
        notPlaced.pastes.first().done(ClipboardTurns::PasteResult::SelectionChanged);
        QCOMPARE(notPlaced.ui.requests, QStringList{"conversation:" + prompt});
        QCOMPARE(notPlaced.ui.lastWindowFocus, PluginUi::WindowFocus::Take);
        QCOMPARE(notPlaced.keyShows(), QStringLiteral("alert"));
    } else if (harness.ui.lastSource.place) {
        std::optional<QString> whyNot;
        harness.ui.lastSource.place(
            kAnswer, PluginUi::Placement::Replace, [&whyNot](const QString &why) { whyNot = why; });
        QCOMPARE(harness.pastes.size(), 1);
        QCOMPARE(describe(harness.pastes.first()), paste);
        harness.pastes.first().done(ClipboardTurns::PasteResult::SelectionChanged);
        QVERIFY(whyNot.has_value());
        QVERIFY2(whyNot->contains(QLatin1String("changed")), qPrintable(*whyNot));
    }
    QCOMPARE(harness.captures.size(), 0);
}

void TestPromptRun::busyKeyStops_data()
{
    // How far the key's run has got when the key is pressed again.
    QTest::addColumn<int>("phase");
    QTest::addColumn<bool>("stopped");
    // The calls of the request's Stop.
    QTest::addColumn<int>("stops");
    QTest::addColumn<QString>("key");

    QTest::newRow("at rest") << 0 << false << 0 << "rest";
    // Nothing is sent once the capture is made.
    QTest::newRow("capturing") << 1 << true << 0 << "rest";
    QTest::newRow("window's request running") << 2 << true << 1 << "rest";
    // The paste under way goes on, and the key shows where the answer went.
    QTest::newRow("answer being pasted") << 3 << true << 0 << "busy";
}

void TestPromptRun::busyKeyStops()
{
    QFETCH(int, phase);
    QFETCH(bool, stopped);
    QFETCH(int, stops);
    QFETCH(QString, key);

    RunHarness harness;
    int stopCalls = 0;
    bool ended = false;
    // As a window's: stops a request under way, which then finishes as abandoned; nothing once it has ended.
    const PluginUi::Stop stop = [&] {
        ++stopCalls;
        if (!std::exchange(ended, true))
            harness.ui.lastObserver.finished(RequestOutcome::Abandoned);
    };
    const AfterAnswer after = phase == 3 ? AfterAnswer::Replace : AfterAnswer::Window;
    if (phase >= 1)
        harness.run.runPrompt(kKey, harness.key(after), false);
    if (phase >= 2)
        harness.capture({kSelection, Origin::Copied, kClipboard});
    if (phase == 2)
        harness.ui.lastObserver.started(stop);
    // The request without a window has its own Stop, which has nothing left to stop once answered.
    if (phase >= 3)
        answer(harness.network);
    const QStringList asked = harness.ui.requests;

    QCOMPARE(harness.run.stopKey(kKey), stopped);
    QCOMPARE(stopCalls, stops);
    QCOMPARE(harness.keyShows(), key);
    if (phase == 1) {
        harness.capture({kSelection, Origin::Copied, kClipboard});
        QCOMPARE(
            harness.logs.last().first().toString(), QStringLiteral("Stopped during the capture: nothing was sent"));
    }
    QCOMPARE(harness.ui.requests, asked);
    if (phase == 3) {
        QCOMPARE(harness.pastes.size(), 1);
        harness.pastes.first().done(ClipboardTurns::PasteResult::Pasted);
        QCOMPARE(harness.oks.size(), 1);
    } else {
        QCOMPARE(harness.pastes.size(), 0);
    }
    QCOMPARE(harness.keyShows(), QStringLiteral("rest"));
}

void TestPromptRun::pressPreparesAWindowOnlyForOne_data()
{
    QTest::addColumn<int>("after");
    QTest::addColumn<int>("preparations");

    QTest::newRow("window") << int(AfterAnswer::Window) << 1;
    QTest::newRow("review") << int(AfterAnswer::Review) << 1;
    QTest::newRow("replace") << int(AfterAnswer::Replace) << 0;
    QTest::newRow("insert") << int(AfterAnswer::Insert) << 0;
    QTest::newRow("copy") << int(AfterAnswer::Copy) << 0;
}

// A key whose answer goes in place needs no window at its release.
void TestPromptRun::pressPreparesAWindowOnlyForOne()
{
    QFETCH(int, after);
    QFETCH(int, preparations);

    RunHarness harness;
    harness.run.prepareRelease(kKey, harness.key(AfterAnswer(after)));
    QCOMPARE(harness.ui.preparations, preparations);
}

// The program ends while a capture is under way: its result opens nothing.
void TestPromptRun::nothingOpensOnceTheHostHasGone()
{
    RunHarness harness;
    harness.run.runPrompt(kKey, harness.key(AfterAnswer::Window), false);
    harness.hostGone = true;
    harness.capture({kSelection, Origin::Copied, kClipboard});
    QCOMPARE(harness.ui.requests, QStringList());
    QCOMPARE(harness.pastes.size(), 0);
}

QTEST_MAIN(TestPromptRun)
#include "tst_promptrun.moc"
