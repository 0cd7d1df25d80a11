// SPDX-License-Identifier: MIT
// A reasoning model's thinking in the window: a muted line apart from the answer, opened on a
// click, never in the answer the window shows, copies or hands on. Replies are played on scripted
// network replies, cut at every byte.
#include "PromptWindows.h"
#include "ScriptedNetwork.h"
#include "ThinkingStreams.h"
#include "window/CustomQLabel.h"
#include "window/QuillvaneWindow.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTest>

namespace {

const QString kNoAnswer = QStringLiteral("The model was still thinking when its reply ended: no answer came.");

ServiceSettings modelSettings()
{
    ServiceSettings settings;
    settings.service = ServiceSettings::Service::OpenAi;
    settings.openAiBaseUrl = QStringLiteral("https://models.example/v1");
    settings.openAiModel = QStringLiteral("qwen3:4b");
    return settings;
}

// The thinking as the window shows it: without the line breaks models open it with.
QString shownThinking(const QString &thinking)
{
    qsizetype start = 0;
    while (start < thinking.size() && thinking.at(start).isSpace())
        ++start;
    return thinking.sliced(start);
}

CustomQLabel *thinkingLine(QuillvaneWindow &window)
{
    const auto labels = window.findChildren<CustomQLabel *>();
    for (CustomQLabel *label : labels) {
        if (label->text().contains(QLatin1String("Thinking")))
            return label;
    }
    return nullptr;
}

CustomQLabel *copyIcon(QuillvaneWindow &window)
{
    const auto labels = window.findChildren<CustomQLabel *>();
    for (CustomQLabel *label : labels) {
        if (label->toolTip() == QLatin1String("Copy response to clipboard"))
            return label;
    }
    return nullptr;
}

} // namespace

class TestWindowThinking final : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void everyCut_data();
    void everyCut();
    void lineWhileThinking();
    void nextRequestStartsWithoutThinking();

private:
    // Sends the window's prompt and plays the reply out, its body cut at the given places.
    ScriptedReply *send();
    void playOut(const QByteArray &body, const QList<qsizetype> &cuts);
    void saveShot(const QString &name);

    ScriptedNetwork m_network;
    QPointer<QuillvaneWindow> m_window;
};

void TestWindowThinking::init()
{
    m_window = new QuillvaneWindow(m_network, [] { return modelSettings(); });
    m_window->resize(900, 620);
    m_window->setPrompt(QStringLiteral("Translate into French:\n\nHello everyone."));
}

void TestWindowThinking::cleanup()
{
    delete m_window;
}

ScriptedReply *TestWindowThinking::send()
{
    m_window->runApiCall(modelSettings());
    ScriptedReply *reply = m_network.lastReply();
    reply->respond(200, {{"Content-Type", "text/event-stream"}});
    return reply;
}

void TestWindowThinking::playOut(const QByteArray &body, const QList<qsizetype> &cuts)
{
    ScriptedReply *reply = send();
    qsizetype from = 0;
    for (const qsizetype cut : cuts) {
        reply->deliver(QByteArrayView(body).sliced(from, cut - from));
        from = cut;
    }
    reply->deliver(QByteArrayView(body).sliced(from));
    reply->finish();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void TestWindowThinking::saveShot(const QString &name)
{
    // The layout follows a widget shown or hidden once its posted request is handled.
    QCoreApplication::sendPostedEvents();
    QDir().mkpath(QStringLiteral(QUILLVANE_SCREENSHOT_DIR));
    QVERIFY(m_window->grab().save(QStringLiteral(QUILLVANE_SCREENSHOT_DIR "/window-%1.png").arg(name)));
}

void TestWindowThinking::everyCut_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("thinking");
    for (const ThinkingStream &stream : thinkingStreams())
        QTest::newRow(stream.name) << stream.body << stream.answer << shownThinking(stream.thinking);
}

