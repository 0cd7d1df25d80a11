// SPDX-License-Identifier: MIT
// The plugin with a keychain that answers as the test says: a key waits for the secrets to be
// read, and a secret moving out of the global settings stays there when the keychain does not
// keep it.
#include "RecordingUi.h"
#include "ScriptedKeychain.h"

#include "plugin/QuillvanePlugin.h"
#include "plugin/SecretStore.h"
#include "plugin/ServiceList.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMap>
#include <QNetworkAccessManager>
#include <QTest>
#include <QTimer>

#include <memory>
#include <optional>

namespace {

const QString kToken = QStringLiteral("tok-in-settings-81f2");
const QString kPrompt = QStringLiteral("io.quillvane.plugin.prompt");
using Outcome = SecretStore::Result::Outcome;
// A keychain's entries and what each holds.
using Entries = QMap<QString, QString>;

} // namespace

class TestKeychainSecrets final : public QObject
{
    Q_OBJECT

private slots:
    void keyWaitsForTheKeychain_data();
    void keyWaitsForTheKeychain();
    void failedMoveLosesNothing_data();
    void failedMoveLosesNothing();
    void entriesFollowTheServices_data();
    void entriesFollowTheServices();
    void noSecretLeftBehind_data();
    void noSecretLeftBehind();
    void keyTokenWaitsForTheUser_data();
    void keyTokenWaitsForTheUser();
    void givenSecretWaitsOnlySoLong();
    void readOnlyWithAReason_data();
    void readOnlyWithAReason();
};

void TestKeychainSecrets::keyWaitsForTheKeychain_data()
{
    QTest::addColumn<QString>("prompt");
    QTest::addColumn<bool>("answers");
    QTest::addColumn<QStringList>("requests");

    const QStringList notSent{
        QStringLiteral("message:The system keychain has not given Quillvane its API token or API key "
                       "yet, so nothing was sent. Unlock the keychain, then press the key again.")};
    QTest::newRow("keychain answers") << "Fix:" << true << QStringList{QStringLiteral("prompt:Fix:\n\nthe selection")};
    // A locked keychain the user never opens: after the plugin's wait (20 s), nothing goes out.
    QTest::newRow("keychain never answers") << "Fix:" << false << notSent;
    // A prompt that takes the clipboard and no selection makes no capture, and waits all the same.
    QTest::newRow("no capture, keychain answers")
        << "Fix: {clipboard}" << true << QStringList{QStringLiteral("prompt:Fix: the selection")};
    QTest::newRow("no capture, keychain never answers") << "Fix: {clipboard}" << false << notSent;
}

// The secret is in the keychain only: a key pressed before it has been read sends with it,
// once it has been read, and not before; never without it.
void TestKeychainSecrets::keyWaitsForTheKeychain()
{
    QFETCH(QString, prompt);
    QFETCH(bool, answers);
    QFETCH(QStringList, requests);

    ScriptedKeychain keychain;
    keychain.entries.insert(QStringLiteral("service/quillvane"), QStringLiteral("tok-in-keychain"));
    keychain.holdBack = true;
    RecordingUi ui;
    QNetworkAccessManager network;
    QuillvanePlugin plugin(ui, network, keychain);
    QList<QJsonObject> writes;
    connect(&plugin, &QuillvanePlugin::setGlobalSettings, this,
        [&writes](QJsonObject &payload, QString &) { writes.append(payload); });

    // Offscreen no chord can be sent: the key sends the clipboard's text, as chosen.
    QGuiApplication::clipboard()->setText(QStringLiteral("the selection"));
    QJsonObject global{
        {"settings", QJsonObject{{"without_copy", "send"}, {"keychain", QJsonObject{{"quillvane", true}}}}}};
    plugin.didReceiveGlobalSettings(global);
    QString context = QStringLiteral("KEY");
    QString action = kPrompt;
    QJsonObject key{{"settings", QJsonObject{{"prompt", prompt}}}};
    plugin.willAppear(context, action, key);
    plugin.keyUp(context, action, key);

    // The capture is made; the request waits for the keychain.
    QTest::qWait(300);
    QCOMPARE(ui.requests, QStringList());
    if (answers)
        keychain.release();
    else
        qInfo("waiting out the plugin's 20 s wait for a keychain that never answers");
    QTRY_COMPARE_WITH_TIMEOUT(ui.requests, requests, 40000);
    if (answers)
        QCOMPARE(ui.lastSettings().quillvaneToken, QStringLiteral("tok-in-keychain"));
    QVERIFY(writes.isEmpty());
}

