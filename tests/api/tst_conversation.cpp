// SPDX-License-Identifier: MIT
// A conversation with no window, against the local service over real HTTPS: how each kind of
// service continues, the tries and their answers, stopping, and the ways a request fails.
#include "api/Conversation.h"

#include "LocalAssistantService.h"

#include <QJsonArray>
#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QTest>

namespace {

using Mode = LocalAssistantService::Mode;
using OpenAiMode = LocalAssistantService::OpenAiMode;
using Service = ServiceSettings::Service;

// initTestCase gives the service this token and the key below, and settingsFor sends the same two,
// so a request is refused only where a test's mode asks for it.
const QString kToken = QStringLiteral("conversation-token-7a1c");
const QString kKey = QStringLiteral("sk-conversation-3b9d");

// What a request carried: the messages sent to an OpenAI-compatible service, or the one prompt
// of the Quillvane service.
QStringList sent(const LocalServiceRequest &request)
{
    // The path alone tells the two services apart. The single prompt is wrapped in a list so that
    // both kinds compare against a QStringList.
    if (!request.path().startsWith("/v1/"))
        return {request.prompt()};
    QStringList contents;
    // Roles are dropped and the order is kept. A message without a text content adds an empty
    // string, so the length still equals the number of messages.
    for (const QJsonValue &message : request.json().value("messages").toArray())
        contents.append(message.toObject().value("content").toString());
    return contents;
}

// Works out the expected answer from the request the service really received. For an
// OpenAI-compatible service that is the whole JSON body, so the history sent along can count too.
QString answerTo(const LocalServiceRequest &request)
{
    return request.path().startsWith("/v1/") ? LocalAssistantService::openAiAnswerFor(request.json())
                                             : LocalAssistantService::answerFor(request.prompt());
}

// The outcome is the first argument of finished, and at counts its emissions from 0. The signal
// must have come already, so callers wait for it first.
RequestOutcome outcomeOf(const QSignalSpy &finished, int at)
{
    return finished.at(at).at(0).value<RequestOutcome>();
}

} // namespace

// Lets a RequestOutcome travel in a QVariant, which the spies and the data columns rely on. The
// macro has to stand at global scope, hence after the unnamed namespace.
Q_DECLARE_METATYPE(RequestOutcome)

class TestConversation final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void continuesByItsServicesRule_data();
    void continuesByItsServicesRule();
    void tryAgainKeepsEachAnswer_data();
    void tryAgainKeepsEachAnswer();
    void stopKeepsWhatCame_data();
    void stopKeepsWhatCame();
    void failureEndsAsFailed_data();
    void failureEndsAsFailed();

private:
    ServiceSettings settingsFor(Service service) const;
    // Sets the mode of the service's own API: a Mode for the Quillvane service, an OpenAiMode
    // for the other.
    void setMode(Service service, int mode);

    // Shared by all tests, so a mode set by one row would last into the next if init did not set
    // it back. Each test makes its own Conversation, which ends before these two members do.
    LocalAssistantService m_service;
    QNetworkAccessManager m_network;
};

// Runs once before the tests, and a failure here keeps them from running. The environment is set
// after the service has started and before any Conversation exists.
void TestConversation::initTestCase()
{
    qRegisterMetaType<RequestOutcome>();
    QVERIFY2(m_service.start(), qPrintable(m_service.errorString()));
    m_service.setToken(kToken);
    m_service.setOpenAiKey(kKey);
    qputenv("QUILLVANE_CA_CERTIFICATES", m_service.certificatePath().toLocal8Bit());
    qputenv("QUILLVANE_SERVICE_DOMAIN", m_service.serviceDomain().toUtf8());
}

// QtTest calls this before every data row, not just once per test function.
void TestConversation::init()
{
    m_service.setMode(Mode::Answer);
    m_service.setOpenAiMode(OpenAiMode::Answer);
}

// Fills in the details of both services whichever is chosen, so service is the only thing that
// differs between rows.
ServiceSettings TestConversation::settingsFor(Service service) const
{
    ServiceSettings settings;
    settings.service = service;
    settings.quillvaneToken = kToken;
    settings.openAiBaseUrl = m_service.openAiBaseUrl();
    settings.openAiModel = QStringLiteral("local-small");
    settings.openAiApiKey = kKey;
    return settings;
}

