// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

// What the status line says while a request waits for its answer: one of a few phrases, in the
// language the program speaks when it is picked.
namespace LoadingPhrase {

// Seeded with whole seconds, so requests started within the same second share a phrase.
QString pick();

} // namespace LoadingPhrase
