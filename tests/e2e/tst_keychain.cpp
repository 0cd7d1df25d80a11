// SPDX-License-Identifier: MIT
// The real plugin binary with a real Secret Service: gnome-keyring-daemon on a private D-Bus
// session bus, unlocked with a test password. Secrets move out of the global settings into the
// keychain, the keys send with them, a settings page hands a new one in and asks for it with
// Show. Without a Secret Service the plugin keeps them in the global settings and says why.
#include "LocalAssistantService.h"
#include "PluginProcess.h"
#include "SecretServiceSession.h"
#include "TestHost.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

namespace {

const QString kUUID = QStringLiteral("io.quillvane.plugin");
const QString kPrompt = QStringLiteral("io.quillvane.plugin.prompt");
const QString kKey = QStringLiteral("KEY-1");

QJsonObject keyEvent(const char *name, const QJsonObject &payload = {}, const QString &context = kKey)
{
    QJsonObject message{{"event", QLatin1String(name)}, {"action", kPrompt}, {"context", context}, {"device", "D"}};
    if (!payload.isEmpty())
        message.insert("payload", payload);
    return message;
}

QJsonObject keyPayload()
{
    return {{"settings", QJsonObject{{"prompt", "Summarise"}}}};
}

// One run of the plugin against the host and the local service, in the given D-Bus session.
class Run
{
public:
    Run(const SecretServiceSession &session, const LocalAssistantService &service)
    {
        session.addTo(m_plugin.environment());
        m_plugin.environment().insert("QUILLVANE_SERVICE_DOMAIN", service.serviceDomain());
        m_plugin.environment().insert("QUILLVANE_CA_CERTIFICATES", service.certificatePath());
    }

    bool start(const QJsonObject &globalSettings)
    {
        if (!m_host.listen())
            return false;
        m_plugin.start(PluginProcess::hostArguments(m_host.port(), kUUID));
        if (m_host.waitForEvent("getGlobalSettings").isEmpty())
            return false;
        m_host.send({{"event", "didReceiveGlobalSettings"}, {"payload", QJsonObject{{"settings", globalSettings}}}});
        m_host.send(keyEvent("willAppear", keyPayload()));
        return true;
    }

    void press(const QJsonObject &payload = keyPayload(), const QString &context = kKey)
    {
        m_host.send(keyEvent("keyDown", payload, context));
        m_host.send(keyEvent("keyUp", payload, context));
    }

    void appear(const QJsonObject &payload, const QString &context)
    {
        m_host.send(keyEvent("willAppear", payload, context));
    }

    // The next write of the global settings that holds these marks.
    QJsonObject settingsMarked(const QJsonObject &marks)
    {
        for (;;) {
            const QJsonObject payload = m_host.waitForEvent("setGlobalSettings", 20000).value("payload").toObject();
            if (payload.isEmpty() || payload.value("keychain").toObject() == marks)
                return payload;
        }
    }

    // What the plugin says to the settings page next.
    QJsonObject toPage() { return m_host.waitForEvent("sendToPropertyInspector").value("payload").toObject(); }

    bool end()
    {
        m_host.closeClient();
        return m_plugin.waitForExit() && m_plugin.exitCode() == 0;
    }

    // As OpenDeck ends its plugins, the connection still open.
    bool terminate()
    {
        m_plugin.process().terminate();
        return m_plugin.waitForExit() && m_plugin.exitCode() == 0;
    }

    // Where the secret must never be: the global settings written, the log file, the host's log.
    QString whereLeaked(const QString &secret) const
    {
        for (const QJsonObject &write : m_host.framesWithEvent("setGlobalSettings")) {
            if (QJsonDocument(write).toJson().contains(secret.toUtf8()))
                return QStringLiteral("setGlobalSettings");
        }
        if (m_plugin.logText().contains(secret))
            return QStringLiteral("log file");
        for (const QJsonObject &line : m_host.framesWithEvent("logMessage")) {
            if (line.value("payload").toObject().value("message").toString().contains(secret))
                return QStringLiteral("logMessage");
        }
        return QString();
    }

