// SPDX-License-Identifier: MIT
#pragma once

class ESDPluginBase;
class HostDevices;
class QuillvanePlugin;
class TerminationSignals;

// Joins the plugin logic to the host connection: nine events in, eight commands out.
void wirePlugin(ESDPluginBase &connection, QuillvanePlugin &plugin);

// The host's device events keep the key images at the size of the devices connected now.
void wireDevices(ESDPluginBase &connection, HostDevices &devices, QuillvanePlugin &plugin);

// The system asking the program to end takes the road of the host closing the connection.
void wireTermination(TerminationSignals &termination, QuillvanePlugin &plugin);
