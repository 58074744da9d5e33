// tavro_box_probe: starts a program the way Explorer does, with no console and
// no standard handles, and reports the message box that the program shows:
// its title, its texts and its buttons with their places on the screen, so
// that a test can read it and press a button as a player would; then how the
// program ended. A Windows program, run under Wine by tests/windows/.
//
//   tavro_box_probe.exe PROGRAM SECONDS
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
    HWND box = nullptr;
};

// A dialog window of the process: what MessageBox shows.
BOOL CALLBACK find_box(HWND window, LPARAM search_address)
{
    auto& search = *reinterpret_cast<Search*>(search_address);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner == search.process && IsWindowVisible(window) && class_name(window) == L"#32770") {
        search.box = window;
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

int probe(const std::wstring& program, DWORD limit_ms)
{
    // As Explorer starts a program: no inherited handles, and standard
    // handles given as none at all (left out, they would be copied from ours).
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = startup.hStdOutput = startup.hStdError = nullptr;
    PROCESS_INFORMATION started{};
    std::wstring command = L"\"" + program + L"\"";
    if (!CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        nullptr, &startup, &started)) {
        say("cannot start the program: error " + std::to_string(GetLastError()));
        return 3;
    }
    const Handle process(started.hProcess);
    const Handle thread(started.hThread);

    Search search{started.dwProcessId};
    const ULONGLONG deadline = GetTickCount64() + limit_ms;
    while (search.box == nullptr && WaitForSingleObject(process.get(), 50) == WAIT_TIMEOUT) {
        EnumWindows(find_box, reinterpret_cast<LPARAM>(&search));
        if (GetTickCount64() > deadline) {
            say("no box within the time limit");
            TerminateProcess(process.get(), 3);
            return 3;
        }
    }
    if (search.box == nullptr) {
        say("no box");
    } else {
        RECT place;
        GetWindowRect(search.box, &place);
        say("box " + std::to_string(place.left) + " " + std::to_string(place.top) + " " +
            std::to_string(place.right) + " " + std::to_string(place.bottom));
        say("title " + utf8(window_text(search.box)));
        EnumChildWindows(search.box, report_control, 0);
        say("shown");
        if (WaitForSingleObject(process.get(), limit_ms) != WAIT_OBJECT_0) {
            say("the program still runs with its box");
            TerminateProcess(process.get(), 3);
            return 3;
        }
    }
    DWORD status = 0;
    GetExitCodeProcess(process.get(), &status);
    say("exit " + std::to_string(status));
    return 0;
}

}  // namespace

int main(int argc, char* argv[])
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() != 2 || std::atoi(args[1].c_str()) <= 0) {
        std::fprintf(stderr, "usage: tavro_box_probe.exe PROGRAM SECONDS\n");
        return 2;
    }
    return probe(wide(args[0]), static_cast<DWORD>(std::atoi(args[1].c_str())) * 1000);
}
