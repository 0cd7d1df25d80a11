// SPDX-License-Identifier: MIT
#include "KeyFrames.h"
#include "LocalAssistantService.h"
#include "PluginProcess.h"
#include "TestHost.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

namespace {

const QString kUUID = QStringLiteral("io.quillvane.plugin");
const QString kPrompt = QStringLiteral("io.quillvane.plugin.prompt");
const QString kDial = QStringLiteral("DIAL-CTX-1");
const QString kPngDataUrl = QStringLiteral("data:image/png;base64,");

QJsonDocument bundleFile(const QString &path)
{
    QFile file(qEnvironmentVariable("QUILLVANE_BUNDLE_SOURCE") + '/' + path);
    return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()) : QJsonDocument();
}

// A preset's name or prompt as the settings pages list them, by id and language.
QString presetText(const QString &id, const QString &language, const char *member)
{
    const QJsonArray presets = bundleFile("pi/presets.json").array();
    for (const QJsonValue &entry : presets) {
        if (entry.toObject().value("id").toString() == id)
            return entry.toObject().value(member).toObject().value(language).toString();
    }
    return {};
}

// A text of a data row: "@<id>/<language>" is that preset's, anything else itself.
QString rowText(const QString &text, const char *member)
{
    if (!text.startsWith('@'))
        return text;
    const QStringList idAndLanguage = text.mid(1).split('/');
    return presetText(idAndLanguage.value(0), idAndLanguage.value(1), member);
}

// What the strip says while a request runs and after it, by the host's language.
const QHash<QString, QStringList> kWorkingAndDone{
    {"en", {"Working…", "Done"}}, {"ja-JP", {"処理中…", "完了"}}, {"de", {"In Arbeit…", "Fertig"}}};

// What is wrong with a setFeedback frame for the dial's layout: a key that is no item of it, or a
// value that its item cannot show (text for a text item, a PNG data URL for a pixmap).
QStringList feedbackProblems(const QJsonObject &frame)
{
    QHash<QString, QString> itemTypes;
    const QJsonArray items = bundleFile("layouts/prompt.json").object().value("items").toArray();
    for (const QJsonValue &item : items)
        itemTypes.insert(item.toObject().value("key").toString(), item.toObject().value("type").toString());
    QStringList problems;
    const QJsonObject payload = frame.value("payload").toObject();
    for (auto value = payload.constBegin(); value != payload.constEnd(); ++value) {
        const QString type = itemTypes.value(value.key());
        const bool fits
            = (type == "text" && value->isString()) || (type == "pixmap" && value->toString().startsWith(kPngDataUrl));
        if (!fits)
            problems.append(value.key() + ": " + value->toVariant().toString().left(40));
    }
    return problems;
}

// The setFeedback frames for the dial after the first skip frames.
QList<QJsonObject> stripFrames(const TestHost &host, qsizetype skip = 0)
{
    QList<QJsonObject> frames;
    for (const QJsonObject &frame : host.framesWithEvent("setFeedback")) {
        if (frame.value("context").toString() == kDial)
            frames.append(frame);
    }
    return frames.mid(skip);
}

} // namespace

// A whole session of the real binary with a host: token in, token out, shutdown.
class TestHostSession final : public QObject
{
    Q_OBJECT

private slots:
    void tokenRoundTripAndShutdown();
    void keyTokenWaitsForTheUsersWord();
    void keyDownOpensTheConnectionBeforeTheRelease();
    void dialRunsThePromptItIsTurnedTo_data();
    void dialRunsThePromptItIsTurnedTo();
    void touchingTheStripOpensAFreePrompt();
    void dialKeepsItsPlaceAndTellsWhatItsPressDoes();
    void multiActionStepSendsAsALoneKey();
    void tricklingRequestEnds_data();
    void tricklingRequestEnds();

private:
    // The real binary pointed at the local service, with the token and the clipboard's text sent
    // where no chord can be sent (offscreen).
    // The host's language is the application.language of -info.
    void startSession(LocalAssistantService &service, TestHost &host, PluginProcess &plugin,
        const QString &language = QStringLiteral("en"));
};

