// SPDX-License-Identifier: MIT
#pragma once

#include "api/ServiceClient.h"
#include "api/Utf8StreamDecoder.h"

#include <QByteArrayView>
#include <QString>

class QNetworkAccessManager;
class QNetworkReply;

// Client of the assistant service: posts one prompt and reports the streamed answer. Its
// requests go through the manager it is given, which the program shares between all clients:
// one thread and one connection cache for every window, however many come and go.
class QuillvaneApi final : public ServiceClient
{
    Q_OBJECT

public:
    explicit QuillvaneApi(QNetworkAccessManager &network, QObject *parent = nullptr);
    // Aborts a request still running: the service sees the connection end.
    ~QuillvaneApi() override;

    void runApiCall(const QString &text, const QString &token);
    // The service keeps the conversation itself: only the newest message goes out.
    void send(const ServiceSettings &settings, const QList<ChatMessage> &conversation) override;
    void cancel() override;

private slots:
    void networkReplyFinished();
    void networkReadStreamingResponse();

private:
    void timedOut() override;
    // What the body of a reply with a successful status is, as far as its bytes so far tell.
    enum class Body {
        Unknown, // nothing but white space yet: held
        Answer, // shown as it comes
        Held, // opens with "{" but is not sent as JSON: an answer, or the service's JSON error
        Json, // the service's JSON, sent as application/json: read for its "error" at the end
    };

    Body bodyFrom(QByteArrayView piece) const;
    void decideBody(QByteArrayView piece);
    void takeText(const QString &text);
    void keepForMessage(const QString &text);
    void showHeldText();
    void settleHeldBody();
    void refuseRedirect();
    void sendResponse(QString response, QString error, QString conversationId);
    void releaseReply();
    void finishJsonResponse(bool transferFailed);
    void abandonLongReply();
    QString errorStatusText() const;
    QString tokenErrorText() const;

    QNetworkAccessManager &m_network;
    QNetworkReply *m_reply = nullptr;
    QString m_currentResponseText;
    QString m_currentConversationId;
    Body m_body = Body::Unknown;
    qint64 m_bodyBytes = 0;
    Utf8StreamDecoder m_decoder;
    // Counts runApiCall calls, so an error queued for a call that has since been replaced
    // is dropped.
    quint64 m_requestSerial = 0;
};
