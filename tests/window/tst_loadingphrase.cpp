// SPDX-License-Identifier: MIT
#include "resources/Translations.h"
#include "window/LoadingPhrase.h"

#include <QDateTime>
#include <QTest>

namespace {

// The English phrases against which a picked phrase is checked, for hosts speaking different
// languages. The list has to match the phrases that LoadingPhrase picks from: one missing here
// fails the English row, but only in runs that happen to pick it.
const QStringList kEnglish{
    QStringLiteral("Loading..."),
    QStringLiteral("Building neural pathways..."),
    QStringLiteral("Commencing brain boost..."),
    QStringLiteral("Syncing the synapses..."),
    QStringLiteral("Warming up the brain cells..."),
    QStringLiteral("Activating the gray matter..."),
    QStringLiteral("Sparking the cognitive engine..."),
    QStringLiteral("Launching the knowledge rockets..."),
    QStringLiteral("Preparing the mental playground..."),
    QStringLiteral("Initializing the AI algorithms..."),
    QStringLiteral("Preparing the neural network..."),
    QStringLiteral("Activating the machine learning models..."),
    QStringLiteral("Syncing the AI matrices..."),
    QStringLiteral("Charging the artificial intelligence engine..."),
    QStringLiteral("Bootstrapping the AI core systems..."),
    QStringLiteral("Calibrating the deep learning algorithms..."),
    QStringLiteral("Engaging the cognitive computing systems..."),
};

} // namespace

class TestLoadingPhrase final : public QObject
{
    Q_OBJECT

private slots:
    void oneOfThePhrases_data();
    void oneOfThePhrases();
};

// Rows: the host's language, and whether the phrase is the English one.
void TestLoadingPhrase::oneOfThePhrases_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<bool>("english");
    QTest::newRow("English") << "en" << true;
    QTest::newRow("German") << "de" << false;
    QTest::newRow("Japanese") << "ja" << false;
}

// Picked twice within one second, it is the same phrase, in the language spoken when it is picked.
void TestLoadingPhrase::oneOfThePhrases()
{
    QFETCH(QString, host);
    QFETCH(bool, english);
    // Made before the first pick and kept until the end of the test, since pick() is not told a
    // language.
    const Translations translations(host);
    QString first;
    QString second;
    qint64 second0 = 0;
    // Both picks must fall within one second. If the clock reads 100 before them and 101 after,
    // they may differ rightly, so they are thrown away and made again.
    do {
        second0 = QDateTime::currentSecsSinceEpoch();
        first = LoadingPhrase::pick();
        second = LoadingPhrase::pick();
    } while (QDateTime::currentSecsSinceEpoch() != second0);
    QCOMPARE(second, first);
    QVERIFY(!first.isEmpty());
    // For German and Japanese this only says that the phrase is not an English one; its wording is
    // not checked.
    QCOMPARE(kEnglish.contains(first), english);
}

QTEST_GUILESS_MAIN(TestLoadingPhrase)
#include "tst_loadingphrase.moc"
