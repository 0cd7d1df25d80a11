// SPDX-License-Identifier: MIT
#pragma once

#include "api/ChatCompletionStream.h"
#include "api/ServiceClient.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;

// Client of any service that speaks the OpenAI chat-completions API (OpenAI itself, Ollama,
// LM Studio, llama.cpp's server, vLLM, hosted gateways): posts the conversation and streams
// the answer. Only an answer the service ends as whole ("stop") finishes; one that ends
// otherwise (its length limit, its content filter, the connection) ends with an error that says
// so, and the text that came stays with the receiver.
class OpenAiApi final : public ServiceClient
{
    Q_OBJECT

public:
    // Requests go through network, which outlives this client.
    explicit OpenAiApi(QNetworkAccessManager &network, QObject *parent = nullptr);
    // Aborts a request still running: the service sees the connection end.
    ~OpenAiApi() override;

    void send(const ServiceSettings &settings, const QList<ChatMessage> &conversation) override;
    void cancel() override;

    // {"model", "stream": true, "messages": [{"role", "content"}, ...]} as compact JSON, the
    // standing instructions as the first message (role "system") and the key's "temperature"
    // when the settings hold them.
    static QByteArray requestBody(const ServiceSettings &settings, const QList<ChatMessage> &conversation);
    static QString cutShortText();
    // What the window says under an answer the service ended without its being whole ("length",
    // "content_filter", no finish reason); empty for a whole one.
    static QString endingNote(const ChatCompletionStream &stream);

private:
    void timedOut() override;
    void readPiece();
    void passOnThinking();
    void replyFinished();
    void refuseRedirect();
    void abandonLongReply();
    void endWithAnswer();
    void endWithError(const QString &text);
    void releaseReply();

    QNetworkAccessManager &m_network;
    QNetworkReply *m_reply = nullptr;
    ChatCompletionStream m_stream;
    QUrl m_endpoint;
    // Some of the answer has reached the receiver.
    bool m_answered = false;
    qint64 m_bodyBytes = 0;
    // Counts requests, so a refusal queued for one that has since been replaced is dropped.
    quint64 m_requestSerial = 0;
};