// Wherever the reply is cut, the answer view, the answer handed on (the replace mode pastes it)
// and the copy hold the answer alone, and the thinking view the thinking alone.
void TestWindowThinking::everyCut()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, answer);
    QFETCH(QString, thinking);

    m_window->show();
    QPlainTextEdit *answerView = PromptWindows::answerEditor(*m_window);
    QList<qsizetype> everyByte;
    for (qsizetype cut = 1; cut < body.size(); ++cut)
        everyByte.append(cut);
    for (qsizetype cut = 0; cut <= body.size() + 1; ++cut) {
        playOut(body, cut <= body.size() ? QList<qsizetype>{cut} : everyByte);
        const QByteArray where = "cut at " + QByteArray::number(cut);
        QVERIFY2(m_window->answer() == answer, where.constData());
        QVERIFY2(answerView->toPlainText() == answer, where.constData());
        QVERIFY2(m_window->thinking() == thinking, where.constData());
        // A reply without thinking leaves the window without a part for it.
        const QPlainTextEdit *thinkingView = PromptWindows::thinkingEditor(*m_window);
        QVERIFY2(thinkingView ? thinkingView->toPlainText() == thinking : thinking.isEmpty(), where.constData());
        QVERIFY2(!thinkingLine(*m_window) == thinking.isEmpty(), where.constData());
    }
    if (answer.isEmpty()) {
        QCOMPARE(PromptWindows::statusLabel(*m_window)->text(), kNoAnswer);
        QVERIFY(copyIcon(*m_window)->isHidden());
        return;
    }
    QGuiApplication::clipboard()->clear();
    QTest::mouseClick(copyIcon(*m_window), Qt::LeftButton);
    QCOMPARE(QGuiApplication::clipboard()->text(), answer);
}

// A collapsed, muted line while the model thinks; a click opens it; once the answer comes the
// line no longer says the model is thinking.
void TestWindowThinking::lineWhileThinking()
{
    const ThinkingStream stream = thinkingStreams().at(0);
    const qsizetype answerStart = stream.body.indexOf("Bonjour");
    const qsizetype eventStart = stream.body.lastIndexOf("data:", answerStart);
    m_window->show();
    ScriptedReply *reply = send();
    reply->deliver(QByteArrayView(stream.body).first(eventStart));
    QVERIFY(thinkingLine(*m_window));
    QCOMPARE(thinkingLine(*m_window)->text(), QStringLiteral("\u25B8 Thinking\u2026"));
    QVERIFY(!thinkingLine(*m_window)->isHidden());
    QVERIFY(PromptWindows::thinkingEditor(*m_window)->isHidden());
    QVERIFY(m_window->answer().isEmpty());
    saveShot(QStringLiteral("thinking-collapsed"));

    QTest::mouseClick(thinkingLine(*m_window), Qt::LeftButton);
    QCOMPARE(thinkingLine(*m_window)->text(), QStringLiteral("\u25BE Thinking\u2026"));
    QVERIFY(!PromptWindows::thinkingEditor(*m_window)->isHidden());
    QCOMPARE(PromptWindows::thinkingEditor(*m_window)->toPlainText(), shownThinking(stream.thinking));

    reply->deliver(QByteArrayView(stream.body).sliced(eventStart));
    reply->finish();
    QCOMPARE(thinkingLine(*m_window)->text(), QStringLiteral("\u25BE Thinking"));
    QCOMPARE(PromptWindows::answerEditor(*m_window)->toPlainText(), stream.answer);
    saveShot(QStringLiteral("thinking-expanded"));
    QTest::mouseClick(thinkingLine(*m_window), Qt::LeftButton);
    QVERIFY(PromptWindows::thinkingEditor(*m_window)->isHidden());
    saveShot(QStringLiteral("thinking-answered"));
}

// A new request clears what the last one thought.
void TestWindowThinking::nextRequestStartsWithoutThinking()
{
    m_window->show();
    playOut(thinkingStreams().at(0).body, {});
    QVERIFY(!m_window->thinking().isEmpty());
    playOut(thinkingChunk(R"({"content":"Plain."})", R"("stop")") + "data: [DONE]\n\n", {});
    QCOMPARE(m_window->answer(), QStringLiteral("Plain."));
    QVERIFY(m_window->thinking().isEmpty());
    QVERIFY(!thinkingLine(*m_window) || thinkingLine(*m_window)->isHidden());
    QVERIFY(PromptWindows::thinkingEditor(*m_window)->isHidden());
}

QTEST_MAIN(TestWindowThinking)
#include "tst_windowthinking.moc"
