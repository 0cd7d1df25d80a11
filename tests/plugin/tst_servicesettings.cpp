// SPDX-License-Identifier: MIT
// Which service a key's window talks to and with what, as the plugin reads it from the global
// settings and the key's own; and the settings page's connection check, answered through the
// plugin by the local service's OpenAI-compatible API.
#include "LocalAssistantService.h"
#include "MessageCapture.h"
#include "RecordingUi.h"
#include "plugin/QuillvanePlugin.h"
#include "plugin/ServiceList.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QTest>

namespace {

// A press of this key opens the free window, which is how the tests get hold of the settings a
// window would send with.
const QString kFree = QStringLiteral("io.quillvane.plugin.bringup");
const QString kPrompt = QStringLiteral("io.quillvane.plugin.prompt");
// An unusual text, so that finding it in a log line, a write or a header can only mean that the
// key itself got there.
const QString kKey = QStringLiteral("sk-check-1b2c-secret");

// Text that is not a JSON object gives an empty object, not a failure, so a slip in a row reads as
// "nothing set".
QJsonObject json(const QString &text)
{
    return QJsonDocument::fromJson(text.toUtf8()).object();
}

// The settings as one line: service|token|base|model|key.
QString describe(const ServiceSettings &settings)
{
    // Empty fields keep their bars, so a Quillvane service with the token qt-1 and nothing else
    // reads "quillvane|qt-1|||". The model is the fourth field and is shown for either kind of
    // service.
    return QStringList{settings.service == ServiceSettings::Service::OpenAi ? "openai" : "quillvane",
        settings.quillvaneToken, settings.openAiBaseUrl, settings.openAiModel, settings.openAiApiKey}
        .join('|');
}

// Holds copies, as the signal hands over references that need not last beyond the call.
struct PageMessage
{
    QString action;
    QString context;
    QJsonObject payload;
};

} // namespace

// Each row starts with a fresh plugin and drives it through the same calls the host makes: global
// settings come in, a key appears, is pressed or changes its settings, a page sends a message.
// Results are read from the recording user interface, from the signals the plugin emits for the
// page, the log and the settings' writes, and from the requests the local services saw. The
// services run for the whole test, so request counts are compared with a count taken beforehand.
class TestServiceSettings final : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this once before the first test, and init() before each row of each test.
    void initTestCase();
    void init();

    void windowsGetTheSettings_data();
    void windowsGetTheSettings();
    void settingsAreReadAtEachSend();
    void instructionsAndTemperature_data();
    void instructionsAndTemperature();
    void earlierSettingsBecomeTheList_data();
    void earlierSettingsBecomeTheList();
    void checkAnswersThePage_data();
    void checkAnswersThePage();
    void storedKeyStaysWithItsAddress_data();
    void storedKeyStaysWithItsAddress();
    void keyStaysOutOfLogs();

private:
    void appear(const QString &context, const QString &action, const QJsonObject &settings);
    void globalSettings(const QJsonObject &settings);
    void press(const QString &context);

    // Wants kKey, so a check that reaches it without the key, or with a wrong one, does not get
    // the list of models.
    LocalAssistantService m_service;
    // Another host with the same certificate, which wants no key: whatever reaches it is seen.
    LocalAssistantService m_other;
    QNetworkAccessManager m_network;
    RecordingUi m_ui;
    // Declared after the network manager and the user interface it is given by reference, so it is
    // destroyed before them.
    std::unique_ptr<QuillvanePlugin> m_plugin;
    QList<PageMessage> m_pageMessages;
    QStringList m_hostLog;
};

void TestServiceSettings::initTestCase()
{
    QVERIFY2(m_service.start(), qPrintable(m_service.errorString()));
    m_service.setOpenAiKey(kKey);
    // Has to follow the start of the first service and precede the start of this one. With one
    // certificate for both, the single file named below lets the plugin connect to either host.
    m_other.useCertificateOf(m_service);
    QVERIFY2(m_other.start(), qPrintable(m_other.errorString()));
    // Set before init() makes the first plugin, so the certificate is known by the time anything
    // connects.
    qputenv("QUILLVANE_CA_CERTIFICATES", m_service.certificatePath().toLocal8Bit());
}

