// SPDX-License-Identifier: MIT
#include "window/FailureNote.h"

#include <QTest>

class TestFailureNote final : public QObject
{
    Q_OBJECT

private slots:
    void saysWhatCame_data();
    void saysWhatCame();
};

// Rows: what the request said, whether only thinking came; what the status line says.
void TestFailureNote::saysWhatCame_data()
{
    QTest::addColumn<QString>("error");
    QTest::addColumn<bool>("onlyThinking");
    QTest::addColumn<QString>("note");
    const QString error = QStringLiteral("The service took too long to answer.");
    QTest::newRow("no answer") << QString() << false << "No response. 😔 Please try again or use a different prompt";
    QTest::newRow("an error") << error << false << error;
    QTest::newRow("only thinking") << QString() << true
                                   << "The model was still thinking when its reply ended: no answer came.";
    QTest::newRow("an error after thinking") << error << true << "No answer came, only thinking. " + error;
    // The error is the service's text: a placeholder in it fills in nothing.
    QTest::newRow("an error with a placeholder")
        << QStringLiteral("Bad %1 request") << true << "No answer came, only thinking. Bad %1 request";
}

void TestFailureNote::saysWhatCame()
{
    QFETCH(QString, error);
    QFETCH(bool, onlyThinking);
    QTEST(FailureNote::text(error, onlyThinking), "note");
}

QTEST_GUILESS_MAIN(TestFailureNote)
#include "tst_failurenote.moc"
