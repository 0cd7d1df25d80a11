// SPDX-License-Identifier: MIT
#include "MessageCapture.h"
#include "RecordingUi.h"
#include "plugin/QuillvanePlugin.h"

#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QTest>

#include <memory>

namespace {

const QString kPrompt = QStringLiteral("io.quillvane.plugin.prompt");
const QString kFree = QStringLiteral("io.quillvane.plugin.bringup");
const QString kUUID = QStringLiteral("io.quillvane.plugin");

// Drives a plugin with host events written as "event|context|action|payload-json" and
// records what it asks the host to do.
class PluginHarness final
{
public:
    PluginHarness()
        : plugin(ui, network)
    {
        plugin.m_pluginUUID = kUUID;
        QObject::connect(
            &plugin, &QuillvanePlugin::setGlobalSettings, &plugin, [this](QJsonObject &payload, QString &context) {
                globalWrites.append(payload);
                globalContexts.append(context);
                commands.append(command("setGlobalSettings", context, payload));
            });
        QObject::connect(
            &plugin, &QuillvanePlugin::setSettings, &plugin, [this](QJsonObject &payload, QString &context) {
                commands.append(command("setSettings", context, payload));
            });
        QObject::connect(&plugin, &QuillvanePlugin::sendToPropertyInspector, &plugin,
            [this](QString &action, QString &context, QJsonObject &payload) {
                inspectorMessages.append({action, context, payload});
            });
    }

    void run(const QStringList &steps)
    {
        for (const QString &step : steps) {
            const QStringList parts = step.split('|');
            QString event = parts.value(0);
            QString context = parts.value(1);
            QString action = parts.value(2);
            QJsonObject payload = QJsonDocument::fromJson(parts.mid(3).join('|').toUtf8()).object();
            if (event == "willAppear")
                plugin.willAppear(context, action, payload);
            else if (event == "willDisappear")
                plugin.willDisappear(context, action, payload);
            else if (event == "didReceiveSettings")
                plugin.didReceiveSettings(context, action, payload);
            else if (event == "didReceiveGlobalSettings")
                plugin.didReceiveGlobalSettings(payload);
            else if (event == "propertyInspectorDidAppear")
                plugin.propertyInspectorDidAppear(context, action, payload);
            else if (event == "propertyInspectorDidDisappear")
                plugin.propertyInspectorDidDisappear(context, action, payload);
            else if (event == "sendToPlugin")
                plugin.sendToPlugin(context, action, payload);
            else
                QTest::qFail(qPrintable("unknown step " + step), __FILE__, __LINE__);
        }
    }

    // The token of the Quillvane service, as a settings page's Show gets it from the plugin.
    QString token()
    {
        const int before = int(inspectorMessages.size());
        run({"propertyInspectorDidAppear|PI|" + kPrompt + "|{}",
            "sendToPlugin|PI|" + kPrompt + R"(|{"reveal":"quillvane"})"});
        return inspectorMessages.value(before + 1).payload.value("revealed").toObject().value("value").toString();
    }

    // A command as "event|context|payload" with the payload as compact JSON (keys sorted).
    static QString command(const QString &event, const QString &context, const QJsonObject &payload)
    {
        return event + '|' + context + '|' + QString::fromUtf8(QJsonDocument(payload).toJson(QJsonDocument::Compact));
    }

    struct InspectorMessage
    {
        QString action;
        QString context;
        QJsonObject payload;
    };

    QNetworkAccessManager network;
    RecordingUi ui;
    QuillvanePlugin plugin;
    QList<QJsonObject> globalWrites;
    QStringList globalContexts;
    QList<InspectorMessage> inspectorMessages;
    // Settings commands, both kinds, in the order they were sent.
    QStringList commands;
};

} // namespace

class TestQuillvanePlugin final : public QObject
{
    Q_OBJECT

private slots:
    void windowOutlivingThePluginSendsWithNothing();
    void registry_data();
    void registry();
    void token_data();
    void token();
    void settingsWrites_data();
    void settingsWrites();
    void inspectorHearsWhereTheTokenIsKept();
    void openPagesHearOfTheGlobalWrites_data();
    void openPagesHearOfTheGlobalWrites();
    void tokenNeverReachesInfoLevel();
    void afterAnswerAndPreset_data();
    void afterAnswerAndPreset();
};