    TestHost &host() { return m_host; }
    QString log() const { return m_plugin.logText(); }

private:
    TestHost m_host;
    PluginProcess m_plugin;
};

} // namespace

class TestKeychain final : public QObject
{
    Q_OBJECT

private slots:
    void secretMovesIntoTheKeychain_data();
    void secretMovesIntoTheKeychain();
    void withoutSecretService();
    void twoServicesTwoEntries();
    void earlierCopiesLeave();
    void givenSecretOutlivesSilentKeychain();
    void hostClosingFirstIsTold();
};

void TestKeychain::secretMovesIntoTheKeychain_data()
{
    QTest::addColumn<QString>("service");
    QTest::addColumn<QString>("settingsKey");
    QTest::addColumn<QString>("entry");

    // Settings of the single configuration the list began as: each secret goes to its service's
    // entry, named after the service's id.
    QTest::newRow("Quillvane token") << "quillvane"
                                     << "quillvane_api_token"
                                     << "quillvane";
    QTest::newRow("OpenAI-compatible API key") << "openai"
                                               << "openai_api_key"
                                               << "openai";
}

void TestKeychain::secretMovesIntoTheKeychain()
{
    QFETCH(QString, service);
    QFETCH(QString, settingsKey);
    QFETCH(QString, entry);
    const QString secret = QStringLiteral("sk-moved-%1-77c1").arg(entry);
    const QString typed = QStringLiteral("sk-typed-%1-2d90").arg(entry);

    SecretServiceSession session;
    QVERIFY2(session.start(true), qPrintable(session.errorString()));
    LocalAssistantService local;
    const auto expect = [&](const QString &value) {
        if (service == "openai")
            local.setOpenAiKey(value);
        else
            local.setToken(value);
    };
    expect(secret);
    QVERIFY2(local.start(), qPrintable(local.errorString()));

    // Offscreen no chord can be sent: the key sends the clipboard's text, as chosen.
    QJsonObject global{{"service", service}, {"without_copy", "send"}, {"openai_base_url", local.openAiBaseUrl()},
        {"openai_model", "local-model"}, {settingsKey, secret}};
    // Stored as the list it reads as, without the secret, which only the keychain holds now.
    const QJsonObject quillvane{{"id", "quillvane"}, {"name", "Quillvane"}, {"kind", "quillvane"}, {"api_key", ""}};
    const QJsonObject openAi{{"id", "openai"}, {"name", "OpenAI-compatible"}, {"kind", "openai"},
        {"base_url", local.openAiBaseUrl()}, {"model", "local-model"}, {"api_key", ""}};
    QJsonObject moved = global;
    moved.remove(settingsKey);
    moved.insert("keychain", QJsonObject{{entry, true}});
    moved.insert("services", service == "openai" ? QJsonArray{openAi, quillvane} : QJsonArray{quillvane, openAi});
    {
        Run first(session, local);
        QVERIFY(first.start(global));
        first.press();
        QTRY_COMPARE_WITH_TIMEOUT(local.requests().size(), 1, 20000);
        QCOMPARE(local.lastRequest().header("Authorization"), "Bearer " + secret.toUtf8());
        // Into the keychain, read back, then out of the settings: the host gets the mark only.
        QCOMPARE(first.host().waitForEvent("setGlobalSettings", 20000).value("payload").toObject(), moved);
        QVERIFY(first.end());
        QVERIFY2(first.whereLeaked(secret).isEmpty(), qPrintable(first.whereLeaked(secret)));
        QVERIFY2(first.log().contains(QStringLiteral("into the system keychain")), qPrintable(first.log()));
    }
    {
        // A new start reads it from the keychain; a page asks for it with Show, then gives another.
        Run second(session, local);
        QVERIFY(second.start(moved));
        second.press();
        QTRY_COMPARE_WITH_TIMEOUT(local.requests().size(), 2, 20000);
        QCOMPARE(local.lastRequest().header("Authorization"), "Bearer " + secret.toUtf8());
        // Its request ends before the key is pressed again: a press while it runs would stop it.
        QTRY_VERIFY_WITH_TIMEOUT(!second.host().framesWithEvent("showOk").isEmpty(), 20000);

        second.host().send(keyEvent("propertyInspectorDidAppear"));
        QCOMPARE(second.toPage(), (QJsonObject{{"secret_store", QJsonObject{{"keychain", "usable"}}}}));
        second.host().send(keyEvent("sendToPlugin", {{"reveal", entry}}));
        QCOMPARE(second.toPage(), (QJsonObject{{"revealed", QJsonObject{{"secret", entry}, {"value", secret}}}}));

        // The next key sends with it at once; the plugin keeps it in the keychain before it ends.
        second.host().send(keyEvent("sendToPlugin", {{"secret", entry}, {"value", typed}}));
        expect(typed);
        second.press();
        QTRY_COMPARE_WITH_TIMEOUT(local.requests().size(), 3, 20000);
        QCOMPARE(local.lastRequest().header("Authorization"), "Bearer " + typed.toUtf8());
        // The page closed, Show gets nothing.
        second.host().send(keyEvent("propertyInspectorDidDisappear"));
        second.host().send(keyEvent("sendToPlugin", {{"reveal", entry}}));
        QVERIFY(second.end());
        // The settings hold the mark and nothing else of the secret.
        for (const QJsonObject &write : second.host().framesWithEvent("setGlobalSettings"))
            QCOMPARE(write.value("payload").toObject(), moved);
        QCOMPARE(second.log().count(QStringLiteral("in the system keychain\n")), 1);
        for (const QString &value : {secret, typed})
            QVERIFY2(second.whereLeaked(value).isEmpty(), qPrintable(second.whereLeaked(value)));
    }
}

