// SPDX-License-Identifier: MIT
// The settings pages on screen, with no host: which page hears what, a secret shown only to an
// open page once the keychain has been read, and whose page a check answers.
#include "ScriptedKeychain.h"

#include "plugin/GlobalSettingsStore.h"
#include "plugin/ServiceSecrets.h"
#include "plugin/SettingsPages.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QTest>

namespace {

// Neither the action names nor the page contexts hold a space, which lets a heard line be split at
// its first two spaces.
const QString kPrompt = QStringLiteral("io.quillvane.plugin.prompt");
const QString kFree = QStringLiteral("io.quillvane.plugin.bringup");

QJsonObject json(const char *text)
{
    // Text that fails to parse gives an empty object and no error, so a typo in a JSON literal
    // shows up only as a failed comparison later.
    return QJsonDocument::fromJson(text).object();
}

// A closed port: a check there fails at once.
const char *const kSettings = R"({"services":[
    {"id":"hosted","kind":"quillvane","api_key":"tok-1"},
    {"id":"own","kind":"openai","base_url":"http://127.0.0.1:9/v1","api_key":"sk-2"}]})";

struct Fixture
{
    // Without a store the secrets have no keychain, and the tests expect it to be reported as
    // unusable.
    explicit Fixture(SecretStore *store = nullptr)
        : secrets(settings, store)
        , pages(settings, secrets, network)
    {
        // The settings arrive before the listener is connected, so nothing sent during this step
        // can land in heard.
        settings.receive(json(kSettings), QString());
        QObject::connect(&pages, &SettingsPages::messageReady, &pages,
            [this](const QString &context, const QString &action, const QJsonObject &message) {
                // Each message becomes one line: context, action, compact JSON. QJsonObject keeps
                // its keys sorted, so expected texts must list them alphabetically, whatever order
                // they were inserted in.
                heard.append(context + QLatin1Char(' ') + action + QLatin1Char(' ')
                    + QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact)));
            });
    }

    // Members are built in this order: secrets takes settings, and pages takes settings, secrets
    // and network, so each must be declared after what it refers to.
    QNetworkAccessManager network;
    GlobalSettingsStore settings;
    ServiceSecrets secrets;
    SettingsPages pages;
    QStringList heard;
};

} // namespace

// Each test function, and each data row, builds its own Fixture, so no open page or heard message
// carries over from one to the next.
class TestSettingsPages final : public QObject
{
    Q_OBJECT

private slots:
    void openPagesHearTheNews();
    void greetingSaysWhereTheSecretsAre_data();
    void greetingSaysWhereTheSecretsAre();
    void secretShownOnlyToAnOpenPage_data();
    void secretShownOnlyToAnOpenPage();
    void checkAnswersThePageThatAsked_data();
    void checkAnswersThePageThatAsked();
};

// Hosts tell no page of the plugin's writes: every open page hears of them, a closed one does not.
void TestSettingsPages::openPagesHearTheNews()
{
    Fixture fixture;
    QVERIFY(!fixture.pages.anyOpen());
    fixture.pages.opened("A", kPrompt);
    fixture.pages.opened("B", kFree);
    fixture.pages.opened("C", kPrompt);
    fixture.pages.closed("C");
    QVERIFY(fixture.pages.anyOpen());
    fixture.pages.settingsWritten();
    fixture.pages.tellSecretStore();
    const QString unusable = R"({"secret_store":{"keychain":"unusable","reason":"no system keychain was given"}})";
    // The order counts too: the first message reaches A and then B before the second goes out. C,
    // closed beforehand, appears nowhere.
    QCOMPARE(fixture.heard,
        (QStringList{"A " + kPrompt + R"( {"global_settings_changed":true})",
            "B " + kFree + R"( {"global_settings_changed":true})", "A " + kPrompt + " " + unusable,
            "B " + kFree + " " + unusable}));
    fixture.pages.closed("A");
    fixture.pages.closed("B");
    QVERIFY(!fixture.pages.anyOpen());
    // Drops the four earlier messages, so that anything heard after this comes from the write with
    // no page open.
    fixture.heard.clear();
    fixture.pages.settingsWritten();
    QVERIFY(fixture.heard.isEmpty());
}

void TestSettingsPages::greetingSaysWhereTheSecretsAre_data()
{
    QTest::addColumn<bool>("withKeychain");
    QTest::addColumn<QJsonObject>("question");
    QTest::addColumn<QString>("heard");

    const QJsonObject question{{"id", 1}, {"service", "hosted"}, {"name", "Hosted"}};
    QTest::newRow("no keychain")
        << false << QJsonObject()
        << R"({"secret_store":{"keychain":"unusable","reason":"no system keychain was given"}})";
    // The test never starts a read, so "reading" is also what a page is told before the keychain
    // has been asked.
    QTest::newRow("keychain being read") << true << QJsonObject() << R"({"secret_store":{"keychain":"reading"}})";
    QTest::newRow("with a key's token") << true << question
                                        << R"({"key_token":{"id":1,"name":"Hosted","service":"hosted"},)"
                                           R"("secret_store":{"keychain":"reading"}})";
}

