// SPDX-License-Identifier: MIT
#pragma once

#include <QJsonObject>
#include <QMap>
#include <QObject>
#include <QString>

// The devices the host has told of, from -info on and through its device events, and the side
// of the key images that suits them all (KeyImages::sizeForHost).
class HostDevices final : public QObject
{
    Q_OBJECT
public:
    explicit HostDevices(const QJsonObject &hostInfo, QObject *parent = nullptr);

    int keyImageSize() const { return m_keyImageSize; }

signals:
    void keyImageSizeChanged(int pixels);

public slots:
    // deviceDidConnect, and deviceDidChange (Stream Deck 7.0: the device's name or size changed).
    void deviceUpdated(QString &deviceId, QJsonObject &deviceInfo);
    void deviceDisconnected(QString &deviceId);

private:
    void update();

    double m_devicePixelRatio = 0;
    QMap<QString, QJsonObject> m_devices;
    int m_keyImageSize = 0;
};
