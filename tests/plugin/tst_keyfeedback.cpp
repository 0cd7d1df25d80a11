// SPDX-License-Identifier: MIT
// What a key shows while its requests run and when they end, as the host receives it: the plugin
// wired to a real host connection, to the real window and to the local HTTPS service.
#include "KeyFrames.h"
#include "LocalAssistantService.h"
#include "PromptWindows.h"
#include "TestHost.h"
#include "api/ServiceRequest.h"
#include "app/PluginWiring.h"
#include "app/WindowUi.h"
#include "plugin/KeyImages.h"
#include "plugin/QuillvanePlugin.h"
#include "streamdeck/ESDPluginBase.h"
#include "window/CustomQPushButton.h"
#include "window/QuillvaneWindow.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

Q_DECLARE_METATYPE(LocalAssistantService::Mode)

namespace {

const QString kPrompt = QStringLiteral("io.quillvane.plugin.prompt");
const QString kFree = QStringLiteral("io.quillvane.plugin.bringup");
const QString kToken = QStringLiteral("feedback-test-token");
const QString kKey = QStringLiteral("KEY-FEEDBACK-1");
const QStringList kAnswered{"busy", "reset", "ok"};
const QStringList kFailed{"busy", "reset", "alert"};

} // namespace

class TestKeyFeedback final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void pressShowsItsOutcome_data();
    void pressShowsItsOutcome();
    void freePromptKeyShowsTheWindowsRequests();
    void willDisappearStopsTheAnimation();
    void keyComesBack_data();
    void keyComesBack();
    void secondPressWhileBusyKeepsOneAnimation();
    void pressAgainStopsTheRequest_data();
    void pressAgainStopsTheRequest();
    void requestEndsAtItsTimeLimit();
    void busyFramesAreDrawnFromTheKey();
    void imageSizeFollowsTheHost_data();
    void imageSizeFollowsTheHost();

private:
    void appear(const QString &action, const QJsonObject &settings);
    void willAppear(const QString &action, const QJsonObject &settings);
    void willDisappear();
    void releaseAnswer();
    void press(const QString &action);
    QStringList story(int size = 72);
    // Animation timers running under the plugin.
    int runningTimers() const;

    LocalAssistantService m_service;
    TestHost m_host;
    std::unique_ptr<ESDPluginBase> m_connection;
    WindowUi m_ui;
    std::unique_ptr<QuillvanePlugin> m_plugin;
    // Frames before this one belong to earlier tests.
    int m_firstFrame = 0;
};

void TestKeyFeedback::initTestCase()
{
    QVERIFY2(m_service.start(), qPrintable(m_service.errorString()));
    m_service.setToken(kToken);
    qputenv("QUILLVANE_SERVICE_DOMAIN", m_service.serviceDomain().toUtf8());
    qputenv("QUILLVANE_CA_CERTIFICATES", m_service.certificatePath().toUtf8());
    QVERIFY(m_host.listen());
    m_connection = std::make_unique<ESDPluginBase>(m_host.port(), "io.quillvane.plugin", "registerPlugin", "{}");
    QVERIFY(m_connection->ConnectToStreamDeck());
    QVERIFY(m_host.waitForClient());
    // Frames written before the plugin's side is open would be lost.
    QVERIFY(!m_host.waitForEvent("registerPlugin").isEmpty());
}

void TestKeyFeedback::init()
{
    m_service.setMode(LocalAssistantService::Mode::Answer);
    m_service.setManualPacing(false);
    m_plugin = std::make_unique<QuillvanePlugin>(m_ui, m_ui.network());
    m_plugin->m_pluginUUID = QStringLiteral("io.quillvane.plugin");
    wirePlugin(*m_connection, *m_plugin);
    // Offscreen no chord can be sent: the prompt keys send the clipboard's text, as chosen.
    QJsonObject settings{{"settings", QJsonObject{{"quillvane_api_token", kToken}, {"without_copy", "send"}}}};
    m_plugin->didReceiveGlobalSettings(settings);
    m_firstFrame = int(m_host.frames().size());
}

void TestKeyFeedback::cleanup()
{
    m_service.setManualPacing(false);
    m_service.releaseNextPiece();
    QTest::qWait(100);
    qDeleteAll(PromptWindows::all());
    m_plugin.reset();
}