// Where the secrets are, never what they are.
void TestSettingsPages::greetingSaysWhereTheSecretsAre()
{
    QFETCH(bool, withKeychain);
    QFETCH(QJsonObject, question);
    QFETCH(QString, heard);

    // Declared before the fixture so that it outlives the secrets holding a pointer to it.
    ScriptedKeychain keychain;
    Fixture fixture(withKeychain ? &keychain : nullptr);
    fixture.pages.opened("A", kPrompt);
    fixture.pages.greet("A", kPrompt, question);
    // Compared without running the event loop: the greeting must be sent within greet() itself, as
    // a single message even when it carries a key token.
    QCOMPARE(fixture.heard, QStringList{"A " + kPrompt + " " + heard});
    QVERIFY(!fixture.heard.first().contains("tok-1"));
}

void TestSettingsPages::secretShownOnlyToAnOpenPage_data()
{
    QTest::addColumn<bool>("open");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QStringList>("heard");

    // The settings hold tok-1 for this service and the keychain tok-kept, so the value shows which
    // of the two was used.
    QTest::newRow("open page, from the keychain")
        << true << "hosted" << QStringList{"A " + kPrompt + R"( {"revealed":{"secret":"hosted","value":"tok-kept"}})"};
    QTest::newRow("open page, from the settings")
        << true << "own" << QStringList{"A " + kPrompt + R"( {"revealed":{"secret":"own","value":"sk-2"}})"};
    // An unknown id still gets an answer, with an empty value.
    QTest::newRow("open page, unknown service")
        << true << "gone" << QStringList{"A " + kPrompt + R"( {"revealed":{"secret":"gone","value":""}})"};
    QTest::newRow("closed page") << false << "hosted" << QStringList();
}

// The answer waits for the keychain to be read: a secret shown before would be the settings' one.
void TestSettingsPages::secretShownOnlyToAnOpenPage()
{
    QFETCH(bool, open);
    QFETCH(QString, id);
    QFETCH(QStringList, heard);

    ScriptedKeychain keychain;
    keychain.entries.insert("service/hosted", "tok-kept");
    // Must be set before the read begins, or the keychain could answer before the page has asked.
    keychain.holdBack = true;
    Fixture fixture(&keychain);
    fixture.secrets.read(true, std::nullopt);
    fixture.pages.opened("A", kPrompt);
    fixture.pages.reveal("A", kPrompt, id);
    // Closed after asking, so the page was open when reveal() was called and must be checked again
    // when the answer is ready.
    if (!open)
        fixture.pages.closed("A");
    // Runs the event loop, so that an answer sent too early would be heard here.
    QTest::qWait(20);
    QVERIFY(fixture.heard.isEmpty());
    keychain.release();
    QTRY_VERIFY(fixture.secrets.keychain().keychain() == PluginSecrets::Keychain::Usable);
    // Time for the answer to follow the read, and for an unwanted one to show up in the closed
    // page's row.
    QTest::qWait(20);
    QCOMPARE(fixture.heard, heard);
}

void TestSettingsPages::checkAnswersThePageThatAsked_data()
{
    QTest::addColumn<QJsonObject>("request");
    QTest::addColumn<bool>("keyWithheld");

    QTest::newRow("the service's own address") << QJsonObject{{"service_id", "own"}} << false;
    // The stored key goes only to the address it was stored with.
    QTest::newRow("another address") << QJsonObject{{"service_id", "own"},
        {"openai_base_url", "http://127.0.0.1:10/v1"}}
                                     << true;
    QTest::newRow("another address, a key typed")
        << QJsonObject{{"openai_base_url", "http://127.0.0.1:10/v1"}, {"openai_api_key", "sk-typed"}} << false;
    // With no service id and no typed key, the stored key of "own" is the one at stake; "hosted"
    // is of another kind. The address has spaces around it and still differs from the stored one.
    QTest::newRow("the first OpenAI-compatible service, elsewhere")
        << QJsonObject{{"openai_base_url", " http://127.0.0.1:10/v1 "}} << true;
}

// The page that asked hears the outcome, open or not; no other page does.
void TestSettingsPages::checkAnswersThePageThatAsked()
{
    QFETCH(QJsonObject, request);
    QFETCH(bool, keyWithheld);

    Fixture fixture;
    fixture.pages.opened("A", kPrompt);
    // Both pages share one action, so only the context can tell them apart.
    fixture.pages.opened("B", kPrompt);
    fixture.pages.check("B", kPrompt, request);
    QTRY_COMPARE_WITH_TIMEOUT(fixture.heard.size(), 1, 15000);
    // A second message, such as a copy to page A, would arrive during this wait and break the
    // count below.
    QTest::qWait(50);
    QCOMPARE(fixture.heard.size(), 1);
    QVERIFY2(
        fixture.heard.first().startsWith("B " + kPrompt + R"( {"openai_check":{)"), qPrintable(fixture.heard.first()));
    // Everything from the third field on is the JSON, including spaces inside its values.
    const QJsonObject outcome = QJsonDocument::fromJson(fixture.heard.first().section(' ', 2).toUtf8())
                                    .object()
                                    .value("openai_check")
                                    .toObject();
    QVERIFY(!outcome.value("error").toString().isEmpty());
    QCOMPARE(outcome.value("key_withheld").toBool(), keyWithheld);
    QVERIFY(!fixture.heard.first().contains("sk-2"));
}

QTEST_GUILESS_MAIN(TestSettingsPages)
#include "tst_settingspages.moc"
