// SPDX-License-Identifier: MIT
// A dial of a Stream Deck + turned and pressed: what it sends, and whether the answer opens as
// changes, follow the prompt it was turned to, not the preset the key was saved with.
#include "RecordingUi.h"
#include "plugin/Presets.h"
#include "plugin/QuillvanePlugin.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QTest>

namespace {

const QString kPrompt = QStringLiteral("io.quillvane.plugin.prompt");
const QString kSelection = QStringLiteral("the selection");

QString presetPrompt(const QString &id, const QString &language = QString())
{
    for (const Preset &preset : Presets::all(language)) {
        if (preset.id == id)
            return preset.prompt;
    }
    return QString();
}

} // namespace

class TestDialPress final : public QObject
{
    Q_OBJECT

private slots:
    void pressSendsWhatTheDialShows_data();
    void pressSendsWhatTheDialShows();
};

void TestDialPress::pressSendsWhatTheDialShows_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QJsonObject>("settings");
    QTest::addColumn<int>("ticks");
    QTest::addColumn<QString>("sent");
    QTest::addColumn<bool>("changesFirst");

    const QJsonObject proofreadKey{{"prompt", presetPrompt("proofread")}, {"preset", "proofread"}};
    const QJsonObject ownKey{{"prompt", "Fix:"}};
    // The presets' order: proofread, friendlier, professional, shorter, summarize, ...
    const QString en;
    QTest::newRow("proofread key, not turned") << en << proofreadKey << 0 << presetPrompt("proofread") << true;
    QTest::newRow("proofread key turned to summarize") << en << proofreadKey << 4 << presetPrompt("summarize") << false;
    QTest::newRow("proofread key turned round to itself")
        << en << proofreadKey << int(Presets::all(en).size()) << presetPrompt("proofread") << true;
    QTest::newRow("own prompt, not turned") << en << ownKey << 0 << QStringLiteral("Fix:") << false;
    QTest::newRow("own prompt turned to proofread") << en << ownKey << 1 << presetPrompt("proofread") << true;
    QTest::newRow("own prompt turned to proofread, in German")
        << "de" << ownKey << 1 << presetPrompt("proofread", "de") << true;
    QTest::newRow("own prompt turned back past the end") << en << ownKey << -1 << presetPrompt("explain") << false;
}

void TestDialPress::pressSendsWhatTheDialShows()
{
    QFETCH(QString, language);
    QFETCH(QJsonObject, settings);
    QFETCH(int, ticks);
    QFETCH(QString, sent);
    QFETCH(bool, changesFirst);
    QVERIFY(!sent.isEmpty());

    RecordingUi ui;
    QNetworkAccessManager network;
    QuillvanePlugin plugin(ui, network);
    plugin.setLanguage(language);
    // Offscreen no chord can be sent: the dial sends the clipboard's text, as chosen.
    QGuiApplication::clipboard()->setText(kSelection);
    QJsonObject global{{"settings", QJsonObject{{"without_copy", "send"}, {"quillvane_api_token", "tok"}}}};
    plugin.didReceiveGlobalSettings(global);
    QString context = QStringLiteral("DIAL");
    QString action = kPrompt;
    QJsonObject appeared{{"controller", "Encoder"}, {"settings", settings}};
    plugin.willAppear(context, action, appeared);
    QJsonObject turned{{"settings", settings}, {"ticks", ticks}, {"pressed", false}};
    if (ticks != 0)
        plugin.dialRotate(context, action, turned);
    QJsonObject pressed{{"settings", settings}};
    plugin.dialDown(context, action, pressed);
    plugin.dialUp(context, action, pressed);

    QTRY_COMPARE(ui.requests, QStringList{QStringLiteral("prompt:") + sent + QStringLiteral("\n\n") + kSelection});
    QCOMPARE(ui.lastSource.changesFirst, changesFirst);
}

QTEST_MAIN(TestDialPress)
#include "tst_dialpress.moc"
