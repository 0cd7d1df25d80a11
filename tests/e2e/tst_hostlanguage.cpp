// SPDX-License-Identifier: MIT
#include "PluginProcess.h"
#include "TestHost.h"

#include <QTest>

namespace {

const QString kUUID = QStringLiteral("io.quillvane.plugin");
const QString kPrompt = QStringLiteral("io.quillvane.plugin.prompt");

} // namespace

// The real binary speaks the language the host names in -info: what it tells a settings page
// (here the connection check's refusal of an address) is in that language.
class TestHostLanguage final : public QObject
{
    Q_OBJECT

private slots:
    void answersInTheHostLanguage_data();
    void answersInTheHostLanguage();
};

void TestHostLanguage::answersInTheHostLanguage_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("answer");
    QTest::newRow("English") << "en"
                             << "The service address must begin with https:// or http://, for example "
                                "https://api.openai.com/v1.";
    QTest::newRow("German") << "de"
                            << "Die Adresse des Dienstes muss mit https:// oder http:// beginnen, zum Beispiel "
                               "https://api.openai.com/v1.";
    QTest::newRow("Japanese") << "ja"
                              << "サービスのアドレスは https:// または http:// で始めてください（例: "
                                 "https://api.openai.com/v1）。";
    QTest::newRow("Traditional Chinese") << "zh_TW"
                                         << "服務位址必須以 https:// 或 http:// 開頭，例如 https://api.openai.com/v1。";
    QTest::newRow("a language Quillvane does not speak")
        << "pt_BR"
        << "The service address must begin with https:// or http://, for example https://api.openai.com/v1.";
}

void TestHostLanguage::answersInTheHostLanguage()
{
    QFETCH(QString, language);
    QFETCH(QString, answer);
    TestHost host;
    QVERIFY(host.listen());
    QStringList arguments = PluginProcess::hostArguments(host.port(), kUUID);
    const qsizetype info = arguments.indexOf(QStringLiteral("-info")) + 1;
    QVERIFY(arguments.value(info).contains(QLatin1String(R"("language":"en")")));
    arguments[info].replace(QLatin1String(R"("language":"en")"), QStringLiteral(R"("language":"%1")").arg(language));
    PluginProcess plugin;
    plugin.start(arguments);
    QVERIFY(!host.waitForEvent("getGlobalSettings").isEmpty());
    host.send({{"event", "didReceiveGlobalSettings"}, {"payload", QJsonObject{{"settings", QJsonObject{}}}}});

    host.send({{"event", "sendToPlugin"}, {"action", kPrompt}, {"context", "CTX-1"},
        {"payload", QJsonObject{{"check", "openai"}, {"openai_base_url", "ftp://models.example.test/v1"}}}});
    const QJsonObject toPage = host.waitForEvent("sendToPropertyInspector");
    QCOMPARE(toPage.value("payload").toObject().value("openai_check").toObject(), (QJsonObject{{"error", answer}}));

    host.closeClient();
    QVERIFY(plugin.waitForExit());
    QCOMPARE(plugin.exitCode(), 0);
}

QTEST_GUILESS_MAIN(TestHostLanguage)
#include "tst_hostlanguage.moc"