void TestHostSession::startSession(
    LocalAssistantService &service, TestHost &host, PluginProcess &plugin, const QString &language)
{
    const QString token = QStringLiteral("dial-token-8d21");
    service.setToken(token);
    QVERIFY2(service.start(), qPrintable(service.errorString()));
    QVERIFY(host.listen());
    plugin.environment().insert("QUILLVANE_SERVICE_DOMAIN", service.serviceDomain());
    plugin.environment().insert("QUILLVANE_CA_CERTIFICATES", service.certificatePath());
    QStringList arguments = PluginProcess::hostArguments(host.port(), kUUID);
    const qsizetype info = arguments.indexOf(QStringLiteral("-info")) + 1;
    QVERIFY(arguments.value(info).contains(QLatin1String(R"("language":"en")")));
    arguments[info].replace(QLatin1String(R"("language":"en")"), QStringLiteral(R"("language":"%1")").arg(language));
    plugin.start(arguments);
    QVERIFY(!host.waitForEvent("getGlobalSettings").isEmpty());
    host.send({{"event", "didReceiveGlobalSettings"},
        {"payload", QJsonObject{{"settings", QJsonObject{{"quillvane_api_token", token}, {"without_copy", "send"}}}}}});
}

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
    // Where the secrets are kept (here no keychain answers: the keychain is asked once the
    // settings name the services, and the page hears the answer), never the secrets themselves.
    QJsonObject toInspector = host.waitForEvent("sendToPropertyInspector");
    const auto keychain = [&toInspector] {
        return toInspector.value("payload").toObject().value("secret_store").toObject().value("keychain");
    };
    for (; keychain() == QJsonValue("reading"); toInspector = host.waitForEvent("sendToPropertyInspector"))
        QVERIFY(!QJsonDocument(toInspector).toJson().contains(storedToken.toUtf8()));
    QCOMPARE(keychain(), QJsonValue("unusable"));
    QVERIFY(!QJsonDocument(toInspector).toJson().contains(storedToken.toUtf8()));

    const QJsonObject settings{{"prompt", "Summarise"}, {"api_token", newToken}};
    host.send({{"event", "willAppear"}, {"action", kPrompt}, {"context", "CTX-1"}, {"device", "D"},
        {"payload", QJsonObject{{"settings", settings}}}});
    host.send({{"event", "didReceiveSettings"}, {"action", kPrompt}, {"context", "CTX-1"}, {"device", "D"},
        {"payload", QJsonObject{{"settings", settings}}}});
    // A token on a key waits for the user's word: the open page asks, without the token.
    const QJsonObject question{{"id", 1}, {"service", "quillvane"}, {"name", "Quillvane"}};
    QCOMPARE(host.waitForEvent("sendToPropertyInspector").value("payload").toObject(),
        (QJsonObject{{"key_token", question}}));
    QVERIFY(host.framesWithEvent("setGlobalSettings").isEmpty());
    QVERIFY(host.framesWithEvent("setSettings").isEmpty());
    host.send({{"event", "sendToPlugin"}, {"action", kPrompt}, {"context", "CTX-1"},
        {"payload", QJsonObject{{"key_token", QJsonObject{{"id", 1}, {"service", "quillvane"}, {"answer", "use"}}}}}});
    // Used, the token goes to the Quillvane service of the list the settings of before become;
    // the token they held is replaced, and no copy of it stays beside the new one.
    const QJsonObject write = host.waitForEvent("setGlobalSettings");
    const QJsonObject service{{"id", "quillvane"}, {"name", "Quillvane"}, {"kind", "quillvane"}, {"api_key", newToken}};
    QCOMPARE(write,
        (QJsonObject{{"event", "setGlobalSettings"}, {"context", kUUID},
            {"payload", QJsonObject{{"services", QJsonArray{service}}}}}));
    // The page still open hears of the write, and that nothing waits for an answer any more.
    QCOMPARE(host.waitForEvent("sendToPropertyInspector").value("payload").toObject(),
        (QJsonObject{{"global_settings_changed", true}}));
    QCOMPARE(host.waitForEvent("setSettings").value("payload").toObject(), (QJsonObject{{"prompt", "Summarise"}}));
    QCOMPARE(host.waitForEvent("sendToPropertyInspector").value("payload").toObject(),
        (QJsonObject{{"key_token", QJsonObject()}}));

    host.send({{"event", "propertyInspectorDidAppear"}, {"action", kPrompt}, {"context", "CTX-1"}, {"device", "D"}});
    host.send({{"event", "sendToPlugin"}, {"action", kPrompt}, {"context", "CTX-1"},
        {"payload", QJsonObject{{"reveal", "quillvane"}}}});
    toInspector = host.waitForEvent("sendToPropertyInspector");
    QCOMPARE(toInspector.value("payload").toObject().value("secret_store").toObject().value("keychain"),
        QJsonValue("unusable"));
    // Show on the open page.
    QCOMPARE(host.waitForEvent("sendToPropertyInspector").value("payload").toObject(),
        (QJsonObject{{"revealed", QJsonObject{{"secret", "quillvane"}, {"value", newToken}}}}));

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