void TestServiceSettings::init()
{
    // Replacing the plugin drops the global settings and the keys of the row before. The user
    // interface and the network manager stay the same objects throughout.
    m_plugin = std::make_unique<QuillvanePlugin>(m_ui, m_network);
    m_plugin->m_pluginUUID = QStringLiteral("io.quillvane.plugin");
    m_pageMessages.clear();
    m_hostLog.clear();
    // The connections belong to this plugin and go with it, so the lists cleared above receive
    // nothing from the one before.
    connect(m_plugin.get(), &QuillvanePlugin::sendToPropertyInspector, this,
        [this](QString &action, QString &context, QJsonObject &payload) {
            m_pageMessages.append({action, context, payload});
        });
    connect(m_plugin.get(), &QuillvanePlugin::sendLogMessage, this, [this](QString line) { m_hostLog.append(line); });
}

// The plugin takes its arguments as non-const references, hence the local copies. The key's
// settings sit one level down, under "settings", just as the global ones do.
void TestServiceSettings::appear(const QString &context, const QString &action, const QJsonObject &settings)
{
    QString c = context;
    QString a = action;
    QJsonObject payload{{"settings", settings}};
    m_plugin->willAppear(c, a, payload);
}

// Replaces the whole of the global settings: what an earlier call set and this one leaves out is
// gone.
void TestServiceSettings::globalSettings(const QJsonObject &settings)
{
    QJsonObject payload{{"settings", settings}};
    m_plugin->didReceiveGlobalSettings(payload);
}

// Acts on release, with an empty payload; the settings used are those the plugin remembers from
// appear(). It sends the action of the free window, so it suits keys of that action.
void TestServiceSettings::press(const QString &context)
{
    QString c = context;
    QString a = kFree;
    QJsonObject payload;
    m_plugin->keyUp(c, a, payload);
}

void TestServiceSettings::windowsGetTheSettings_data()
{
    QTest::addColumn<QString>("global");
    QTest::addColumn<QString>("keySettings");
    // In the form describe() gives: service|token|base|model|key.
    QTest::addColumn<QString>("expected");

    QTest::newRow("nothing set: the Quillvane service") << "{}"
                                                        << "{}"
                                                        << "quillvane||||";
    QTest::newRow("Quillvane with its token") << R"({"service":"quillvane","quillvane_api_token":" qt-1 "})"
                                              << "{}"
                                              << "quillvane|qt-1|||";
    // The match is exact, capitals included: "OpenAI" is not "openai". The model set beside it is
    // not used either.
    QTest::newRow("an unknown service is the Quillvane one") << R"({"service":"OpenAI","openai_model":"m"})"
                                                             << "{}"
                                                             << "quillvane||||";
    // The Quillvane token is set as well but stays out of the result: a window gets the secret of
    // the service it talks to and not the other's. The line break at the end of the key goes with
    // the spaces.
    QTest::newRow("OpenAI-compatible, everything trimmed")
        << R"({"service":"openai","openai_base_url":" http://localhost:11434/v1 ","openai_model":" llama3.2 ",)"
           R"("openai_api_key":" sk-1\n","quillvane_api_token":"qt-1"})"
        << "{}"
        << "openai||http://localhost:11434/v1|llama3.2|sk-1";
    QTest::newRow("the key's model over the global one") << R"({"service":"openai","openai_model":"gpt-4o"})"
                                                         << R"({"model":" llama3.2:1b "})"
                                                         << "openai|||llama3.2:1b|";
    // The key's model is trimmed before it is judged, so two spaces count as none and gpt-4o
    // applies.
    QTest::newRow("an empty key model is the global one") << R"({"service":"openai","openai_model":"gpt-4o"})"
                                                          << R"({"model":"  "})"
                                                          << "openai|||gpt-4o|";
    // The number 7 is not turned into the text "7"; a value of the wrong type counts as missing.
    QTest::newRow("a key model that is no text is the global one") << R"({"service":"openai","openai_model":"gpt-4o"})"
                                                                   << R"({"model":7})"
                                                                   << "openai|||gpt-4o|";
    // Members of the earlier form stand beside the list on purpose. The rows below show that the
    // list wins: neither the token "old" nor the choice of "openai" has any effect.
    const QString list = R"({"services":[{"id":"a","name":"Hosted","kind":"quillvane","api_key":"qt-a"},)"
                         R"({"id":"b","name":"Local","kind":"openai","base_url":"http://localhost:1234/v1",)"
                         R"("model":"m-b","api_key":" sk-b "}],"quillvane_api_token":"old","service":"openai"})";
    QTest::newRow("a key's own service") << list << R"({"service_id":"b"})"
                                         << "openai||http://localhost:1234/v1|m-b|sk-b";
    // The key's own model replaces m-b, while the address and the API key still come from the
    // service.
    QTest::newRow("a key's own service and model") << list << R"({"service_id":"b","model":"tiny"})"
                                                   << "openai||http://localhost:1234/v1|tiny|sk-b";
    QTest::newRow("no service of its own: the first") << list << "{}"
                                                      << "quillvane|qt-a|||";
    // A key may go on naming a service that the user has since removed. It falls back to the first
    // in the list and does not fail.
    QTest::newRow("a removed service: the first") << list << R"({"service_id":"gone"})"
                                                  << "quillvane|qt-a|||";
    // An empty list is still a list. The earlier token beside it is not read, or removing the last
    // service would bring the old one back.
    QTest::newRow("an empty list: Quillvane without a token") << R"({"services":[],"quillvane_api_token":"old"})"
                                                              << "{}"
                                                              << "quillvane||||";
    // The number, the text and the null are passed over, so the object in fourth place counts as
    // the first service.
    QTest::newRow("entries that are no objects are skipped")
        << R"({"services":[1,"x",null,{"id":"c","kind":"openai","model":"m-c"}]})"
        << "{}"
        << "openai|||m-c|";
    // Each value has another wrong type: a number, an array and an object. The service is still
    // chosen, with empty fields.
    QTest::newRow("values that are no text read empty")
        << R"({"service":"openai","openai_base_url":1,"openai_model":[],"openai_api_key":{}})"
        << "{}"
        << "openai||||";
}