void TestKeychainSecrets::failedMoveLosesNothing_data()
{
    QTest::addColumn<QJsonObject>("settings");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<std::optional<SecretStore::Result>>("writeFailure");
    QTest::addColumn<std::optional<SecretStore::Result>>("readBackFailure");
    QTest::addColumn<bool>("keepsSomethingElse");
    QTest::addColumn<QString>("reason");

    const SecretStore::Result refused{
        Outcome::Failed, QString(), QStringLiteral("the system keychain failed (refused)")};
    const SecretStore::Result locked{Outcome::Declined, QString(), QStringLiteral("the system keychain stayed locked")};
    const std::optional<SecretStore::Result> none;
    // The single configuration of an earlier version, and a list of services.
    const QJsonObject earlier{{"quillvane_api_token", kToken}, {"kept", 1}};
    const QJsonObject list{{"kept", 1},
        {"services", QJsonArray{QJsonObject{{"id", "hosted"}, {"kind", "quillvane"}, {"api_key", kToken}}}}};
    struct Shape
    {
        const char *name;
        QJsonObject settings;
        QString entry;
    };
    for (const Shape &shape : {Shape{"earlier settings", earlier, QStringLiteral("service/quillvane")},
             Shape{"list", list, QStringLiteral("service/hosted")}}) {
        const auto row = [&shape](const char *name) -> QTestData & {
            return QTest::addRow("%s, %s", shape.name, name) << shape.settings << shape.entry;
        };
        row("write refused") << std::make_optional(refused) << none << false << refused.reason;
        row("left locked") << std::make_optional(locked) << none << false << locked.reason;
        row("read back fails") << none << std::make_optional(refused) << false << refused.reason;
        row("gives back something else") << none << none << true
                                         << QStringLiteral(
                                                "the system keychain gave back something else than it was given");
    }
}

// The keychain answers the reads (it is there, and empty), then fails the move. The token stays
// in the global settings, the keys send with it, and the pages say where it is and why.
void TestKeychainSecrets::failedMoveLosesNothing()
{
    QFETCH(QJsonObject, settings);
    QFETCH(QString, entry);
    QFETCH(std::optional<SecretStore::Result>, writeFailure);
    QFETCH(std::optional<SecretStore::Result>, readBackFailure);
    QFETCH(bool, keepsSomethingElse);
    QFETCH(QString, reason);

    ScriptedKeychain keychain;
    keychain.writeFailure = writeFailure;
    keychain.readBackFailure = readBackFailure;
    keychain.keepsSomethingElse = keepsSomethingElse;
    RecordingUi ui;
    QNetworkAccessManager network;
    QuillvanePlugin plugin(ui, network, keychain);
    QList<QJsonObject> writes;
    connect(&plugin, &QuillvanePlugin::setGlobalSettings, this,
        [&writes](QJsonObject &payload, QString &) { writes.append(payload); });
    QList<QJsonObject> toPage;
    connect(&plugin, &QuillvanePlugin::sendToPropertyInspector, this,
        [&toPage](QString &, QString &, QJsonObject &payload) { toPage.append(payload); });
    QStringList hostLog;
    connect(&plugin, &QuillvanePlugin::sendLogMessage, this, [&hostLog](QString line) { hostLog.append(line); });
    QString context = QStringLiteral("KEY");
    QString action = kPrompt;
    QJsonObject none;
    plugin.propertyInspectorDidAppear(context, action, none);

    QJsonObject global{{"settings", settings}};
    plugin.didReceiveGlobalSettings(global);

    const QJsonObject unusable{{"keychain", "unusable"}, {"reason", reason}};
    QTRY_VERIFY(toPage.contains(QJsonObject{{"secret_store", unusable}}));
    for (const QJsonObject &write : std::as_const(writes)) {
        QCOMPARE(write.value("quillvane_api_token"), settings.value("quillvane_api_token"));
        QCOMPARE(write.value("kept"), QJsonValue(1));
        const QJsonArray services = write.value("services").toArray();
        QVERIFY(services.isEmpty() || services.first().toObject().value("api_key").toString() == kToken);
    }
    QCOMPARE(plugin.serviceSettings(context).quillvaneToken, kToken);
    QVERIFY(!keepsSomethingElse || keychain.entries.value(entry) != kToken);
    for (const QString &line : std::as_const(hostLog))
        QVERIFY2(!line.contains(kToken), qPrintable(line));
}

