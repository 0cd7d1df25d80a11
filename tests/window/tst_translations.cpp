// SPDX-License-Identifier: MIT
#include "resources/Translations.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

namespace {

struct Message
{
    QString context;
    QString source;
    QString translation;
    bool finished = true;
};

// The messages of a Qt Linguist file, in order.
QList<Message> readMessages(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QList<Message> messages;
    QXmlStreamReader xml(&file);
    QString context;
    while (xml.readNextStartElement() || !xml.atEnd()) {
        if (!xml.isStartElement())
            continue;
        if (xml.name() == QLatin1String("name")) {
            context = xml.readElementText();
        } else if (xml.name() == QLatin1String("message")) {
            messages.append({context, {}, {}, true});
        } else if (xml.name() == QLatin1String("source") && !messages.isEmpty()) {
            messages.last().source = xml.readElementText();
        } else if (xml.name() == QLatin1String("translation") && !messages.isEmpty()) {
            const QString type = xml.attributes().value(QLatin1String("type")).toString();
            messages.last().finished = type.isEmpty();
            messages.last().translation = xml.readElementText();
        }
    }
    return messages;
}

QString key(const Message &message)
{
    return message.context + QLatin1String(": ") + message.source;
}

// The %1, %2 ... a text fills in; a translation must fill in the same.
QStringList placeholders(const QString &text)
{
    QStringList found;
    QRegularExpressionMatchIterator it = QRegularExpression(QStringLiteral("%\\d")).globalMatch(text);
    while (it.hasNext())
        found.append(it.next().captured());
    found.sort();
    return found;
}

QString tsFile(const QString &language)
{
    return QStringLiteral(QUILLVANE_SOURCE_DIR "/resources/translations/quillvane_%1.ts").arg(language);
}

} // namespace

class TestTranslations final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void languageFor_data();
    void languageFor();
    void everyTextInEveryLanguage_data();
    void everyTextInEveryLanguage();
    void noTextLeftOver_data();
    void noTextLeftOver();
    void everyClassFindsItsTexts();
    void installsForTheHostLanguage_data();
    void installsForTheHostLanguage();

private:
    // What the sources ask to translate now, as lupdate reads them.
    QList<Message> m_sourceTexts;
    QString m_lupdateWarnings;
    QTemporaryDir m_scratch;
};

// lupdate reads the sources as the build's update_translations target does, into a scratch file.
void TestTranslations::initTestCase()
{
    QVERIFY(m_scratch.isValid());
    const QString scratchTs = m_scratch.filePath(QStringLiteral("quillvane_sources.ts"));
    QProcess lupdate;
    lupdate.setWorkingDirectory(QStringLiteral(QUILLVANE_SOURCE_DIR));
    lupdate.start(QStringLiteral(QUILLVANE_LUPDATE),
        {QStringLiteral("-silent"), QStringLiteral("-I"), QStringLiteral("."), QStringLiteral("api"),
            QStringLiteral("window"), QStringLiteral("plugin"), QStringLiteral("app"), QStringLiteral("-extensions"),
            QStringLiteral("cpp,h"), QStringLiteral("-locations"), QStringLiteral("none"), QStringLiteral("-ts"),
            scratchTs});
    QVERIFY(lupdate.waitForFinished(60000));
    QCOMPARE(lupdate.exitCode(), 0);
    m_lupdateWarnings = QString::fromLocal8Bit(lupdate.readAllStandardError());
    m_sourceTexts = readMessages(scratchTs);
    QVERIFY(!m_sourceTexts.isEmpty());
}

void TestTranslations::languageFor_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("language");
    QTest::newRow("English") << "en"
                             << "";
    QTest::newRow("German") << "de"
                            << "de";
    QTest::newRow("French") << "fr"
                            << "fr";
    QTest::newRow("Spanish") << "es"
                             << "es";
    QTest::newRow("Japanese") << "ja"
                              << "ja";
    QTest::newRow("Korean") << "ko"
                            << "ko";
    QTest::newRow("Simplified Chinese") << "zh_CN"
                                        << "zh_CN";
    QTest::newRow("Traditional Chinese") << "zh_TW"
                                         << "zh_TW";
    QTest::newRow("a region") << "ja-JP"
                              << "ja";
    QTest::newRow("upper case and blanks") << " DE_at "
                                           << "de";
    QTest::newRow("Chinese by script") << "zh-Hant"
                                       << "zh_TW";
    QTest::newRow("Hong Kong") << "zh_HK"
                               << "zh_TW";
    QTest::newRow("Chinese alone") << "zh"
                                   << "zh_CN";
    QTest::newRow("not spoken") << "pt_BR"
                                << "";
    QTest::newRow("none") << ""
                          << "";
    QTest::newRow("garbage") << "{\"x\":1}"
                             << "";
}