void TestServiceSettings::windowsGetTheSettings()
{
    QFETCH(QString, global);
    QFETCH(QString, keySettings);
    QFETCH(QString, expected);

    globalSettings(json(global));
    appear("K1", kFree, json(keySettings));
    press("K1");
    QCOMPARE(m_ui.requests.value(0), QStringLiteral("free"));
    // The window is given a function, not values, so it has to be there before it is called.
    QVERIFY(m_ui.lastSettings);
    QCOMPARE(describe(m_ui.lastSettings()), expected);
    // A prompt key reads its settings the same way.
    appear("K2", kPrompt, json(keySettings));
    // Asked of the plugin directly, without a press, so the way a key's settings are read is
    // tested apart from opening a window.
    QCOMPARE(describe(m_plugin->serviceSettings("K2")), expected);
}

void TestServiceSettings::instructionsAndTemperature_data()
{
    QTest::addColumn<QString>("global");
    QTest::addColumn<QString>("keySettings");
    QTest::addColumn<QString>("instructions");
    QTest::addColumn<QString>("temperature"); // "none": the service's default

    // The exact sentence sent for the setting "text"; the rows compare it character by character.
    const QString textRule = QStringLiteral("Answer in the language of the text you are given.");
    // Settings from before see no change: the settings page writes the rule when the user
    // first sets up an OpenAI-compatible service.
    QTest::newRow("nothing set, Quillvane: no rule") << "{}"
                                                     << "{}"
                                                     << ""
                                                     << "none";
    QTest::newRow("nothing set, OpenAI-compatible: no rule") << R"({"service":"openai"})"
                                                             << "{}"
                                                             << ""
                                                             << "none";
    QTest::newRow("the text's language chosen, OpenAI-compatible") << R"({"service":"openai","answer_language":"text"})"
                                                                   << "{}" << textRule << "none";
    QTest::newRow("no rule chosen") << R"({"service":"openai","answer_language":"none"})"
                                    << "{}"
                                    << ""
                                    << "none";
    // The rule does not depend on the kind of service: here no service is set, which means the
    // Quillvane one.
    QTest::newRow("the text's language chosen, Quillvane") << R"({"answer_language":"text"})"
                                                           << "{}" << textRule << "none";
    // A value other than "text" and "none" is taken as the name of a language, trimmed and put
    // into the sentence as it stands.
    QTest::newRow("a named language") << R"({"service":"openai","answer_language":" British English "})"
                                      << "{}"
                                      << "Answer in British English."
                                      << "none";
    // Only the ends are trimmed; the line break between the two instructions stays. The rule
    // follows on a line of its own, so three lines result.
    QTest::newRow("instructions and the rule, each trimmed")
        << R"({"service":"openai","instructions":"\n  Be brief.\nNo emojis.  ","answer_language":"German"})"
        << "{}"
        << "Be brief.\nNo emojis.\nAnswer in German."
        << "none";
    QTest::newRow("instructions alone") << R"({"instructions":"Be brief."})"
                                        << "{}"
                                        << "Be brief."
                                        << "none";
    // Blank text must not leave an empty line behind, so the result is empty and not a line break.
    QTest::newRow("blank instructions are none")
        << R"({"service":"openai","instructions":"  \n ","answer_language":"none"})"
        << "{}"
        << ""
        << "none";
    QTest::newRow("temperature as a number") << R"({"service":"openai","answer_language":"none"})"
                                             << R"({"temperature":0.3})"
                                             << ""
                                             << "0.3";
    // The temperature may be stored as a number or as text; the text is trimmed before it is read.
    QTest::newRow("temperature as text") << R"({"service":"openai","answer_language":"none"})"
                                         << R"({"temperature":" 1.5 "})"
                                         << ""
                                         << "1.5";
    // Zero is a real choice and has to be told apart from no temperature, which is why the setting
    // is optional and not a number with 0 as its default.
    QTest::newRow("temperature 0") << "{}"
                                   << R"({"temperature":"0"})"
                                   << ""
                                   << "0";
    QTest::newRow("temperature empty") << "{}"
                                       << R"({"temperature":""})"
                                       << ""
                                       << "none";
    // Values outside 0 to 2 are dropped, not moved to the nearest limit: 2.5 gives the service's
    // default and not 2.
    QTest::newRow("temperature above 2") << "{}"
                                         << R"({"temperature":"2.5"})"
                                         << ""
                                         << "none";
    QTest::newRow("temperature below 0") << "{}"
                                         << R"({"temperature":-1})"
                                         << ""
                                         << "none";
    QTest::newRow("temperature no number") << "{}"
                                           << R"({"temperature":"warm"})"
                                           << ""
                                           << "none";
    // A decimal comma is not accepted, so "0,7" is read neither as 0.7 nor as 0.
    QTest::newRow("temperature with a comma") << "{}"
                                              << R"({"temperature":"0,7"})"
                                              << ""
                                              << "none";
}

