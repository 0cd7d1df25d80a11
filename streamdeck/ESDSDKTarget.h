// SPDX-License-Identifier: MIT
#pragma once

// Where a title or image is shown; sent as the JSON number "target".
enum ESDSDKTarget : int {
    kESDSDKTarget_HardwareAndSoftware = 0,
    kESDSDKTarget_HardwareOnly = 1,
    kESDSDKTarget_SoftwareOnly = 2,
};
