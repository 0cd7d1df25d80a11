// SPDX-License-Identifier: MIT
#include "LocalAssistantService.h"
#include "PluginProcess.h"
#include "TestHost.h"

#include <QJsonDocument>
#include <QTest>

namespace {

const QString kUUID = QStringLiteral("io.quillvane.plugin");
const QString kPrompt = QStringLiteral("io.quillvane.plugin.prompt");

} // namespace

// A whole session of the real binary with a host: token in, token out, shutdown.
class TestHostSession final : public QObject
{
    Q_OBJECT

private slots:
    void tokenRoundTripAndShutdown();
    void keyTokenMovesToGlobalSettings();
    void keyDownOpensTheConnectionBeforeTheRelease();
};

void TestHostSession::tokenRoundTripAndShutdown()
{
    const QString storedToken = QStringLiteral("stored-secret-7f3a");
    const QString newToken = QStringLiteral("typed-secret-91c2");

    TestHost host;
    QVERIFY(host.listen());
    PluginProcess plugin;
    plugin.start(PluginProcess::hostArguments(host.port(), kUUID));
    QVERIFY(!host.waitForEvent("getGlobalSettings").isEmpty());

    host.send({{"event", "didReceiveGlobalSettings"},
        {"payload", QJsonObject{{"settings", QJsonObject{{"quillvane_api_token", storedToken + "\n"}}}}}});
    host.send({{"event", "propertyInspectorDidAppear"}, {"action", kPrompt}, {"context", "CTX-1"}, {"device", "D"}});
    // Where the secrets are kept (here no keychain answers), never the secrets themselves.
    QJsonObject toInspector = host.waitForEvent("sendToPropertyInspector");
    QCOMPARE(toInspector.value("payload").toObject().value("secret_store").toObject().value("keychain"),
        QJsonValue("unusable"));
    QVERIFY(!QJsonDocument(toInspector).toJson().contains(storedToken.toUtf8()));

    const QJsonObject settings{{"prompt", "Summarise"}, {"api_token", newToken}};
    host.send({{"event", "willAppear"}, {"action", kPrompt}, {"context", "CTX-1"}, {"device", "D"},
        {"payload", QJsonObject{{"settings", settings}}}});
    host.send({{"event", "didReceiveSettings"}, {"action", kPrompt}, {"context", "CTX-1"}, {"device", "D"},
        {"payload", QJsonObject{{"settings", settings}}}});
    const QJsonObject write = host.waitForEvent("setGlobalSettings");
    QCOMPARE(write,
        (QJsonObject{{"event", "setGlobalSettings"}, {"context", kUUID},
            {"payload", QJsonObject{{"quillvane_api_token", newToken}}}}));
    // The page still open hears of the write.
    QCOMPARE(host.waitForEvent("sendToPropertyInspector").value("payload").toObject(),
        (QJsonObject{{"global_settings_changed", true}}));

    host.send({{"event", "propertyInspectorDidAppear"}, {"action", kPrompt}, {"context", "CTX-1"}, {"device", "D"}});
    host.send({{"event", "sendToPlugin"}, {"action", kPrompt}, {"context", "CTX-1"},
        {"payload", QJsonObject{{"reveal", "token"}}}});
    toInspector = host.waitForEvent("sendToPropertyInspector");
    QCOMPARE(toInspector.value("payload").toObject().value("secret_store").toObject().value("keychain"),
        QJsonValue("unusable"));
    // Show on the open page.
    QCOMPARE(host.waitForEvent("sendToPropertyInspector").value("payload").toObject(),
        (QJsonObject{{"revealed", QJsonObject{{"secret", "token"}, {"value", newToken}}}}));

    host.closeClient();
    QVERIFY(plugin.waitForExit());
    QCOMPARE(plugin.exitStatus(), QProcess::NormalExit);
    QCOMPARE(plugin.exitCode(), 0);
    QCOMPARE(host.framesWithEvent("setGlobalSettings").size(), 1);

    const QString log = plugin.logText();
    QVERIFY2(log.endsWith("] Info: Disconnected from Stream Deck, shutting down plugin\n"), qPrintable(log));
    QVERIFY(log.contains("Info: Found Quillvane API Token in global settings\n"));
    QVERIFY(log.contains("Info: Updating Quillvane API Token\n"));
    for (const QString &secret : {storedToken, newToken})
        QVERIFY2(!log.contains(secret), qPrintable(log));
}

// The host's keyDown reaches the plugin: the connection to the service, TLS handshake included,
// is open before the key is released, and the request after the release goes out on it.
void TestHostSession::keyDownOpensTheConnectionBeforeTheRelease()
{
    const QString token = QStringLiteral("warm-token-5e2a");
    LocalAssistantService service;
    service.setToken(token);
    QVERIFY2(service.start(), qPrintable(service.errorString()));
    TestHost host;
    QVERIFY(host.listen());
    PluginProcess plugin;
    plugin.environment().insert("QUILLVANE_SERVICE_DOMAIN", service.serviceDomain());
    plugin.environment().insert("QUILLVANE_CA_CERTIFICATES", service.certificatePath());
    plugin.start(PluginProcess::hostArguments(host.port(), kUUID));
    QVERIFY(!host.waitForEvent("getGlobalSettings").isEmpty());
    // Offscreen no chord can be sent: the prompt key sends the clipboard's text, as chosen.
    host.send({{"event", "didReceiveGlobalSettings"},
        {"payload", QJsonObject{{"settings", QJsonObject{{"quillvane_api_token", token}, {"without_copy", "send"}}}}}});
    const QJsonObject key{{"action", kPrompt}, {"context", "CTX-1"}, {"device", "D"},
        {"payload", QJsonObject{{"settings", QJsonObject{{"prompt", "Summarise"}}}}}};
    auto event = [&key](const char *name) {
        QJsonObject message = key;
        message.insert("event", QLatin1String(name));
        return message;
    };
    host.send(event("willAppear"));

    host.send(event("keyDown"));
    QTRY_COMPARE_WITH_TIMEOUT(service.handshakeCount(), 1, 15000);
    QVERIFY(service.requests().isEmpty());

    host.send(event("keyUp"));
    QTRY_COMPARE_WITH_TIMEOUT(service.requests().size(), 1, 15000);
    QCOMPARE(service.connectionCount(), 1);
    QCOMPARE(service.lastRequest().header("Authorization"), "Bearer " + token.toUtf8());

    host.closeClient();
    QVERIFY(plugin.waitForExit());
    QCOMPARE(plugin.exitCode(), 0);
}

