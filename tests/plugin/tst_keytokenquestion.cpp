// SPDX-License-Identifier: MIT
// The question about a token a key brought, with no host: when it is asked, what each answer
// does with the token and the keys that carry it, and what a stale answer gets.
#include "ScriptedKeychain.h"

#include "plugin/GlobalSettingsStore.h"
#include "plugin/KeyTokenQuestion.h"
#include "plugin/ServiceList.h"
#include "plugin/ServiceSecrets.h"
#include "plugin/SettingsPages.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QTest>

namespace {

using Entries = ScriptedKeychain::Entries;
const QString kPrompt = QStringLiteral("io.quillvane.plugin.prompt");

QJsonObject json(const char *text)
{
    return QJsonDocument::fromJson(text).object();
}

// Qt keeps the members of an object sorted by name, so the expected texts in the tables list id,
// name, service in that order.
QString compact(const QJsonObject &object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// The parts wired as the plugin wires them, with one settings page open.
struct Fixture
{
    // Connections are made and the page is opened before any settings arrive, so the lists asked
    // and cleaned miss nothing that follows.
    explicit Fixture(const QJsonObject &global, const Entries &entries = {})
        : secrets(settings, &keychain)
        , pages(settings, secrets, network)
        , question(settings, secrets, pages)
    {
        // Filled before the first read() below, which would otherwise find an empty keychain.
        keychain.entries = entries;
        // Other messages to the page are ignored. An empty object is recorded as "{}", which is
        // how the page hears that no question is open any more.
        QObject::connect(&pages, &SettingsPages::messageReady, &pages,
            [this](const QString &, const QString &, const QJsonObject &message) {
                if (message.contains("key_token"))
                    asked.append(compact(message.value("key_token").toObject()));
            });
        QObject::connect(
            &question, &KeyTokenQuestion::keyCleaned, &pages, [this](const QString &context, const QJsonObject &rest) {
                // A failed check returns from this lambda only: the test is marked as failed and
                // runs on, and the key is not added to cleaned.
                QVERIFY(!rest.contains("api_token"));
                cleaned.append(context);
            });
        // The keychain's replies come later than the calls that ask for them, so both parts get
        // another chance to settle at each change, the question before the secrets.
        QObject::connect(&secrets.keychain(), &PluginSecrets::keychainChanged, &pages, [this] {
            question.settle();
            secrets.settle();
        });
        // Opened before read(), which passes on whether any page is open.
        pages.opened("PAGE", kPrompt);
        secrets.received(global);
        read();
        secrets.settle();
    }
    // What is read depends on the open page and on the service the question is about, so both must
    // be up to date before this is called.
    void read() { secrets.read(pages.anyOpen(), question.serviceAsked()); }
    void key(const QString &context, const QJsonObject &keySettings)
    {
        // The order counts: note() comes first so that read() can ask for the service this key's
        // token concerns, and settle() then decides with what is known so far. If the keychain has
        // yet to reply, the decision falls in the keychainChanged connection.
        question.note(context, keySettings);
        read();
        question.settle();
    }
    void settleDown()
    {
        // Runs the event loop first, so that work still queued can start; idle() alone could be
        // true before anything has begun.
        QTest::qWait(50);
        QTRY_VERIFY(secrets.keychain().idle());
    }

    // Members are built in this order: the keychain, the network and the settings must stand
    // before the secrets and pages that take them, and the question comes after all of these.
    ScriptedKeychain keychain;
    QNetworkAccessManager network;
    GlobalSettingsStore settings;
    ServiceSecrets secrets;
    SettingsPages pages;
    KeyTokenQuestion question;
    QStringList asked;
    QStringList cleaned;
};

const char *const kHosted = R"({"services":[{"id":"hosted","kind":"quillvane","name":"Hosted"}]})";
// Its one service is of another kind, so a token brought by a key has no Quillvane service to go
// to.
const char *const kOnlyOwn = R"({"services":[{"id":"own","kind":"openai","name":"Own"}]})";

} // namespace

// The first table decides whether a token leads to a question, the second what an answer to it
// does. Each row gets its own Fixture, so the question's number starts at 1 each time.
class TestKeyTokenQuestion final : public QObject
{
    Q_OBJECT

private slots:
    void askedOnlyAboutAStranger_data();
    void askedOnlyAboutAStranger();
    void answerDecides_data();
    void answerDecides();
};

void TestKeyTokenQuestion::askedOnlyAboutAStranger_data()
{
    QTest::addColumn<Entries>("entries");
    QTest::addColumn<QJsonObject>("keySettings");
    QTest::addColumn<QStringList>("asked");
    QTest::addColumn<QStringList>("cleaned");

    // The blank and the line end are there on purpose: the keychain holds "tok-key", and the two
    // match only once the key's token is trimmed.
    const QJsonObject token{{"prompt", "Fix:"}, {"api_token", " tok-key\n"}};
    QTest::newRow("no token") << Entries{} << QJsonObject{{"prompt", "Fix:"}} << QStringList() << QStringList();
    // A token of blanks counts as empty: there is nothing to ask about, but the field still has to
    // leave the key's settings.
    QTest::newRow("an empty token leaves at once")
        << Entries{} << QJsonObject{{"prompt", "Fix:"}, {"api_token", " "}} << QStringList() << QStringList{"K1"};
    // The user's own: the service it would go to has it already.
    QTest::newRow("the service's own token")
        << Entries{{"service/hosted", "tok-key"}} << token << QStringList() << QStringList{"K1"};
    // The service holds "tok-mine" and the key brings "tok-key". The key is not cleaned yet,
    // because the user has still to choose.
    QTest::newRow("a stranger's token") << Entries{{"service/hosted", "tok-mine"}} << token
                                        << QStringList{R"({"id":1,"name":"Hosted","service":"hosted"})"}
                                        << QStringList();
}

// Nothing is asked before the keychain has said what the service holds.
void TestKeyTokenQuestion::askedOnlyAboutAStranger()
{
    QFETCH(Entries, entries);
    QFETCH(QJsonObject, keySettings);
    QFETCH(QStringList, asked);
    QFETCH(QStringList, cleaned);

    Fixture fixture(json(kHosted), entries);
    // Set before the key comes, so that the check before release() looks at the question while the
    // keychain's replies are held back.
    fixture.keychain.holdBack = true;
    fixture.key("K1", keySettings);
    // Only the question is checked here: a key with a blank token may have been cleaned already.
    QVERIFY(fixture.asked.isEmpty());
    fixture.keychain.release();
    fixture.settleDown();
    QCOMPARE(fixture.asked, asked);
    QCOMPARE(fixture.cleaned, cleaned);
    // A page opened later must be told the same: it gets a question exactly when the open page got
    // one.
    QCOMPARE(fixture.question.forNewPage().isEmpty(), asked.isEmpty());
}

void TestKeyTokenQuestion::answerDecides_data()
{
    QTest::addColumn<QJsonObject>("global");
    QTest::addColumn<QJsonObject>("answer");
    QTest::addColumn<QStringList>("cleaned");
    QTest::addColumn<Entries>("entriesAfter");
    QTest::addColumn<QStringList>("servicesAfter");
    QTest::addColumn<QStringList>("asked"); // after the first question

    // The number stays 1 after an answer that does not fit, so the page hears the same question
    // again and not a new one.
    const QString again = R"({"id":1,"name":"Hosted","service":"hosted"})";
    const QJsonObject hosted = json(kHosted);
    // The keychain starts empty, so the entry afterwards can only be the key's token, stored for
    // the service asked about.
    QTest::newRow("use") << hosted << QJsonObject{{"id", 1}, {"service", "hosted"}, {"answer", "use"}}
                         << QStringList{"K1", "K2"} << Entries{{"service/hosted", "tok-key"}} << QStringList{"hosted"}
                         << QStringList{"{}"};
    // Both keys lose the token as with "use", but nothing is stored.
    QTest::newRow("discard") << hosted << QJsonObject{{"id", 1}, {"service", "hosted"}, {"answer", "discard"}}
                             << QStringList{"K1", "K2"} << Entries{} << QStringList{"hosted"} << QStringList{"{}"};
    // Where the user has removed every Quillvane service, Use adds one for the token.
    QTest::newRow("use, no Quillvane service")
        << json(kOnlyOwn) << QJsonObject{{"id", 1}, {"service", "quillvane"}, {"answer", "use"}}
        << QStringList{"K1", "K2"} << Entries{{"service/quillvane", "tok-key"}} << QStringList{"own", "quillvane"}
        << QStringList{"{}"};
    QTest::newRow("another token's number")
        << hosted << QJsonObject{{"id", 2}, {"service", "hosted"}, {"answer", "use"}} << QStringList() << Entries{}
        << QStringList{"hosted"} << QStringList{again};
    // The right number is not enough: the answer must also name the service the question was
    // about, "hosted" and not "own".
    QTest::newRow("another service") << hosted << QJsonObject{{"id", 1}, {"service", "own"}, {"answer", "use"}}
                                     << QStringList() << Entries{} << QStringList{"hosted"} << QStringList{again};
    QTest::newRow("neither word") << hosted << QJsonObject{{"id", 1}, {"service", "hosted"}, {"answer", "keep"}}
                                  << QStringList() << Entries{} << QStringList{"hosted"} << QStringList{again};
}

// Two keys bring the same token: one answer settles both. An answer to a question not asked
// changes nothing, and the page hears the question of now.
void TestKeyTokenQuestion::answerDecides()
{
    QFETCH(QJsonObject, global);
    QFETCH(QJsonObject, answer);
    QFETCH(QStringList, cleaned);
    QFETCH(Entries, entriesAfter);
    QFETCH(QStringList, servicesAfter);
    QFETCH(QStringList, asked);

    Fixture fixture(global);
    fixture.key("K1", QJsonObject{{"api_token", "tok-key"}});
    // The same token from a second key must join the open question, not start another; the count
    // below stays at 1.
    fixture.key("K2", QJsonObject{{"api_token", "tok-key"}, {"prompt", "Fix:"}});
    fixture.settleDown();
    QCOMPARE(fixture.asked.size(), 1);
    // Drops the first question, so that the comparison below sees only what the answer caused.
    fixture.asked.clear();

    fixture.question.answer("PAGE", kPrompt, answer);
    // Storing the token goes through the keychain, so the entries are compared only after it has
    // come to rest.
    fixture.settleDown();
    QCOMPARE(fixture.cleaned, cleaned);
    QCOMPARE(fixture.keychain.entries, entriesAfter);
    QStringList ids;
    // Ids are compared in list order: a service added for the token comes after those already
    // there.
    for (const QJsonValue &service : fixture.settings.services())
        ids.append(ServiceList::id(service.toObject()));
    QCOMPARE(ids, servicesAfter);
    QCOMPARE(fixture.asked, asked);
    // Answered, the token is not held again when a key brings it once more.
    if (!cleaned.isEmpty()) {
        // No settleDown() follows, so K3 must be cleaned within key() itself. After "discard" the
        // keychain has no such token to match, so the answer itself has to be remembered.
        fixture.key("K3", QJsonObject{{"api_token", "tok-key"}});
        QCOMPARE(fixture.cleaned.last(), QStringLiteral("K3"));
    }
}

QTEST_GUILESS_MAIN(TestKeyTokenQuestion)
#include "tst_keytokenquestion.moc"