void TestServiceSettings::instructionsAndTemperature()
{
    QFETCH(QString, global);
    QFETCH(QString, keySettings);
    QFETCH(QString, instructions);
    QFETCH(QString, temperature);

    globalSettings(json(global));
    appear("K1", kPrompt, json(keySettings));
    const ServiceSettings settings = m_plugin->serviceSettings("K1");
    QCOMPARE(settings.instructions, instructions);
    // The value is compared as text, so a missing temperature and 0 show up as "none" and "0".
    QCOMPARE(settings.temperature ? QString::number(*settings.temperature) : QStringLiteral("none"), temperature);
}

// A window asks when it sends: what the settings pages changed since it opened applies.
void TestServiceSettings::settingsAreReadAtEachSend()
{
    globalSettings(json(R"({"service":"quillvane","quillvane_api_token":"qt-1"})"));
    appear("K1", kFree, json(R"({"model":"small"})"));
    press("K1");
    // The function is kept and called again after each change below, as an open window would do,
    // with no further press.
    const PluginUi::SettingsProvider settings = m_ui.lastSettings;
    // The key's model is reported for the Quillvane service too, in the fourth field.
    QCOMPARE(describe(settings()), QStringLiteral("quillvane|qt-1||small|"));

    globalSettings(
        json(R"({"service":"openai","openai_model":"big","openai_api_key":"sk-2","quillvane_api_token":"qt-1"})"));
    // The service and its key have changed, but the model is still "small": the key's own settings
    // outlast a change of the global ones.
    QCOMPARE(describe(settings()), QStringLiteral("openai|||small|sk-2"));

    // Settings come whole: without "model" the key is back on the shared model.
    QString context = "K1";
    QString action = kFree;
    QJsonObject payload{{"settings", json(R"({"prompt":"unused"})")}};
    m_plugin->didReceiveSettings(context, action, payload);
    QCOMPARE(describe(settings()), QStringLiteral("openai|||big|sk-2"));

    // A key that has gone takes its own model with it.
    payload = json(R"({"settings":{"model":"small"}})");
    // Gives the key its own model again, so that the fall back to "big" below is owed to its
    // disappearance and not to the step before.
    m_plugin->didReceiveSettings(context, action, payload);
    m_plugin->willDisappear(context, action, payload);
    // The window may still be open when its key is gone. Its function has to go on answering, now
    // from the global settings alone.
    QCOMPARE(describe(settings()), QStringLiteral("openai|||big|sk-2"));
}

