// SPDX-License-Identifier: MIT
#include "api/ServiceClient.h"

#include "api/QuillvaneConfig.h"

ServiceClient::ServiceClient(QObject *parent)
    : QObject(parent)
    , m_timeLimitMs(QuillvaneConfig::requestTimeLimitMs())
{
    m_clock.setSingleShot(true);
    // A coarse timer may strike up to 5 % early: the limit is the shortest a request gets.
    m_clock.setTimerType(Qt::PreciseTimer);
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