// A session bus with no Secret Service on it: the secrets stay in the global settings, as
// before, and the page hears why.
void TestKeychain::withoutSecretService()
{
    const QString token = QStringLiteral("tok-no-keychain-5a10");
    const QString typed = QStringLiteral("tok-typed-no-keychain-9e3b");
    SecretServiceSession session;
    QVERIFY2(session.start(false), qPrintable(session.errorString()));
    LocalAssistantService local;
    local.setToken(token);
    QVERIFY2(local.start(), qPrintable(local.errorString()));

    Run run(session, local);
    const QJsonObject global{{"quillvane_api_token", token}, {"without_copy", "send"}};
    QVERIFY(run.start(global));
    run.press();
    QTRY_COMPARE_WITH_TIMEOUT(local.requests().size(), 1, 20000);
    QCOMPARE(local.lastRequest().header("Authorization"), "Bearer " + token.toUtf8());

    run.host().send(keyEvent("propertyInspectorDidAppear"));
    const QJsonObject store = run.toPage().value("secret_store").toObject();
    QCOMPARE(store.value("keychain").toString(), QStringLiteral("unusable"));
    qInfo("the page is told: %s", qPrintable(store.value("reason").toString()));
    QVERIFY(!store.value("reason").toString().isEmpty());

    // Into the service's entry of the list; the single configuration's member, which held the
    // token replaced, goes: no copy of it stays beside the new one.
    run.host().send(keyEvent("sendToPlugin", {{"secret", "quillvane"}, {"value", typed}}));
    const QJsonObject service{{"id", "quillvane"}, {"name", "Quillvane"}, {"kind", "quillvane"}, {"api_key", typed}};
    QCOMPARE(run.host().waitForEvent("setGlobalSettings").value("payload").toObject(),
        (QJsonObject{{"without_copy", "send"}, {"services", QJsonArray{service}}}));
    QVERIFY(run.end());
    QVERIFY2(run.log().contains(QStringLiteral("stays in the Stream Deck settings: ")), qPrintable(run.log()));
    QVERIFY2(!run.log().contains(token) && !run.log().contains(typed), qPrintable(run.log()));
}