void TestTranslations::languageFor()
{
    QFETCH(QString, host);
    QFETCH(QString, language);
    QCOMPARE(Translations::languageFor(host), language);
}

// A row per language and text of the sources: it names the text a language lacks.
void TestTranslations::everyTextInEveryLanguage_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("context");
    QTest::addColumn<QString>("source");
    for (const QString &language : Translations::languages()) {
        for (const Message &message : std::as_const(m_sourceTexts)) {
            QTest::addRow("%s: %s", qPrintable(language), qPrintable(key(message)))
                << language << message.context << message.source;
        }
    }
}

void TestTranslations::everyTextInEveryLanguage()
{
    QFETCH(QString, language);
    QFETCH(QString, context);
    QFETCH(QString, source);
    const QList<Message> messages = readMessages(tsFile(language));
    const auto found = std::find_if(messages.cbegin(), messages.cend(),
        [&](const Message &message) { return message.context == context && message.source == source; });
    QVERIFY2(found != messages.cend(),
        qPrintable(QStringLiteral("%1 has no entry for it: run the update_translations target and translate it")
                       .arg(QDir(QUILLVANE_SOURCE_DIR).relativeFilePath(tsFile(language)))));
    QVERIFY2(found->finished && !found->translation.trimmed().isEmpty(), "not translated yet");
    QCOMPARE(placeholders(found->translation), placeholders(source));
    if (source.contains(QLatin1String("Quillvane")))
        QVERIFY2(found->translation.contains(QLatin1String("Quillvane")), "the product's name is not translated");
}

void TestTranslations::noTextLeftOver_data()
{
    QTest::addColumn<QString>("language");
    for (const QString &language : Translations::languages())
        QTest::newRow(qPrintable(language)) << language;
}

// A text the sources no longer have is not shipped.
void TestTranslations::noTextLeftOver()
{
    QFETCH(QString, language);
    QSet<QString> current;
    for (const Message &message : std::as_const(m_sourceTexts))
        current.insert(key(message));
    QStringList leftOver;
    for (const Message &message : readMessages(tsFile(language))) {
        if (!current.contains(key(message)))
            leftOver.append(key(message));
    }
    QVERIFY2(leftOver.isEmpty(), qPrintable(leftOver.join(QLatin1String(" | "))));
}

// lupdate files a tr() text under the class that calls it, but without Q_OBJECT that class asks
// under its base class's name at run time: the translation is never found.
void TestTranslations::everyClassFindsItsTexts()
{
    QStringList unfound;
    for (const QString &line : m_lupdateWarnings.split(QLatin1Char('\n'))) {
        if (line.contains(QLatin1String("lacks Q_OBJECT")))
            unfound.append(line.trimmed());
    }
    QVERIFY2(unfound.isEmpty(), qPrintable(unfound.join(QLatin1String(" | "))));
}

void TestTranslations::installsForTheHostLanguage_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("close");
    QTest::addColumn<QString>("qtCancel");
    QTest::newRow("German") << "de"
                            << "Schließen"
                            << "Abbrechen";
    QTest::newRow("Japanese") << "ja"
                              << "閉じる"
                              << "キャンセル";
    QTest::newRow("Traditional Chinese, as a tag") << "zh-TW"
                                                   << "關閉"
                                                   << "取消";
    QTest::newRow("English") << "en"
                             << "Close"
                             << "Cancel";
    QTest::newRow("unknown") << "tlh"
                             << "Close"
                             << "Cancel";
}

// Ours and Qt's own texts, both compiled in, for as long as the object lives.
void TestTranslations::installsForTheHostLanguage()
{
    QFETCH(QString, host);
    QFETCH(QString, close);
    QFETCH(QString, qtCancel);
    {
        const Translations translations(host);
        QCOMPARE(QCoreApplication::translate("QuillvaneWindow", "Close"), close);
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), qtCancel);
    }
    QCOMPARE(QCoreApplication::translate("QuillvaneWindow", "Close"), QStringLiteral("Close"));
}

QTEST_GUILESS_MAIN(TestTranslations)
#include "tst_translations.moc"