// The key appears with its own picture (keyComesBack); the story of each test starts after it.
void TestKeyFeedback::appear(const QString &action, const QJsonObject &settings)
{
    const int before = KeyFrames::count(m_host.frames(), kKey);
    willAppear(action, settings);
    QTRY_COMPARE(KeyFrames::count(m_host.frames(), kKey), before + 1);
    m_firstFrame = int(m_host.frames().size());
}

void TestKeyFeedback::willAppear(const QString &action, const QJsonObject &settings)
{
    QString context = kKey;
    QString a = action;
    QJsonObject payload{{"settings", settings}};
    m_plugin->willAppear(context, a, payload);
}

void TestKeyFeedback::willDisappear()
{
    QString context = kKey;
    QString action = kPrompt;
    QJsonObject payload;
    m_plugin->willDisappear(context, action, payload);
}

// The local service sends the answer in three pieces.
void TestKeyFeedback::releaseAnswer()
{
    QTRY_COMPARE(PromptWindows::visible().size(), 1);
    QuillvaneWindow *window = PromptWindows::visible().first();
    for (int piece = 0; piece < 3; ++piece) {
        QTest::qWait(50);
        m_service.releaseNextPiece();
    }
    QTRY_VERIFY(PromptWindows::answerEditor(*window)->toPlainText().contains("Characters:"));
}

void TestKeyFeedback::press(const QString &action)
{
    QString context = kKey;
    QString a = action;
    QJsonObject payload;
    m_plugin->keyUp(context, a, payload);
}

QStringList TestKeyFeedback::story(int size)
{
    QStringList problems;
    const QStringList words = KeyFrames::story(m_host.frames().mid(m_firstFrame), kKey, size, problems);
    if (!problems.isEmpty())
        qWarning("%s", qPrintable(problems.join('\n')));
    return problems.isEmpty() ? words : QStringList{"invalid frames"};
}

int TestKeyFeedback::runningTimers() const
{
    int running = 0;
    for (const QTimer *timer : m_plugin->findChildren<QTimer *>())
        running += timer->isActive() ? 1 : 0;
    return running;
}

void TestKeyFeedback::pressShowsItsOutcome_data()
{
    QTest::addColumn<QJsonObject>("settings");
    QTest::addColumn<QString>("selection");
    QTest::addColumn<LocalAssistantService::Mode>("mode");
    QTest::addColumn<int>("size");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<int>("requests");
    QTest::addColumn<int>("windows");

    const QJsonObject inWindow{{"prompt", "Fix:"}};
    const QJsonObject replace{{"prompt", "Fix:"}, {"after_answer", "replace"}};
    using Mode = LocalAssistantService::Mode;
    QTest::newRow("answered") << inWindow << "some words" << Mode::Answer << 72 << kAnswered << 1 << 1;
    QTest::newRow("answered, large keys") << inWindow << "some words" << Mode::Answer << 144 << kAnswered << 1 << 1;
    QTest::newRow("service error") << inWindow << "some words" << Mode::ServerErrorJson << 72 << kFailed << 1 << 1;
    QTest::newRow("reply without an answer") << inWindow << "some words" << Mode::Empty << 144 << kFailed << 1 << 1;
    QTest::newRow("cut mid-answer") << inWindow << "some words" << Mode::Cut << 72 << kFailed << 1 << 1;
    QTest::newRow("no prompt configured")
        << QJsonObject{{"prompt", ""}} << "some words" << Mode::Answer << 72 << QStringList{"reset", "alert"} << 0 << 0;
    // Offscreen no paste chord can be sent: the answer opens in the window, and the key shows the
    // alert, as the answer is not where the selection was.
    QTest::newRow("replace, answered") << replace << "some words" << Mode::Answer << 72 << kFailed << 1 << 1;
    QTest::newRow("replace, service error")
        << replace << "some words" << Mode::ServerErrorText << 72 << kFailed << 1 << 1;
    QTest::newRow("replace, nothing selected") << replace << "" << Mode::Answer << 144 << kFailed << 0 << 0;
}