// A service list of two, each secret in its own entry: each key sends its own service's secret,
// before and after a new start reads them from the keychain, and neither reaches the other.
void TestKeychain::twoServicesTwoEntries()
{
    const QString token = QStringLiteral("tok-hosted-entry-31d7");
    const QString key = QStringLiteral("sk-local-entry-8be4");
    SecretServiceSession session;
    QVERIFY2(session.start(true), qPrintable(session.errorString()));
    LocalAssistantService local;
    local.setToken(token);
    local.setOpenAiKey(key);
    QVERIFY2(local.start(), qPrintable(local.errorString()));

    const QJsonObject hosted{{"id", "hosted"}, {"name", "Hosted"}, {"kind", "quillvane"}, {"api_key", token}};
    const QJsonObject ownModel{{"id", "local"}, {"name", "Local"}, {"kind", "openai"},
        {"base_url", local.openAiBaseUrl()}, {"model", "local-model"}, {"api_key", key}};
    const QJsonObject global{{"without_copy", "send"}, {"services", QJsonArray{hosted, ownModel}}};
    const QJsonObject localKey{{"settings", QJsonObject{{"prompt", "Summarise"}, {"service_id", "local"}}}};
    const QString localContext = QStringLiteral("KEY-LOCAL");
    const auto pressBoth = [&](Run &run) {
        const qsizetype before = local.requests().size();
        run.press();
        QTRY_COMPARE_WITH_TIMEOUT(local.requests().size(), before + 1, 20000);
        QCOMPARE(local.lastRequest().header("Authorization"), "Bearer " + token.toUtf8());
        QVERIFY(!local.lastRequest().path().startsWith("/v1/"));
        run.press(localKey, localContext);
        QTRY_COMPARE_WITH_TIMEOUT(local.requests().size(), before + 2, 20000);
        QCOMPARE(local.lastRequest().header("Authorization"), "Bearer " + key.toUtf8());
        QVERIFY(local.lastRequest().path().startsWith("/v1/"));
    };

    QJsonObject moved;
    {
        Run first(session, local);
        QVERIFY(first.start(global));
        first.appear(localKey, localContext);
        moved = first.settingsMarked(QJsonObject{{"hosted", true}, {"local", true}});
        QVERIFY(!moved.isEmpty());
        pressBoth(first);
        QVERIFY(first.end());
        for (const QString &secret : {token, key})
            QVERIFY2(first.whereLeaked(secret).isEmpty(), qPrintable(first.whereLeaked(secret)));
    }
    // Each service of the list is left without its secret, which its own entry holds.
    const QJsonArray services = moved.value("services").toArray();
    QCOMPARE(services.size(), 2);
    for (const QJsonValue &service : services)
        QCOMPARE(service.toObject().value("api_key").toString(), QString());
    {
        Run second(session, local);
        QVERIFY(second.start(moved));
        second.appear(localKey, localContext);
        pressBoth(second);
        QVERIFY(second.end());
    }
}

// Settings a version with the list left: the earlier members still hold a token the list has
// replaced since and the key of a service removed since. The list's token moves into the
// keychain, and no write of the whole session carries either old secret.
void TestKeychain::earlierCopiesLeave()
{
    const QString oldToken = QStringLiteral("tok-replaced-long-ago-6c0e");
    const QString oldKey = QStringLiteral("sk-of-a-removed-service-b4a1");
    const QString token = QStringLiteral("tok-in-the-list-0d5f");
    SecretServiceSession session;
    QVERIFY2(session.start(true), qPrintable(session.errorString()));
    LocalAssistantService local;
    local.setToken(token);
    QVERIFY2(local.start(), qPrintable(local.errorString()));

    const QJsonObject service{{"id", "quillvane"}, {"name", "Quillvane"}, {"kind", "quillvane"}, {"api_key", token}};
    QJsonObject serviceMoved = service;
    serviceMoved.insert("api_key", "");
    const QJsonObject global{{"quillvane_api_token", "  " + oldToken + "\n"}, {"openai_api_key", oldKey},
        {"without_copy", "send"}, {"services", QJsonArray{service}}};
    Run run(session, local);
    QVERIFY(run.start(global));
    const QJsonObject moved = run.settingsMarked(QJsonObject{{"quillvane", true}});
    QCOMPARE(moved,
        (QJsonObject{{"without_copy", "send"}, {"keychain", QJsonObject{{"quillvane", true}}},
            {"services", QJsonArray{serviceMoved}}}));
    run.press();
    QTRY_COMPARE_WITH_TIMEOUT(local.requests().size(), 1, 20000);
    QCOMPARE(local.lastRequest().header("Authorization"), "Bearer " + token.toUtf8());
    QVERIFY(run.end());
    for (const QString &secret : {oldToken, oldKey, token})
        QVERIFY2(run.whereLeaked(secret).isEmpty(), qPrintable(secret + " in " + run.whereLeaked(secret)));
}

