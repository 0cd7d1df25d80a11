// SPDX-License-Identifier: MIT
// Looks up one generic credential of the Credential Manager, as the Windows plugin's keychain
// writes them, and compares it with the secret it is given on stdin (one line), so that the
// secret itself never reaches its output:
//
//   quillvane-credential.exe <target name>  <<< secret
//
// It prints one line, {"target":..,"found":..,"same":..,"type":..,"persist":..,"comment":..,
// "bytes":..}, and exits with 0 when the credential holds exactly that secret, 1 otherwise.
#include <windows.h>
// After windows.h, whose types it uses.
#include <wincred.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

std::wstring wide(const char *text)
{
    const int size = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    std::wstring result(size_t(size > 0 ? size : 1), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text, -1, result.data(), size);
    result.resize(result.size() - 1);
    return result;
}

std::string utf8(const wchar_t *text)
{
    if (!text)
        return {};
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string result(size_t(size > 0 ? size : 1), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, result.data(), size, nullptr, nullptr);
    result.resize(result.size() - 1);
    return result;
}

// Names and comments here are ASCII; anything else is left out rather than escaped.
std::string jsonString(const std::string &text)
{
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\')
            quoted += '\\';
        if (static_cast<unsigned char>(c) >= 0x20 && static_cast<unsigned char>(c) < 0x80)
            quoted += c;
    }
    return quoted + "\"";
}

const char *persistName(DWORD persist)
{
    switch (persist) {
    case CRED_PERSIST_SESSION:
        return "session";
    case CRED_PERSIST_LOCAL_MACHINE:
        return "local machine";
    case CRED_PERSIST_ENTERPRISE:
        return "enterprise";
    default:
        return "other";
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fputs("usage: quillvane-credential.exe <target name> (the secret on stdin)\n", stderr);
        return 2;
    }
    std::string expected;
    char buffer[4096];
    if (std::fgets(buffer, sizeof buffer, stdin))
        expected = buffer;
    while (!expected.empty() && (expected.back() == '\n' || expected.back() == '\r'))
        expected.pop_back();

    const std::wstring target = wide(argv[1]);
    PCREDENTIALW credential = nullptr;
    std::string line = "{\"target\":" + jsonString(argv[1]);
    bool same = false;
    if (CredReadW(target.c_str(), CRED_TYPE_GENERIC, 0, &credential)) {
        const auto *blob = reinterpret_cast<const char *>(credential->CredentialBlob);
        same = credential->CredentialBlobSize == expected.size()
            && std::memcmp(blob, expected.data(), expected.size()) == 0;
        line += ",\"found\":true,\"same\":" + std::string(same ? "true" : "false");
        line += ",\"type\":" + jsonString(credential->Type == CRED_TYPE_GENERIC ? "generic" : "other");
        line += ",\"persist\":" + jsonString(persistName(credential->Persist));
        line += ",\"comment\":" + jsonString(utf8(credential->Comment));
        line += ",\"bytes\":" + std::to_string(credential->CredentialBlobSize);
        CredFree(credential);
    } else {
        line += ",\"found\":false,\"error\":" + std::to_string(GetLastError());
    }
    line += "}\n";
    std::fputs(line.c_str(), stdout);
    return same ? 0 : 1;
}