void TestKeychainSecrets::entriesFollowTheServices_data()
{
    QTest::addColumn<Entries>("entriesBefore");
    QTest::addColumn<QJsonArray>("steps");
    QTest::addColumn<Entries>("entriesAfter");
    QTest::addColumn<QJsonObject>("marks");

    const QJsonObject hosted{{"id", "hosted"}, {"kind", "quillvane"}};
    const QJsonObject added{{"id", "added"}, {"kind", "openai"}};
    const auto global = [](const QJsonArray &services, const QJsonObject &marks = {}) {
        return QJsonObject{{"global", QJsonObject{{"services", services}, {"keychain", marks}}}};
    };
    const auto page = [](const char *id, const char *value) {
        return QJsonObject{{"page", QJsonObject{{"secret", id}, {"value", value}}}};
    };
    QTest::newRow("a page names a service its settings bring next")
        << Entries{} << QJsonArray{global({hosted}), page("added", "sk-new"), global({hosted, added})}
        << Entries{{"service/added", "sk-new"}} << QJsonObject{{"added", true}};
    QTest::newRow("a service removed takes its entry along")
        << Entries{{"service/hosted", "tok"}, {"service/added", "sk-old"}}
        << QJsonArray{global({hosted, added}, {{"hosted", true}, {"added", true}}),
               global({hosted}, {{"hosted", true}, {"added", true}})}
        << Entries{{"service/hosted", "tok"}} << QJsonObject{{"hosted", true}};
    QTest::newRow("a secret emptied on its page leaves the keychain")
        << Entries{{"service/hosted", "tok"}} << QJsonArray{global({hosted}, {{"hosted", true}}), page("hosted", "")}
        << Entries{} << QJsonObject{{"hosted", false}};
    // A secret goes only where it was given for.
    const auto at = [added](const char *baseUrl) {
        QJsonObject service = added;
        service.insert("base_url", baseUrl);
        return service;
    };
    QTest::newRow("a service saved with another Base URL forgets its key")
        << Entries{{"service/added", "sk-old"}}
        << QJsonArray{global({at("https://one.example/v1")}, {{"added", true}}),
               global({at("https://two.example/v1")}, {{"added", true}})}
        << Entries{} << QJsonObject{{"added", false}};
    QTest::newRow("a key typed for the new Base URL is kept")
        << Entries{{"service/added", "sk-old"}}
        << QJsonArray{global({at("https://one.example/v1")}, {{"added", true}}),
               global({at("https://two.example/v1")}, {{"added", true}}), page("added", "sk-two")}
        << Entries{{"service/added", "sk-two"}} << QJsonObject{{"added", true}};
    QJsonObject madeOpenAi = hosted;
    madeOpenAi.insert("kind", "openai");
    QTest::newRow("a service of another kind forgets its token")
        << Entries{{"service/hosted", "tok"}}
        << QJsonArray{global({hosted}, {{"hosted", true}}), global({madeOpenAi}, {{"hosted", true}})} << Entries{}
        << QJsonObject{{"hosted", false}};
}