void TestQuillvanePlugin::registry_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("records");
    QTest::addColumn<QStringList>("infoLines");

    const QString add = QStringLiteral(R"(Adding button to cache, action "%1" , context: "%2")");
    QTest::newRow("appear with a prompt")
        << QStringList{"willAppear|C1|" + kPrompt + R"(|{"settings":{"prompt":"Fix grammar"}})"}
        << QStringList{"C1=" + kPrompt + "|Fix grammar"}
        << QStringList{add.arg(kPrompt, "C1"),
               "\"Adding prompt for new button context C1, action " + kPrompt + " to: Fix grammar\""};
    QTest::newRow("appear without settings") << QStringList{"willAppear|C1|" + kFree + "|{}"}
                                             << QStringList{"C1=" + kFree + "|"} << QStringList{add.arg(kFree, "C1")};
    QTest::newRow("appear with settings but no prompt")
        << QStringList{"willAppear|C1|" + kFree + R"(|{"settings":{"api_token":"x"}})"}
        << QStringList{"C1=" + kFree + "|"} << QStringList{add.arg(kFree, "C1")};
    QTest::newRow("settings not an object")
        << QStringList{"willAppear|C1|" + kPrompt + R"(|{"settings":"prompt"})"} << QStringList{"C1=" + kPrompt + "|"}
        << QStringList{add.arg(kPrompt, "C1")};
    for (const char *value : {"42", "true", "null", "[\"a\"]", "{\"a\":1}"}) {
        QTest::addRow("prompt %s reads empty", value)
            << QStringList{"willAppear|C1|" + kPrompt + R"(|{"settings":{"prompt":)" + value + "}}"}
            << QStringList{"C1=" + kPrompt + "|"}
            << QStringList{
                   add.arg(kPrompt, "C1"), "\"Adding prompt for new button context C1, action " + kPrompt + " to: \""};
    }
    QTest::newRow("placeholders stay literal")
        << QStringList{"willAppear|C%2|" + kPrompt + R"(|{"settings":{"prompt":"say %3 and %1"}})"}
        << QStringList{"C%2=" + kPrompt + "|say %3 and %1"}
        << QStringList{add.arg(kPrompt, "C%2"),
               "\"Adding prompt for new button context C%2, action " + kPrompt + " to: say %3 and %1\""};
    QTest::newRow("re-appear replaces the record")
        << QStringList{"willAppear|C1|" + kPrompt + R"(|{"settings":{"prompt":"old"}})",
               "willAppear|C1|" + kFree + R"(|{"settings":{}})"}
        << QStringList{"C1=" + kFree + "|"}
        << QStringList{add.arg(kPrompt, "C1"),
               "\"Adding prompt for new button context C1, action " + kPrompt + " to: old\"", add.arg(kFree, "C1")};
    QTest::newRow("disappear of an unknown context")
        << QStringList{"willDisappear|C9|" + kPrompt + "|{}"} << QStringList{"C9=absent"} << QStringList{};
    QTest::newRow("disappear of a known context")
        << QStringList{"willAppear|C1|" + kFree + "|{}", "willDisappear|C1|" + kFree + "|{}"}
        << QStringList{"C1=absent"}
        << QStringList{add.arg(kFree, "C1"),
               QStringLiteral(R"(Removing button from cache, action "%1" , context: "C1")").arg(kFree)};
    QTest::newRow("contexts differing in case are two buttons")
        << QStringList{"willAppear|abc|" + kPrompt + R"(|{"settings":{"prompt":"lower"}})",
               "willAppear|ABC|" + kFree + "|{}", "willDisappear|Abc|" + kFree + "|{}"}
        << QStringList{"abc=" + kPrompt + "|lower", "ABC=" + kFree + "|", "Abc=absent"}
        << QStringList{add.arg(kPrompt, "abc"),
               "\"Adding prompt for new button context abc, action " + kPrompt + " to: lower\"", add.arg(kFree, "ABC")};
    QTest::newRow("settings change the prompt, never the action")
        << QStringList{"willAppear|C1|" + kPrompt + "|{}",
               "didReceiveSettings|C1|" + kFree + R"(|{"settings":{"prompt":"new"}})"}
        << QStringList{"C1=" + kPrompt + "|new"}
        << QStringList{add.arg(kPrompt, "C1"), "\"Changing prompt for context C1, action " + kFree + " to: new\""};
    QTest::newRow("settings without prompt keep it")
        << QStringList{"willAppear|C1|" + kPrompt + R"(|{"settings":{"prompt":"keep"}})",
               "didReceiveSettings|C1|" + kPrompt + R"(|{"settings":{"other":1}})"}
        << QStringList{"C1=" + kPrompt + "|keep"}
        << QStringList{
               add.arg(kPrompt, "C1"), "\"Adding prompt for new button context C1, action " + kPrompt + " to: keep\""};
    QTest::newRow("settings for an unknown context")
        << QStringList{"didReceiveSettings|C7|" + kPrompt + R"(|{"settings":{"prompt":"p","api_token":"t"}})"}
        << QStringList{"C7=absent"}
        << QStringList{QStringLiteral(
               R"(Received didReceiveSettings for button that doesn't exist? (context: "C7" , action: "%1" ))")
                           .arg(kPrompt)};
    QTest::newRow("settings message without settings")
        << QStringList{"willAppear|C1|" + kPrompt + "|{}", "didReceiveSettings|C1|" + kPrompt + "|{}"}
        << QStringList{"C1=" + kPrompt + "|"}
        << QStringList{add.arg(kPrompt, "C1"), "No settings in didReceiveSettings message?"};
}

