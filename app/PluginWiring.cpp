// SPDX-License-Identifier: MIT
#include "app/PluginWiring.h"

#include "app/TerminationSignals.h"
#include "plugin/HostDevices.h"
#include "plugin/QuillvanePlugin.h"
#include "streamdeck/ESDPluginBase.h"

#include <QDebug>

// Joins the host connection, the device list and the termination signals to the plugin with Qt
// connections, keeping no state of its own. Host events run from the connection into the plugin,
// and its commands run back out through the same connection; device events pass through
// HostDevices, which passes on a key image size. main calls each function once, after building the
// objects: a second call would connect everything again, and each event would be handled twice.
void wirePlugin(ESDPluginBase &connection, QuillvanePlugin &plugin)
{
    QObject::connect(&connection, &ESDPluginBase::WillAppear, &plugin, &QuillvanePlugin::willAppear);
    QObject::connect(&connection, &ESDPluginBase::WillDisappear, &plugin, &QuillvanePlugin::willDisappear);
    QObject::connect(&connection, &ESDPluginBase::KeyDown, &plugin, &QuillvanePlugin::keyDown);
    QObject::connect(&connection, &ESDPluginBase::KeyUp, &plugin, &QuillvanePlugin::keyUp);
    QObject::connect(&connection, &ESDPluginBase::DialRotate, &plugin, &QuillvanePlugin::dialRotate);
    QObject::connect(&connection, &ESDPluginBase::DialDown, &plugin, &QuillvanePlugin::dialDown);
    QObject::connect(&connection, &ESDPluginBase::DialUp, &plugin, &QuillvanePlugin::dialUp);
    QObject::connect(&connection, &ESDPluginBase::TouchTap, &plugin, &QuillvanePlugin::touchTap);
    QObject::connect(
        &connection, &ESDPluginBase::DidReceiveGlobalSettings, &plugin, &QuillvanePlugin::didReceiveGlobalSettings);
    QObject::connect(
        &connection, &ESDPluginBase::PropertyInspectorDidAppear, &plugin, &QuillvanePlugin::propertyInspectorDidAppear);
    QObject::connect(&connection, &ESDPluginBase::PropertyInspectorDidDisappear, &plugin,
        &QuillvanePlugin::propertyInspectorDidDisappear);
    QObject::connect(&connection, &ESDPluginBase::DidReceiveSettings, &plugin, &QuillvanePlugin::didReceiveSettings);
    QObject::connect(&connection, &ESDPluginBase::SendToPlugin, &plugin, &QuillvanePlugin::sendToPlugin);
    QObject::connect(&connection, &ESDPluginBase::StreamDeckDisconnected, &plugin, &QuillvanePlugin::hostClosed);

    // qOverload picks one SetTitle by its parameter types. The strings go as non-const references,
    // which Qt cannot queue, so both objects must live on one thread for the call to be direct.
    QObject::connect(&plugin, &QuillvanePlugin::SetActionTitle, &connection,
        qOverload<QString &, QString &, ESDSDKTarget>(&ESDPluginBase::SetTitle));
    QObject::connect(
        &plugin, &QuillvanePlugin::sendToPropertyInspector, &connection, &ESDPluginBase::SendToPropertyInspector);
    QObject::connect(&plugin, &QuillvanePlugin::setGlobalSettings, &connection, &ESDPluginBase::SetGlobalSettings);
    QObject::connect(&plugin, &QuillvanePlugin::setSettings, &connection, &ESDPluginBase::SetSettings);
    QObject::connect(&plugin, &QuillvanePlugin::sendLogMessage, &connection, &ESDPluginBase::LogMessage);
    QObject::connect(&plugin, &QuillvanePlugin::setImage, &connection, &ESDPluginBase::SetImage);
    QObject::connect(&plugin, &QuillvanePlugin::showOk, &connection, &ESDPluginBase::ShowOk);
    QObject::connect(&plugin, &QuillvanePlugin::showAlert, &connection, &ESDPluginBase::ShowAlert);
    QObject::connect(&plugin, &QuillvanePlugin::setFeedback, &connection, &ESDPluginBase::SetFeedback);
    QObject::connect(
        &plugin, &QuillvanePlugin::setTriggerDescription, &connection, &ESDPluginBase::SetTriggerDescription);
}

void wireDevices(ESDPluginBase &connection, HostDevices &devices, QuillvanePlugin &plugin)
{
    // Handed over directly because devices was built before this call: a size it already holds
    // would not reach the plugin through the connection below, which carries later signals only.
    plugin.setKeyImageSize(devices.keyImageSize());
    // A new device and a changed one take the same slot, so deviceUpdated must cope with a device
    // it already knows.
    QObject::connect(&connection, &ESDPluginBase::DeviceDidConnect, &devices, &HostDevices::deviceUpdated);
    QObject::connect(&connection, &ESDPluginBase::DeviceDidChange, &devices, &HostDevices::deviceUpdated);
    QObject::connect(&connection, &ESDPluginBase::DeviceDidDisconnect, &devices, &HostDevices::deviceDisconnected);
    QObject::connect(&devices, &HostDevices::keyImageSizeChanged, &plugin, &QuillvanePlugin::setKeyImageSize);
}

void wireTermination(TerminationSignals &termination, QuillvanePlugin &plugin)
{
    // With plugin as the context object, Qt drops the connection when plugin is destroyed. In main
    // termination outlives it, and the captured reference would otherwise dangle.
    QObject::connect(&termination, &TerminationSignals::received, &plugin, [&plugin](const QString &name) {
        // noquote logs the name bare, as SIGTERM rather than "SIGTERM".
        qInfo().noquote() << "Quillvane plugin asked to end by" << name;
        plugin.streamDeckDisconnected();
    });
}