// Each service's secret has an entry of its own, named after its id, which lives as long as the
// service does.
void TestKeychainSecrets::entriesFollowTheServices()
{
    QFETCH(Entries, entriesBefore);
    QFETCH(QJsonArray, steps);
    QFETCH(Entries, entriesAfter);
    QFETCH(QJsonObject, marks);

    ScriptedKeychain keychain;
    keychain.entries = entriesBefore;
    RecordingUi ui;
    QNetworkAccessManager network;
    QuillvanePlugin plugin(ui, network, keychain);
    QList<QJsonObject> writes;
    connect(&plugin, &QuillvanePlugin::setGlobalSettings, this,
        [&writes](QJsonObject &payload, QString &) { writes.append(payload); });
    QString context = QStringLiteral("KEY");
    QString action = kPrompt;
    for (const QJsonValue &step : steps) {
        QJsonObject global{{"settings", step.toObject().value("global")}};
        QJsonObject given = step.toObject().value("page").toObject();
        if (!given.isEmpty())
            plugin.sendToPlugin(context, action, given);
        else
            plugin.didReceiveGlobalSettings(global);
        QTest::qWait(50);
    }
    QTRY_COMPARE(keychain.entries, entriesAfter);
    QTRY_VERIFY(!writes.isEmpty() && writes.last().value("keychain").toObject() == marks);
}

void TestKeychainSecrets::noSecretLeftBehind_data()
{
    QTest::addColumn<bool>("withKeychain");
    QTest::addColumn<Entries>("entriesBefore");
    QTest::addColumn<QJsonArray>("steps");
    QTest::addColumn<QString>("oldSecret");
    QTest::addColumn<QString>("newSecret"); // where it must still be: the keychain, else the settings

    const auto global = [](const QJsonObject &settings) { return QJsonObject{{"global", settings}}; };
    const auto page = [](const char *id, const char *value) {
        return QJsonObject{{"page", QJsonObject{{"secret", id}, {"value", value}}}};
    };
    const auto quillvane = [](const char *token) {
        return QJsonObject{{"id", "quillvane"}, {"name", "Quillvane"}, {"kind", "quillvane"}, {"api_key", token}};
    };
    const QJsonObject own{{"id", "own"}, {"kind", "openai"}, {"base_url", "http://127.0.0.1:9/v1"}};
    const QJsonObject marked{{"quillvane", true}};
    // A version that stored the list kept the earlier members beside it, unchanged since.
    const QJsonObject listAndOldToken{
        {"quillvane_api_token", "  tok-old\n"}, {"services", QJsonArray{quillvane("tok-new")}}};
    const QJsonObject movedBefore{
        {"quillvane_api_token", "tok-old"}, {"services", QJsonArray{quillvane("")}}, {"keychain", marked}};
    const QJsonObject earlierOnly{{"quillvane_api_token", "  tok-old\n"}};
    const QJsonObject earlierOpenAi{
        {"service", "openai"}, {"openai_base_url", "http://127.0.0.1:9/v1"}, {"openai_api_key", "sk-old"}};
    const QJsonObject bothServices{
        {"quillvane_api_token", "tok-old"}, {"services", QJsonArray{quillvane("tok-old"), own}}};
    const QJsonObject quillvaneRemoved{{"quillvane_api_token", "tok-old"}, {"services", QJsonArray{own}}};
    const QJsonObject removedAfterMove{
        {"quillvane_api_token", "tok-old"}, {"services", QJsonArray{own}}, {"keychain", marked}};

    QTest::newRow("moved, beside a different earlier token")
        << true << Entries{} << QJsonArray{global(listAndOldToken)} << "tok-old"
        << "tok-new";
    QTest::newRow("moved in an earlier run, keychain there")
        << true << Entries{{"service/quillvane", "tok-new"}} << QJsonArray{global(movedBefore)} << "tok-old"
        << "tok-new";
    QTest::newRow("moved in an earlier run, no keychain now")
        << false << Entries{} << QJsonArray{global(movedBefore)} << "tok-old"
        << "";
    QTest::newRow("list beside a different earlier token, no keychain")
        << false << Entries{} << QJsonArray{global(listAndOldToken)} << "tok-old"
        << "tok-new";
    QTest::newRow("replaced, keychain") << true << Entries{}
                                        << QJsonArray{global(earlierOnly), page("quillvane", "tok-new")} << "tok-old"
                                        << "tok-new";
    QTest::newRow("replaced, no keychain")
        << false << Entries{} << QJsonArray{global(earlierOnly), page("quillvane", "tok-new")} << "tok-old"
        << "tok-new";
    QTest::newRow("API key replaced, keychain")
        << true << Entries{} << QJsonArray{global(earlierOpenAi), page("openai", "sk-new")} << "sk-old"
        << "sk-new";
    QTest::newRow("API key replaced, no keychain")
        << false << Entries{} << QJsonArray{global(earlierOpenAi), page("openai", "sk-new")} << "sk-old"
        << "sk-new";
    // A page removing the service writes the settings it holds, earlier members included.
    QTest::newRow("service removed, keychain")
        << true << Entries{{"service/quillvane", "tok-old"}} << QJsonArray{global(removedAfterMove)} << "tok-old"
        << "";
    QTest::newRow("service removed, no keychain")
        << false << Entries{} << QJsonArray{global(bothServices), global(quillvaneRemoved)} << "tok-old"
        << "";
}