// The mode comes as an int because one data column holds values of two enums. The cast checks
// nothing: a row must pair each service with a mode of its own enum.
void TestConversation::setMode(Service service, int mode)
{
    if (service == Service::Quillvane)
        m_service.setMode(Mode(mode));
    else
        m_service.setOpenAiMode(OpenAiMode(mode));
}

void TestConversation::continuesByItsServicesRule_data()
{
    QTest::addColumn<Service>("service");
    QTest::newRow("Quillvane service: its conversation address") << Service::Quillvane;
    QTest::newRow("OpenAI-compatible service: the history sent again") << Service::OpenAi;
}

// The Quillvane service keeps the conversation itself under the address it names: only the
// newest prompt goes out. An OpenAI-compatible service is sent every exchange continued here.
void TestConversation::continuesByItsServicesRule()
{
    QFETCH(Service, service);
    const ServiceSettings settings = settingsFor(service);
    Conversation conversation(m_network);
    QSignalSpy finished(&conversation, &Conversation::finished);
    QSignalSpy continuation(&conversation, &Conversation::continuationChanged);

    conversation.send(QStringLiteral("first"), settings);
    // Read before the event loop has run, so send itself must mark the conversation as running.
    // The wait below counts only signals that come after it begins, so finished must not be
    // emitted inside send either.
    QVERIFY(conversation.isRunning());
    QVERIFY(finished.wait(15000));
    QCOMPARE(outcomeOf(finished, 0), RequestOutcome::Answered);
    QCOMPARE(continuation.size(), 1);
    QCOMPARE(sent(m_service.lastRequest()), QStringList{"first"});
    const QString first = conversation.answer();
    QCOMPARE(first, answerTo(m_service.lastRequest()));
    QVERIFY(conversation.canContinue());
    QCOMPARE(conversation.prompt(), QStringLiteral("first"));
    if (service == Service::Quillvane) {
        QVERIFY(!conversation.conversationId().isEmpty());
        QCOMPARE(conversation.conversationId(), m_service.lastConversationId());
    } else {
        // Only the service without a conversation address needs this: it moves the finished
        // exchange into the history, which the next send carries in front of its prompt.
        conversation.continueHere();
        // The answer stays on show, with nothing to step to or ask again.
        QCOMPARE(conversation.answer(), first);
        QCOMPARE(conversation.answerCount(), 0);
        // The outer parentheses keep the commas inside the braces from splitting the macro's
        // arguments.
        QCOMPARE(conversation.history(),
            (QList<ChatMessage>{{ChatMessage::Role::User, "first"}, {ChatMessage::Role::Assistant, first}}));
    }

    conversation.send(QStringLiteral("second"), settings);
    QVERIFY(finished.wait(15000));
    QCOMPARE(outcomeOf(finished, 1), RequestOutcome::Answered);
    // With the OpenAI-compatible service the second request holds three messages: the first
    // prompt, its answer and the new prompt. The Quillvane service gets just the new one.
    const QStringList carried
        = service == Service::Quillvane ? QStringList{"second"} : QStringList{"first", first, "second"};
    QCOMPARE(sent(m_service.lastRequest()), carried);
    QCOMPARE(conversation.answer(), answerTo(m_service.lastRequest()));
    // A new prompt starts its own set of tries, so the count is 1 and not 2, even for the
    // Quillvane service, where continueHere was not called.
    QCOMPARE(conversation.answerCount(), 1);
    if (service == Service::Quillvane)
        QCOMPARE(conversation.conversationId(), m_service.lastConversationId());
}

void TestConversation::tryAgainKeepsEachAnswer_data()
{
    QTest::addColumn<Service>("service");
    QTest::addColumn<int>("secondMode");
    QTest::addColumn<RequestOutcome>("secondOutcome");
    QTest::addColumn<int>("answers");

    QTest::newRow("Quillvane service, another answer")
        << Service::Quillvane << int(Mode::Echo) << RequestOutcome::Answered << 2;
    QTest::newRow("OpenAI-compatible service, another answer")
        << Service::OpenAi << int(OpenAiMode::Echo) << RequestOutcome::Answered << 2;
    // The second try fails, so the number of answers falls back from 2 to 1.
    QTest::newRow("a try that brings nothing is left out")
        << Service::Quillvane << int(Mode::Empty) << RequestOutcome::Failed << 1;
}