// A Secret Service that takes every call and answers none: a token a page hands over waits
// behind the reads that never end. When the host ends the plugin, the token goes to the global
// settings instead, the page hears why, and the next run (with a keychain that works again)
// sends it.
void TestKeychain::givenSecretOutlivesSilentKeychain()
{
    const QString typed = QStringLiteral("tok-typed-silent-keychain-4c21");
    LocalAssistantService local;
    local.setToken(typed);
    QVERIFY2(local.start(), qPrintable(local.errorString()));
    const QJsonObject service{{"id", "quillvane"}, {"name", "Quillvane"}, {"kind", "quillvane"}, {"api_key", ""}};
    const QJsonObject global{{"without_copy", "send"}, {"services", QJsonArray{service}}};

    QJsonObject stored;
    {
        SecretServiceSession silent;
        QVERIFY2(silent.startSilent(), qPrintable(silent.errorString()));
        Run first(silent, local);
        QVERIFY(first.start(global));
        first.host().send(keyEvent("propertyInspectorDidAppear"));
        QCOMPARE(first.toPage(), (QJsonObject{{"secret_store", QJsonObject{{"keychain", "reading"}}}}));
        first.host().send(keyEvent("sendToPlugin", {{"secret", "quillvane"}, {"value", typed}}));
        QTest::qWait(500);
        QVERIFY(first.terminate());
        const QList<QJsonObject> writes = first.host().framesWithEvent("setGlobalSettings");
        QVERIFY(!writes.isEmpty());
        stored = writes.last().value("payload").toObject();
        QCOMPARE(stored.value("services").toArray().first().toObject().value("api_key").toString(), typed);
        const QJsonObject why{
            {"keychain", "unusable"}, {"reason", "the system keychain did not answer before the plugin ended"}};
        QCOMPARE(first.toPage(), (QJsonObject{{"secret_store", why}}));
        QVERIFY2(first.log().contains(QStringLiteral("stays in the Stream Deck settings: the system keychain did not "
                                                     "answer before the plugin ended")),
            qPrintable(first.log()));
        QVERIFY2(!first.log().contains(typed), qPrintable(first.log()));
    }
    SecretServiceSession session;
    QVERIFY2(session.start(true), qPrintable(session.errorString()));
    Run second(session, local);
    QVERIFY(second.start(stored));
    second.press();
    QTRY_COMPARE_WITH_TIMEOUT(local.requests().size(), 1, 20000);
    QCOMPARE(local.lastRequest().header("Authorization"), "Bearer " + typed.toUtf8());
    QVERIFY(second.end());
}

// A host that closes the connection first stores nothing the plugin writes after: the log says
// what was lost (never the secret), and the plugin ends as usual.
void TestKeychain::hostClosingFirstIsTold()
{
    const QString typed = QStringLiteral("tok-typed-host-closed-77e0");
    LocalAssistantService local;
    QVERIFY2(local.start(), qPrintable(local.errorString()));
    SecretServiceSession silent;
    QVERIFY2(silent.startSilent(), qPrintable(silent.errorString()));
    Run run(silent, local);
    QVERIFY(run.start({{"services", QJsonArray{QJsonObject{{"id", "quillvane"}, {"kind", "quillvane"}}}}}));
    run.host().send(keyEvent("sendToPlugin", {{"secret", "quillvane"}, {"value", typed}}));
    QTest::qWait(500);
    QVERIFY(run.end());
    QVERIFY2(run.log().contains(QStringLiteral("A secret a settings page gave is lost: the host closed the connection "
                                               "before the system keychain took it")),
        qPrintable(run.log()));
    QVERIFY2(!run.log().contains(typed), qPrintable(run.log()));
}

QTEST_GUILESS_MAIN(TestKeychain)
#include "tst_keychain.moc"