// The exact sequence the host receives for one press, all with the key's context.
void TestKeyFeedback::pressShowsItsOutcome()
{
    QFETCH(QJsonObject, settings);
    QFETCH(QString, selection);
    QFETCH(LocalAssistantService::Mode, mode);
    QFETCH(int, size);
    QFETCH(QStringList, expected);
    QFETCH(int, requests);
    QFETCH(int, windows);

    m_service.setMode(mode);
    m_plugin->setKeyImageSize(size);
    appear(kPrompt, settings);
    // Offscreen nothing can be copied, so the capture returns what the clipboard holds.
    QGuiApplication::clipboard()->setText(selection);
    const int requestsBefore = int(m_service.requests().size());
    press(kPrompt);

    // Nothing more comes after the end.
    QTRY_VERIFY_WITH_TIMEOUT(!story(size).isEmpty() && story(size).constLast() == expected.constLast(), 15000);
    QTest::qWait(300);
    QCOMPARE(story(size), expected);
    QCOMPARE(runningTimers(), 0);
    QCOMPARE(int(m_service.requests().size()) - requestsBefore, requests);
    QTRY_COMPARE(PromptWindows::visible().size(), windows);
    for (const QJsonObject &frame : m_host.frames().mid(m_firstFrame)) {
        if (frame.value("event") == "setImage" || frame.value("event") == "showOk"
            || frame.value("event") == "showAlert")
            QCOMPARE(frame.value("context").toString(), kKey);
    }
}

// Pressing the key opens a window that waits for the user: the key shows nothing until a
// prompt is sent from it, then each request as it runs and ends.
void TestKeyFeedback::freePromptKeyShowsTheWindowsRequests()
{
    appear(kFree, {});
    press(kFree);
    QTRY_COMPARE(PromptWindows::visible().size(), 1);
    QPointer<QuillvaneWindow> window = PromptWindows::visible().first();
    QTest::qWait(300);
    QCOMPARE(story(), QStringList());

    PromptWindows::promptEditor(*window)->setPlainText("Hello there");
    PromptWindows::button(*window, "Send Prompt")->click();
    QTRY_COMPARE_WITH_TIMEOUT(story(), kAnswered, 15000);

    m_service.setMode(LocalAssistantService::Mode::Unauthorized);
    PromptWindows::button(*window, "Send Prompt")->click();
    QTRY_COMPARE_WITH_TIMEOUT(story(), kAnswered + kFailed, 15000);

    // Closing the window gives its request up: the key goes back, with neither mark.
    m_service.setMode(LocalAssistantService::Mode::Answer);
    m_service.setManualPacing(true);
    PromptWindows::button(*window, "Send Prompt")->click();
    QTRY_COMPARE(story(), kAnswered + kFailed + QStringList{"busy"});
    window->close();
    QTRY_VERIFY(window.isNull());
    QTRY_COMPARE(story(), kAnswered + kFailed + QStringList({"busy", "reset"}));
    QTest::qWait(300);
    QCOMPARE(story(), kAnswered + kFailed + QStringList({"busy", "reset"}));
    QCOMPARE(runningTimers(), 0);
}

void TestKeyFeedback::willDisappearStopsTheAnimation()
{
    m_service.setManualPacing(true);
    appear(kPrompt, {{"prompt", "Fix:"}});
    QGuiApplication::clipboard()->setText("words");
    press(kPrompt);
    QTRY_VERIFY(KeyFrames::busyImages(m_host.frames().mid(m_firstFrame), kKey).size() >= 3);
    QCOMPARE(runningTimers(), 1);

    willDisappear();
    QCOMPARE(runningTimers(), 0);
    const int shown = KeyFrames::count(m_host.frames().mid(m_firstFrame), kKey);

    // The request still ends, in its window; the key that went hears nothing of it.
    releaseAnswer();
    QTest::qWait(400);
    QCOMPARE(KeyFrames::count(m_host.frames().mid(m_firstFrame), kKey), shown);
}

void TestKeyFeedback::keyComesBack_data()
{
    QTest::addColumn<bool>("pressed");
    QTest::addColumn<bool>("endsWhileAway");
    QTest::addColumn<QStringList>("onReturn");
    QTest::addColumn<QStringList>("atTheEnd");
    const QStringList reset{"reset"};
    // A host that keeps the last image set on a key (OpenDeck) shows it after a restart.
    QTest::newRow("first appearance, maybe under a picture left from an earlier run")
        << false << false << reset << reset;
    QTest::newRow("back while its request runs") << true << false << QStringList{"busy"} << kAnswered;
    QTest::newRow("back after its request ended") << true << true << reset << reset;
}