void TestQuillvanePlugin::registry()
{
    QFETCH(QStringList, steps);
    QFETCH(QStringList, records);
    QFETCH(QStringList, infoLines);

    MessageCapture capture;
    PluginHarness harness;
    harness.run(steps);

    for (const QString &expected : records) {
        const QString context = expected.section('=', 0, 0);
        const QString record = expected.section('=', 1);
        if (record == "absent") {
            QVERIFY2(!harness.plugin.hasButton(context), qPrintable(context));
            continue;
        }
        QVERIFY2(harness.plugin.hasButton(context), qPrintable(context));
        QCOMPARE(harness.plugin.button(context).action, record.section('|', 0, 0));
        QCOMPARE(harness.plugin.button(context).prompt, record.section('|', 1));
    }
    QCOMPARE(capture.texts(QtInfoMsg), infoLines);
    QVERIFY(harness.globalWrites.isEmpty());
}

void TestQuillvanePlugin::token_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("token");
    QTest::addColumn<QStringList>("globalWrites");

    const QString appear = "willAppear|C1|" + kPrompt + "|{}";
    // Writes wait for the global settings, which the host sends right after registration.
    const QString global = R"(didReceiveGlobalSettings|||{"settings":{}})";
    // The user's answer on a settings page to the question about a token a key brought.
    const auto answer = [](int id, const char *word) {
        return QStringLiteral(R"(sendToPlugin|PI|%1|{"key_token":{"id":%2,"service":"quillvane","answer":"%3"}})")
            .arg(kPrompt)
            .arg(id)
            .arg(QLatin1String(word));
    };
    QTest::newRow("none known") << QStringList{} << "" << QStringList{};
    QTest::newRow("global settings")
        << QStringList{R"(didReceiveGlobalSettings|||{"settings":{"quillvane_api_token":"g-1"}})"} << "g-1"
        << QStringList{};
    QTest::newRow("global settings trimmed")
        << QStringList{R"(didReceiveGlobalSettings|||{"settings":{"quillvane_api_token":" \tg-1\r\n"}})"} << "g-1"
        << QStringList{};
    QTest::newRow("global settings without the key")
        << QStringList{R"(didReceiveGlobalSettings|||{"settings":{"quillvane_api_token":"g-1"}})",
               R"(didReceiveGlobalSettings|||{"settings":{"other":"x"}})"}
        << "g-1" << QStringList{};
    QTest::newRow("global payload without settings")
        << QStringList{R"(didReceiveGlobalSettings|||{"quillvane_api_token":"top"})"} << "" << QStringList{};
    QTest::newRow("global value not a string clears")
        << QStringList{R"(didReceiveGlobalSettings|||{"settings":{"quillvane_api_token":"g-1"}})",
               R"(didReceiveGlobalSettings|||{"settings":{"quillvane_api_token":12}})"}
        << "" << QStringList{};
    QTest::newRow("button key in global settings ignored")
        << QStringList{R"(didReceiveGlobalSettings|||{"settings":{"api_token":"b"}})"} << "" << QStringList{};
    QTest::newRow("a key's token is held, never used")
        << QStringList{global, appear, "didReceiveSettings|C1|" + kPrompt + R"(|{"settings":{"api_token":"b-2"}})"}
        << "" << QStringList{};
    QTest::newRow("a key's token is the service's once the user says Use")
        << QStringList{global, appear, "didReceiveSettings|C1|" + kPrompt + R"(|{"settings":{"api_token":"b-2"}})",
               answer(1, "use")}
        << "b-2"
        << QStringList{R"({"services":[{"api_key":"b-2","id":"quillvane","kind":"quillvane","name":"Quillvane"}]})"};
    QTest::newRow("a key's token discarded") << QStringList{global, appear,
        "didReceiveSettings|C1|" + kPrompt + R"(|{"settings":{"api_token":"b-2"}})", answer(1, "discard"),
        answer(1, "use")} << "" << QStringList{};
    QTest::newRow("button token trimmed before it is stored")
        << QStringList{global, appear, "didReceiveSettings|C1|" + kPrompt + R"(|{"settings":{"api_token":"  b-2\n"}})",
               answer(1, "use")}
        << "b-2"
        << QStringList{R"({"services":[{"api_key":"b-2","id":"quillvane","kind":"quillvane","name":"Quillvane"}]})"};
    QTest::newRow("same token written again is one question")
        << QStringList{global, appear, "didReceiveSettings|C1|" + kPrompt + R"(|{"settings":{"api_token":"b"}})",
               "didReceiveSettings|C1|" + kPrompt + R"(|{"settings":{"api_token":"b"}})", answer(1, "use"),
               answer(2, "use")}
        << "b"
        << QStringList{R"({"services":[{"api_key":"b","id":"quillvane","kind":"quillvane","name":"Quillvane"}]})"};
    QTest::newRow("an answer to no question changes nothing") << QStringList{
        R"(didReceiveGlobalSettings|||{"settings":{"quillvane_api_token":"g"}})", appear,
        "didReceiveSettings|C1|" + kPrompt + R"(|{"settings":{"api_token":"b"}})", answer(2, "use"),
        QStringLiteral(R"(sendToPlugin|PI|%1|{"key_token":{"id":1,"service":"other","answer":"use"}})").arg(kPrompt),
        QStringLiteral(R"(sendToPlugin|PI|%1|{"key_token":{"id":1,"service":"quillvane","answer":"yes"}})")
            .arg(kPrompt)} << "g" << QStringList{};
    QTest::newRow("button value not a string is only removed from the key")
        << QStringList{R"(didReceiveGlobalSettings|||{"settings":{"quillvane_api_token":"g"}})", appear,
               "didReceiveSettings|C1|" + kPrompt + R"(|{"settings":{"api_token":null}})"}
        << "g" << QStringList{};
    QTest::newRow("global key in button settings ignored")
        << QStringList{appear, "didReceiveSettings|C1|" + kPrompt + R"(|{"settings":{"quillvane_api_token":"x"}})"}
        << "" << QStringList{};
    QTest::newRow("unknown button ignored")
        << QStringList{"didReceiveSettings|C1|" + kPrompt + R"(|{"settings":{"api_token":"b"}})"} << ""
        << QStringList{};
    QTest::newRow("payload without settings ignored")
        << QStringList{appear, "didReceiveSettings|C1|" + kPrompt + R"(|{"api_token":"b"})"} << "" << QStringList{};
    QTest::newRow("token control characters kept as the setting")
        << QStringList{global, appear, "didReceiveSettings|C1|" + kPrompt + R"(|{"settings":{"api_token":"a\nb"}})",
               answer(1, "use")}
        << "a\nb"
        << QStringList{R"({"services":[{"api_key":"a\nb","id":"quillvane","kind":"quillvane","name":"Quillvane"}]})"};
}