void TestServiceSettings::earlierSettingsBecomeTheList_data()
{
    QTest::addColumn<QString>("global");
    QTest::addColumn<QString>("keySettings");
    QTest::addColumn<QString>("services"); // as stored once the plugin or a page writes
    QTest::addColumn<QString>("used"); // what the key's window sends with

    // Builds the entry exactly as it is stored, an empty api_key included, as the test compares
    // whole objects.
    const auto quillvane = [](const char *token) {
        return QStringLiteral(R"({"id":"quillvane","name":"Quillvane","kind":"quillvane","api_key":"%1"})")
            .arg(QLatin1String(token));
    };
    const auto openAi = [](const char *base, const char *model, const char *key) {
        return QStringLiteral(R"({"id":"openai","name":"OpenAI-compatible","kind":"openai","base_url":"%1",)"
                              R"("model":"%2","api_key":"%3"})")
            .arg(QLatin1String(base), QLatin1String(model), QLatin1String(key));
    };
    // A fragment without braces: the rows put a different "service" in front of it, so the same
    // values are read with either choice.
    const QString filled = R"("quillvane_api_token":"qt-1","openai_base_url":"https://api.openai.com/v1",)"
                           R"("openai_model":"gpt-4o-mini","openai_api_key":"sk-1")";

    // Even with nothing set the list is not empty. It holds the Quillvane service without a token,
    // the one such settings already used.
    QTest::newRow("nothing set") << "{}"
                                 << "{}"
                                 << "[" + quillvane("") + "]"
                                 << "quillvane||||";
    QTest::newRow("the Quillvane service only") << R"({"quillvane_api_token":" qt-1
","without_copy":"send"})"
                                                << R"({"prompt":"p"})"
                                                << "[" + quillvane("qt-1") + "]"
                                                << "quillvane|qt-1|||";
    // The chosen service comes first, because keys that name none use the first. The Quillvane
    // service follows although it has no token.
    QTest::newRow("OpenAI-compatible chosen")
        << R"({"service":"openai","openai_base_url":"http://localhost:11434/v1","openai_model":"llama3.2",)"
           R"("openai_api_key":"sk-1"})"
        << R"({"model":"small"})"
        << "[" + openAi("http://localhost:11434/v1", "llama3.2", "sk-1") + "," + quillvane("") + "]"
        << "openai||http://localhost:11434/v1|small|sk-1";
    // The same two services as in the next row, in the other order: the choice that "service" used
    // to make is now made by the position in the list.
    QTest::newRow("both filled, Quillvane chosen")
        << R"({"service":"quillvane",)" + filled + "}"
        << "{}"
        << "[" + quillvane("qt-1") + "," + openAi("https://api.openai.com/v1", "gpt-4o-mini", "sk-1") + "]"
        << "quillvane|qt-1|||";
    QTest::newRow("both filled, OpenAI-compatible chosen, a key on the other")
        << R"({"service":"openai",)" + filled + "}"
        << R"({"service_id":"quillvane"})"
        << "[" + openAi("https://api.openai.com/v1", "gpt-4o-mini", "sk-1") + "," + quillvane("qt-1") + "]"
        << "quillvane|qt-1|||";
    // A token on a key waits for the user's word, unused: the key sends as if it had none.
    QTest::newRow("a token left on a key") << R"({"service":"openai","openai_model":"llama3"})"
                                           << R"({"prompt":"p","model":"small","api_token":" kt-1 "})"
                                           << "[" + openAi("", "llama3", "") + "," + quillvane("") + "]"
                                           << "openai|||small|";
    // The key names the Quillvane service, which exists without a token. It sends with none, and
    // neither kt-1 nor the other service's key is filled in.
    QTest::newRow("a token left on a key naming the Quillvane service")
        << R"({"service":"openai","openai_api_key":"sk-own"})"
        << R"({"service_id":"quillvane","api_token":"kt-1"})"
        << "[" + openAi("", "", "sk-own") + "," + quillvane("") + "]"
        << "quillvane||||";
    // A list is already there and stays as it is: the id the key names is missing from it, so the
    // key uses the first service and no Quillvane entry is added for its token.
    QTest::newRow("a token left on a key, only an OpenAI-compatible service")
        << R"({"services":[{"id":"own","kind":"openai","base_url":"http://localhost:8080/v1","api_key":"sk-own"}]})"
        << R"({"api_token":"kt-2","service_id":"quillvane"})"
        << R"([{"id":"own","kind":"openai","base_url":"http://localhost:8080/v1","api_key":"sk-own"}])"
        << "openai||http://localhost:8080/v1||sk-own";
    // The kind decides what a service is, not its id: this one is called "quillvane" but is
    // OpenAI-compatible, so the token is not for it.
    QTest::newRow("a token left on a key, every Quillvane service removed")
        << R"({"services":[{"id":"quillvane","kind":"openai","base_url":"http://localhost:8080/v1"}]})"
        << R"({"api_token":"kt-2"})"
        << R"([{"id":"quillvane","kind":"openai","base_url":"http://localhost:8080/v1"}])"
        << "openai||http://localhost:8080/v1||";
}