// A profile saved by an earlier version holds the token in a key's settings. The key appears
// before the host has answered the request for the global settings, as it does at start-up.
void TestHostSession::keyTokenMovesToGlobalSettings()
{
    const QString oldToken = QStringLiteral("key-secret-3b9e");
    const QString laterToken = QStringLiteral("later-secret-c41d");

    TestHost host;
    QVERIFY(host.listen());
    PluginProcess plugin;
    plugin.start(PluginProcess::hostArguments(host.port(), kUUID));
    QVERIFY(!host.waitForEvent("getGlobalSettings").isEmpty());

    const auto appear = [&host](const QString &context, const QJsonObject &settings) {
        host.send({{"event", "willAppear"}, {"action", kPrompt}, {"context", context}, {"device", "D"},
            {"payload", QJsonObject{{"settings", settings}}}});
    };
    appear("OLD", {{"prompt", "Summarise"}, {"model", "small"}, {"api_token", oldToken}});
    appear("NEW", {{"prompt", "Fix"}});
    const QJsonObject global{{"service", "openai"}, {"openai_model", "llama3"}, {"quillvane_api_token", ""}};
    host.send({{"event", "didReceiveGlobalSettings"}, {"payload", QJsonObject{{"settings", global}}}});

    QJsonObject merged = global;
    merged.insert("quillvane_api_token", oldToken);
    QCOMPARE(host.waitForEvent("setGlobalSettings"),
        (QJsonObject{{"event", "setGlobalSettings"}, {"context", kUUID}, {"payload", merged}}));
    QCOMPARE(host.waitForEvent("setSettings"),
        (QJsonObject{{"event", "setSettings"}, {"context", "OLD"},
            {"payload", QJsonObject{{"prompt", "Summarise"}, {"model", "small"}}}}));

    host.send({{"event", "propertyInspectorDidAppear"}, {"action", kPrompt}, {"context", "NEW"}, {"device", "D"}});
    QCOMPARE(host.waitForEvent("sendToPropertyInspector")
                 .value("payload")
                 .toObject()
                 .value("secret_store")
                 .toObject()
                 .value("keychain"),
        QJsonValue("unusable"));

    // A settings page wrote the global settings with a key of its own; a later write keeps it.
    QJsonObject fromPage = merged;
    fromPage.insert("openai_base_url", "http://localhost:11434/v1");
    host.send({{"event", "didReceiveGlobalSettings"}, {"payload", QJsonObject{{"settings", fromPage}}}});
    host.send({{"event", "didReceiveSettings"}, {"action", kPrompt}, {"context", "NEW"}, {"device", "D"},
        {"payload", QJsonObject{{"settings", QJsonObject{{"prompt", "Fix"}, {"api_token", laterToken}}}}}});
    fromPage.insert("quillvane_api_token", laterToken);
    QCOMPARE(host.waitForEvent("setGlobalSettings").value("payload").toObject(), fromPage);
    QCOMPARE(host.waitForEvent("setSettings"),
        (QJsonObject{{"event", "setSettings"}, {"context", "NEW"}, {"payload", QJsonObject{{"prompt", "Fix"}}}}));

    host.closeClient();
    QVERIFY(plugin.waitForExit());
    QCOMPARE(plugin.exitCode(), 0);

    QStringList events;
    for (const QJsonObject &frame : host.frames())
        events.append(frame.value("event").toString());
    events.removeAll("logMessage");
    QCOMPARE(events,
        (QStringList{"registerPlugin", "getGlobalSettings", "setImage", "setImage", "setGlobalSettings", "setSettings",
            "sendToPropertyInspector", "setGlobalSettings", "sendToPropertyInspector", "setSettings"}));
    // The page still open hears that the plugin wrote the global settings.
    QCOMPARE(host.framesWithEvent("sendToPropertyInspector").constLast(),
        (QJsonObject{{"event", "sendToPropertyInspector"}, {"action", kPrompt}, {"context", "NEW"},
            {"payload", QJsonObject{{"global_settings_changed", true}}}}));
    const QString log = plugin.logText();
    for (const QString &secret : {oldToken, laterToken}) {
        QVERIFY2(!log.contains(secret), qPrintable(log));
        for (const QJsonObject &line : host.framesWithEvent("logMessage"))
            QVERIFY2(!line.value("payload").toObject().value("message").toString().contains(secret),
                qPrintable(line.value("payload").toObject().value("message").toString()));
    }
}

QTEST_GUILESS_MAIN(TestHostSession)
#include "tst_hostsession.moc"
