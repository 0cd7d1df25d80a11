// SPDX-License-Identifier: MIT
#pragma once

#include "api/ServiceClient.h"
#include "api/Utf8StreamDecoder.h"

#include <QString>

class QNetworkAccessManager;
class QNetworkReply;

// Client of the assistant service: posts one prompt and reports the streamed answer.
class QuillvaneApi final : public ServiceClient
{
    Q_OBJECT

public:
    QuillvaneApi();
    ~QuillvaneApi() override;

    void runApiCall(const QString &text, const QString &token);
    // The service keeps the conversation itself: only the newest message goes out.
    void send(const ServiceSettings &settings, const QList<ChatMessage> &conversation) override;

private slots:
    void networkReplyFinished();
    void networkReadStreamingResponse();

private:
    void refuseRedirect();
    void sendResponse(QString response, QString error, QString conversationId);
    void releaseReply();
    void finishJsonResponse(bool transferFailed);
    QString errorStatusText() const;
    QString tokenErrorText() const;

    QNetworkAccessManager *m_networkManager = nullptr;
    QNetworkReply *m_reply = nullptr;
    QString m_currentResponseText;
    QString m_currentConversationId;
    bool m_isJsonResponse = false;
    Utf8StreamDecoder m_decoder;
    // Counts runApiCall calls, so an error queued for a call that has since been replaced
    // is dropped.
    quint64 m_requestSerial = 0;
};
