// SPDX-License-Identifier: MIT
// Which service a key's requests go to and what they send with, read from the key's settings
// and the global settings, with no host and no window.
#include "plugin/GlobalSettingsStore.h"
#include "plugin/KeyRegistry.h"
#include "plugin/KeyServices.h"
#include "plugin/NoKeychain.h"
#include "plugin/ServiceSecrets.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

#include <memory>

namespace {

// As with any failed parse in Qt's reader, a broken literal ends up as an empty object.
QJsonObject json(const char *text)
{
    return QJsonDocument::fromJson(text).object();
}

// The settings as one line: kind|token|base|model|key.
QString describe(const ServiceSettings &settings)
{
    // Empty fields keep their place between the bars, so a service with only a token reads
    // "quillvane|tok-1|||". Instructions and temperature are left out;
    // instructionsAndTemperature() compares those.
    return QStringList{settings.service == ServiceSettings::Service::OpenAi ? "openai" : "quillvane",
        settings.quillvaneToken, settings.openAiBaseUrl, settings.openAiModel, settings.openAiApiKey}
        .join('|');
}

// The order counts: a key that names no service, or one that is not in the list, gets the first,
// "hosted". Only "own" has a base address and a model, so a mix-up of the two shows in describe().
const char *const kTwoServices = R"({"services":[
    {"id":"hosted","kind":"quillvane","name":"Hosted","api_key":"tok-1"},
    {"id":"own","kind":"openai","name":"Own","base_url":"http://127.0.0.1:9/v1","model":"m-own","api_key":"sk-2"}]})";

// A key and the global settings, as the plugin holds them.
struct Fixture
{
    // The global settings are received in the body, once all the parts exist. The null pointer
    // stands where a keychain would be passed, so the keys in these tests come from the settings
    // themselves.
    explicit Fixture(const QJsonObject &global)
        : secrets(settings, nullptr)
        , services(registry, settings, secrets)
    {
        settings.receive(global, QString());
    }
    void key(const QJsonObject &keySettings)
    {
        registry.add(QStringLiteral("KEY"), QStringLiteral("io.quillvane.plugin.prompt"),
            QJsonObject{{"settings", keySettings}});
    }

    // Members are built in this order and destroyed in reverse: secrets takes settings, and
    // services takes the three before it, so moving one up would hand out a reference to a member
    // not yet built.
    KeyRegistry registry;
    GlobalSettingsStore settings;
    ServiceSecrets secrets;
    KeyServices services;
};

} // namespace

// The two tables go through a fresh Fixture for each row: global settings first, then one key,
// then what KeyServices makes of both. The last test keeps a provider while the settings change
// and then go.
class TestKeyServices final : public QObject
{
    Q_OBJECT

private slots:
    void keyGetsItsService_data();
    void keyGetsItsService();
    void instructionsAndTemperature_data();
    void instructionsAndTemperature();
    void providerOutlivesItsOwner();
};

void TestKeyServices::keyGetsItsService_data()
{
    QTest::addColumn<QJsonObject>("global");
    QTest::addColumn<QJsonObject>("keySettings");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("removed");

    const QJsonObject two = json(kTwoServices);
    QTest::newRow("no service named: the first") << two << QJsonObject() << "quillvane|tok-1|||" << false;
    QTest::newRow("its own") << two << QJsonObject{{"service_id", "own"}} << "openai||http://127.0.0.1:9/v1|m-own|sk-2"
                             << false;
    // The key's model replaces only the model: "m-own" becomes "m-key", while address and API key
    // still come from the service.
    QTest::newRow("its own, with the key's model") << two << QJsonObject{{"service_id", "own"}, {"model", "m-key"}}
                                                   << "openai||http://127.0.0.1:9/v1|m-key|sk-2" << false;
    // An id that is not in the list falls back to the first service, and usesRemovedService()
    // reports it, so the fallback can be told from a key that named nothing.
    QTest::newRow("removed: the first") << two << QJsonObject{{"service_id", "gone"}} << "quillvane|tok-1|||" << true;
    // A list emptied by hand: the Quillvane service without a token, whose window asks for one.
    QTest::newRow("no service at all") << json(R"({"services":[]})") << QJsonObject{{"service_id", "own"}}
                                       << "quillvane||||" << true;
    // Without a list, the single token at the top level makes a Quillvane service. Its blanks and
    // line end are trimmed, and a key that names no service does not count as using a removed one.
    QTest::newRow("earlier settings") << json(R"({"quillvane_api_token":" tok-old\n"})") << QJsonObject()
                                      << "quillvane|tok-old|||" << false;
}

