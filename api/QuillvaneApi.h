// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>
#include <QString>

class QNetworkAccessManager;
class QNetworkReply;

// Client of the assistant service: posts one prompt and reports the streamed answer.
class QuillvaneApi final : public QObject
{
    Q_OBJECT

public:
    QuillvaneApi();
    ~QuillvaneApi() override;

    void runApiCall(const QString &text, const QString &token);

signals:
    void errorResponse(QString error);
    void successResponse(QString response, QString conversation_id);
    void streamingResponse(QString additionalText);
    void streamingResponseFinished(QString conversationId);

private slots:
    void networkReplyFinished();
    void networkReadStreamingResponse();

private:
    void sendResponse(QString response, QString error, QString conversationId);

    QNetworkAccessManager *m_networkManager = nullptr;
    QNetworkReply *m_reply = nullptr;
    QString m_currentResponseText;
    QString m_currentConversationId;
    bool m_isJsonResponse = false;
};
