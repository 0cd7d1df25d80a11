// SPDX-License-Identifier: MIT
#include "plugin/HostDevices.h"

#include "plugin/KeyImages.h"

#include <QJsonArray>
#include <QJsonValue>

namespace {

// Tracks devices by id and works out the key image size again when one is updated or removed,
// signalling only a different result. The constructor seeds the map and the size without a signal;
// later events go through update(), which rebuilds an object shaped like the host's for
// KeyImages::sizeForHost().
const QLatin1String kDevices("devices");
const QLatin1String kDevicePixelRatio("devicePixelRatio");

} // namespace

HostDevices::HostDevices(const QJsonObject &hostInfo, QObject *parent)
    : QObject(parent)
    , m_devicePixelRatio(hostInfo.value(kDevicePixelRatio).toDouble())
{
    // Keyed by id, so a host repeating a device (or an event the list already holds) counts it once.
    const QJsonArray devices = hostInfo.value(kDevices).toArray();
    for (const QJsonValue &device : devices) {
        const QJsonObject info = device.toObject();
        m_devices.insert(info.value(QLatin1String("id")).toString(), info);
    }
    m_keyImageSize = KeyImages::sizeForHost(hostInfo);
}

void HostDevices::deviceUpdated(QString &deviceId, QJsonObject &deviceInfo)
{
    m_devices.insert(deviceId, deviceInfo);
    update();
}

void HostDevices::deviceDisconnected(QString &deviceId)
{
    if (m_devices.remove(deviceId) > 0)
        update();
}

void HostDevices::update()
{
    QJsonArray devices;
    for (const QJsonObject &device : qAsConst(m_devices))
        devices.append(device);
    // With a ratio of 1, a lone device of type 0 gives 72; once one of type 2 joins, the result is
    // 144.
    const int size = KeyImages::sizeForHost({{kDevicePixelRatio, m_devicePixelRatio}, {kDevices, devices}});
    if (size == m_keyImageSize)
        return;
    m_keyImageSize = size;
    emit keyImageSizeChanged(size);
}