// Settings of an earlier version keep working as they are, and become the list at the first
// write; a token left on a key writes nothing and adds no service before the user's word.
void TestServiceSettings::earlierSettingsBecomeTheList()
{
    QFETCH(QString, global);
    QFETCH(QString, keySettings);
    QFETCH(QString, services);
    QFETCH(QString, used);

    QList<QJsonObject> writes;
    QList<QJsonObject> keyWrites;
    // Both signals are watched, since the list would go into the global settings and a change to
    // the key's token into the key's own.
    connect(m_plugin.get(), &QuillvanePlugin::setGlobalSettings, this,
        [&writes](QJsonObject &settings, QString &) { writes.append(settings); });
    connect(m_plugin.get(), &QuillvanePlugin::setSettings, this,
        [&keyWrites](QJsonObject &settings, QString &) { keyWrites.append(settings); });
    // The expected result is the earlier settings with the list added. The old members stay where
    // they were, so nothing is lost to the change.
    QJsonObject stored = json(global);
    stored.insert("services", QJsonDocument::fromJson(services.toUtf8()).array());
    // Catches a mistake in the row itself: text that does not parse would give an empty array.
    QVERIFY(!stored.value("services").toArray().isEmpty());

    globalSettings(json(global));
    appear("K1", kPrompt, json(keySettings));
    QCOMPARE(describe(m_plugin->serviceSettings("K1")), used);
    // Reading must not write. The list is worked out on each reading until something else causes a
    // write.
    QVERIFY(writes.isEmpty());
    QVERIFY(keyWrites.isEmpty());
    QCOMPARE(ServiceList::withServices(json(global)), stored);

    // Stored, the list is what it was read as, and is not made again.
    QCOMPARE(ServiceList::withServices(stored), stored);
    // Read from the stored list, the same key must send with the same values as it did from the
    // earlier settings.
    globalSettings(stored);
    QCOMPARE(describe(m_plugin->serviceSettings("K1")), used);
    QVERIFY(writes.isEmpty());
}

void TestServiceSettings::checkAnswersThePage_data()
{
    QTest::addColumn<QString>("global");
    QTest::addColumn<QString>("request"); // {base}: the local service's base URL, {key}: its key
    // The whole message the page gets, with the same placeholders as the request and {port} for
    // the service's port.
    QTest::addColumn<QString>("answer"); // empty: no answer at all

    const QString global = R"({"service":"openai","openai_base_url":"{base}","openai_api_key":"{key}"})";
    QTest::newRow("what the page shows") << "{}"
                                         << R"({"check":"openai","openai_base_url":"{base}","openai_api_key":"{key}"})"
                                         << R"({"openai_check":{"models":2}})";
    // Address and key are both missing from the request, so this succeeds only if the stored ones
    // are filled in.
    QTest::newRow("what the page leaves out comes from the global settings") << global << R"({"check":"openai"})"
                                                                             << R"({"openai_check":{"models":2}})";
    // The stored key would be accepted, so the error proves that the typed one was sent in its
    // place.
    QTest::newRow("the page's fields over the global settings")
        << global << R"({"check":"openai","openai_api_key":"sk-typed-wrong"})"
        << R"({"openai_check":{"error":"Invalid API key, please check it against 127.0.0.1:{port}."}})";
    // The refusal comes from the plugin before anything is sent, and it names the host so that the
    // user sees which address is meant. The address is one reserved for documentation.
    QTest::newRow("a key over plain http to another machine")
        << "{}"
        << R"({"check":"openai","openai_base_url":"http://192.0.2.10/v1","openai_api_key":"{key}"})"
        << R"({"openai_check":{"error":"The API key is not sent over plain http to 192.0.2.10. Use https://, or no key."}})";
    // The service the rows name stands last, behind another OpenAI-compatible one, so taking the
    // first service or the first of that kind would give a different answer.
    const QString list = R"({"services":[{"id":"q","kind":"quillvane","api_key":"qt"},)"
                         R"({"id":"far","kind":"openai","base_url":"https://192.0.2.10/v1","api_key":"sk-far"},)"
                         R"({"id":"here","kind":"openai","base_url":"{base}","api_key":"{key}"}]})";
    QTest::newRow("what the page leaves out comes from the service it names")
        << list << R"({"check":"openai","service_id":"here"})"
        << R"({"openai_check":{"models":2}})";
    QTest::newRow("the service named, with the page's key")
        << list << R"({"check":"openai","service_id":"here","openai_api_key":"sk-typed-wrong"})"
        << R"({"openai_check":{"error":"Invalid API key, please check it against 127.0.0.1:{port}."}})";
    // A check for anything but "openai" is left unanswered, and so is a message without "check" in
    // the next row, even though it carries an address.
    QTest::newRow("another question") << global << R"({"check":"weather"})"
                                      << "";
    QTest::newRow("no question") << global << R"({"openai_base_url":"{base}"})"
                                 << "";
}