// A profile saved by an earlier version, or one shared, holds a token in a key's settings. The
// key appears before the host has answered the request for the global settings, as it does at
// start-up. Nothing is written until the user answers on a settings page.
void TestHostSession::keyTokenWaitsForTheUsersWord()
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
    const auto answer = [&host](int id, const char *word) {
        host.send({{"event", "sendToPlugin"}, {"action", kPrompt}, {"context", "NEW"},
            {"payload",
                QJsonObject{{"key_token", QJsonObject{{"id", id}, {"service", "quillvane"}, {"answer", word}}}}}});
    };
    appear("OLD", {{"prompt", "Summarise"}, {"model", "small"}, {"api_token", oldToken}});
    appear("NEW", {{"prompt", "Fix"}});
    const QJsonObject global{{"service", "openai"}, {"openai_model", "llama3"}, {"quillvane_api_token", ""}};
    host.send({{"event", "didReceiveGlobalSettings"}, {"payload", QJsonObject{{"settings", global}}}});

    host.send({{"event", "propertyInspectorDidAppear"}, {"action", kPrompt}, {"context", "NEW"}, {"device", "D"}});
    // The page hears where the secrets are kept (no keychain answers here), and once that is
    // known, the question.
    QJsonObject told = host.waitForEvent("sendToPropertyInspector").value("payload").toObject();
    while (!told.isEmpty() && !told.contains("key_token"))
        told = host.waitForEvent("sendToPropertyInspector").value("payload").toObject();
    QCOMPARE(
        told.value("key_token"), QJsonValue(QJsonObject{{"id", 1}, {"service", "quillvane"}, {"name", "Quillvane"}}));
    QVERIFY(host.framesWithEvent("setGlobalSettings").isEmpty());
    QVERIFY(host.framesWithEvent("setSettings").isEmpty());

    answer(1, "use");
    QJsonObject merged = global;
    const QJsonObject openAi{{"id", "openai"}, {"name", "OpenAI-compatible"}, {"kind", "openai"}, {"base_url", ""},
        {"model", "llama3"}, {"api_key", ""}};
    const auto quillvane = [](const QString &token) {
        return QJsonObject{{"id", "quillvane"}, {"name", "Quillvane"}, {"kind", "quillvane"}, {"api_key", token}};
    };
    merged.insert("services", QJsonArray{openAi, quillvane(oldToken)});
    QCOMPARE(host.waitForEvent("setGlobalSettings"),
        (QJsonObject{{"event", "setGlobalSettings"}, {"context", kUUID}, {"payload", merged}}));
    QCOMPARE(host.waitForEvent("setSettings"),
        (QJsonObject{{"event", "setSettings"}, {"context", "OLD"},
            {"payload", QJsonObject{{"prompt", "Summarise"}, {"model", "small"}}}}));

    // A settings page wrote the global settings with a key of its own; another token comes on a
    // key, and the user discards it: only the key changes.
    QJsonObject fromPage = merged;
    fromPage.insert("openai_base_url", "http://localhost:11434/v1");
    host.send({{"event", "didReceiveGlobalSettings"}, {"payload", QJsonObject{{"settings", fromPage}}}});
    host.send({{"event", "didReceiveSettings"}, {"action", kPrompt}, {"context", "NEW"}, {"device", "D"},
        {"payload", QJsonObject{{"settings", QJsonObject{{"prompt", "Fix"}, {"api_token", laterToken}}}}}});
    answer(2, "discard");
    QCOMPARE(host.waitForEvent("setSettings"),
        (QJsonObject{{"event", "setSettings"}, {"context", "NEW"}, {"payload", QJsonObject{{"prompt", "Fix"}}}}));

    host.closeClient();
    QVERIFY(plugin.waitForExit());
    QCOMPARE(plugin.exitCode(), 0);

    QStringList events;
    for (const QJsonObject &frame : host.frames())
        events.append(frame.value("event").toString());
    events.removeAll("logMessage");
    events.removeAll("sendToPropertyInspector");
    QCOMPARE(events,
        (QStringList{"registerPlugin", "getGlobalSettings", "setImage", "setImage", "setGlobalSettings", "setSettings",
            "setSettings"}));
    // The page still open hears that nothing waits for an answer.
    QCOMPARE(host.framesWithEvent("sendToPropertyInspector").constLast(),
        (QJsonObject{{"event", "sendToPropertyInspector"}, {"action", kPrompt}, {"context", "NEW"},
            {"payload", QJsonObject{{"key_token", QJsonObject()}}}}));
    const QString log = plugin.logText();
    for (const QString &secret : {oldToken, laterToken}) {
        QVERIFY2(!log.contains(secret), qPrintable(log));
        for (const QJsonObject &line : host.framesWithEvent("logMessage"))
            QVERIFY2(!line.value("payload").toObject().value("message").toString().contains(secret),
                qPrintable(line.value("payload").toObject().value("message").toString()));
        for (const QJsonObject &frame : host.framesWithEvent("sendToPropertyInspector"))
            QVERIFY(!QJsonDocument(frame).toJson().contains(secret.toUtf8()));
    }
}