void TestKeyServices::keyGetsItsService()
{
    QFETCH(QJsonObject, global);
    QFETCH(QJsonObject, keySettings);
    QFETCH(QString, expected);
    QFETCH(bool, removed);

    Fixture fixture(global);
    fixture.key(keySettings);
    QCOMPARE(describe(fixture.services.settings("KEY")), expected);
    QCOMPARE(fixture.services.usesRemovedService("KEY"), removed);
    // The provider is called at once here and must agree with the direct reading;
    // providerOutlivesItsOwner() covers later calls.
    QCOMPARE(describe(fixture.services.settingsProvider("KEY")()), expected);
}

void TestKeyServices::instructionsAndTemperature_data()
{
    QTest::addColumn<QJsonObject>("global");
    QTest::addColumn<QJsonObject>("keySettings");
    QTest::addColumn<QString>("instructions");
    QTest::addColumn<std::optional<double>>("temperature");

    // QTest checks the type of each streamed value against its column, so the empty value needs
    // the full optional type; std::nullopt would not match.
    const std::optional<double> none;
    QTest::newRow("nothing") << QJsonObject() << QJsonObject() << QString() << none;
    QTest::newRow("own instructions") << QJsonObject{{"instructions", " Be brief. "}} << QJsonObject() << "Be brief."
                                      << none;
    // The user's own instructions come first, and the language rule follows on a line of its own.
    QTest::newRow("the text's language") << QJsonObject{{"instructions", "Be brief."}, {"answer_language", "text"}}
                                         << QJsonObject()
                                         << "Be brief.\nAnswer in the language of the text you are given." << none;
    // With no instructions of the user's there is no line break before the rule, and the language
    // name is trimmed: " German " gives "Answer in German."
    QTest::newRow("a named language") << QJsonObject{{"answer_language", " German "}} << QJsonObject()
                                      << "Answer in German." << none;
    // "none" is a keyword here, not the name of a language, so no sentence is made from it.
    QTest::newRow("no rule") << QJsonObject{{"answer_language", "none"}} << QJsonObject() << QString() << none;
    QTest::newRow("the key's temperature")
        << QJsonObject() << QJsonObject{{"temperature", "0.4"}} << QString() << std::make_optional(0.4);
}

void TestKeyServices::instructionsAndTemperature()
{
    QFETCH(QJsonObject, global);
    QFETCH(QJsonObject, keySettings);
    QFETCH(QString, instructions);
    QFETCH(std::optional<double>, temperature);

    Fixture fixture(global);
    fixture.key(keySettings);
    // One result joins both sources: the instructions come from the global settings, the
    // temperature from the key's.
    const ServiceSettings settings = fixture.services.settings("KEY");
    QCOMPARE(settings.instructions, instructions);
    QCOMPARE(settings.temperature, temperature);
}

// The provider reads the settings when a window sends, which may be after its owner has gone
// as the program ends: it then gives nothing, and never reads what has gone.
void TestKeyServices::providerOutlivesItsOwner()
{
    // Held by pointer so that the test can destroy the fixture while the provider is still in
    // scope.
    auto fixture = std::make_unique<Fixture>(json(kTwoServices));
    fixture->key(QJsonObject{{"service_id", "own"}});
    const PluginUi::SettingsProvider provider = fixture->services.settingsProvider("KEY");
    QCOMPARE(provider().openAiApiKey, QStringLiteral("sk-2"));
    // Replaces the whole list while the provider is held. The same provider must now give "sk-3",
    // so it has to read at each call and not keep a copy from when it was made.
    fixture->settings.receive(json(R"({"services":[{"id":"own","kind":"openai","api_key":"sk-3"}]})"), QString());
    QCOMPARE(provider().openAiApiKey, QStringLiteral("sk-3"));
    // Takes the registry, the settings, the secrets and the services away together; the provider
    // must notice this by itself.
    fixture.reset();
    QCOMPARE(describe(provider()), describe(ServiceSettings()));
}

QTEST_GUILESS_MAIN(TestKeyServices)
#include "tst_keyservices.moc"