void TestQuillvanePlugin::token()
{
    QFETCH(QStringList, steps);
    QFETCH(QString, token);
    QFETCH(QStringList, globalWrites);

    PluginHarness harness;
    harness.run(steps);
    QCOMPARE(harness.token(), token);

    QCOMPARE(harness.globalWrites.size(), globalWrites.size());
    for (int i = 0; i < globalWrites.size(); ++i) {
        QCOMPARE(harness.globalWrites.at(i), QJsonDocument::fromJson(globalWrites.at(i).toUtf8()).object());
        QCOMPARE(harness.globalContexts.at(i), kUUID);
    }
}

void TestQuillvanePlugin::settingsWrites_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("commands");
    QTest::addColumn<QString>("token");

    const auto global = [](const char *json) {
        return QStringLiteral(R"(didReceiveGlobalSettings|||{"settings":%1})").arg(QLatin1String(json));
    };
    const auto appear = [](const char *context, const char *json) {
        return QStringLiteral(R"(willAppear|%1|%2|{"settings":%3})").arg(context, kPrompt, QLatin1String(json));
    };
    const auto settings = [](const char *context, const char *json) {
        return QStringLiteral(R"(didReceiveSettings|%1|%2|{"settings":%3})").arg(context, kPrompt, QLatin1String(json));
    };
    const auto globalWrite = [](const char *json) { return "setGlobalSettings|" + kUUID + '|' + QLatin1String(json); };
    const auto keyWrite = [](const char *context, const char *json) {
        return QStringLiteral("setSettings|%1|%2").arg(context, QLatin1String(json));
    };
    const auto answer = [](int id, const char *word, const char *service = "quillvane") {
        return QStringLiteral(R"(sendToPlugin|PI|%1|{"key_token":{"id":%2,"service":"%3","answer":"%4"}})")
            .arg(kPrompt)
            .arg(id)
            .arg(QLatin1String(service), QLatin1String(word));
    };

    QTest::newRow("a key's token used moves into the whole global object and leaves that key only")
        << QStringList{global(R"({"openai_base_url":"http://localhost:11434/v1","openai_model":"llama3",)"
                              R"("quillvane_api_token":"old","service":"openai"})"),
               appear("C1", R"({"prompt":"Fix"})"), appear("C2", R"({"prompt":"Other"})"),
               settings("C1", R"({"api_token":"new","model":"small","prompt":"Fix"})"), answer(1, "use")}
        << QStringList{globalWrite(
                           R"({"openai_base_url":"http://localhost:11434/v1","openai_model":"llama3",)"
                           R"("service":"openai","services":[)"
                           R"({"api_key":"","base_url":"http://localhost:11434/v1","id":"openai","kind":"openai","model":"llama3","name":"OpenAI-compatible"},{"api_key":"new","id":"quillvane","kind":"quillvane","name":"Quillvane"}]})"),
               keyWrite("C1", R"({"model":"small","prompt":"Fix"})")}
        << "new";
    QTest::newRow("the newest global object is the base of a write")
        << QStringList{global(R"({"a":1})"), global(R"({"b":2,"quillvane_api_token":"g"})"), appear("C1", "{}"),
               settings("C1", R"({"api_token":"k"})"), answer(1, "use")}
        << QStringList{globalWrite(
                           R"({"b":2,"services":[{"api_key":"k","id":"quillvane","kind":"quillvane","name":"Quillvane"}]})"),
               keyWrite("C1", "{}")}
        << "k";
    // A key that brought another token since carries only that one: the first leaves no key.
    QTest::newRow("the plugin's own write stays in the base")
        << QStringList{global(R"({"service":"openai"})"), appear("C1", "{}"), settings("C1", R"({"api_token":"k1"})"),
               settings("C1", R"({"api_token":"k2","prompt":"p"})"), answer(1, "use"), answer(2, "use")}
        << QStringList{globalWrite(
                           R"({"service":"openai","services":[{"api_key":"","base_url":"","id":"openai","kind":"openai","model":"","name":"OpenAI-compatible"},{"api_key":"k1","id":"quillvane","kind":"quillvane","name":"Quillvane"}]})"),
               globalWrite(
                   R"({"service":"openai","services":[{"api_key":"","base_url":"","id":"openai","kind":"openai","model":"","name":"OpenAI-compatible"},{"api_key":"k2","id":"quillvane","kind":"quillvane","name":"Quillvane"}]})"),
               keyWrite("C1", R"({"prompt":"p"})")}
        << "k2";
    QTest::newRow("nothing is written before the global settings arrive")
        << QStringList{appear("C1", R"({"api_token":"k","prompt":"Fix"})"), settings("C1", R"({"api_token":"k"})")}
        << QStringList{} << "";
    QTest::newRow("a key's token waits for the global settings and the user's word") << QStringList{
        appear("C1", R"({"api_token":"k","prompt":"Fix"})"), answer(1, "use"),
        global(R"({"service":"openai"})")} << QStringList{} << "";
    QTest::newRow("a key's token used once the global settings came")
        << QStringList{appear("C1", R"({"api_token":"k","prompt":"Fix"})"), global(R"({"service":"openai"})"),
               answer(1, "use")}
        << QStringList{globalWrite(
                           R"({"service":"openai","services":[{"api_key":"","base_url":"","id":"openai","kind":"openai","model":"","name":"OpenAI-compatible"},{"api_key":"k","id":"quillvane","kind":"quillvane","name":"Quillvane"}]})"),
               keyWrite("C1", R"({"prompt":"Fix"})")}
        << "k";
    QTest::newRow("an appearing key never fills an empty shared token")
        << QStringList{global(R"({"quillvane_api_token":" "})"), appear("C1", R"({"api_token":"k","prompt":"Fix"})")}
        << QStringList{} << "";
    QTest::newRow("an appearing key's token fills an empty one on the user's word")
        << QStringList{global(R"({"quillvane_api_token":" "})"), appear("C1", R"({"api_token":"k","prompt":"Fix"})"),
               answer(1, "use")}
        << QStringList{globalWrite(
                           R"({"quillvane_api_token":" ","services":[{"api_key":"k","id":"quillvane","kind":"quillvane","name":"Quillvane"}]})"),
               keyWrite("C1", R"({"prompt":"Fix"})")}
        << "k";
    QTest::newRow("an appearing key never replaces the shared token") << QStringList{
        global(R"({"quillvane_api_token":"mine"})"), appear("C1", R"({"api_token":"theirs","prompt":"Fix"})"),
        appear("C2", R"({"prompt":"x"})")} << QStringList{} << "mine";
    QTest::newRow("a token discarded leaves its keys, and later keys at once")
        << QStringList{global(R"({"quillvane_api_token":"mine"})"),
               appear("C1", R"({"api_token":"theirs","prompt":"Fix"})"), answer(1, "discard"),
               appear("C2", R"({"api_token":"theirs","prompt":"x"})")}
        << QStringList{keyWrite("C1", R"({"prompt":"Fix"})"), keyWrite("C2", R"({"prompt":"x"})")} << "mine";
    QTest::newRow("the token the service has already only leaves the key")
        << QStringList{global(R"({"quillvane_api_token":"mine"})"),
               appear("C1", R"({"api_token":" mine\n","prompt":"Fix"})")}
        << QStringList{keyWrite("C1", R"({"prompt":"Fix"})")} << "mine";
    // The token it replaces leaves the settings with it.
    QTest::newRow("every key carrying the token leaves it once it is used")
        << QStringList{global(R"({"quillvane_api_token":"mine"})"),
               appear("C1", R"({"api_token":"theirs","prompt":"Fix"})"),
               appear("C2", R"({"api_token":"theirs","prompt":"x"})"), answer(1, "use")}
        << QStringList{globalWrite(
                           R"({"services":[{"api_key":"theirs","id":"quillvane","kind":"quillvane","name":"Quillvane"}]})"),
               keyWrite("C1", R"({"prompt":"Fix"})"), keyWrite("C2", R"({"prompt":"x"})")}
        << "theirs";
    // Only the user's word adds a service, and only the one the page named.
    QTest::newRow("no Quillvane service: Use adds the one it named")
        << QStringList{global(R"({"services":[{"id":"own","kind":"openai","base_url":"http://127.0.0.1:9/v1"}]})"),
               appear("C1", R"({"api_token":"theirs","service_id":"quillvane"})"), answer(1, "use", "own"),
               answer(1, "use")}
        << QStringList{globalWrite(R"({"services":[{"base_url":"http://127.0.0.1:9/v1","id":"own","kind":"openai"},)"
                                   R"({"api_key":"theirs","id":"quillvane","kind":"quillvane","name":"Quillvane"}]})"),
               keyWrite("C1", R"({"service_id":"quillvane"})")}
        << "theirs";
    QTest::newRow("an appearing key's empty token is only removed")
        << QStringList{global("{}"), appear("C1", R"({"api_token":"","prompt":"Fix"})")}
        << QStringList{keyWrite("C1", R"({"prompt":"Fix"})")} << "";
    QTest::newRow("a waiting key is not written over its newer settings")
        << QStringList{appear("C1", R"({"api_token":"k","prompt":"old"})"), settings("C1", R"({"prompt":"new"})"),
               global(R"({"x":1})"), answer(1, "use")}
        << QStringList{globalWrite(
               R"({"services":[{"api_key":"k","id":"quillvane","kind":"quillvane","name":"Quillvane"}],"x":1})")}
        << "k";
    QTest::newRow("waiting keys are handled in order, a page's token last")
        << QStringList{appear("C1", R"({"api_token":"a"})"), appear("C2", "{}"),
               settings("C2", R"({"api_token":"b","prompt":"p"})"), global("{}"), answer(2, "use"), answer(1, "use"),
               answer(2, "use")}
        << QStringList{globalWrite(
                           R"({"services":[{"api_key":"a","id":"quillvane","kind":"quillvane","name":"Quillvane"}]})"),
               keyWrite("C1", "{}"),
               globalWrite(R"({"services":[{"api_key":"b","id":"quillvane","kind":"quillvane","name":"Quillvane"}]})"),
               keyWrite("C2", R"({"prompt":"p"})")}
        << "b";
}

void TestQuillvanePlugin::settingsWrites()
{
    QFETCH(QStringList, steps);
    QFETCH(QStringList, commands);
    QFETCH(QString, token);

    PluginHarness harness;
    harness.run(steps);
    QCOMPARE(harness.commands, commands);
    QCOMPARE(harness.token(), token);
}

void TestQuillvanePlugin::inspectorHearsWhereTheTokenIsKept()
{
    MessageCapture capture;
    PluginHarness harness;
    harness.run({"propertyInspectorDidAppear|UNKNOWN-CTX|" + kFree + "|{}"});
    QCOMPARE(harness.inspectorMessages.size(), 1);
    QCOMPARE(harness.inspectorMessages.at(0).action, kFree);
    QCOMPARE(harness.inspectorMessages.at(0).context, QString("UNKNOWN-CTX"));
    // Never the token itself: a page asks for it with Show.
    QCOMPARE(harness.inspectorMessages.at(0).payload,
        (QJsonObject{
            {"secret_store", QJsonObject{{"keychain", "unusable"}, {"reason", "no system keychain was given"}}}}));
    QVERIFY(capture.entries().isEmpty());
}

void TestQuillvanePlugin::openPagesHearOfTheGlobalWrites_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("messages");

    const auto pageAppears = [](const char *context, const QString &action) {
        return QStringLiteral("propertyInspectorDidAppear|%1|%2|{}").arg(QLatin1String(context), action);
    };
    const QString global = R"(didReceiveGlobalSettings|||{"settings":{"quillvane_api_token":"mine"}})";
    const QString keyWithToken = "willAppear|C1|" + kPrompt + R"(|{"settings":{"api_token":"k","prompt":"Fix"}})";
    const QString pageWrites = "didReceiveSettings|C1|" + kPrompt + R"(|{"settings":{"api_token":"k"}})";
    // Where the secrets are kept: here no keychain was given.
    const QString told = R"({"secret_store":{"keychain":"unusable","reason":"no system keychain was given"}})";
    const QString changed = R"({"global_settings_changed":true})";
    // The question about a token a key brought, never the token; and that none waits.
    const QString asked = R"({"key_token":{"id":1,"name":"Quillvane","service":"quillvane"}})";
    const QString answered = R"({"key_token":{}})";
    const QString use
        = "sendToPlugin|P1|" + kPrompt + R"(|{"key_token":{"id":1,"service":"quillvane","answer":"use"}})";

    QTest::newRow("every open page, when a key's token is used")
        << QStringList{pageAppears("P1", kPrompt), pageAppears("P2", kFree),
               R"(didReceiveGlobalSettings|||{"settings":{}})", keyWithToken, use}
        << QStringList{kPrompt + "|P1|" + told, kFree + "|P2|" + told, kPrompt + "|P1|" + asked, kFree + "|P2|" + asked,
               kPrompt + "|P1|" + changed, kFree + "|P2|" + changed, kPrompt + "|P1|" + answered,
               kFree + "|P2|" + answered};
    QTest::newRow("not a page that went") << QStringList{pageAppears("P1", kPrompt), pageAppears("P2", kFree),
        "propertyInspectorDidDisappear|P1|" + kPrompt + "|{}", global, "willAppear|C1|" + kPrompt + "|{}",
        pageWrites} << QStringList{kPrompt + "|P1|" + told, kFree + "|P2|" + told, kFree + "|P2|" + asked};
    QTest::newRow("a page that appears hears the question with where the secrets are")
        << QStringList{global, keyWithToken, pageAppears("P1", kPrompt)}
        << QStringList{kPrompt + "|P1|"
               + R"({"key_token":{"id":1,"name":"Quillvane","service":"quillvane"},)"
                 R"("secret_store":{"keychain":"unusable","reason":"no system keychain was given"}})"};
    QTest::newRow("nothing without a write or a question") << QStringList{pageAppears("P1", kPrompt), global,
        "willAppear|C1|" + kPrompt + "|{}"} << QStringList{kPrompt + "|P1|" + told};
}