// Once a secret has moved to the keychain, or the user has replaced it or removed its service, no
// write of the global settings carries it again, the earlier single configuration's members
// included; and the secret in use is still kept.
void TestKeychainSecrets::noSecretLeftBehind()
{
    QFETCH(bool, withKeychain);
    QFETCH(Entries, entriesBefore);
    QFETCH(QJsonArray, steps);
    QFETCH(QString, oldSecret);
    QFETCH(QString, newSecret);

    ScriptedKeychain keychain;
    keychain.entries = entriesBefore;
    RecordingUi ui;
    QNetworkAccessManager network;
    std::unique_ptr<QuillvanePlugin> plugin = withKeychain ? std::make_unique<QuillvanePlugin>(ui, network, keychain)
                                                           : std::make_unique<QuillvanePlugin>(ui, network);
    QStringList writes;
    connect(plugin.get(), &QuillvanePlugin::setGlobalSettings, this, [&writes](QJsonObject &payload, QString &) {
        writes.append(QString::fromUtf8(QJsonDocument(payload).toJson(QJsonDocument::Compact)));
    });
    QString context = QStringLiteral("KEY");
    QString action = kPrompt;
    int writesBeforeLastStep = 0;
    for (const QJsonValue &step : steps) {
        writesBeforeLastStep = writes.size();
        QJsonObject global{{"settings", step.toObject().value("global")}};
        QJsonObject given = step.toObject().value("page").toObject();
        if (!given.isEmpty())
            plugin->sendToPlugin(context, action, given);
        else
            plugin->didReceiveGlobalSettings(global);
        QTest::qWait(100);
    }
    // The settings file is mended, not merely left alone.
    QTRY_VERIFY(writes.size() > writesBeforeLastStep);
    QTest::qWait(100);
    for (const QString &write : std::as_const(writes))
        QVERIFY2(!write.contains(oldSecret), qPrintable(write));
    QVERIFY(!keychain.entries.values().contains(oldSecret));
    if (newSecret.isEmpty())
        return;
    if (withKeychain) {
        QVERIFY(keychain.entries.values().contains(newSecret));
        for (const QString &write : std::as_const(writes))
            QVERIFY2(!write.contains(newSecret), qPrintable(write));
    } else {
        QVERIFY2(writes.last().contains(newSecret), qPrintable(writes.last()));
    }
}