// The key's own prompt comes first unless it is a preset, in any language; turning goes round.
// The presets are in the host's language. "@<id>/<language>" below is a preset's text.
void TestHostSession::dialRunsThePromptItIsTurnedTo_data()
{
    QTest::addColumn<QString>("ownPrompt");
    QTest::addColumn<QString>("hostLanguage");
    QTest::addColumn<QList<int>>("turns");
    // What the strip shows where the dial ends, and what pressing it sends.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("position");
    QTest::addColumn<QString>("sent");

    QTest::newRow("untouched") << "Summarise"
                               << "en" << QList<int>{} << "This key's prompt"
                               << "1 of 9"
                               << "Summarise";
    QTest::newRow("two clicks on") << "Summarise"
                                   << "en" << QList<int>{2} << "@friendlier/en"
                                   << "3 of 9"
                                   << "@friendlier/en";
    QTest::newRow("back past the start") << "Summarise"
                                         << "en" << QList<int>{-1} << "@explain/en"
                                         << "9 of 9"
                                         << "@explain/en";
    QTest::newRow("there and back") << "Summarise"
                                    << "en" << QList<int>{3, -3} << "This key's prompt"
                                    << "1 of 9"
                                    << "Summarise";
    QTest::newRow("a fast turn goes round") << "Summarise"
                                            << "en" << QList<int>{1, 12} << "@shorter/en"
                                            << "5 of 9"
                                            << "@shorter/en";
    QTest::newRow("a preset key starts at its preset") << "@proofread/en"
                                                       << "en" << QList<int>{1} << "@friendlier/en"
                                                       << "2 of 8"
                                                       << "@friendlier/en";
    QTest::newRow("in Japanese") << "Summarise"
                                 << "ja-JP" << QList<int>{2} << "@friendlier/ja"
                                 << "3 / 9"
                                 << "@friendlier/ja";
    QTest::newRow("in German, a German preset key") << "@summarize/de"
                                                    << "de" << QList<int>{1} << "@key_points/de"
                                                    << "6 von 8"
                                                    << "@key_points/de";
    // As on the settings page, a prompt saved in another language is still its preset, and
    // the key's words stay as they are.
    QTest::newRow("in German, a key saved in Japanese") << "@proofread/ja"
                                                        << "de" << QList<int>{} << "@proofread/de"
                                                        << "1 von 8"
                                                        << "@proofread/ja";
}