// A host may keep a settings page open without telling it what the plugin wrote.
void TestQuillvanePlugin::openPagesHearOfTheGlobalWrites()
{
    QFETCH(QStringList, steps);
    QFETCH(QStringList, messages);

    PluginHarness harness;
    harness.run(steps);
    QStringList sent;
    for (const PluginHarness::InspectorMessage &message : std::as_const(harness.inspectorMessages))
        sent.append(message.action + '|' + message.context + '|'
            + QString::fromUtf8(QJsonDocument(message.payload).toJson(QJsonDocument::Compact)));
    QCOMPARE(sent, messages);
}

void TestQuillvanePlugin::tokenNeverReachesInfoLevel()
{
    const QString secret = QStringLiteral("sk-very-secret-4711");
    MessageCapture capture;
    PluginHarness harness;
    const QString keySecret = QStringLiteral("sk-on-a-key-0815");
    harness.run({R"(didReceiveGlobalSettings|||{"settings":{"quillvane_api_token":")" + secret + "\"}}",
        "willAppear|C1|" + kPrompt + R"(|{"settings":{"prompt":"p","api_token":")" + keySecret + "\"}}",
        "didReceiveSettings|C1|" + kPrompt + R"(|{"settings":{"prompt":"p","api_token":")" + keySecret + "\"}}",
        "sendToPlugin|C1|" + kPrompt + R"(|{"key_token":{"id":1,"service":"quillvane","answer":"use"}})",
        "willDisappear|C1|" + kPrompt + R"(|{"settings":{"api_token":")" + keySecret + "\"}}"});
    QCOMPARE(harness.token(), keySecret);

    QVERIFY(capture.texts(QtInfoMsg).contains("Found Quillvane API Token in global settings"));
    QVERIFY(capture.texts(QtInfoMsg).contains("Updating Quillvane API Token"));
    for (const MessageCapture::Entry &entry : capture.entries()) {
        if (entry.type != QtDebugMsg)
            QVERIFY2(!entry.text.contains(secret) && !entry.text.contains(keySecret), qPrintable(entry.text));
    }
}