// A key that leaves the screen and comes back never keeps a busy picture it no longer means.
void TestKeyFeedback::keyComesBack()
{
    QFETCH(bool, pressed);
    QFETCH(bool, endsWhileAway);
    QFETCH(QStringList, onReturn);
    QFETCH(QStringList, atTheEnd);

    m_service.setManualPacing(true);
    const QJsonObject settings{{"prompt", "Fix:"}};
    if (pressed) {
        appear(kPrompt, settings);
        QGuiApplication::clipboard()->setText("words");
        press(kPrompt);
        QTRY_VERIFY(KeyFrames::busyImages(m_host.frames().mid(m_firstFrame), kKey).size() >= 2);
        willDisappear();
        QTest::qWait(200);
        m_firstFrame = int(m_host.frames().size());
        if (endsWhileAway)
            releaseAnswer();
        QTest::qWait(300);
        QCOMPARE(story(), QStringList());
    }

    willAppear(kPrompt, settings);
    QTRY_COMPARE(story(), onReturn);
    QCOMPARE(runningTimers(), onReturn == QStringList{"busy"} ? 1 : 0);
    if (pressed && !endsWhileAway)
        releaseAnswer();
    QTRY_COMPARE(story(), atTheEnd);
    QTest::qWait(300);
    QCOMPARE(story(), atTheEnd);
    QCOMPARE(runningTimers(), 0);
}

// Two requests of one key: one animation, one timer, one end after the last of them. A key
// pressed while busy stops instead, so the two come from two windows the key opened at rest.
void TestKeyFeedback::secondPressWhileBusyKeepsOneAnimation()
{
    m_service.setManualPacing(true);
    appear(kFree, {});
    press(kFree);
    QTRY_COMPARE(PromptWindows::visible().size(), 1);
    QuillvaneWindow *first = PromptWindows::visible().first();
    press(kFree);
    QTRY_COMPARE(PromptWindows::visible().size(), 2);
    QuillvaneWindow *second = PromptWindows::visible().at(PromptWindows::visible().at(0) == first ? 1 : 0);
    // Earlier tests' requests are still in the list: count from here.
    const int requestsBeforeFirst = int(m_service.requests().size());
    PromptWindows::promptEditor(*first)->setPlainText("first");
    PromptWindows::button(*first, "Send Prompt")->click();
    QTRY_COMPARE(int(m_service.requests().size()), requestsBeforeFirst + 1);
    const int requestsBefore = requestsBeforeFirst + 1;
    m_service.releaseNextPiece();

    PromptWindows::promptEditor(*second)->setPlainText("second");
    PromptWindows::button(*second, "Send Prompt")->click();
    QTRY_COMPARE(int(m_service.requests().size()), requestsBefore + 1);
    QCOMPARE(PromptWindows::visible().size(), 2);
    QCOMPARE(runningTimers(), 1);

    // One timer at ten frames a second: two would show twice as many.
    const int framesBefore = int(KeyFrames::busyImages(m_host.frames(), kKey).size());
    QElapsedTimer clock;
    clock.start();
    QTest::qWait(1000);
    const int framesInASecond = int(KeyFrames::busyImages(m_host.frames(), kKey).size()) - framesBefore;
    QVERIFY2(
        framesInASecond <= clock.elapsed() / KeyImages::kBusyFrameMs + 1, qPrintable(QString::number(framesInASecond)));

    // The first request ends: the key stays busy for the second.
    for (int piece = 0; piece < 2; ++piece) {
        QTest::qWait(50);
        m_service.releaseNextPiece();
    }
    QTRY_VERIFY(PromptWindows::answerEditor(*first)->toPlainText().contains("Characters:"));
    QTest::qWait(300);
    QCOMPARE(story(), QStringList{"busy"});
    QCOMPARE(runningTimers(), 1);

    m_service.releaseNextPiece();
    QTRY_COMPARE(story(), kAnswered);
    QCOMPARE(runningTimers(), 0);
}

void TestKeyFeedback::pressAgainStopsTheRequest_data()
{
    QTest::addColumn<QJsonObject>("settings");
    QTest::addColumn<bool>("inWindow");
    QTest::newRow("in the window") << QJsonObject{{"prompt", "Fix:"}} << true;
    QTest::newRow("copy, no window") << QJsonObject{{"prompt", "Fix:"}, {"after_answer", "copy"}} << false;
    QTest::newRow("replace, no window") << QJsonObject{{"prompt", "Fix:"}, {"after_answer", "replace"}} << false;
    QTest::newRow("insert, no window") << QJsonObject{{"prompt", "Fix:"}, {"after_answer", "insert"}} << false;
}