void TestHostSession::dialRunsThePromptItIsTurnedTo()
{
    QFETCH(QString, ownPrompt);
    QFETCH(QString, hostLanguage);
    QFETCH(QList<int>, turns);
    QFETCH(QString, name);
    QFETCH(QString, position);
    QFETCH(QString, sent);
    ownPrompt = rowText(ownPrompt, "prompt");
    name = rowText(name, "name");
    const QString prompt = rowText(sent, "prompt");
    QVERIFY(!ownPrompt.isEmpty() && !name.isEmpty() && !prompt.isEmpty());
    QVERIFY(kWorkingAndDone.contains(hostLanguage));
    const QString working = kWorkingAndDone.value(hostLanguage).at(0);
    const QString done = kWorkingAndDone.value(hostLanguage).at(1);

    LocalAssistantService service;
    TestHost host;
    PluginProcess plugin;
    startSession(service, host, plugin, hostLanguage);
    const QJsonObject settings{{"prompt", ownPrompt}};
    host.sendActionEvent("willAppear", kPrompt, kDial, settings, {{"controller", "Encoder"}});
    QTRY_COMPARE(stripFrames(host).size(), 1);
    for (int ticks : turns)
        host.turnDial(kPrompt, kDial, settings, ticks);
    QTRY_COMPARE(stripFrames(host).size(), turns.size() + 1);
    const QJsonObject shown = stripFrames(host).constLast().value("payload").toObject();
    QCOMPARE(shown.value("name").toString(), name);
    QCOMPARE(shown.value("detail").toString(), position);

    const qsizetype beforePress = stripFrames(host).size();
    host.pressDial(kPrompt, kDial, settings);
    QTRY_COMPARE_WITH_TIMEOUT(service.requests().size(), 1, 15000);
    QVERIFY2(service.lastRequest().prompt().startsWith(prompt + "\n\n"), qPrintable(service.lastRequest().prompt()));

    // The strip animates while the request runs, then shows the prompt again and that it is done.
    QTRY_COMPARE_WITH_TIMEOUT(
        stripFrames(host).constLast().value("payload").toObject().value("detail").toString(), done, 15000);
    const QList<QJsonObject> afterPress = stripFrames(host, beforePress);
    QCOMPARE(afterPress.first().value("payload").toObject().value("detail").toString(), working);
    QVERIFY(afterPress.constLast().value("payload").toObject().value("icon").toString().startsWith(kPngDataUrl));
    QCOMPARE(afterPress.constLast().value("payload").toObject().value("name").toString(), name);
    for (const QJsonObject &frame : stripFrames(host))
        QVERIFY2(feedbackProblems(frame).isEmpty(), qPrintable(feedbackProblems(frame).join("; ")));
    // A dial has no key image and no check mark of the host.
    for (const char *keyCommand : {"setImage", "showOk", "showAlert"}) {
        for (const QJsonObject &frame : host.framesWithEvent(keyCommand))
            QVERIFY2(frame.value("context").toString() != kDial, keyCommand);
    }

    host.closeClient();
    QVERIFY(plugin.waitForExit());
    QCOMPARE(plugin.exitCode(), 0);
}

void TestHostSession::touchingTheStripOpensAFreePrompt()
{
    LocalAssistantService service;
    TestHost host;
    PluginProcess plugin;
    startSession(service, host, plugin);
    const QJsonObject settings{{"prompt", "Summarise"}};
    host.sendActionEvent("willAppear", kPrompt, kDial, settings, {{"controller", "Encoder"}});
    host.touchStrip(kPrompt, kDial, settings);
    host.touchStrip(kPrompt, kDial, settings, true);

    QStringList lines;
    QTRY_COMPARE((lines =
                         [&host] {
                             QStringList found;
                             for (const QJsonObject &frame : host.framesWithEvent("logMessage"))
                                 found.append(frame.value("payload").toObject().value("message").toString());
                             return found.filter("free prompt");
                         }())
                     .size(),
        2);
    QCOMPARE(lines.first(), QStringLiteral("Opening Quillvane free prompt window"));
    // The window waits for the user to type: nothing is sent, the strip stays as it was.
    QVERIFY(service.requests().isEmpty());
    QCOMPARE(stripFrames(host).size(), 1);

    host.closeClient();
    QVERIFY(plugin.waitForExit());
    QCOMPARE(plugin.exitCode(), 0);
}