void TestQuillvanePlugin::afterAnswerAndPreset_data()
{
    QTest::addColumn<QString>("settings");
    QTest::addColumn<int>("afterAnswer");
    QTest::addColumn<bool>("proofreads");

    using After = ButtonRecord::AfterAnswer;
    const QString proofread = QStringLiteral(
        "Proofread the text below. Fix spelling, grammar and punctuation, but keep the wording, the tone and the "
        "language as they are. Reply with the corrected text only.");
    QTest::newRow("none") << R"({"prompt":"Fix:"})" << int(After::Window) << false;
    QTest::newRow("window") << R"({"prompt":"Fix:","after_answer":"window"})" << int(After::Window) << false;
    QTest::newRow("review") << R"({"prompt":"Fix:","after_answer":"review"})" << int(After::Review) << false;
    QTest::newRow("replace") << R"({"prompt":"Fix:","after_answer":"replace"})" << int(After::Replace) << false;
    QTest::newRow("insert") << R"({"prompt":"Fix:","after_answer":"insert"})" << int(After::Insert) << false;
    QTest::newRow("copy") << R"({"prompt":"Fix:","after_answer":"copy"})" << int(After::Copy) << false;
    QTest::newRow("unknown word") << R"({"prompt":"Fix:","after_answer":"print"})" << int(After::Window) << false;
    QTest::newRow("not text") << R"({"prompt":"Fix:","after_answer":3})" << int(After::Window) << false;
    QTest::newRow("case counts") << R"({"prompt":"Fix:","after_answer":"Copy"})" << int(After::Window) << false;
    // The page stores the preset's id; its prompt may be in any language.
    QTest::newRow("proofread preset, translated prompt")
        << R"({"prompt":"Corrige le texte ci-dessous.","preset":"proofread"})" << int(After::Window) << true;
    QTest::newRow("another preset") << R"({"prompt":"Summarise","preset":"summarize"})" << int(After::Window) << false;
    // Keys saved before the page stored the id: the English Proofread prompt.
    QTest::newRow("old proofread key") << QStringLiteral(R"({"prompt":"%1"})").arg(proofread) << int(After::Window)
                                       << true;
    QTest::newRow("old key, prompt edited")
        << QStringLiteral(R"({"prompt":"%1 Be brief."})").arg(proofread) << int(After::Window) << false;
    QTest::newRow("id says otherwise") << QStringLiteral(R"({"prompt":"%1","preset":"summarize"})").arg(proofread)
                                       << int(After::Window) << false;
}