void TestKeychainSecrets::keyTokenWaitsForTheUser_data()
{
    QTest::addColumn<Entries>("entriesBefore");
    QTest::addColumn<bool>("locked");
    QTest::addColumn<QJsonObject>("global");
    QTest::addColumn<QJsonObject>("keySettings");
    QTest::addColumn<QString>("answer"); // none, "use" or "discard"
    QTest::addColumn<QString>("sent"); // the secret the key's window sends with
    QTest::addColumn<Entries>("entriesAfter");

    const QString mine = QStringLiteral("tok-mine-5a1c");
    const QString theirs = QStringLiteral("tok-theirs-e07b");
    const Entries inKeychain{{"service/quillvane", mine}};
    const QJsonObject marked{{"keychain", QJsonObject{{"quillvane", true}}}};
    const QJsonObject openAiOnly{{"services",
        QJsonArray{QJsonObject{{"id", "own"}, {"kind", "openai"}, {"base_url", "http://127.0.0.1:9/v1"}}}}};
    const QJsonObject planted{{"prompt", "Fix"}, {"api_token", theirs}};
    const QJsonObject plantedForQuillvane{{"prompt", "Fix"}, {"api_token", theirs}, {"service_id", "quillvane"}};

    QTest::newRow("beside the user's own in the keychain")
        << inKeychain << false << marked << planted << "" << mine << inKeychain;
    QTest::newRow("beside the user's own in the settings")
        << Entries{} << false << QJsonObject{{"quillvane_api_token", mine}} << planted << "" << mine << inKeychain;
    QTest::newRow("a new user with empty global settings")
        << Entries{} << false << QJsonObject{} << plantedForQuillvane << ""
        << "" << Entries{};
    QTest::newRow("only an OpenAI-compatible service") << Entries{} << false << openAiOnly << plantedForQuillvane << ""
                                                       << "" << Entries{};
    QTest::newRow("the keychain locked at start, its mark there") << inKeychain << true << marked << planted << ""
                                                                  << "" << inKeychain;
    QTest::newRow("discarded") << inKeychain << false << marked << planted << "discard" << mine << inKeychain;
    QTest::newRow("used") << inKeychain << false << marked << planted << "use" << theirs
                          << Entries{{"service/quillvane", theirs}};
    QTest::newRow("used by a new user") << Entries{} << false << QJsonObject{} << planted << "use" << theirs
                                        << Entries{{"service/quillvane", theirs}};
}

// A token in a key's settings may be anyone's (profiles are shared): it is never sent, stored,
// nor given a service of its own, and never replaces the user's, until the user answers the
// question on a settings page. The key keeps it until then, so a run that ends first loses
// nothing; an answer takes it off.
void TestKeychainSecrets::keyTokenWaitsForTheUser()
{
    QFETCH(Entries, entriesBefore);
    QFETCH(bool, locked);
    QFETCH(QJsonObject, global);
    QFETCH(QJsonObject, keySettings);
    QFETCH(QString, answer);
    QFETCH(QString, sent);
    QFETCH(Entries, entriesAfter);

    const QString theirs = keySettings.value("api_token").toString();
    ScriptedKeychain keychain;
    keychain.entries = entriesBefore;
    if (locked)
        keychain.readFailure
            = SecretStore::Result{Outcome::Declined, QString(), QStringLiteral("the system keychain stayed locked")};
    RecordingUi ui;
    QNetworkAccessManager network;
    QuillvanePlugin plugin(ui, network, keychain);
    QList<QJsonObject> writes;
    connect(&plugin, &QuillvanePlugin::setGlobalSettings, this,
        [&writes](QJsonObject &payload, QString &) { writes.append(payload); });
    QList<QJsonObject> keyWrites;
    connect(&plugin, &QuillvanePlugin::setSettings, this,
        [&keyWrites](QJsonObject &payload, QString &) { keyWrites.append(payload); });
    QList<QJsonObject> toPage;
    connect(&plugin, &QuillvanePlugin::sendToPropertyInspector, this,
        [&toPage](QString &, QString &, QJsonObject &payload) { toPage.append(payload); });
    QString context = QStringLiteral("KEY");
    QString action = kPrompt;
    QJsonObject none;
    plugin.propertyInspectorDidAppear(context, action, none);
    QJsonObject key{{"settings", keySettings}};
    plugin.willAppear(context, action, key);
    QJsonObject sending = global;
    sending.insert("without_copy", "send");
    QJsonObject globalPayload{{"settings", sending}};
    plugin.didReceiveGlobalSettings(globalPayload);

    // The page is asked, and hears no token.
    const auto lastQuestion = [&toPage] {
        for (auto message = toPage.crbegin(); message != toPage.crend(); ++message) {
            if (message->contains("key_token"))
                return std::make_optional(message->value("key_token").toObject());
        }
        return std::optional<QJsonObject>();
    };
    QTRY_VERIFY(lastQuestion());
    const QJsonObject question = *lastQuestion();
    for (const QJsonObject &message : std::as_const(toPage))
        QVERIFY(!QJsonDocument(message).toJson().contains(theirs.toUtf8()));
    QCOMPARE(question.value("service"), QJsonValue("quillvane"));
    QCOMPARE(question.value("name"), QJsonValue("Quillvane"));
    if (!answer.isEmpty()) {
        QJsonObject said{
            {"key_token", QJsonObject{{"id", question.value("id")}, {"service", "quillvane"}, {"answer", answer}}}};
        plugin.sendToPlugin(context, action, said);
    }
    QTest::qWait(100);
    QTRY_COMPARE(keychain.entries, entriesAfter);

    // What a press sends with (offscreen no chord can be sent: the key sends the clipboard's text).
    QGuiApplication::clipboard()->setText(QStringLiteral("the selection"));
    plugin.keyUp(context, action, key);
    QTRY_VERIFY(!ui.requests.isEmpty());
    const auto secretOf = [](const ServiceSettings &settings) {
        return settings.service == ServiceSettings::Service::Quillvane ? settings.quillvaneToken
                                                                       : settings.openAiApiKey;
    };
    QCOMPARE(secretOf(plugin.serviceSettings(context)), sent);
    if (ui.lastSettings)
        QCOMPARE(secretOf(ui.lastSettings()), sent);
    const QJsonArray servicesBefore = ServiceList::services(global);
    for (const QJsonObject &write : std::as_const(writes)) {
        if (answer != "use") {
            QVERIFY2(!QJsonDocument(write).toJson().contains(theirs.toUtf8()), QJsonDocument(write).toJson());
            QCOMPARE(ServiceList::services(write).size(), servicesBefore.size());
        }
        if (global.contains("keychain") || answer == "use")
            QCOMPARE(write.value("keychain").toObject().value("quillvane"), QJsonValue(true));
    }
    if (locked)
        QVERIFY(writes.isEmpty());
    // The key keeps the token until the user has answered, then only the token leaves it.
    QJsonObject cleaned = keySettings;
    cleaned.remove("api_token");
    QCOMPARE(keyWrites, answer.isEmpty() ? QList<QJsonObject>{} : QList<QJsonObject>{cleaned});
    QCOMPARE(lastQuestion()->isEmpty(), !answer.isEmpty());
}

