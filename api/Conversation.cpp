// SPDX-License-Identifier: MIT
#include "api/Conversation.h"

#include "api/OpenAiApi.h"
#include "api/QuillvaneApi.h"

#include <QNetworkAccessManager>

Conversation::Conversation(QNetworkAccessManager &network, QObject *parent)
    : QObject(parent)
    , m_network(network)
{
}

// The clients abort their requests as they go; nothing they report then reaches this object.
Conversation::~Conversation()
{
    for (ServiceClient *client : {m_quillvane, m_openAi}) {
        if (!client)
            continue;
        disconnect(client, nullptr, this, nullptr);
        delete client;
    }
}

ServiceClient *Conversation::client(ServiceSettings::Service service)
{
    ServiceClient *&client = service == ServiceSettings::Service::Quillvane ? m_quillvane : m_openAi;
    if (!client) {
        if (service == ServiceSettings::Service::Quillvane)
            client = new QuillvaneApi(m_network);
        else
            client = new OpenAiApi(m_network);
        connectClient(client);
    }
    return client;
}

void Conversation::connectClient(ServiceClient *client)
{
    connect(client, &ServiceClient::errorResponse, this, &Conversation::takeError);
    connect(client, &ServiceClient::successResponse, this, &Conversation::takeWhole);
    connect(client, &ServiceClient::streamingResponse, this, &Conversation::takePiece);
    connect(client, &ServiceClient::streamingThinking, this, &Conversation::takeThinking);
    connect(client, &ServiceClient::streamingResponseFinished, this, &Conversation::endReply);
}

QString Conversation::answer() const
{
    if (m_shown >= 0 && m_shown < m_answers.size())
        return m_answers.at(m_shown).text;
    // Continued here: the answer on show is the last turn of the history.
    if (!m_history.isEmpty() && m_history.last().role == ChatMessage::Role::Assistant)
        return m_history.last().content;
    return QString();
}

bool Conversation::canContinue() const
{
    return m_service == ServiceSettings::Service::Quillvane ? !m_conversationId.isEmpty() : !answer().isEmpty();
}

void Conversation::send(const QString &prompt, const ServiceSettings &settings)
{
    m_sentPrompt = prompt;
    m_answers.clear();
    sendRequest(settings);
}

void Conversation::tryAgain(const ServiceSettings &settings)
{
    sendRequest(settings);
}

void Conversation::sendRequest(const ServiceSettings &settings)
{
    // One request at a time: the one still running is given up, and nothing more comes of it.
    if (m_running) {
        client(m_service)->cancel();
        finish(RequestOutcome::Abandoned);
    }
    m_service = settings.service;
    m_answers.append(Answer());
    m_shown = int(m_answers.size()) - 1;
    m_thinking.clear();
    m_error.clear();
    QList<ChatMessage> messages = m_service == ServiceSettings::Service::Quillvane ? QList<ChatMessage>() : m_history;
    messages.append({ChatMessage::Role::User, m_sentPrompt});
    m_running = true;
    emit requestStarted();
    client(m_service)->send(settings, messages);
}

bool Conversation::stop()
{
    if (!m_running)
        return false;
    client(m_service)->cancel();
    dropEmptyTry();
    finish(RequestOutcome::Abandoned);
    return true;
}

void Conversation::continueHere()
{
    m_history.append({ChatMessage::Role::User, m_sentPrompt});
    m_history.append({ChatMessage::Role::Assistant, answer()});
    m_answers.clear();
    m_shown = -1;
}

void Conversation::showAnswer(int index)
{
    if (index < 0 || index >= m_answers.size())
        return;
    m_shown = index;
    m_conversationId = m_answers.at(index).conversationId;
    emit answerShown();
}

// The answer grows in place in the newest try, which is the one on show while it runs.
void Conversation::takePiece(const QString &piece)
{
    if (m_answers.isEmpty()) {
        m_answers.append(Answer());
        m_shown = 0;
    }
    m_answers.last().text += piece;
    emit textStreamed(piece);
}

// Models open their thinking with a line break or two: no blank lines on top of it.
void Conversation::takeThinking(QString piece)
{
    if (m_thinking.isEmpty()) {
        qsizetype start = 0;
        while (start < piece.size() && piece.at(start).isSpace())
            ++start;
        piece.remove(0, start);
        if (piece.isEmpty())
            return;
    }
    m_thinking += piece;
    emit thinkingStreamed(piece);
}

void Conversation::takeWhole(const QString &whole, const QString &conversationId)
{
    if (m_answers.isEmpty()) {
        m_answers.append(Answer());
        m_shown = 0;
    }
    m_answers.last().text = whole;
    emit textReplaced(whole);
    endReply(conversationId);
}

// A reply without text is no answer. Its conversation address counts unless the try is left out.
void Conversation::endReply(const QString &conversationId)
{
    const bool hasAnswer = !answer().isEmpty();
    if (hasAnswer) {
        emit answered();
    } else {
        m_error.clear();
        emit failed(QString());
    }
    if (hasAnswer || !dropEmptyTry()) {
        m_conversationId = conversationId;
        if (!m_answers.isEmpty())
            m_answers.last().conversationId = conversationId;
        emit continuationChanged();
    }
    finish(hasAnswer ? RequestOutcome::Answered : RequestOutcome::Failed);
}

void Conversation::takeError(const QString &error)
{
    dropEmptyTry();
    m_error = error;
    emit failed(error);
    finish(RequestOutcome::Failed);
}

// A try that brought nothing leaves the answers as they were, the newest on show.
bool Conversation::dropEmptyTry()
{
    if (m_answers.size() < 2 || !m_answers.last().text.isEmpty())
        return false;
    m_answers.removeLast();
    showAnswer(int(m_answers.size()) - 1);
    return true;
}

void Conversation::finish(RequestOutcome outcome)
{
    if (!m_running)
        return;
    m_running = false;
    m_outcome = outcome;
    emit finished(outcome);
}
