// SPDX-License-Identifier: MIT
#pragma once

#include "api/ChatMessage.h"
#include "api/RequestOutcome.h"
#include "api/ServiceSettings.h"

#include <QList>
#include <QObject>
#include <QString>

class QNetworkAccessManager;
class ServiceClient;

// One conversation with a service, with or without a window to show it: the prompt sent last and
// every answer to it (Try again asks for another; one is on show), the request under way, the
// model's thinking, and how each service continues: the Quillvane service on its chat page under
// the conversation's address, an OpenAI-compatible one by sending the whole exchange again.
// Each request ends with exactly one finished, after answered or failed unless it was stopped.
class Conversation final : public QObject
{
    Q_OBJECT

public:
    // Requests go through network, which outlives the conversation.
    explicit Conversation(QNetworkAccessManager &network, QObject *parent = nullptr);
    // A request still running is given up without a word: the service sees the connection end.
    ~Conversation() override;

    // A new prompt: the answers to the one before go.
    void send(const QString &prompt, const ServiceSettings &settings);
    // The prompt sent last goes again, with the same conversation before it: another answer.
    void tryAgain(const ServiceSettings &settings);
    // Gives up the request under way: what came of it stays, and it finishes as abandoned before
    // this returns. False when none runs.
    bool stop();
    // The exchange on show joins the history an OpenAI-compatible service is sent with the next
    // prompt; nothing is left to step to or to ask again until then.
    void continueHere();
    // Puts an earlier (or later) answer on show; does nothing for one that does not exist.
    void showAnswer(int index);

    bool isRunning() const { return m_running; }
    QString prompt() const { return m_sentPrompt; }
    // The answer on show, as it came (never the thinking).
    QString answer() const;
    // The thinking of the newest request, without the blank lines models open it with.
    QString thinking() const { return m_thinking; }
    // What the newest request that failed said (empty: its reply brought no answer).
    QString error() const { return m_error; }
    // How the newest request ended; Abandoned while none has.
    RequestOutcome outcome() const { return m_outcome; }
    int answerCount() const { return int(m_answers.size()); }
    int shownAnswer() const { return m_shown; }
    ServiceSettings::Service service() const { return m_service; }
    // The Quillvane service's name for the conversation of the answer on show; empty when none.
    QString conversationId() const { return m_conversationId; }
    // Whether the answer on show can be continued: on the chat page, or here.
    bool canContinue() const;
    // What an OpenAI-compatible service is sent before the next prompt.
    QList<ChatMessage> history() const { return m_history; }
    // The client of a kind of service, made when first needed; tests drive the conversation
    // through it.
    ServiceClient *client(ServiceSettings::Service service);

signals:
    void requestStarted();
    void textStreamed(const QString &piece);
    // A reply that came whole: the answer is this text now.
    void textReplaced(const QString &whole);
    void thinkingStreamed(const QString &piece);
    void answered();
    // An error, or (empty) a reply without any answer.
    void failed(const QString &error);
    // A reply has ended with a new conversation address or answer: canContinue() may differ.
    void continuationChanged();
    // Another answer is on show (stepping, or a try that brought nothing left out).
    void answerShown();
    void finished(RequestOutcome outcome);

private:
    struct Answer
    {
        QString text;
        QString conversationId;
    };

    void sendRequest(const ServiceSettings &settings);
    void connectClient(ServiceClient *client);
    void takePiece(const QString &piece);
    void takeThinking(QString piece);
    void takeWhole(const QString &whole, const QString &conversationId);
    void endReply(const QString &conversationId);
    void takeError(const QString &error);
    bool dropEmptyTry();
    void finish(RequestOutcome outcome);

    QNetworkAccessManager &m_network;
    ServiceClient *m_quillvane = nullptr;
    ServiceClient *m_openAi = nullptr;
    // The service of the newest request: it decides how the conversation continues.
    ServiceSettings::Service m_service = ServiceSettings::Service::Quillvane;
    QList<ChatMessage> m_history;
    QString m_sentPrompt;
    QList<Answer> m_answers;
    int m_shown = -1;
    QString m_conversationId;
    QString m_thinking;
    QString m_error;
    RequestOutcome m_outcome = RequestOutcome::Abandoned;
    bool m_running = false;
};
