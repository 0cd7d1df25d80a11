// SPDX-License-Identifier: MIT
// The application the user writes in, for the run of the Windows plugin under Wine: one window
// with a multi-line EDIT control holding three paragraphs, the middle one selected and the
// keyboard focus in the control, as a user leaves it before pressing a prompt key.
//
//   quillvane-testpad.exe [--clipboard text|bitmap]
//
// Before the window shows it fills the clipboard: with a text, or with a bitmap only, as Print
// Screen leaves it. It prints "READY" once its window is in the foreground, then takes commands
// on stdin, one a line, and answers each with one line on stdout:
//   report                  {"text":..,"selected":..,"foreground":..,"focusInEdit":..,
//                            "clipboard":{"formats":"<ids and names>","text":..,"bitmap":"<w>x<h> <rrggbb>"|null}}
//   select                  its window to the front, the middle paragraph selected again
//   clipboard text|bitmap   the clipboard filled again
//   close <title>           asks each visible window of that title to close, as its close button would
//   console                 starts a long job (ping) in a console window of its own, titled "Quillvane Console Job"
//   front <title>           brings the visible window of that title to the front
//   console end             ends the console's job
//   quit
// The report's "foregroundClass" is the foreground window's class, its "job" null (none started),
// "running" or "ended <exit code>".
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <string>

