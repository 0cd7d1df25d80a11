// SPDX-License-Identifier: MIT
#pragma once

#include "LocalAssistantService.h"

#include <QObject>
#include <QThread>

#include <atomic>
#include <functional>

// The local assistant service on a thread of its own, as a service on another machine would be:
// its work does not wait for the plugin's event loop, nor the plugin's for it. Every request it
// receives is stamped with the moment its first bytes arrived.
class ServiceThread final
{
public:
    using Setup = std::function<void(LocalAssistantService &)>;

    // setup configures the service on its thread before it starts listening.
    explicit ServiceThread(const Setup &setup);
    ~ServiceThread();
    ServiceThread(const ServiceThread &) = delete;
    ServiceThread &operator=(const ServiceThread &) = delete;

    bool started() const { return m_started; }
    QString serviceDomain() const { return m_domain; }
    QString certificatePath() const { return m_certificatePath; }

    // std::chrono::steady_clock nanoseconds of the newest request's first bytes; 0 before any.
    qint64 lastRequestArrivedNs() const { return m_lastArrivedNs.load(); }
    int requestCount() const { return m_requests.load(); }

    // Runs call on the service's thread and waits for it.
    void run(const std::function<void(LocalAssistantService &)> &call);

private:
    QThread m_thread;
    QObject m_context;
    LocalAssistantService *m_service = nullptr;
    bool m_started = false;
    QString m_domain;
    QString m_certificatePath;
    std::atomic<qint64> m_lastArrivedNs{0};
    std::atomic<int> m_requests{0};
};
