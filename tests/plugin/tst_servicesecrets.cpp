// SPDX-License-Identifier: MIT
// The services' secrets on their own, with a keychain that answers as the test says: which
// entries are read, how secrets move out of the global settings and what each write carries,
// where a secret a page gives goes, and what a changed address forgets.
#include "ScriptedKeychain.h"

#include "plugin/GlobalSettingsStore.h"
#include "plugin/ServiceSecrets.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

#include <optional>

namespace {

using Outcome = SecretStore::Result::Outcome;
using Entries = QMap<QString, QString>;

// An empty token still leaves an api_key member in the entry, so the service is listed but has no
// secret to move.
QJsonObject quillvane(const char *token)
{
    return {{"id", "quillvane"}, {"name", "Quillvane"}, {"kind", "quillvane"}, {"api_key", token}};
}

QJsonObject own(const char *key, const char *baseUrl = "http://127.0.0.1:9/v1")
{
    return {{"id", "own"}, {"name", "Own"}, {"kind", "openai"}, {"base_url", baseUrl}, {"api_key", key}};
}

// Marks are ids set to true under "keychain". Without marks the member is left out altogether, so
// the settings look like ones from which no secret has been moved yet.
QJsonObject listed(const QJsonArray &services, const QJsonObject &marks = {})
{
    QJsonObject settings{{"services", services}};
    if (!marks.isEmpty())
        settings.insert("keychain", marks);
    return settings;
}

// One line of text per write lets a test search the whole of it for a secret, whatever member it
// might be hidden in.
QString compact(const QJsonObject &object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// The secrets as the plugin wires them: settled again whenever the keychain changes.
struct Fixture
{
    // The store may be null, which stands for a system without a keychain. The settings are passed
    // by reference, so they are declared before the secrets and outlive them.
    explicit Fixture(SecretStore *store)
        : secrets(settings, store)
    {
        // Keeps the full text of each write in order, so that tests can count the writes and look
        // for secrets in them.
        QObject::connect(&settings, &GlobalSettingsStore::written, &settings,
            [this](const QJsonObject &whole) { writes.append(compact(whole)); });
        // Settling again here is what finishes a move: the keychain answers after receive() has
        // returned, and this runs the step that its answer made possible.
        QObject::connect(&secrets.keychain(), &PluginSecrets::keychainChanged, &settings, [this] { secrets.settle(); });
    }
    // Plays the arrival of global settings. The order matters: the list has to be known before its
    // entries are read, and a secret given early can be placed only once its service is listed.
    void receive(const QJsonObject &global, bool everyEntry = false)
    {
        secrets.received(global);
        secrets.read(everyEntry, std::nullopt);
        secrets.placeGiven();
        secrets.settle();
    }

    GlobalSettingsStore settings;
    ServiceSecrets secrets;
    QStringList writes;
};

} // namespace

// The first test drives ServiceSecrets directly to see which entries it asks for. The others go
// through Fixture, let the event loop run until the keychain is idle, and then compare three
// places that have to agree: the keychain's entries, the writes of the settings, and what
// secretOf() or the marks report.
class TestServiceSecrets final : public QObject
{
    Q_OBJECT

private slots:
    void entriesReadOnlyWhereNeeded_data();
    void entriesReadOnlyWhereNeeded();
    void secretsMoveIntoTheKeychain_data();
    void secretsMoveIntoTheKeychain();
    void givenSecretGoesToItsService_data();
    void givenSecretGoesToItsService();
    void changedAddressForgetsTheSecret_data();
    void changedAddressForgetsTheSecret();
    void withoutStoreEverythingStaysInTheSettings();
};

void TestServiceSecrets::entriesReadOnlyWhereNeeded_data()
{
    QTest::addColumn<QJsonObject>("global");
    QTest::addColumn<bool>("everyEntry");
    QTest::addColumn<std::optional<QString>>("alsoService");
    // Entry names in the order they are asked for, each being "service/" and the service's id.
    QTest::addColumn<QStringList>("asked");

    const QJsonArray noSecrets{quillvane(""), own("")};
    const std::optional<QString> none;
    QTest::newRow("no secret anywhere") << listed(noSecrets) << false << none << QStringList();
    QTest::newRow("a page is shown") << listed(noSecrets) << true << none
                                     << QStringList{"service/quillvane", "service/own"};
    QTest::newRow("a secret to move") << listed({quillvane(""), own("sk-1")}) << false << none
                                      << QStringList{"service/own"};
    // The settings hold no secret here, but the mark says that the keychain does, so that one
    // entry has to be read. The unmarked service is left alone.
    QTest::newRow("a mark") << listed(noSecrets, {{"quillvane", true}}) << false << none
                            << QStringList{"service/quillvane"};
    // Names a service that has neither a secret nor a mark; its entry is read because the caller
    // asks for it.
    QTest::newRow("where a key's token would go")
        << listed(noSecrets) << false << std::make_optional(QStringLiteral("quillvane"))
        << QStringList{"service/quillvane"};
    // Settings of an earlier version read as the list they become.
    QTest::newRow("earlier settings") << QJsonObject{{"quillvane_api_token", "tok-1"}} << false << none
                                      << QStringList{"service/quillvane"};
}

// The keychain's library and its session bus cost something: settings that hold no secret ask
// nothing of it until a page is shown; each entry is asked for once.
void TestServiceSecrets::entriesReadOnlyWhereNeeded()
{
    QFETCH(QJsonObject, global);
    QFETCH(bool, everyEntry);
    QFETCH(std::optional<QString>, alsoService);
    QFETCH(QStringList, asked);

    ScriptedKeychain keychain;
    GlobalSettingsStore settings;
    ServiceSecrets secrets(settings, &keychain);
    secrets.read(true, alsoService);
    QVERIFY(keychain.asked.isEmpty()); // nothing before the settings have come
    secrets.received(global);
    secrets.read(everyEntry, alsoService);
    // The same request again must add nothing to the list of entries asked for.
    secrets.read(everyEntry, alsoService);
    // Usable is expected of the rows that ask for nothing too, so the state does not depend on an
    // entry having been read.
    QTRY_COMPARE(secrets.keychain().keychain(), PluginSecrets::Keychain::Usable);
    QCOMPARE(keychain.asked, asked);
}

void TestServiceSecrets::secretsMoveIntoTheKeychain_data()
{
    QTest::addColumn<QJsonArray>("services");
    QTest::addColumn<std::optional<SecretStore::Result>>("writeFailure");
    QTest::addColumn<Entries>("entriesAfter");
    QTest::addColumn<int>("writesAfter"); // -1: any number
    QTest::addColumn<QJsonObject>("marksAfter");
    QTest::addColumn<QString>("status");

    const SecretStore::Result refused{Outcome::Failed, QString(), QStringLiteral("refused")};
    const std::optional<SecretStore::Result> none;
    // The single write both takes the token out and sets the mark: the mark is there afterwards,
    // and the token is in none of the writes.
    QTest::newRow("one secret") << QJsonArray{quillvane("tok-1")} << none << Entries{{"service/quillvane", "tok-1"}}
                                << 1 << QJsonObject{{"quillvane", true}} << "usable";
    // The first secret kept waits for the second: no write carries a secret about to leave.
    QTest::newRow("two secrets, one write") << QJsonArray{quillvane("tok-1"), own("sk-2")} << none
                                            << Entries{{"service/quillvane", "tok-1"}, {"service/own", "sk-2"}} << 1
                                            << QJsonObject{{"quillvane", true}, {"own", true}} << "usable";
    // After a refusal both secrets stay in the settings and no mark is set, since a mark would
    // point to an entry that does not exist. How often the settings are written is left open.
    QTest::newRow("keychain refuses") << QJsonArray{quillvane("tok-1"), own("sk-2")} << std::make_optional(refused)
                                      << Entries{} << -1 << QJsonObject() << "unusable";
}

void TestServiceSecrets::secretsMoveIntoTheKeychain()
{
    QFETCH(QJsonArray, services);
    QFETCH(std::optional<SecretStore::Result>, writeFailure);
    QFETCH(Entries, entriesAfter);
    QFETCH(int, writesAfter);
    QFETCH(QJsonObject, marksAfter);
    QFETCH(QString, status);

    ScriptedKeychain keychain;
    // Set before the settings arrive, because receiving them starts the move.
    keychain.writeFailure = writeFailure;
    Fixture fixture(&keychain);
    fixture.receive(listed(services));
    // The pause gives a surplus write time to show up before the writes are counted; the next line
    // then waits for keychain work still under way.
    QTest::qWait(50);
    QTRY_VERIFY(fixture.secrets.keychain().idle());
    QCOMPARE(keychain.entries, entriesAfter);
    QCOMPARE(fixture.secrets.status().value("keychain").toString(), status);
    if (writesAfter >= 0)
        QCOMPARE(fixture.writes.size(), writesAfter);
    for (const QJsonValue &item : std::as_const(services)) {
        const QString secret = item.toObject().value("api_key").toString();
        // Callers get the same secret whether it was moved or had to stay.
        QCOMPARE(fixture.secrets.secretOf(item.toObject()), secret);
        // Kept in the keychain: in no write; else still in the settings, each write included.
        for (const QString &write : std::as_const(fixture.writes))
            QCOMPARE(write.contains(secret), entriesAfter.isEmpty());
    }
    QCOMPARE(fixture.settings.keychainMarks(), marksAfter);
}

void TestServiceSecrets::givenSecretGoesToItsService_data()
{
    QTest::addColumn<bool>("beforeSettings");
    QTest::addColumn<QJsonArray>("first");
    QTest::addColumn<QJsonArray>("second");
    QTest::addColumn<Entries>("afterFirst");
    QTest::addColumn<Entries>("afterSecond");

    // The two lists differ in the service the secret is given for, so a row decides when that
    // service becomes known by choosing which list comes first.
    const QJsonArray without{quillvane("")};
    const QJsonArray with{quillvane(""), own("")};
    QTest::newRow("service listed, settings there")
        << false << with << with << Entries{{"service/own", "sk-given"}} << Entries{{"service/own", "sk-given"}};
    QTest::newRow("before the settings") << true << with << with << Entries{{"service/own", "sk-given"}}
                                         << Entries{{"service/own", "sk-given"}};
    // A page that has just added the service may name it before the settings with it arrive.
    QTest::newRow("service not listed yet")
        << false << without << with << Entries{} << Entries{{"service/own", "sk-given"}};
    // The secret has no service to belong to, so it reaches neither the keychain nor a write.
    QTest::newRow("service never listed") << false << without << without << Entries{} << Entries{};
}

void TestServiceSecrets::givenSecretGoesToItsService()
{
    QFETCH(bool, beforeSettings);
    QFETCH(QJsonArray, first);
    QFETCH(QJsonArray, second);
    QFETCH(Entries, afterFirst);
    QFETCH(Entries, afterSecond);

    ScriptedKeychain keychain;
    Fixture fixture(&keychain);
    if (beforeSettings)
        fixture.secrets.given("own", "sk-given");
    fixture.receive(listed(first));
    if (!beforeSettings)
        fixture.secrets.given("own", "sk-given");
    QTest::qWait(50);
    QTRY_VERIFY(fixture.secrets.keychain().idle());
    QCOMPARE(keychain.entries, afterFirst);
    // These settings carry no marks, yet an entry kept after the first ones must still be there.
    // For a service that was missing until now, this is the moment its secret is placed.
    fixture.receive(listed(second));
    QTest::qWait(50);
    QTRY_VERIFY(fixture.secrets.keychain().idle());
    QCOMPARE(keychain.entries, afterSecond);
    for (const QString &write : std::as_const(fixture.writes))
        QVERIFY2(!write.contains("sk-given"), qPrintable(write));
}

void TestServiceSecrets::changedAddressForgetsTheSecret_data()
{
    QTest::addColumn<QJsonObject>("now");
    QTest::addColumn<bool>("forgotten");

    QTest::newRow("same address") << own("") << false;
    // Only a slash at the end differs, which is the same address and must not cost the user the
    // key.
    QTest::newRow("same address, other spelling") << own("", "http://127.0.0.1:9/v1/") << false;
    // Host and path are the same and the port alone goes from 9 to 10, which is enough to make it
    // another address.
    QTest::newRow("other address") << own("", "http://127.0.0.1:10/v1") << true;
    QJsonObject otherKind = own("");
    otherKind.insert("kind", "quillvane");
    // The id and the address are unchanged; the kind alone makes the secret one given for
    // something else.
    QTest::newRow("other kind") << otherKind << true;
}

// A secret goes only where it was given for.
void TestServiceSecrets::changedAddressForgetsTheSecret()
{
    QFETCH(QJsonObject, now);
    QFETCH(bool, forgotten);

    ScriptedKeychain keychain;
    // The entry exists before the fixture does, as if an earlier run had kept it; the mark in the
    // settings below is what leads to its being read.
    keychain.entries.insert("service/own", "sk-kept");
    Fixture fixture(&keychain);
    fixture.receive(listed({own("")}, {{"own", true}}));
    // The secret can be compared only after the keychain has answered.
    QTRY_VERIFY(fixture.secrets.keychain().keychain() == PluginSecrets::Keychain::Usable);
    QCOMPARE(fixture.secrets.secretOf(own("")), QStringLiteral("sk-kept"));

    // The mark still says true, as in settings that a page wrote without knowing of the change. It
    // must not keep the old secret alive.
    fixture.receive(listed({now}, {{"own", true}}));
    QTest::qWait(50);
    QTRY_VERIFY(fixture.secrets.keychain().idle());
    QCOMPARE(keychain.entries.contains("service/own"), !forgotten);
    QCOMPARE(fixture.secrets.secretOf(now).isEmpty(), forgotten);
    // The pages show a service marked true as saved.
    QCOMPARE(fixture.settings.keychainMarks().value("own").toBool(), !forgotten);
}

// No keychain given: the reason is said, and a secret given goes into the settings' write.
void TestServiceSecrets::withoutStoreEverythingStaysInTheSettings()
{
    Fixture fixture(nullptr);
    // The status is asked for before any settings arrive, so the reason is known from the start.
    QCOMPARE(
        fixture.secrets.status(), (QJsonObject{{"keychain", "unusable"}, {"reason", "no system keychain was given"}}));
    fixture.receive(listed({quillvane("tok-1"), own("")}));
    fixture.secrets.given("own", "sk-given");
    QTRY_VERIFY(!fixture.writes.isEmpty());
    QVERIFY(fixture.writes.last().contains("sk-given"));
    // The token that was there already must survive the write that adds the given secret.
    QVERIFY(fixture.writes.last().contains("tok-1"));
    QCOMPARE(fixture.secrets.quillvaneToken(), QStringLiteral("tok-1"));
}

// The keychain's answers and the QTRY checks need an event loop but no window, so a core
// application is enough.
QTEST_GUILESS_MAIN(TestServiceSecrets)
#include "tst_servicesecrets.moc"