// A keychain that never answers holds a secret a page gives behind its reads. After the plugin's
// wait (20 s) the secret goes to the global settings, where a host that closes the connection
// later still has it, and the page hears why; the keychain's late answers change nothing.
void TestKeychainSecrets::givenSecretWaitsOnlySoLong()
{
    const QString typed = QStringLiteral("tok-typed-behind-keychain-5e7a");
    ScriptedKeychain keychain;
    keychain.holdBack = true;
    RecordingUi ui;
    QNetworkAccessManager network;
    QuillvanePlugin plugin(ui, network, keychain);
    QList<QJsonObject> writes;
    connect(&plugin, &QuillvanePlugin::setGlobalSettings, this,
        [&writes](QJsonObject &payload, QString &) { writes.append(payload); });
    QList<QJsonObject> toPage;
    connect(&plugin, &QuillvanePlugin::sendToPropertyInspector, this,
        [&toPage](QString &, QString &, QJsonObject &payload) { toPage.append(payload); });
    QString context = QStringLiteral("KEY");
    QString action = kPrompt;
    QJsonObject none;
    plugin.propertyInspectorDidAppear(context, action, none);
    QJsonObject global{{"settings", QJsonObject{{"services", QJsonArray{QJsonObject{{"id", "hosted"}}}}}}};
    plugin.didReceiveGlobalSettings(global);
    QJsonObject given{{"secret", "hosted"}, {"value", typed}};
    plugin.sendToPlugin(context, action, given);

    const auto holdsTyped = [&writes, &typed] {
        return !writes.isEmpty()
            && writes.last().value("services").toArray().first().toObject().value("api_key").toString() == typed;
    };
    qInfo("waiting out the plugin's 20 s limit on a secret given behind a keychain that never answers");
    QTest::qWait(5000);
    QVERIFY(writes.isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(holdsTyped(), 30000);
    const QJsonObject why{{"keychain", "unusable"}, {"reason", "the system keychain did not answer in time"}};
    QVERIFY(toPage.contains(QJsonObject{{"secret_store", why}}));
    QCOMPARE(plugin.serviceSettings(context).quillvaneToken, typed);

    keychain.release();
    QTest::qWait(200);
    QVERIFY(holdsTyped());
    QCOMPARE(keychain.entries, Entries{});
    QCOMPARE(plugin.serviceSettings(context).quillvaneToken, typed);
}

void TestKeychainSecrets::readOnlyWithAReason_data()
{
    QTest::addColumn<QJsonObject>("global");
    QTest::addColumn<QJsonObject>("keySettings");
    QTest::addColumn<bool>("pageShown");
    QTest::addColumn<QStringList>("asked");
    QTest::addColumn<QString>("store"); // what a page is told once the reads are over

    const QJsonObject hosted{{"id", "hosted"}, {"kind", "quillvane"}};
    const QJsonObject own{{"id", "own"}, {"kind", "openai"}, {"base_url", "http://127.0.0.1:9/v1"}};
    QJsonObject ownWithKey = own;
    ownWithKey.insert("api_key", "sk-to-move");
    const QJsonObject prompt{{"prompt", "Fix:"}};
    const QJsonObject both{{"services", QJsonArray{hosted, own}}};
    QJsonObject marked = both;
    marked.insert("keychain", QJsonObject{{"own", true}});
    const QJsonObject toMove{{"services", QJsonArray{hosted, ownWithKey}}};
    const QJsonObject tokenOnKey{{"prompt", "Fix:"}, {"api_token", "tok-key"}};
    const QStringList nothing;
    QTest::newRow("empty settings") << QJsonObject() << prompt << false << nothing << "usable";
    QTest::newRow("services without a secret") << both << prompt << false << nothing << "usable";
    QTest::newRow("a secret to move") << toMove << prompt << false << QStringList{"service/own"} << "usable";
    QTest::newRow("a mark") << marked << prompt << false << QStringList{"service/own"} << "usable";
    QTest::newRow("a token on a key") << both << tokenOnKey << false << QStringList{"service/hosted"} << "usable";
    QTest::newRow("a page shown") << both << prompt << true << QStringList{"service/hosted", "service/own"} << "usable";
    const QJsonObject hostedOnly{{"services", QJsonArray{hosted}}};
    QTest::newRow("a page shown, keychain failing")
        << hostedOnly << prompt << true << QStringList{"service/hosted"} << "unusable";
}

// Settings that give the keychain nothing to read do not ask it (on Linux that would load its
// library and its bus); a page shown asks it for every service, and hears how it answered.
void TestKeychainSecrets::readOnlyWithAReason()
{
    QFETCH(QJsonObject, global);
    QFETCH(QJsonObject, keySettings);
    QFETCH(bool, pageShown);
    QFETCH(QStringList, asked);
    QFETCH(QString, store);

    ScriptedKeychain keychain;
    if (store == QLatin1String("unusable"))
        keychain.readFailure = SecretStore::Result{Outcome::Failed, QString(), QStringLiteral("no keychain here")};
    RecordingUi ui;
    QNetworkAccessManager network;
    QuillvanePlugin plugin(ui, network, keychain);
    QList<QJsonObject> toPage;
    connect(&plugin, &QuillvanePlugin::sendToPropertyInspector, this,
        [&toPage](QString &, QString &, QJsonObject &payload) { toPage.append(payload); });
    QString context = QStringLiteral("KEY");
    QString action = kPrompt;
    QJsonObject key{{"settings", keySettings}};
    plugin.willAppear(context, action, key);
    QJsonObject settings{{"settings", global}};
    plugin.didReceiveGlobalSettings(settings);
    QJsonObject none;
    if (pageShown)
        plugin.propertyInspectorDidAppear(context, action, none);
    QTest::qWait(100);
    // A secret moving in is read back after its write: each entry counts once.
    QStringList entriesAsked = keychain.asked;
    entriesAsked.removeDuplicates();
    QCOMPARE(entriesAsked, asked);
    if (!pageShown)
        return;
    // Told "reading" when it appears, then how the keychain answered.
    QCOMPARE(toPage.value(0).value("secret_store").toObject().value("keychain").toString(), QStringLiteral("reading"));
    QTRY_COMPARE(toPage.last().value("secret_store").toObject().value("keychain").toString(), store);
}

QTEST_MAIN(TestKeychainSecrets)
#include "tst_keychainsecrets.moc"
