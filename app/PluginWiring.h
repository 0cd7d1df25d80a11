// SPDX-License-Identifier: MIT
#pragma once

class ESDPluginBase;
class QuillvanePlugin;

// Joins the plugin logic to the host connection: nine events in, eight commands out.
void wirePlugin(ESDPluginBase &connection, QuillvanePlugin &plugin);