void TestServiceSettings::checkAnswersThePage()
{
    QFETCH(QString, global);
    QFETCH(QString, request);
    QFETCH(QString, answer);
    // Takes the text by value because replace() changes it in place. The same function fills in
    // the settings, the request and the expected answer, so they agree on the port of this run.
    const auto expand = [this](QString text) {
        return json(text.replace("{base}", m_service.openAiBaseUrl())
                        .replace("{key}", kKey)
                        .replace("{port}", QString::number(m_service.port())));
    };

    globalSettings(expand(global));
    // Made before the message is sent, so that the line logged at the start of the check is
    // caught.
    MessageCapture capture;
    QString context = "KEY-9";
    QString action = kPrompt;
    QJsonObject payload = expand(request);
    m_plugin->sendToPlugin(context, action, payload);
    // The answer comes later through the event loop; nothing may be sent from within the call
    // itself.
    QVERIFY(m_pageMessages.isEmpty());
    if (answer.isEmpty()) {
        // Silence can only be shown by waiting a while, so these rows take half a second each.
        QTest::qWait(500);
        QVERIFY(m_pageMessages.isEmpty());
        return;
    }
    QVERIFY(QTest::qWaitFor([this] { return !m_pageMessages.isEmpty(); }, 30000));
    // Leaves time for a second answer, which the size check below would then catch.
    QTest::qWait(200);
    QCOMPARE(m_pageMessages.size(), 1);
    // The answer has to go back to the action and key whose page asked, or another key's page
    // would show it.
    QCOMPARE(m_pageMessages.first().action, kPrompt);
    QCOMPARE(m_pageMessages.first().context, QStringLiteral("KEY-9"));
    QCOMPARE(m_pageMessages.first().payload, expand(answer));
    QCOMPARE(
        capture.texts(QtInfoMsg).value(0), QStringLiteral("Checking the connection to the OpenAI-compatible service"));
}

void TestServiceSettings::storedKeyStaysWithItsAddress_data()
{
    // When this is empty, the settings stay as the test first stores them: the service "here" at
    // the first host, with its key.
    QTest::addColumn<QString>("later"); // the global settings a page writes next; empty: none
    QTest::addColumn<QString>("request"); // {own}, {other}: the two hosts' base URLs
    QTest::addColumn<bool>("toOther"); // which host the check and the key's window reach
    QTest::addColumn<bool>("keySent"); // with the check
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("windowHasKey");

    // The check goes to the typed address without the stored key, and "key_withheld" lets the page
    // say so. Nothing was saved, so the key's window keeps both the old address and the API key.
    QTest::newRow("Check with an unsaved other Base URL")
        << ""
        << R"({"check":"openai","service_id":"here","openai_base_url":"{other}"})" << true << false
        << R"({"openai_check":{"models":2,"key_withheld":true}})" << true;
    // As a page writes the list: every member of the service as it read it, the new address.
    QTest::newRow("a saved change to another host")
        << R"({"services":[{"id":"here","kind":"openai","base_url":"{other}","api_key":"{key}"}]})"
        << R"({"check":"openai","service_id":"here"})" << true << false << R"({"openai_check":{"models":2}})" << false;
    // The typed address equals the saved one, but the key belongs to the address before it and has
    // been dropped. With no key left there is nothing to withhold, so the answer lacks
    // "key_withheld".
    QTest::newRow("a saved change to another host, checked with its new address")
        << R"({"services":[{"id":"here","kind":"openai","base_url":"{other}","api_key":"{key}"}]})"
        << R"({"check":"openai","service_id":"here","openai_base_url":"{other}"})" << true << false
        << R"({"openai_check":{"models":2}})" << false;
    // Spaces around the address and a slash at its end do not make it another one, so the key is
    // still sent and the window keeps it.
    QTest::newRow("the same address written otherwise")
        << R"({"services":[{"id":"here","kind":"openai","base_url":" {own}/ ","api_key":"{key}"}]})"
        << R"({"check":"openai","service_id":"here"})" << false << true << R"({"openai_check":{"models":2}})" << true;
    QTest::newRow("Check with the saved Base URL")
        << ""
        << R"({"check":"openai","service_id":"here","openai_base_url":"{own}"})" << false << true
        << R"({"openai_check":{"models":2}})" << true;
}