// Try again asks the same again and keeps the answer before: the newest is on show, and
// stepping back shows the earlier one with the conversation it began.
void TestConversation::tryAgainKeepsEachAnswer()
{
    QFETCH(Service, service);
    QFETCH(int, secondMode);
    QFETCH(RequestOutcome, secondOutcome);
    QFETCH(int, answers);
    const ServiceSettings settings = settingsFor(service);
    Conversation conversation(m_network);
    QSignalSpy finished(&conversation, &Conversation::finished);
    QSignalSpy shown(&conversation, &Conversation::answerShown);

    const QString prompt = QStringLiteral("Summarise the minutes");
    conversation.send(prompt, settings);
    QVERIFY(finished.wait(15000));
    const QString first = conversation.answer();
    const QString firstId = conversation.conversationId();
    QVERIFY(!first.isEmpty());
    QCOMPARE(conversation.answerCount(), 1);

    // Changed only after the first answer is in, so that the second try brings a different text.
    setMode(service, secondMode);
    conversation.tryAgain(settings);
    // The new try takes its place at once, before anything of it has arrived.
    QCOMPARE(conversation.answerCount(), 2);
    QVERIFY(finished.wait(15000));
    QCOMPARE(outcomeOf(finished, 1), secondOutcome);
    QCOMPARE(sent(m_service.lastRequest()), QStringList{prompt});
    QCOMPARE(conversation.answerCount(), answers);
    // Positions count from 0, so the newest of two answers is at 1 and a lone answer is at 0.
    QCOMPARE(conversation.shownAnswer(), answers - 1);
    // The empty try has been removed again. answerShown comes once, since the view goes back to
    // the first answer, and the conversation's address goes back with it.
    if (answers == 1) {
        QCOMPARE(shown.size(), 1);
        QCOMPARE(conversation.answer(), first);
        QCOMPARE(conversation.conversationId(), firstId);
        return;
    }
    const QString second = conversation.answer();
    // Echoed: the prompt itself.
    QCOMPARE(second, prompt);
    // If both answers were the same, the steps back and forth below would prove nothing.
    QVERIFY(second != first);
    // An answer that arrives by itself does not emit answerShown. Only a move to another kept
    // answer does, as the steps below show.
    QCOMPARE(shown.size(), 0);

    conversation.showAnswer(0);
    QCOMPARE(shown.size(), 1);
    QCOMPARE(conversation.shownAnswer(), 0);
    QCOMPARE(conversation.answer(), first);
    QCOMPARE(conversation.conversationId(), firstId);
    // Only 0 and 1 exist here. A position past the end is ignored: no signal comes and the same
    // answer stays on show.
    conversation.showAnswer(2);
    QCOMPARE(shown.size(), 1);
    QCOMPARE(conversation.answer(), first);
    conversation.showAnswer(1);
    QCOMPARE(conversation.answer(), second);
}

void TestConversation::stopKeepsWhatCame_data()
{
    QTest::addColumn<Service>("service");
    QTest::addColumn<int>("mode");
    QTest::newRow("Quillvane service") << Service::Quillvane << int(Mode::Slow);
    QTest::newRow("OpenAI-compatible service") << Service::OpenAi << int(OpenAiMode::Slow);
}