// What a key does with its answer, and whether it proofreads, come from its settings as the host
// last sent them, whichever event brought them.
void TestQuillvanePlugin::afterAnswerAndPreset()
{
    QFETCH(QString, settings);
    QFETCH(int, afterAnswer);
    QFETCH(bool, proofreads);

    PluginHarness appeared;
    appeared.run({"willAppear|K1|" + kPrompt + "|{\"settings\":" + settings + "}"});
    PluginHarness changed;
    changed.run(
        {"willAppear|K1|" + kPrompt + R"(|{"settings":{"prompt":"x","after_answer":"copy","preset":"proofread"}})",
            "didReceiveSettings|K1|" + kPrompt + "|{\"settings\":" + settings + "}"});
    for (PluginHarness *harness : {&appeared, &changed}) {
        const ButtonRecord record = harness->plugin.button("K1");
        QCOMPARE(int(record.afterAnswer), afterAnswer);
        QCOMPARE(record.proofreads(), proofreads);
    }
}

// A window still open as the program ends asks for its settings after the plugin has gone: it
// gets none, and sends nothing anyone's.
void TestQuillvanePlugin::windowOutlivingThePluginSendsWithNothing()
{
    RecordingUi ui;
    QNetworkAccessManager network;
    auto plugin = std::make_unique<QuillvanePlugin>(ui, network);
    QString context = QStringLiteral("FREE");
    QString action = kFree;
    QJsonObject appear{{"settings", QJsonObject()}};
    plugin->willAppear(context, action, appear);
    QJsonObject global{{"settings", QJsonObject{{"quillvane_api_token", "token-of-the-plugin"}}}};
    plugin->didReceiveGlobalSettings(global);
    QJsonObject release;
    plugin->keyUp(context, action, release);
    QVERIFY(ui.lastSettings);
    QCOMPARE(ui.lastSettings().quillvaneToken, QStringLiteral("token-of-the-plugin"));

    plugin.reset();
    QCOMPARE(ui.lastSettings().quillvaneToken, QString());
}

QTEST_GUILESS_MAIN(TestQuillvanePlugin)
#include "tst_quillvaneplugin.moc"
