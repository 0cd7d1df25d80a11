// SPDX-License-Identifier: MIT
// Placeholder: the service client is implemented on its own branch.
#include "api/QuillvaneApi.h"

#include <QNetworkAccessManager>

QuillvaneApi::QuillvaneApi()
    : m_networkManager(new QNetworkAccessManager)
{
}

QuillvaneApi::~QuillvaneApi()
{
    delete m_networkManager;
}

void QuillvaneApi::runApiCall(const QString &, const QString &) {}
void QuillvaneApi::networkReplyFinished() {}
void QuillvaneApi::networkReadStreamingResponse() {}
void QuillvaneApi::sendResponse(QString, QString, QString) {}
