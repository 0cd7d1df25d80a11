// SPDX-License-Identifier: MIT
#pragma once

#include "api/Utf8StreamDecoder.h"

#include <QObject>
#include <QString>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;

// Client of the assistant service: posts one prompt and reports the streamed answer. Its
// requests go through the manager it is given, which the program shares between all clients:
// one thread and one connection cache for every window, however many come and go.
class QuillvaneApi final : public QObject
{
    Q_OBJECT

public:
    explicit QuillvaneApi(QNetworkAccessManager &network, QObject *parent = nullptr);
    // Aborts a request still running: the service sees the connection end.
    ~QuillvaneApi() override;

    void runApiCall(const QString &text, const QString &token);

    // How long a request may go without receiving a byte before it ends with an error: 60 s.
    // Tests shorten it; it applies from the next runApiCall.
    void setTransferTimeout(int milliseconds) { m_transferTimeoutMs = milliseconds; }

signals:
    void errorResponse(QString error);
    void successResponse(QString response, QString conversation_id);
    void streamingResponse(QString additionalText);
    void streamingResponseFinished(QString conversationId);

private slots:
    void networkReplyFinished();
    void networkReadStreamingResponse();
    void networkReplyRedirected(const QUrl &target);

private:
    void sendResponse(QString response, QString error, QString conversationId);
    void releaseReply();
    void finishJsonResponse(bool transferFailed);
    void abandonLongReply();
    QString errorStatusText() const;
    QString statusWording() const;
    QString tokenErrorText() const;

    QNetworkAccessManager &m_network;
    QNetworkReply *m_reply = nullptr;
    QString m_currentResponseText;
    QString m_currentConversationId;
    bool m_isJsonResponse = false;
    qint64 m_bodyBytes = 0;
    Utf8StreamDecoder m_decoder;
    // Where the current request was sent; a redirect is followed only within its origin.
    QUrl m_requestUrl;
    int m_transferTimeoutMs = 60000;
    // Counts runApiCall calls, so an error queued for a call that has since been replaced
    // is dropped.
    quint64 m_requestSerial = 0;
};