// Another page and back: the dial shows the prompt it was turned to. The host's description of
// a press follows the action's "after_answer".
void TestHostSession::dialKeepsItsPlaceAndTellsWhatItsPressDoes()
{
    LocalAssistantService service;
    TestHost host;
    PluginProcess plugin;
    startSession(service, host, plugin);
    QJsonObject settings{{"prompt", "Summarise"}};
    const QJsonObject encoder{{"controller", "Encoder"}};
    const auto pushDescription = [&host] {
        const QJsonObject frame = host.waitForEvent("setTriggerDescription");
        return frame.value("context").toString() + ": " + frame.value("payload").toObject().value("push").toString();
    };
    host.sendActionEvent("willAppear", kPrompt, kDial, settings, encoder);
    QCOMPARE(pushDescription(), kDial + ": Answer the selection in a window");
    host.turnDial(kPrompt, kDial, settings, -2);
    QTRY_COMPARE(stripFrames(host).size(), 2);
    const QJsonObject turned = stripFrames(host).constLast().value("payload").toObject();
    QCOMPARE(turned.value("name").toString(), presetText("translate_english", "en", "name"));

    host.sendActionEvent("willDisappear", kPrompt, kDial, settings, encoder);
    host.sendActionEvent("willAppear", kPrompt, kDial, settings, encoder);
    QCOMPARE(pushDescription(), kDial + ": Answer the selection in a window");
    QTRY_COMPARE(stripFrames(host).size(), 3);
    QCOMPARE(stripFrames(host).constLast().value("payload").toObject().value("name"), turned.value("name"));
    QCOMPARE(stripFrames(host).constLast().value("payload").toObject().value("detail"), turned.value("detail"));

    settings.insert("after_answer", "replace");
    host.sendActionEvent("didReceiveSettings", kPrompt, kDial, settings, encoder);
    QCOMPARE(pushDescription(), kDial + ": Replace the selection with the answer");
    // Only dials are described: a key has no triggers to tell of. The plugin reads every frame
    // before the close that follows them.
    host.sendActionEvent("willAppear", kPrompt, "KEY-1", settings);
    host.sendActionEvent("didReceiveSettings", kPrompt, "KEY-1", settings);

    host.closeClient();
    QVERIFY(plugin.waitForExit());
    QCOMPARE(plugin.exitCode(), 0);
    QCOMPARE(host.framesWithEvent("setTriggerDescription").size(), 3);
}

// A step of a multi-action: the host sends the press and the release at once, with
// "isInMultiAction" and the step's settings, for a context it need not have shown as a key.
void TestHostSession::multiActionStepSendsAsALoneKey()
{
    LocalAssistantService service;
    TestHost host;
    PluginProcess plugin;
    startSession(service, host, plugin);
    const QJsonObject settings{{"prompt", "Translate into French"}};
    const QJsonObject inMultiAction{{"isInMultiAction", true}};
    host.sendActionEvent("keyDown", kPrompt, "STEP-1", settings, inMultiAction);
    host.sendActionEvent("keyUp", kPrompt, "STEP-1", settings, inMultiAction);
    QTRY_COMPARE_WITH_TIMEOUT(service.requests().size(), 1, 15000);
    QVERIFY2(service.lastRequest().prompt().startsWith("Translate into French\n\n"),
        qPrintable(service.lastRequest().prompt()));

    // A release for a context that is neither shown nor in a multi-action is still ignored.
    host.sendActionEvent("keyUp", kPrompt, "NOWHERE", settings);
    host.sendActionEvent("keyUp", kPrompt, "STEP-1", settings, inMultiAction);
    QTRY_COMPARE_WITH_TIMEOUT(service.requests().size(), 2, 15000);

    host.closeClient();
    QVERIFY(plugin.waitForExit());
    QCOMPARE(plugin.exitCode(), 0);
    QVERIFY(plugin.logText().contains("Received keyUp for button that doesn't exist? (context: \"NOWHERE\""));
}

