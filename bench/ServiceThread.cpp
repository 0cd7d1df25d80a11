// SPDX-License-Identifier: MIT
#include "ServiceThread.h"

#include <QMetaObject>

ServiceThread::ServiceThread(const Setup &setup)
{
    m_thread.start();
    m_context.moveToThread(&m_thread);
    QMetaObject::invokeMethod(
        &m_context,
        [this, &setup] {
            m_service = new LocalAssistantService;
            setup(*m_service);
            QObject::connect(m_service, &LocalAssistantService::requestReceived, m_service,
                [this](const LocalServiceRequest &request) {
                    m_lastArrivedNs.store(request.arrivedNs);
                    m_requests.fetch_add(1);
                });
            m_started = m_service->start();
            m_domain = m_service->serviceDomain();
            m_certificatePath = m_service->certificatePath();
        },
        Qt::BlockingQueuedConnection);
}

ServiceThread::~ServiceThread()
{
    QMetaObject::invokeMethod(
        &m_context, [this] { delete m_service; }, Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
}

void ServiceThread::run(const std::function<void(LocalAssistantService &)> &call)
{
    if (!m_service)
        return;
    QMetaObject::invokeMethod(
        &m_context, [this, &call] { call(*m_service); }, Qt::BlockingQueuedConnection);
}