// The key stored for a service goes only to the address it was stored with: neither a check of
// an address typed on the page nor a saved change of the address carries it elsewhere.
void TestServiceSettings::storedKeyStaysWithItsAddress()
{
    QFETCH(QString, later);
    QFETCH(QString, request);
    QFETCH(bool, toOther);
    QFETCH(bool, keySent);
    QFETCH(QString, answer);
    QFETCH(bool, windowHasKey);
    const auto expand = [this](QString text) {
        return json(text.replace("{own}", m_service.openAiBaseUrl())
                        .replace("{other}", m_other.openAiBaseUrl())
                        .replace("{key}", kKey));
    };
    QList<QJsonObject> writes;
    connect(m_plugin.get(), &QuillvanePlugin::setGlobalSettings, this,
        [&writes](QJsonObject &payload, QString &) { writes.append(payload); });

    // Comes first in each row, because it ties the key to the first host; the later settings are
    // judged against it.
    globalSettings(expand(R"({"services":[{"id":"here","kind":"openai","base_url":"{own}","api_key":"{key}"}]})"));
    if (!later.isEmpty())
        globalSettings(expand(later));
    LocalAssistantService &target = toOther ? m_other : m_service;
    // Both services run on through all rows, so the check is counted from here and not from zero.
    const qsizetype before = target.requests().size();
    QString context = "KEY-7";
    QString action = kFree;
    QJsonObject payload = expand(request);
    m_plugin->sendToPlugin(context, action, payload);
    QVERIFY(QTest::qWaitFor([this] { return !m_pageMessages.isEmpty(); }, 30000));
    // Exactly one more request proves that the check reached the expected host and that the header
    // read next belongs to it.
    QCOMPARE(target.requests().size(), before + 1);
    // Without a key the header is missing altogether, which reads as an empty value.
    QCOMPARE(target.lastRequest().header("Authorization"), keySent ? "Bearer " + kKey.toUtf8() : QByteArray());
    QCOMPARE(m_pageMessages.first().payload, expand(answer));

    appear(context, kFree, json(R"({"service_id":"here"})"));
    press(context);
    // The check and the window get their key by different ways, so both are tested: in the row
    // with an unsaved address the check goes without it while the window has it.
    QCOMPARE(m_ui.lastSettings().openAiApiKey, windowHasKey ? kKey : QString());
    // Nor is the key written back with the address it was not stored with.
    for (const QJsonObject &write : std::as_const(writes))
        QVERIFY2(!QJsonDocument(write).toJson().contains(kKey.toUtf8()), QJsonDocument(write).toJson().constData());
}

void TestServiceSettings::keyStaysOutOfLogs()
{
    // Captures from before the settings arrive, so that reading them, opening the window and the
    // check are all covered.
    MessageCapture capture;
    globalSettings(json(QStringLiteral(R"({"service":"openai","openai_base_url":"%1","openai_api_key":"%2"})")
                            .arg(m_service.openAiBaseUrl(), kKey)));
    appear("K1", kFree, json(R"({"model":"local-small"})"));
    press("K1");
    // Makes sure that the key is really in use; without it the searches below would find nothing
    // and prove nothing.
    QCOMPARE(m_ui.lastSettings().openAiApiKey, kKey);
    QString context = "K1";
    QString action = kFree;
    // The key travels in the page's message as well, so logging that message as a whole would give
    // it away.
    QJsonObject check = json(QStringLiteral(R"({"check":"openai","openai_api_key":"%1"})").arg(kKey));
    m_plugin->sendToPlugin(context, action, check);
    QVERIFY(QTest::qWaitFor([this] { return !m_pageMessages.isEmpty(); }, 30000));
    QCOMPARE(m_pageMessages.first().payload, json(R"({"openai_check":{"models":2}})"));

    // Shows that the capture works and that the check ran to its end before the lines are
    // searched.
    QVERIFY(capture.texts(QtInfoMsg).contains("Connection check: the service lists 2 models"));
    for (const MessageCapture::Entry &entry : capture.entries()) {
        // Debug messages are left out of the search; the rule tested here covers the other levels.
        if (entry.type != QtDebugMsg)
            QVERIFY2(!entry.text.contains(kKey), qPrintable(entry.text));
    }
    // An empty log would pass the loop below without testing a single line.
    QVERIFY(!m_hostLog.isEmpty());
    for (const QString &line : std::as_const(m_hostLog))
        QVERIFY2(!line.contains(kKey), qPrintable(line));
}

// The plugin, the services and the waits need an event loop, but the user interface is a recording
// one, so no graphical application is started.
QTEST_GUILESS_MAIN(TestServiceSettings)
#include "tst_servicesettings.moc"
