// SPDX-License-Identifier: MIT
// The real plugin binary on a real X server, with an OpenAI-compatible server nobody here
// wrote (the npm package @dwmkerr/mock-llm, plain http on 127.0.0.1) chosen in the global
// settings: a prompt key's answer shows in the window on screen.
#include "MockLlmProcess.h"
#include "PluginProcess.h"
#include "SelectionClientProcess.h"
#include "TestHost.h"
#include "XWindows.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QTest>

namespace {

const QString kKey = QStringLiteral("sk-mock-4242");
const QString kAction = QStringLiteral("io.quillvane.plugin.prompt");
const QString kContext = QStringLiteral("OWN-MODEL-KEY");
const QString kPrompt = QStringLiteral("Make it friendlier:");
const QString kSelection = QStringLiteral("Send the report by Friday.");
const QColor kText(0xE0, 0xE1, 0xE3);

// Pixels in the colour of the window's text within a band of the window's height, where the
// response view's first lines sit: none until the answer is there.
int responseTextPixels(const QImage &window)
{
    int count = 0;
    for (int y = window.height() * 51 / 100; y < window.height() * 72 / 100; ++y) {
        for (int x = 0; x < window.width(); ++x) {
            const QColor pixel = window.pixelColor(x, y);
            count += qAbs(pixel.red() - kText.red()) < 24 && qAbs(pixel.green() - kText.green()) < 24
                    && qAbs(pixel.blue() - kText.blue()) < 24
                ? 1
                : 0;
        }
    }
    return count;
}

} // namespace

class TestOwnModelX11 final : public QObject
{
    Q_OBJECT

private slots:
    void answerShowsOnScreen();
};

void TestOwnModelX11::answerShowsOnScreen()
{
    MockLlmProcess server;
    QVERIFY2(server.start(MockLlmProcess::answerConfig()), qPrintable(server.errorString()));

    SelectionClientProcess editor;
    QVERIFY(editor.start());
    QVERIFY(editor.select(kSelection));

    TestHost host;
    QVERIFY(host.listen());
    PluginProcess plugin;
    plugin.environment().insert("QT_QPA_PLATFORM", "xcb");
    plugin.start(PluginProcess::hostArguments(host.port()));
    QVERIFY(!host.waitForEvent("getGlobalSettings").isEmpty());

    host.send({{"event", "didReceiveGlobalSettings"},
        {"payload",
            QJsonObject{{"settings",
                QJsonObject{{"service", "openai"}, {"openai_base_url", server.baseUrl()},
                    {"openai_model", "shared-model"}, {"openai_api_key", kKey}}}}}});
    const QJsonObject payload{{"settings", QJsonObject{{"prompt", kPrompt}, {"model", "local-tiny"}}},
        {"coordinates", QJsonObject{{"column", 0}, {"row", 0}}}};
    host.send(
        {{"event", "willAppear"}, {"action", kAction}, {"context", kContext}, {"device", "D"}, {"payload", payload}});
    host.send({{"event", "keyUp"}, {"action", kAction}, {"context", kContext}, {"device", "D"}, {"payload", payload}});

    QVERIFY2(server.waitForRequest("POST /v1/chat/completions"), qPrintable(server.output()));
    QRect window;
    QVERIFY(QTest::qWaitFor(
        [&] { return (window = XWindows::mappedWindowGeometry("AI Quillvane")).width() >= 750; }, 10000));
    QImage shot;
    QVERIFY(QTest::qWaitFor(
        [&] {
            shot = QGuiApplication::primaryScreen()->grabWindow(0).copy(window).toImage();
            return responseTextPixels(shot) > 200;
        },
        15000));
    // The whole answer is a few chunks of 30 ms each; then the picture holds still.
    QTest::qWait(1000);
    shot = QGuiApplication::primaryScreen()->grabWindow(0).copy(window).toImage();
    const QString file = QDir::current().filePath("ownmodel-window.png");
    QVERIFY(shot.save(file));
    qInfo("window screenshot: %s", qPrintable(file));

    QStringList hostLog;
    for (const QJsonObject &frame : host.framesWithEvent("logMessage"))
        hostLog.append(frame.value("payload").toObject().value("message").toString());
    QCOMPARE(hostLog,
        (QStringList{kContext + " " + kAction, "Opening Quillvane custom prompt window",
            QStringLiteral("Captured selected text: %1 characters").arg(kSelection.size())}));

    host.closeClient();
    QVERIFY(plugin.waitForExit());
    QCOMPARE(plugin.exitCode(), 0);
    QVERIFY(!plugin.logText().contains(kKey));
}

QTEST_MAIN(TestOwnModelX11)
#include "tst_ownmodel_x11.moc"
