// SPDX-License-Identifier: MIT
// The plugin's global settings on their own: what each write sends to the host, and when.
#include "plugin/GlobalSettingsStore.h"

#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

namespace {

QJsonObject json(const char *text)
{
    return QJsonDocument::fromJson(text).object();
}

QJsonObject sent(const QSignalSpy &writes, int index)
{
    return writes.at(index).at(0).toJsonObject();
}

const QJsonObject kListed = json(R"({"services":[{"id":"quillvane","kind":"quillvane","name":"Quillvane"}]})");

} // namespace

class TestGlobalSettingsStore final : public QObject
{
    Q_OBJECT

private slots:
    void nothingIsWrittenBeforeTheFirstObject();
    void aHeldWriteWaitsForItsRelease();
    void receivingReplacesTheWholeObject();
    void typedReads_data();
    void typedReads();
};

// The host replaces the object whole: a write before any has arrived would wipe what it holds.
void TestGlobalSettingsStore::nothingIsWrittenBeforeTheFirstObject()
{
    GlobalSettingsStore store;
    QSignalSpy writes(&store, &GlobalSettingsStore::written);
    store.write({{"answer_language", "text"}}, {});
    store.write({{"instructions", "Be brief."}}, {"without_copy"});
    QCOMPARE(writes.count(), 0);
    QVERIFY(!store.isReceived());

    QJsonObject first = kListed;
    first.insert("without_copy", "send");
    first.insert("other", 1);
    store.receive(first, QString());
    QCOMPARE(writes.count(), 0);
    store.writePending();
    QCOMPARE(writes.count(), 1);
    store.writePending();
    QCOMPARE(writes.count(), 1);
    const QJsonObject whole = sent(writes, 0);
    QCOMPARE(whole.value("answer_language").toString(), QStringLiteral("text"));
    QCOMPARE(whole.value("instructions").toString(), QStringLiteral("Be brief."));
    QVERIFY(!whole.contains("without_copy"));
    QCOMPARE(whole.value("other").toInt(), 1);
    QCOMPARE(whole.value("services"), kListed.value("services"));
    QCOMPARE(store.values(), whole);
}

// While secrets move into the keychain, their changes wait to go out together; a write that goes
// at once meanwhile carries what waits, and the release then sends nothing again.
void TestGlobalSettingsStore::aHeldWriteWaitsForItsRelease()
{
    GlobalSettingsStore store;
    store.receive(kListed, QString());
    QSignalSpy writes(&store, &GlobalSettingsStore::written);
    store.release();
    QCOMPARE(writes.count(), 0);

    store.hold({{"a", 1}});
    store.hold({{"b", 2}});
    QCOMPARE(writes.count(), 0);
    QCOMPARE(store.values().value("b").toInt(), 2);
    store.release();
    QCOMPARE(writes.count(), 1);
    QCOMPARE(sent(writes, 0).value("a").toInt(), 1);
    QCOMPARE(sent(writes, 0).value("b").toInt(), 2);

    store.hold({{"c", 3}});
    store.write({{"d", 4}}, {});
    QCOMPARE(writes.count(), 2);
    QCOMPARE(sent(writes, 1).value("c").toInt(), 3);
    store.release();
    QCOMPARE(writes.count(), 2);
}

// What the host sends replaces all that was held; settings of the earlier kind without a token
// keep the one known. A change of the services only this process has made goes with the next
// write.
void TestGlobalSettingsStore::receivingReplacesTheWholeObject()
{
    GlobalSettingsStore store;
    QSignalSpy writes(&store, &GlobalSettingsStore::written);
    store.receive(json(R"({"old":true})"), QStringLiteral("known-token"));
    QCOMPARE(store.text(QLatin1String("quillvane_api_token")), QStringLiteral("known-token"));
    store.receive(json(R"({"quillvane_api_token":""})"), QStringLiteral("known-token"));
    QCOMPARE(store.text(QLatin1String("quillvane_api_token")), QString());
    QVERIFY(!store.values().contains("old"));
    store.receive(kListed, QStringLiteral("known-token"));
    QVERIFY(!store.values().contains("quillvane_api_token"));

    store.addService(QJsonObject{{"id", "second"}, {"kind", "openai"}, {"name", "Second"}});
    QCOMPARE(writes.count(), 0);
    store.write({{"instructions", "x"}}, {});
    QCOMPARE(writes.count(), 1);
    QCOMPARE(sent(writes, 0).value("services").toArray().size(), 2);
}

void TestGlobalSettingsStore::typedReads_data()
{
    QTest::addColumn<QJsonObject>("settings");
    QTest::addColumn<QString>("instructions");
    QTest::addColumn<QString>("answerLanguage");
    QTest::addColumn<QJsonObject>("marks");

    QTest::newRow("nothing") << QJsonObject() << QString() << QString() << QJsonObject();
    QTest::newRow("all there") << json(R"({"instructions":"Be brief.","answer_language":" German\n",)"
                                       R"("keychain":{"own":true}})")
                               << "Be brief."
                               << "German" << json(R"({"own":true})");
    // From a shared profile or a hand-edited file: a wrong type reads as nothing.
    QTest::newRow("wrong types") << json(R"({"instructions":3,"answer_language":["x"],"keychain":"own"})") << QString()
                                 << QString() << QJsonObject();
}

void TestGlobalSettingsStore::typedReads()
{
    QFETCH(QJsonObject, settings);
    QFETCH(QString, instructions);
    QFETCH(QString, answerLanguage);
    QFETCH(QJsonObject, marks);

    GlobalSettingsStore store;
    store.receive(settings, QString());
    QCOMPARE(store.instructions(), instructions);
    QCOMPARE(store.answerLanguage(), answerLanguage);
    QCOMPARE(store.keychainMarks(), marks);
}

QTEST_GUILESS_MAIN(TestGlobalSettingsStore)
#include "tst_globalsettingsstore.moc"
