// SPDX-License-Identifier: MIT
#include "api/ServiceClient.h"

#include "api/QuillvaneConfig.h"

ServiceClient::ServiceClient(QObject *parent)
    : QObject(parent)
    , m_timeLimitMs(QuillvaneConfig::requestTimeLimitMs())
{
    m_clock.setSingleShot(true);
    connect(&m_clock, &QTimer::timeout, this, &ServiceClient::timedOut);
}

void ServiceClient::startClock()
{
    m_clock.start(m_timeLimitMs);
}

void ServiceClient::stopClock()
{
    m_clock.stop();
}
