// SPDX-License-Identifier: MIT
#pragma once

class ESDPluginBase;
class QuillvanePlugin;
class TerminationSignals;

// Joins the plugin logic to the host connection: nine events in, eight commands out.
void wirePlugin(ESDPluginBase &connection, QuillvanePlugin &plugin);

// The system asking the program to end takes the road of the host closing the connection.
void wireTermination(TerminationSignals &termination, QuillvanePlugin &plugin);
