// SPDX-License-Identifier: MIT
#include "plugin/Presets.h"
#include "resources/Translations.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

namespace {

// The file the settings pages are built from, which the binary carries: the texts to expect.
QJsonArray sourcePresets()
{
    QFile file(qEnvironmentVariable("QUILLVANE_BUNDLE_SOURCE") + "/pi/presets.json");
    return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).array() : QJsonArray();
}

QString sourceText(const QString &id, const QString &language, const char *member)
{
    for (const QJsonValue &entry : sourcePresets()) {
        if (entry.toObject().value("id").toString() == id)
            return entry.toObject().value(member).toObject().value(language).toString();
    }
    return {};
}

const QStringList kFileLanguages{"en", "de", "fr", "es", "ja", "ko", "zh_CN", "zh_TW"};

} // namespace

// A dial offers the presets in the host's language, chosen from -info as the rest of the program
// chooses it, and knows a key's prompt for its preset in whatever language it was saved.
class TestPresets final : public QObject
{
    Q_OBJECT

private slots:
    void inTheHostLanguage_data();
    void inTheHostLanguage();
    void aPromptInAnyLanguageIsItsPreset_data();
    void aPromptInAnyLanguageIsItsPreset();
};

void TestPresets::inTheHostLanguage_data()
{
    QTest::addColumn<QString>("hostLanguage");
    // The language of presets.json whose texts the dial shows and sends.
    QTest::addColumn<QString>("texts");

    QTest::newRow("English") << "en"
                             << "en";
    QTest::newRow("German") << "de"
                            << "de";
    QTest::newRow("French, as a tag") << "fr-CA"
                                      << "fr";
    QTest::newRow("Spanish") << "es"
                             << "es";
    QTest::newRow("Japanese, as a tag") << "ja-JP"
                                        << "ja";
    QTest::newRow("Korean") << "ko"
                            << "ko";
    QTest::newRow("Simplified Chinese") << "zh_CN"
                                        << "zh_CN";
    QTest::newRow("Simplified Chinese, as a script") << "zh-Hans"
                                                     << "zh_CN";
    QTest::newRow("Traditional Chinese") << "zh_TW"
                                         << "zh_TW";
    QTest::newRow("Traditional Chinese, as a script") << "zh-Hant"
                                                      << "zh_TW";
    QTest::newRow("Traditional Chinese, Hong Kong") << "zh-HK"
                                                    << "zh_TW";
    QTest::newRow("a language the pages do not speak") << "pt_BR"
                                                       << "en";
    QTest::newRow("none said") << ""
                               << "en";
}

void TestPresets::inTheHostLanguage()
{
    QFETCH(QString, hostLanguage);
    QFETCH(QString, texts);
    const QJsonArray source = sourcePresets();
    QVERIFY(!source.isEmpty());
    const QList<Preset> presets = Presets::all(Translations::languageFor(hostLanguage));
    QStringList ids;
    for (const Preset &preset : presets)
        ids.append(preset.id);
    QStringList sourceIds;
    for (const QJsonValue &entry : source)
        sourceIds.append(entry.toObject().value("id").toString());
    QCOMPARE(ids, sourceIds);
    for (const Preset &preset : presets) {
        QCOMPARE(preset.name, sourceText(preset.id, texts, "name"));
        QCOMPARE(preset.prompt, sourceText(preset.id, texts, "prompt"));
        QVERIFY(!preset.name.isEmpty() && !preset.prompt.isEmpty());
        // No text of another language stands in for one the file has.
        if (texts != "en")
            QVERIFY2(preset.prompt != sourceText(preset.id, "en", "prompt"), qPrintable(preset.id));
    }
}

void TestPresets::aPromptInAnyLanguageIsItsPreset_data()
{
    QTest::addColumn<QString>("ownPrompt");
    QTest::addColumn<QString>("dialLanguage");
    // The preset the key's prompt is; empty: none, the dial lists the key's own prompt first.
    QTest::addColumn<QString>("presetId");

    for (const QString &saved : kFileLanguages) {
        for (const QString &dial : {QStringLiteral("ja"), QString()}) {
            QTest::addRow("saved in %s, dial in %s", qPrintable(saved), dial.isEmpty() ? "English" : qPrintable(dial))
                << sourceText("summarize", saved, "prompt") << dial << "summarize";
        }
    }
    QTest::newRow("the last preset") << sourceText("explain", "ko", "prompt") << "de"
                                     << "explain";
    QTest::newRow("a preset's prompt, edited") << sourceText("summarize", "de", "prompt") + " "
                                               << "de"
                                               << "";
    QTest::newRow("a preset's name") << sourceText("summarize", "de", "name") << "de"
                                     << "";
    QTest::newRow("the key's own words") << "Summarise"
                                         << "ja"
                                         << "";
}

void TestPresets::aPromptInAnyLanguageIsItsPreset()
{
    QFETCH(QString, ownPrompt);
    QFETCH(QString, dialLanguage);
    QFETCH(QString, presetId);
    QVERIFY(!ownPrompt.trimmed().isEmpty());
    QCOMPARE(Presets::idOf(ownPrompt), presetId);

    const QList<Preset> choices = Presets::dialChoices(ownPrompt, "Own", dialLanguage);
    const int start = Presets::startIndex(choices, ownPrompt);
    QVERIFY(start >= 0);
    if (presetId.isEmpty()) {
        QCOMPARE(start, 0);
        QCOMPARE(choices.first().id, QString());
        QCOMPARE(choices.first().name, QStringLiteral("Own"));
    } else {
        // Listed once, as its preset, and the dial starts there.
        QCOMPARE(choices.first().id, sourcePresets().first().toObject().value("id").toString());
        QCOMPARE(choices.at(start).id, presetId);
    }
    // The dial sends what the key sends where it starts; every other preset in its own language.
    QCOMPARE(choices.at(start).prompt, ownPrompt);
    const QString language = dialLanguage.isEmpty() ? QStringLiteral("en") : dialLanguage;
    for (qsizetype i = 0; i < choices.size(); ++i) {
        if (i == start)
            continue;
        QCOMPARE(choices.at(i).name, sourceText(choices.at(i).id, language, "name"));
        QCOMPARE(choices.at(i).prompt, sourceText(choices.at(i).id, language, "prompt"));
    }
}

QTEST_GUILESS_MAIN(TestPresets)
#include "tst_presets.moc"
