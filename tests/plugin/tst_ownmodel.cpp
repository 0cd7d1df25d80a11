// SPDX-License-Identifier: MIT
// A prompt key on the plugin wired to the real window, pointed at an OpenAI-compatible server
// nobody here wrote: the npm package @dwmkerr/mock-llm, over plain http on 127.0.0.1.
#include "MockLlmProcess.h"
#include "PromptWindows.h"
#include "api/ServiceClient.h"
#include "app/WindowUi.h"
#include "plugin/QuillvanePlugin.h"
#include "window/CustomQPushButton.h"
#include "window/QuillvaneWindow.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QMovie>
#include <QPlainTextEdit>
#include <QTest>

#include <memory>

namespace {

const QString kPromptAction = QStringLiteral("io.quillvane.plugin.prompt");
// The key the server's answer says it got.
const QString kKey = QStringLiteral("sk-mock-4242");

QString answer(const QString &model, int messages)
{
    return MockLlmProcess::answer(model, messages);
}

} // namespace

class TestOwnModel final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void promptKeyStreamsTheServersAnswer();
    void serverErrorShowsItsMessage();

private:
    QuillvaneWindow *press(const QString &prompt, const QString &selection, const QString &keyModel);

    MockLlmProcess m_server;
    WindowUi m_ui;
    std::unique_ptr<QuillvanePlugin> m_plugin;
};

void TestOwnModel::initTestCase()
{
    QVERIFY2(m_server.start(MockLlmProcess::answerConfig()), qPrintable(m_server.errorString()));
}

void TestOwnModel::init()
{
    m_plugin = std::make_unique<QuillvanePlugin>(m_ui, m_ui.network());
    m_plugin->m_pluginUUID = QStringLiteral("io.quillvane.plugin");
    QJsonObject global{{"settings",
        QJsonObject{{"service", "openai"}, {"openai_base_url", m_server.baseUrl()}, {"openai_model", "shared-model"},
            {"openai_api_key", kKey}, {"quillvane_api_token", "not-this-one"}, {"without_copy", "send"}}}};
    m_plugin->didReceiveGlobalSettings(global);
}

void TestOwnModel::cleanup()
{
    qDeleteAll(PromptWindows::visible());
    m_plugin.reset();
}

QuillvaneWindow *TestOwnModel::press(const QString &prompt, const QString &selection, const QString &keyModel)
{
    QString context = QStringLiteral("OWN-KEY");
    QString action = kPromptAction;
    QJsonObject settings{{"prompt", prompt}};
    if (!keyModel.isEmpty())
        settings.insert("model", keyModel);
    QJsonObject payload{{"settings", settings}};
    m_plugin->willAppear(context, action, payload);
    // Offscreen nothing can be copied, so the capture returns what the clipboard holds.
    QGuiApplication::clipboard()->setText(selection);
    m_plugin->keyUp(context, action, payload);
    // The capture runs once the key's handler has returned; the window opens after it.
    if (!QTest::qWaitFor([] { return !PromptWindows::visible().isEmpty(); }, 5000))
        return nullptr;
    return PromptWindows::visible().value(0);
}

void TestOwnModel::promptKeyStreamsTheServersAnswer()
{
    QuillvaneWindow *window = press(
        QStringLiteral("Make it friendlier:"), QStringLiteral("Send the report."), QStringLiteral("local-tiny"));
    QVERIFY(window);
    QStringList pieces;
    connect(window->client(ServiceSettings::Service::OpenAi), &ServiceClient::streamingResponse, this,
        [&pieces](const QString &piece) { pieces.append(piece); });
    CustomQPushButton *continueButton = PromptWindows::button(*window, QStringLiteral("  ✨ Continue Conversation  "));
    QVERIFY(QTest::qWaitFor([continueButton] { return continueButton->isVisible(); }, 30000));

    // The key's model went out, over the shared one, with the key, and the whole answer came in pieces.
    QCOMPARE(PromptWindows::editors(*window).at(1)->toPlainText(), answer(QStringLiteral("local-tiny"), 1));
    QVERIFY2(pieces.size() > 3, qPrintable(pieces.join('|')));
    // The server cut the tea cup in half; it reaches the window whole.
    QCOMPARE(pieces.value(0), QStringLiteral("Answer: "));
    QVERIFY(pieces.value(1).startsWith(QStringLiteral("\U0001F375 from")));
    QVERIFY(PromptWindows::statusLabel(*window)->isHidden());

    // The follow-up goes to the same server with the conversation so far.
    continueButton->click();
    QTest::keyClicks(PromptWindows::editors(*window).at(0), QStringLiteral("And shorter?"));
    PromptWindows::button(*window, QStringLiteral("Send Prompt"))->click();
    QVERIFY(QTest::qWaitFor([continueButton] { return continueButton->isVisible(); }, 30000));
    QCOMPARE(PromptWindows::editors(*window).at(1)->toPlainText(), answer(QStringLiteral("local-tiny"), 3));
}

// mock-llm sends an error of a streamed request as an event, the way OpenAI does.
void TestOwnModel::serverErrorShowsItsMessage()
{
    QuillvaneWindow *window = press(QStringLiteral("Say error-401 please:"), QStringLiteral("x"), QString());
    QVERIFY(window);
    QLabel *status = PromptWindows::statusLabel(*window);
    QVERIFY(
        QTest::qWaitFor([status] { return status->text() == QLatin1String("Incorrect API key provided."); }, 30000));
    QVERIFY(status->isVisible());
    QVERIFY(PromptWindows::editors(*window).at(1)->toPlainText().isEmpty());
}

QTEST_MAIN(TestOwnModel)
#include "tst_ownmodel.moc"
