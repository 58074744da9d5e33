// tavro_box_probe: starts a program the way Explorer does, with no console and
// no standard handles, and reports the message box that the program shows:
// its title, its texts and its buttons with their places on the screen, so
// that a test can read it and press a button as a player would; then how the
// program ended. Or, with --window, the program's window as Windows sees it.
// The program starts in the probe's working folder, as one started from a
// shortcut starts in the shortcut's "Start in" folder. A Windows program, run
// under Wine by tests/windows/.
//
//   tavro_box_probe.exe [--window] PROGRAM SECONDS
//
// Prints one line per fact, in UTF-8:
//   box LEFT TOP RIGHT BOTTOM    the box's window, in screen pixels
//   title TEXT
//   text TEXT                    each static control that holds text
//   button X Y TEXT              each button, with its centre on the screen
//   shown                        the box is up and waits for a click
//   exit STATUS                  the program's exit status, once it has ended
// "exit" follows "no box" when the program ends without showing one.
// Exit status 0 once it has reported, 2 on a wrong command line, 3 when the
// program cannot be started or SECONDS pass while waiting for it.
//
// With --window it waits for the program's window instead and prints
//   window WIDTH HEIGHT DPI      its client area in pixels, and the screen's DPI
// then waits for the program to end and exits with the program's status
// (3 when a box shows instead, reported as above, or SECONDS pass).
// GetDpiForSystem and per-monitor awareness: Windows 10's API.
#define _WIN32_WINNT 0x0A00
#define WINVER 0x0A00
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

struct HandleCloser {
    void operator()(HANDLE handle) const { CloseHandle(handle); }
};
using Handle = std::unique_ptr<void, HandleCloser>;

std::string utf8(const std::wstring& text)
{
    if (text.empty()) {
        return {};
    }
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                         nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size,
                        nullptr, nullptr);
    return out;
}

std::wstring wide(const std::string& text)
{
    const int size =
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size);
    return out;
}

std::wstring window_text(HWND window)
{
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(
        GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return text;
}

std::wstring class_name(HWND window)
{
    std::wstring name(256, L'\0');
    name.resize(static_cast<std::size_t>(
        GetClassNameW(window, name.data(), static_cast<int>(name.size()))));
    return name;
}

void say(const std::string& line)
{
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

struct Search {
    DWORD process;
    bool window_too;     // any other shown window of the process counts as well
    HWND box = nullptr;  // a dialog window: what MessageBox shows
    HWND window = nullptr;
};

BOOL CALLBACK find_window(HWND window, LPARAM search_address)
{
    auto& search = *reinterpret_cast<Search*>(search_address);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner != search.process || !IsWindowVisible(window)) {
        return TRUE;
    }
    if (class_name(window) == L"#32770") {
        search.box = window;
        return FALSE;
    }
    if (search.window_too) {
        search.window = window;
        return FALSE;
    }
    return TRUE;
}

BOOL CALLBACK report_control(HWND control, LPARAM /*unused*/)
{
    const std::wstring kind = class_name(control);
    const std::string text = utf8(window_text(control));
    RECT place;
    GetWindowRect(control, &place);
    if (kind == L"Button") {
        say("button " + std::to_string((place.left + place.right) / 2) + " " +
            std::to_string((place.top + place.bottom) / 2) + " " + text);
    } else if (kind == L"Static" && !text.empty()) {
        say("text " + text);
    }
    return TRUE;
}

// Looks for what `search` wants every 50 ms until it shows, the program ends
// (true both) or `deadline` passes (false).
bool watch(HANDLE process, Search& search, ULONGLONG deadline)
{
    while (search.box == nullptr && (search.window == nullptr || !search.window_too) &&
           WaitForSingleObject(process, 50) == WAIT_TIMEOUT) {
        EnumWindows(find_window, reinterpret_cast<LPARAM>(&search));
        if (GetTickCount64() > deadline) {
            return false;
        }
    }
    return true;
}

// The box's window, title, texts and buttons, then "shown".
void report_box(HWND box)
{
    RECT place;
    GetWindowRect(box, &place);
    say("box " + std::to_string(place.left) + " " + std::to_string(place.top) + " " +
        std::to_string(place.right) + " " + std::to_string(place.bottom));
    say("title " + utf8(window_text(box)));
    EnumChildWindows(box, report_control, 0);
    say("shown");
}

int probe(const std::wstring& program, DWORD limit_ms, bool window_mode)
{
    // As Explorer starts a program: no inherited handles, and standard
    // handles given as none at all (left out, they would be copied from ours).
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = startup.hStdOutput = startup.hStdError = nullptr;
    PROCESS_INFORMATION started{};
    std::wstring command = L"\"" + program + L"\"";
    if (!CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, FALSE, CREATE_SUSPENDED,
                        nullptr, nullptr, &startup, &started)) {
        say("cannot start the program: error " + std::to_string(GetLastError()));
        return 3;
    }
    const Handle process(started.hProcess);
    const Handle thread(started.hThread);
    // The program ends with the probe, however the probe ends: a test that
    // stops the probe leaves no game behind.
    const Handle job(CreateJobObjectW(nullptr, nullptr));
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (!job ||
        !SetInformationJobObject(job.get(), JobObjectExtendedLimitInformation, &limits,
                                 sizeof limits) ||
        !AssignProcessToJobObject(job.get(), process.get())) {
        say("cannot tie the program to the probe: error " + std::to_string(GetLastError()));
        TerminateProcess(process.get(), 3);
        return 3;
    }
    ResumeThread(thread.get());

    Search search{started.dwProcessId, window_mode};
    if (!watch(process.get(), search, GetTickCount64() + limit_ms)) {
        say(window_mode ? "no window within the time limit" : "no box within the time limit");
        TerminateProcess(process.get(), 3);
        return 3;
    }
    if (search.window != nullptr) {
        RECT client;
        GetClientRect(search.window, &client);
        say("window " + std::to_string(client.right - client.left) + " " +
            std::to_string(client.bottom - client.top) + " " + std::to_string(GetDpiForSystem()));
        // From now on only a box counts: the program's error after all.
        search.window_too = false;
        if (!watch(process.get(), search, GetTickCount64() + limit_ms)) {
            say("the program still runs");
            TerminateProcess(process.get(), 3);
            return 3;
        }
    }
    if (search.box != nullptr) {
        report_box(search.box);
        if (window_mode) {
            TerminateProcess(process.get(), 3);
            return 3;
        }
        if (WaitForSingleObject(process.get(), limit_ms) != WAIT_OBJECT_0) {
            say("the program still runs with its box");
            TerminateProcess(process.get(), 3);
            return 3;
        }
    } else if (!window_mode) {
        say("no box");
    }
    DWORD status = 0;
    GetExitCodeProcess(process.get(), &status);
    say("exit " + std::to_string(status));
    return window_mode ? static_cast<int>(status) : 0;
}

}  // namespace

int main(int argc, char* argv[])
{
    std::vector<std::string> args(argv + 1, argv + argc);
    const bool window_mode = !args.empty() && args[0] == "--window";
    if (window_mode) {
        args.erase(args.begin());
    }
    if (args.size() != 2 || std::atoi(args[1].c_str()) <= 0) {
        std::fprintf(stderr, "usage: tavro_box_probe.exe [--window] PROGRAM SECONDS\n");
        return 2;
    }
    // Sizes and places in the screen's own pixels, whatever the scaling.
    SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
    return probe(wide(args[0]), static_cast<DWORD>(std::atoi(args[1].c_str())) * 1000, window_mode);
}