void TestHostSession::tricklingRequestEnds_data()
{
    QTest::addColumn<QString>("afterAnswer");
    QTest::addColumn<bool>("pressedAgain");
    QTest::addColumn<QStringList>("story");
    const QStringList stopped{"reset", "busy", "reset"};
    QTest::newRow("copy, at the time limit") << "copy" << false << (stopped + QStringList{"alert"});
    QTest::newRow("replace, at the time limit") << "replace" << false << (stopped + QStringList{"alert"});
    QTest::newRow("copy, pressed again") << "copy" << true << stopped;
    QTest::newRow("window, pressed again") << "window" << true << stopped;
}

// A reasoning model's server that sends a little thinking every second, met by the real binary:
// the request ends at the time limit QUILLVANE_REQUEST_TIME_LIMIT_MS sets for the test, with the
// alert, or at once when its key is pressed again, with neither mark and nothing sent anew. The
// service sees the connection end either way.
void TestHostSession::tricklingRequestEnds()
{
    QFETCH(QString, afterAnswer);
    QFETCH(bool, pressedAgain);
    QFETCH(QStringList, story);

    const QString key = QStringLiteral("TRICKLE-1");
    LocalAssistantService service;
    service.setOpenAiMode(LocalAssistantService::OpenAiMode::Trickle);
    QSignalSpy abandoned(&service, &LocalAssistantService::replyAbandoned);
    TestHost host;
    PluginProcess plugin;
    plugin.environment().insert("QUILLVANE_REQUEST_TIME_LIMIT_MS", "3000");
    startSession(service, host, plugin);
    const QJsonObject local{{"id", "local"}, {"name", "Local"}, {"kind", "openai"},
        {"base_url", service.openAiBaseUrl()}, {"model", "local-model"}, {"api_key", ""}};
    host.send({{"event", "didReceiveGlobalSettings"},
        {"payload",
            QJsonObject{{"settings", QJsonObject{{"without_copy", "send"}, {"services", QJsonArray{local}}}}}}});
    // Without a selection to copy: the clipboard's text, empty here, goes out.
    const QJsonObject settings{{"prompt", "Reply to {clipboard}"}, {"after_answer", afterAnswer}};
    host.sendActionEvent("willAppear", kPrompt, key, settings);
    host.sendActionEvent("keyDown", kPrompt, key, settings);
    host.sendActionEvent("keyUp", kPrompt, key, settings);
    QTRY_COMPARE_WITH_TIMEOUT(service.requests().size(), 1, 15000);
    QCOMPARE(service.lastRequest().path(), QByteArray("/v1/chat/completions"));
    const auto keyStory = [&host, &key] {
        QStringList problems;
        const QStringList words = KeyFrames::story(host.frames(), key, 72, problems);
        return problems.isEmpty() ? words : problems;
    };
    if (pressedAgain) {
        QTest::qWait(1500);
        QCOMPARE(keyStory(), (QStringList{"reset", "busy"}));
        host.sendActionEvent("keyDown", kPrompt, key, settings);
        host.sendActionEvent("keyUp", kPrompt, key, settings);
    }

    QTRY_COMPARE_WITH_TIMEOUT(keyStory(), story, 15000);
    QTRY_COMPARE_WITH_TIMEOUT(abandoned.size(), 1, 10000);
    QTest::qWait(500);
    QCOMPARE(keyStory(), story);
    QCOMPARE(service.requests().size(), 1);
    host.closeClient();
    QVERIFY(plugin.waitForExit());
    QCOMPARE(plugin.exitCode(), 0);
}

QTEST_GUILESS_MAIN(TestHostSession)
#include "tst_hostsession.moc"