namespace {

constexpr UINT kCommand = WM_APP + 1;
constexpr wchar_t kTitle[] = L"Quillvane Test Pad";
constexpr wchar_t kFirst[] = L"Notes from the Tuesday meeting.\r\n";
constexpr wchar_t kMiddle[] = L"the budget are approved but the timeline it slip two week because of vendor";
constexpr wchar_t kLast[] = L"\r\nNext meeting on Friday.";
constexpr wchar_t kClipboardText[] = L"What the user copied before: \u00e9t\u00e9 \u2603";
constexpr wchar_t kConsoleTitle[] = L"Quillvane Console Job";
constexpr int kBitmapWidth = 64;
constexpr int kBitmapHeight = 48;
constexpr COLORREF kBitmapColour = RGB(0x20, 0x80, 0xc0);

HWND s_window = nullptr;
HWND s_edit = nullptr;
HANDLE s_job = nullptr;

std::string utf8(const std::wstring &text)
{
    // WideCharToMultiByte treats a length of zero as an error, so empty text is answered here.
    if (text.empty())
        return {};
    // The first call only measures. With an explicit length no terminator is counted, so size is
    // exactly the bytes the second call writes.
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
    std::string bytes(size_t(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), bytes.data(), size, nullptr, nullptr);
    return bytes;
}

// Escapes what JSON demands and passes bytes from 0x80 up as raw UTF-8. Since line breaks are
// escaped too, a report stays on one line however many paragraphs it carries.
std::string jsonString(const std::wstring &text)
{
    std::string quoted = "\"";
    for (const char c : utf8(text)) {
        if (c == '"' || c == '\\') {
            quoted += '\\';
            // char may be signed, so without the cast the bytes of a multi-byte character would
            // count as negative and be escaped one by one.
            quoted += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", unsigned(c));
            quoted += escape;
        } else {
            quoted += c;
        }
    }
    return quoted + "\"";
}

void answer(const std::string &line)
{
    std::fputs((line + "\n").c_str(), stdout);
    // Into a pipe stdout is fully buffered; without the flush the other side would wait for an
    // answer that is still in the buffer.
    std::fflush(stdout);
}

std::wstring windowText(HWND window)
{
    // One place more than the reported length, for the terminator that GetWindowTextW writes. The
    // resize then cuts the string to the characters really copied, or to nothing if the call
    // fails.
    std::wstring text(size_t(GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(size_t(GetWindowTextW(window, text.data(), int(text.size()))));
    return text;
}

void selectMiddle()
{
    const std::wstring first(kFirst);
    const std::wstring middle(kMiddle);
    // Start and end count UTF-16 units from the beginning of the text. The first paragraph has 33
    // and the middle one 75, so the selection runs from 33 to 108, the end not included.
    SendMessageW(s_edit, EM_SETSEL, first.size(), first.size() + middle.size());
    SetForegroundWindow(s_window);
    SetFocus(s_edit);
}

void fillClipboardWithText()
{
    // sizeof counts the terminating null as well, which CF_UNICODETEXT needs to mark the end of
    // the text.
    const size_t bytes = sizeof kClipboardText;
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes);
    CopyMemory(GlobalLock(memory), kClipboardText, bytes);
    GlobalUnlock(memory);
    // Once this succeeds the memory belongs to the system, so it is not freed here. The clipboard
    // must already be open and emptied, which fillClipboard() sees to.
    SetClipboardData(CF_UNICODETEXT, memory);
}

// A device-independent bitmap, bottom-up, 24 bits a pixel, rows padded to four bytes: what
// Windows makes of a screenshot for the applications that read images.
void fillClipboardWithBitmap()
{
    // 64 pixels take 192 bytes, already a multiple of four, so the stride is 192; a width of 65
    // would give 195, rounded up to 196.
    constexpr DWORD kStride = (kBitmapWidth * 3 + 3) & ~3;
    constexpr DWORD kSize = sizeof(BITMAPINFOHEADER) + kStride * kBitmapHeight;
    // Zeroed memory leaves the header fields not set below at zero, among them the colour counts.
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, kSize);
    auto *header = static_cast<BITMAPINFOHEADER *>(GlobalLock(memory));
    header->biSize = sizeof(BITMAPINFOHEADER);
    header->biWidth = kBitmapWidth;
    header->biHeight = kBitmapHeight;
    header->biPlanes = 1;
    header->biBitCount = 24;
    header->biCompression = BI_RGB;
    header->biSizeImage = kStride * kBitmapHeight;
    // At 24 bits a pixel there is no colour table, so the pixels follow the header directly.
    auto *bits = reinterpret_cast<BYTE *>(header + 1);
    for (DWORD row = 0; row < DWORD(kBitmapHeight); ++row) {
        for (DWORD column = 0; column < DWORD(kBitmapWidth); ++column) {
            BYTE *pixel = bits + row * kStride + column * 3;
            // A DIB stores blue first: the colour 2080c0 lies in memory as c0 80 20.
            pixel[0] = GetBValue(kBitmapColour);
            pixel[1] = GetGValue(kBitmapColour);
            pixel[2] = GetRValue(kBitmapColour);
        }
    }
    GlobalUnlock(memory);
    SetClipboardData(CF_DIB, memory);
}

bool fillClipboard(const std::string &kind)
{
    // An unknown kind is refused before the clipboard is opened, so its contents stay as they
    // were.
    if (kind != "text" && kind != "bitmap")
        return false;
    if (!OpenClipboard(s_window))
        return false;
    // Emptying also makes s_window the clipboard's owner, which SetClipboardData relies on.
    EmptyClipboard();
    if (kind == "text")
        fillClipboardWithText();
    else
        fillClipboardWithBitmap();
    CloseClipboard();
    return true;
}

std::string clipboardBitmap()
{
    // The system makes CF_BITMAP from the CF_DIB that was put there. The handle stays the
    // clipboard's property, so it is read but not deleted, and the clipboard must be open
    // meanwhile.
    auto *bitmap = static_cast<HBITMAP>(GetClipboardData(CF_BITMAP));
    BITMAP info{};
    if (!bitmap || !GetObjectW(bitmap, sizeof info, &info))
        return "null";
    HDC paint = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(paint, bitmap);
    // One pixel from the middle stands for the whole picture: for the bitmap made above that is
    // (32, 24), and the answer reads "64x48 2080c0".
    const COLORREF pixel = GetPixel(paint, info.bmWidth / 2, info.bmHeight / 2);
    // The bitmap has to leave the device context before that is deleted, as it belongs to the
    // clipboard.
    SelectObject(paint, old);
    DeleteDC(paint);
    char text[48];
    std::snprintf(text, sizeof text, "\"%ldx%ld %02x%02x%02x\"", info.bmWidth, info.bmHeight,
        unsigned(GetRValue(pixel)), unsigned(GetGValue(pixel)), unsigned(GetBValue(pixel)));
    return text;
}

// Registered formats by name, the system's own by number (1 text, 2 bitmap, 8 DIB, 13 Unicode text).
std::wstring clipboardFormats()
{
    std::wstring formats;
    // Zero starts the walk and zero ends it; each format found is the key to the next one. The
    // walk needs the clipboard open.
    for (UINT format = EnumClipboardFormats(0); format != 0; format = EnumClipboardFormats(format)) {
        wchar_t name[128];
        const int length = GetClipboardFormatNameW(format, name, 128);
        formats += (formats.empty() ? L"" : L" ")
            + (length > 0 ? std::wstring(name, size_t(length)) : std::to_wstring(format));
    }
    return formats;
}

std::string clipboardReport()
{
    if (!OpenClipboard(s_window))
        return "null";
    // Stays the JSON null when the clipboard has no text, which tells that case from an empty
    // text, written as "".
    std::string text = "null";
    if (HANDLE memory = GetClipboardData(CF_UNICODETEXT)) {
        text = jsonString(static_cast<const wchar_t *>(GlobalLock(memory)));
        GlobalUnlock(memory);
    }
    const std::string bitmap = clipboardBitmap();
    const std::string formats = jsonString(clipboardFormats());
    CloseClipboard();
    return "{\"formats\":" + formats + ",\"text\":" + text + ",\"bitmap\":" + bitmap + "}";
}

std::wstring className(HWND window)
{
    wchar_t name[256];
    const int length = GetClassNameW(window, name, 256);
    return std::wstring(name, size_t(length > 0 ? length : 0));
}

std::string jobState()
{
    DWORD code = 0;
    if (!s_job || !GetExitCodeProcess(s_job, &code))
        return "null";
    return code == STILL_ACTIVE ? "\"running\"" : "\"ended " + std::to_string(code) + "\"";
}

HWND visibleWindow(const std::wstring &title)
{
    struct Search
    {
        std::wstring title;
        HWND found = nullptr;
    } search{title};
    EnumWindows(
        [](HWND window, LPARAM data) -> BOOL {
            auto *wanted = reinterpret_cast<Search *>(data);
            if (IsWindowVisible(window) && windowText(window) == wanted->title) {
                wanted->found = window;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// A job in the foreground of a console of its own, as a user leaves a long ping running; the
// console's window (conhost's) shows once the job has started.
bool startConsoleJob()
{
    if (s_job)
        return false;
    wchar_t command[] = L"ping.exe -n 600 127.0.0.1";
    wchar_t title[std::size(kConsoleTitle)];
    std::copy(std::begin(kConsoleTitle), std::end(kConsoleTitle), title);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.lpTitle = title;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(
            nullptr, command, nullptr, nullptr, FALSE, CREATE_NEW_CONSOLE, nullptr, nullptr, &startup, &process))
        return false;
    CloseHandle(process.hThread);
    s_job = process.hProcess;
    for (int i = 0; i < 100 && !visibleWindow(kConsoleTitle); ++i)
        Sleep(100);
    return visibleWindow(kConsoleTitle) != nullptr;
}

bool endConsoleJob()
{
    if (!s_job)
        return false;
    TerminateProcess(s_job, 1);
    WaitForSingleObject(s_job, 5000);
    CloseHandle(s_job);
    s_job = nullptr;
    return true;
}

std::string report()
{
    DWORD start = 0;
    DWORD end = 0;
    SendMessageW(s_edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    const std::wstring text = windowText(s_edit);
    const std::wstring selected = text.substr(start, end - start);
    HWND foreground = GetForegroundWindow();
    GUITHREADINFO focus{};
    focus.cbSize = sizeof focus;
    GetGUIThreadInfo(0, &focus);
    return "{\"text\":" + jsonString(text) + ",\"selected\":" + jsonString(selected)
        + ",\"foreground\":" + jsonString(foreground ? windowText(foreground) : std::wstring())
        + ",\"foregroundClass\":" + jsonString(foreground ? className(foreground) : std::wstring())
        + ",\"focusInEdit\":" + (focus.hwndFocus == s_edit ? "true" : "false") + ",\"clipboard\":" + clipboardReport()
        + ",\"job\":" + jobState() + "}";
}

bool bringToFront(const std::string &title)
{
    HWND window = visibleWindow(std::wstring(title.begin(), title.end()));
    return window && SetForegroundWindow(window);
}

bool closeWindows(const std::string &title)
{
    struct Search
    {
        // The title is widened byte by byte, which suits ASCII titles.
        std::wstring title;
        bool found = false;
    } search{std::wstring(title.begin(), title.end())};
    EnumWindows(
        [](HWND window, LPARAM data) -> BOOL {
            auto *wanted = reinterpret_cast<Search *>(data);
            if (IsWindowVisible(window) && windowText(window) == wanted->title) {
                // Posted rather than sent, so a window that is slow to close, or asks a question
                // first, does not hold up the answer. "closing" therefore means asked, not closed.
                PostMessageW(window, WM_CLOSE, 0, 0);
                wanted->found = true;
            }
            // TRUE keeps the enumeration going, so several windows with the same title are all
            // asked.
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

void run(const std::string &command)
{
    if (command == "report") {
        answer(report());
    } else if (command == "select") {
        selectMiddle();
        answer("selected");
    } else if (command.rfind("clipboard ", 0) == 0) {
        answer(fillClipboard(command.substr(10)) ? "filled" : "cannot fill the clipboard");
    } else if (command.rfind("close ", 0) == 0) {
        answer(closeWindows(command.substr(6)) ? "closing" : "no such window");
    } else if (command == "console") {
        answer(startConsoleJob() ? "console running" : "cannot start the console job");
    } else if (command == "console end") {
        answer(endConsoleJob() ? "console ended" : "no console job");
    } else if (command.rfind("front ", 0) == 0) {
        answer(bringToFront(command.substr(6)) ? "in front" : "no such window");
    } else if (command == "quit") {
        endConsoleJob();
        answer("bye");
        DestroyWindow(s_window);
    } else {
        answer("unknown command: " + command);
    }
}

// Commands come from the check on stdin; the window's thread carries them out.
DWORD WINAPI readCommands(LPVOID)
{
    char line[256];
    while (std::fgets(line, sizeof line, stdin)) {
        std::string command(line);
        while (!command.empty() && (command.back() == '\n' || command.back() == '\r'))
            command.pop_back();
        // The string changes hands here: the window procedure deletes it after the command has
        // run.
        PostMessageW(s_window, kCommand, 0, reinterpret_cast<LPARAM>(new std::string(command)));
    }
    // The end of stdin counts as "quit", so the program does not outlive the one that drives it.
    PostMessageW(s_window, kCommand, 0, reinterpret_cast<LPARAM>(new std::string("quit")));
    return 0;
}

LRESULT CALLBACK windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_SIZE:
        // The control is created with no size; this is where it gets one, filling the client area.
        MoveWindow(s_edit, 0, 0, LOWORD(lParam), HIWORD(lParam), TRUE);
        return 0;
    case WM_SETFOCUS:
        // When the window is activated the focus goes to the frame, so it is passed on to the
        // control.
        SetFocus(s_edit);
        return 0;
    case kCommand: {
        auto *command = reinterpret_cast<std::string *>(lParam);
        run(*command);
        delete command;
        return 0;
    }
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

bool createWindow(HINSTANCE instance)
{
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = windowProcedure;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    windowClass.lpszClassName = L"QuillvaneTestPad";
    if (!RegisterClassW(&windowClass))
        return false;
    s_window = CreateWindowExW(0, windowClass.lpszClassName, kTitle, WS_OVERLAPPEDWINDOW, 40, 40, 640, 360, nullptr,
        nullptr, instance, nullptr);
    // ES_NOHIDESEL keeps the selection painted while another window has the focus.
    s_edit = CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", nullptr,
        WS_CHILD | WS_VISIBLE | WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL | ES_NOHIDESEL, 0, 0, 0, 0, s_window,
        nullptr, instance, nullptr);
    if (!s_window || !s_edit)
        return false;
    // A readable size for the screenshots; the check's Wine sees the DejaVu fonts only.
    HFONT font = CreateFontW(-15, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
        CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, L"DejaVu Sans");
    SendMessageW(s_edit, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    // The same three strings that selectMiddle() measures; text put together in another way would
    // shift its offsets.
    SetWindowTextW(s_edit, (std::wstring(kFirst) + kMiddle + kLast).c_str());
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    // Without exactly "--clipboard" and a value the text is used. A value other than text or
    // bitmap is refused by fillClipboard() and ends the program with status 1.
    const std::string clipboard = argc == 3 && std::string(argv[1]) == "--clipboard" ? argv[2] : "text";
    if (!createWindow(GetModuleHandleW(nullptr))) {
        std::fputs("cannot create the window\n", stderr);
        return 1;
    }
    ShowWindow(s_window, SW_SHOWNORMAL);
    UpdateWindow(s_window);
    if (!fillClipboard(clipboard)) {
        std::fputs("cannot fill the clipboard\n", stderr);
        return 1;
    }
    selectMiddle();
    answer("READY");
    // Closing the handle does not stop the thread; it only gives up a reference that nobody needs.
    CloseHandle(CreateThread(nullptr, 0, readCommands, nullptr, 0, nullptr));

    MSG message;
    // GetMessageW returns 0 for WM_QUIT and -1 on an error, and both must end the loop.
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return 0;
}