// A service that sends a character every second keeps the request going; the key pressed again
// ends it at once: the key gets its picture back with neither mark, the service sees the
// connection end, nothing new is sent, and a window says "Stopped." with what came kept.
void TestKeyFeedback::pressAgainStopsTheRequest()
{
    QFETCH(QJsonObject, settings);
    QFETCH(bool, inWindow);

    m_service.setMode(LocalAssistantService::Mode::Trickle);
    appear(kPrompt, settings);
    QGuiApplication::clipboard()->setText("some words");
    QSignalSpy abandoned(&m_service, &LocalAssistantService::replyAbandoned);
    const int requestsBefore = int(m_service.requests().size());
    press(kPrompt);
    QTRY_COMPARE_WITH_TIMEOUT(int(m_service.requests().size()), requestsBefore + 1, 15000);
    if (inWindow) {
        QTRY_COMPARE(PromptWindows::visible().size(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(
            PromptWindows::answerEditor(*PromptWindows::visible().first())->toPlainText().endsWith(".."), 15000);
    } else {
        QTest::qWait(1500);
    }
    QCOMPARE(story(), QStringList{"busy"});

    press(kPrompt);
    QTRY_COMPARE(story(), (QStringList{"busy", "reset"}));
    QTRY_COMPARE_WITH_TIMEOUT(abandoned.size(), 1, 10000);
    QTest::qWait(300);
    QCOMPARE(story(), (QStringList{"busy", "reset"}));
    QCOMPARE(runningTimers(), 0);
    QCOMPARE(int(m_service.requests().size()), requestsBefore + 1);
    if (inWindow) {
        QCOMPARE(PromptWindows::visible().size(), 1);
        QuillvaneWindow &window = *PromptWindows::visible().first();
        QCOMPARE(PromptWindows::statusLabel(window)->text(), QStringLiteral("Stopped."));
        QVERIFY(!PromptWindows::statusLabel(window)->isHidden());
        QVERIFY(PromptWindows::answerEditor(window)->toPlainText().startsWith("Local development answer"));
        const QString path = QDir::current().filePath("window-stopped.png");
        QVERIFY(window.grab().save(path));
        qInfo("stopped window: %s", qPrintable(path));
    } else {
        // The window kept off screen goes: nobody asked to see it.
        QTRY_COMPARE(PromptWindows::all().size(), 0);
    }

    // At rest again, the key sends anew.
    m_service.setMode(LocalAssistantService::Mode::Answer);
    press(kPrompt);
    QTRY_COMPARE_WITH_TIMEOUT(int(m_service.requests().size()), requestsBefore + 2, 15000);
    QTRY_VERIFY_WITH_TIMEOUT(story().size() == 5 && story().at(3) == "reset", 15000);
}

// A service that sends a character every second would keep a request without a window going for
// ever, the key busy. The request's time limit (shortened here, as QUILLVANE_REQUEST_TIME_LIMIT_MS
// lets tests) ends it as timed out: the key shows the alert and the window opens saying why.
void TestKeyFeedback::requestEndsAtItsTimeLimit()
{
    constexpr int kLimitMs = 2500;
    qputenv("QUILLVANE_REQUEST_TIME_LIMIT_MS", QByteArray::number(kLimitMs));
    const auto unset = qScopeGuard([] { qunsetenv("QUILLVANE_REQUEST_TIME_LIMIT_MS"); });
    m_service.setMode(LocalAssistantService::Mode::Trickle);
    appear(kPrompt, {{"prompt", "Fix:"}, {"after_answer", "copy"}});
    QGuiApplication::clipboard()->setText("some words");
    QSignalSpy abandoned(&m_service, &LocalAssistantService::replyAbandoned);
    QElapsedTimer clock;
    clock.start();
    press(kPrompt);

    QTRY_COMPARE_WITH_TIMEOUT(story(), kFailed, 20000);
    QVERIFY2(clock.elapsed() >= kLimitMs, qPrintable(QString::number(clock.elapsed())));
    QTRY_COMPARE(PromptWindows::visible().size(), 1);
    QuillvaneWindow &window = *PromptWindows::visible().first();
    QCOMPARE(PromptWindows::statusLabel(window)->text(), ServiceRequest::overtimeText());
    QVERIFY(PromptWindows::answerEditor(window)->toPlainText().startsWith("Local development answer"));
    QTRY_COMPARE_WITH_TIMEOUT(abandoned.size(), 1, 10000);
    QCOMPARE(runningTimers(), 0);
}

// Eight different frames per key, each the key's own artwork (its transparent corners too)
// under the turning ring, at both sizes; the strip goes to the build tree for a look.
void TestKeyFeedback::busyFramesAreDrawnFromTheKey()
{
    const QList<int> sizes{144, 72};
    const QStringList actions{kPrompt, kFree};
    const int cell = 144 + 8;
    QImage strip(
        cell * (KeyImages::kBusyFrameCount + 1), cell * int(sizes.size() * actions.size()), QImage::Format_ARGB32);
    strip.fill(QColor("#808080"));
    QPainter painter(&strip);
    int row = 0;
    for (const QString &action : actions) {
        for (const int size : sizes) {
            const QImage artwork = KeyImages::artwork(action, size);
            QCOMPARE(artwork.size(), QSize(size, size));
            painter.drawImage(4, row * cell + 4, artwork);
            const QStringList urls = KeyImages::busyFrameUrls(action, size);
            QCOMPARE(urls.size(), KeyImages::kBusyFrameCount);
            QCOMPARE(QSet<QString>(urls.begin(), urls.end()).size(), KeyImages::kBusyFrameCount);
            for (int frame = 0; frame < urls.size(); ++frame) {
                QVERIFY(urls.at(frame).startsWith("data:image/png;base64,"));
                const QImage image = QImage::fromData(QByteArray::fromBase64(urls.at(frame).mid(22).toLatin1()), "PNG");
                QCOMPARE(image.size(), QSize(size, size));
                QCOMPARE(qAlpha(image.pixel(0, 0)), qAlpha(artwork.pixel(0, 0)));
                QCOMPARE(qAlpha(image.pixel(size / 2, size / 2)), 255);
                painter.drawImage(cell * (frame + 1) + 4, row * cell + 4, image);
            }
            ++row;
        }
    }
    painter.end();
    const QString path = QDir::current().filePath("key-busy-frames.png");
    QVERIFY(strip.save(path));
    qInfo("busy frames: %s", qPrintable(path));
}

void TestKeyFeedback::imageSizeFollowsTheHost_data()
{
    QTest::addColumn<QString>("info");
    QTest::addColumn<int>("size");
    QTest::newRow("one Stream Deck") << R"({"devicePixelRatio":1,"devices":[{"id":"A","type":0}]})" << 72;
    QTest::newRow("Mini and Pedal") << R"({"devicePixelRatio":1,"devices":[{"type":1},{"type":5}]})" << 72;
    QTest::newRow("high-density screen") << R"({"devicePixelRatio":2,"devices":[{"type":0}]})" << 144;
    QTest::newRow("an XL beside") << R"({"devicePixelRatio":1,"devices":[{"type":0},{"type":2}]})" << 144;
    QTest::newRow("Stream Deck +") << R"({"devicePixelRatio":1,"devices":[{"type":7}]})" << 144;
    QTest::newRow("a device of unknown kind") << R"({"devices":[{"name":"?"}]})" << 144;
    QTest::newRow("only a Pedal") << R"({"devicePixelRatio":1,"devices":[{"type":5}]})" << 144;
    QTest::newRow("no devices yet") << R"({"devicePixelRatio":1})" << 144;
    QTest::newRow("OpenDeck: ratio 0, no devices") << R"({"devicePixelRatio":0,"devices":[]})" << 144;
    QTest::newRow("OpenDeck: ratio 0, a Stream Deck") << R"({"devicePixelRatio":0,"devices":[{"type":0}]})" << 144;
    QTest::newRow("not JSON") << "nonsense" << 144;
}

void TestKeyFeedback::imageSizeFollowsTheHost()
{
    QFETCH(QString, info);
    QFETCH(int, size);
    QCOMPARE(KeyImages::sizeForHost(QJsonDocument::fromJson(info.toUtf8()).object()), size);
}

QTEST_MAIN(TestKeyFeedback)
#include "tst_keyfeedback.moc"