// Stopped, the request ends as abandoned before stop returns; what came stays, the service sees
// the connection end, and nothing more is reported.
void TestConversation::stopKeepsWhatCame()
{
    QFETCH(Service, service);
    QFETCH(int, mode);
    setMode(service, mode);
    Conversation conversation(m_network);
    QSignalSpy pieces(&conversation, &Conversation::textStreamed);
    QSignalSpy finished(&conversation, &Conversation::finished);
    QSignalSpy answered(&conversation, &Conversation::answered);
    QSignalSpy failed(&conversation, &Conversation::failed);
    QSignalSpy abandoned(&m_service, &LocalAssistantService::replyAbandoned);

    // With nothing running, stop has nothing to end and says so by returning false. The same holds
    // after the request was stopped, further down.
    QVERIFY(!conversation.stop());
    conversation.send(QStringLiteral("Take your time"), settingsFor(service));
    // Waits for a first piece, so that there is text to keep when the request is stopped.
    QVERIFY(pieces.wait(15000));
    QVERIFY(conversation.isRunning());
    QVERIFY(conversation.stop());
    // The event loop has not run since stop was called, so this signal must have been emitted
    // inside it.
    QCOMPARE(finished.size(), 1);
    QCOMPARE(outcomeOf(finished, 0), RequestOutcome::Abandoned);
    QCOMPARE(conversation.outcome(), RequestOutcome::Abandoned);
    QVERIFY(!conversation.isRunning());
    QVERIFY(!conversation.stop());

    QString came;
    // Reading through a const reference keeps the loop from detaching, and so copying, the spy's
    // list.
    for (const QList<QVariant> &piece : std::as_const(pieces))
        came += piece.at(0).toString();
    QVERIFY(!came.isEmpty());
    QCOMPARE(conversation.answer(), came);
    // The service learns of the closed connection only through the event loop, so this has to be
    // waited for.
    QTRY_COMPARE_WITH_TIMEOUT(abandoned.size(), 1, 15000);
    const qsizetype piecesThen = pieces.size();
    // Gives late signals 300 ms to appear. Neither answered nor failed may follow, because an
    // abandoned request is neither of them.
    QTest::qWait(300);
    QCOMPARE(pieces.size(), piecesThen);
    QCOMPARE(finished.size(), 1);
    QCOMPARE(answered.size(), 0);
    QCOMPARE(failed.size(), 0);
}

void TestConversation::failureEndsAsFailed_data()
{
    QTest::addColumn<Service>("service");
    QTest::addColumn<int>("mode");
    // Whether error() holds words afterwards. The empty reply fails too, but with an empty error
    // text.
    QTest::addColumn<bool>("saysWhy");
    QTest::addColumn<bool>("keepsText");

    QTest::newRow("Quillvane service, wrong token") << Service::Quillvane << int(Mode::Unauthorized) << true << false;
    QTest::newRow("Quillvane service, empty reply") << Service::Quillvane << int(Mode::Empty) << false << false;
    QTest::newRow("OpenAI-compatible service, server error")
        << Service::OpenAi << int(OpenAiMode::ServerError) << true << false;
    // The only row in which text arrived before the failure, and that text must still be there
    // afterwards.
    QTest::newRow("OpenAI-compatible service, cut short") << Service::OpenAi << int(OpenAiMode::Cut) << true << true;
}

// An error, or a reply without any answer, ends the request as failed, once, with the words of
// the error kept for a window that opens afterwards; an answer cut short stays.
void TestConversation::failureEndsAsFailed()
{
    QFETCH(Service, service);
    QFETCH(int, mode);
    QFETCH(bool, saysWhy);
    QFETCH(bool, keepsText);
    setMode(service, mode);
    Conversation conversation(m_network);
    QSignalSpy finished(&conversation, &Conversation::finished);
    QSignalSpy answered(&conversation, &Conversation::answered);
    QSignalSpy failed(&conversation, &Conversation::failed);

    conversation.send(QStringLiteral("Will this work?"), settingsFor(service));
    QVERIFY(finished.wait(15000));
    QCOMPARE(outcomeOf(finished, 0), RequestOutcome::Failed);
    QCOMPARE(conversation.outcome(), RequestOutcome::Failed);
    QCOMPARE(failed.size(), 1);
    QCOMPARE(answered.size(), 0);
    // The signal's argument and the stored error must be the same words, so a window that missed
    // the signal can read them later.
    QCOMPARE(failed.at(0).at(0).toString(), conversation.error());
    QCOMPARE(!conversation.error().isEmpty(), saysWhy);
    QCOMPARE(!conversation.answer().isEmpty(), keepsText);
    QVERIFY(!conversation.isRunning());
    // Leaves time for a second finished signal, which would raise the count to 2.
    QTest::qWait(100);
    QCOMPARE(finished.size(), 1);
}

// Runs the tests with an event loop but no GUI, so no display is needed. The include after it
// brings in the moc output for the Q_OBJECT class defined in this source file.
QTEST_GUILESS_MAIN(TestConversation)
#include "tst_conversation.moc"
